/*
 * Shows the open items of one account and currency in a grid and lets the user pick a business
 * number, toggle write-off marks, or maintain opening items. The caller fills the public key
 * fields before showing the dialog; the first show reads the account's settings, fills the filters
 * and loads the list. Each filter change alters those fields and calls RefreshTransList, which
 * hands them to the OpenItemList, and the grid then pulls its rows through gridRow. Results go
 * back through the same fields, with the tag "OK" telling the caller that something was picked or
 * edited.
 */
#include "contacts/openitems/dlgListTrans.h"

#include "basedata/lookup_lists.h"
#include "common/app_session.h"
#include "common/coded_list.h"
#include "common/coded_list_widgets.h"
#include "common/date_helpers.h"
#include "common/form_helpers.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/progress.h"
#include "common/widget_helpers.h"
#include "contacts/openitems/contact_balances.h"
#include "contacts/openitems/dlgInitTrans.h"
#include "contacts/openitems/grid_units.h"
#include "contacts/openitems/open_item_tables.h"
#include "contacts/openitems/write_off.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "db/db_utils.h"
#include "db/glpref.h"
#include "db/gloptions.h"
#include "db/lookups.h"
#include "db/scratch_db.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Grid columns count from 1 while the cells of a list row count from 0, so column c shows cell c -
// 1: the business number is cell 5 and column 6.
constexpr int kCols = 18;
const QChar kNul(QChar::Null);

// Takes red from the high byte: 0xFFFFC0 gives red 255, green 255, blue 192.
QColor rgb(unsigned v) {
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

// The literal in the note holds blue in its high byte, so C0 is the blue part here as well.
const QColor kSumBack(0xFF, 0xFF, 0xC0);  // &HC0FFFF

// Column widths in units of 12 times the font's point size (0: hidden at start).
const int kWidths[kCols] = {0, 0, 0, 0, 3, 15, 12, 12, 12, 12, 9, 4, 20, 14, 14, 14, 14, 14};

// A blank code is stored as "*", so keys built from shown cells must turn blanks back into it: "
// " gives "*", " A01 " gives "A01".
QString starIfBlank(const QString& text) {
    return text.trimmed().isEmpty() ? QStringLiteral("*") : text.trimmed();
}

}  // namespace

// Builds the widgets and settles the opening mode, but reads no items: the key fields are still
// unset here, so loading waits for firstActivation.
dlgListTrans::dlgListTrans(Db& db, Db& temp, QWidget* parent) : QDialog(parent), m_db(db), m_temp(temp) {
    setObjectName(QStringLiteral("dlgListTrans"));
    setWindowTitle(u("包括已核销资料"));
    auto* layout = new QVBoxLayout(this);

    auto* filters = new QHBoxLayout;
    lblCls = new QLabel(u("项目类别："), this);
    lblCls->setObjectName(QStringLiteral("lblCls"));
    lstCls = new QComboBox(this);
    lstCls->setObjectName(QStringLiteral("lstCls"));
    lstCls->setMinimumWidth(110);
    lblObjID = new QLabel(u("项目代码："), this);
    lblObjID->setObjectName(QStringLiteral("lblObjID"));
    txtObjID = new QLineEdit(this);
    txtObjID->setObjectName(QStringLiteral("txtObjID"));
    txtObjID->setMaximumWidth(140);
    btnLookupObj = new QPushButton(QStringLiteral("…"), this);
    btnLookupObj->setObjectName(QStringLiteral("btnLookupObj"));
    btnLookupObj->setAutoDefault(false);
    btnLookupObj->setFixedWidth(28);
    btnLookupObj->setFocusPolicy(Qt::NoFocus);  // Tab runs over the boxes; F7 looks up
    lblCy = new QLabel(u("币别："), this);
    lblCy->setObjectName(QStringLiteral("lblCy"));
    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    lstCy->setMinimumWidth(140);
    lblCls->setBuddy(lstCls);
    lblObjID->setBuddy(txtObjID);
    lblCy->setBuddy(lstCy);
    for (QWidget* w : std::initializer_list<QWidget*>{lblCls, lstCls, lblObjID, txtObjID, btnLookupObj, lblCy, lstCy})
        filters->addWidget(w);
    filters->addStretch();
    layout->addLayout(filters);

    ldg = new LedgerGrid(this);
    ldg->setObjectName(QStringLiteral("ldg"));
    ldg->setMinimumSize(760, 320);
    layout->addWidget(ldg, 1);

    auto* checks = new QHBoxLayout;
    optDue = new QCheckBox(u("包括已核销资料"), this);
    optDue->setObjectName(QStringLiteral("optDue"));
    chkSumByTransNo = new QCheckBox(u("按业务编号汇总"), this);
    chkSumByTransNo->setObjectName(QStringLiteral("chkSumByTransNo"));
    lblMsg = new QLabel(u("双击鼠标左键手工核销(或反核销)对应的往来业务。"), this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    checks->addWidget(optDue);
    checks->addWidget(chkSumByTransNo);
    checks->addSpacing(12);
    checks->addWidget(lblMsg);
    checks->addStretch();
    layout->addLayout(checks);

    auto* buttons = new QHBoxLayout;
    // Takes the pointer by reference so that the member itself is set. Auto-default is off because
    // a focused auto-default button would otherwise take Enter away from the dialog's default
    // button.
    auto button = [this, buttons](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(u(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(btnAdd, "btnAdd", "增加...");
    button(btnModify, "btnModify", "修改...");
    button(btnDel, "btnDel", "删除");
    button(btnCheck, "btnCheck", "自动核销");
    buttons->addStretch();
    button(btnPrint, "btnPrint", "打印");
    button(btnPrintPrview, "btnPrintPrview", "打印预览");
    button(btnOK, "btnOK", "确定");
    button(btnCancel, "btnCancel", "取消");
    btnOK->setDefault(true);
    layout->addLayout(buttons);
    // These belong to single modes: openingLayout shows the first three, and firstActivation shows
    // btnCheck for writing off.
    for (QPushButton* b : {btnAdd, btnModify, btnDel, btnCheck})
        b->hide();
    lblMsg->hide();

    connect(btnOK, &QPushButton::clicked, this, &dlgListTrans::ok);
    connect(btnCancel, &QPushButton::clicked, this, &dlgListTrans::cancel);
    connect(btnAdd, &QPushButton::clicked, this, &dlgListTrans::addItem);
    connect(btnModify, &QPushButton::clicked, this, &dlgListTrans::modifyItem);
    connect(btnDel, &QPushButton::clicked, this, &dlgListTrans::deleteItem);
    connect(btnCheck, &QPushButton::clicked, this, &dlgListTrans::autoWriteOff);
    connect(btnPrint, &QPushButton::clicked, this, [this] { print(false); });
    connect(btnPrintPrview, &QPushButton::clicked, this, [this] { print(true); });
    connect(btnLookupObj, &QPushButton::clicked, this, &dlgListTrans::lookUpItem);
    // activated fires for a choice by the user and not for setCurrentIndex, which is why
    // firstActivation calls classChosen itself after selecting an entry.
    connect(lstCls, qOverload<int>(&QComboBox::activated), this, [this] { classChosen(); });
    connect(lstCy, qOverload<int>(&QComboBox::activated), this, [this] { currencyChosen(); });
    connect(optDue, &QCheckBox::clicked, this, [this] {
        m_includeDue = optDue->isChecked();
        if (!m_suppress)
            RefreshTransList();
    });
    connect(chkSumByTransNo, &QCheckBox::clicked, this, [this] { RefreshTransList(); });
    connect(ldg, &LedgerGrid::rowDoubleClicked, this, [this] { rowDoubleClicked(); });
    // Enter and F7 must be caught before the dialog's own key handling; see eventFilter.
    ldg->installEventFilter(this);
    txtObjID->installEventFilter(this);

    // Load: the mode of the set, the scratch key, the grid.
    common::PrepareForm(this, 818);
    // Opening mode holds as long as preference 37 is not true. It must be known before
    // openingLayout and setUpGrid, which both depend on it.
    m_opening = !db::GetPrefOfDatabase(m_db, 37).toBool();
    // The key marks this dialog's rows in the scratch database. The list works under it and the
    // destructor deletes the rows by it.
    m_key = db::NewScratchKey(QStringLiteral("ShowTrans"), m_temp);
    m_list = std::make_unique<OpenItemList>(m_db, m_temp, m_key);
    if (m_opening)
        openingLayout();
    setUpGrid();
    // The editor runs through this replaceable function, so addItem and modifyItem can be driven
    // without a modal loop.
    runEditor = [](QDialog& d) { d.exec(); };
}

dlgListTrans::~dlgListTrans() {
    DeleteScratchRows(m_temp, m_key);
}

// Sets what does not depend on the account: one heading row, widths, formats and the row callback.
// Columns 7 to 10 are shown or hidden later, in firstActivation.
void dlgListTrans::setUpGrid() {
    ldg->setCols(kCols);
    ldg->setFixedRows(1);
    ldg->setRows(1);
    common::SetLedgerFont(*ldg, u("宋体"), 9, false, false, false);
    const int unit = GridWidthUnit(*ldg);
    for (int c = 1; c <= kCols; ++c) {
        ldg->setColWidth(c, kWidths[c - 1] * unit);
        ldg->setColHidden(c, c <= 4);
    }
    // The mark column 5 serves picking and writing off, column 12 the opening list; the two are
    // never shown together.
    ldg->setColHidden(5, m_opening);
    ldg->setColHidden(12, !m_opening);
    for (int c = 14; c <= 18; ++c) {
        ldg->setColFormat(c, QLatin1String(common::kAmountFormat));
        ldg->setColAlignment(c, 1);
    }
    ldg->setColAlignment(5, 2);
    ldg->setColAlignment(12, 1);
    // The grid holds no text of its own for these rows; it asks gridRow, so changed data appears
    // after reloadRows.
    ldg->setRowRequest([this](int row, QString& text, QColor& back) { gridRow(row, text, back); });
}

// Widens the dialog until the visible columns fit, and never narrows it. Call it after column
// visibility is settled, since hidden columns are left out of the sum.
void dlgListTrans::widenToColumns() {
    const int dpi = ldg->logicalDpiX() > 0 ? ldg->logicalDpiX() : 96;
    int columns = 0;
    for (int c = 1; c <= ldg->cols(); ++c)
        if (!ldg->colHidden(c))
            columns += int(qint64(ldg->colWidth(c)) * dpi / 1440);
    // Column widths are in twips, 1440 to the inch: a width of 2880 at 96 dpi makes 192 pixels.
    // The product is formed in 64 bits so that it cannot overflow an int.
    const QMargins margins = layout()->contentsMargins();
    int wanted = columns + 2 * ldg->frameWidth() + ldg->verticalScrollBar()->sizeHint().width() + margins.left() +
                 margins.right();
    // The limit is the usable screen width less the window frame, because resize counts the client
    // area alone.
    if (const QScreen* s = screen())
        wanted = qMin(wanted, s->availableGeometry().width() - (frameGeometry().width() - geometry().width()));
    if (wanted <= width())
        return;
    resize(wanted, height());
    common::CentreForm(this);
}

// Turns the picking dialog into a maintenance list. btnOK is hidden but still matters:
// UpdateListButtons copies its enabled state to Modify and Delete.
void dlgListTrans::openingLayout() {
    for (QWidget* w : std::initializer_list<QWidget*>{optDue, lblCls, lstCls, lblObjID, txtObjID, btnLookupObj, lblCy,
                                                      lstCy, btnOK, chkSumByTransNo})
        w->hide();
    // This caption is more than a label: cancel compares it to decide whether to check for unequal
    // write-offs.
    btnCancel->setText(u("关闭"));
    for (QPushButton* b : {btnAdd, btnModify, btnDel})
        b->show();
    btnOK->setDefault(false);
    btnModify->setDefault(true);
}

// Loading hangs on the first show, since callers set the account and key fields after
// construction.
void dlgListTrans::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_firstActivation)
        firstActivation();
}

void dlgListTrans::firstActivation() {
    if (!m_firstActivation)
        return;
    // Cleared before the work starts, so a further show event during loading cannot begin it
    // again.
    m_firstActivation = false;
    bool customer = false, department = false, employee = false;
    // If the account cannot be read, these stay as they are and the dialog behaves as for an
    // account with no customer, department, employee or own class.
    std::int32_t ownClass = 0;
    {
        auto a = m_db.prepare(QStringLiteral("SELECT COALESCE(FMutiCls, 0), COALESCE(FClsID, 0), "
                                             "COALESCE(FCustomer, 0), COALESCE(FDepartment, 0), "
                                             "COALESCE(FEmployee, 0) FROM GLAcct WHERE FAcctID = ?"));
        if (a) {
            a->bind(1, AcctID.trimmed());
            if (a->next().valueOr(false)) {
                m_singleClass = a->getInt(0) == 0;
                ownClass = std::int32_t(a->getInt(1));
                customer = a->getInt(2) != 0;
                department = a->getInt(3) != 0;
                employee = a->getInt(4) != 0;
            }
            a->reset();
        }
    }
    // An opening item takes the account's own class, whatever ClassID held before.
    if (m_opening)
        ClassID = ownClass;
    // Classes 1 to 3 are the contact, department and employee, which have columns of their own.
    // Only a class above 3 needs its name as a heading, and column 10 is hidden otherwise.
    m_classCaption = ownClass > 3 ? db::GetItemClassName(m_db, ownClass) : u("新类别代码");
    ldg->setColHidden(7, !customer);
    ldg->setColHidden(8, !department);
    ldg->setColHidden(9, !employee);
    ldg->setColHidden(10, ownClass <= 3);
    widenToColumns();

    // The tag is an input up to this point: "CHECK" set before the first show asks for write-off
    // mode. It is cleared once read because from here on it carries the result.
    m_writeOff = m_tag == QLatin1String("CHECK");
    m_tag.clear();
    btnCheck->setVisible(m_writeOff);
    lblMsg->setVisible(m_writeOff);
    // Write-off mode lists settled lines too, since a double click must be able to take a mark
    // back. m_suppress holds off a refresh while the box is set by code.
    if (m_writeOff) {
        common::SetFormHelpTopic(this, QStringLiteral("98760"));
        btnOK->hide();
        btnOK->setDefault(false);
        btnCancel->setText(u("关闭"));
        m_suppress = true;
        optDue->setChecked(true);
        m_suppress = false;
    }
    m_includeDue = optDue->isChecked();

    if (!m_opening) {
        lstCls->clear();
        // An account without any item class has nothing to filter by, so the whole class and code
        // group disappears.
        if (!customer && !department && !employee && ClassID == 0) {
            for (QWidget* w : std::initializer_list<QWidget*>{lblCls, lstCls, lblObjID, txtObjID, btnLookupObj})
                w->hide();
        } else {
            if (customer)
                lstCls->addItem(u("往来单位"), 1);
            if (department)
                lstCls->addItem(u("部门"), 2);
            if (employee)
                lstCls->addItem(u("职员"), 3);
            if (ownClass > 3)
                lstCls->addItem(m_classCaption, ownClass);
            // A class the account does not offer falls back to the first entry; classChosen then
            // writes that entry's class into ClassID, so the field and the combo agree.
            int at = lstCls->findData(ClassID);
            if (at < 0)
                at = 0;
            if (lstCls->count() > 0) {
                lstCls->setCurrentIndex(at);
                classChosen();
            }
        }
        basedata::FillAccountCurrencyCombo(lstCy, m_db, AcctID.trimmed(), false);
        common::SelectComboByCode(lstCy, CyID);
    }
    // RefreshTransList returns at once while this is off, so it is set only when class, currency
    // and mode are all in place.
    m_refreshAllowed = true;
    RefreshTransList();
    // Puts the caller's business number on the current line, ignoring case and taking the first
    // match. List index 0 is grid row 2, hence i + 2. Without a match no line is current, as
    // RefreshTransList leaves it.
    if (!m_opening && !TransID.trimmed().isEmpty()) {
        for (int i = 0; i < m_list->count(); ++i) {
            const QStringList c = m_list->cells(i);
            if (c.size() > 5 && c[5].compare(TransID.trimmed(), Qt::CaseInsensitive) == 0) {
                ldg->setCurrentRow(i + 2);
                break;
            }
        }
    }
    UpdateListButtons();
    // Enter picks the current line: the grid has the focus once it lists any.
    if (!m_opening && m_list->count() > 0)
        ldg->setFocus();
}

// Copies the dialog's fields into a filter, has the list read itself again and resizes the grid to
// it. The current line is lost on the way, so a caller that wants to keep it must restore it
// afterwards, as deleteItem does.
void dlgListTrans::RefreshTransList() {
    if (!m_refreshAllowed)
        return;
    common::BeginWait();
    OpenItemListFilter f;
    f.acct = AcctID.trimmed();
    f.classId = ClassID;
    f.obj = ObjID.trimmed();
    f.cust = CustID.trimmed();
    f.dept = DeptID.trimmed();
    f.empl = EmplID.trimmed();
    f.cy = CyID.trimmed();
    f.opening = m_opening;
    f.writeOff = m_writeOff;
    f.includeDue = m_includeDue;
    f.sumByTransNo = chkSumByTransNo->isChecked();
    f.skipPeriod = SkipPeriod;
    f.skipGroup = SkipGroup;
    f.skipNum = SkipNum;
    // The marks are kept by list index, and after a new read an index may stand for another line.
    m_shownMarks.clear();
    if (auto r = m_list->refresh(f); !r)
        common::ReportError(u(db::kListReadFailedText));
    ldg->setRows(1 + m_list->count());
    // Row 0 stands for no current line: currentIndex then gives -1, and picking, changing or
    // deleting does nothing until a row is chosen.
    ldg->setCurrentRow(0);
    ldg->reloadRows();
    UpdateListButtons();
    common::EndWait();
}

// In opening mode preference 44 locks the list against adding, changing and deleting. Otherwise OK
// needs at least one row below the heading: 1 row disables it, 2 rows enable it, and Modify and
// Delete follow.
void dlgListTrans::UpdateListButtons() {
    if (m_opening && db::GetPrefOfDatabase(m_db, 44).toBool()) {
        btnOK->setEnabled(false);
        btnAdd->setEnabled(false);
    } else {
        btnOK->setEnabled(ldg->rows() > ldg->fixedRows());
    }
    btnModify->setEnabled(btnOK->isEnabled());
    btnDel->setEnabled(btnOK->isEnabled());
}

// Supplies one row whenever the grid asks. Row 1 is the heading and row 2 is list index 0; a
// non-empty cell list must reach at least cell 12, which is read without a size check.
void dlgListTrans::gridRow(int row, QString& text, QColor& back) {
    back = rgb(common::RowBackColor(row));
    if (row <= ldg->fixedRows()) {
        text = OpenItemListHeading(m_classCaption);
        return;
    }
    const int index = row - 2;
    QStringList cells = m_list->cells(index);
    if (cells.isEmpty())
        return;
    // A mark toggled since the last refresh wins over the one in the list, so the change shows
    // without reading everything again.
    if (auto it = m_shownMarks.constFind(index); it != m_shownMarks.constEnd())
        cells[4] = it.value();
    // Subtotal and total lines are recognised by their text in cell 12; changing those words in
    // the list would lose the colour here.
    if (cells[12] == u("小计") || cells[12] == u("总计"))
        back = kSumBack;
    // Overflow masking belongs to the amount columns, not to a row, so it is set once per pass,
    // when the first data row is asked for.
    if (row == 2 && db::GetOption(QStringLiteral("GL_MasOverLongNumInLdg")).toInt() != 0)
        for (int c = 14; c <= 18; ++c)
            ldg->setColMaskOverflow(c, true);
    // Each cell is ended by a NUL, the last one included: "a" and "b" become a, NUL, b, NUL.
    text.clear();
    for (const QString& c : cells)
        text += c + kNul;
}

// Turns the grid's current row into a list index, or -1 when none is current. With one heading
// row, rows 0 and 1 give -1 and row 2 gives 0; rows count from 1, so a row equal to rows() is
// still valid.
int dlgListTrans::currentIndex() const {
    const int row = ldg->currentRow();
    return row > ldg->fixedRows() && row <= ldg->rows() ? row - 2 : -1;
}

std::optional<OpenItemRecord> dlgListTrans::currentRecord() {
    const int i = currentIndex();
    return i < 0 ? std::nullopt : m_list->record(i);
}

// Takes the business number and the four codes from cells 5 to 9 into the public fields, where
// PickBusinessNumber reads them. Calling accept directly passes by the closing check in cancel.
void dlgListTrans::ok() {
    const int i = currentIndex();
    if (i < 0)
        return;  // no line is current: nothing to pick
    const QStringList c = m_list->cells(i);
    if (c.size() < 10)
        return;
    TransID = c[5];
    CustID = c[6];
    DeptID = c[7];
    EmplID = c[8];
    ObjID = c[9];
    m_tag = QStringLiteral("OK");
    QDialog::accept();
}

// In the modes whose button reads 关闭, closing first names each unequal write-off, and a single No
// keeps the dialog open. If that check itself fails, the dialog closes without asking. The tag is
// left alone, so edits made earlier still report "OK".
void dlgListTrans::cancel() {
    if (btnCancel->text() == u("关闭")) {
        auto unequal = UnequalWriteOffs(m_db, AcctID);
        if (unequal) {
            for (const QString& label : *unequal)
                if (!common::AskYesNo(label + u(kUnequalWriteOffText), 0))
                    return;  // the list stays open
        }
    }
    // The qualified call is needed: the class's own reject leads back here and would recurse
    // without end.
    QDialog::reject();
}

// Qt calls reject for Esc and for the window's close button, so both pass the same check as
// btnCancel.
void dlgListTrans::reject() {
    cancel();
}

// Puts a record's key into the public fields, with "*" for blank codes and 0 for a missing serial
// number.
void dlgListTrans::copyKeyOf(const OpenItemRecord& r) {
    TransID = starIfBlank(ShownCode(r.transId));
    CustID = starIfBlank(ShownCode(r.key.cust));
    DeptID = starIfBlank(ShownCode(r.key.dept));
    EmplID = starIfBlank(ShownCode(r.key.empl));
    ObjID = starIfBlank(ShownCode(r.key.obj));
    TransDate = r.date;
    Order = r.serial ? std::int32_t(*r.serial) : 0;
}

// The empty record in the context means there is nothing to start from. The editor may save
// several records or none; the list is read again and the tag set in either case.
void dlgListTrans::addItem() {
    InitTransContext ctx{AcctID.trimmed(), CyID.trimmed(), ClassID, {}};
    dlgInitTrans editor(m_db, ctx, QStringLiteral("Add"), this);
    runEditor(editor);
    RefreshTransList();
    UpdateListButtons();
    m_tag = QStringLiteral("OK");
}

// Uses the current line just to form a key and has the editor work on the record read afresh from
// the database. Sum lines have no single record behind them and are ignored.
void dlgListTrans::modifyItem() {
    const auto r = currentRecord();
    if (!r || r->sumRow)
        return;
    copyKeyOf(*r);
    InitTransRecord key;
    key.acct = AcctID.trimmed();
    key.cls = ClassID;
    key.obj = ObjID;
    key.cust = CustID;
    key.dept = DeptID;
    key.empl = EmplID;
    key.cy = CyID.trimmed();
    key.transId = TransID;
    key.date = TransDate;
    key.serial = Order;
    auto found = FindInitTrans(m_db, key);
    // Two levels: the outer result fails when the read fails, the inner one is empty when no
    // record has this key. In both cases the editor stays closed and the list is simply refreshed.
    if (found && found->has_value()) {
        InitTransContext ctx{AcctID.trimmed(), CyID.trimmed(), ClassID, **found};
        dlgInitTrans editor(m_db, ctx, QStringLiteral("M"), this);
        runEditor(editor);
    }
    RefreshTransList();
    m_tag = QStringLiteral("OK");
    UpdateListButtons();
}

void dlgListTrans::deleteItem() {
    // Remembered now because RefreshTransList resets the current row.
    const int row = ldg->currentRow();
    const auto r = currentRecord();
    if (!r || r->sumRow)
        return;
    InitTransRecord key;
    key.acct = AcctID.trimmed();
    key.cls = ClassID;
    key.obj = starIfBlank(ShownCode(r->key.obj));
    key.cust = starIfBlank(ShownCode(r->key.cust));
    key.dept = starIfBlank(ShownCode(r->key.dept));
    key.empl = starIfBlank(ShownCode(r->key.empl));
    key.cy = CyID.trimmed();
    key.transId = starIfBlank(ShownCode(r->transId));
    key.date = r->date;
    key.serial = r->serial ? int(*r->serial) : 0;
    auto found = FindInitTrans(m_db, key);
    if (found && found->has_value()) {
        if (!common::AskYesNo(u("是否删除该往来业务资料 ？"), 0))
            return;
        // The record just read goes along, so a change made by someone else while the question was
        // open can come back as Changed. Gone is treated like Deleted, as the line vanishes with
        // the refresh either way.
        switch (DeleteInitTransAsSeen(m_db, **found)) {
        case InitTransDeleteOutcome::Deleted:
        case InitTransDeleteOutcome::Gone:
            break;
        case InitTransDeleteOutcome::Changed:
            common::ShowInfo(u(kInitTransChangedText));
            break;
        case InitTransDeleteOutcome::Failed:
            common::ReportError(u("删除往来业务时发生错误。"));
            break;
        }
    }
    RefreshTransList();
    // The row that moved up becomes current: after deleting row 3 of 5, row 3 holds the next line.
    // After deleting row 5 only 4 rows remain and no line is current.
    if (ldg->rows() >= row)
        ldg->setCurrentRow(row);
    m_tag = QStringLiteral("OK");
    UpdateListButtons();
}

// The run gets no account or currency from this dialog. The note about nothing to write off
// appears only when the run reports true with a count of 0; the list is read again whatever the
// outcome.
void dlgListTrans::autoWriteOff() {
    int writtenOff = 0;
    auto done = RunAutomaticWriteOff(m_db, &writtenOff);
    if (!done)
        common::ReportError(u("自动核销往来业务时发生错误，没有核销任何往来业务。"));
    else if (*done && writtenOff == 0)
        common::ShowInfo(u("没有可以自动核销的往来业务：各业务编号的余额都不为零，或已经核销。"));
    RefreshTransList();
}

// One gesture, three meanings, with write-off mode tested first. Picking also requires btnOK to be
// enabled, so an empty list gives nothing.
void dlgListTrans::rowDoubleClicked() {
    if (ldg->rows() <= ldg->fixedRows())
        return;
    if (m_writeOff)
        ToggleWriteOff();
    else if (m_opening)
        modifyItem();
    else if (btnOK->isEnabled())
        ok();
}

// Flips the mark on screen first and writes it afterwards, putting the old mark back if the write
// fails. A blank mark becomes "*", and the next double click on the same line finds "*" and clears
// it.
void dlgListTrans::ToggleWriteOff() {
    const int index = currentIndex();
    if (index < 0)
        return;
    const auto r = m_list->record(index);
    if (!r)
        return;
    // The record still carries the mark of the last refresh, so an earlier toggle is looked up
    // first. contains is needed because a cleared mark is stored as an empty string, which value
    // alone could not tell from no entry.
    const QString shown = m_shownMarks.contains(index) ? m_shownMarks.value(index) : m_list->mark(*r);
    const bool due = shown.trimmed().isEmpty();
    m_shownMarks.insert(index, due ? QStringLiteral("*") : QString());
    ldg->reloadRows();
    if (auto w = SetWrittenOff(m_db, AcctID.trimmed(), CyID.trimmed(), *r, due); !w) {
        // Not written: the row shows the state the line still has.
        m_shownMarks.insert(index, shown);
        ldg->reloadRows();
        common::ReportError(u("核销往来业务时发生错误。"));
    }
}

// Each class keeps its code in its own field, so switching class brings back the code last used
// there. ClassID must change before the refresh, which filters by it.
void dlgListTrans::classChosen() {
    const std::int32_t id = lstCls->currentData().toInt();
    switch (id) {
    case 1: txtObjID->setText(CustID); break;
    case 2: txtObjID->setText(DeptID); break;
    case 3: txtObjID->setText(EmplID); break;
    default: txtObjID->setText(ObjID); break;
    }
    ClassID = id;
    RefreshTransList();
    if (txtObjID->isVisible()) {
        txtObjID->setFocus();
        common::ToggleSelectAll(txtObjID);
    }
}

void dlgListTrans::currencyChosen() {
    if (!m_refreshAllowed)
        return;
    CyID = common::ComboItemCode(lstCy);
    RefreshTransList();
}

// Applies the typed code if it exists in the chosen class. "*", an unknown code or a failed query
// leaves filter and list as they were, without a message.
void dlgListTrans::itemFilterEntered() {
    m_refreshAllowed = false;
    const QString code = txtObjID->text().trimmed();
    if (code != QLatin1String("*") && lstCls->currentIndex() >= 0) {
        const std::int32_t cls = lstCls->currentData().toInt();
        auto found = m_db.scalar(QStringLiteral("SELECT 1 FROM GLObj WHERE FClsID = ? AND FObjID = ?"), {cls, code});
        if (found && !found->isMissing()) {
            switch (cls) {
            case 1: CustID = code; break;
            case 2: DeptID = code; break;
            case 3: EmplID = code; break;
            default: ObjID = code; break;
            }
            // With a single item class the code also goes into ObjID, so a customer code, for
            // example, ends up in both CustID and ObjID.
            if (m_singleClass)
                ObjID = code;
            // Must be on again before the call, or RefreshTransList would return at once; the last
            // line of the method does the same for the paths that skip this one.
            m_refreshAllowed = true;
            RefreshTransList();
        }
    }
    m_refreshAllowed = true;
}

void dlgListTrans::lookUpItem() {
    if (lstCls->currentIndex() < 0)
        return;
    QString code = txtObjID->text().trimmed();
    bool detail = false;
    // code is both the starting value and the answer. An unchanged choice is dropped, which saves
    // a needless read of the list.
    if (db::PickItemOfClass(m_db, lstCls->currentData().toInt(), code, detail) && code != txtObjID->text()) {
        txtObjID->setText(code);
        // setText alone does not filter; this applies the code just as Enter in the box does.
        itemFilterEntered();
    }
}

void dlgListTrans::print(bool preview) {
    ldg->setLedgerName(u("核销资料"));
    ldg->setTextLineText(1, u("核销资料"));
    ldg->setTextLineText(3, windowTitle() + QStringLiteral("||"));
    ldg->setTextLineText(4, QStringLiteral("||"));
    // The box must be visible as well as checked: opening mode hides it, and the line then stays
    // empty.
    ldg->setTextLineText(5, optDue->isVisible() && optDue->isChecked() ? u("包括已核销资料||") : QString());
    common::ApplyPrintFooter(*ldg);
    ldg->setPrintAction(preview ? PrintAction::Preview : PrintAction::Print);
}

bool dlgListTrans::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == ldg && enter) {
            ok();  // in every mode; the key is swallowed
            return true;
        }
        // Swallowed, because a line edit passes Enter on and the dialog would click its default
        // button, closing the list instead of filtering it.
        if (watched == txtObjID && enter) {
            itemFilterEntered();
            return true;
        }
        if (watched == txtObjID && key->key() == Qt::Key_F7) {
            lookUpItem();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

// May give null, so both callers test the result before building the dialog.
Db* scratchDb() {
    return db::TempDb();
}

}  // namespace

// Opens the list for an account's opening items and returns true if an add, change or delete was
// carried through. The mode is not set here: the constructor takes it from preference 37. The
// title falls back to the currency code when no name is found.
bool ShowInitOpenItems(Db& db, const QString& acct, const QString& cy, QWidget* parent) {
    Db* temp = scratchDb();
    if (!temp)
        return false;
    dlgListTrans list(db, *temp, parent ? parent : QApplication::activeWindow());
    QString cyName = cy;
    if (auto n = db.scalar(QStringLiteral("SELECT FCyName FROM GLCy WHERE FCyID = ?"), {cy});
        n && !n->isMissing() && !n->toText().trimmed().isEmpty())
        cyName = n->toText().trimmed();
    list.setWindowTitle(u("初始") + list.windowTitle() + u("：") +
                        db::AccountFullName(db, acct, 0, QStringLiteral("*"), false, false) + QStringLiteral(" - ") +
                        cyName);
    list.AcctID = acct;
    list.CyID = cy;
    list.exec();
    return list.tag() == QLatin1String("OK");
}

// key is both the starting filter and the answer: it is overwritten only after a pick, so on false
// the caller's values are intact.
bool PickBusinessNumber(const QString& caption, voucher::OpenItemKey& key) {
    Db* db = db::CurrentDb();
    Db* temp = scratchDb();
    if (!db || !temp)
        return false;
    dlgListTrans list(*db, *temp, QApplication::activeWindow());
    // A leading full-width colon is cut because one is added behind the name, so "：X" gives "X："
    // and then the dialog's title.
    const QString name = caption.startsWith(u("：")) ? caption.mid(1) : caption;
    list.setWindowTitle(name + u("：") + list.windowTitle());
    list.AcctID = key.acctId;
    // An empty currency means the base currency, and that code is what a pick returns in key.
    list.CyID = key.cyId.isEmpty() ? common::CurrentSession.baseCurrency : key.cyId;
    list.ClassID = key.classId;
    list.ObjID = key.objId;
    list.CustID = key.custId;
    list.DeptID = key.deptId;
    list.EmplID = key.emplId;
    list.TransID = key.transId;
    list.SkipPeriod = key.skipPeriod;
    list.SkipGroup = key.skipGroup;
    list.SkipNum = key.skipNum;
    list.exec();
    if (list.tag() != QLatin1String("OK"))
        return false;
    key.transId = list.TransID;
    key.custId = list.CustID;
    key.deptId = list.DeptID;
    key.emplId = list.EmplID;
    key.objId = list.ObjID;
    // Class and currency are returned too, as the user may have switched either in the dialog and
    // the codes above belong to that choice.
    key.classId = list.ClassID;
    key.cyId = list.CyID;
    return true;
}

}  // namespace qb::contacts
