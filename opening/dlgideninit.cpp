/*
 * Edits the opening batches of an item as grid rows of code, quantity and unit price, on top of
 * InitStockDialog. loadRows fills the grid from LoadOpeningBatches, rowsTyped keeps a free row at
 * the bottom, and saveRows stores what lines() reads back. Grid rows count from 1, the batch
 * vectors from 0.
 */
#include "opening/dlgideninit.h"

#include "platform/entry_grid/entry_grid.h"

namespace qb::opening {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

constexpr int kCodeCol = 1, kQtyCol = 2, kPriceCol = 3;
constexpr double kLargest = 9999999999999.99;

}  // namespace

dlgideninit::dlgideninit(Db& db, QWidget* parent)
    : InitStockDialog(db, QStringLiteral("dlgideninit"), u("分批认定法存货初始数据"), parent) {
    m_grid->setCols(3);
}

void dlgideninit::setUpColumns(const ItemDecimals& decimals) {
    m_grid->setColHeading(kCodeCol, u("批  次"));
    m_grid->setColHeading(kQtyCol, u("期初数量"));
    m_grid->setColHeading(kPriceCol, u("单  价"));
    m_grid->setColType(kCodeCol, EntryCellType::Text, 20);
    // A batch's stock is never negative: no valuation flag allows it.
    m_grid->setColType(kQtyCol, EntryCellType::Number);
    m_grid->setColNumberRange(kQtyCol, 0, kLargest, decimals.qty, true);
    m_grid->setColType(kPriceCol, EntryCellType::Number);
    m_grid->setColNumberRange(kPriceCol, 0, kLargest, decimals.price, true);
    m_grid->setColWidth(kCodeCol, 1500);
    m_grid->setColWidth(kQtyCol, 1500);
    m_grid->setColWidth(kPriceCol, 1500);
}

Result<int> dlgideninit::loadRows() {
    auto batches = LoadOpeningBatches(m_db, strItemID, intStockID);
    if (!batches)
        return batches.error();
    m_grid->setRows(0);
    // Two stored batches give three rows; the returned count covers the two and not the free one.
    m_grid->setRows(int(batches->size()) + 1);
    for (int r = 1; r <= int(batches->size()); ++r) {
        const BatchLine& b = (*batches)[std::size_t(r - 1)];
        m_grid->setText(r, kCodeCol, b.code);
        // A zero quantity or price is shown blank and reads back as 0 in lines().
        m_grid->setText(r, kQtyCol, b.qty == 0 ? QString() : QString::number(b.qty, 'g', 15));
        m_grid->setText(r, kPriceCol, b.price == 0 ? QString() : QString::number(b.price, 'g', 15));
    }
    return int(batches->size());
}

std::vector<BatchLine> dlgideninit::lines() const {
    std::vector<BatchLine> out;
    // The free bottom row is part of the result, with an empty code and zeros.
    for (int r = 1; r <= m_grid->rows(); ++r)
        out.push_back({m_grid->text(r, kCodeCol), m_grid->value(r, kQtyCol), m_grid->value(r, kPriceCol)});
    return out;
}

Result<OpeningStockTotals> dlgideninit::saveRows() {
    return SaveOpeningBatches(m_db, strItemID, intStockID, loadedRows(), lines());
}

void dlgideninit::rowsTyped() {
    // The bottom row stays empty for the next batch.
    const int last = m_grid->rows();
    // A code typed in row 3 of 3 adds row 4. Only the code counts: a quantity alone, or a code of
    // blanks, adds nothing. An empty grid gets its first row.
    if (last == 0 || !m_grid->text(last, kCodeCol).trimmed().isEmpty())
        m_grid->setRows(last + 1);
}

}  // namespace qb::opening
