#pragma once
// frmSubLdg (明细账): the detail-ledger window, on the book-window shell.
//
// It reads no books itself: each refresh lists the filter's pages and has
// the generator write the lines of the page on screen (page mode 0) or of
// every page (page mode -1, for printing and export) into GLSubLdg/GLSLNav
// of the scratch database under the window's own key.  The screen grid asks
// for the rows it paints; a row costs one keyed read of GLSubLdg.
//
// Up to four windows share one filter dialog (SubLedgerLauncher::filter()); each
// keeps its own copy of the range choices (snapshot()) and writes it back
// into the dialog before every refresh and before showing the dialog.
//
// Printing and export plug in through SubLedgerPrintHooks (below), so the
// carry rows, the pre-printed forms and the export live in their own files:
//   - preparePrint(window, grid, allPages): before every print or preview
//     (empty the carried-row map, set the carry-row request);
//   - noteType(window): the pre-printed document type of the page on
//     screen; empty keeps "使用套打" disabled;
//   - notePrint(window, action, grid): print or preview on the form; false
//     falls back to the grid print;
//   - exportLedger(window, allPages): "引出明细账" (true) and
//     "引出当前明细账" (false); without it both items are hidden.
// The window already gives its print grid a page break and a title per
// ledger page (printPageStart), which a hook may replace.

#include "books/shell/book_launcher.h"
#include "books/shell/book_window.h"
#include "books/subledger/subledger_generator.h"
#include "platform/qt_fwd.h"
#include "platform/value.h"

#include <QDate>

#include <QHash>
#include <functional>
#include <memory>
#include <vector>

namespace qb {
class Query;
}

namespace qb::books {

class dlgSLFilter;
class frmSubLdg;
struct SubLedgerPreset;

inline constexpr char kSubLedgerFunctionId[] = "F003006";
inline constexpr char kSubLedgerLimitText[] = "同时打开的明细账窗口最多只能有";

// The detail ledgers' launcher and the filter dialog they share
// (SubLedgerLauncher::filter(); unloadFilter() makes the next use start
// afresh with its defaults).
using SubLedgerLauncher = BookLauncher<frmSubLdg, dlgSLFilter>;

// The navigator's 明细账: the right (110, 4, 2), the limit of four windows
// (log F003006 4), the filter dialog, the window (log 3) or nothing (log 2).
void OpenSubLedger();
// Registers mnuWSubLdg (group "Account") for the navigator and work menu.
void RegisterBooksCommands();
// A detail ledger preset by another book (drill-in): the right (110, 4, 2)
// with its refusal, as from the menu; the shared dialog unloaded and loaded
// afresh, preset (and shown modally when asked), then a
// new window.  The limit of open ledgers is the caller's: some books keep
// it, others open a fifth ledger.  The window opened, or nullptr.
frmSubLdg* OpenSubLedgerWithPreset(const SubLedgerPreset& preset, bool showDialog = true);

// Drill-down opens vouchers through this function (ShowVoucher by default;
// tests install their own).  `nav` is the window's btnVchNav.
using SubLedgerVoucherOpener = std::function<void(QPushButton* nav)>;
SubLedgerVoucherOpener InstallSubLedgerVoucherOpener(SubLedgerVoucherOpener opener);
// Opens the voucher (period, group, number) behind a book row in view mode,
// after the account-right test of its entries (refused: the message); `nav`
// is the window's btnVchNav.
void OpenLedgerVoucher(Db& db, int period, const QString& group, int number, QPushButton* nav);
// The same for the grid's current row (period, group and number in columns
// 1 to 3).
void OpenVoucherOfRow(Db& db, const LedgerGrid& grid, QPushButton* nav);

struct SubLedgerPrintHooks {
    std::function<void(frmSubLdg&, LedgerGrid&, bool allPages)> preparePrint;
    std::function<QString(frmSubLdg&)> noteType;
    std::function<bool(frmSubLdg&, int action, LedgerGrid&)> notePrint;
    std::function<void(frmSubLdg&, bool allPages)> exportLedger;
};
// Returns the hooks installed before.
SubLedgerPrintHooks InstallSubLedgerPrintHooks(SubLedgerPrintHooks hooks);

// One scratch line as the window reads it.
struct SubLedgerLine {
    std::int32_t rid = -1;
    QString acct;
    std::int32_t cls = 0;
    QString obj;
    Value period;
    QDate date;
    QString group;
    Value num;
    QString transId, exp, sideAc;
    Value debit, credit, debitFor, creditFor;
    QString dc;
    Value bal, balFor;
    QString cyId;
    Value fcyAmt, rate;
    QString settCode, settNo;
    QDate settDate;
};

class frmSubLdg : public BookWindow {
    Q_OBJECT
public:
    // `temp` is the scratch database.  The window uses the shared filter
    // dialog (SubLedgerLauncher::filter()).
    frmSubLdg(Db& db, Db& temp, QWidget* parent = nullptr);
    ~frmSubLdg() override;
    static dlgSLFilter* makeFilterDialog();

    // Takes the dialog's values as this window's own and sets the columns
    // up for its currency mode (the load steps that read the filter).
    void takeFilter();
    // 0: build the first page of the range; -1: build every page (the page
    // on screen stays).
    void RefreshSubLedger(int pageMode);
    // Shows the page the window stands on.
    void FilterSubLedgerRows();
    // The grid's row text (row from 1); print: the print grid's numbering.
    QString SubLedgerRowText(int row, bool print, QColor* back = nullptr);

    // Pages.
    int pageCount() const { return int(m_pages.size()); }
    int pageIndex() const { return m_pageIndex; }
    const std::vector<LedgerPage>& pages() const { return m_pages; }
    bool movePage(const QString& move);  // "First", "Prev", "Next", "Last"
    // The page's first scratch line and its line count (-1, 0 without one).
    std::int32_t pageStart() const { return m_navStart; }
    std::int32_t pageLength() const { return m_navLength; }

    // Drill-down.
    void openVoucher();
    void openOppositeLedger();
    // btnVchNav: the answer to a step ("First", "Prev", "Next", "Last").
    QString navigate(const QString& direction);
    QPushButton* voucherNavButton() const { return btnVchNav; }
    // The scratch line of a screen row (rid -1 when none).
    SubLedgerLine lineOfRow(int row);
    SubLedgerLine lineByRid(std::int32_t rid);

    // State the printing and export hooks read.
    const SubLedgerFilter& snapshot() const { return m_snapshot; }
    const SubLedgerFilter& runFilter() const { return m_run; }
    int pageModeBuilt() const { return m_pageMode; }
    CurrencyMode currencyMode() const { return m_run.currencyMode; }
    int currencyCount() const { return m_run.currencyCount(); }
    QString currentLayoutId() const { return m_layoutId; }
    std::int32_t scratchKey() const { return m_key; }
    Db& scratch() { return m_temp; }
    const MultiColumnState& multiColumn() const { return m_multi; }
    int accountKind() const { return m_accountKind; }
    QString accountLabel() const;
    QString headingRow(int row) const;
    // Column visibility and title of an account (kind 1 print, 2 screen).
    void ApplyAccountLayout(LedgerGrid& grid, const QString& account, int kind);
    void SetSubLedgerColumnFormats(LedgerGrid& grid);
    void SetDefaultColumnWidths(LedgerGrid& grid);
    void SaveSubLedgerLayout(LedgerGrid& grid);
    // The title of an account's page ("...明细账" or "...日记账").
    QString pageTitle(const QString& account);

    bool counted() const { return m_counted; }
    // A counted window keeps the shared row filter loaded.
    void setCounted(bool on);

    // Every page into the print grid (built again only when the last run
    // built one); the all-pages export runs it too.
    void buildAllPages() override;

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return m_layoutId; }
    void saveLayoutIfApplied() override;
    void saveLayout() override;
    QString columnCaption(int col) override;
    void beforePrint(LedgerGrid& source, bool allPages) override;
    QString noteDocumentType() const override;
    bool printOnNote(int action, LedgerGrid& source) override;
    void closeEvent(QCloseEvent* event) override;

private:
    dlgSLFilter& filterDialog();
    void refreshCommand();
    void filterCommand();
    void resetColumnWidths();
    void applyColumnRule(LedgerGrid& grid, int kind);
    void setLabels();
    void preparePrintGrid();
    void printPageStart(int page, int firstRow);
    void selectionChanged();
    bool selectedHasVoucher() const;
    bool selectedHasSideAccount();
    QString bodyRowText(const SubLedgerLine& l, bool print, QColor* back);
    QString sideName(const QString& code);
    QString currencyName(const QString& code);
    bool readNav();
    void unload();

    Db& m_temp;
    QLabel* lblAcctName = nullptr;
    QPushButton* btnVchNav = nullptr;
    std::int32_t m_key = 0;
    SubLedgerFilter m_snapshot;  // what this window was last filtered with
    SubLedgerFilter m_run;       // the full filter of the last run
    QString m_layoutId = QStringLiteral("SLBaseCy9");
    QString m_baseFormat;
    QStringList m_heading;       // bare captions of the heading rows
    bool m_layoutApplied = false;
    int m_accountKind = 0;
    int m_pageMode = 0;
    std::vector<LedgerPage> m_pages;
    int m_pageIndex = -1;
    std::int32_t m_navStart = -1;
    std::int32_t m_navLength = 0;
    std::int32_t m_printRows = 0;
    std::vector<std::int32_t> m_printPageStarts;  // first print-grid row of each ledger page
    MultiColumnState m_multi;
    QHash<std::int32_t, int> m_summaryIndex;
    QHash<QString, QString> m_sideNames;
    QHash<QString, QString> m_cyNames;
    QHash<QString, QString> m_acctDc;
    std::unique_ptr<Query> m_lineQuery;
    bool m_counted = false;
    bool m_unloaded = false;
    QString m_baseCy;
};

}  // namespace qb::books
