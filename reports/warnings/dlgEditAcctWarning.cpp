/*
 * Edits one warning definition and steps through those of the list window that opened it. Data
 * runs from the controls through form() to the check and write in save(), and back from the list's
 * current key through loadCurrent() into the controls. Three flags steer this: m_loading keeps
 * filling from counting as an edit, m_changed makes move() save first, and m_moving keeps that
 * save from closing the window. The list is held by reference and must outlive the dialog.
 */
#include "reports/warnings/dlgEditAcctWarning.h"

#include "basedata/lookup_lists.h"
#include "common/coded_list_widgets.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/account_codes.h"
#include "db/lookups.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "reports/warnings/dlgListAcctWarning.h"
#include "db/oplog.h"
#include "reports/warnings/warning_support.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qb::reports {

namespace {

const char* const kRowCaptions[3] = {"余额：", "发生额：", "累计发生额："};
// The index is side * 6 + row * 2 + k, with side 0 debit and 1 credit, and k 0 for the lower and 1
// for the upper limit. txtEndCredit is side 1, row 1, k 1, thus 6 + 2 + 1 = 9. form() and
// loadCurrent() use the same index for the form's boxes and the stored limits, so the order must
// not change alone.
const char* const kBoxNames[12] = {"txtDStartBal", "txtDEndBal", "txtStartDebit", "txtEndDebit",
                                   "txtStartYtdDebit", "txtEndYtdDebit", "txtCStartBal", "txtCEndBal",
                                   "txtStartCredit", "txtEndCredit", "txtStartYtdCredit", "txtEndYtdCredit"};

// `found` stays false for an unknown code and for a failed read alike; `cls` is 0 unless the
// account keeps items.
struct AccountRow {
    bool found = false;
    bool keepsItems = false;
    std::int64_t cls = 0;
    QString forCy;
};

AccountRow ReadAccountRow(Db& db, const QString& code) {
    AccountRow a;
    auto q = db.prepare(QStringLiteral("SELECT FClsID, FForCy FROM GLAcct WHERE FAcctID = ?"));
    if (!q)
        return a;
    q->bind(1, code.trimmed());
    if (!NextRow(*q))
        return a;
    a.found = true;
    // A null or blank class means that the account keeps no items.
    a.keepsItems = !q->isNull(0) && !q->getText(0).trimmed().isEmpty();
    a.cls = a.keepsItems ? q->getInt(0) : 0;
    a.forCy = q->getText(1).trimmed();
    return a;
}

}  // namespace

// Works on a copy of the code, so a cancelled pick leaves the caller's text as it was. The flag is
// raised around the call because a picker runs while other windows can still ask for one.
bool PickItem(Db& db, std::int64_t& classId, QString& code, bool detailOnly) {
    if (db::PickerState.itemPicker || db::PickerState.accountPicker || db::PickerState.itemOfClassPicker)
        return false;
    db::PickerState.itemPicker = true;
    QString chosen = code;
    bool needDetail = detailOnly;
    const bool picked = db::PickItemOfClass(db, std::int32_t(classId), chosen, needDetail);
    db::PickerState.itemPicker = false;
    if (picked)
        code = chosen;
    return picked;
}

dlgEditAcctWarning::dlgEditAcctWarning(Db& db, dlgListAcctWarning& list, Mode mode, QWidget* parent)
    : QDialog(parent), m_db(db), m_list(list), m_mode(mode) {
    setObjectName(QStringLiteral("dlgEditAcctWarning"));
    setWindowTitle(QStringLiteral("科目预警定义"));
    const SetCalendar calendar = ReadSetCalendar(db);

    txtAcctID = new QLineEdit(this);
    txtAcctID->setObjectName(QStringLiteral("txtAcctID"));
    btnGetAcctID = new QPushButton(QStringLiteral("..."), this);
    btnGetAcctID->setObjectName(QStringLiteral("btnGetAcctID"));
    txtObjID = new QLineEdit(this);
    txtObjID->setObjectName(QStringLiteral("txtObjID"));
    btnGetObjID = new QPushButton(QStringLiteral("..."), this);
    btnGetObjID->setObjectName(QStringLiteral("btnGetObjID"));
    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    basedata::FillCurrencyCombo(lstCy, db, false, false);
    txtPeriod = new QSpinBox(this);
    txtPeriod->setObjectName(QStringLiteral("txtPeriod"));
    txtPeriod->setRange(1, calendar.periodsPerYear);
    // The range is set before the value, since a spin box forces a value into the range it has at
    // that moment.
    txtPeriod->setValue(std::clamp(calendar.period, 1, calendar.periodsPerYear));
    // Without focus the two buttons are passed over when Enter or Tab moves from box to box, and
    // without autoDefault they do not answer Enter.
    for (QPushButton* b : {btnGetAcctID, btnGetObjID}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }

    auto* head = new QGridLayout;
    head->addWidget(new QLabel(QStringLiteral("科目："), this), 0, 0);
    head->addWidget(txtAcctID, 0, 1);
    head->addWidget(btnGetAcctID, 0, 2);
    m_itemLabel = new QLabel(QStringLiteral("项目代码："), this);
    head->addWidget(m_itemLabel, 1, 0);
    head->addWidget(txtObjID, 1, 1);
    head->addWidget(btnGetObjID, 1, 2);
    head->addWidget(new QLabel(QStringLiteral("币别："), this), 2, 0);
    head->addWidget(lstCy, 2, 1, 1, 2);
    head->addWidget(new QLabel(QStringLiteral("期间："), this), 3, 0);
    head->addWidget(txtPeriod, 3, 1);

    // An optional minus, up to 13 digits and up to 4 decimals: "-12.5" fits and "1.23456" does
    // not. An empty box fits too, and the upper limit also takes a lone "*".
    const QRegularExpression lower(QStringLiteral("-?\\d{0,13}(\\.\\d{0,4})?"));
    const QRegularExpression upper(QStringLiteral("\\*|-?\\d{0,13}(\\.\\d{0,4})?"));
    auto* frames = new QHBoxLayout;
    for (int side = 0; side < 2; ++side) {
        auto* frame = new QGroupBox(side == 0 ? QStringLiteral("借方有效（不预警）范围") : QStringLiteral("贷方有效（不预警）范围"),
                                    this);
        auto* grid = new QGridLayout(frame);
        for (int row = 0; row < 3; ++row) {
            const int lo = side * 6 + row * 2;
            for (int k = 0; k < 2; ++k) {
                auto* box = new QLineEdit(frame);
                box->setObjectName(QString::fromLatin1(kBoxNames[lo + k]));
                box->setValidator(new QRegularExpressionValidator(k == 0 ? lower : upper, box));
                box->setAlignment(Qt::AlignRight);
                box->installEventFilter(this);
                limitBoxes[std::size_t(lo + k)] = box;
                // setText fires this signal as well, so m_loading must be set while stored limits
                // are filled in.
                connect(box, &QLineEdit::textChanged, this, [this] {
                    if (!m_loading)
                        m_changed = true;
                });
            }
            grid->addWidget(new QLabel(QString::fromUtf8(kRowCaptions[row]), frame), row, 0);
            grid->addWidget(limitBoxes[std::size_t(lo)], row, 1);
            grid->addWidget(new QLabel(QStringLiteral("至："), frame), row, 2);
            grid->addWidget(limitBoxes[std::size_t(lo + 1)], row, 3);
        }
        frames->addWidget(frame);
    }

    btnOK = new QPushButton(QStringLiteral("确认"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("关闭"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    const char* moveCaptions[4] = {"|<", "<", ">", ">|"};
    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        btnMove[std::size_t(i)] = new QPushButton(QString::fromLatin1(moveCaptions[i]), this);
        btnMove[std::size_t(i)]->setObjectName(QStringLiteral("btnMove%1").arg(i));
        btnMove[std::size_t(i)]->setAutoDefault(false);
        // The buttons are made in both modes and hidden in Add, so the btnMove array has no null
        // entries.
        btnMove[std::size_t(i)]->setVisible(mode == Mode::Modify);
        connect(btnMove[std::size_t(i)], &QPushButton::clicked, this, [this, i] { move(i); });
        buttons->addWidget(btnMove[std::size_t(i)]);
    }
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    connect(btnOK, &QPushButton::clicked, this, [this] { save(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnGetAcctID, &QPushButton::clicked, this, &dlgEditAcctWarning::pickAccount);
    connect(btnGetObjID, &QPushButton::clicked, this, &dlgEditAcctWarning::pickItem);
    // This runs on each change of the text, so half-typed codes must be expected there and are
    // treated as unknown accounts.
    connect(txtAcctID, &QLineEdit::textChanged, this, &dlgEditAcctWarning::accountChanged);
    connect(txtObjID, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            m_changed = true;
        updateCaption();
    });
    // Outside loading the flag becomes true; during loading it keeps the value it had.
    connect(lstCy, &QComboBox::currentIndexChanged, this, [this] { m_changed = !m_loading || m_changed; });
    connect(txtPeriod, &QSpinBox::valueChanged, this, [this] { m_changed = !m_loading || m_changed; });
    for (QWidget* w : std::initializer_list<QWidget*>{txtAcctID, txtObjID, lstCy, txtPeriod})
        w->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(frames);
    layout->addLayout(buttons);
    common::PrepareForm(this, common::FormFlags::TrimSystemMenu);
    // No text has changed yet, so the call is made by hand to set which controls are enabled for
    // an empty account. It marks the form as changed, which the next line takes back.
    accountChanged();
    m_changed = false;
    txtAcctID->setFocus();
}

// Account and item are handed over as typed, and the class comes from m_itemClass because no
// control shows it.
WarningForm dlgEditAcctWarning::form() const {
    WarningForm f;
    f.account = txtAcctID->text();
    f.item = txtObjID->text();
    f.itemClass = m_itemClass;
    f.currency = common::ComboItemCode(lstCy).trimmed();
    f.period = txtPeriod->value();
    for (int i = 0; i < 12; ++i)
        f.boxes[std::size_t(i)] = limitBoxes[std::size_t(i)]->text();
    return f;
}

void dlgEditAcctWarning::updateCaption() {
    const QString code = txtAcctID->text().trimmed();
    // While the typed code matches no account, the title keeps its last text.
    if (!ReadAccountRow(m_db, code).found)
        return;
    const QString item = txtObjID->text().trimmed();
    setWindowTitle((m_mode == Mode::Add ? QStringLiteral("新增") : QStringLiteral("编辑")) +
                   QStringLiteral("科目预警定义: ") +
                   db::AccountFullName(m_db, code, std::int32_t(m_itemClass), item.isEmpty() ? QStringLiteral("*") : item,
                                       false, false));
}

// Brings the item and currency controls in line with the account. It runs from the account box's
// signal and is also called directly by the constructor and loadCurrent().
void dlgEditAcctWarning::accountChanged() {
    if (!m_loading)
        m_changed = true;
    const QString code = txtAcctID->text().trimmed();
    const AccountRow a = ReadAccountRow(m_db, code);
    // For an unknown code the controls are locked but keep their contents, so typing on to a valid
    // code does not lose them at this point.
    if (!a.found) {
        for (QWidget* w : std::initializer_list<QWidget*>{txtObjID, btnGetObjID, lstCy})
            w->setEnabled(false);
        return;
    }
    updateCaption();
    m_itemLabel->setEnabled(a.keepsItems);
    txtObjID->setEnabled(a.keepsItems);
    btnGetObjID->setEnabled(a.keepsItems);
    if (!a.keepsItems) {
        // Clearing a filled item box fires its own signal, which marks a change outside loading
        // and renews the title.
        txtObjID->clear();
        m_itemClass = 0;
    }
    // A detail account is tied to one currency unless its field is "*": USD locks the list on USD,
    // and an empty field locks it on the base currency. Other accounts leave the choice open.
    if (db::IsDetailAccount(m_db, code) && a.forCy != QLatin1String("*")) {
        const QString cy = a.forCy.isEmpty() ? ReadSetCalendar(m_db).baseCurrency : a.forCy;
        common::SelectComboByCode(lstCy, cy);
        lstCy->setEnabled(false);
    } else {
        lstCy->setEnabled(true);
    }
}

void dlgEditAcctWarning::pickAccount() {
    txtAcctID->setFocus();
    // Once loadCurrent() has disabled the account box, the account cannot be replaced through the
    // picker either.
    if (!txtAcctID->isEnabled() || txtAcctID->isReadOnly())
        return;
    QString code = txtAcctID->text().trimmed();
    bool detailOnly = false;
    if (db::PickAccount(m_db, code, detailOnly))
        txtAcctID->setText(code);
}

void dlgEditAcctWarning::pickItem() {
    txtObjID->setFocus();
    const AccountRow a = ReadAccountRow(m_db, txtAcctID->text());
    if (!a.found)
        return;
    // A new definition has no class yet: the picker opens the account's.
    std::int64_t cls = m_itemClass != 0 ? m_itemClass : a.cls;
    QString code = txtObjID->text().trimmed();
    if (PickItem(m_db, cls, code, false)) {
        // The class is stored before the text, because setText fires updateCaption(), which reads
        // m_itemClass.
        m_itemClass = cls;
        txtObjID->setText(code);
    }
}

// Returns false before touching a control when the list has no current row, or the definition or
// its account can no longer be read.
bool dlgEditAcctWarning::loadCurrent() {
    const auto key = m_list.currentKey();
    if (!key)
        return false;
    const auto d = FindWarningDefinition(m_db, *key);
    if (!d || !ReadAccountRow(m_db, key->account).found)
        return false;
    m_loading = true;
    // The account goes first: its signal runs accountChanged(), which may reset the item class,
    // clear the item and choose a currency. The stored values set afterwards would be lost in
    // another order.
    txtAcctID->setText(d->key.account);
    m_itemClass = d->key.cls;
    // A stored item "*" is shown as an empty box.
    txtObjID->setText(d->key.item == QLatin1String("*") ? QString() : d->key.item);
    common::SelectComboByCode(lstCy, d->key.currency);
    txtPeriod->setValue(d->key.period);
    for (int i = 0; i < 12; ++i) {
        const auto& limit = d->limits[std::size_t(i)];
        // A missing limit shows as "*" at an odd index, the upper box, and as empty at an even
        // index: without limits 2 and 3, box 2 is empty and box 3 shows "*".
        limitBoxes[std::size_t(i)]->setText(limit ? PlainDecimal(*limit) : (i % 2 ? QStringLiteral("*") : QString()));
    }
    m_loading = false;
    txtAcctID->setEnabled(false);
    btnGetAcctID->setEnabled(false);
    accountChanged();
    // A definition just opened from the list is therefore saved by the first move() even without
    // an edit. After its own loads move() clears the flag.
    m_changed = true;  // filling the boxes counts as a change
    txtObjID->selectAll();
    return true;
}

// Checks the form, puts the focus on the field at fault, and writes between two log entries. What
// follows a successful write depends on the mode and on m_moving.
bool dlgEditAcctWarning::save() {
    const WarningForm f = form();
    const WarningCheck check = CheckWarningForm(m_db, f);
    if (!check.message.isEmpty()) {
        common::ShowInfo(check.message);
        if (check.field == WarningField::Account)
            txtAcctID->setFocus();
        else if (check.field == WarningField::Item)
            txtObjID->setFocus();
        else if (check.field == WarningField::Box)
            limitBoxes[std::size_t(check.box)]->setFocus();
        return false;
    }
    // The definition to replace is the one the list stands on, so the list's current row must
    // still be the loaded one at this point.
    const std::optional<WarningKey> old = m_mode == Mode::Modify ? m_list.currentKey() : std::nullopt;
    if (m_mode == Mode::Modify && !old)
        return false;
    const QString logId = QString::fromLatin1(m_mode == Mode::Add ? kLogAddWarning : kLogModifyWarning);
    db::WriteLog(m_db, logId, db::LogState::Started);
    auto saved = SaveWarningForm(m_db, f, old);
    db::WriteLog(m_db, logId, saved ? db::LogState::Succeeded : db::LogState::Failed);
    if (!saved) {
        if (saved.error().text.isEmpty())
            return false;  // the definition went meanwhile
        common::ShowInfo(saved.error().text);
        // In Modify the account box is disabled and cannot take the focus, so the period gets it.
        if (txtAcctID->isEnabled())
            txtAcctID->setFocus();
        else
            txtPeriod->setFocus();
        return false;
    }
    // The key must be marked before refresh(), which uses it to find the saved definition's row.
    m_list.markSaved(*saved);
    m_changed = false;
    if (m_mode == Mode::Add) {
        m_list.refresh();
        // Currency, period and limits are not cleared here and carry over to the next definition.
        // Clearing the boxes can set m_changed again, hence the second reset below.
        txtAcctID->clear();
        txtObjID->clear();
        m_itemClass = 0;
        m_changed = false;
        txtAcctID->setFocus();
    } else if (!m_moving) {
        accept();
    } else {
        // The list is read again before move() counts its step, since a changed key may have given
        // the definition another row.
        m_list.refresh();
    }
    return true;
}

void dlgEditAcctWarning::move(int direction) {
    // A message shown by save() still lets events through, so a second move must not start inside
    // the first.
    if (m_moving)
        return;
    if (m_changed) {
        m_moving = true;
        save();
        m_moving = false;
        // A save that failed leaves m_changed set, and the window stays on the definition with its
        // message.
        if (m_changed)
            return;
    }
    LedgerGrid& grid = *m_list.ldg;
    const int first = 2;
    const int last = grid.rows();
    // Read after the save, because refresh() may have moved the current row.
    int target = grid.currentRow();
    switch (direction) {
    case 0: target = first; break;
    case 1: target -= 1; break;
    case 2: target += 1; break;
    default: target = last; break;
    }
    // Row 1 holds the captions. With 5 definitions the rows are 2 to 6, so "next" on row 6 gives 7
    // and beeps; an empty list has last = 1 and beeps for each direction.
    if (target < first || target > last) {
        QApplication::beep();
        return;
    }
    // loadCurrent() takes its key from the grid's current row, so the row must be set first.
    grid.setCurrentRow(target);
    loadCurrent();
    m_changed = false;
}

bool dlgEditAcctWarning::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter goes to the next control and is swallowed here, as the dialog would otherwise
        // press its default button.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        if (key->key() == Qt::Key_F7 && (watched == txtAcctID || watched == txtObjID)) {
            watched == txtAcctID ? pickAccount() : pickItem();
            return true;
        }
        // A box showing "*" (no limit) is emptied by the first key typed into it.
        if (auto* box = qobject_cast<QLineEdit*>(watched);
            box && box != txtAcctID && box != txtObjID && box->text().startsWith(QLatin1Char('*')) &&
            key->key() != Qt::Key_Backspace && !key->text().isEmpty() && key->text().at(0).isPrint())
            box->clear();
    }
    // The key itself still reaches the box after the clearing: typing 5 over "*" leaves "5",
    // whereas the validator would refuse "*5".
    return QDialog::eventFilter(watched, event);
}

// Comes into play when the focused control has left the key unhandled, as a dialog receives keys
// its children ignore.
void dlgEditAcctWarning::keyPressEvent(QKeyEvent* event) {
    if (m_mode == Mode::Modify && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        move(event->key() == Qt::Key_PageUp ? (ctrl ? 0 : 1) : (ctrl ? 3 : 2));
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qb::reports
