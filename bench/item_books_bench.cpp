// The item books on the balance books' set (balance_set.h: 100,000
// vouchers, 300,000 entries, a three-level chart) with 500 customers: two
// in five vouchers carry one entry on the customer account 1131 (40,000
// entries, 80 per customer), periods 1 to 11 posted, period 12 current and
// unposted.
//
//   build/bench/qb_bench --benchmark_filter=Item
//
// Reported: the item balance sheet of the customers over periods 1 to 12
// with and without the unposted vouchers and of the current period with
// them, with the row texts of its first screen (40 rows); the item detail
// report of one customer over periods 1 to 12 with the unposted vouchers,
// every page built with its cells; the daily report of the balance set's
// 1,000 detail accounts in base currency; the rows listed and the
// process's peak memory.

#include "balance_set.h"

#include "books/daily/daily_report.h"
#include "books/items/item_detail_report.h"
#include "books/items/object_balance_book.h"
#include "db/calendar.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qb;

constexpr int kCustomers = 500;
constexpr int kScreenRows = 40;

// The customers on the vouchers of the balance set, before they are posted.
bool AddCustomers(Db& db) {
    if (!db.exec(QStringLiteral("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FDeleted, "
                                "FMutiCls, FClsID, FCustomer) VALUES ('1131', '应收客户', 1, 1, 'D', 0, 0, 1, 1)")))
        return false;
    for (int i = 1; i <= kCustomers; ++i)
        if (!db.exec(QStringLiteral("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDetail, FLevel, FDeleted) "
                                    "VALUES (1, ?, ?, 1, 1, 0)"),
                     {QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i)}))
            return false;
    // The debit entry of every fifth voucher and a credit entry of the next
    // one go to a customer, each customer taking runs of 60 vouchers, which
    // span the twelve periods.
    const QString customer = QStringLiteral("printf('C%03d', 1 + (FSerialNum / 60) % 500)");
    return db.exec(QStringLiteral("UPDATE GLVch SET FAcctID = '1131', FClsID = 1, FObjID = %1, FCustID = %1 "
                                  "WHERE (FEntryID = 0 AND FSerialNum % 5 = 0) OR (FEntryID = 1 AND FSerialNum % 5 = 1)")
                       .arg(customer))
        .ok();
}

// The balance set with its customers, in a file of its own, made once.
class ItemSet {
public:
    static ItemSet& instance() {
        static ItemSet set;
        return set;
    }
    bool ok() const { return m_ok; }
    static QString file() { return bench::BenchHome::instance().filePath(QStringLiteral("items.AIS")); }
    // The set, opened again when another benchmark opened its own since.
    Db& db() {
        Db* open = db::CurrentDb();
        if (!open || open->path() != file()) {
            bench::BigSet::instance().logOnAndOpen(file());
            open = db::CurrentDb();
        }
        return *open;
    }

private:
    ItemSet() : m_ok(bench::MakeBalanceSet(file(), AddCustomers)) {}
    bool m_ok = false;
};

void RunItemBalanceSheet(benchmark::State& state, int firstPeriod, bool unposted) {
    if (!ItemSet::instance().ok()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    Db& db = ItemSet::instance().db();
    db::AccountSetCalendar calendar(db);
    books::ItemBalanceSettings s;
    s.firstPeriod = firstPeriod;
    s.lastPeriod = 12;
    s.itemLevel = 1;
    s.cls = 1;
    s.cyCode = QStringLiteral("RMB");
    s.cyName = QStringLiteral("人民币");
    s.includeUnposted = unposted;
    books::ItemBalanceBook book;
    for (auto _ : state) {
        if (book.query(db, calendar, s) != books::ItemBalanceOutcome::Done) {
            state.SkipWithError("the query failed");
            return;
        }
        int cells = 0;
        for (int r = 1; r <= qMin(kScreenRows, book.bodyRows()); ++r)
            cells += int(book.bodyCells(r).size());
        benchmark::DoNotOptimize(cells);
    }
    state.counters["rows"] = book.recordCount();
    state.counters["peak_MB"] = bench::peakMegabytes();
    if (book.totalCount() > 0)
        state.counters["period_debit"] = book.total(0).amounts[2].toDouble();
}

void ItemBalanceSheetYearWithUnposted(benchmark::State& state) {
    RunItemBalanceSheet(state, 1, true);
}
BENCHMARK(ItemBalanceSheetYearWithUnposted)->Unit(benchmark::kMillisecond)->UseRealTime();

void ItemBalanceSheetYearPosted(benchmark::State& state) {
    RunItemBalanceSheet(state, 1, false);
}
BENCHMARK(ItemBalanceSheetYearPosted)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the filter allows with unposted vouchers: the current period alone.
void ItemBalanceSheetCurrentWithUnposted(benchmark::State& state) {
    RunItemBalanceSheet(state, 12, true);
}
BENCHMARK(ItemBalanceSheetCurrentWithUnposted)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

void ItemDetailReportOneCustomer(benchmark::State& state) {
    if (!ItemSet::instance().ok()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    Db& db = ItemSet::instance().db();
    db::AccountSetCalendar calendar(db);
    books::ItemDetailSettings s;
    s.startPeriod = 1;
    s.endPeriod = 12;
    s.cls = 1;
    s.startObj = s.endObj = QStringLiteral("C001");
    s.cyCode = QStringLiteral("RMB");
    s.cyName = QStringLiteral("人民币");
    s.unposted = true;
    int rows = 0, pages = 0;
    for (auto _ : state) {
        books::ItemDetailReport report(db);
        if (!report.queryPages(calendar, s)) {
            state.SkipWithError("the pages could not be read");
            return;
        }
        rows = 0;
        pages = report.pageCount();
        for (int p = 0; p < report.pageCount(); ++p) {
            if (!report.buildPage(s, p)) {
                state.SkipWithError("a page could not be built");
                return;
            }
            for (int r = 0; r < report.rowCount(); ++r)
                benchmark::DoNotOptimize(report.bodyCells(r));
            rows += report.rowCount();
        }
    }
    state.counters["pages"] = pages;
    state.counters["rows"] = rows;
    state.counters["peak_MB"] = bench::peakMegabytes();
}
BENCHMARK(ItemDetailReportOneCustomer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The daily report of the balance set's 1,000 detail accounts in base
// currency on a day of the current, unposted period: each opens from its
// latest balance and replays the period's entries up to the day.
void DailyReportThousandAccounts(benchmark::State& state) {
    if (!bench::BalanceSet::instance().ok()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    Db* db = db::CurrentDb();
    if (!db || db->path() != bench::BalanceSet::file()) {
        bench::BigSet::instance().logOnAndOpen(bench::BalanceSet::file());
        db = db::CurrentDb();
    }
    books::DailyReportFilter f;
    f.date = QDate(2024, 12, 10);
    f.lowLevel = f.highLevel = 3;
    f.includeUnposted = true;
    f.showNoMovement = true;
    f.cyCode = QStringLiteral("RMB");
    f.cyName = QStringLiteral("人民币");
    books::DailyReport report;
    for (auto _ : state) {
        report.prepare(*db, f);
        if (!report.build(*db, f)) {
            state.SkipWithError("the report could not be built");
            return;
        }
    }
    state.counters["rows"] = double(report.rows().size());
    state.counters["peak_MB"] = bench::peakMegabytes();
}
BENCHMARK(DailyReportThousandAccounts)->Unit(benchmark::kMillisecond)->UseRealTime();
