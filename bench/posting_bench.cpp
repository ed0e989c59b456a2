// Posting a large period and reading its trial balance, side by side with
// ledger-cli on the same books.
//
// The books come from ../shared/bench/gen_books.py (100,000 vouchers of 2 to
// 4 entries over 1,000 three-level accounts, all in period 1): its CSV goes
// into a set made by CreateAccountSet through ImportEntriesCsv (what
// `qbtool import-entries` does), its journal to `ledger -f ... bal` when
// Debian's `ledger` package is installed (apt-get install -y ledger).
// Set QB_GEN_BOOKS to the script when it lies elsewhere.
//
//   build/bench/qb_bench --benchmark_filter=Posting
//
// Reported: entries per second of the posting run, the trial balance of
// first-level accounts from GLBal, ledger's time on the same journal, and
// the process's peak memory.

#include "admin/account_register.h"
#include "admin/account_set.h"
#include "admin/create_account_set.h"
#include "admin/manager_db.h"
#include "books/trial_balance_book.h"
#include "common/app_session.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/schema/template.h"
#include "modules/module_list.h"
#include "period/entries_import.h"
#include "period/posting_run.h"
#include "platform/sql/db.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sys/resource.h>

namespace {

using namespace qb;

constexpr int kVouchers = 100000;
constexpr int kAccounts = 1000;

class Books {
public:
    static Books& instance() {
        static Books books;
        return books;
    }
    bool ok() const { return m_ok; }
    QString master() const { return m_dir.filePath(QStringLiteral("books.AIS")); }
    QString work() const { return m_dir.filePath(QStringLiteral("work.AIS")); }
    QString journal() const { return m_dir.filePath(QStringLiteral("books.journal")); }

private:
    Books() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "qb_bench";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        qputenv("QUILLBOOK_HOME", (m_dir.path() + "/home/").toUtf8());
        qputenv("QUILLBOOK_CONFIG", (m_dir.path() + "/config/").toUtf8());
        QDir(m_dir.path()).mkpath("home");
        QDir(m_dir.path()).mkpath("config");
        QString script = qEnvironmentVariable("QB_GEN_BOOKS");
        // Beside the repository, or beside the folder of work trees.
        for (const char* where : {QB_SOURCE_DIR "/../shared/bench/gen_books.py",
                                  QB_SOURCE_DIR "/../../shared/bench/gen_books.py"}) {
            if (script.isEmpty() && QFile::exists(QString::fromUtf8(where)))
                script = QString::fromUtf8(where);
        }
        const QString out = m_dir.filePath(QStringLiteral("books"));
        if (QProcess::execute(QStringLiteral("python3"), {script, QString::number(kVouchers),
                                                           QString::number(kAccounts), out, QStringLiteral("1")}) != 0) {
            std::fprintf(stderr, "gen_books.py failed: %s\n", qPrintable(script));
            return;
        }
        modules::RegisterModules();
        (void)admin::OpenManagerDb();
        (void)admin::EnsureRegisterLocation();
        // The creator and the user who opens: the manager database's Manager.
        if (auto manager = admin::OpenManagerDatabase()) {
            if (auto q = (*manager)->prepare(QStringLiteral("SELECT FUser, FbinPID FROM SysUsers WHERE FUser = ?"))) {
                q->bind(1, QStringLiteral("Manager"));
                if (q->next().valueOr(false)) {
                    common::CurrentSession.userName = q->getText(0);
                    common::CurrentSession.FbinPID = q->value(1).toBlob();
                }
            }
        }
        admin::NewAccountSetPlan plan;
        plan.company = QStringLiteral("基准公司");
        plan.presetChart = -1;
        plan.baseCyID = "RMB";
        plan.baseCyName = QStringLiteral("人民币");
        plan.codeLevels = 3;
        plan.levelLengths = {4, 2, 2};
        plan.startYear = 2026;
        plan.startPeriod = 1;
        (void)db::EnsureTemplateAccountSet();
        if (!admin::CreateAccountSet(master(), plan, false) || !admin::OpenAccountSet(master(), false)) {
            std::fprintf(stderr, "cannot make the set\n");
            return;
        }
        auto imported = period::ImportEntriesCsv(*db::CurrentDb(), out + ".csv", QStringLiteral("Manager"));
        if (!imported)
            std::fprintf(stderr, "import: %s\n", qPrintable(imported.error().text));
        m_ok = imported.ok();
        admin::DetachAccountSet();
    }

    QTemporaryDir m_dir;
    bool m_ok = false;
};

double peakMegabytes() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_maxrss) / 1024.0;
}

// The trial balance window's query: first-level accounts, all currencies in
// base currency, no item.
std::pair<Money, Money> TrialBalance(Db& db) {
    db::AccountSetCalendar calendar(db);
    books::TrialBalanceSettings s;
    s.period = 1;
    s.acctLevel = 1;
    s.composite = true;
    books::TrialBalanceBook book;
    if (!book.query(db, calendar, s))
        return {};
    return {book.totals()[2], book.totals()[3]};
}

void PostingAndTrialBalance(benchmark::State& state) {
    Books& books = Books::instance();
    if (!books.ok()) {
        state.SkipWithError("the books could not be made (python3 and gen_books.py needed)");
        return;
    }
    double postSeconds = 0, trialSeconds = 0;
    int entries = 0;
    std::pair<Money, Money> totals;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(books.work());
        QFile::copy(books.master(), books.work());
        if (!admin::OpenAccountSet(books.work(), false)) {
            state.SkipWithError("cannot open the set");
            return;
        }
        Db& db = *db::CurrentDb();
        period::PostingRequest request;
        request.gapRule = period::GapRule::Allow;
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const period::PostingResult r = period::RunPosting(db, request);
        postSeconds += double(t.nsecsElapsed()) / 1e9;
        t.restart();
        totals = TrialBalance(db);
        trialSeconds += double(t.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        entries = r.totals.postedEntries;
        if (r.outcome != period::PostingOutcome::Posted)
            state.SkipWithError("the run did not post");
        admin::DetachAccountSet();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["entries"] = entries;
    state.counters["entries_per_s"] = entries / (postSeconds / n);
    state.counters["post_ms"] = postSeconds / n * 1000;
    state.counters["trial_ms"] = trialSeconds / n * 1000;
    state.counters["debit_total"] = totals.first.toDouble();
    state.counters["credit_total"] = totals.second.toDouble();
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(PostingAndTrialBalance)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// ledger-cli's balance of the same journal, timed as a child process.
void LedgerBalanceSameBooks(benchmark::State& state) {
    Books& books = Books::instance();
    if (!books.ok() || QProcess::execute(QStringLiteral("ledger"), {QStringLiteral("--version")}) != 0) {
        state.SkipWithError("ledger not installed (apt-get install -y ledger)");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("ledger"), {QStringLiteral("-f"), books.journal(), QStringLiteral("bal")});
        p.waitForFinished(-1);
        benchmark::DoNotOptimize(p.readAllStandardOutput());
    }
}
BENCHMARK(LedgerBalanceSameBooks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
