#pragma once
// The large set the detail-ledger benchmarks share: 1,000,000 entries from
// the posting benchmark's generator (../shared/bench/gen_books.py) over
// twelve periods, periods 1 to 11 posted, 12 left unposted.  One bank
// account carries a tenth of the entries (about 100,000), another account
// 100.  Made once per benchmark run, on first use.

#include "admin/account_register.h"
#include "admin/account_set.h"
#include "admin/create_account_set.h"
#include "admin/manager_db.h"
#include "books/ledger_helpers.h"
#include "books/subledger_generator.h"
#include "books/subledger_tables.h"
#include "common/app_session.h"
#include "db/current_db.h"
#include "db/schema/template.h"
#include "modules/module_list.h"
#include "period/entries_import.h"
#include "period/posting_run.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sys/resource.h>


namespace qb::bench {

inline constexpr int kVouchers = 333334;  // 2 to 4 entries each: about 1,000,000 entries
inline constexpr int kAccounts = 1000;
inline const QString kBank = QStringLiteral("10029901");
inline const QString kSmall = QStringLiteral("10029902");

inline double peakMegabytes() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_maxrss) / 1024.0;
}

class MillionSet {
public:
    static MillionSet& instance() {
        static MillionSet set;
        return set;
    }
    bool ok() const { return m_ok; }
    Db* scratch() const { return m_scratch.get(); }
    double setUpPeakMb = 0;
    long long entries = 0;

private:
    MillionSet() {
        if (!QCoreApplication::instance()) {
            // Widgets, for the ledger window's benchmark; no screen needed.
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "qb_bench";
            static char* argv[] = {name, nullptr};
            static QApplication app(argc, argv);
        }
        qputenv("QUILLBOOK_HOME", (m_dir.path() + "/home/").toUtf8());
        qputenv("QUILLBOOK_CONFIG", (m_dir.path() + "/config/").toUtf8());
        QDir(m_dir.path()).mkpath("home");
        QDir(m_dir.path()).mkpath("config");
        QString script = qEnvironmentVariable("QB_GEN_BOOKS");
        for (const char* where : {QB_SOURCE_DIR "/../shared/bench/gen_books.py",
                                  QB_SOURCE_DIR "/../../shared/bench/gen_books.py"}) {
            if (script.isEmpty() && QFile::exists(QString::fromUtf8(where)))
                script = QString::fromUtf8(where);
        }
        const QString out = m_dir.filePath(QStringLiteral("books"));
        if (QProcess::execute(QStringLiteral("python3"), {script, QString::number(kVouchers),
                                                           QString::number(kAccounts), out}) != 0) {
            std::fprintf(stderr, "gen_books.py failed: %s\n", qPrintable(script));
            return;
        }
        modules::RegisterModules();
        (void)admin::OpenManagerDb();
        (void)admin::EnsureRegisterLocation();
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
        const QString file = m_dir.filePath(QStringLiteral("million.AIS"));
        (void)db::EnsureTemplateAccountSet();
        if (!admin::CreateAccountSet(file, plan, false) || !admin::OpenAccountSet(file, false)) {
            std::fprintf(stderr, "cannot make the set\n");
            return;
        }
        Db& db = *db::CurrentDb();
        auto imported = period::ImportEntriesCsv(db, out + ".csv", QStringLiteral("Manager"));
        if (!imported) {
            std::fprintf(stderr, "import: %s\n", qPrintable(imported.error().text));
            return;
        }
        // A bank account with a tenth of the entries and a small account.
        for (const QString& code : {kBank, kSmall})
            (void)db.exec(QStringLiteral("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, "
                                         "FGroup, FJrnl, FBank) VALUES (?, ?, 3, 1, 'D', 101, 1, 1)"),
                          {code, code});
        (void)db.exec(QStringLiteral("INSERT OR IGNORE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup) "
                                     "VALUES ('100299', '100299', 2, 0, 'D', 101)"));
        (void)db.exec(QStringLiteral("UPDATE GLVch SET FAcctID = ? WHERE FID % 10 = 0"), {kBank});
        (void)db.exec(QStringLiteral("UPDATE GLVch SET FAcctID = ? WHERE FID IN (SELECT FID FROM GLVch WHERE "
                                     "FID % 10 = 5 ORDER BY FID LIMIT 100)"),
                      {kSmall});
        (void)db.exec(QStringLiteral("UPDATE GLPref SET fCheckVch = 0"));
        entries = db.scalar(QStringLiteral("SELECT COUNT(*) FROM GLVch"))->toInt();
        for (int p = 1; p <= 11; ++p) {
            (void)db.exec(QStringLiteral("UPDATE GLPref SET FCurrPeriod = ?"), {p});
            period::PostingRequest request;
            request.gapRule = period::GapRule::Allow;
            if (period::RunPosting(db, request).outcome != period::PostingOutcome::Posted)
                std::fprintf(stderr, "posting period %d failed\n", p);
        }
        (void)db.exec(QStringLiteral("UPDATE GLPref SET FCurrPeriod = 12"));
        auto scratch = Db::open(m_dir.filePath(QStringLiteral("PlumeTempDB.dat")),
                                Db::Options{Db::Mode::Create, true, 5000});
        if (!scratch || !books::EnsureSubLedgerTables(**scratch)) {
            std::fprintf(stderr, "cannot make the scratch database\n");
            return;
        }
        m_scratch = std::move(*scratch);
        (void)books::RebuildAcctIDList(db);
        setUpPeakMb = peakMegabytes();
        m_ok = true;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Db> m_scratch;
    bool m_ok = false;
};

}  // namespace qb::bench
