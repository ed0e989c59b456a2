#pragma once
// 科目余额: the balance of the entry line's account (or of each of its
// items) in the current period, posted and unposted together, shown over
// the voucher entry window.  The window only lays out and closes: the entry
// window works the figures out (voucher/entry_balance.h) and hands them
// over through its hook.
//
// Grid: one column per account or item after the row-header column; rows
// name, beginning debit and credit, period debit and credit, year-to-date
// debit and credit, ending debit and credit.
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::voucher {
struct AccountBalanceView;
}

namespace qb::books {

class dlgAcctBal : public QDialog {
    Q_OBJECT
public:
    static constexpr int kNameRow = 0;  // then the eight amount rows

    explicit dlgAcctBal(QWidget* parent = nullptr);

    // Writes the heading, the name and amounts of each line (a column
    // each) and the three labels.
    void fill(const voucher::AccountBalanceView& view);

    QTableWidget* grid = nullptr;
    QLabel* lblAcctName = nullptr;
    QLabel* lblPeriod = nullptr;
    QLabel* lblCy = nullptr;
    QPushButton* btnColse = nullptr;
};

// Fills the window with the view and shows it modally (the entry window's
// hook).
void ShowAccountBalance(const voucher::AccountBalanceView& view, QWidget* parent);

}  // namespace qb::books
