// Data exchange on a set of 20,000 five-entry vouchers (100,000 entries,
// 200 accounts, periods 1 to 10 of 2024), made the way the program makes a
// set and filled in bulk with the rows a voucher save writes:
//
//  - StdVoucherExport: the standard voucher file of all 100,000 entries
//    (target: under 3 s);
//  - StdVoucherImport: that file read into an empty set with the same chart
//    (target: under 10 s);
//  - SetVoucherImport: the 20,000 vouchers from the filled set into the
//    empty one (target: under 10 s);
//  - InterfaceExport: the interface files of the filled set (100,000
//    voucher entries) (target: under 5 s);
//  - InterfaceImport: a new set built from those files (target: under
//    15 s), with the peak memory of the process;
//  - LargestSheetImage: a report image of 65,535 rows by 702 columns with
//    one cell read into a sheet, with the memory it took (a sheet keeps
//    only the cells it has).
//
//   build/bench/qb_bench --benchmark_filter='StdVoucher|SetVoucher|Interface|LargestSheet'

#include "bench/bench_set.h"

#include "admin/account_set.h"
#include "db/current_db.h"
#include "exchange/interface_files.h"
#include "exchange/interface_import.h"
#include "exchange/set_voucher_import.h"
#include "exchange/source_set.h"
#include "exchange/std_voucher_file.h"
#include "platform/formula/formula.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/sql/db.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <random>
#include <sys/resource.h>

namespace {

using namespace qb;
using namespace qb::bench;

// Every check in this file compares with kVouchers * kPerVoucher, 20,000 x 5 = 100,000 entries, so
// changing either constant moves the checks with the data.
constexpr int kVouchers = 20000;
constexpr int kPerVoucher = 5;
constexpr int kChart = 200;

// Account codes run from 7001 to 7200 for i from 0 to kChart - 1. AddChart and AddVouchers both go
// through here, so each entry refers to an account that exists.
QString code(int i) { return QString::number(7001 + i); }

// Puts the accounts and the voucher group into the current set in one transaction. Any failing
// statement returns its error before the commit is reached.
Result<void> AddChart(Db& db) {
    WriteTransaction tx(db);
    auto account = db.prepare("INSERT INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FDeleted, FMutiCls) "
                              "VALUES (?, ?, 1, 1, 1, 0, 0)");
    if (!account)
        return account.error();
    for (int i = 0; i < kChart; ++i) {
        account->reset();
        account->bindAll({code(i), QStringLiteral("科目%1").arg(i)});
        if (auto r = account->exec(); !r)
            return r.error();
    }
    // The vouchers made later all carry this group. OR IGNORE keeps a row the new set may already
    // have.
    if (auto r = db.exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES ('记', 9)"); !r)
        return r.error();
    return tx.commit();
}

// Needs the chart from AddChart in the same set, since it picks its account codes from it. The
// generator has a fixed seed, so repeated runs with the same build fill the set with the same
// amounts and accounts.
Result<void> AddVouchers(Db& db) {
    std::mt19937 random(74);
    std::uniform_int_distribution<int> pick(0, kChart - 1), cents(1, 1000000);
    WriteTransaction tx(db);
    auto entry = db.prepare(
        "INSERT INTO GLVch (FDate, FPeriod, FGroup, FNum, FEntryID, FPreparer, FPosted, FExp, FAcctID, FCyID, "
        "FExchRate, FFcyAmt, FDebit, FCredit, FSettleCode, FSettleNo, FModule, FSerialNum, FAttachment) "
        "VALUES (?, ?, '记', ?, ?, 'Manager', 0, '摘要', ?, 'RMB', 1, ?, ?, ?, '', '', '', ?, 1)");
    if (!entry)
        return entry.error();
    for (int v = 0; v < kVouchers; ++v) {
        const int period = 1 + v % 10;
        // Balances each voucher: entry 0 debits four times the amount and entries 1 to 4 credit it
        // once each. With a raw amount of 2,500 the debit is 10,000 and the credits are 4 x 2,500.
        const Money amount = Money::fromRaw(std::int64_t(cents(random)) * 100);
        for (int e = 0; e < kPerVoucher; ++e) {
            const Money debit = e == 0 ? Money::fromRaw(amount.raw() * (kPerVoucher - 1)) : Money();
            const Money credit = e == 0 ? Money() : amount;
            entry->reset();
            // Period and number together identify a voucher within the group: v = 0 to 9 give
            // number 1 in periods 1 to 10, v = 10 gives number 2 in period 1, and so on up to
            // 2,000 per period. All five entries of a voucher share the serial number v + 1.
            entry->bindAll({QDate(2024, period, 12), period, v / 10 + 1, e, code(pick(random)),
                            e == 0 ? debit : credit, debit, credit, v + 1});
            if (auto r = entry->exec(); !r)
                return r.error();
        }
    }
    return tx.commit();
}

// Holds the paths of two sets, made on first use and shared by the benchmarks here. Benchmarks
// open the filled set only to read from it and import into copies, so neither file changes between
// runs.
struct ExchangeSets {
    QString filled, empty;
    static ExchangeSets& instance() {
        static ExchangeSets s;
        return s;
    }
    ExchangeSets() {
        BenchHome& home = BenchHome::instance();
        empty = home.filePath(QStringLiteral("xchg-empty.AIS"));
        filled = home.filePath(QStringLiteral("xchg-filled.AIS"));
        home.createAndOpen(empty, SetPlan{2024, 0});
        if (auto r = AddChart(*db::CurrentDb()); !r)
            home.giveUp(qPrintable(r.error().text));
        // The copy is made from the file on disk, so the set is detached first. Taking it after
        // AddChart gives both sets the same 200 accounts, which the imported entries refer to.
        admin::DetachAccountSet();
        QFile::copy(empty, filled);
        home.logOnAndOpen(filled);
        if (auto r = AddVouchers(*db::CurrentDb()); !r)
            home.giveUp(qPrintable(r.error().text));
        // Leaves no set open; each benchmark opens the one it needs and detaches it at the end.
        admin::DetachAccountSet();
    }
    QString file() const { return BenchHome::instance().filePath(QStringLiteral("XCHG.DBF")); }
    // Used for writing and for reading, so both sides agree on folder and file name. The vouchers
    // are dated the 12th of January to October, all inside the range, and unposted ones are not
    // singled out.
    exchange::VoucherFileChoice choice() const {
        exchange::VoucherFileChoice c;
        c.startDate = QDate(2024, 1, 1);
        c.endDate = QDate(2024, 12, 31);
        c.all = true;
        c.unpostedOnly = false;
        c.folder = QFileInfo(file()).absolutePath();
        c.fileName = QFileInfo(file()).fileName();
        return c;
    }
    // Detaches first because the working copy of an earlier iteration may still be open. The old
    // file has to go as well: QFile::copy does not overwrite an existing file.
    void openEmptyCopy() {
        const QString work = BenchHome::instance().filePath(QStringLiteral("xchg-work.AIS"));
        admin::DetachAccountSet();
        QFile::remove(work);
        QFile::copy(empty, work);
        BenchHome::instance().logOnAndOpen(work);
    }
};

void StdVoucherExport(benchmark::State& state) {
    ExchangeSets& sets = ExchangeSets::instance();
    BenchHome::instance().logOnAndOpen(sets.filled);
    for (auto _ : state) {
        // The writer's result is compared with the number of entries, so a partial file counts as
        // a failure too.
        if (exchange::WriteStdVoucherFile(*db::CurrentDb(), sets.choice(), false) != kVouchers * kPerVoucher)
            state.SkipWithError("export failed");
    }
    admin::DetachAccountSet();
}

void StdVoucherImport(benchmark::State& state) {
    ExchangeSets& sets = ExchangeSets::instance();
    // The file is there if StdVoucherExport ran before. When a filter leaves that benchmark out,
    // it is written here, ahead of the timed loop.
    if (!QFile::exists(sets.file())) {
        BenchHome::instance().logOnAndOpen(sets.filled);
        exchange::WriteStdVoucherFile(*db::CurrentDb(), sets.choice(), false);
    }
    for (auto _ : state) {
        // Every iteration imports into a fresh copy, otherwise the vouchers of the last one would
        // already be there. The copying and the logon stay out of the time.
        state.PauseTiming();
        sets.openEmptyCopy();
        state.ResumeTiming();
        if (!exchange::ReadStdVoucherFile(*db::CurrentDb(), sets.choice()))
            state.SkipWithError("import failed");
    }
    // Counts in the working copy of the last iteration, which is still open. A failed query gives
    // 0 and so also fails the check.
    if (db::CurrentDb()->scalar("SELECT COUNT(*) FROM GLVch").valueOr(Value(0)).toInt() != kVouchers * kPerVoucher)
        state.SkipWithError("not every entry arrived");
    admin::DetachAccountSet();
}

void SetVoucherImport(benchmark::State& state) {
    ExchangeSets& sets = ExchangeSets::instance();
    // The import asks its questions through these callbacks. Fixed answers let it run without a
    // user: the whole of 2024, all vouchers, and yes to whatever is asked after that.
    exchange::SetSourcePasswordAsker([](const QString&) { return std::optional<QString>(QString()); });
    exchange::SetSetVoucherDialogs(
        [](Db&, const QStringList&, exchange::SetVoucherRange& r) {
            r.startDate = QDate(2024, 1, 1);
            r.endDate = QDate(2024, 12, 31);
            r.which = exchange::SetVoucherRange::All;
            return true;
        },
        [](const QString&) { return QStringLiteral("YesToAll"); });
    for (auto _ : state) {
        state.PauseTiming();
        sets.openEmptyCopy();
        state.ResumeTiming();
        // The target is the current set, the fresh copy; the source is named by its path and is
        // not made current here.
        if (!exchange::ImportVouchersFromSet(*db::CurrentDb(), sets.filled))
            state.SkipWithError("import failed");
    }
    if (db::CurrentDb()->scalar("SELECT COUNT(*) FROM GLVch").valueOr(Value(0)).toInt() != kVouchers * kPerVoucher)
        state.SkipWithError("not every entry arrived");
    admin::DetachAccountSet();
    // Empty callbacks replace the fixed answers, so they do not stay in force for benchmarks that
    // run later in the same process.
    exchange::SetSetVoucherDialogs({}, {});
    exchange::SetSourcePasswordAsker({});
}

// The peak resident memory of the process so far, in MB.
double PeakMegabytes() {
    // Linux gives ru_maxrss in kilobytes, hence the division by 1024. It is a high-water mark: it
    // never falls when memory is freed.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The order of the paths matters: callers take files[0] to be def.ini and remove it before an
// export. The folder is created if it is not there yet.
exchange::InterfaceFiles InterfaceFilesIn(const QString& dir) {
    QDir().mkpath(dir);
    return {QDir(dir).filePath("def.ini"), QDir(dir).filePath("account.dat"), QDir(dir).filePath("cy.dat"),
            QDir(dir).filePath("voucher.dat"), QDir(dir).filePath("bal.dat")};
}

void InterfaceExport(benchmark::State& state) {
    ExchangeSets& sets = ExchangeSets::instance();
    BenchHome::instance().logOnAndOpen(sets.filled);
    const exchange::InterfaceFiles files = InterfaceFilesIn(BenchHome::instance().filePath(QStringLiteral("iface")));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(files[0]);
        state.ResumeTiming();
        if (!exchange::SaveFormatSetting(*db::CurrentDb(), files))
            state.SkipWithError("export failed");
    }
    admin::DetachAccountSet();
}

// Writes its own interface files into a separate folder before timing starts, so it does not
// depend on InterfaceExport having run.
void InterfaceImport(benchmark::State& state) {
    ExchangeSets& sets = ExchangeSets::instance();
    const exchange::InterfaceFiles files = InterfaceFilesIn(BenchHome::instance().filePath(QStringLiteral("iface-in")));
    BenchHome::instance().logOnAndOpen(sets.filled);
    QFile::remove(files[0]);
    if (!exchange::SaveFormatSetting(*db::CurrentDb(), files))
        state.SkipWithError("export failed");
    admin::DetachAccountSet();
    const QString built = BenchHome::instance().filePath(QStringLiteral("xchg-built.AIS"));
    for (auto _ : state) {
        state.PauseTiming();
        // From the second iteration on, the set built before may still be open; it is detached and
        // its file removed so that each import builds from nothing.
        admin::DetachAccountSet();
        QFile::remove(built);
        state.ResumeTiming();
        if (!exchange::GetFormatSetting(built, files))
            state.SkipWithError("import failed");
    }
    // Relies on GetFormatSetting leaving the set it built as the current one; the filled set was
    // detached before the loop.
    if (db::CurrentDb()->scalar("SELECT COUNT(*) FROM GLVch").valueOr(Value(0)).toInt() != kVouchers * kPerVoucher)
        state.SkipWithError("not every entry arrived");
    state.counters["peak_MB"] = PeakMegabytes();
    admin::DetachAccountSet();
}

void LargestSheetImage(benchmark::State& state) {
    QByteArray image;
    {
        // The inner scope frees this sheet before loading is measured. Only the cell in the last
        // row and column is filled, the corner that stretches the sheet to its full size.
        spreadsheet::Sheet s;
        s.setRowCount(formula::kMaxRows);
        s.setColCount(formula::kMaxColumns);
        s.setCellFormula(formula::kMaxRows, formula::kMaxColumns, QStringLiteral("x"));
        image = s.image();
    }
    // Growth is counted from the peak reached so far, not from the memory in use now. A load that
    // fits below an earlier peak shows as 0.
    const double before = PeakMegabytes();
    for (auto _ : state) {
        spreadsheet::Sheet loaded;
        if (!loaded.loadImage(image) || loaded.cellFormula(formula::kMaxRows, formula::kMaxColumns) != QLatin1String("x"))
            state.SkipWithError("image not read");
    }
    state.counters["image_bytes"] = double(image.size());
    state.counters["peak_growth_MB"] = PeakMegabytes() - before;
}

}  // namespace

// Benchmarks in a file run in the order of registration. With InterfaceImport first, the others
// here cannot raise the process peak it reports; StdVoucherExport before StdVoucherImport leaves
// the file the import reads.
BENCHMARK(InterfaceImport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LargestSheetImage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(InterfaceExport)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(StdVoucherExport)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(StdVoucherImport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SetVoucherImport)->Unit(benchmark::kMillisecond)->Iterations(1);
