#pragma once
// frmTrialBal (试算平衡表): the trial balance in a book window.  The rows
// come from TrialBalanceBook; the filter dialog dlgTBFilter stays with the
// window and is read at every query.  No drill-down.

#include "books/balances/balance_filters.h"
#include "books/balances/balance_window_helpers.h"
#include "books/shell/book_launcher.h"
#include "books/balances/trial_balance_book.h"

namespace qb::common {
class ColData;
class ExpData;
}

namespace qb::books {

class frmTrialBal;
using TrialBalanceLauncher = BookLauncher<frmTrialBal, dlgTBFilter>;

class BalanceNotePrint;

inline constexpr char kTrialBalanceCaption[] = "试算平衡表";

// The navigator's 试算平衡表: the right (110, 9, 2), an open window brought
// to the front, else the filter and the window (log F004001).
void OpenTrialBalance();

class frmTrialBal : public BalanceBookWindow {
    Q_OBJECT
public:
    frmTrialBal(Db& db, dlgTBFilter* filter, QWidget* parent = nullptr);
    ~frmTrialBal() override;
    static dlgTBFilter* makeFilterDialog();

    dlgTBFilter& filterDialog() { return *m_filter; }
    const TrialBalanceBook& book() const { return m_book; }
    // Takes the filter's values and queries them.
    void QueryTrialBalance();
    void ApplyDefaultTrialBalanceColumns();
    void describeExport(common::ExpData& exp) override;
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData) override;

protected:
    QString layoutId() const override { return QStringLiteral("TriBal"); }
    QString columnCaption(int col) override { return TrialBalanceColumnCaption(col); }
    QString noteDocumentType() const override;
    bool printOnNote(int action, LedgerGrid& source) override;
    QString rowText(int row, QColor* back) override;
    void filterAccepted() override { QueryTrialBalance(); }
    // The values last taken again: a cancelled filter run leaves the dialog
    // edited.
    void refresh() override { runQuery(); }
    void resetColumns() override;

private:
    void runQuery();

    dlgTBFilter* m_filter = nullptr;
    TrialBalanceSettings m_settings;  // as the filter was last confirmed
    TrialBalanceBook m_book;
    QString m_header1;
    BalanceNotePrint* m_note = nullptr;  // made on the first print on a form
};

}  // namespace qb::books
