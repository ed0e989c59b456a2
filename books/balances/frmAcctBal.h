#pragma once
// frmAcctBal (科目余额表): the account balance sheet in a book window.  The
// rows come from AccountBalanceBook; the filter dialog dlgAcctBalFLT stays
// with the window and is read at every query.  A double click (or 明细账)
// opens the detail ledger of the row's period, account, item and currency,
// with the unposted vouchers.

#include "books/balances/account_balance_book.h"
#include "books/balances/balance_filters.h"
#include "books/balances/balance_window_helpers.h"
#include "books/shell/book_launcher.h"

namespace qb::common {
class ColData;
class ExpData;
}

namespace qb::books {

class frmAcctBal;
using AccountBalanceLauncher = BookLauncher<frmAcctBal, dlgAcctBalFLT>;

class BalanceNotePrint;

inline constexpr char kAccountBalanceCaption[] = "科目余额表";

// The navigator's 科目余额表: the right (110, 10, 2), an open window brought
// to the front, else the filter and the window (log F004016).
void OpenAccountBalanceSheet();

class frmAcctBal : public BalanceBookWindow {
    Q_OBJECT
public:
    frmAcctBal(Db& db, dlgAcctBalFLT* filter, QWidget* parent = nullptr);
    ~frmAcctBal() override;
    static dlgAcctBalFLT* makeFilterDialog();

    dlgAcctBalFLT& filterDialog() { return *m_filter; }
    const AccountBalanceBook& book() const { return m_book; }
    // Mode and layout from the filter, the amount formats, the query.
    void QueryAccountBalance();
    void ApplyDefaultBalanceColumns();
    void drillDown() override;
    void describeExport(common::ExpData& exp) override;
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData) override;

protected:
    QString layoutId() const override { return m_layoutId; }
    QString columnCaption(int col) override { return BalanceColumnCaption(col); }
    QString noteDocumentType() const override;
    bool printOnNote(int action, LedgerGrid& source) override;
    QString rowText(int row, QColor* back) override;
    void filterAccepted() override;
    void refresh() override { runQuery(); }
    void resetColumns() override;
    bool drillDownEnabled() const override;

private:
    void runQuery();

    dlgAcctBalFLT* m_filter = nullptr;
    AccountBalanceSettings m_settings;  // as the filter was last confirmed
    AccountBalanceBook m_book;
    QString m_layoutId;
    QString m_header1;
    BalanceNotePrint* m_note = nullptr;  // made on the first print on a form
};

}  // namespace qb::books
