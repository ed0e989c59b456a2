#pragma once
// Opening stock of a planned-cost item at one location: quantity and amount
// convert into each other at the item's planned unit cost; the cost variance
// is typed apart.  Saved in one transaction by SavePlannedCostStock.

#include "platform/qt_fwd.h"
#include "platform/sql/db.h"

#include <QDialog>

namespace qb::opening {

// The item's planned unit cost; -1 when the item is missing, its cost is 0
// or the lookup fails.
double PlannedUnitCost(Db& db, const QString& item);

class dlgEditPlanned : public QDialog {
    Q_OBJECT
public:
    dlgEditPlanned(Db& db, int stockId, const QString& item, const QString& remark, QWidget* parent = nullptr);

    void accept() override;

private:
    void convert(bool fromQuantity);

    Db& m_db;
    int m_stockId;
    QString m_item;
    double m_cost = -1;
    int m_qtyDecimals = 2;
    QLineEdit* m_qty = nullptr;
    QLineEdit* m_amount = nullptr;
    QLineEdit* m_diff = nullptr;
};

}  // namespace qb::opening
