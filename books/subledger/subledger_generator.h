#pragma once
// The detail-ledger generator: writes the lines of a ledger run into
// GLSubLdg and its page index into GLSLNav of the scratch database, under
// the key of the window that asked.  Reads the account set only.

#include "books/subledger/subledger_filter.h"
#include "platform/money.h"
#include "platform/result.h"

#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::books {

// The fixed texts of the summary lines.
inline constexpr char kOpeningText[] = "    期 初 余 额";
inline constexpr char kCarriedInText[] = "    上 年 结 转";
inline constexpr char kDayTotalText[] = "    本 日 合 计";
inline constexpr char kPeriodTotalText[] = "    本 期 合 计";
inline constexpr char kYearTotalText[] = "    本 年 累 计";
inline constexpr char kCarryOverText[] = "    结 转 下 年";

// What the multi-column grid of the all-currencies-in-columns mode needs
// beside the lines (filled in that mode only).
struct MultiColumnState {
    std::vector<std::int32_t> summaryRowIds;              // FRID of every opening and total line
    std::vector<std::vector<Money>> summaryDebitByCy;     // per summary line, per currency column
    std::vector<std::vector<Money>> summaryCreditByCy;
    std::vector<std::vector<Money>> balanceByCy;          // per FRID, per currency column

    // The balances of line `rid`, per column.
    void setBalances(std::int32_t rid, std::vector<Money> balances);
    // A summary line's debit and credit, per column.
    void addSummary(std::int32_t rid, std::vector<Money> debit, std::vector<Money> credit);
};

struct SubLedgerRun {
    std::int32_t linesWritten = 0;
    std::int32_t pagesWritten = 0;   // GLSLNav rows
    bool cancelled = false;          // Escape between two pages
    std::int32_t passedOverEntries = 0;  // entries whose currency has no column
    MultiColumnState multiColumn;
};

class SubLedgerGenerator {
public:
    // `set` is the account set read, `scratch` the database holding
    // GLSubLdg and GLSLNav; `key` the window's scratch key.
    SubLedgerGenerator(Db& set, Db& scratch, std::int32_t key);

    // One run over the pages of `scope`: deletes the key's old rows (not
    // when the page list is empty), then writes page after page, reading
    // Escape between pages.  A failing statement ends the run with
    // ReportError; the pages written stay.  Sets the status text to the
    // count of lines written.
    Result<SubLedgerRun> run(const SubLedgerFilter& filter, const PageScope& scope);

private:
    Db& m_set;
    Db& m_scratch;
    std::int32_t m_key;
};

}  // namespace qb::books
