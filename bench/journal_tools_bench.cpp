// The journal's tools on the large set (bench/big_set.h: 100,000 vouchers,
// 300,000 entries, 1,000 accounts, every voucher on the 10th of its period):
// the voucher summary of one period and of the whole year into the scratch
// database, and the voucher check tool over one period (about 8,300
// vouchers, gaps every 50th number).
//
// Figures (this machine, shared, load about 7): summary of one period
// 619 ms, of the whole year 955 ms (1,000 rows each); the check tool over
// one period 176 ms (171 report lines).  Before the check skipped the group
// rules of groups that have none, it took 23.3 s: the stored-voucher rule
// check reads the voucher, the group and GLPref's layout again per voucher.
//
// Run: build/bench/qb_bench --benchmark_filter='VoucherSummary|VoucherCheck'

#include "bench/big_set.h"

#include "db/scratch_db.h"
#include "voucher/journal/voucher_check.h"
#include "voucher/journal/voucher_summary.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qb;
using namespace qb::bench;
using namespace qb::voucher;

void VoucherSummary(benchmark::State& state) {
    BigSet& set = BigSet::instance();
    set.logOnAndOpen(set.masterFile());
    QTemporaryDir scratch;
    if (auto r = db::OpenScratchDatabase(scratch.path()); !r) {
        state.SkipWithError(qPrintable(r.error().text));
        return;
    }
    Db& db = *db::CurrentDb();
    VoucherSummaryFilter f;
    f.start = QDate(2024, 1, 1);
    f.end = state.range(0) == 0 ? QDate(2024, 1, 31) : QDate(2024, 12, 31);
    int rows = 0;
    for (auto _ : state) {
        auto built = BuildVoucherSummary(db, *db::TempDb(), 1, f, 4);
        if (!built) {
            state.SkipWithError(qPrintable(built.error().text));
            break;
        }
        rows = built->rows;
    }
    state.counters["rows"] = rows;
    db::CloseScratchDatabase();
    admin::DetachAccountSet();
}
BENCHMARK(VoucherSummary)->Arg(0)->Arg(1)->ArgName("whole_year")->Unit(benchmark::kMillisecond)->UseRealTime();

void VoucherCheck(benchmark::State& state) {
    BigSet& set = BigSet::instance();
    set.logOnAndOpen(set.masterFile());
    Db& db = *db::CurrentDb();
    VoucherCheckFilter f;
    f.start = QDate(2024, 1, 1);
    f.end = QDate(2024, 1, 31);
    f.includePosted = true;
    qsizetype lines = 0;
    for (auto _ : state) {
        auto report = RunVoucherCheck(db, f);
        if (!report) {
            state.SkipWithError(qPrintable(report.error().text));
            break;
        }
        lines = ReportLines(*report).size();
    }
    state.counters["report_lines"] = double(lines);
    admin::DetachAccountSet();
}
BENCHMARK(VoucherCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
