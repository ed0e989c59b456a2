#pragma once
// The daily account report (科目日报表): for one report date, every account
// of a code-level range and account list, optionally with a row per item of
// each detail account: yesterday's balance, today's debit and credit, today's
// balance and today's entry counts.
//
// The opening of a row is FBegBal of the latest period at or before the
// report period in which the account has any GLBal row; the entries from
// that period up to the report date are replayed on top of it (unposted ones
// too when asked).  Directions go by the exact sign of the base amount.
//
// The report writes nothing: its rows live in memory.  Every code is bound;
// the account list is kept parsed (DailyAccountList), never as SQL text.
//
// Without a window (benchmarks, tools):
//   DailyReport report;
//   report.build(db, filter);          // or BuildDailyReport(db, filter)

#include "books/balances/balance_books.h"
#include "platform/money.h"
#include "platform/result.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::books {

inline constexpr char kDailyReportCaption[] = "科目日报表";
inline constexpr char kDailyReportStopQuestion[] = "科目日报表没有生成完毕,是否中止?";
inline constexpr char kDailyReportProgress[] = "生成科目日报表(按ESC中断) ";

// An account list such as "101-109,203": single codes select the account
// and every account below it; a range selects every code between its ends in
// text order and every account below its high end; both bring in the
// parents of the code (of the low end) so they show above it.  Codes compare
// without regard to case, as the chart's keys do.
class DailyAccountList {
public:
    // Nullopt when the list is not valid: a quote, an empty item (two commas
    // in a row, a trailing comma), an item with a space, a range with a
    // second "-" or an empty end.  A blank list selects every account.
    static std::optional<DailyAccountList> parse(const QString& text);

    bool empty() const { return m_items.empty(); }
    bool matches(const QString& code) const;

private:
    struct Item {
        QString low, high;  // a single code has low == high and no range
        bool range = false;
    };
    std::vector<Item> m_items;
    QStringList m_parents;  // upper case
};

struct DailyReportFilter {
    QDate date;                 // the report date ("today")
    int lowLevel = 1, highLevel = 1;
    DailyAccountList accounts;  // empty: every account of the level range
    bool includeUnposted = false;
    bool showNoMovement = false;  // rows without debit or credit today are shown too
    bool includeItems = false;
    bool totals = true;
    BookCyMode mode = BookCyMode::Base;  // Base, Foreign, Composite or AllColumns
    QString cyCode;             // "*" for Composite and AllColumns
    QString cyName;             // shown; "综合本位币" for Composite
};

// Amounts of one currency slot in the side-by-side mode.
struct DailyAmounts {
    Money yesterday, debit, credit, today;
};

struct DailyReportRow {
    QString account;
    std::int32_t cls = 0;       // 0 for an account row
    QString item = QStringLiteral("*");
    QString code;               // shown code: account, or account "-" item
    QString name;               // indented by level
    QString yesterdayDir, todayDir;
    Money yesterday, yesterdayCy;  // base and chosen currency
    Money today, todayCy;
    Money debit, debitCy;
    Money credit, creditCy;
    std::int32_t debitCount = 0, creditCount = 0;
    std::vector<DailyAmounts> slots;  // side-by-side mode: one per currency
};

struct DailyCurrency {
    QString name, code;
};

// The direction of a balance by its exact sign: 0 "平", above 0 "借",
// below 0 "贷" (the caller negates the amount for "贷").
QString DailyDirection(Money balance);

class DailyReport {
public:
    // Called after each account record with its number (from 1) and the
    // record count; true stops the walk (the rows so far stay, no totals row).
    using StopCheck = std::function<bool(int done, int count)>;

    // Takes the filter and the currency list and empties the rows: the
    // shape and texts below then answer for this filter.
    void prepare(Db& db, const DailyReportFilter& filter);
    // Rebuilds every row.  A statement that fails contributes nothing (the
    // row is still judged); the error of the account query is returned.
    Result<void> build(Db& db, const DailyReportFilter& filter, const StopCheck& stop = {});

    const DailyReportFilter& filter() const { return m_filter; }
    const std::vector<DailyReportRow>& rows() const { return m_rows; }
    // The currency list: the base currency, the other currencies, then
    // "综合本位币" "*"; the first C entries are the side-by-side slots.
    const std::vector<DailyCurrency>& currencies() const { return m_currencies; }
    int currencyCount() const { return int(m_currencies.size()) - 1; }
    bool stopped() const { return m_stopped; }
    // The totals row is shown after the rows (the walk ended, totals on, rows).
    bool hasTotalRow() const { return m_hasTotals; }
    const DailyReportRow& totalRow() const { return m_totals; }

    // Grid shape and texts of the current mode.
    static int columnCount(BookCyMode mode, int currencies);
    int columnCount() const { return columnCount(m_filter.mode, currencyCount()); }
    QString layoutId() const;
    QString headerRow1() const;
    QString headerRow2() const;
    QString columnCaption(int col) const;
    // The column of today's direction (1-based).
    int todayDirectionColumn() const;
    bool isTextColumn(int col) const;  // code, name and the two directions
    bool isCountColumn(int col) const;
    // The cells of stored row k (0-based) and of the totals row; amounts and
    // counts as plain numbers.
    QStringList rowCells(int k) const;
    QStringList totalCells() const;
    // "日期:YYYY年MM月DD日" and "币别:<name>" or "(所有币别多栏式)".
    QString dateLabel() const;
    QString currencyLabel() const;

private:
    QStringList cells(const DailyReportRow& r) const;

    DailyReportFilter m_filter;
    std::vector<DailyCurrency> m_currencies;
    std::vector<DailyReportRow> m_rows;
    DailyReportRow m_totals;
    AccountRightCache m_rights;
    bool m_totalsMasked = false;  // a totalled account the user may not see
    bool m_hasTotals = false;
    bool m_stopped = false;
};

// The currency list of the report (see DailyReport::currencies).
std::vector<DailyCurrency> ReadDailyCurrencies(Db& db);

// The rows of the report without a window.
Result<DailyReport> BuildDailyReport(Db& db, const DailyReportFilter& filter);

}  // namespace qb::books
