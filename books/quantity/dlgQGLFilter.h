#pragma once
// dlgQGLFilter (数量金额总账): periods, an account range, three display
// options and the decimals of the quantity and price columns of the
// quantity-amount general ledger.  It never refuses OK (the window deals
// with an end past the current period); it stays loaded while its window
// is open.

#include "books/quantity/qty_general_ledger.h"
#include "books/shell/filter_dialog.h"
#include "platform/qt_fwd.h"

namespace qb {
class IntegerBox;
}

namespace qb::books {

class dlgQGLFilter : public FilterDialog {
    Q_OBJECT
public:
    explicit dlgQGLFilter(QWidget* parent = nullptr);
    QtyGeneralLedgerSettings settings() const;
    void setStartPeriod(int period);
    void setEndPeriod(int period);

private:
    void refreshDateRange();
    void ok();

    IntegerBox* m_startPeriod = nullptr;
    IntegerBox* m_endPeriod = nullptr;
    QLabel* m_dateRange = nullptr;
    QLineEdit* m_acct[2] = {nullptr, nullptr};
    QPushButton* m_lookAcct[2] = {nullptr, nullptr};
    QCheckBox* m_showObj = nullptr;
    QCheckBox* m_showSum = nullptr;
    QCheckBox* m_showPrice = nullptr;
    IntegerBox* m_qtyDecimals = nullptr;
    IntegerBox* m_priceDecimals = nullptr;
    int m_currPeriod = 1;
};

}  // namespace qb::books
