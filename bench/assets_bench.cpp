// Fixed assets in bulk: 20,000 cards of mixed methods and lives up to 60
// periods, each with two departments and two expense rows; the period's
// depreciation run, the impairment voucher over every asset, and the
// accumulated depreciation after n = 1 … 60 periods of every card.

#include "bench_set.h"

#include "assets/depreciation.h"
#include "assets/depreciation_run.h"
#include "assets/impairment.h"
#include "db/gloptions.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/store/voucher_store.h"

#include <benchmark/benchmark.h>

namespace qb::bench {
namespace {

constexpr int kCards = 20000;

// Builds the set on the first call and returns the same database afterwards, so what one benchmark
// leaves in it is there for the next. All rows go into one transaction, which avoids a commit per
// row. Each card gets 13 rows, one in FACard and six for each of periods 0 and 1, and a card of
// method 2 one FAJob row more.
Db& assetSet() {
    static Db* db = [] {
        BenchHome& home = BenchHome::instance();
        home.createAndOpen(home.filePath(QStringLiteral("assets.AIS")));
        Db* d = db::CurrentDb();
        auto run = [&](const QString& sql, const Params& p = {}) {
            if (!d->exec(sql, p))
                home.giveUp("assets set");
        };
        WriteTransaction tx(*d);
        // 1698 and 1699 are the accounts that GLPref and the cards name below; 5591 and 5592 are
        // those of the expense rows.
        for (const char* a : {"1698", "1699", "5591", "5592"})
            run("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC) VALUES (?, ?, 1, 1, 'D')",
                {QString::fromLatin1(a), QString::fromLatin1(a)});
        // The impairment's contra account by department.
        run("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID) VALUES ('5595', '5595', 1, 1, "
            "'D', 2)");
        for (const char* dept : {"01", "02"})
            run("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDetail, FDeleted) VALUES (2, ?, ?, 1, 0)",
                {QString::fromLatin1(dept), QString::fromLatin1(dept)});
        run("UPDATE GLPref SET FDeprAc = '1698', FGroupVch = 0, FDevalueAc = '1699'");
        auto card = d->prepare("INSERT INTO FACard (FAssetID, FAssetName, FGroupID, FDeprMethod, FStatus, FDeprAll, "
                               "FServiceDate, FFormularyType, FAssetAcID, FDeprAcID, FDevalueAcID) "
                               "VALUES (?, ?, 2, ?, 1, 1, '2025-01-01', 0, '1601', '1698', '1699')");
        auto bal = d->prepare("INSERT INTO FABal (FPeriod, FAssetID, FGroupID, FStatus, FDeprMethod, FLife, FPeriods, "
                              "FOrgVal, FAccumDepr, FSalVage, FLifeA, FPeriodsA, FOrgValA, FAccumDeprA, FPost, FService, "
                              "FDepr, FDeprPerPeriod) VALUES (?, ?, 2, 1, ?, ?, 0, ?, 0, ?, ?, 0, ?, 0, 1, 0, 0, 0)");
        // The two expense rows of a card carry 50 each, as do its two department rows, so each
        // pair adds up to 100; the single contra row carries 100.
        auto expense = d->prepare("INSERT INTO FABalExpense (FPeriod, FAssetID, FExpenseAcctID, FExpenseClsID, "
                                  "FExpenseObjID, FRate, FDepr) VALUES (?, ?, ?, 0, '*', 50, 0)");
        auto dept = d->prepare("INSERT INTO FABalDept (FPeriod, FAssetID, FDeptID, FRate, FDepr, FDevalueRate) "
                               "VALUES (?, ?, ?, 50, 0, 50)");
        auto contra = d->prepare("INSERT INTO FABalDevalue (FPeriod, FAssetID, FDevAcctID, FDevClsID, FDevObjID, FRate, "
                                 "FDevalue) VALUES (?, ?, '5595', 2, '01', 100, 0)");
        auto job = d->prepare("INSERT INTO FAJob (FPeriod, FAssetID, FJob) VALUES (1, ?, 3)");
        if (!card || !bal || !expense || !dept || !contra || !job)
            home.giveUp("assets statements");
        // The reset after each run lets the same prepared statement take the next row's values.
        auto step = [&](Query& q, const Params& p) {
            q.bindAll(p);
            if (!q.exec())
                home.giveUp("assets row");
            q.reset();
        };
        // Method 1 stands twice, so it gets about a third of the cards and each other method a
        // sixth.
        const int methods[] = {1, 1, 3, 4, 2, 0};
        for (int i = 0; i < kCards; ++i) {
            const QString id = QStringLiteral("FA%1").arg(i, 6, 10, QLatin1Char('0'));
            const int method = methods[i % 6];
            // Methods 3 and 4 get multiples of 12, from 12 to 60; the others run from 6 to 60.
            // Card 2 has method 3 and 12 * (1 + 2) = 36, card 5 has method 0 and 6 + 5 = 11.
            // Method 2 is stored with 1000 instead.
            const int life = method == 3 || method == 4 ? 12 * (1 + i % 5) : 6 + i % 55;
            // Cost runs from 1000 to 9999 and salvage from 0 to 49, so every card has an amount
            // left to depreciate.
            const Money cost = Money::units(1000 + i % 9000);
            const Money salvage = Money::units(i % 50);
            step(*card, {id, id, method});
            for (int period : {0, 1}) {
                step(*bal, {period, id, method, method == 2 ? 1000 : life, cost, salvage, method == 2 ? 1000 : life, cost});
                step(*expense, {period, id, QStringLiteral("5591")});
                step(*expense, {period, id, QStringLiteral("5592")});
                step(*dept, {period, id, QStringLiteral("01")});
                step(*dept, {period, id, QStringLiteral("02")});
                step(*contra, {period, id});
            }
            if (method == 2)
                step(*job, {id});
        }
        if (!tx.commit())
            home.giveUp("assets commit");
        return d;
    }();
    return *db;
}

// Deletes the module's voucher if there is one, then clears fDeprMade whether or not one was
// found, so that a run can be repeated on the same period.
void removeVoucher(Db& db, const char* module) {
    auto found = voucher::FindModuleVoucher(db, 1, QString::fromLatin1(module));
    if (found && *found)
        voucher::DeleteVoucher(db, 1, (*found)->group, (*found)->number, true, false, true, true);
    (void)db.exec("UPDATE GLPref SET fDeprMade = 0");
}

void DepreciationRun20000(benchmark::State& state) {
    Db& db = assetSet();
    for (auto _ : state) {
        state.PauseTiming();
        // Takes back the voucher of the pass before, outside the measured time.
        removeVoucher(db, "FD");
        state.ResumeTiming();
        const auto r = assets::RunDepreciation(db, {});
        if (r.end != assets::RunEnd::Booked) {
            state.SkipWithError(qPrintable(BenchHome::instance().ui().last));
            break;
        }
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(DepreciationRun20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void ImpairmentVoucher20000(benchmark::State& state) {
    Db& db = assetSet();
    (void)db::SetOption(QStringLiteral("FA_UseDevalue"), true);
    for (auto _ : state) {
        state.PauseTiming();
        // The depreciation benchmark leaves its last voucher in the shared set, so that one is
        // removed here as well.
        removeVoucher(db, "FD");
        removeVoucher(db, "DV");
        (void)db.exec("UPDATE FABal SET FPreDevalue = 10, FDevalue = 0");
        state.ResumeTiming();
        const auto r = assets::RunImpairmentVoucher(db, {});
        if (r.end != assets::RunEnd::Booked) {
            state.SkipWithError(qPrintable(BenchHome::instance().ui().last));
            break;
        }
    }
    // Leaves the shared set without the impairment voucher and amounts, so a later benchmark does
    // not meet them.
    removeVoucher(db, "DV");
    (void)db.exec("UPDATE FABal SET FPreDevalue = 0, FDevalue = 0");
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(ImpairmentVoucher20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Works on figures in memory, without the database: 20,000 cards by 60 period counts make
// 1,200,000 calculations a pass. Every card goes up to 60, so card 0 with a life of 6 is also
// computed for 7 to 60. Method 2 keeps the computed life here, 10 for card 4.
void ChangeDepreciationAllPeriods(benchmark::State& state) {
    std::vector<assets::ChangeFigures> cards;
    const int methods[] = {1, 1, 3, 4, 2, 0};
    for (int i = 0; i < kCards; ++i) {
        assets::ChangeFigures f;
        f.method = methods[i % 6];
        f.life = f.lifeA = f.method == 3 || f.method == 4 ? 12 * (1 + i % 5) : 6 + i % 55;
        f.orgVal = f.orgValA = Money::units(1000 + i % 9000);
        f.salvage = Money::units(i % 50);
        f.deprAll = true;
        cards.push_back(f);
    }
    for (auto _ : state) {
        Money total;
        for (assets::ChangeFigures& f : cards)
            for (int n = 1; n <= 60; ++n) {
                f.periods = n;
                total += assets::ComputeChangeDepreciation(f, 12);
            }
        // Using the sum keeps the compiler from dropping the calculations.
        benchmark::DoNotOptimize(total);
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(ChangeDepreciationAllPeriods)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace qb::bench
