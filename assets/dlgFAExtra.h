#pragma once
// 固定资产附属设备 (dlgFAExtra): the accessories of an asset in a five-column
// grid (名称, 规格, 单位, 数量, 金额), at least 100 rows.  Enter (or "T")
// moves to the next cell and, past the last cell of the last row, adds a
// row.  The calling window fills the grid, reads it back and clears it; it
// stores the rows with its own save (SaveAccessories), inside its
// transaction.  Quantity and amount are number cells.  关闭 and Esc hide the dialog; the grid keeps its rows.

#include "assets/opening_card.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <vector>

namespace qb::assets {

// The value of a quantity cell (0 when blank) and of an amount cell, to the
// cent (zero when blank); a text that is not a number gives 0.  The number
// cells' editors let only numbers in.
double CellNumber(const QString& text);
Money CellAmount(const QString& text);

class dlgFAExtra : public QDialog {
public:
    explicit dlgFAExtra(QWidget* parent = nullptr);

    QTableWidget* grid() const { return m_grid; }
    // Fills the grid: at least 100 rows.
    void setRows(const std::vector<Accessory>& rows);
    std::vector<Accessory> rows() const;
    // Empties the cells.
    void clearRows();
    // Enter and "T": the next cell, a new row after the last.
    void nextCell();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableWidget* m_grid = nullptr;
};

}  // namespace qb::assets
