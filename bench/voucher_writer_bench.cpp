// Vouchers written in bulk and one at a time on the large set of the
// voucher benchmarks (100,000 vouchers, 300,000 entries, 1,000 accounts,
// every 50th number of a period and group left out):
//
//  - BulkWriter: 10,000 three-entry vouchers through one VoucherWriter
//    under one key lock in one transaction, with the first-gap numbering
//    (FAutoNum) off and on (target: under 2 s);
//  - InteractiveSave: one voucher through SaveVoucher as the entry window
//    saves it, with its three commits (key lock, save, release) (target:
//    under 25 ms);
//  - ImportEntries: `qbtool import-entries` of the posting benchmark's
//    books (100,000 vouchers of 2 to 4 entries from gen_books.py, 300,720
//    entries, their numbers spread over four groups) into a new set.
//
//   build/bench/qb_bench --benchmark_filter='BulkWriter|InteractiveSave|ImportEntries'

#include "bench/big_set.h"

#include "admin/key_lock.h"
#include "period/entries_import.h"
#include "voucher/store/voucher_store.h"
#include "voucher/store/voucher_writer.h"

#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <random>

namespace {

using namespace qb;
using namespace qb::bench;

constexpr int kBulk = 10000;

void BulkWriter(benchmark::State& state) {
    const bool autoNum = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenWorkCopy(state, autoNum);
        Db& db = *db::CurrentDb();
        VoucherMaker maker;
        state.ResumeTiming();
        {
            admin::KeyLockGuard lock(false);
            WriteTransaction tx(db);
            voucher::VoucherWriter writer(db);
            voucher::VoucherHeader h;
            std::vector<voucher::VoucherEntry> entries;
            for (int i = 0; i < kBulk; ++i) {
                maker.make(i, h, entries);
                const voucher::SaveOutcome o = writer.save({voucher::VoucherMode::New, 6, h.FGroup, 0}, h, entries);
                if (!o.saved()) {
                    state.SkipWithError(qPrintable(o.message));
                    break;
                }
            }
            if (!tx.commit())
                state.SkipWithError("the commit failed");
        }
        state.PauseTiming();
        admin::DetachAccountSet();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBulk);
}
BENCHMARK(BulkWriter)->Arg(0)->Arg(1)->ArgName("FAutoNum")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void InteractiveSave(benchmark::State& state) {
    const bool autoNum = state.range(0) != 0;
    OpenWorkCopy(state, autoNum);
    Db& db = *db::CurrentDb();
    VoucherMaker maker;
    voucher::VoucherHeader h;
    std::vector<voucher::VoucherEntry> entries;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        maker.make(i++, h, entries);
        state.ResumeTiming();
        if (voucher::SaveVoucher(db, {voucher::VoucherMode::New, 6, h.FGroup, 0}, h, entries) !=
            voucher::SaveResult::Saved) {
            state.SkipWithError("a save failed");
            break;
        }
    }
    admin::DetachAccountSet();
}
BENCHMARK(InteractiveSave)->Arg(0)->Arg(1)->ArgName("FAutoNum")->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The books of the posting benchmark imported into a new set each time.
void ImportEntries(benchmark::State& state) {
    BenchHome& home = BenchHome::instance();
    const QString csv = home.filePath(QStringLiteral("import_books"));
    const QString script = BenchHome::generatorScript();
    if (QProcess::execute(QStringLiteral("python3"), {script, QStringLiteral("100000"), QStringLiteral("1000"), csv,
                                                       QStringLiteral("1")}) != 0 ||
        !BenchHome::spreadNumbersOverGroups(csv + QStringLiteral(".csv"))) {
        state.SkipWithError("gen_books.py failed (python3 and the script are needed)");
        return;
    }
    int run = 0;
    int vouchers = 0, entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = home.filePath(QStringLiteral("import_%1.AIS").arg(run++));
        QFile::remove(file);
        home.createAndOpen(file);
        state.ResumeTiming();
        auto r = period::ImportEntriesCsv(*db::CurrentDb(), csv + QStringLiteral(".csv"), common::CurrentSession.userName);
        state.PauseTiming();
        if (!r) {
            state.SkipWithError(qPrintable(r.error().text));
            break;
        }
        vouchers = r->vouchers;
        entries = r->entries;
        admin::DetachAccountSet();
        QFile::remove(file);
        state.ResumeTiming();
    }
    state.counters["vouchers"] = vouchers;
    state.counters["entries"] = entries;
}
BENCHMARK(ImportEntries)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
