/*
 * Edits the opening balances of one account's items in one currency as lines of a grid.
 * LoadItemBalances builds columns and rows from the item-balance model, cellChanged fills
 * dependent cells and marks the data as changed, and save collects the item lines and hands them
 * over in one call. The enabled state of the save button doubles as the unsaved-changes flag, so
 * code that enables or disables it also decides whether settleChanges asks. m_loaded must be true
 * before anything can be marked changed or saved. Refreshing, checking, filtering and closing pass
 * through settleChanges first.
 */
#include "opening/dlgInitItemBal.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "db/gloptions.h"
#include "db/lookups.h"
#include "opening/init_item_balance.h"
#include "opening/init_item_checks.h"
#include "opening/init_item_grid.h"
#include "platform/money.h"
#include "platform/property_grid/property_grid.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::opening {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Grid columns (from 0) of the fourteen: class, code, name, then the figures.
constexpr int kClassCol = 0, kCodeCol = 1, kNameCol = 2;

// With the option at 2 the format is "#,###,##0.00"; at 0 or below it has no decimal part.
QString quantityFormat() {
    const int n = int(db::GetOption(QStringLiteral("GL_QtyNum")).toInt());
    return n <= 0 ? QStringLiteral("#,###,###") : QStringLiteral("#,###,##0.") + QString(n, QLatin1Char('0'));
}

Money moneyOf(double v) {
    return Money::fromDouble(v).value_or(Money());
}

}  // namespace

dlgInitItemBal::dlgInitItemBal(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgInitItemBal"));
    setWindowTitle(u("核算项目余额"));
    auto* layout = new QVBoxLayout(this);
    Grid = new PropertyGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setMinimumSize(760, 320);
    layout->addWidget(Grid, 1);
    auto* strip = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(u(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps the buttons from becoming the dialog's default, so Enter typed elsewhere does not
        // press one.
        b->setAutoDefault(false);
        strip->addWidget(b);
    };
    button(cmdAddRow, "cmdAddRow", "插入行(&I)");
    button(cmdDelRow, "cmdDelRow", "删除行(&D)");
    button(cmdSave, "cmdSave", "保存(&S)");
    button(CmdRefresh, "CmdRefresh", "刷新(&R)");
    button(cmdCheck, "cmdCheck", "检测平衡");
    chkNoShowZero = new QCheckBox(u("不显示余额为零的核算项目"), this);
    chkNoShowZero->setObjectName(QStringLiteral("chkNoShowZero"));
    strip->addWidget(chkNoShowZero);
    strip->addStretch();
    button(cmdCancel, "cmdCancel", "关闭");
    layout->addLayout(strip);
    cmdSave->setEnabled(false);
    cmdCheck->setEnabled(false);

    connect(Grid, &PropertyGrid::cellChanged, this, &dlgInitItemBal::cellChanged);
    connect(Grid, &PropertyGrid::editFinished, this, &dlgInitItemBal::editFinished);
    connect(Grid, &PropertyGrid::lookupRequested, this, &dlgInitItemBal::lookup);
    connect(Grid, &PropertyGrid::invalidNumber, this, [] { common::ShowInfo(u("请填入一个正确的数。")); });
    connect(cmdAddRow, &QPushButton::clicked, this, &dlgInitItemBal::addRow);
    connect(cmdDelRow, &QPushButton::clicked, this, &dlgInitItemBal::deleteRow);
    connect(cmdSave, &QPushButton::clicked, this, [this] { save(); });
    connect(CmdRefresh, &QPushButton::clicked, this, &dlgInitItemBal::refresh);
    connect(cmdCheck, &QPushButton::clicked, this, &dlgInitItemBal::check);
    connect(cmdCancel, &QPushButton::clicked, this, &dlgInitItemBal::close_);
    connect(chkNoShowZero, &QCheckBox::clicked, this, [this] {
        bool saved = false;
        // This condition holds only when the user chose to save and the save failed. Declining
        // returns true, and a successful save sets saved, so both go on to the reload.
        if (!settleChanges(&saved) && !saved)
            return;
        LoadItemBalances();
    });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgInitItemBal::setAcctID(const QString& acct) {
    m_acct = acct;
    setWindowTitle(u("核算项目余额") + u("：科目－") + acct);
}

// No separate flag exists: the button is enabled by an edit or a deleted row, and disabled by a
// load or a successful save.
bool dlgInitItemBal::dirty() const {
    return cmdSave->isEnabled();
}

void dlgInitItemBal::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (m_first) {
        m_first = false;
        LoadItemBalances();
    }
}

void dlgInitItemBal::LoadItemBalances() {
    // An explicit load before the first showing also clears m_first, so showEvent does not load a
    // second time.
    m_first = false;
    // Stays false while the grid is filled, so a cellChanged in that time cannot enable the save
    // button. After a failed load it remains false and save refuses to run on the emptied grid.
    m_loaded = false;
    Grid->setRowCount(0);
    auto g = LoadItemBalanceGrid(m_db, m_acct, m_cy, chkNoShowZero->isChecked());
    if (!g) {
        common::ReportError(g.error().text);
        return;
    }
    m_sign = g->sign;
    std::vector<PropertyColumn> columns;
    std::vector<QStringList> captions(2);
    const QString qtyFormat = quantityFormat();
    for (const ItemGridColumn& c : g->columns) {
        PropertyColumn p;
        p.width = c.shown ? c.width : 0;
        p.hidden = !c.shown;
        p.editable = c.editable;
        switch (c.kind) {
        case ItemGridColumn::Class:
            p.kind = PropertyColumn::List;
            p.list = g->classNames;
            break;
        case ItemGridColumn::ItemCode:
            p.kind = PropertyColumn::Lookup;
            break;
        case ItemGridColumn::ItemName:
            p.editable = false;  // shown from the item, never stored
            break;
        case ItemGridColumn::Quantity:
            p.kind = PropertyColumn::Number;
            p.format = qtyFormat;
            break;
        default:
            p.kind = PropertyColumn::Number;
            p.format = QStringLiteral("#,##0.00");
            p.minimum = -9999999999999.0;
            p.maximum = 9999999999999.0;
            break;
        }
        columns.push_back(p);
        captions[0] << c.caption;
        captions[1] << c.subCaption;
    }
    Grid->setColumns(columns);
    std::vector<HeaderMerge> merges;
    // The model counts header rows and columns from 1, the grid from 0, so a merge starting at row
    // 1, column 4 becomes row 0, column 3.
    for (const ItemGridMerge& m : g->merges)
        merges.push_back({m.row1 - 1, m.col1 - 1, m.row2 - 1, m.col2 - 1});
    Grid->setHeadings(g->headerRows, captions, merges);
    cmdCheck->setEnabled(g->checkEnabled);
    const bool editable = g->accountFound;
    cmdAddRow->setEnabled(editable);
    cmdDelRow->setEnabled(editable);
    CmdRefresh->setEnabled(editable);
    Grid->setRowCount(int(g->lines.size()));
    for (int r = 0; r < int(g->lines.size()); ++r) {
        const ItemGridLine& l = g->lines[std::size_t(r)];
        Grid->setText(r, kClassCol, l.clsName);
        Grid->setText(r, kCodeCol, l.obj);
        Grid->setText(r, kNameCol, l.objName);
        // The figures start at column 3, and the value and locked arrays use the same index as the
        // grid columns.
        for (int c = 3; c < kItemGridCols; ++c)
            Grid->setNumber(r, c, l.value[std::size_t(c)]);
        for (int c = 0; c < kItemGridCols; ++c)
            Grid->setCellLocked(r, c, l.locked[std::size_t(c)]);
        // Lines that are not detail lines are locked as a whole, whatever their single cells say.
        if (!l.detail)
            Grid->setRowLocked(r, true);
    }
    if (Grid->rowCount() > 0)
        Grid->setCurrentCell(0, kCodeCol);
    m_loaded = g->accountFound;
    // Comes last, because cell changes during the fill must not leave the dialog looking edited.
    cmdSave->setEnabled(false);
}

// Gives -1 for a blank name, an unknown name and a failed lookup alike; callers treat all three as
// no class.
int dlgInitItemBal::classIdOf(const QString& name) const {
    if (name.trimmed().isEmpty())
        return -1;
    auto id = m_db.scalar("SELECT FClsID FROM GLCls WHERE FClsName = ?", {name.trimmed()});
    return id && !id->isEmpty() && !id->isNull() ? int(id->toInt()) : -1;
}

void dlgInitItemBal::fillItemName(int row) {
    const int cls = classIdOf(Grid->text(row, kClassCol));
    if (cls < 0)
        return;
    auto name = m_db.scalar("SELECT FObjName FROM GLObj WHERE FClsID = ? AND FObjID = ?",
                            {cls, Grid->text(row, kCodeCol).trimmed()});
    if (name && !name->isEmpty())
        Grid->setText(row, kNameCol, name->toText());
}

// Changes of class or code look the item name up again, and changes of a figure may fill its base
// amount. The name column itself never marks the data as changed.
void dlgInitItemBal::cellChanged(int row, int col) {
    if (col == kCodeCol || col == kClassCol) {
        if (!Grid->text(row, kClassCol).trimmed().isEmpty())
            fillItemName(row);
        cmdSave->setEnabled(m_loaded);
        return;
    }
    if (col <= kNameCol)
        return;
    // The test below counts from 0: an amount typed in grid column 3 is converted into column 4.
    // Column 4 is not itself a foreign column, so the conversion cannot run on into further cells.
    // Quantities in 5, 8 and 11 convert nothing.
    cmdSave->setEnabled(m_loaded);
    // A foreign amount (columns 4, 7, 10 and 13) fills its base column at the
    // opening rate.
    if (col == 3 || col == 6 || col == 9 || col == 12)
        Grid->setNumber(row, col + 1, ItemBaseAmount(m_db, m_cy, Grid->number(row, col)));
}

void dlgInitItemBal::editFinished(int row, int col) {
    if (col == kClassCol || col == kCodeCol)
        rowIsDuplicate(row);
}

// Compares the given row with the grid as it stands now, unsaved lines included, and tells the
// user when it finds a match. A negative index means no duplicate.
bool dlgInitItemBal::rowIsDuplicate(int row) {
    std::vector<std::pair<QString, QString>> lines;
    for (int r = 0; r < Grid->rowCount(); ++r)
        lines.emplace_back(Grid->text(r, kClassCol), Grid->text(r, kCodeCol));
    if (FindDuplicateItemLine(lines, row) < 0)
        return false;
    common::ShowInfo(u("核算项目在当前科目的初始余额表中重复！"));
    return true;
}

void dlgInitItemBal::addRow() {
    Grid->setFocus();
    const int cur = Grid->currentRowIndex();
    // With five rows, current row 2 inserts at 3. Current row 4, the last, or no current row
    // appends at 5.
    const int at = cur < 0 || cur == Grid->rowCount() - 1 ? Grid->rowCount() : cur + 1;
    Grid->insertRow(at);
    Grid->setCurrentCell(at, kClassCol);
}

void dlgInitItemBal::deleteRow() {
    const int cur = Grid->currentRowIndex();
    if (cur < 0 || cur >= Grid->rowCount())
        return;
    Grid->removeRow(cur);
    // A deletion raises no cell edit, so the change is marked here.
    cmdSave->setEnabled(m_loaded);
}

void dlgInitItemBal::lookup(int row, int col) {
    if (col != kCodeCol || row < 0 || row >= Grid->rowCount() || Grid->locked(row, col))
        return;
    const int cls = classIdOf(Grid->text(row, kClassCol));
    if (cls < 0)
        return;
    QString code = Grid->text(row, kCodeCol).trimmed();
    bool detail = true;
    if (!db::PickItemOfClass(m_db, cls, code, detail))
        return;
    // Picking the code already there must not mark the data as changed.
    if (code == Grid->text(row, kCodeCol))
        return;
    Grid->setText(row, kCodeCol, code);
    // Called by hand so that the picked code gets its item name and the unsaved mark just as a
    // typed one does.
    cellChanged(row, kCodeCol);
}

// Closes the open cell, refuses duplicates, then builds one record for each item line and passes
// them on together. Every early return leaves the grid and the save button as they were, so the
// changes still count as unsaved.
bool dlgInitItemBal::save() {
    if (!m_loaded)
        return false;
    // Without this the value still being typed would be missing from the lines read below.
    if (!Grid->commitEdit())
        return false;
    // Runs before BeginWait, since rowIsDuplicate shows a message and the method then returns
    // without an EndWait.
    for (int r = 0; r < Grid->rowCount(); ++r)
        if (rowIsDuplicate(r))
            return false;
    common::BeginWait();
    std::vector<ItemBalLine> lines;
    for (int r = 0; r < Grid->rowCount(); ++r) {
        const int cls = classIdOf(Grid->text(r, kClassCol));
        const QString obj = Grid->text(r, kCodeCol).trimmed();
        if (cls < 0 || obj.isEmpty() || obj == QLatin1String("*"))
            continue;  // not an item line: its amounts stay cleared
        // Takes column numbers counted from 1, so n(4) reads grid column 3. Columns 4 to 12 repeat
        // foreign, base, quantity for debit, credit and balance; 13 and 14 are the year-to-date
        // pair without a quantity.
        auto n = [&](int col1) { return Grid->number(r, col1 - 1); };
        ItemBalLine l;
        l.acct = m_acct;
        l.cls = cls;
        l.obj = obj;
        l.cy = m_cy;
        l.debitFor = moneyOf(n(4));
        l.debit = moneyOf(n(5));
        l.creditFor = moneyOf(n(7));
        l.credit = moneyOf(n(8));
        l.balFor = moneyOf(n(10));
        l.bal = moneyOf(n(11));
        l.fcyYtd = moneyOf(n(13));
        l.ytd = moneyOf(n(14));
        l.qtyDebit = n(6);
        l.qtyCredit = n(9);
        l.qtyBal = n(12);
        lines.push_back(l);
    }
    const ItemBalSaveResult r = SaveItemBalances(m_db, m_acct, m_cy, lines);
    // The wait ends before the result is examined, so a failed save does not leave it running.
    common::EndWait();
    if (!r.saved)
        return false;
    cmdSave->setEnabled(false);
    // Set by the first successful save and kept, so the caller refreshes its page even if a later
    // save fails.
    m_tag = QStringLiteral("OK");
    return true;
}

// Returns true when nothing was changed or the user declined to save. Returns false once saving
// was chosen, and only *saved then tells whether it worked.
bool dlgInitItemBal::settleChanges(bool* saved) {
    if (saved)
        *saved = false;
    if (!dirty())
        return true;
    if (!common::AskYesNo(u("数据已经改变，是否保存？"), 1))
        return true;
    const bool ok = save();
    if (saved)
        *saved = ok;
    return false;
}

void dlgInitItemBal::refresh() {
    bool saved = false;
    if (!settleChanges(&saved) && !saved)
        return;  // the save failed: keep what is on screen
    // Works on stored data, so the grid's changes are settled first; the reload then replaces what
    // is on screen.
    if (RefreshItemSummaryRows(m_db, m_acct))
        LoadItemBalances();
    else
        common::ReportError(u("刷新核算项目余额时发生错误。"));
}

void dlgInitItemBal::check() {
    bool saved = false;
    if (!settleChanges(&saved) && !saved)
        return;
    // The check is given the account but not the grid. If the user declines to save, it therefore
    // judges the balances last stored.
    if (CheckClsAcctBalance(m_db, m_acct))
        common::ShowNotice(u("核算项目数据已经平衡"));
    else
        common::ShowInfo(u("核算项目数据不平衡"));
}

void dlgInitItemBal::close_() {
    if (!settleChanges())
        return;  // saved (or tried to): the dialog stays
    // The base version is called on purpose: this class's own reject() leads back here.
    QDialog::reject();
}

// Esc and the title bar's close button both arrive here, since QDialog turns closing into
// reject(). They therefore meet the same question as the close button of the strip.
void dlgInitItemBal::reject() {
    if (Grid->editing())
        return;  // Esc inside the grid dropped the edit
    close_();
}

void dlgInitItemBal::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();  // Enter belongs to the grid and the focused button, never closes the dialog
        return;
    }
    QDialog::keyPressEvent(e);
}

bool EditInitItemBalances(Db& db, const QString& acct, const QString& cy, QWidget* parent) {
    dlgInitItemBal dlg(db, parent);
    dlg.setAcctID(acct);
    dlg.setCyID(cy);
    dlg.exec();
    return dlg.tag() == QLatin1String("OK");
}

}  // namespace qb::opening
