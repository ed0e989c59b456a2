#pragma once
// 分批认定法存货初始数据: the opening batches of a batch-identified item at
// one location in the set's start period: code, quantity and unit price.
// An empty row always waits at the bottom for the next batch.

#include "opening/init_stock_dialog.h"

namespace qb::opening {

class dlgideninit : public InitStockDialog {
    Q_OBJECT
public:
    explicit dlgideninit(Db& db, QWidget* parent = nullptr);

    // The typed batches, blank cells as 0 or an empty code.
    std::vector<BatchLine> lines() const;

protected:
    void setUpColumns(const ItemDecimals& decimals) override;
    Result<int> loadRows() override;
    Result<OpeningStockTotals> saveRows() override;
    void rowsTyped() override;
};

}  // namespace qb::opening
