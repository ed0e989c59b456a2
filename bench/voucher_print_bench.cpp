// Batch voucher printing on the large set (bench/big_set.h) plus 1,000
// five-entry vouchers of their own group: the journal's selection of those
// vouchers, the job's preparation, and every page laid out (arg 0) or laid
// out and rendered into a PDF (arg 1).  A page is laid out when the print
// host asks for it and dropped after painting, so the memory the run adds
// stays flat whatever the number of vouchers: counter "rss_growth_kb" is the
// growth of the resident set over the run, "pages" the pages printed.
//
// Figures: see the closing note of the change that added this file.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/qb_bench --benchmark_filter=VoucherBatchPrint

#include "bench/big_set.h"

#include "platform/ledger_grid/ledger_page_source.h"
#include "voucher/print/batch_print.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace qb;
using namespace qb::bench;
using namespace qb::voucher;

constexpr int kPrintVouchers = 1000;
constexpr int kPrintEntries = 5;
constexpr std::int32_t kJournalKey = 424242;

long ResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

void EnsureGui() {
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "qb_bench";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }
}

// The print vouchers (group 印, period 1), the journal's selection of them
// and the default voucher format, written once.
Result<void> AddPrintVouchers(Db& db) {
    auto have = db.scalar(QStringLiteral("SELECT COUNT(*) FROM GLVchFilter WHERE FUID = ?"), {kJournalKey});
    if (have && have->toInt() == kPrintVouchers)
        return {};
    WriteTransaction tx(db);
    if (auto r = db.exec(QStringLiteral("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES ('印', 20)")); !r)
        return r.error();
    if (auto r = db.exec(QStringLiteral(
            "INSERT OR REPLACE INTO GLPrnFormat (FNote, fType, FID, FName, FDefaultID, FUnit, FW1, FW2, FW3, FW4, "
            "FW5, FW6, FW7, FLeftMargin, FRightMargin, FTopMargin, FBottomMargin, FHLine, FLinesPerNote, FH0, FH1, "
            "FH2, FH3, FEntryBorder, FFrameBorder, FPrintQty, FPrintFcy, FPrnAcctLevel, FIncludeObj, FCataID) "
            "VALUES (0, -1, 1, '新增格式', 1, 0, 1400, 2400, 800, 1400, 1200, 1400, 1400, 1440, 720, 720, 720, 450, "
            "5, 360, 360, 720, 360, 50, 30, 2, 2, -1, 1, -1)"));
        !r)
        return r.error();
    auto row = db.prepare(QStringLiteral(
        "INSERT INTO GLVch (FDate, FPeriod, FGroup, FNum, FEntryID, FPreparer, FPosted, FExp, FAcctID, FCyID, "
        "FExchRate, FFcyAmt, FDebit, FCredit, FSettleCode, FSettleNo, FModule, FSerialNum, FAttachment) "
        "VALUES ('2024-01-20', 1, '印', ?, ?, 'Manager', 0, ?, ?, 'RMB', 1, 0, ?, ?, '', '', '', ?, 2)"));
    if (!row)
        return row.error();
    for (int v = 1; v <= kPrintVouchers; ++v) {
        for (int e = 0; e < kPrintEntries; ++e) {
            const Money amount = Money::units(100 + v);
            const bool debit = e < kPrintEntries - 1;
            row->reset();
            row->bindAll({v, e, QStringLiteral("第%1笔费用报销，附发票和审批单").arg(e + 1), accountCode((v * 7 + e) % kAccounts),
                          debit ? amount : Money(), debit ? Money() : Money::units(4 * (100 + v)),
                          200000 + v});
            if (auto r = row->exec(); !r)
                return r.error();
        }
        if (auto r = db.exec(QStringLiteral("INSERT OR IGNORE INTO GLVchFilter (FUID, FPeriod, FGroup, FNum) "
                                            "VALUES (?, 1, '印', ?)"),
                             {kJournalKey, v});
            !r)
            return r.error();
    }
    return tx.commit();
}

void VoucherBatchPrint(benchmark::State& state) {
    EnsureGui();
    BigSet& set = BigSet::instance();
    set.logOnAndOpen(set.masterFile());
    Db& db = *db::CurrentDb();
    if (auto r = AddPrintVouchers(db); !r) {
        state.SkipWithError(qPrintable(r.error().text));
        return;
    }
    QTemporaryDir dir;
    const long before = ResidentKb();
    long peak = before;
    int pages = 0;
    for (auto _ : state) {
        BatchVoucherPrint batch(db);
        if (!batch.prepare(kJournalKey)) {
            state.SkipWithError("prepare");
            break;
        }
        if (state.range(0) == 0) {
            pages = batch.job().pageCount();
            for (int i = 0; i < pages; ++i) {
                benchmark::DoNotOptimize(batch.job().page(i).texts.size());
                if (i % 100 == 0)
                    peak = std::max(peak, ResidentKb());
            }
        } else {
            PrintPagesToPdf(batch.job(), dir.filePath(QStringLiteral("batch.pdf")), &pages);
        }
        peak = std::max(peak, ResidentKb());
    }
    state.counters["pages"] = pages;
    state.counters["rss_growth_kb"] = double(peak - before);
    admin::DetachAccountSet();
}
BENCHMARK(VoucherBatchPrint)->Arg(0)->Arg(1)->ArgName("pdf")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
