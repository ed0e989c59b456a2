// The open-item readers over one set: 200,000 open-item lines (180,000
// posted voucher lines and 20,000 opening rows) on 20 accounts, 5,000
// customers and 40,000 business numbers, made once per run the way the
// program makes a set (CreateAccountSet by the Manager, a real logon) and
// filled in bulk with the rows the voucher store, posting and the opening
// editor write.  Account 112201 holds 100,000 of the lines, 112202 20,000.
//
//   build/bench/qb_bench --benchmark_filter=OpenItems
//
// Reported per benchmark: milliseconds per run, the lines or rows it went
// through, and the peak memory before and after (flat when the readers
// stream); for the statement of all items its own peak as well (the peak
// is started anew before each run).  Targets: the automatic write-off
// under 3 s, the aging of 112201 in six groups under 1 s, the statement of
// all items under 4 s, the list of 112202 to its first screen under 0.5 s.

#include "bench/bench_set.h"
#include "common/app_session.h"
#include "contacts/openitems/aging.h"
#include "contacts/openitems/contact_balances.h"
#include "contacts/openitems/dlgListTrans.h"
#include "contacts/openitems/open_item_tables.h"
#include "contacts/openitems/statement_builder.h"
#include "db/current_db.h"
#include "db/scratch_db.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace {

using namespace qb;
using namespace qb::bench;

constexpr int kAccounts = 20;
constexpr int kCustomers = 5000;
constexpr int kBusinesses = 40000;
constexpr int kVoucherLines = 180000;
constexpr int kOpeningRows = 20000;

QString account(int i) {
    return QStringLiteral("1122%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

QString customer(int i) {
    return QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'));
}

class OpenItemSet {
public:
    static OpenItemSet& instance() {
        static OpenItemSet set;
        return set;
    }
    bool ok() const { return m_ok; }
    Db& temp() { return *m_temp; }
    double setUpPeakMb = 0;

private:
    OpenItemSet() {
        BenchHome& home = BenchHome::instance();
        const QString file = home.filePath(QStringLiteral("openitems.AIS"));
        home.createAndOpen(file, SetPlan{2024, 0});
        QElapsedTimer timer;
        timer.start();
        if (auto r = fill(*db::CurrentDb()); !r) {
            std::fprintf(stderr, "open-item set: %s\n", qPrintable(r.error().text));
            return;
        }
        std::fprintf(stderr, "open-item set: %d lines written in %.1f s\n", kVoucherLines + kOpeningRows,
                     timer.elapsed() / 1000.0);
        // The scratch database as the program opens it (its rollback
        // journal in memory).
        const QString folder = home.filePath(QStringLiteral("openitems_scratch"));
        if (!db::TempDb() && !(QDir().mkpath(folder) && db::OpenScratchDatabase(folder).ok()))
            return;
        m_temp = db::TempDb();
        if (!m_temp || !m_temp->tableExists(QStringLiteral("GLShowTrans")))
            return;
        setUpPeakMb = peakMegabytes();
        m_ok = true;
    }

    // Which account a business lives on: half of them on 112201, a tenth on
    // 112202, the rest spread.
    static int accountOf(int business) {
        const int slot = business % 100;
        if (slot < 55)
            return 0;
        if (slot < 66)
            return 1;
        return 2 + business % (kAccounts - 2);
    }

    static Result<void> fill(Db& db) {
        std::mt19937 random(20240601);
        WriteTransaction tx(db);
        if (!tx.active())
            return tx.beginError();
        if (auto r = db.exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FTrans) "
                             "VALUES ('1122', '应收账款', 1, 0, 'D', 1), ('1001', '现金', 1, 1, 'D', 0)");
            !r)
            return r.error();
        for (int a = 0; a < kAccounts; ++a)
            if (auto r = db.exec("INSERT INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, FCustomer, "
                                 "FTrans, FMutiCls) VALUES (?, ?, 2, 1, 'D', 1, 1, 1, 0)",
                                 {account(a), QStringLiteral("应收%1").arg(a)});
                !r)
                return r.error();
        auto obj = db.prepare("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, ?, ?, 1)");
        if (!obj)
            return obj.error();
        for (int c = 0; c < kCustomers; ++c) {
            obj->reset();
            obj->bindAll({customer(c), QStringLiteral("客户%1").arg(c)});
            if (auto r = obj->exec(); !r)
                return r.error();
        }
        (void)db.exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES ('记', 9)");
        // A posted voucher per open-item line: the line and its cash line.
        const QString user = common::CurrentSession.userName;
        auto entry = db.prepare(
            "INSERT INTO GLVch (FDate, FPeriod, FGroup, FNum, FEntryID, FPreparer, FPoster, FPosted, FDeleted, FExp, "
            "FAcctID, FClsID, FObjID, FCustID, FTransID, FCyID, FExchRate, FFcyAmt, FDebit, FCredit, FModule, "
            "FSerialNum, FAttachment, FDue) VALUES (?, ?, '记', ?, ?, ?, ?, 1, 0, ?, ?, ?, ?, ?, ?, 'RMB', 1, ?, ?, ?, "
            "'', ?, 1, 0)");
        if (!entry)
            return entry.error();
        std::uniform_int_distribution<int> cents(1, 500000);
        std::vector<int> numbers(13, 0);
        // Each business: a debit, then credits that settle it in about half
        // of the businesses.
        std::vector<Money> open(kBusinesses);
        for (int line = 0; line < kVoucherLines; ++line) {
            const int b = line % kBusinesses;
            const int period = 1 + (line * 12) / kVoucherLines;
            const int number = ++numbers[std::size_t(period)];
            Money debit, credit;
            if (open[std::size_t(b)].isZero()) {
                debit = Money::fromRaw(std::int64_t(cents(random)) * 100);
            } else if (line / kBusinesses % 2 == 1 || random() % 2 == 0) {
                credit = open[std::size_t(b)];  // settles
            } else {
                credit = Money::fromRaw(open[std::size_t(b)].raw() / 2);
            }
            open[std::size_t(b)] += debit - credit;
            const QString cust = customer(b % kCustomers);
            const QString trans = QStringLiteral("B%1").arg(b, 5, 10, QLatin1Char('0'));
            const QDate date(2024, period, 1 + line % 28);
            for (int e = 0; e < 2; ++e) {
                entry->reset();
                const bool item = e == 0;
                entry->bindAll({date, period, number, e, user, user, QStringLiteral("业务"),
                                item ? account(accountOf(b)) : QStringLiteral("1001"), item ? Value(1) : Value::null(),
                                item ? Value(cust) : Value::null(), item ? Value(cust) : Value::null(),
                                item ? Value(trans) : Value::null(), debit + credit, item ? debit : credit,
                                item ? credit : debit, line + 1});
                if (auto r = entry->exec(); !r)
                    return r.error();
            }
        }
        // Opening rows: one per business for the first 20,000, dated before the year.
        auto opening = db.prepare(
            "INSERT INTO GLTrans (FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, FCyID, FTransID, FDate, "
            "FSerialNum, FExp, FDebit, FCredit, FBal, FDue) VALUES (?, 1, ?, ?, '*', '*', 'RMB', ?, ?, 1, '期初', ?, 0, "
            "?, 0)");
        if (!opening)
            return opening.error();
        for (int b = 0; b < kOpeningRows; ++b) {
            const Money amount = Money::fromRaw(std::int64_t(cents(random)) * 100);
            opening->reset();
            opening->bindAll({account(accountOf(b)), customer(b % kCustomers), customer(b % kCustomers),
                              QStringLiteral("B%1").arg(b, 5, 10, QLatin1Char('0')), QDate(2023, 12, 31), amount,
                              amount});
            if (auto r = opening->exec(); !r)
                return r.error();
        }
        (void)db.exec("UPDATE GLPref SET FCurrPeriod = 12, FClosed = 1");
        return tx.commit();
    }

    Db* m_temp = nullptr;
    bool m_ok = false;
};

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void OpenItemsAutomaticWriteOff(benchmark::State& state) {
    OpenItemSet& set = OpenItemSet::instance();
    if (!set.ok()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    Db& db = *db::CurrentDb();
    double total = 0;
    std::int64_t marked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        (void)db.exec("UPDATE GLVch SET FDue = 0");
        (void)db.exec("UPDATE GLTrans SET FDue = 0");
        state.ResumeTiming();
        const auto t0 = Clock::now();
        auto r = contacts::RunAutomaticWriteOff(db);
        total += ms(Clock::now() - t0);
        if (!r || !*r) {
            state.SkipWithError("the write-off failed");
            return;
        }
    }
    marked = db.scalar("SELECT COUNT(*) FROM GLVch WHERE FDue <> 0")->toInt() +
             db.scalar("SELECT COUNT(*) FROM GLTrans WHERE FDue <> 0")->toInt();
    state.counters["ms"] = total / double(state.iterations());
    state.counters["lines_marked"] = double(marked);
    state.counters["peak_MB_before"] = set.setUpPeakMb;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(OpenItemsAutomaticWriteOff)->Unit(benchmark::kMillisecond)->Iterations(3);

contacts::AgingFilter sixGroups() {
    contacts::AgingFilter f;
    f.acct = account(0);
    f.cutoff = QDate(2024, 12, 31);
    f.currency = QStringLiteral("RMB");
    contacts::AgingTexts titles, days = {QStringLiteral("30"), QStringLiteral("60"), QStringLiteral("90"),
                                         QStringLiteral("180"), QStringLiteral("360"), QStringLiteral("...")};
    contacts::RecomputeAgingTitles(titles, days);
    f.groups = *contacts::ReadAgingGroups(titles, days);
    return f;
}

void OpenItemsAgingOfOneAccount(benchmark::State& state) {
    OpenItemSet& set = OpenItemSet::instance();
    if (!set.ok()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    Db& db = *db::CurrentDb();
    (void)db.exec("UPDATE GLVch SET FDue = 0");
    (void)db.exec("UPDATE GLTrans SET FDue = 0");
    const contacts::AgingFilter f = sixGroups();
    contacts::AgingReport report;
    for (auto _ : state) {
        if (auto r = report.build(db, set.temp(), 5, f); !r) {
            state.SkipWithError(qPrintable(r.error().text));
            return;
        }
        for (int i = 0; i < report.bodyRows() && i < 40; ++i)
            benchmark::DoNotOptimize(report.bodyCells(i));
    }
    state.counters["lines"] = report.lineCount();
    state.counters["rows"] = report.bodyRows();
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(OpenItemsAgingOfOneAccount)->Unit(benchmark::kMillisecond)->Iterations(3);

void OpenItemsStatementOfAllItems(benchmark::State& state) {
    OpenItemSet& set = OpenItemSet::instance();
    if (!set.ok()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    Db& db = *db::CurrentDb();
    contacts::StatementFilter f;
    f.closeDate = QDate(2024, 12, 31);
    contacts::StatementBuild built;
    double runPeak = 0, firstRss = 0, lastRss = 0;
    for (auto _ : state) {
        resetPeak();
        auto r = contacts::BuildContactStatement(db, set.temp(), 6, f);
        if (!r) {
            state.SkipWithError(qPrintable(r.error().text));
            return;
        }
        built = *r;
        runPeak = std::max(runPeak, procMegabytes("VmHWM"));
        lastRss = procMegabytes("VmRSS");
        if (firstRss == 0)
            firstRss = lastRss;
    }
    state.counters["items"] = built.items;
    state.counters["lines"] = built.lines;
    // The statement's own peak (started anew before each run), and how
    // much the process kept after the last run beyond the first.
    state.counters["run_peak_MB"] = runPeak;
    state.counters["rss_growth_MB"] = lastRss - firstRss;
    state.counters["peak_MB_before"] = set.setUpPeakMb;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(OpenItemsStatementOfAllItems)->Unit(benchmark::kMillisecond)->Iterations(3);

void OpenItemsListToFirstScreen(benchmark::State& state) {
    OpenItemSet& set = OpenItemSet::instance();
    if (!set.ok()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    Db& db = *db::CurrentDb();
    int rows = 0;
    for (auto _ : state) {
        contacts::dlgListTrans list(db, set.temp());
        list.AcctID = account(1);
        list.CyID = QStringLiteral("RMB");
        list.ClassID = 1;
        list.firstActivation();
        // The first screen: the heading and 30 lines asked for by the grid.
        for (int r = 1; r <= 31; ++r)
            benchmark::DoNotOptimize(list.ldg->rowCells(r));
        rows = list.list().count();
    }
    state.counters["lines"] = rows;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(OpenItemsListToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
