/*
 * Asks for an account, an item class, an item and a currency, and keeps the answer in its own
 * widgets, which the accessors read live. Whenever the account changes, by typing or by lookup,
 * accountChanged() rebuilds the class list, clears the item and may fix the currency, so the
 * account has to come first. OK runs the choice through CheckDueFilter and hides the dialog under
 * the tag "OK" if nothing is refused. The caller must therefore read the values before it destroys
 * the dialog.
 */
#include "contacts/openitems/dlgTTDueFilter.h"

#include "basedata/lookup_lists.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "contacts/contact_windows.h"
#include "contacts/openitems/contact_filters.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "db/lookups.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

dlgTTDueFilter::dlgTTDueFilter(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgTTDueFilter"));
    setWindowTitle(u("核销往来业务"));
    auto* grid = new QGridLayout;
    // Push buttons in a QDialog are auto-default unless told otherwise; with that left on, Enter
    // in a box could press a lookup button instead of OK.
    auto lookup = [this](const char* name) {
        auto* b = new QPushButton(QStringLiteral("…"), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setFixedWidth(28);
        b->setFocusPolicy(Qt::NoFocus);  // Tab runs over the boxes; F7 looks up
        return b;
    };
    txtAcctID = new QLineEdit(this);
    txtAcctID->setObjectName(QStringLiteral("txtAcctID"));
    btnLookAcct = lookup("btnLookAcct");
    btnLookAcct->setCheckable(true);
    auto* lblAcct = new QLabel(u("会计科目："), this);
    lblAcct->setBuddy(txtAcctID);
    grid->addWidget(lblAcct, 0, 0);
    grid->addWidget(txtAcctID, 0, 1);
    grid->addWidget(btnLookAcct, 0, 2);
    lstCls = new QComboBox(this);
    lstCls->setObjectName(QStringLiteral("lstCls"));
    lblCls = new QLabel(u("项目类别："), this);
    lblCls->setObjectName(QStringLiteral("lblCls"));
    lblCls->setBuddy(lstCls);
    grid->addWidget(lblCls, 1, 0);
    grid->addWidget(lstCls, 1, 1);
    txtObjID = new QLineEdit(this);
    txtObjID->setObjectName(QStringLiteral("txtObjID"));
    btnLookObjID = lookup("btnLookObjID");
    lblObjID = new QLabel(u("项目代码："), this);
    lblObjID->setObjectName(QStringLiteral("lblObjID"));
    lblObjID->setBuddy(txtObjID);
    grid->addWidget(lblObjID, 2, 0);
    grid->addWidget(txtObjID, 2, 1);
    grid->addWidget(btnLookObjID, 2, 2);
    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    lstCy->setMinimumWidth(180);
    auto* lblCy = new QLabel(u("币种："), this);
    lblCy->setBuddy(lstCy);
    grid->addWidget(lblCy, 3, 0);
    grid->addWidget(lstCy, 3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    const OkCancelRow buttons = AddOkCancelRow(*this, *layout);
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;

    connect(btnOK, &QPushButton::clicked, this, &dlgTTDueFilter::ok);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires for typing but not for setText(), so the trimming inside accountChanged()
    // does not call it again. For the same reason both lookup paths call accountChanged()
    // themselves.
    connect(txtAcctID, &QLineEdit::textEdited, this, [this] { accountChanged(); });
    connect(txtObjID, &QLineEdit::textEdited, this, [this] {
        const QString t = txtObjID->text().trimmed();
        if (t != txtObjID->text())
            txtObjID->setText(t);
    });
    // An item code has meaning within one class, so a choice in the list drops the code. Choosing
    // the same class again clears it too, as activated fires even without a change.
    connect(lstCls, qOverload<int>(&QComboBox::activated), this, [this] {
        if (!m_filling)
            txtObjID->clear();
    });
    connect(btnLookAcct, &QPushButton::clicked, this, [this] {
        common::LookUpAccountIntoBox(txtAcctID, btnLookAcct);
        accountChanged();
    });
    connect(btnLookObjID, &QPushButton::clicked, this, &dlgTTDueFilter::lookUpItem);
    txtAcctID->installEventFilter(this);
    txtObjID->installEventFilter(this);

    common::PrepareForm(this, 818);
    lstCls->clear();
    if (Db* db = db::CurrentDb())
        basedata::FillCurrencyCombo(lstCy, *db, false, false);
    setItemControlsEnabled(false);
}

QString dlgTTDueFilter::account() const {
    return txtAcctID->text().trimmed();
}

std::int32_t dlgTTDueFilter::classId() const {
    return lstCls->currentIndex() < 0 ? 0 : lstCls->currentData().toInt();
}

QString dlgTTDueFilter::item() const {
    return txtObjID->text().trimmed();
}

QString dlgTTDueFilter::currency() const {
    return common::ComboItemCode(lstCy);
}

// The class list is left out on purpose: its enabled state is set while it is filled, and
// accountChanged() reads it to decide what to pass here.
void dlgTTDueFilter::setItemControlsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{lblCls, txtObjID, btnLookObjID, lblObjID})
        w->setEnabled(on);
}

// Runs at every keystroke, so a half-typed code is a normal case: it finds no row, and the class
// list and item are emptied until the code matches an account.
void dlgTTDueFilter::accountChanged() {
    Db* db = db::CurrentDb();
    const QString code = txtAcctID->text().trimmed();
    if (code != txtAcctID->text())
        txtAcctID->setText(code);
    if (!db)
        return;
    // COALESCE keeps an account with a null FForCy apart from a code that has no row: the first
    // gives an empty text, the second counts as not found.
    auto forCy = db->scalar(QStringLiteral("SELECT COALESCE(FForCy, '') FROM GLAcct WHERE FAcctID = ?"), {code});
    const bool found = forCy && !forCy->isMissing();
    if (!found) {
        lstCls->clear();
        txtObjID->clear();
        setItemControlsEnabled(false);
        return;
    }
    m_filling = true;
    basedata::FillItemClassCombo(lstCls, *db, code);
    m_filling = false;
    setItemControlsEnabled(lstCls->isEnabled());
    txtObjID->clear();
    // A detail account settles the currency: "*" leaves the choice to the user, "USD" selects that
    // entry and locks the list, and an empty FForCy does the same with the session's base
    // currency. A parent account leaves the currency box as it stands.
    if (db::IsDetailAccount(*db, code)) {
        const QString cy = forCy->toText().trimmed();
        if (cy == QLatin1String("*")) {
            lstCy->setEnabled(true);
        } else {
            common::SelectComboByCode(lstCy, cy.isEmpty() ? common::CurrentSession.baseCurrency : cy);
            lstCy->setEnabled(false);
        }
    }
}

// Needs a chosen class, since the picker lists the items of one class. The typed code goes in as
// the preset and comes back as the pick; when nothing is picked the box keeps its text.
void dlgTTDueFilter::lookUpItem() {
    Db* db = db::CurrentDb();
    if (!db || !txtObjID->isEnabled() || lstCls->currentIndex() < 0)
        return;
    txtObjID->setFocus();
    QString code = txtObjID->text().trimmed();
    bool detail = false;
    if (db::PickItemOfClass(*db, classId(), code, detail))
        txtObjID->setText(code);
}

void dlgTTDueFilter::ok() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // A refusal leaves the dialog open with its tag unchanged and puts the focus on the box at
    // fault.
    if (const auto refusal = CheckDueFilter(*db, account(), classId(), item())) {
        common::ShowInfo(refusal->message);
        QWidget* focus = refusal->focus == DueFilterRefusal::Account ? static_cast<QWidget*>(txtAcctID)
                         : refusal->focus == DueFilterRefusal::Class ? static_cast<QWidget*>(lstCls)
                                                                      : static_cast<QWidget*>(txtObjID);
        focus->setFocus();
        return;
    }
    m_tag = QStringLiteral("OK");
    // hide() ends a modal loop only after control returns to it, so the result set on the next
    // line is still what exec() reports.
    hide();
    setResult(QDialog::Accepted);
}

bool dlgTTDueFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
        if (watched == txtAcctID) {
            // A click checks this checkable button by itself; F7 has to do it by hand so that the
            // lookup starts from the same state.
            btnLookAcct->setChecked(true);
            common::LookUpAccountIntoBox(txtAcctID, btnLookAcct);
            accountChanged();
            return true;
        }
        if (watched == txtObjID) {
            lookUpItem();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qb::contacts
