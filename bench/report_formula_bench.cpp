// Account formulas on the balance set (balance_set.h: 1,110 accounts in three
// levels, periods 1 to 11 posted, period 12 current with about 25,000
// unposted entries): 500 mixed formulas over detail accounts, second-level
// and first-level parents, one period and ranges of periods, as one report
// calculation asks them.  Each iteration starts from a new lookup context,
// as a report window opening does.
//
//   build/bench/qb_bench --benchmark_filter=AccountFormulas
//
// Targets: 500 formulas under 0.5 s; counting the unposted entries (the
// transfer dialog's flag) under 1.5 s.

#include "balance_set.h"

#include "db/gloptions.h"
#include "reports/account_formula.h"
#include "reports/report_lookups.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qb;

struct Formula {
    QString accountText;
    std::int16_t type, from, to;
};

// Detail accounts 60aabbcc, second-level 60aabb, first-level 60aa.
std::vector<Formula> MixedFormulas() {
    std::vector<Formula> list;
    const std::int16_t types[] = {9, 5, 6, 7, 1, 11, 8};
    for (int k = 0; k < 500; ++k) {
        const int i = (k * 37) % 1000;
        QString code = QStringLiteral("%1%2%3").arg(6000 + i / 100).arg(i / 10 % 10, 2, 10, QLatin1Char('0'))
                           .arg(i % 10, 2, 10, QLatin1Char('0'));
        if (k % 3 == 1)
            code = code.left(6);
        else if (k % 3 == 2 && k % 9 == 2)
            code = code.left(4);
        const std::int16_t type = types[k % 7];
        // Range types over the posted periods or the year; the others one period.
        const bool range = type == 5 || type == 6;
        const std::int16_t from = range ? std::int16_t(1 + k % 3) : std::int16_t(12 - k % 4);
        const std::int16_t to = range ? std::int16_t(12) : std::int16_t(32767);
        list.push_back({code, type, from, to});
    }
    return list;
}

void Run(benchmark::State& state, bool simulate, bool wholeCopies) {
    if (!bench::BalanceSet::instance().ok()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    Db& db = *db::CurrentDb();
    (void)db.exec(QStringLiteral("UPDATE GLOptions SET YesNoVal = ? WHERE OptionName = 'RPT_CanSimulatePost'"),
                  {wholeCopies});
    const std::vector<Formula> formulas = MixedFormulas();
    double total = 0;
    int errors = 0;
    for (auto _ : state) {
        reports::OpenReportRecordsets(db);
        total = 0;
        errors = 0;
        for (const Formula& f : formulas) {
            spreadsheet::AcctDataRequest r;
            r.AcctSpec = f.accountText;
            r.ValueType = f.type;
            r.PeriodFrom = f.from;
            r.PeriodTo = f.to;
            reports::GetAccountFormulaValue(db, r, 12, simulate);
            total += r.Value;
            errors += r.ErrorCode != 0;
        }
        reports::CloseReportRecordsets(db);
        benchmark::DoNotOptimize(total);
    }
    state.counters["formulas"] = double(formulas.size());
    state.counters["errors"] = errors;
    state.counters["sum"] = total;  // the same with whole and range copies
    state.counters["peak_MB"] = bench::peakMegabytes();
}

void AccountFormulas(benchmark::State& state) {
    Run(state, false, false);
}
BENCHMARK(AccountFormulas)->Unit(benchmark::kMillisecond)->UseRealTime();

void AccountFormulasCountingUnposted(benchmark::State& state) {
    Run(state, true, true);
}
BENCHMARK(AccountFormulasCountingUnposted)->Unit(benchmark::kMillisecond)->UseRealTime();

void AccountFormulasCountingUnpostedRangeCopies(benchmark::State& state) {
    Run(state, true, false);
}
BENCHMARK(AccountFormulasCountingUnpostedRangeCopies)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
