/*
 * Lets the user edit the layout of the bank salary file as a grid, one row per file column. The
 * constructor reads the items a row may choose from and then fills the grid from the stored
 * layout. While the user edits, the kind cell rules its row: a changed kind resets the other
 * values and swaps the item list. ok() turns the grid back into layout rows, checks them one by
 * one and then together, and saves them only when nothing is found. Grid rows and columns count
 * from 1, the vectors from 0, hence the shifts by one.
 */
#include "payroll/bank/dlgPayBankDef.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "platform/current_error.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/sql/db.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

constexpr int ColName = 1, ColKind = 2, ColLength = 3, ColDecimals = 4, ColItem = 5;

// The position of a name is used as the int value of its BankColumnKind, in both directions, so
// the order here must stay in step with the enum.
const QStringList& KindNames() {
    static const QStringList names = {u("常数"), u("文字"), u("数字")};
    return names;
}

// "<name padded to 50 characters><id>": the id starts at character 51.
QString Entry(const QString& name, int id) {
    // The last argument cuts a longer name to 50 characters; without it the id would move right
    // and mid(50) would return part of the name as well.
    return name.leftJustified(50, QLatin1Char(' '), true) + QString::number(id);
}

// The query must yield id, name and FEmpField in that order. When bankItem is given it receives
// the id of the FBankAccount row and is left untouched if there is none. A statement that cannot
// be prepared gives an empty list.
QStringList Items(Db& db, const QString& sql, int* bankItem) {
    QStringList out;
    auto q = db.prepare(sql);
    if (!q)
        return out;
    (void)q->forEach([&] {
        out << Entry(q->getText(1), int(q->getInt(0)));
        if (bankItem && q->getText(2).compare(u("FBankAccount"), Qt::CaseInsensitive) == 0)
            *bankItem = int(q->getInt(0));
    });
    return out;
}

}  // namespace

dlgPayBankDef::dlgPayBankDef(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgPayBankDef"));
    setWindowTitle(u("银行代发工资文件定义"));
    setModal(true);
    // Choices for attribute rows. The same pass notes the bank account's item in m_bankItem, which
    // stays 0 when no such item is found and is handed to CheckBankLayout in ok().
    m_attributeItems = Items(db,
                             QStringLiteral("SELECT FItemID, FItemName, FEmpField FROM PAItem WHERE FEmpField IN "
                                            "('FEmpID', 'FEmpName', 'FBankAccount', 'FID') COLLATE NOCASE AND "
                                            "coalesce(FDeleted, 0) = 0 ORDER BY FSNO"),
                             &m_bankItem);
    m_numericItems = Items(db,
                           QStringLiteral("SELECT FItemID, FItemName, FEmpField FROM PAItem WHERE "
                                          "coalesce(FIsPayrollData, 0) <> 0 AND coalesce(FDeleted, 0) = 0 ORDER BY FSNO"),
                           nullptr);

    auto* layout = new QVBoxLayout(this);
    grid = new EntryGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setCols(5);
    const char* headings[] = {"名称", "类型", "长度", "小数", "项目或常数"};
    for (int c = 1; c <= 5; ++c)
        grid->setColHeading(c, u(headings[c - 1]));
    grid->setColType(ColName, EntryCellType::Text, 50);
    grid->setColType(ColKind, EntryCellType::List);
    grid->setColList(ColKind, KindNames(), false);
    grid->setColType(ColLength, EntryCellType::Number);
    grid->setColNumberRange(ColLength, 0, 255, 0, false);
    grid->setColType(ColDecimals, EntryCellType::Number);
    grid->setColNumberRange(ColDecimals, 0, 20, 0, false);
    // The column starts as a list; setRowKind turns the single cell into a text cell for a
    // constant.
    grid->setColType(ColItem, EntryCellType::List);
    grid->setColWidth(ColName, 1800);
    grid->setColWidth(ColKind, 900);
    grid->setColWidth(ColLength, 700);
    grid->setColWidth(ColDecimals, 700);
    grid->setColWidth(ColItem, 3000);
    // Mark 1 is the grey that setRowKind puts on the locked decimals cell of an attribute row.
    grid->setMarkColor(1, QColor(224, 224, 224));
    layout->addWidget(grid, 1);

    auto* buttons = new QHBoxLayout;
    btnAdd = new QPushButton(u("新增"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete = new QPushButton(u("删除"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnOK = new QPushButton(u("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(u("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one while the grid is being filled in.
    for (QPushButton* b : {btnAdd, btnDelete, btnOK, btnCancel})
        b->setAutoDefault(false);
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnAdd, &QPushButton::clicked, this, &dlgPayBankDef::addRow);
    connect(btnDelete, &QPushButton::clicked, this, &dlgPayBankDef::deleteRow);
    connect(btnOK, &QPushButton::clicked, this, &dlgPayBankDef::ok);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The item column's list follows the row the cursor goes to.
    connect(grid, &EntryGrid::leaveCell, this, [this](int, int, int newRow, int newCol) {
        if (newCol == ColItem)
            showItemList(newRow);
    });
    // Only a finished edit that changed the kind resets the row; passing through the cell keeps
    // its length, decimals and item.
    connect(grid, &EntryGrid::editModeChanged, this, [this](int row, int col, bool editing, bool changed) {
        if (!editing && changed && col == ColKind)
            kindChanged(row);
    });

    auto stored = ReadBankLayout(db);
    const std::vector<BankFileLayoutRow> rows = stored ? *stored : std::vector<BankFileLayoutRow>{};
    ClearCurrentError();
    // At least one row is shown. With no stored layout it gets no kind here, so ok() asks for one
    // unless the user picks it.
    grid->setRows(std::max<int>(1, int(rows.size())));
    for (int r = 1; r <= int(rows.size()); ++r) {
        const BankFileLayoutRow& row = rows[std::size_t(r - 1)];
        grid->setText(r, ColName, row.name);
        // The kind goes first because it decides the lock on the decimals and the type of the item
        // cell filled below.
        setRowKind(r, row.kind);
        grid->setText(r, ColLength, QString::number(row.length));
        if (row.kind == BankColumnKind::Attribute)
            grid->setText(r, ColDecimals, QString());
        else
            grid->setText(r, ColDecimals, QString::number(row.decimals));
        grid->setText(r, ColItem, row.kind == BankColumnKind::Constant ? row.payItem : itemEntry(row.kind, row.payItem));
    }
    grid->setActiveCell(1, ColName);
    resize(680, 360);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Compares the id part of each entry with the trimmed id. Every kind but Attribute searches the
// numeric list, so callers handle constants themselves.
QString dlgPayBankDef::itemEntry(BankColumnKind kind, const QString& itemId) const {
    const QStringList& list = kind == BankColumnKind::Attribute ? m_attributeItems : m_numericItems;
    for (const QString& e : list)
        if (e.mid(50).trimmed() == itemId.trimmed())
            return e;
    return QString();
}

// The list belongs to the whole column, so it has to be swapped for the row being entered. A
// constant or blank kind leaves it as it was.
void dlgPayBankDef::showItemList(int row) {
    const int kind = KindNames().indexOf(grid->text(row, ColKind));
    if (kind == int(BankColumnKind::Attribute))
        grid->setColList(ColItem, m_attributeItems, false);
    else if (kind == int(BankColumnKind::Amount))
        grid->setColList(ColItem, m_numericItems, false);
}

// Changes the kind name, the lock and mark of the decimals and the type of the item cell. It
// leaves the values of length, decimals and item alone; kindChanged resets those.
void dlgPayBankDef::setRowKind(int row, BankColumnKind kind) {
    grid->setText(row, ColKind, KindNames().at(int(kind)));
    const bool text = kind == BankColumnKind::Attribute;
    grid->setLocked(row, ColDecimals, text);
    grid->setMark(row, ColDecimals, text ? 1 : 0);
    grid->cells().setBlockType(row, ColItem, row, ColItem,
                               kind == BankColumnKind::Constant ? EntryCellType::Text : EntryCellType::List);
}

void dlgPayBankDef::kindChanged(int row) {
    const int kind = KindNames().indexOf(grid->text(row, ColKind));
    if (kind < 0)
        return;
    setRowKind(row, BankColumnKind(kind));
    grid->setText(row, ColLength, QStringLiteral("10"));
    grid->setText(row, ColDecimals, kind == int(BankColumnKind::Attribute) ? QString() : QStringLiteral("2"));
    // The old item is dropped because it may not be in the new kind's list.
    grid->setText(row, ColItem, QString());
    showItemList(row);
}

// The new row goes to the end, so a grid of 3 rows gets row 4. It starts as an amount, but unlike
// kindChanged writes no default length or decimals.
void dlgPayBankDef::addRow() {
    grid->endEdit(true);
    const int r = grid->rows() + 1;
    grid->setRows(r);
    setRowKind(r, BankColumnKind::Amount);
    showItemList(r);
    grid->setActiveCell(r, ColName);
    grid->setFocus();
}

void dlgPayBankDef::deleteRow() {
    grid->endEdit(false);
    if (grid->rows() > 0)
        grid->setRows(grid->rows() - 1);
}

// A blank kind is returned as Amount, so a caller that must tell the two apart has to pass
// kindBlank, which gets one flag per row at the same index.
std::vector<BankFileLayoutRow> dlgPayBankDef::gridRows(std::vector<bool>* kindBlank) const {
    std::vector<BankFileLayoutRow> rows;
    for (int r = 1; r <= grid->rows(); ++r) {
        BankFileLayoutRow row;
        row.name = grid->text(r, ColName).trimmed();
        const int kind = KindNames().indexOf(grid->text(r, ColKind));
        if (kindBlank)
            kindBlank->push_back(kind < 0);
        row.kind = kind < 0 ? BankColumnKind::Amount : BankColumnKind(kind);
        row.length = int(grid->value(r, ColLength));
        row.decimals = row.kind == BankColumnKind::Attribute ? 0 : int(grid->value(r, ColDecimals));
        const QString item = grid->text(r, ColItem);
        // A constant is kept as typed, spaces included. Otherwise the id is cut out of the entry,
        // so the entry of item 12 gives "12" and an empty cell gives an empty string.
        row.payItem = row.kind == BankColumnKind::Constant ? item : item.mid(50).trimmed();
        rows.push_back(row);
    }
    return rows;
}

void dlgPayBankDef::ok() {
    grid->endEdit(true);
    std::vector<bool> kindBlank;
    const std::vector<BankFileLayoutRow> rows = gridRows(&kindBlank);
    // Takes an index into rows, so index 0 puts the cursor on grid row 1. A negative index means
    // no single row is concerned, and the active cell stays.
    auto refuse = [&](int row, const QString& message) {
        common::ShowInfo(message);
        grid->setFocus();
        if (row >= 0)
            grid->setActiveCell(row + 1, ColName);
    };
    for (int i = 0; i < int(rows.size()); ++i) {
        const BankFileLayoutRow& row = rows[std::size_t(i)];
        if (row.name.isEmpty())
            return refuse(i, u("请输入字段名称！"));
        if (kindBlank[std::size_t(i)])
            return refuse(i, u("请输入字段类型！"));
        // Each row is checked alone first, so that the message comes with its row. A finding
        // without a row is left to the check of the whole layout below.
        if (auto f = CheckBankLayout({row}, m_bankItem); f && f->row >= 0)
            return refuse(i, f->message);
    }
    // A grid without rows skips this check and is passed on as an empty layout.
    if (!rows.empty()) {
        if (auto f = CheckBankLayout(rows, m_bankItem))
            return refuse(f->row, f->message);
    }
    // On failure the dialog stays open, so the entries remain for another try.
    if (auto r = SaveBankLayout(m_db, rows); !r) {
        common::ReportError(u("保存银行代发工资文件格式时发生错误，格式没有被保存。"));
        return;
    }
    accept();
}

}  // namespace qb::payroll
