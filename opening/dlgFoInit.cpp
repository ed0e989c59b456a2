/*
 * Edits an item's opening cost layers as grid rows of quantity and amount, on top of
 * InitStockDialog. loadRows fills the grid from LoadOpeningLayers, and lines() turns the cells
 * back into layers. checkRows and saveRows both read the grid through lines(), so what is checked
 * is built the same way as what is saved. Grid rows count from 1, the layer vectors from 0.
 */
#include "opening/dlgFoInit.h"

#include "common/messages.h"
#include "common/ui_service.h"
#include "platform/entry_grid/entry_grid.h"

namespace qb::opening {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

constexpr int kQtyCol = 1, kAmountCol = 2;
constexpr double kLargest = 9999999999999.99;

void inform(const QString& text) {
    common::ShowMessageBox(text, common::MsgStyle::Information, u("信息提示"));
}

}  // namespace

dlgFoInit::dlgFoInit(Db& db, QWidget* parent)
    : InitStockDialog(db, QStringLiteral("dlgFoInit"), u("先进先出法或后进先出法存货初始数据"), parent) {
    m_grid->setCols(2);
    m_grid->setGrowOnLastRow(true);
}

void dlgFoInit::setUpColumns(const ItemDecimals& decimals) {
    m_grid->setColHeading(kQtyCol, u("期初数量"));
    m_grid->setColHeading(kAmountCol, u("金  额"));
    m_grid->setColType(kQtyCol, EntryCellType::Number);
    m_grid->setColNumberRange(kQtyCol, -kLargest, kLargest, decimals.qty, true);
    m_grid->setColType(kAmountCol, EntryCellType::Number);
    m_grid->setColNumberRange(kAmountCol, -kLargest, kLargest, 2, true);
    m_grid->setColWidth(kQtyCol, 2200);
    m_grid->setColWidth(kAmountCol, 2400);
}

Result<int> dlgFoInit::loadRows() {
    auto layers = LoadOpeningLayers(m_db, strItemID, intStockID);
    if (!layers)
        return layers.error();
    m_grid->setRows(0);
    // Three stored layers give four rows, the last one blank for a further layer. The returned
    // count leaves that row out.
    m_grid->setRows(int(layers->size()) + 1);
    for (int r = 1; r <= int(layers->size()); ++r) {
        const LayerLine& l = (*layers)[std::size_t(r - 1)];
        // A zero is shown as a blank cell, which lines() reads back as 0.
        m_grid->setText(r, kQtyCol, l.qty == 0 ? QString() : QString::number(l.qty, 'g', 15));
        m_grid->setText(r, kAmountCol, l.amount.isZero() ? QString() : l.amount.toString(4));
    }
    return int(layers->size());
}

std::vector<LayerLine> dlgFoInit::lines() const {
    std::vector<LayerLine> out;
    // The blank bottom row is included, and an amount that Money cannot hold becomes zero.
    for (int r = 1; r <= m_grid->rows(); ++r)
        out.push_back({m_grid->value(r, kQtyCol), Money::fromDouble(m_grid->value(r, kAmountCol)).value_or(Money())});
    return out;
}

bool dlgFoInit::checkRows() {
    const std::vector<LayerLine> typed = lines();
    const LayerCheck check = CheckOpeningLayers(typed);
    // refusedRow is a grid row counted from 1, so it can be made the active cell directly; 0 means
    // no row was refused.
    if (check.refusedRow > 0) {
        inform(u("存在数量<0或金额<0的批次，请将该批次合并，使批次尽可能保持数量>0且金额>0"));
        m_grid->setActiveCell(check.refusedRow, kQtyCol);
        m_grid->setFocus();
        return false;
    }
    if (!LayerTotalsAllowed(m_db, strItemID, check.totals)) {
        inform(u("请确定数量及金额数都要大于零"));
        m_grid->setFocus();
        return false;
    }
    return true;
}

Result<OpeningStockTotals> dlgFoInit::saveRows() {
    return SaveOpeningLayers(m_db, strItemID, intStockID, loadedRows(), lines());
}

}  // namespace qb::opening
