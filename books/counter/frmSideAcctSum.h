#pragma once
// frmSideAcctSum (对应科目汇总表): the counter-account summary window, on the
// book-window shell.  One page per cash or bank account of the filter's
// range; each page lists the account's entries folded by day and opposite
// account (SideAcctSumGenerator writes them into GLSubLdg/GLSLNav of the
// scratch database under the window's key).  Every build writes every page,
// so the print grid holds them all and printing never rebuilds.
//
// Only one window exists at a time: OpenSideAccountSummary brings an open
// one forward.  The filter dialog dlgSideAcSumFlt belongs to the window and
// goes with it; the window keeps its own copy of the range choices and
// writes it back into the dialog before every refresh and before showing it.
//
// The shell's tool names "Voucher" and "OppAcSubLdg" do nothing here through
// Bar_Click: the voucher and the opposite account's ledger are reached from
// the menus, the double click (Ctrl: the ledger) and Enter only.

#include "books/shell/book_launcher.h"
#include "books/shell/book_window.h"
#include "books/counter/dlgSideAcSumFlt.h"
#include "books/counter/side_account_summary.h"
#include "platform/qt_fwd.h"
#include "platform/result.h"

#include <functional>
#include <vector>

namespace qb::common {
class ColData;
class ExpData;
}  // namespace qb::common

namespace qb::books {

class frmSideAcctSum;

inline constexpr char kSideAcctSumCaption[] = "对应科目汇总表";
inline constexpr char kExportSideAcctSumKind[] = "引出对应科目汇总表";
inline constexpr char kExportCurrentSideAcctSumKind[] = "引出当前对应科目汇总表";
inline constexpr char kTooManyCurrenciesText[] =
    "币种太多，没有足够的栏目输出。请删除不必要的外币后，再输出此对应科目汇总表。";

// The summary's launcher: its filter dialog (made on first use, unloaded
// with the window, which also goes when the user cancels the dialog before
// it shows) and the window open now (window(), or nullptr).
using SideAcctSumLauncher = BookLauncher<frmSideAcctSum, dlgSideAcSumFlt>;

// The navigator's 对应科目汇总表: the right (110, 14, 2); an open window is
// brought forward; else the filter dialog and, on OK, the window.
void OpenSideAccountSummary();
// Registers mnuWSideAcctSumRpt (group "Account").
void RegisterSideAcctSumCommands();

class frmSideAcctSum : public BookWindow {
    Q_OBJECT
public:
    // `temp` is the scratch database.
    frmSideAcctSum(Db& db, Db& temp, QWidget* parent = nullptr);
    ~frmSideAcctSum() override;
    static dlgSideAcSumFlt* makeFilterDialog();

    // Takes the dialog's values as this window's own: currency mode, layout
    // id, column formats and the snapshot.
    void takeFilter();
    // Writes every page of the dialog's filter, folds them, fills the print
    // grid and shows the first page.
    void BuildSideAcctSum();
    // Shows the page the window stands on.
    void LoadSideAcctSumPage();
    // The grid's row text (rows from 1); print: the print grid's numbering.
    QString SideAcctSumRowText(int row, bool print);

    // Pages (the GLSLNav rows of the last build, in key order).
    int pageCount() const { return int(m_pages.size()); }
    int pageIndex() const { return m_pageIndex; }
    QString pageAccount() const;
    bool movePage(const QString& move);  // "First", "Prev", "Next", "Last"

    // Mode 4 with more currency columns than the grid can hold: the message,
    // and true (the build does not run).
    bool TooManyCurrencyColumns();
    QString SideAcctSumColumnCaption(int col);
    void SetSideAcctSumDefaultWidths(LedgerGrid& grid);
    void ApplySideAcctSumAccountLayout(LedgerGrid& grid, const QString& account, int kind);
    // Position of a currency code in a mode-4 block (-1: none).
    int CurrencyColumnIndex(const QString& code) const { return m_run.base.currencyColumnIndex(code); }

    // Row commands (the menus, the double click and Enter reach them).
    void openVoucher();
    void openOppositeLedger();
    QString navigate(const QString& direction);  // btnVchNav
    QPushButton* voucherNavButton() const { return btnVchNav; }
    // Whether a menu item of the window is enabled now ("Voucher", "OppAcSubLdg").
    bool rowCommandEnabled(const QString& tool);

    // Exports ("引出对应科目汇总表", "引出当前对应科目汇总表"), through the
    // shell's exportRun.  1 written, 0 cancelled, -1 failed (the failure
    // was shown).
    int exportAll();
    int exportCurrent();
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);

    const SideAcctSumSnapshot& snapshot() const { return m_snapshot; }
    const SideAcctSumFilter& runFilter() const { return m_run; }
    const SideAcctSumRun& lastRun() const { return m_lastRun; }
    CurrencyMode currencyMode() const { return m_run.base.currencyMode; }
    int currencyCount() const;
    QString currentLayoutId() const { return m_layoutId; }
    std::int32_t scratchKey() const { return m_key; }
    QLabel* accountLabel() const { return lblAcctName; }
    dlgSideAcSumFlt& filterDialog();

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return m_layoutId; }
    void saveLayoutIfApplied() override;
    void saveLayout() override;
    QString columnCaption(int col) override { return SideAcctSumColumnCaption(col); }
    void beforePrint(LedgerGrid& source, bool allPages) override;
    // 使用套打 keeps the choice for the detail ledger of the page's document
    // type; the summary itself always prints on plain paper.
    QString noteDocumentType() const override;
    bool printsOnForms() const override { return false; }
    void closeEvent(QCloseEvent* event) override;

private:
    void readFilterMode();
    void SetSideAcctSumColumnFormats(LedgerGrid& grid);
    QString headingRow(int row) const;
    void refreshCommand();
    void filterCommand();
    void resetColumnWidths();
    void setLabels();
    void readPages();
    void preparePrintGrid();
    void printPageStart(int firstRow);
    void updatePageTools();
    void selectionChanged();
    bool selectedHasVoucher() const;
    bool selectedHasSideAccount();
    QString rowSideAccount(int row);
    QString bodyRowText(std::int32_t rid, const QString* pageAcct);
    QString pageTitle(const QString& account);
    QString accountText(const QString& account, bool withPath);
    void SaveSubLedgerLayout(LedgerGrid& grid);
    int runExport(LedgerGrid& grid, bool allPages);
    void describeExport(common::ExpData& exp, const LedgerGrid& grid, bool allPages);
    void unload();

    struct Page {
        QString acct;
        std::int32_t cls = 0;
        QString obj;
        std::int32_t start = 0, length = 0;
    };

    Db& m_temp;
    QLabel* lblAcctName = nullptr;
    QPushButton* btnVchNav = nullptr;
    std::int32_t m_key = 0;
    SideAcctSumSnapshot m_snapshot;
    SideAcctSumFilter m_run;
    SideAcctSumFilter m_taken;  // the dialog as the last confirmed filter left it
    QString m_cyCaption;        // lblCy's currency, as taken
    SideAcctSumRun m_lastRun;
    SideAcctSumView m_view;
    QString m_layoutId = QStringLiteral("SideAcBaseCy");
    QStringList m_heading;
    QStringList m_currencyNames;  // names of the real currency columns
    bool m_layoutApplied = false;
    int m_accountKind = 0;
    std::vector<Page> m_pages;
    int m_pageIndex = -1;
    std::vector<std::int32_t> m_pageRows;  // FRID of the page's rows, in order
    std::int32_t m_printRows = 0;
    // Export in progress.
    QString m_exportKind;
    LedgerGrid* m_exportGrid = nullptr;
    std::vector<int> m_exportColumns;
    bool m_unloaded = false;
};

}  // namespace qb::books
