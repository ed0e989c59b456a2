// The summary, item and business-number cells of the entry grid, the
// multi-item panel, the helper-code prompt and the Enter advance of the
// voucher entry window.  The Enter key checks the field it leaves and may
// refuse to move, explain why, or open a picker; everything it decides, it
// decides by the tag of the focused control.

#include "voucher/frmVoucher.h"

#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "basedata/dlgListAcctByHelperCode.h"
#include "common/app_session.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "platform/text/gbk_text.h"
#include "voucher/entry_cells/open_items.h"
#include "voucher/entry_currency.h"
#include "voucher/frmVoucher_support.h"
#include "voucher/journal/dlgVchDetail.h"
#include "voucher/store/voucher_lookups.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

namespace qb::voucher {

namespace {

using namespace entry_window;

constexpr int kPrefHelperCode = 74;  // FChkHelperCode: "助记码提示"
// The FGroup value by which enterOnAccount recognises an off-balance account.
constexpr int kOffBalanceGroup = 600;

// What the entry rules read of an account.
struct AccountFacts {
    // Stays false both for a missing account and for a failed read; the other fields then keep
    // their defaults.
    bool found = false;
    QString code;
    std::int32_t classId = 0;  // 0: none
    bool multiClass = false;
    bool customer = false;
    bool department = false;
    bool employee = false;
    bool trans = false;
    int group = 0;
    QString foreignCurrency;
};

// Looks an account up by code or, through byColumn, by another column. That name goes straight
// into the SQL text, so it must be a fixed column name and never user input. If several accounts
// match, the lowest code wins.
AccountFacts readAccount(Db& db, const QString& code, const char* byColumn = "FAcctID") {
    AccountFacts a;
    auto q = db.prepare(QStringLiteral("SELECT FAcctID, FClsID, FMutiCls, FCustomer, FDepartment, FEmployee, FTrans, "
                                       "FGroup, FForCy FROM GLAcct WHERE %1 = ? ORDER BY FAcctID LIMIT 1")
                            .arg(QLatin1String(byColumn)));
    if (!q)
        return a;
    q->bind(1, code.trimmed());
    auto more = q->next();
    if (!more || !*more)
        return a;
    a.found = true;
    a.code = q->getText(0);
    a.classId = q->isNull(1) ? 0 : std::int32_t(q->getInt(1));
    // Fills the variables from column 2 onwards, so their order must follow the SELECT list:
    // FMutiCls to FGroup are columns 2 to 7, and FForCy is read as column 8.
    ReadColumns(*q, 2, a.multiClass, a.customer, a.department, a.employee, a.trans, a.group);
    a.foreignCurrency = q->getText(8).trimmed();
    return a;
}

// Tests only that the row is there, not whether the item may be used; GetItemStatus is asked for
// that. A failed read counts as absent.
bool itemExists(Db& db, std::int32_t itemClass, const QString& code) {
    auto r = db.scalar(QStringLiteral("SELECT 1 FROM GLObj WHERE FClsID = ? AND FObjID = ? LIMIT 1"),
                       {itemClass, code.trimmed()});
    return r && !r->isMissing();
}

// The item's code as GLObj spells it; "" when missing.
QString storedItemCode(Db& db, std::int32_t itemClass, const QString& code) {
    auto r = db.scalar(QStringLiteral("SELECT FObjID FROM GLObj WHERE FClsID = ? AND FObjID = ? LIMIT 1"),
                       {itemClass, code.trimmed()});
    return r && !r->isMissing() ? r->toText() : QString();
}

// A fully selected text counts as both start and end, so an arrow key leaves the cell right after
// a select-all. A partial selection counts as neither, and the arrow stays with the box.
bool caretAtStart(const QLineEdit* box) {
    return (box->hasSelectedText() && box->selectedText() == box->text()) ||
           (!box->hasSelectedText() && box->cursorPosition() == 0);
}

bool caretAtEnd(const QLineEdit* box) {
    return (box->hasSelectedText() && box->selectedText() == box->text()) ||
           (!box->hasSelectedText() && box->cursorPosition() == box->text().size());
}

}  // namespace

// ---------------------------------------------------------------------------
// Building

void frmVoucher::buildEntryCells(int r, QGridLayout* grid) {
    // Gives a cell its name, its "tag" (the kind of cell) and its row, by which keys and Enter are
    // handled. Cells start disabled until showEntryItemCells or applyAccountToRow finds a use for
    // them.
    auto cell = [&](QLineEdit* w, const char* name, const char* tag) {
        w->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(r));
        w->setProperty("tag", QString::fromLatin1(tag));
        w->setProperty("row", r);
        w->installEventFilter(this);
        w->setEnabled(false);
    };
    txtObjID[r] = new QLineEdit(this);
    cell(txtObjID[r], "txtObjID", "ObjID");
    txtTransID[r] = new QLineEdit(this);
    cell(txtTransID[r], "txtTransID", "TransID");
    txtTransID[r]->setMaxLength(20);
    // The code, item and business-number boxes share the code column.
    grid->removeWidget(txtAcctID[r]);
    // Grid row 0 holds the headings, so entry row r sits in grid row r + 1. The account box must
    // already exist, as it is moved into this shared layout.
    auto* column = new QHBoxLayout;
    column->setSpacing(1);
    column->addWidget(txtAcctID[r], 2);
    column->addWidget(txtObjID[r], 1);
    column->addWidget(txtTransID[r], 1);
    grid->addLayout(column, r + 1, 1);
    // textEdited fires for typing but not for setText(), so code that fills these boxes has to
    // call the handler or emit the signal itself.
    connect(txtObjID[r], &QLineEdit::textEdited, this, [this, r] { onObjChanged(r); });
    connect(txtTransID[r], &QLineEdit::textEdited, this, [this, r] { onTransChanged(r); });
    // The headings are made once, with row 0. That row has to be built before anything sets
    // lblObjID or lblTransID.
    if (r == 0) {
        // The code column's heading names the item and the business number
        // of the current entry's account above their boxes.
        lblObjID = new QLabel(this);
        lblObjID->setObjectName(QStringLiteral("lblObjID"));
        lblTransID = new QLabel(this);
        lblTransID->setObjectName(QStringLiteral("lblTransID"));
        auto* heading = new QWidget(this);
        auto* row = new QHBoxLayout(heading);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(1);
        row->addWidget(new QLabel(QStringLiteral("科目代码"), heading), 2);
        row->addWidget(lblObjID, 1);
        row->addWidget(lblTransID, 1);
        grid->addWidget(heading, 0, 1);
    }
}

// The item heading is left blank for an account with several classes, whose codes are entered in
// the panel instead of the row's item box.
void frmVoucher::showItemHeadings() {
    const AccountFacts a = readAccount(m_db, CurEntry.FAcctID);
    lblObjID->setText(a.found && !a.multiClass && a.classId != 0
                          ? db::GetItemClassName(m_db, a.classId) + QStringLiteral("代码")
                          : QString());
    lblTransID->setText(a.found && a.trans ? QStringLiteral("业务编号") : QString());
}

// Builds the one item panel that all rows share. It floats over the grid, is moved to the row in
// use by placeItemPanel, and stays hidden until an account with several item classes needs it.
void frmVoucher::buildItemPanel() {
    PicObjs = new QFrame(this);
    PicObjs->setObjectName(QStringLiteral("PicObjs"));
    PicObjs->setFrameShape(QFrame::Box);
    PicObjs->setAutoFillBackground(true);
    auto* grid = new QGridLayout(PicObjs);
    auto field = [&](const char* name, const char* tag, const QString& caption, int row) {
        auto* label = new QLabel(caption, PicObjs);
        auto* box = new QLineEdit(PicObjs);
        box->setObjectName(QString::fromLatin1(name));
        box->setProperty("tag", QString::fromLatin1(tag));
        box->setMaxLength(20);
        box->installEventFilter(this);
        label->setBuddy(box);
        // Label and box must be added in this order, one right after the other: ShowItemPanel
        // finds a box's label as the layout item just before it.
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        // Typing only marks the entry as changed. The codes themselves reach CurEntry in
        // confirmItemPanel, once they have been checked.
        connect(box, &QLineEdit::textEdited, this, [this] {
            if (!FillingControls)
                CurEntry.changed = -1;
        });
        return std::pair{label, box};
    };
    txtCustID = field("txtCustID", "CustID", QStringLiteral("往来单位代码"), 0).second;
    txtDeptID = field("txtDeptID", "DeptID", QStringLiteral("部 门 代 码"), 1).second;
    txtEmplID = field("txtEmplID", "EmplID", QStringLiteral("职 员 代 码"), 2).second;
    auto cls = field("txtMObjID", "MObjID", QStringLiteral("核算项目代码"), 3);
    lblCls = cls.first;
    txtMObjID = cls.second;
    cmdOK = new QPushButton(QStringLiteral("确认"), PicObjs);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setProperty("tag", QStringLiteral("cmdOK"));
    cmdOK->setAutoDefault(false);
    cmdCancel = new QPushButton(QStringLiteral("清除"), PicObjs);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setProperty("tag", QStringLiteral("cmdClear"));
    cmdCancel->setAutoDefault(false);
    cmdOK->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    // The exception is caught inside the slot because it must not travel through Qt's signal and
    // event code.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        try {
            confirmItemPanel();
        } catch (const std::exception& e) {
            common::ReportError(QString::fromUtf8(e.what()));
        }
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { clearItemPanel(); });
    PicObjs->adjustSize();
    PicObjs->hide();
}

// ---------------------------------------------------------------------------
// The account text

QString frmVoucher::EntryAccountLabel(const QString& account, std::int32_t itemClass, const QString& item,
                                      const QString& businessNumber) const {
    // Account "1131" with item "C01" starts as "1131-C01", followed by the full name and the
    // business number. A blank item adds no dash.
    QString text = account;
    if (!item.trimmed().isEmpty())
        text += QLatin1Char('-') + item;
    return text + QLatin1Char(' ') + db::AccountFullName(m_db, account, itemClass, item, false, false) +
           QLatin1Char(' ') + businessNumber;
}

// ---------------------------------------------------------------------------
// Drawing the row's item cells

void frmVoucher::showEntryItemCells(int e, int r) {
    // The old flag is put back at the end instead of being cleared, since the caller may itself be
    // in the middle of filling controls.
    const bool filling = FillingControls;
    FillingControls = true;
    const int count = int(VchEntries.size());
    const bool editable = IsVoucherEditable();
    // Index e == count is the blank row after the last entry, which is in use only while the
    // voucher can be edited.
    const bool rowOn = e < count || (e == count && editable);
    bool objOn = false, transOn = false, locked = false;
    if (e < count) {
        // The current entry is drawn from its working copy CurEntry, which may hold edits that
        // VchEntries does not have yet.
        const VoucherEntry& entry = e == CurRow ? CurEntry : VchEntries[e];
        const AccountFacts a = readAccount(m_db, entry.FAcctID);
        txtTransID[r]->setText(entry.FTransID);
        // With several classes the row's own item box stays empty and off. The shared panel takes
        // codes only from the current entry, or drawing another row would overwrite them.
        if (a.multiClass) {
            txtObjID[r]->clear();
            if (e == CurRow) {
                txtCustID->setText(entry.FCustID);
                txtDeptID->setText(entry.FDeptID);
                txtEmplID->setText(entry.FEmplID);
                txtMObjID->setText(entry.FObjID);
            }
        } else {
            txtObjID[r]->setText(entry.FObjID);
            // For an account with a single class, the item box follows the class stored in the
            // entry.
            objOn = !entry.FClsID.isMissing();
        }
        transOn = a.found && a.trans;
        static const QStringList unlocked{"AZ", "GL", "RA", "PA"};
        // Machine entries are locked, except those whose module is in the list above.
        locked = IsMachineEntry(entry) && !unlocked.contains(entry.FModule);
    } else {
        txtObjID[r]->clear();
        txtTransID[r]->clear();
        if (PicObjs && e == CurRow)
            PicObjs->hide();
    }
    // Enabled and read-only are set separately: a cell the entry uses can still be reached in a
    // locked voucher, but not changed.
    txtObjID[r]->setEnabled(rowOn && objOn);
    txtTransID[r]->setEnabled(rowOn && transOn);
    txtObjID[r]->setReadOnly(!editable || locked);
    txtTransID[r]->setReadOnly(!editable || locked);
    FillingControls = filling;
}

// ---------------------------------------------------------------------------
// Summary

bool frmVoucher::applySummaryShortcut(int r) {
    // Replaces "//" by the first entry's summary and ".." by that of the row above, so row 0 has
    // nothing to copy from. A true result tells the caller that the box holds new text; CurEntry
    // is not updated here.
    if (r < 1)
        return false;
    const QString text = txtExp[r]->text();
    QString replacement;
    if (text == QLatin1String("//")) {
        if (VchEntries.empty())
            return false;
        // While the first entry is the current one, its latest summary is in CurEntry and not yet
        // in the list.
        replacement = CurRow == 0 ? CurEntry.FExp : VchEntries[0].FExp;
    } else if (text == QLatin1String("..")) {
        replacement = txtExp[r - 1]->text();
    } else {
        return false;
    }
    FillingControls = true;
    txtExp[r]->setText(replacement);
    FillingControls = false;
    return true;
}

// Inserts a picked standard text into the summary. The selection is remembered beforehand because
// the picker and the change of focus can lose it; a length of 0 stands for a plain caret position.
void frmVoucher::PickSummaryDescription(int r) {
    QLineEdit* box = txtExp[r];
    const int start = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
    const int length = box->hasSelectedText() ? box->selectedText().size() : 0;
    const QString chosen = common::PickStandardDescription();
    focusOn(box);
    box->setSelection(start, length);
    if (IsBlank(chosen) || box->isReadOnly())
        return;
    m_modified = true;
    {
        // Signals are blocked so that the insertion is not also handled as typing; onExpChanged
        // then takes in the new text once.
        const QSignalBlocker block(box);
        box->insert(chosen);
    }
    onExpChanged(r);
}

// ---------------------------------------------------------------------------
// Account

void frmVoucher::showAccountName(int r) {
    const QString text = accountText(CurEntry);
    const bool filling = FillingControls;
    FillingControls = true;
    txtAcctName[r]->setText(text);
    FillingControls = filling;
    common::Ui().setStatusText(text);
}

// Fits the row to the account in CurEntry: item box or panel, business number and currency. The
// name is shown for whatever was typed, but the remaining steps need a detail account, so a
// half-typed code changes nothing else.
void frmVoucher::applyAccountToRow(int r) {
    const bool filling = FillingControls;
    showAccountName(r);
    if (!db::IsDetailAccount(m_db, CurEntry.FAcctID.trimmed()))
        return;
    const AccountFacts a = readAccount(m_db, CurEntry.FAcctID);
    if (!a.found)
        return;
    if (a.multiClass) {
        // Holds back the commit while the panel is open, because its codes are not in CurEntry
        // yet. confirmItemPanel and clearItemPanel release it again.
        HoldEntryCommit = true;
        txtObjID[r]->setEnabled(false);
        placeItemPanel(r, r >= 3);
        // processEvents() can run handlers that lead back into this method; the flag keeps such a
        // nested call from opening the panel a second time.
        if (!PanelOpening) {
            PanelOpening = true;
            PicObjs->show();
            PicObjs->raise();
            ShowItemPanel();
            QApplication::processEvents();
        }
        PanelOpening = false;
    } else {
        // A missing class counts as 0 in the comparison, so the entry's class is written only
        // where it really differs from the account's.
        if (a.classId != (CurEntry.FClsID.isMissing() ? 0 : CurEntry.FClsID.toInt()))
            CurEntry.FClsID = a.classId == 0 ? Value::null() : Value(a.classId);
        txtObjID[r]->setEnabled(a.classId != 0);
        lblObjID->setText(a.classId == 0 ? QString() : db::GetItemClassName(m_db, a.classId) + QStringLiteral("代码"));
    }
    txtTransID[r]->setEnabled(a.trans);
    // A number left over from the previous account would otherwise stay in the entry although its
    // cell is now disabled.
    if (!a.trans && !txtTransID[r]->text().isEmpty()) {
        FillingControls = true;
        txtTransID[r]->clear();
        FillingControls = filling;
        CurEntry.FTransID.clear();
    }
    lblTransID->setText(a.trans ? QStringLiteral("业务编号") : QString());
    // Machine entries keep the currency they came with. For the rest, a blank account currency
    // means the base currency, "*" lets the user choose one, and any other value fixes it.
    if (!IsMachineEntry(CurEntry)) {
        const QString currency = a.foreignCurrency.isEmpty() ? common::CurrentSession.baseCurrency : a.foreignCurrency;
        // A changed currency brings its rate; the check made before it
        // judged the entry's old currency against the new account.
        if (currency == QLatin1String("*")) {
            txtCyID[r]->setReadOnly(!IsVoucherEditable());
        } else {
            if (applyAccountCurrency(r, currency))
                RunEntryCheck(CurRow, CurEntry, CurEntryMessage, true);
            // The one currency the account keeps stands in its cell, which
            // takes no other: a blank cell would be no currency to Enter.
            // The rate and the foreign amount are open for a foreign
            // currency only, as when the row is drawn.
            const bool foreign = IsForeignCurrency(CurEntry.FCyID, common::CurrentSession.baseCurrency);
            FillingControls = true;
            txtCyID[r]->setText(CurEntry.FCyID);
            if (!foreign) {
                txtExchRate[r]->clear();
                txtFcyAmt[r]->setValue({});
            }
            FillingControls = filling;
            txtCyID[r]->setReadOnly(true);
            txtExchRate[r]->setEnabled(foreign);
            txtFcyAmt[r]->setEnabled(foreign);
        }
    }
}

// Also opens for a voucher that cannot be edited; the choice is then dropped. setText() does not
// report typing, so onAcctChanged is called to bring the code into the entry.
void frmVoucher::OpenAccountPicker(int r) {
    AccountPickerOpen = true;
    QString code = txtAcctID[r]->text().trimmed();
    bool detailOnly = true;
    const bool chosen = db::PickAccount(m_db, code, detailOnly);
    AccountPickerOpen = false;
    focusOn(txtAcctID[r]);
    if (chosen && IsVoucherEditable() && !txtAcctID[r]->isReadOnly()) {
        txtAcctID[r]->setText(code);
        onAcctChanged(r);
    }
}

// ---------------------------------------------------------------------------
// Item cell and the multi-item panel

void frmVoucher::onObjChanged(int r) {
    // Text set by the program must not be taken for an edit, so nothing happens while
    // FillingControls is on.
    if (FillingControls)
        return;
    BeginEntryEdit(txtObjID[r]);
    CurEntry.FObjID = txtObjID[r]->text();
    // Classes 1, 2 and 3 have entry fields of their own, which must agree with the item: for class
    // 2, typing "D01" sets both FObjID and FDeptID.
    switch (CurEntry.FClsID.isMissing() ? 0 : int(CurEntry.FClsID.toInt())) {
    case 1: CurEntry.FCustID = CurEntry.FObjID; break;
    case 2: CurEntry.FDeptID = CurEntry.FObjID; break;
    case 3: CurEntry.FEmplID = CurEntry.FObjID; break;
    default: break;
    }
    RunEntryCheck(CurRow, CurEntry, CurEntryMessage, true);
    showAccountName(r);
}

// The size is settled first, because the position above the row depends on the height. With the
// account box at y = 60 and a panel 150 high, the top would be -90 and is raised to 0.
void frmVoucher::placeItemPanel(int r, bool above) {
    PicObjs->adjustSize();
    const QPoint at = txtAcctID[r]->mapTo(this, QPoint(0, 0));
    const int top = above ? at.y() - PicObjs->height() : at.y() + txtAcctID[r]->height();
    PicObjs->move(at.x(), std::max(0, top));
}

// Loads the entry's codes, enables the fields the account asks for and focuses the first of them.
// Callers show the frame before this, so that the focus can be taken at once.
void frmVoucher::ShowItemPanel() {
    const AccountFacts a = readAccount(m_db, CurEntry.FAcctID);
    const bool filling = FillingControls;
    FillingControls = true;
    txtCustID->setText(CurEntry.FCustID);
    txtDeptID->setText(CurEntry.FDeptID);
    txtEmplID->setText(CurEntry.FEmplID);
    txtMObjID->setText(CurEntry.FObjID);
    FillingControls = filling;
    if (a.classId != 0)
        lblCls->setText(db::GetItemClassName(m_db, a.classId) + QStringLiteral("代码"));
    const std::array<std::pair<QLineEdit*, bool>, 4> fields{
        {{txtCustID, a.customer}, {txtDeptID, a.department}, {txtEmplID, a.employee}, {txtMObjID, a.classId != 0}}};
    const bool editable = IsVoucherEditable();
    QLineEdit* first = nullptr;
    for (const auto& [box, on] : fields) {
        box->setEnabled(on);
        // Takes the layout item just before the box as its label, which rests on the order in
        // which buildItemPanel adds them.
        if (auto* label = qobject_cast<QLabel*>(box->parentWidget()->layout()->itemAt(
                box->parentWidget()->layout()->indexOf(box) - 1)->widget()))
            label->setEnabled(on);
        box->setReadOnly(!editable);
        if (on && !first)
            first = box;
    }
    cmdCancel->setEnabled(editable);
    if (first) {
        first->setFocus(Qt::OtherFocusReason);
        first->selectAll();
    } else {
        // With no field in use, the OK button takes the focus so that the panel can still be left
        // by keyboard.
        cmdOK->setFocus(Qt::OtherFocusReason);
    }
}

// True when each kind of item the account asks for has a usable code. Unlike confirmItemPanel,
// this applies the detail rule to employees too. An account that cannot be read counts as invalid.
bool frmVoucher::MultiItemCodesValid(const VoucherEntry& entry) {
    const AccountFacts a = readAccount(m_db, entry.FAcctID);
    if (!a.found)
        return false;
    const bool detail = m_useDetailItems;
    if (a.customer && !db::GetItemStatus(m_db, 1, entry.FCustID.trimmed(), false, false, detail))
        return false;
    if (a.department && !db::GetItemStatus(m_db, 2, entry.FDeptID.trimmed(), false, false, detail))
        return false;
    if (a.employee && !db::GetItemStatus(m_db, 3, entry.FEmplID.trimmed(), false, false, detail))
        return false;
    if (a.classId != 0 && !db::GetItemStatus(m_db, a.classId, entry.FObjID.trimmed(), false, false, detail))
        return false;
    return true;
}

// Checks the panel's codes, copies them into CurEntry and returns the focus to the row. In a
// voucher that cannot be edited the check and copy are skipped and the panel just closes.
void frmVoucher::confirmItemPanel() {
    const int r = std::clamp(FocusRow, 0, m_rowCount - 1);
    const AccountFacts a = readAccount(m_db, CurEntry.FAcctID);
    if (IsVoucherEditable()) {
        struct Field {
            QLineEdit* box;
            std::int32_t itemClass;
            bool on;
            bool detail;
        };
        const Field fields[] = {{txtCustID, 1, a.customer, m_useDetailItems},
                                {txtDeptID, 2, a.department, m_useDetailItems},
                                // Employees are held to the detail rule only when the row is left.
                                {txtEmplID, 3, a.employee, false},
                                {txtMObjID, a.classId, a.classId != 0, m_useDetailItems}};
        for (const Field& f : fields) {
            if (!f.on)
                continue;
            const QString code = f.box->text().trimmed();
            if (!db::GetItemStatus(m_db, f.itemClass, code, false, false, f.detail)) {
                f.box->setFocus(Qt::OtherFocusReason);
                f.box->selectAll();
                btnTab->click();  // the Enter advance explains the refusal
                return;
            }
            // The entry receives the spelling stored in GLObj, not the text from the box.
            const QString stored = storedItemCode(m_db, f.itemClass, code);
            if (f.box == txtCustID)
                CurEntry.FCustID = stored;
            else if (f.box == txtDeptID)
                CurEntry.FDeptID = stored;
            else if (f.box == txtEmplID)
                CurEntry.FEmplID = stored;
            else {
                CurEntry.FClsID = a.classId;
                CurEntry.FObjID = stored;
            }
        }
        CurEntry.changed = -1;
    }
    // The focus moves into the row before the panel is hidden; otherwise Qt would pass it on to
    // some other control when the focused one disappears.
    HoldEntryCommit = false;
    focusOn(txtDebit[r]);
    PicObjs->hide();
    RunEntryCheck(CurRow, CurEntry, CurEntryMessage, true);
    // The focus ends on the business number if the account uses one, else on the currency cell
    // while those columns are shown, else it stays on the debit cell.
    if (a.trans && txtTransID[r]->isEnabled())
        focusOn(txtTransID[r]);
    else if (CurrencyLayout)
        focusOn(txtCyID[r]);
    if (!FillingControls && a.multiClass) {
        const bool filling = FillingControls;
        FillingControls = true;
        txtAcctName[r]->setText(accountText(CurEntry));
        FillingControls = filling;
    }
}

// Drops the account together with its item codes, so the row starts again from choosing an
// account. The hold on the commit is released before onAcctChanged handles the emptied cell.
void frmVoucher::clearItemPanel() {
    const int r = std::clamp(FocusRow, 0, m_rowCount - 1);
    CurEntry.FAcctID.clear();
    CurEntry.FCustID.clear();
    CurEntry.FDeptID.clear();
    CurEntry.FEmplID.clear();
    CurEntry.FObjID.clear();
    CurEntry.FClsID = Value::null();
    CurEntry.changed = -1;
    PicObjs->hide();
    HoldEntryCommit = false;
    txtAcctID[r]->clear();
    onAcctChanged(r);
    focusOn(txtAcctID[r]);
}

// Offers the items of one class and puts the choice into the box. Class 0 means there is nothing
// to pick from.
void frmVoucher::pickItemInto(QLineEdit* box, std::int32_t itemClass) {
    if (itemClass == 0)
        return;
    QString code = box->text().trimmed();
    bool needDetail = false;
    const bool chosen = db::PickItemOfClass(m_db, itemClass, code, needDetail);
    focusOn(box);
    if (chosen && IsVoucherEditable() && !box->isReadOnly()) {
        // setText() alone does not emit textEdited. Emitting it runs the same handler as typing:
        // onObjChanged for a row's cell, the changed mark for a panel field.
        box->setText(code);
        Q_EMIT box->textEdited(code);
    }
}

void frmVoucher::itemNameSearch(QLineEdit* box, std::int32_t itemClass) {
    if (itemClass == 0)
        return;
    // The search reaches the picker through shared db variables, so they must be set before
    // pickItemInto. Typing "ab" searches for "*ab*"; the pattern is cleared afterwards so that the
    // next picker is not narrowed by it.
    db::PickerClassId = itemClass;
    const QString text = box->text().trimmed();
    if (!text.isEmpty()) {
        db::PickerPattern = QLatin1Char('*') + text + QLatin1Char('*');
        db::PickerFilterChanged = true;
    }
    pickItemInto(box, itemClass);
    db::PickerPattern.clear();
    // A kept list reloads its full contents at its next use unless nothing came back.
    if (box->text().trimmed().isEmpty())
        db::PickerFilterChanged = false;
}

// Steps over fields the account does not use. With department and item in use, Down goes from
// department to item and then to OK. Up from the customer field wraps to OK; from a lower field
// with none in use above it, the focus stays.
void frmVoucher::moveInPanel(QLineEdit* box, bool down) {
    const AccountFacts a = readAccount(m_db, CurEntry.FAcctID);
    const std::array<std::pair<QLineEdit*, bool>, 4> order{
        {{txtCustID, a.customer}, {txtDeptID, a.department}, {txtEmplID, a.employee}, {txtMObjID, a.classId != 0}}};
    int at = 0;
    while (at < 4 && order[std::size_t(at)].first != box)
        ++at;
    if (down) {
        for (int i = at + 1; i < 4; ++i)
            if (order[std::size_t(i)].second) {
                focusOn(order[std::size_t(i)].first);
                return;
            }
        focusOn(cmdOK);
        return;
    }
    if (at == 0) {
        focusOn(cmdOK);
        return;
    }
    for (int i = at - 1; i >= 0; --i)
        if (order[std::size_t(i)].second) {
            focusOn(order[std::size_t(i)].first);
            return;
        }
}

// ---------------------------------------------------------------------------
// Business number

void frmVoucher::onTransChanged(int r) {
    if (FillingControls)
        return;
    BeginEntryEdit(txtTransID[r]);
    CurEntry.FTransID = txtTransID[r]->text();
    RunEntryCheck(CurRow, CurEntry, CurEntryMessage, true);
    showAccountName(r);
}

namespace {

// Collects what identifies an open item. The customer, department and employee codes are passed in
// because the panel may show newer ones than the entry holds. A blank currency stands for the base
// currency.
OpenItemKey openItemKeyOf(const VoucherEntry& e, bool multiClass, std::int32_t itemClass, const QString& cust,
                          const QString& dept, const QString& empl, const QString& transId) {
    OpenItemKey k;
    k.acctId = e.FAcctID.trimmed();
    k.classId = itemClass;
    k.multiClass = multiClass;
    k.objId = e.FObjID;
    k.custId = cust;
    k.deptId = dept;
    k.emplId = empl;
    k.cyId = IsBlank(e.FCyID) ? common::CurrentSession.baseCurrency : e.FCyID.trimmed();
    k.transId = transId.trimmed();
    return k;
}

}  // namespace

void frmVoucher::OpenOpenItemList(int r) {
    const AccountFacts a = readAccount(m_db, CurEntry.FAcctID);
    if (!a.found)
        return;
    OpenItemKey key;
    // With several classes the codes come from the panel's boxes. Otherwise the single item is
    // passed under each kind the account is flagged for.
    if (a.multiClass) {
        key = openItemKeyOf(CurEntry, true, a.classId, txtCustID->text(), txtDeptID->text(), txtEmplID->text(),
                            txtTransID[r]->text());
        key.objId = txtMObjID->text();
    } else {
        const QString item = IsBlank(CurEntry.FObjID) ? QStringLiteral("*") : CurEntry.FObjID;
        key = openItemKeyOf(CurEntry, false, a.classId, a.customer ? item : QString(), a.department ? item : QString(),
                            a.employee ? item : QString(), txtTransID[r]->text());
        // A blank item goes into the flagged codes as "*" but into objId as an empty string.
        key.objId = item == QLatin1String("*") ? QString() : item;
    }
    // An edited voucher's own stored lines are being settled again (its
    // save replaces them): the list leaves them out, as Enter does.
    if (VoucherToOpen.mode == VoucherMode::Edit) {
        key.skipPeriod = VoucherToOpen.FPeriod;
        key.skipGroup = VoucherToOpen.FGroup;
        key.skipNum = VoucherToOpen.FNum;
    }
    // The list is reached through a callback; with none installed the key does nothing.
    const auto& list = OpenItemList();
    if (!list)
        return;
    const QString caption =
        QStringLiteral("：") + db::AccountFullName(m_db, txtAcctID[r]->text().trimmed(), 0, QString(), false, false);
    const bool chosen = list(caption, key);
    focusOn(txtTransID[r]);
    // The chosen number comes back in key.transId. It is entered as if typed, provided the voucher
    // and the cell can be edited.
    if (chosen && IsVoucherEditable() && !txtTransID[r]->isReadOnly()) {
        txtTransID[r]->setText(key.transId);
        onTransChanged(r);
    }
}

// Checks the business number and proposes the amount that would settle its open balance. Each
// refusal returns before the entry is touched and leaves the focus in the cell.
void frmVoucher::enterOnBusinessNumber(int r) {
    QLineEdit* box = txtTransID[r];
    const QString text = box->text().trimmed();
    if (text.isEmpty() && !common::AskYesNo(QStringLiteral("警告：往来业务编号为空，是否继续?"), 0))
        return;
    if (text.contains(QLatin1Char('\''))) {
        common::ShowInfo(QStringLiteral("往来业务编号中不能包含单引号“'”。"));
        box->selectAll();
        return;
    }
    if (text == QLatin1String("*") || text == QLatin1String("**")) {
        common::ShowInfo(QStringLiteral("往来业务编号不能为“*”或“**”。"));
        box->selectAll();
        return;
    }
    // For a blank number that the user has accepted the sums stay at zero, so the settled branch
    // below runs and clears the amounts.
    OpenItemSums sums;
    if (!text.isEmpty()) {
        const AccountFacts a = readAccount(m_db, CurEntry.FAcctID);
        OpenItemKey key =
            openItemKeyOf(CurEntry, a.multiClass, a.classId, a.multiClass ? txtCustID->text() : QString(),
                          a.multiClass ? txtDeptID->text() : QString(), a.multiClass ? txtEmplID->text() : QString(),
                          text);
        // An edited voucher's own stored lines are the ones being settled
        // again: they do not count.
        if (VoucherToOpen.mode == VoucherMode::Edit) {
            key.skipPeriod = VoucherToOpen.FPeriod;
            key.skipGroup = VoucherToOpen.FGroup;
            key.skipNum = VoucherToOpen.FNum;
        }
        // A failing read is said, and nothing is filled in: the business
        // number's balance is not known, which is not a balance of 0.
        auto read = OpenItemBalance(m_db, key);
        if (!read) {
            common::ReportError(QStringLiteral("读取往来业务余额出错。"));
            box->selectAll();
            return;
        }
        sums = *read;
    }
    // Both flags are on while the amounts are written, so the changes are not taken for typing;
    // the totals are therefore updated explicitly afterwards.
    SettingAmounts = true;
    FillingControls = true;
    BeginEntryEdit(box);
    const bool currencyShown = CurrencyLayout;
    // A zero base sum counts as settled, unless the entry has a credit, the currency columns are
    // hidden and a foreign sum is still left.
    const bool settled = sums.base.isZero() &&
                         (CurEntry.FCredit.isZero() || currencyShown || sums.foreign.isZero());
    if (settled) {
        CurEntry.checkCode = 7;
        CurEntry.FDebit = Money();
        CurEntry.FCredit = Money();
        txtDebit[r]->setValue({});
        txtCredit[r]->setValue({});
    } else {
        CurEntry.checkCode = 0;
        // The proposal goes to the side opposite the balance. Base 500 with foreign 80 gives a
        // credit of 500 and a foreign amount of 80; base -300 with foreign -40 gives a debit of
        // 300 and a foreign amount of 40.
        if (sums.base > Money()) {
            CurEntry.FFcyAmt = sums.foreign;
            CurEntry.FCredit = sums.base;
            txtCredit[r]->setValue(sums.base);
        } else {
            CurEntry.FFcyAmt = -sums.foreign;
            CurEntry.FDebit = -sums.base;
            txtDebit[r]->setValue(-sums.base);
        }
        txtFcyAmt[r]->setValue(CurEntry.FFcyAmt);
    }
    FillingControls = false;
    SettingAmounts = false;
    UpdateVoucherTotals();
    advance();
}

// ---------------------------------------------------------------------------
// Helper-code prompt

void frmVoucher::BuildHelperCodePrompt() {
    // The list window is created on the first call. Later calls only hide it, detach it from its
    // box and count the helper codes again.
    if (!m_helperList) {
        m_helperList = new basedata::dlgListAcctByHelperCode(m_db, this);
        // Shown under the code box while the user types on: it never takes the focus.
        m_helperList->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        m_helperList->setAttribute(Qt::WA_ShowWithoutActivating);
        connect(m_helperList, &QDialog::accepted, this, [this] {
            // The account goes to the box the list was last shown under, which may no longer be
            // the focused control.
            QLineEdit* box = m_helperAttached;
            const QString code = m_helperList->selectedCode();
            if (!box || code.isEmpty() || box->isReadOnly())
                return;
            focusOn(box);
            box->setText(code);
            onAcctChanged(rowOf(box));
        });
    }
    m_helperList->hide();
    m_helperAttached = nullptr;
    // A count of 0, which also stands for a failed read, keeps ShowHelperCodePrompt from opening
    // the list.
    auto n = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM GLAcct WHERE FHelperCode <> ''"));
    m_helperRows = n ? int(n->toInt()) : 0;
}

void frmVoucher::ShowHelperCodePrompt(int r) {
    // Nothing is shown when the option is off, no account has a helper code, or the Save command
    // is disabled.
    if (!HelperCodePrompt || !m_helperList || m_helperRows == 0 || !m_bar ||
        !m_bar->isEnabled(QStringLiteral("Voucher"), QStringLiteral("Save")))
        return;
    QLineEdit* box = txtAcctID[std::size_t(r)];
    if (box != m_helperAttached) {
        m_helperAttached = box;
        m_helperList->setFont(font());
    }
    // The typed text is handed over through a shared variable, so it has to be set before the list
    // is refreshed or shown.
    db::AccountPickerTypedText = box->text().trimmed();
    m_helperList->resize(std::max(260, box->width() * 2), 160);
    m_helperList->move(box->mapToGlobal(QPoint(0, box->height())));
    // show() has no effect on a window that is already visible, so an open list is refreshed
    // instead.
    if (m_helperList->isVisible())
        m_helperList->refresh();
    else
        m_helperList->show();
}

// ---------------------------------------------------------------------------
// Keys of the cells

bool frmVoucher::onEntryCellKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers) {
    // Returns true when the key has been dealt with; false leaves it to the normal handling. F2 is
    // tested first because it works alike in the row's text cells and in the panel.
    const QString tag = tagOf(w);
    const int r = rowOf(w);
    auto* box = qobject_cast<QLineEdit*>(w);
    const bool shift = modifiers & Qt::ShiftModifier;
    // Moves the current entry and puts the focus on the account of its row.
    auto moveBy = [this](int delta) {
        // The focus moves only if the current entry did. The row is looked up afresh, since the
        // move may have changed which row shows that entry.
        if (MoveCurrentEntry(delta))
            focusOn(txtAcctID[RowOfEntry(CurRow, true)]);
    };
    // F2 in a text cell (summary, account, item, business number) and in
    // the fields of the item panel: the whole text selected, or, when it
    // already is, the caret at its end.
    if (key == Qt::Key_F2 && box &&
        (tag == QLatin1String("Exp") || tag == QLatin1String("AcctID") || tag == QLatin1String("ObjID") ||
         tag == QLatin1String("TransID") || box->parentWidget() == PicObjs)) {
        common::ToggleSelectAll(box);
        return true;
    }
    if (tag == QLatin1String("Exp") && key == Qt::Key_F7) {
        PickSummaryDescription(r);
        return true;
    }
    // With Shift the arrow extends the selection, so it leaves the cell only without Shift and
    // with the caret at the end.
    if (tag == QLatin1String("Exp") && key == Qt::Key_Right && !shift && box && caretAtEnd(box)) {
        focusOn(txtAcctID[r]);
        return true;
    }
    if (tag == QLatin1String("AcctID")) {
        switch (key) {
        case Qt::Key_F7: OpenAccountPicker(r); return true;
        case Qt::Key_F6: ShowHelperCodePrompt(r); return true;
        case Qt::Key_Down:
            if (txtObjID[r]->isEnabled()) {
                focusOn(txtObjID[r]);
                return true;
            }
            return false;
        case Qt::Key_Left:
            if (!shift && caretAtStart(box)) {
                focusOn(txtExp[r]);
                return true;
            }
            return false;
        case Qt::Key_Right:
            // The currency cell when the currency columns are shown.
            if (!shift && caretAtEnd(box)) {
                // focusOn reports whether the control could take the focus, which lets these moves
                // fall back to the next choice.
                if (!focusOn(txtCyID[r]))
                    focusOn(txtDebit[r]);
                return true;
            }
            return false;
        default: return false;
        }
    }
    if (tag == QLatin1String("ObjID") || tag == QLatin1String("TransID")) {
        const bool item = tag == QLatin1String("ObjID");
        switch (key) {
        case Qt::Key_Down: moveBy(1); return true;
        case Qt::Key_PageUp: moveBy(-4); return true;
        case Qt::Key_PageDown: moveBy(4); return true;
        case Qt::Key_Up: focusOn(txtAcctID[r]); return true;
        case Qt::Key_Left:
            if (!shift && caretAtStart(box)) {
                // From the business number Left goes to the item if that can take the focus. From
                // the item, or failing that, it goes to the summary; the account is reached with
                // Up.
                if (item || !focusOn(txtObjID[r]))
                    focusOn(txtExp[r]);
                return true;
            }
            return false;
        case Qt::Key_Right:
            // The item goes on to the business number; both then to the
            // foreign amount or the currency while those are shown.
            if (!shift && caretAtEnd(box)) {
                if (!(item && focusOn(txtTransID[r])) && !focusOn(txtFcyAmt[r]) && !focusOn(txtCyID[r]))
                    focusOn(txtDebit[r]);
                return true;
            }
            return false;
        case Qt::Key_F7:
            if (!item) {
                OpenOpenItemList(r);
            } else if (!CurEntry.FClsID.isMissing()) {
                pickItemInto(box, std::int32_t(CurEntry.FClsID.toInt()));
            }
            return true;
        case Qt::Key_F6:
            if (item && !CurEntry.FClsID.isMissing())
                itemNameSearch(box, std::int32_t(CurEntry.FClsID.toInt()));
            // F6 searches by item name, so on the business number it is passed on as not handled.
            return item;
        default: return false;
        }
    }
    if (box && box->parentWidget() == PicObjs) {
        // The first three boxes have fixed classes. Only the last depends on the account, so the
        // account is read just for that one.
        const std::int32_t itemClass = box == txtCustID   ? 1
                                       : box == txtDeptID ? 2
                                       : box == txtEmplID ? 3
                                                          : readAccount(m_db, CurEntry.FAcctID).classId;
        switch (key) {
        case Qt::Key_Escape:
            // Escape clears only while the clear button is enabled, that is, in a voucher that can
            // be edited. It counts as handled either way and so does not reach the window.
            if (cmdCancel->isEnabled())
                clearItemPanel();
            return true;
        case Qt::Key_Up: moveInPanel(box, false); return true;
        case Qt::Key_Down: moveInPanel(box, true); return true;
        case Qt::Key_F6: itemNameSearch(box, itemClass); return true;
        case Qt::Key_F7: pickItemInto(box, itemClass); return true;
        default: return false;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// The Enter advance

void frmVoucher::advance() { focusNextChild(); }

// True means the focus may go on to the next cell. False covers refusals, but also the cases where
// a picker, the detail window or the item panel has been opened instead.
bool frmVoucher::enterOnAccount(int r) {
    QLineEdit* box = txtAcctID[r];
    const QString text = box->text().trimmed();
    if (text.isEmpty())
        return false;
    AccountFacts a = readAccount(m_db, text);
    // The text is tried as a helper code only when no account has it as its code, so a real code
    // wins. The box then shows the account's code in place of the helper code.
    if (!a.found) {
        a = readAccount(m_db, text, "FHelperCode");
        if (a.found) {
            box->setText(a.code);
            onAcctChanged(r);
            CurEntry.FAcctID = a.code;
        }
    }
    auto refuseAsMissing = [&] {
        common::ShowInfo(QStringLiteral("科目 '") + text + QStringLiteral("' 不存在。"));
        box->selectAll();
        return false;
    };
    if (!a.found)
        return refuseAsMissing();
    const bool offBalance = a.group == kOffBalanceGroup;
    // With exactly one entry the voucher can still change its kind and takes it from this account.
    // With any other number of entries the account has to match the kind already set.
    if (VchEntries.size() != 1 && offBalance != OffBalanceVoucher) {
        common::ShowInfo(QStringLiteral("表外科目与表内科目不能混合使用！"));
        return false;
    }
    if (VchEntries.size() == 1)
        OffBalanceVoucher = offBalance;
    // While the option is off, an off-balance account is reported with the same message as one
    // that does not exist.
    if (offBalance && !OptionOn("gl_tableoutside"))
        return refuseAsMissing();
    // In text order a sub-account follows directly after its parent, so reading the next higher
    // code is enough: if 1001 is followed by 100101 and that lies under it, 1001 is not a detail
    // account.
    auto next = m_db.scalar(QStringLiteral("SELECT FAcctID FROM GLAcct WHERE FAcctID > ? ORDER BY FAcctID LIMIT 1"),
                            {a.code});
    if (next && !next->isMissing() && db::IsUnderAccount(next->toText(), a.code)) {
        common::ShowInfo(QStringLiteral("科目 '") + db::ParentAccountCode(next->toText()) +
                         QStringLiteral("' 不是一个明细科目。"));
        OpenAccountPicker(r);
        return false;
    }
    if (admin::AcctRightsOn && !admin::UserHasAccountRight(common::CurrentSession.userName, a.code)) {
        common::ShowInfo(QStringLiteral("您目前无权使用此科目，请系统管理员授权后再录入。"));
        box->selectAll();
        return false;
    }
    if (a.multiClass) {
        const Value useInput = db::GetOption(QStringLiteral("GL_UseInputMobjForJZVch"));
        // An entry that carries a module shows its details in a separate window, unless the option
        // is "YES"; only then, or for an entry without a module, does the panel open.
        if (!IsBlank(CurEntry.FModule) &&
            (useInput.isMissing() || useInput.toText().trimmed().toUpper() != QLatin1String("YES"))) {
            DetailEntryId = CurEntry.FID;
            dlgVchDetail detail(m_db, DetailEntryId, this);
            if (!detail.failed())
                detail.exec();
            return false;
        }
        // The focus now belongs to the panel, so false is returned to keep the caller from moving
        // it on.
        HoldEntryCommit = true;
        placeItemPanel(r, r >= 3);
        PicObjs->show();
        PicObjs->raise();
        ShowItemPanel();
        return false;
    }
    return true;
}

// Moves on when the item exists in the account's class; a blank cell keeps the focus. For an
// unknown code the user is offered to add it.
void frmVoucher::enterOnItem(int r) {
    QLineEdit* box = txtObjID[r];
    if (box->text().trimmed().isEmpty())
        return;
    const std::int32_t itemClass = readAccount(m_db, CurEntry.FAcctID).classId;
    if (itemExists(m_db, itemClass, box->text())) {
        advance();
        return;
    }
    const QString question = QStringLiteral("核算项目 '") + CurEntry.FObjID + QStringLiteral("' 在") +
                             db::GetItemClassName(m_db, itemClass) +
                             QStringLiteral("中不存在或者已经被禁用。是否追加？");
    if (common::AskYesNo(question, 1)) {
        // The picker learns through shared variables that it was called from here and which code
        // was typed. The mark is reset straight after the call so that later pickers do not see
        // it.
        db::PickerFromVoucher = -1;
        db::PickerTypedCode = box->text();
        QString code;
        bool needDetail = false;
        db::PickItemOfClass(m_db, itemClass, code, needDetail);
        db::PickerFromVoucher = 0;
    } else {
        box->clear();
        onObjChanged(r);
    }
    focusOn(box);
    // The box is checked again because the item may have been added meanwhile. If it is still
    // unknown the cell is emptied; otherwise the focus stays, and the next Enter moves on.
    if (!itemExists(m_db, itemClass, box->text())) {
        box->clear();
        onObjChanged(r);
        return;
    }
    CurEntry.checkCode = CurEntry.FDebit.isZero() && CurEntry.FCredit.isZero() ? 7 : 0;
}

// A usable code moves on to the next field. One that exists but fails the detail rule is explained
// and cleared, and for the rest the picker is offered. A blank field keeps the focus.
void frmVoucher::enterOnPanelField(QLineEdit* box) {
    const AccountFacts a = readAccount(m_db, CurEntry.FAcctID);
    struct Rule {
        QLineEdit* box;
        std::int32_t itemClass;
        bool detail;
        const char* notDetail;  // nullptr: the picker is offered instead
        const char* offer;
    };
    // Employees are not held to the detail rule here, so they have no text for it and go straight
    // to the offer.
    const Rule rules[] = {
        {txtCustID, 1, m_useDetailItems, "往来单位代码不是明细往来单位。", "往来单位代码不存在或者已经被禁用。是否追加？"},
        {txtDeptID, 2, m_useDetailItems, "部门代码不是明细部门。", "部门代码不存在或者已经被禁用。是否追加？"},
        {txtEmplID, 3, false, nullptr, "职员代码不存在或者已经被禁用。是否追加？"},
        {txtMObjID, a.classId, m_useDetailItems, "核算代码不是明细核算。", "核算项目代码不存在或者已经被禁用。是否追加？"},
    };
    const Rule* rule = nullptr;
    for (const Rule& candidate : rules)
        if (candidate.box == box)
            rule = &candidate;
    if (!rule)
        return;
    const QString code = box->text().trimmed();
    if (code.isEmpty())
        return;
    if (db::GetItemStatus(m_db, rule->itemClass, code, false, false, rule->detail)) {
        moveInPanel(box, true);
        return;
    }
    if (rule->notDetail && itemExists(m_db, rule->itemClass, code)) {
        common::ShowInfo(QString::fromUtf8(rule->notDetail));
        box->clear();
        CurEntry.changed = -1;
        return;
    }
    if (common::AskYesNo(QString::fromUtf8(rule->offer), 1)) {
        db::PickerFromVoucher = -1;
        db::PickerTypedCode = box->text();
        QString picked;
        bool needDetail = false;
        db::PickItemOfClass(m_db, rule->itemClass, picked, needDetail);
        db::PickerFromVoucher = 0;
        // The picked value is not copied into the box, which keeps its text; with the focus back
        // there, the next Enter checks it again.
        focusOn(box);
    } else {
        box->clear();
        CurEntry.changed = -1;
    }
}

// Dispatches on the tag of the focused control: checks what is being left and moves on only if
// that allows it.
void frmVoucher::AdvanceOnEnter() {
    QWidget* active = QApplication::focusWidget();
    const QString tag = tagOf(active);
    static const QStringList panelTags{"CustID", "DeptID", "EmplID", "MObjID", "Aux"};
    // Panel fields do not change FocusRow, so it still names the row the panel was opened for when
    // confirmItemPanel uses it.
    if (!panelTags.contains(tag) && rowOf(active) >= 0)
        FocusRow = rowOf(active);
    const int r = std::clamp(FocusRow, 0, m_rowCount - 1);
    if (m_helperList && m_helperList->isVisible()) {
        // Enter takes the highlighted account of the prompt for a typed helper code.
        const QString code = m_helperList->selectedCode();
        m_helperList->hide();
        // The highlighted account is taken only if the typed text is neither blank nor an account
        // code itself, so a fully typed code is not replaced.
        if (tag == QLatin1String("AcctID") && !code.isEmpty() &&
            !readAccount(m_db, txtAcctID[r]->text()).found && !IsBlank(txtAcctID[r]->text())) {
            txtAcctID[r]->setText(code);
            onAcctChanged(r);
        }
    }
    if (tag == QLatin1String("Exp")) {
        // The first entry needs a summary, so Enter stays there while it is blank; later entries
        // may leave it empty.
        if (CurRow == 0 && txtExp[r]->text().trimmed().isEmpty())
            return;
        advance();
    } else if (tag == QLatin1String("Date")) {
        // A result of 0 lets the date pass; anything else puts the focus back on it.
        if (CheckVoucherPeriodOpen(txtDate->date(), true) == 0)
            advance();
        else
            focusOn(txtDate);
    } else if (tag == QLatin1String("Group")) {
        if (db::GetPref(kPrefGroupVch).toBool() && IsBlank(lstVchGroup->currentText())) {
            common::ShowInfo(QStringLiteral("必须输入凭证类别，请从凭证字列表中选择一个凭证字。"));
            return;
        }
        advance();
    } else if (tag == QLatin1String("Num")) {
        bool ok = false;
        const long long n = txtVchNum->text().trimmed().toLongLong(&ok);
        // "0", "-3" and "12a" are all refused here.
        if (!ok || n <= 0) {
            common::ShowInfo(QStringLiteral("凭证编号必须是一个大于零的整数。"));
            return;
        }
        advance();
    } else if (tag == QLatin1String("Debit") || tag == QLatin1String("Credit")) {
        // A zero debit passes on to the next cell. Once a debit is entered, or from the credit
        // cell, the focus goes to the settlement code, else the quantity, else btnTab.
        if (tag == QLatin1String("Debit") && txtDebit[r]->value().isZero()) {
            advance();
            return;
        }
        if (!focusOn(lstSettleCode) && !focusOn(txtQty))
            focusOn(btnTab);
    } else if (tag == QLatin1String("AcctID")) {
        if (enterOnAccount(r))
            advance();
    } else if (tag == QLatin1String("ObjID")) {
        enterOnItem(r);
    } else if (tag == QLatin1String("TransID")) {
        enterOnBusinessNumber(r);
    } else if (tag == QLatin1String("CyID")) {
        if (CheckCurrencyCellOnEnter(r))
            advance();
    } else if (tag == QLatin1String("ExchRate")) {
        if (CheckRateCellOnEnter(r))
            advance();
    } else if (panelTags.contains(tag) && tag != QLatin1String("Aux")) {
        enterOnPanelField(qobject_cast<QLineEdit*>(active));
    } else if (active == cmdOK) {
        confirmItemPanel();
    } else {
        advance();
    }
}

// The counterpart of AdvanceOnEnter for a voucher that is only being viewed: the same walk through
// the cells, but without checks on what they hold.
void frmVoucher::AdvanceOnEnterReadOnly() {
    QWidget* active = QApplication::focusWidget();
    const QString tag = tagOf(active);
    static const QStringList panelTags{"CustID", "DeptID", "EmplID", "MObjID"};
    if (!panelTags.contains(tag) && rowOf(active) >= 0)
        FocusRow = rowOf(active);
    const int r = std::clamp(FocusRow, 0, m_rowCount - 1);
    const bool credit = !txtCredit[r]->value().isZero();
    QWidget* foreign = txtFcyAmt[r];
    QWidget* rate = txtExchRate[r];
    const bool currencyShown = CurrencyLayout;
    // For an entry with a credit amount the second step passes over its empty debit cell. It is
    // used where the debit cell would come next.
    auto twice = [this] {
        focusNextChild();
        focusNextChild();
    };
    if (tag == QLatin1String("Credit") || (tag == QLatin1String("Debit") && !txtDebit[r]->value().isZero())) {
        if (!focusOn(lstSettleCode) && !focusOn(txtQty))
            focusOn(btnTab);
    } else if (tag == QLatin1String("AcctID")) {
        const AccountFacts a = readAccount(m_db, txtAcctID[r]->text());
        if (a.multiClass) {
            // An entry with a module shows its detail window. Otherwise the panel opens for
            // viewing, with its boxes set read-only by ShowItemPanel.
            if (!IsBlank(CurEntry.FModule)) {
                DetailEntryId = CurEntry.FID;
                dlgVchDetail detail(m_db, DetailEntryId, this);
                if (!detail.failed())
                    detail.exec();
            } else {
                HoldEntryCommit = true;
                placeItemPanel(r, false);
                PicObjs->show();
                PicObjs->raise();
                ShowItemPanel();
            }
        } else if (credit && !txtObjID[r]->isEnabled() && !currencyShown) {
            twice();
        } else {
            advance();
        }
    } else if (tag == QLatin1String("TransID")) {
        credit && !currencyShown ? twice() : advance();
    } else if (tag == QLatin1String("CyID")) {
        // The debit cell follows the currency directly only when both the rate and the foreign
        // amount are off, so only then are two steps taken.
        const bool cellsOff = (!foreign || !foreign->isEnabled()) && (!rate || !rate->isEnabled());
        cellsOff && credit ? twice() : advance();
    } else if (tag == QLatin1String("FcyAmt")) {
        credit ? twice() : advance();
    } else if (panelTags.contains(tag)) {
        moveInPanel(qobject_cast<QLineEdit*>(active), true);
    } else if (active == cmdOK) {
        confirmItemPanel();
    } else {
        advance();
    }
}

}  // namespace qb::voucher
