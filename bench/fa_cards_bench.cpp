// Asset card printing over 1,000 cards, each with a 60/40 department split,
// an expense and an impairment split, a currency row and (every tenth card)
// 30 accessories: the selection, the page set-up and every page laid out.

#include "bench_set.h"

#include "assets/cards/card_print.h"

#include <benchmark/benchmark.h>

namespace qb::bench {
namespace {

constexpr int kCards = 1000;

// The set is built once, on the first call, and both accessory variants print from it. It stays
// the open set afterwards, since the returned reference points to the current database.
Db& cardSet() {
    static Db* db = [] {
        BenchHome& home = BenchHome::instance();
        home.createAndOpen(home.filePath(QStringLiteral("fa_cards.AIS")));
        Db* d = db::CurrentDb();
        // A statement that fails gives up the run, so the loops below need no checks of their own.
        auto run = [&](const QString& sql, const Params& p = {}) {
            if (!d->exec(sql, p))
                home.giveUp("fa cards set");
        };
        // The expense and impairment accounts of the splits.
        const QString expense = QStringLiteral("5502"), contra = QStringLiteral("5701");
        // OR IGNORE leaves an account alone if the new set's chart already has that code.
        for (const QString& code : {expense, contra})
            run("INSERT OR IGNORE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FDeleted, FMutiCls) "
                "VALUES (?, ?, 1, 1, 1, 0, 0)",
                {code, QString(QStringLiteral("科目") + code)});
        // One transaction covers some 14,000 inserts: 11 per card (the card and five rows for each
        // of two periods) and 3,000 accessories. Without it each insert would be committed on its
        // own.
        WriteTransaction tx(*d);
        // Categories 1 to 8 and departments D01 to D10 are exactly the values the cards use below
        // through i % 8 and i % 10.
        for (int g = 1; g <= 8; ++g)
            run("INSERT OR REPLACE INTO FAGroup (FGroupID, FGroupName) VALUES (?, ?)", {g, QStringLiteral("类别%1").arg(g)});
        for (int k = 1; k <= 10; ++k)
            run("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDetail, FDeleted) VALUES (2, ?, ?, 1, 0)",
                {QStringLiteral("D%1").arg(k, 2, 10, QLatin1Char('0')), QStringLiteral("部门%1").arg(k)});
        for (int i = 0; i < kCards; ++i) {
            // Zero padding to six digits, FA000007 for card 7, makes the text order of the ids the
            // same as their number order.
            const QString id = QStringLiteral("FA%1").arg(i, 6, 10, QLatin1Char('0'));
            run("INSERT INTO FACard (FAssetID, FAssetName, FGroupID, FDeprMethod, FStatus, FDeprAll, FServiceDate, "
                "FFormularyType, FAssetAcID, FDeprAcID, FLocation, FModel, FRemark) "
                "VALUES (?, ?, ?, 1, 1, 1, '2025-01-01', 0, '1601', '1602', ?, ?, '')",
                {id, QStringLiteral("设备%1").arg(i), 1 + i % 8, QStringLiteral("仓库%1").arg(i % 7),
                 QStringLiteral("M%1").arg(i % 30)});
            // Each card gets the same balance and split rows in periods 0 and 1; the benchmark
            // selects and prints period 1.
            for (int p : {0, 1}) {
                run("INSERT INTO FABal (FPeriod, FAssetID, FGroupID, FStatus, FDeprMethod, FLife, FOrgVal, FAccumDepr, "
                    "FSalVage, FPost, FService, FDepr) VALUES (?, ?, ?, 1, 1, 62, ?, ?, 0, 1, 0, ?)",
                    {p, id, 1 + i % 8, Money::units(1000 + i), Money::units(100), Money::units(10)});
                // The 60 percent department and the 40 percent one lie three apart, wrapping after
                // D10, so they never coincide: card 8 is split between D09 and D02.
                run("INSERT INTO FABalDept (FPeriod, FAssetID, FDeptID, FRate, FDepr, FDevalueRate) VALUES "
                    "(?, ?, ?, 60, 0, 60), (?, ?, ?, 40, 0, 40)",
                    {p, id, QStringLiteral("D%1").arg(1 + i % 10, 2, 10, QLatin1Char('0')), p, id,
                     QStringLiteral("D%1").arg(1 + (i + 3) % 10, 2, 10, QLatin1Char('0'))});
                run("INSERT INTO FABalExpense (FPeriod, FAssetID, FExpenseAcctID, FExpenseClsID, FExpenseObjID, FRate, "
                    "FDepr) VALUES (?, ?, ?, 0, '*', 100, 0)",
                    {p, id, expense});
                run("INSERT INTO FABalDevalue (FPeriod, FAssetID, FDevAcctID, FDevClsID, FDevObjID, FRate, FDevalue) "
                    "VALUES (?, ?, ?, 0, '*', 100, 0)",
                    {p, id, contra});
                run("INSERT INTO FABalFor (FPeriod, FAssetID, FCyID, FExchRate, FOrgValFor, FOrgVal) "
                    "VALUES (?, ?, 'RMB', 1, ?, ?)",
                    {p, id, Money::units(1000 + i), Money::units(1000 + i)});
            }
            // Cards 0, 10, 20 and so on to 990 get accessories, 100 cards with 30 rows each, so
            // printing extras changes the work for a tenth of the cards.
            if (i % 10 == 0)
                for (int k = 1; k <= 30; ++k)
                    run("INSERT INTO FAExtra (FAssetID, FRowID, FName, FModel, FUnit, FQty, FAmount) "
                        "VALUES (?, ?, ?, 'X', '台', 1, ?)",
                        {id, k, QStringLiteral("附件%1").arg(k), Money::units(k)});
        }
        if (!tx.commit())
            home.giveUp("fa cards commit");
        return d;
    }();
    return *db;
}

void CardPages1000(benchmark::State& state) {
    // Called before the loop, so building the set on first use is not timed.
    Db& db = cardSet();
    assets::CardSelection sel;
    sel.period = 1;
    sel.currentPeriod = 1;
    assets::CardPrintSettings settings;
    settings.period = 1;
    // The benchmark argument switches the accessories: 0 prints the cards without them, 1 with
    // them.
    settings.printExtras = state.range(0) != 0;
    settings.company = QStringLiteral("公司");
    settings.year = 2025;
    for (auto _ : state) {
        // Selection is repeated in every iteration and is part of the time, as are the print job's
        // set-up and its pages.
        auto cards = assets::SelectAssetCards(db, sel);
        // All 1,000 cards are expected; any other count means the figures would be for a different
        // amount of work.
        if (!cards || int(cards->size()) != kCards)
            state.SkipWithError("selection");
        assets::CardPrintJob job(db, settings, *cards);
        std::size_t items = 0;
        for (int i = 0; i < job.pageCount(); ++i) {
            const LedgerPage page = job.page(i);
            items += page.texts.size() + page.lines.size();
        }
        // Using the total of texts and lines keeps the compiler from dropping the counting as dead
        // code.
        benchmark::DoNotOptimize(items);
    }
    // This is the peak of the whole process, so the run with accessories, which comes second, also
    // carries the peak of the run without them.
    state.counters["peak_MB"] = peakMegabytes();
}
// UseRealTime reports by wall clock, so time spent waiting, on the disk for instance, counts as
// well as processor time.
BENCHMARK(CardPages1000)->Arg(0)->Arg(1)->ArgNames({"accessories"})->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace qb::bench
