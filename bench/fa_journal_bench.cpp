// The fixed-asset change journal and the batch change over 20,000 cards with
// department and expense splits and 24,000 unposted change-document lines
// (three lines a document, each with a voucher): the journal read and its
// first screen of row texts, the row texts of every line as a scroll
// through the list draws them, and a batch change of 5,000 assets in one
// transaction.

#include "fa_bench_set.h"

#include "assets/journal/journal_batch.h"
#include "assets/journal/journal_rows.h"

#include <benchmark/benchmark.h>

namespace qb::bench {
namespace {

// Three lines go to a document, so 24,000 lines make 8,000 documents. kLines has to stay a
// multiple of 3: the fill loop runs kLines / 3 times, and the refresh benchmark stops with an
// error unless it reads exactly kLines lines.
constexpr int kCards = 20000;
constexpr int kLines = 24000;
// Used in two ways: the change documents are spread over periods 1 to 12, and the batch change
// works in period 12, which is why the cards get a balance in it.
constexpr int kPeriod = 12;
constexpr int kScreenRows = 40;

// Filled on the first call and kept in a function static, so both benchmarks share one database
// and rows written by one stay there for the next. Both call it before their loop, so the filling
// is not timed.
Db& journalSet() {
    static Db* db = [] {
        FABenchSet set(QStringLiteral("fa_journal.AIS"), "fa journal set");
        set.run("INSERT OR REPLACE INTO FAAlter (FAlterID, FAlterName, FMode) VALUES (1, '购入', 0)");
        Query card = set.prepare("INSERT INTO FACard (FAssetID, FAssetName, FGroupID, FDeprMethod, FStatus) "
                                 "VALUES (?, ?, ?, 1, 1)");
        Query bal = set.prepare("INSERT INTO FABal (FPeriod, FAssetID, FGroupID, FStatus, FDeprMethod, FOrgVal, FPost) "
                                "VALUES (?, ?, ?, 1, 1, ?, 1)");
        Query dept = set.prepare("INSERT INTO FABalDept (FPeriod, FAssetID, FDeptID, FRate) VALUES (?, ?, ?, ?)");
        Query expense = set.prepare("INSERT INTO FABalExpense (FPeriod, FAssetID, FExpenseAcctID, FExpenseClsID, "
                                    "FExpenseObjID, FRate) VALUES (?, ?, '5502', 0, '*', 100)");
        Query doc = set.prepare("INSERT INTO FAVch (FSerial, fDate, FPeriod, FType, FTypeNum, FAssetID, FOrgVal, "
                                "FAccumDepr, FGroup, FNum, FLife, FDeprMethod, FGroupID, FStatus, FAlterID, FPreparer, "
                                "FPosted) VALUES (?, '2024-12-10', ?, ?, ?, ?, ?, ?, '记', ?, 60, 1, ?, 1, 1, 'Manager', 0)");
        Query docDept = set.prepare("INSERT INTO FAVchDept (FPeriod, FType, FTypeNum, FAssetID, FDeptID, FRate) "
                                    "VALUES (?, ?, ?, ?, ?, 100)");
        Query vch = set.prepare("INSERT INTO GLVch (FDate, FPeriod, FGroup, FNum, FEntryID, FAcctID, FExp, FDebit, FCredit, "
                                "FPreparer, FPosted) VALUES ('2024-12-10', ?, '记', ?, ?, ?, '购入固定资产', ?, ?, 'Manager', 0)");
        auto step = [&](Query& q, const Params& p) { set.step(q, p); };
        for (int i = 0; i < kCards; ++i) {
            // Six digits with leading zeros, for example FA000042, make the text order of the
            // codes the same as their number order. The batch benchmark needs this to pick its
            // assets by a start and an end code.
            const QString id = QStringLiteral("FA%1").arg(i, 6, 10, QLatin1Char('0'));
            const int group = 1 + i % 8;
            step(card, {id, QStringLiteral("资产%1").arg(i), group});
            for (int p : {0, kPeriod}) {
                step(bal, {p, id, group, Money::units(1000 + i % 9000)});
                step(dept, {p, id, QStringLiteral("D%1").arg(1 + i % 10, 2, 10, QLatin1Char('0')), 100});
                step(expense, {p, id});
            }
        }
        // Additions and other changes of three lines each, over the year.
        for (int n = 0; n < kLines / 3; ++n) {
            // Period and number together identify a document: n = 11 gives period 12, type 2,
            // number 1, and n = 23 gives period 12, number 2. As 12 is even, n and n % 12 are odd
            // together, so odd periods hold only type 0 and even periods only type 2.
            const int period = 1 + n % kPeriod;
            const int type = n % 2 == 0 ? 0 : 2;
            const int number = n / kPeriod + 1;
            const int voucher = n + 1;
            for (int k = 0; k < 3; ++k) {
                const QString id = QStringLiteral("FA%1").arg((n * 3 + k) % kCards, 6, 10, QLatin1Char('0'));
                const Money cost = Money::units(100 + (n + k) % 900);
                step(doc, {n * 3 + k + 1, period, type, number, id, cost, type == 2 ? Money::units(-10) : Money(),
                            voucher, 1 + (n + k) % 8});
                step(docDept, {period, type, number, id, QStringLiteral("D%1").arg(1 + k, 2, 10, QLatin1Char('0'))});
            }
            // The voucher meets its document in period, group 记 and number. Its two entries
            // balance at a fixed 300, whatever the costs of the three lines add up to.
            step(vch, {period, voucher, 0, QStringLiteral("1601"), Money::units(300), Money()});
            step(vch, {period, voucher, 1, QStringLiteral("2202"), Money(), Money::units(300)});
        }
        return set.commit();
    }();
    return *db;
}

// The refresh: the list read, the row texts made ready and the first screen
// drawn; with scroll, every line's row text.
void FAJournalRefresh(benchmark::State& state) {
    Db& db = journalSet();
    const bool scroll = state.range(0) != 0;
    for (auto _ : state) {
        auto lines = assets::ReadJournalLines(db, assets::BuildJournalQuery(0, QString(), {}, QString(), {}));
        if (!lines || lines->size() != std::size_t(kLines)) {
            state.SkipWithError("journal lines");
            break;
        }
        // Made anew in each run, so its preparation counts in the measured time.
        assets::JournalRowTexts texts(db, true);
        const int rows = scroll ? int(lines->size()) : kScreenRows;
        std::size_t chars = 0;
        for (int i = 0; i < rows; ++i)
            chars += std::size_t(texts.rowText((*lines)[std::size_t(i)]).size());
        benchmark::DoNotOptimize(chars);
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(FAJournalRefresh)->Arg(0)->Arg(1)->ArgNames({"allRows"})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 5,000 assets get an other change of category and department in one run;
// the documents are removed again between runs (not timed).
void FABatchChange5000(benchmark::State& state) {
    Db& db = journalSet();
    assets::BatchConditions c;
    // Both ends are included: 10000 to 14999 makes the 5,000 assets checked after the selection.
    c.startCode = QStringLiteral("FA010000");
    c.endCode = QStringLiteral("FA014999");
    // The highest type 2 number of period 12 before the first run marks where the batch's own
    // documents begin. In the freshly filled set it is 666, from n = 7991, so the deletes below
    // keep the filled documents and take only higher numbers.
    auto top = db.scalar("SELECT MAX(FTypeNum) FROM FAVch WHERE FPeriod = ? AND FType = 2", {kPeriod});
    const Params before{kPeriod, top ? top->toInt() : 0};
    for (auto _ : state) {
        state.PauseTiming();
        // The table name goes in as text because SQL cannot bind a name as a parameter. The delete
        // stands at the start of a run, so the documents of the last run stay in the set.
        for (const char* t : {"FAVchDept", "FAVchExpense", "FAVch"})
            (void)db.exec(QStringLiteral("DELETE FROM %1 WHERE FPeriod = ? AND FType = 2 AND FTypeNum > ?")
                              .arg(QString::fromLatin1(t)),
                          before);
        state.ResumeTiming();
        const auto sql = assets::BuildBatchSelection(db, kPeriod, c, nullptr);
        // A failed selection text becomes an error result here, so the one check below covers both
        // steps.
        auto assets = sql ? assets::SelectBatchAssets(db, *sql) : Result<std::vector<assets::BatchAsset>>(Error{});
        if (!assets || assets->size() != 5000u) {
            state.SkipWithError("selection");
            break;
        }
        assets::BatchChange change;
        change.date = QDate(2024, 12, 20);
        change.changeGroup = true;
        change.groupId = 3;
        change.changeDepts = true;
        // Two departments share each asset, 60 and 40, so the shares add up to 100.
        change.depts = {{QStringLiteral("D01"), 60, 60}, {QStringLiteral("D02"), 40, 40}};
        change.preparer = QStringLiteral("Manager");
        const auto outcome = assets::ApplyBatchChange(db, kPeriod, change, *assets);
        if (!outcome.ok) {
            state.SkipWithError("batch run");
            break;
        }
        benchmark::DoNotOptimize(outcome.numbers.size());
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(FABatchChange5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace qb::bench
