/*
 * Asks for an account set, a user and a password, has LogonAttempts verify them, and hands the
 * result on through okTag, tag and the globals for the pending, the proposed and the requested new
 * set. The constructor prepares the ordinary logon; askPasswordOf and askManagerAdministrator
 * switch the same dialog to another mode and must be called before exec. FirstLogon is -1 at the
 * start of the program, and any other value ties the dialog to the open set. ChangeOperator shows
 * the dialog and then lets ApplyOperatorChange test the user against the open set before the
 * session is touched.
 */
#include "admin/dlgLogon.h"

#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/dlgChangePwd.h"
#include "admin/manager_db.h"
#include "admin/rights.h"
#include "admin/shell_hooks.h"
#include "admin/user_identity.h"
#include "common/app_session.h"
#include "common/file_dialogs.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/path_helpers.h"
#include "common/widget_helpers.h"
#include "db/current_db.h"
#include "db/upgrade/schema_repair.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qb::admin {

namespace {

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

// The set box is filled from the first source that applies: the open set when FirstLogon is not
// -1, then the command line, then the last logon. The last two are read only when the register is
// known. The first two also lock the box.
dlgLogon::dlgLogon(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgLogon"));
    setWindowTitle(u8("系统登录"));

    m_lblAccount = new QLabel(u8("账套名称 :"), this);
    m_txtAis = new QLineEdit(this);
    m_txtAis->setObjectName(QStringLiteral("txtAis"));
    m_txtAis->setToolTip(u8("定位账套"));
    m_txtUser = new QComboBox(this);
    m_txtUser->setObjectName(QStringLiteral("txtUser"));
    m_txtUser->setEditable(true);
    m_txtPassword = new QLineEdit(this);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_imgSelect = common::Button(this, "ImgSelect", "...");
    m_imgNew = common::Button(this, "ImgNew", "新建");
    m_imgOK = common::Button(this, "ImgOK", "确定");
    m_imgCancel = common::Button(this, "ImgCancel", "取消");

    auto* grid = new QGridLayout;
    grid->addWidget(m_lblAccount, 0, 0);
    grid->addWidget(m_txtAis, 0, 1);
    grid->addWidget(m_imgSelect, 0, 2);
    grid->addWidget(new QLabel(u8("用户名称 :"), this), 1, 0);
    grid->addWidget(m_txtUser, 1, 1);
    grid->addWidget(new QLabel(u8("用户密码 :"), this), 2, 0);
    grid->addWidget(m_txtPassword, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_imgNew);
    buttons->addWidget(m_imgOK);
    buttons->addWidget(m_imgCancel);
    // No background picture: the dialog is as large as its boxes, under the
    // program's name.
    auto* heading = new QLabel(ProductTitle(), this);
    heading->setObjectName(QStringLiteral("lblProduct"));
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    m_txtAis->setMinimumWidth(320);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(heading);
    outer->addSpacing(8);
    outer->addLayout(grid);
    outer->addSpacing(4);
    outer->addLayout(buttons);
    // The dialog keeps to the size its layout asks for, so it shrinks when a mode hides some of
    // the boxes, and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    common::PrepareForm(this, 818);

    connect(m_imgSelect, &QPushButton::clicked, this, &dlgLogon::onSelect);
    connect(m_imgOK, &QPushButton::clicked, this, &dlgLogon::onOk);
    // pressed comes before clicked, so the user box already holds Manager when onNew reads it.
    connect(m_imgNew, &QPushButton::pressed, this, [this] { m_txtUser->setEditText(QStringLiteral("Manager")); });
    connect(m_imgNew, &QPushButton::clicked, this, &dlgLogon::onNew);
    connect(m_imgCancel, &QPushButton::clicked, this, &dlgLogon::onCancel);
    // Enter in any of the three boxes verifies, as OK does (the set box too:
    // a user who types the path and presses Enter expects to log on, and the
    // dialog has no default button that would otherwise take the key).
    connect(m_txtAis, &QLineEdit::returnPressed, this, &dlgLogon::onOk);
    connect(m_txtPassword, &QLineEdit::returnPressed, this, &dlgLogon::onOk);
    connect(m_txtUser->lineEdit(), &QLineEdit::returnPressed, this, &dlgLogon::onOk);
    // textEdited comes from typing only, not from setText, so the texts set by the constructor and
    // onSelect do not refill the user list.
    connect(m_txtAis, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.trimmed().isEmpty())
            m_txtAis->setToolTip(QString());
        else if (m_registerKnown)
            fillUserList();
        else
            m_txtUser->setEditText(QStringLiteral("Manager"));
    });

    if (FirstLogon != -1) {
        lockAisBox();
        m_txtAis->setText(CurrentAccountSetPath());
    }
    QString registerPath;
    m_registerKnown = GetManagerDbLocation(registerPath);
    if (!m_registerKnown) {
        // No register yet (the first start): the user list stays empty and
        // the box proposes the built-in user, as any change of the set does.
        m_txtUser->setEditText(QStringLiteral("Manager"));
        return;
    }
    // The arguments after the program name are joined with spaces, so an unquoted path arrives
    // whole: "D:\My" and "Set.Ais" give "D:\My Set.Ais". Quotation marks that are left become
    // blanks, and blanks at the ends are trimmed.
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString commandLine = args.join(QLatin1Char(' '));
    if (FirstLogon == -1 && !commandLine.trimmed().isEmpty()) {
        m_txtAis->setText(QString(commandLine).replace(QLatin1Char('"'), QLatin1Char(' ')).trimmed());
        lockAisBox();
    }
    QString lastUser, lastSet;
    // lockAisBox has disabled the box if the open set or the command line filled it, so the last
    // set cannot replace either.
    const bool hasLast = m_txtAis->isEnabled() && LastLogon(&lastUser, &lastSet);
    if (hasLast)
        m_txtAis->setText(lastSet);
    fillUserList();
    // Set after the list is filled, because fillUserList writes Manager into the box when there
    // are no names.
    if (hasLast)
        m_txtUser->setEditText(lastUser);
}

void dlgLogon::disableNew() {
    m_imgNew->setEnabled(false);
}

// Must run before the dialog is shown: showEvent then finds the set locked and the user filled in,
// and puts the cursor into the password box.
void dlgLogon::askPasswordOf(const QString& path, const QString& userName) {
    m_mode = Mode::SetPassword;
    lockAisBox();
    m_txtAis->setText(path);
    m_txtUser->setEditText(userName);
    m_txtUser->setEnabled(false);
    m_imgNew->hide();
}

// The set box is locked as well as hidden, because showEvent gives the focus to an empty set box
// that is still enabled. The user name is only a proposal and stays editable.
void dlgLogon::askManagerAdministrator() {
    m_mode = Mode::ManagerAdministrator;
    lockAisBox();
    m_lblAccount->hide();
    m_txtAis->hide();
    m_txtUser->setEditText(QString::fromLatin1(kBuiltInUser));
    m_imgNew->hide();
}

// The disabled state of the box is also read as a flag: the constructor skips the last logon on
// it, and onOk takes it to mean that the set is fixed. Making the box read-only instead would
// break both.
void dlgLogon::lockAisBox() {
    m_lblAccount->setEnabled(false);
    m_txtAis->setEnabled(false);
    m_imgSelect->hide();
}

// The typed name is read first, because clear empties the edit text too, and put back last,
// because adding names to an empty list selects the first one. A name that is not in the list is
// kept as well.
void dlgLogon::fillUserList() {
    const QString kept = m_txtUser->currentText().trimmed();
    m_txtUser->clear();
    const QStringList names = ManagerUserNames();
    m_txtUser->addItems(names);
    if (names.isEmpty())
        m_txtUser->setEditText(QStringLiteral("Manager"));
    else if (kept.isEmpty())
        m_txtUser->setCurrentIndex(0);
    else
        m_txtUser->setEditText(kept);
}

// The cursor goes to the first box that still needs an entry. A locked set box is passed over even
// when empty, since a disabled box cannot take the focus.
void dlgLogon::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_txtAis->text().trimmed().isEmpty() && m_txtAis->isEnabled())
        m_txtAis->setFocus();
    else if (m_txtUser->currentText().trimmed().isEmpty())
        m_txtUser->setFocus();
    else
        m_txtPassword->setFocus();
}

// Escape is caught here because QDialog would reject at once, without saving the choice and
// clearing the password as onCancel does.
void dlgLogon::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        onCancel();
        return;
    }
    // F1, F11 and F12 are the standard keys' (PrepareForm).
    QDialog::keyPressEvent(event);
}

// The file dialog gets the present path, or the pattern *.Ais when the box is empty, and returns
// the chosen name in the same variable. When it is cancelled, the box keeps its text.
void dlgLogon::onSelect() {
    QString file = m_txtAis->text().trimmed();
    if (file.isEmpty())
        file = QStringLiteral("*.Ais");
    if (!common::AskOpenFileName(file, u8("账套文件"), u8("账套文件(*.Ais)|*.Ais|所有文件(*.*)|*.*"),
                                 QStringLiteral("Ais")))
        return;
    m_txtAis->setText(file);
    // A chosen set that the register has as stopped is turned away before a password is typed. A
    // path typed by hand does not pass here; for it the SetStopped outcome in onOk clears the box.
    if (AccountSetStoppedInRegister(file.trimmed())) {
        common::ShowInfo(m_txtUser->currentText() + u8("最近使用过的账套：\r'") + file.trimmed() +
                         u8("'\r已停止使用，请与系统管理员联系。"));
        m_txtAis->clear();
        m_txtAis->setFocus();
        return;
    }
    m_txtUser->setFocus();
}

// Serves the OK button and Enter in the boxes. The two special modes return early and leave
// PendingAccountSetPath alone; only the ordinary logon goes on to the checks of the boxes and to
// verify.
void dlgLogon::onOk() {
    // Nothing is verified here, and an empty password is taken as well. The text is copied before
    // the box is cleared, and AskPasswordOfSet returns it to its caller.
    if (m_mode == Mode::SetPassword) {
        m_typedPassword = m_txtPassword->text();
        m_txtPassword->clear();
        m_okTag = QStringLiteral("OK");
        hide();
        accept();
        return;
    }
    // A final refusal only closes the dialog here, while in the ordinary logon it also calls
    // EndProgramNow.
    if (m_mode == Mode::ManagerAdministrator) {
        const LogonOutcome outcome =
            m_attempts.verifyManagerAdministrator(m_txtUser->currentText(), m_txtPassword->text());
        m_txtPassword->clear();
        if (outcome == LogonOutcome::Accepted) {
            m_okTag = QStringLiteral("OK");
            m_tag = m_attempts.user().name;
            hide();
            accept();
        } else if (outcome == LogonOutcome::Final) {
            hide();
            reject();
        } else {
            m_txtPassword->setFocus();
        }
        return;
    }
    PendingAccountSetPath = m_txtAis->text().trimmed();
    // A locked box may be empty as long as a set is open, since the check then needs no path.
    const bool locked = !m_txtAis->isEnabled();
    // Empty boxes are told, not just beeped at: a new user does not know
    // what is missing.  Neither counts as a refused attempt.
    if (PendingAccountSetPath.isEmpty() && !(locked && IsAccountSetOpen())) {
        common::ShowInfo(u8(LogonText::FileMissing));
        m_txtAis->setFocus();
        return;
    }
    if (m_txtUser->currentText().trimmed().isEmpty()) {
        common::ShowInfo(u8(LogonText::Refused));
        m_txtUser->setFocus();
        return;
    }
    // A dialog locked to the open set checks against that set's connection.
    const QString path = locked && FirstLogon != -1 ? QString() : PendingAccountSetPath;
    // A box locked by the command line still passes its path, because FirstLogon is -1 then. The
    // same m_attempts object serves OK and New, so both buttons work on one state.
    const LogonOutcome outcome = m_attempts.verify(path, m_txtUser->currentText(), m_txtPassword->text());
    switch (outcome) {
    case LogonOutcome::Accepted:
        m_txtPassword->clear();
        m_okTag = QStringLiteral("OK");
        m_tag = m_attempts.user().name;
        hide();
        accept();
        return;
    case LogonOutcome::FileMissing:
        PendingAccountSetPath.clear();
        m_txtAis->clear();
        return;
    case LogonOutcome::SetStopped:
        m_txtAis->clear();
        m_txtAis->setFocus();
        return;
    case LogonOutcome::Refused:
        m_txtPassword->clear();
        m_txtPassword->setFocus();
        return;
    // okTag stays empty, so a caller that tests it sees no logon even though the dialog has
    // closed.
    case LogonOutcome::Final:
        m_txtPassword->clear();
        EndProgramNow();
        reject();
        return;
    case LogonOutcome::Stopped:
        return;
    }
}

// Verifies the user for making a new set, not for opening the one in the box. On success the
// caller finds okTag set and NewAccountSetRequested at -1.
void dlgLogon::onNew() {
    PendingAccountSetPath = m_txtAis->text().trimmed();
    const LogonOutcome outcome =
        m_attempts.verifyForNewSet(PendingAccountSetPath, m_txtUser->currentText(), m_txtPassword->text());
    // The box names a set that is there (the last one used, the sample):
    // the new set is not made over it; the new-set dialog proposes a free
    // name beside it instead.
    ProposedAccountSetPath.clear();
    // After acceptance at most one of the two paths is filled. If D:\a.Ais exists,
    // ProposedAccountSetPath gets the free name and PendingAccountSetPath is emptied; if it does
    // not exist, PendingAccountSetPath keeps it and nothing is proposed.
    if (outcome == LogonOutcome::Accepted && common::FileExists(PendingAccountSetPath)) {
        ProposedAccountSetPath = FreeAccountSetPath(PendingAccountSetPath);
        PendingAccountSetPath.clear();
    }
    m_txtPassword->clear();
    if (outcome == LogonOutcome::Final) {
        EndProgramNow();
        reject();
        return;
    }
    if (outcome != LogonOutcome::Accepted)
        return;
    m_okTag = QStringLiteral("OK");
    m_tag = m_attempts.user().name;
    NewAccountSetRequested = -1;
    hide();
    accept();
}

// Reached by the cancel button and by Escape. Only the ordinary logon saves its boxes: the other
// modes show a set and user given by the caller, or no set at all, which must not be kept as the
// user's own choice.
void dlgLogon::onCancel() {
    if (m_mode == Mode::Logon)
        SaveLogonChoice(m_txtAis->text(), m_txtUser->currentText());
    m_txtPassword->clear();
    hide();
    reject();
}

namespace {
// A static inside the function is built on first use, so an asker can be installed whatever the
// order in which other statics are initialised.
SetPasswordAsker& installedAsker() {
    static SetPasswordAsker asker;
    return asker;
}
}  // namespace

// The previous asker is handed back so that the caller can install it again later. Installing an
// empty one brings the dialog back.
SetPasswordAsker InstallSetPasswordAsker(SetPasswordAsker asker) {
    SetPasswordAsker previous = std::move(installedAsker());
    installedAsker() = std::move(asker);
    return previous;
}

bool AskManagerAdministrator() {
    dlgLogon dialog(QApplication::activeWindow());
    dialog.askManagerAdministrator();
    dialog.exec();
    return dialog.okTag() == QLatin1String("OK");
}

// No value means that the user cancelled, while an empty string is an empty password; callers must
// keep the two apart. An installed asker replaces the dialog altogether.
std::optional<QString> AskPasswordOfSet(const QString& path, const QString& userName) {
    if (installedAsker())
        return installedAsker()(path, userName);
    dlgLogon dialog(QApplication::activeWindow());
    dialog.askPasswordOf(path, userName);
    dialog.exec();
    if (dialog.okTag() != QLatin1String("OK"))
        return std::nullopt;
    return dialog.typedPassword();
}

// Returns false at the first check that fails, and all the checks stand before ApplyVerifiedUser.
// The user's row is read again from the open set, and its password must equal the one the dialog
// verified.
bool ApplyOperatorChange(const VerifiedUser& user) {
    Db* db = db::CurrentDb();
    if (!db || user.name.trimmed().isEmpty())
        return false;
    VerifiedUser row;
    if (!ReadVerifiedUser(*db, user.name, &row))
        return false;
    if (row.pwd != user.pwd) {
        common::ShowInfo(u8("准备更换的操作员密码错误。"));
        return false;
    }
    // The rights row is what permits the user to work in this set. A query that cannot be prepared
    // or read leaves hasRow false and so refuses him too. In a row that is found, a missing or
    // null column counts as 0 or as no rights.
    auto q = db->prepare(QStringLiteral("SELECT * FROM GLRight WHERE FbinUser = ?"));
    bool hasRow = false;
    std::int32_t number = 0;
    bool acctRights = false;
    if (q) {
        q->bind(1, row.pid);
        if (q->next().valueOr(false)) {
            hasRow = true;
            const int id = q->columnIndex(QStringLiteral("FID"));
            number = id >= 0 && !q->isNull(id) ? std::int32_t(q->getInt(id)) : 0;
            const int chk = q->columnIndex(QStringLiteral("FChkAcctRht"));
            acctRights = chk >= 0 && !q->isNull(chk) && q->getBool(chk);
        }
    }
    ClearCurrentError();
    if (!hasRow) {
        common::ShowInfo(row.name + u8("没有被授权使用当前账套。"));
        return false;
    }
    // Comes last of the checks because it is the first step with a visible effect: a user who is
    // going to be refused must not cost the present one his windows. If the windows do not close,
    // the old operator stays.
    if (!Shell().closeOtherWindows(true))
        return false;

    // Nothing refuses the change from here on. The updates below ignore their results, so a failed
    // write does not undo it.
    ApplyVerifiedUser(row);
    common::CurrentSession.userNumber = number;
    AcctRightsOn = acctRights;
    const QString path = CurrentAccountSetPath();
    // Without a path the column gets null instead of an empty text.
    const Value lastDb = path.isEmpty() ? Value::null() : Value(path);
    (void)db->exec(QStringLiteral("UPDATE SysUsers SET FLastDb = ?, FShowToolbar = ?, FShowStatusBar = ? "
                                  "WHERE FUser = ?"),
                   {lastDb, Shell().toolbarVisible(), Shell().statusBarVisible(), row.name});
    if (Db* manager = ManagerDb())
        (void)manager->exec(QStringLiteral("UPDATE SysUsers SET FLastDb = ? WHERE FUser = ?"), {lastDb, row.name});
    ClearCurrentError();
    db::RepairAccountSetSchema();
    // HasRole is given no user, so this has to follow ApplyVerifiedUser to judge the new operator
    // and not the old one.
    Shell().setAccountSetToolsEnabled(HasRole(kAdministratorRole));
    return true;
}

void ChangeOperator() {
    if (!IsAccountSetOpen())
        return;
    VerifiedUser user;
    bool ok = false;
    {
        // The dialog lives in its own block and is gone before the other windows are closed.
        // verifiedUser refers into the dialog, so the row is copied out first.
        dlgLogon dialog;
        dialog.disableNew();
        dialog.exec();
        ok = dialog.okTag() == QLatin1String("OK");
        if (ok)
            user = dialog.verifiedUser();
    }
    // Reset whether or not a user was verified, so that no request for a new set is left over from
    // this dialog.
    NewAccountSetRequested = 0;
    if (ok && ApplyOperatorChange(user))
        OfferPasswordChange(QApplication::activeWindow());
}

}  // namespace qb::admin
