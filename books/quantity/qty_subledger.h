#pragma once
// The quantity-amount detail ledger (数量金额明细账): for the accounts kept
// with quantities, and on request for their items, the movements of a range
// of periods in quantity, unit price and amount with a running balance in
// all three.  Base currency only.
//
// QtySubLedgerGenerator writes a run's lines into GLQtySubLdg and one page
// index row per page (account, class, item) into GLQtySLNav of the scratch
// database, under the window's key (NewScratchKey kind "QtySL").  It reads
// the account set and never writes it.  Codes and conditions are bound.

#include "basedata/query_wizard.h"
#include "db/schema/schema.h"
#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::books {

inline constexpr char kQtyYearOpeningText[] = "    年 初 余 额";
inline constexpr char kQtyOpeningText[] = "    期 初 余 额";
inline constexpr char kQtyPeriodTotalText[] = "    本 期 合 计";
inline constexpr char kQtyYearTotalText[] = "    本 年 累 计";
inline constexpr char kQtyCarryText[] = "    结 转 下 年";

// A quantity below this (in absolute value) counts as none: no unit price.
inline constexpr double kQtyEpsilon = 1e-9;

// The choices a run is built from (the filter dialog fills one).
struct QtySubLedgerFilter {
    int startPeriod = 1;
    int endPeriod = 1;
    QString acctFrom, acctTo;  // prefix bounds; blank: open
    bool includeItems = false;  // 包括核算项目
    std::int32_t clsId = 0;     // 0: every class
    QString objFrom, objTo;     // a "from" alone selects that one item
    bool includeUnposted = false;
    bool onlyWithMovement = false;  // 无发生额不显示
    bool balanceOnEveryRow = true;  // 逐笔显示余额 (read by the window)
    bool forwardLines = true;       // 打印“承前页/过次页” (read by printing)
    int qtyDecimals = 2;
    int priceDecimals = 2;
    // The condition rows over "GLVch." columns, values bound.
    basedata::BoundSql condition;
    // An item preset by the general ledger's drill-down: the pages are
    // narrowed to it while presetCls is not 0.
    std::int32_t presetCls = 0;
    QString presetObj = QStringLiteral("*");
};

struct QtySubLedgerRun {
    std::int32_t linesWritten = 0;
    std::int32_t pagesWritten = 0;
    bool cancelled = false;  // Escape between two pages
    bool failed = false;     // a statement failed (reported); the lines so far stay
};

// The DDL of GLQtySubLdg and GLQtySLNav (joined to the books module's
// scratch contribution).
std::vector<db::TableDdl> QtySubLedgerScratchTables();
// Creates them in a scratch database made elsewhere when they are missing.
Result<void> EnsureQtySubLedgerTables(Db& scratch);
// Deletes the window's lines and pages.
Result<void> DeleteQtySubLedgerRows(Db& scratch, std::int32_t key);
// The same when a window closes: a locked delete is retried for about
// three seconds (beeping), then left to the next start's fresh scratch
// database.
void DeleteQtySubLedgerRowsPatiently(Db& scratch, std::int32_t key);

class QtySubLedgerGenerator {
public:
    QtySubLedgerGenerator(Db& set, Db& scratch, std::int32_t key) : m_set(set), m_scratch(scratch), m_key(key) {}

    // Deletes the key's rows, then writes page after page, reading Escape
    // between pages.  A failing statement ends the run with its message;
    // the pages written stay.
    QtySubLedgerRun run(const QtySubLedgerFilter& filter);

private:
    Db& m_set;
    Db& m_scratch;
    std::int32_t m_key;
};

// "    本 期 合 计", with " (p)" when the periods are not calendar months.
QString QtyPeriodTotalText(int period, bool byMonth);

}  // namespace qb::books
