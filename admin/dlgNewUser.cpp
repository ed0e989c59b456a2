/*
 * Collects the name, security code and group of a new user, or a new group for an existing one,
 * and writes nothing itself. The mode shapes the form: Edit locks the name and leaves the code
 * out. The groups are read from the set with their id as item data, and the preset, the question
 * in onOk and groupId all work on that id. RunNewUserDialog shows the dialog through
 * DialogAnswerer, where an installed answerer can take the user's place.
 */
#include "admin/dlgNewUser.h"

#include "common/dialog_answerer.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "common/widget_helpers.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::admin {

dlgNewUser::dlgNewUser(Db& set, Mode mode, const QString& userName, int selectedGroup, QWidget* parent)
    : QDialog(parent), m_mode(mode) {
    setObjectName(QStringLiteral("dlgNewUser"));
    setWindowTitle(mode == Mode::Edit ? QStringLiteral("修改用户所属组别") : QStringLiteral("新增用户"));
    m_name = new QLineEdit(userName, this);
    m_name->setObjectName(QStringLiteral("txtUserName"));
    m_name->setMaxLength(8);
    m_pid = common::LineBox(this, "txtPID", 16);
    m_pid->setEchoMode(QLineEdit::Password);
    m_groups = new QComboBox(this);
    m_groups->setObjectName(QStringLiteral("lstUserGroup"));
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), m_name);
    if (mode == Mode::AddUser)
        form->addRow(QStringLiteral("安全码："), m_pid);
    form->addRow(QStringLiteral("用户组名："), m_groups);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    if (mode == Mode::AddUser) {
        auto* note = new QLabel(QStringLiteral("　　你必须输入一个5至16个字符的安全码，并且将这个安全码妥善保存起来。你平时用不到这个安全码，但在系统受到破坏时可以用它来恢复你对账套的访问权限。"),
                                this);
        note->setWordWrap(true);
        layout->addWidget(note);
    } else {
        // The code box exists in both modes, so txtPID and securityCode can be used in Edit too.
        // There it belongs to no layout and would lie over the other boxes if it were not hidden.
        m_pid->hide();
        m_name->setEnabled(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // A failed prepare and a failed read end in the same result and so in one message. The dialog
    // opens all the same, with the groups read so far.
    auto q = set.prepare(QStringLiteral("SELECT FUserGroupID, FUserGroupName FROM GLUserGroup ORDER BY FUserGroupID"));
    const Result<void> listed = q ? q->forEach([&] { m_groups->addItem(q->getText(1), int(q->getInt(0))); })
                                  : Result<void>(q.error());
    if (!listed)
        common::ReportError(QStringLiteral("读取用户组时发生错误。") + listed.error().text);
    // A new user is not made an administrator by Enter: with the
    // administrators' group selected in the users window, the list proposes
    // the ordinary group (缺省组) instead, and OK asks before a user goes
    // into the administrators' group.
    int preset = selectedGroup;
    if (mode == Mode::AddUser && preset == kAdministratorsGroup)
        preset = m_groups->findData(kDefaultGroup) >= 0 ? kDefaultGroup : firstOrdinaryGroup();
    // Keeps the group the user came from, not the preset, because onOk must know whether he was an
    // administrator before.
    m_initialGroup = selectedGroup;
    const int index = m_groups->findData(preset);
    // A group that is not in the list leaves the first entry selected, as the list does by itself
    // when it is filled.
    if (index >= 0)
        m_groups->setCurrentIndex(index);

    connect(m_name, &QLineEdit::textChanged, this, &dlgNewUser::updateOk);
    connect(m_pid, &QLineEdit::textChanged, this, &dlgNewUser::updateOk);
    connect(m_ok, &QPushButton::clicked, this, &dlgNewUser::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    updateOk();
    common::PrepareForm(this, 818);
}

// Goes through the list in the order of the ids: with groups 0, 2 and 5 it gives 2. With no other
// group it returns the administrators' group, so the preset stays as it was.
int dlgNewUser::firstOrdinaryGroup() const {
    for (int i = 0; i < m_groups->count(); ++i)
        if (m_groups->itemData(i).toInt() != kAdministratorsGroup)
            return m_groups->itemData(i).toInt();
    return kAdministratorsGroup;
}

void dlgNewUser::onOk() {
    // The test of currentIndex is needed because groupId gives 0 when nothing is selected, and 0
    // is also the administrators' group. An administrator who is edited and stays one is not asked
    // about; after a No the dialog stays open.
    const bool intoAdministrators = m_groups->currentIndex() >= 0 && groupId() == kAdministratorsGroup &&
                                    (m_mode == Mode::AddUser || m_initialGroup != kAdministratorsGroup);
    if (intoAdministrators && !ConfirmAdministrator(m_name->text().trimmed())) {
        m_groups->setFocus();
        return;
    }
    accept();
}

bool ConfirmAdministrator(const QString& userName) {
    return common::AskYesNo(QStringLiteral("用户“") + userName +
                                QStringLiteral("”将成为系统管理员，可以管理用户和权限，并使用账套的全部功能。") +
                                QStringLiteral("\r\n\r\n确定要把该用户放入系统管理员组吗？"),
                            0);
}

// Edit has nothing to check, as only the group can change. A new user needs a name that is not
// blank and a code of at least five characters: "abcd" keeps OK disabled, "abcde" enables it.
void dlgNewUser::updateOk() {
    if (m_mode == Mode::Edit) {
        m_ok->setEnabled(true);
        return;
    }
    m_ok->setEnabled(!common::IsBlank(m_name->text()) && m_pid->text().size() > 4);
}

QString dlgNewUser::userName() const {
    return m_name->text().trimmed();
}

// Not trimmed, unlike the name: blanks count as characters of the code.
QString dlgNewUser::securityCode() const {
    return m_pid->text();
}

QString dlgNewUser::groupText() const {
    return m_groups->currentText();
}

int dlgNewUser::groupId() const {
    return m_groups->currentIndex() >= 0 ? m_groups->currentData().toInt() : 0;
}

NewUserAnswerer SetNewUserAnswerer(NewUserAnswerer answerer) {
    return common::DialogAnswerer<dlgNewUser>::install(std::move(answerer));
}

bool RunNewUserDialog(dlgNewUser& dialog) {
    return common::DialogAnswerer<dlgNewUser>::run(dialog) == QDialog::Accepted;
}

}  // namespace qb::admin
