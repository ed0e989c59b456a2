#pragma once
// dlgCashCheck (现金盘点与对账): the cash counted against the cash journal and
// the journal against the ledger's posted vouchers for one cash account,
// currency and date chosen in dlgBankBalFilter (mode "CASHCHECK").  Only
// the counted cell (现金实盘数, 今日余额) takes input; nothing is stored.

#include "cashier/cash_count.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
class EntryGrid;
}  // namespace qb

namespace qb::cashier {

class dlgBankBalFilter;

class dlgCashCheck : public QDialog {
    Q_OBJECT
public:
    dlgCashCheck(Db& db, dlgBankBalFilter& filter, QWidget* parent = nullptr);

    // Reads the filter and fills rows B to E (row C from B until the
    // counted cell is left again).
    void fill();
    // The counted amount was entered: rows A and C follow.
    void counted();
    void filterCommand();

    // Grid rows 1 to 5 (A to E), columns 2 to 9 (昨日余额 ... 期末余额).
    EntryGrid* grid = nullptr;
    QLabel* lblAcct = nullptr;
    QLabel* lblCy = nullptr;
    QLabel* lblDate = nullptr;
    QPushButton* btnFilter = nullptr;
    QPushButton* btnOk = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setAmount(int row, int col, Money amount);

    Db& m_db;
    dlgBankBalFilter& m_filter;
    CashCount m_count;
};

// 现金盘点与对账: the right (4, 0, 16), the cashier enabled, then the filter
// and the dialog (log F006028: 1, then 3 or 2).
void OpenCashCheck();

}  // namespace qb::cashier
