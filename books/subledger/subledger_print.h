#pragma once
// What the detail ledger gives its printed pages: the titles of each account
// page of the print grid, the carry rows "(承前页)" and "(过次页)" at page
// breaks, the document type of its pre-printed form and the column captions
// of page setup.  The window (or a test) hands the grids to a
// SubLedgerPrinting and keeps it for its life; nothing here shows a widget.

#include "books/subledger/subledger_filter.h"
#include "platform/money.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>

namespace qb {
class Db;
class LedgerGrid;
}  // namespace qb

namespace qb::books {

// Grid columns of the detail ledger that printing reads.
namespace SubLedgerCol {
inline constexpr int Date = 4;
inline constexpr int VoucherNo = 5;
inline constexpr int Explanation = 6;
inline constexpr int SettleMethod = 7;
inline constexpr int SettleNo = 8;
inline constexpr int SettleDate = 9;
inline constexpr int SideAccount = 10;
inline constexpr int TransId = 11;
inline constexpr int Currency = 12;
inline constexpr int Rate = 13;
inline constexpr int DebitFor = 15;
inline constexpr int Debit = 16;
inline constexpr int CreditFor = 17;
inline constexpr int Credit = 18;
inline constexpr int Direction = 19;
inline constexpr int BalanceFor = 20;
inline constexpr int Balance = 21;
}  // namespace SubLedgerCol

// The pre-printed document type of a page: by the page account (cash, bank,
// other) and the currency mode; "000" in mode 4 and without a page (empty
// account).
QString SubLedgerNoteType(Db& db, CurrencyMode mode, const QString& pageAccount);

// The book a page belongs to: the first-level account's name followed by
// "日记账" (with GLPref FPrintJnl, for cash and bank accounts) or "明细账".
QString SubLedgerBookText(Db& db, const QString& account);
// "(" account ["-" item] ")" full name, as the page headings write it: the
// item only with `withItem` and an item other than "*"; `forceItem` names
// the item even on an account with several classes.
QString SubLedgerAccountText(Db& db, const QString& account, std::int32_t clsId, const QString& objId,
                             bool withItem, bool forceItem);

// Caption of a grid column in page setup; mode 4 reads the currency names
// of the grid's second heading row.  "" for columns without one.
QString SubLedgerColumnCaption(const LedgerGrid& grid, int col, CurrencyMode mode, int currencyCount);

// Sums of the rows from `lastRow` up to (not including) the nearest
// opening, total or carry-over row, or up to `firstRow` when none stands in
// between.  All zero in mode 4.
struct PageSums {
    Money debit, credit, debitFor, creditFor;
    // No such row between `firstRow` and `lastRow`: the period the sums
    // belong to began above `firstRow`.
    bool openAbove = false;
    void add(const PageSums& other);
    // "DEBIT", "CREDIT", "DEBITFOR", "CREDITFOR" in any case; 0 otherwise.
    Money byName(const QString& name) const;
};
PageSums PageColumnSums(const LedgerGrid& grid, int firstRow, int lastRow, CurrencyMode mode);
// True for the explanation of an opening, total or carry-over line.
bool IsSummaryExplanation(const QString& explanation);

// The carry rows of one print: "(过次页)" carries the sums of the period
// up to the page's end (from its opening or last total row, which may stand
// on an earlier page) and the page's last balance, and the next page's
// "(承前页)" repeats them.  Emptied by every print and preview.
class CarriedRows {
public:
    void clear() {
        m_rows.clear();
        m_sums.clear();
    }
    // The grid's carry-row request.  Nothing with `noCarry` or in mode 4.
    void answer(const LedgerGrid& grid, CurrencyMode mode, int page, int firstRow, int lastRow, bool noCarry,
                QString& carryIn, QString& carryOut);
    bool has(int page) const { return m_rows.count(page) != 0; }

private:
    std::map<int, QStringList> m_rows;  // page -> its "(过次页)" cells from column 7 on
    // page -> the sums it carries out and its last row
    std::map<int, std::pair<PageSums, int>> m_sums;
};

// The labels of the window that printing reads.
struct SubLedgerLabels {
    QString period;       // lblPeriod: "会计期间：" and the periods
    QString periodTag;    // its tag, the filter's period text
    QString accountName;  // lblAcctName: the page on screen
    QString currency;     // lblCy: "币别：" and the currency
    QString titleSuffix;  // behind each page title: not closed yet, unofficial
};

// A window's printing: the answers of its print and screen grids.
class SubLedgerPrinting {
public:
    // `set`, `scratch` and the filter must outlive this object; the filter is
    // read at every print (the window keeps its copy up to date).
    SubLedgerPrinting(Db& set, Db& scratch, std::int32_t key, const SubLedgerFilter& filter);

    std::function<SubLedgerLabels()> labels;
    // Run at the start of each printed account page: the window applies
    // the account's column layout.
    std::function<void(LedgerGrid& grid, const QString& account)> applyAccountLayout;
    // The title of an account's page; by default its book text followed by
    // the labels' title suffix.
    std::function<QString(const QString& account)> pageTitle;

    // Row texts are the window's; these are the page-start and carry-row
    // answers of the print grid and the carry-row answer of the screen grid.
    void attachPrintGrid(LedgerGrid& grid);
    void attachScreenGrid(LedgerGrid& grid);
    // Before every print and preview: forgets the carried rows and sets the
    // grid's carry rows from the filter (never in mode 4).
    void beginPrint(LedgerGrid& grid);

    // The page-start answer for the print grid's row `firstRow`: titles of
    // the account page there.  A row without a ledger line leaves them.
    void pageStart(LedgerGrid& grid, int firstRow);
    CarriedRows& carried() { return m_carried; }

private:
    Db& m_set;
    Db& m_scratch;
    std::int32_t m_key;
    const SubLedgerFilter& m_filter;
    CarriedRows m_carried;
};

}  // namespace qb::books
