#pragma once
// The counter-account summary of the cash and bank accounts: per account
// page the opening, one line per voucher entry and opposite entry with the
// running balance, daily, period and year totals; then each day's entry
// lines folded per opposite account cut to a chosen level.  Written into
// GLSubLdg and GLSLNav of the scratch database under the window's key, like
// the detail ledger.  Reads the account set only.

#include "books/subledger/subledger_filter.h"
#include "books/subledger/subledger_generator.h"
#include "platform/result.h"

#include <QStringList>
#include <cstdint>

namespace qb {
class Db;
}

namespace qb::books {

// The first line of a page shown from period 1.
inline constexpr char kYearOpeningText[] = "    年 初 余 额";
// The explanation of a folded line.
inline constexpr char kGroupedExp[] = "...";

struct SideAcctSumFilter {
    // Periods, currency, account range (blank bound open), unposted
    // vouchers and the voucher condition; the item fields are not read.
    SubLedgerFilter base;
    // Code length of the opposite-account level the day's lines fold by.
    int sideCodeLength = 4;
};

struct SideAcctSumRun {
    std::int32_t linesWritten = 0;   // before folding
    std::int32_t linesAfterGrouping = 0;
    std::int32_t pagesWritten = 0;
    bool cancelled = false;          // Escape between two pages
    std::int32_t passedOverEntries = 0;  // entries whose currency has no column
    // In the all-currencies-in-columns mode, keyed by the lines' final
    // numbers (after folding).
    MultiColumnState multiColumn;
};

class SideAcctSumGenerator {
public:
    SideAcctSumGenerator(Db& set, Db& scratch, std::int32_t key);

    // Deletes the key's old rows, lists the pages (every cash or bank
    // account in range with a balance row of the currency, or with vouchers
    // when unposted ones count), writes them page after page reading Escape
    // between pages, then folds the lines; each folded line then states the
    // running balance of its page as the page reads (the day's balance
    // before its first entry and the folded lines of that day down to it).
    // A failing statement ends the run
    // with ReportError, except a lock still held after the database's wait,
    // which is left to the caller to report; GLBal is never written.
    Result<SideAcctSumRun> run(const SideAcctSumFilter& filter);
    // The same run without the folding: every entry line as written.
    Result<SideAcctSumRun> writePages(const SideAcctSumFilter& filter);

private:
    Db& m_set;
    Db& m_scratch;
    std::int32_t m_key;
};

// Folds the key's entry lines (those with a voucher group and number): all
// lines of one date, period, account and currency whose opposite account
// begins alike in its first `codeLength` characters become one line at the
// place of the first, holding their sums and the balance and direction of
// the last.  Then renumbers the key's lines from 0 without gaps and brings
// GLSLNav up to date.  `renumbered`, when given, receives for every old
// line the new number of the line that stands for it: its own, or for a
// folded line its group's.  Returns the number of lines left.
Result<std::int32_t> CollectSideAcctSum(Db& scratch, std::int32_t key, int codeLength,
                                        std::vector<std::int32_t>* renumbered = nullptr);

}  // namespace qb::books

namespace qb::books {

// What the row text of the summary needs besides the rows themselves.
struct SideAcctSumView {
    CurrencyMode mode = CurrencyMode::Base;
    QStringList currencies;        // the real currency columns, in list order
    QString baseCy;                // FBaseCy
    const MultiColumnState* columns = nullptr;  // the run's store (mode 4)
};

// The cells of one row (FRID `rid` of the key): period, group, number, date
// "YYYY/MM/DD", voucher number, explanation, settlement code and number, the
// opposite account and its name, business number, then outside mode 4
// currency name, rate, currency amount, debit and credit in currency and in
// base currency, direction and the two balances; in mode 4 the debit and
// credit blocks per currency column, the direction and the balances per
// column.  `pageAcct`: the account of the page on screen (opening and total
// rows of another page show no column blocks); null for the print grid.
// Empty when the row does not exist.
QStringList SideAcctSumRowCells(Db& set, Db& scratch, std::int32_t key, std::int32_t rid, const SideAcctSumView& view,
                                const QString* pageAcct = nullptr);

}  // namespace qb::books
