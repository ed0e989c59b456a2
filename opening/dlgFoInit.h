#pragma once
// 先进先出法或后进先出法存货初始数据: the opening cost layers of a
// first-in-first-out or last-in-first-out item at one location, first layer
// first.  Confirming checks the layer order and the totals before the save.

#include "opening/init_stock_dialog.h"

namespace qb::opening {

class dlgFoInit : public InitStockDialog {
    Q_OBJECT
public:
    explicit dlgFoInit(Db& db, QWidget* parent = nullptr);

    // The typed layers, blank cells as 0.
    std::vector<LayerLine> lines() const;

protected:
    void setUpColumns(const ItemDecimals& decimals) override;
    Result<int> loadRows() override;
    bool checkRows() override;
    Result<OpeningStockTotals> saveRows() override;
};

}  // namespace qb::opening
