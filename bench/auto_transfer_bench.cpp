// The automatic transfer run: 100 templates of five formula entries each
// counting the period's unposted vouchers (`<account>.JF` with the flag set)
// and one transfer-in entry, over the generated books (about 6,700
// unposted vouchers, some 20,000 entries, on 1,000 accounts, all in period
// 1), every voucher saved without asking.
//
//   build/bench/qb_bench --benchmark_filter=AutoTransfer
//
// The books are made once (gen_books.py through ImportEntriesCsv, as
// `qbtool import-entries` does) and every iteration runs on a fresh copy.
// Reported: the run's time, the vouchers saved and the process's peak
// memory before and after the runs.

#include "bench_set.h"

#include "db/current_db.h"
#include "period/autotrans/transfer_generate.h"
#include "period/autotrans/transfer_template.h"
#include "platform/sql/db.h"

#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

using namespace qb;

constexpr int kVouchers = 6700;
constexpr int kAccounts = 1000;
constexpr int kTemplates = 100;
constexpr int kFormulaEntries = 5;

class TransferBooks {
public:
    static TransferBooks& instance() {
        static TransferBooks books;
        return books;
    }
    bool ok() const { return m_ok; }
    QString master() const { return bench::BenchHome::instance().filePath(QStringLiteral("autotrans.AIS")); }
    QString work() const { return bench::BenchHome::instance().filePath(QStringLiteral("autotrans_work.AIS")); }
    int unposted() const { return m_unposted; }

private:
    TransferBooks() {
        m_ok = bench::BenchHome::instance().createGeneratedSet(QStringLiteral("autotrans"), kVouchers, kAccounts, 1);
        if (!m_ok)
            return;
        Db& db = *db::CurrentDb();
        // Detail accounts that hold entries, and one without any for the
        // transfer-in side.
        QStringList used;
        if (auto q = db.prepare("SELECT DISTINCT FAcctID FROM GLVch ORDER BY FAcctID")) {
            (void)q->forEach([&] { used << q->getText(0); });
        }
        auto n = db.scalar("SELECT count(*) FROM GLVch WHERE coalesce(FPosted, 0) = 0");
        m_unposted = n ? int(n->toInt()) : 0;
        const QString target = QStringLiteral("4103");
        for (int t = 0; t < kTemplates && !used.isEmpty(); ++t) {
            period::TransferTemplate tpl;
            tpl.name = QStringLiteral("模板%1").arg(t + 1);
            tpl.group = QStringLiteral("转");
            tpl.periods = QStringLiteral("1-12");
            period::TransferTemplateEntry in = period::BlankTransferEntry();
            in.exp = QStringLiteral("结转");
            in.account = target;
            in.dc = QStringLiteral("D");
            in.type = period::TransferType::In;
            in.ratio = 100;
            tpl.entries.push_back(in);
            for (int e = 0; e < kFormulaEntries; ++e) {
                const QString account = used.at((t * kFormulaEntries + e) % used.size());
                period::TransferTemplateEntry out = period::BlankTransferEntry();
                out.exp = QStringLiteral("结转");
                out.account = account;
                out.dc = QStringLiteral("C");
                out.type = period::TransferType::OutFormula;
                out.isNew = -1;
                out.currency = QStringLiteral("RMB");
                out.amountFormula = QStringLiteral("<%1>.JF").arg(account);
                tpl.entries.push_back(out);
            }
            if (!period::WriteTransferTemplate(db, tpl, QStringLiteral("RMB")))
                bench::BenchHome::instance().giveUp("template");
        }
        admin::DetachAccountSet();
    }
    bool m_ok = false;
    int m_unposted = 0;
};

void AutoTransferHundredTemplates(benchmark::State& state) {
    TransferBooks& books = TransferBooks::instance();
    if (!books.ok()) {
        state.SkipWithError("the books could not be made (python3 and gen_books.py needed)");
        return;
    }
    const double before = bench::peakMegabytes();
    double seconds = 0;
    int saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        admin::DetachAccountSet();
        QFile::remove(books.work());
        QFile::copy(books.master(), books.work());
        bench::BenchHome::instance().logOnAndOpen(books.work());
        Db& db = *db::CurrentDb();
        std::vector<period::AutoTransferListRow> rows;
        for (const auto& r : period::ReadTemplateList(db).valueOr({}))
            rows.push_back({r.id, r.periods, true});
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        // Every question answered with its default: Yes to the first save,
        // Yes to saving the rest without asking.
        saved = period::RunAutoTransferGeneration(db, rows, true);
        seconds += double(t.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        if (saved != kTemplates)
            state.SkipWithError("not every template saved its voucher");
        admin::DetachAccountSet();
        state.ResumeTiming();
    }
    state.counters["run_s"] = seconds / double(state.iterations());
    state.counters["vouchers"] = saved;
    state.counters["unposted_entries"] = books.unposted();
    state.counters["peak_MB_before"] = before;
    state.counters["peak_MB_after"] = bench::peakMegabytes();
}
BENCHMARK(AutoTransferHundredTemplates)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
