#pragma once
// frmGenLdg (总账): the general ledger in a book window.  The rows come from
// GeneralLedgerBook; the filter dialog dlgGLFilter stays with the window and
// is read at every query.  A double click (or 明细账) opens the detail ledger
// preset to the row's period, account, item and currency.

#include "books/balances/balance_filters.h"
#include "books/balances/balance_window_helpers.h"
#include "books/shell/book_launcher.h"
#include "books/balances/general_ledger_book.h"

namespace qb::common {
class ColData;
class ExpData;
}

namespace qb::books {

class frmGenLdg;
using GeneralLedgerLauncher = BookLauncher<frmGenLdg, dlgGLFilter>;

class BalanceNotePrint;

inline constexpr char kGeneralLedgerCaption[] = "总账";

// The navigator's 总分类账: the right (110, 1, 2), an open window brought to
// the front, else the filter and the window (log F003001).
void OpenGeneralLedger();
// mnuWGenLdg, mnuWAcctBal and mnuWTrailBal.
void RegisterBalanceBookCommands();

class frmGenLdg : public BalanceBookWindow {
    Q_OBJECT
public:
    // Takes the filter dialog over (it stays hidden while the window lives).
    frmGenLdg(Db& db, dlgGLFilter* filter, QWidget* parent = nullptr);
    ~frmGenLdg() override;
    static dlgGLFilter* makeFilterDialog();

    dlgGLFilter& filterDialog() { return *m_filter; }
    const GeneralLedgerBook& book() const { return m_book; }
    int pageBase() const { return m_pageBase; }
    // The body font size of the last preview (0 before the first): every
    // printed page takes it.
    double previewFontSize() const { return m_previewFontSize; }
    void setPageBase(int base) { m_pageBase = base; }

    // Columns for the filter's mode, then the query; the first body row current.
    void QueryGeneralLedger();
    // Column visibility for the mode and periods.
    void HideCol();
    void DefaultGeneralLedgerLayout();
    // The detail ledger of the current row.
    void drillDown() override;
    void describeExport(common::ExpData& exp) override;
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData) override;

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return m_layoutId; }
    QString columnCaption(int col) override;
    void buildAllPages() override;
    QString noteDocumentType() const override;
    bool printOnNote(int action, LedgerGrid& source) override;
    void beforeGridPrint(LedgerGrid& source, bool preview) override;
    void afterGridPrint(LedgerGrid& source) override;
    QString rowText(int row, QColor* back) override;
    void filterAccepted() override;
    void refresh() override { runQuery(); }
    void resetColumns() override;
    bool drillDownEnabled() const override;

private:
    void setUpColumns();
    void runQuery();
    void printPageStart(int page, int firstRow);
    // The "承前页"/"过次页" row carrying what the book has reached at grid
    // row `row` of `grid`: the year to date and the balance.
    QString carryRowText(const LedgerGrid& grid, int row, const QString& label) const;
    void applyPreviewFontSize();
    void pageBaseCommand();
    bool isAmountColumn(int col) const;

    dlgGLFilter* m_filter = nullptr;
    GeneralLedgerSettings m_settings;  // as the filter was last confirmed
    GeneralLedgerBook m_book;
    QString m_layoutId;
    QString m_header1, m_header2;
    int m_pageBase = 0;
    double m_previewFontSize = 0;
    BalanceNotePrint* m_note = nullptr;  // made on the first print on a form
};

}  // namespace qb::books
