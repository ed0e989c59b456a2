#pragma once
// What every generated benchmark set shares, written once: one data and
// config folder for the whole run (so sets made by different benchmarks of
// one run see one manager database), the modules, the template, the
// manager database's Manager logging on for real, CreateAccountSet with one
// plan, and the shared book generator (../shared/bench/gen_books.py, the
// same books ledger-cli is fed) imported the way `qbtool import-entries`
// imports.  The sets themselves (big_set.h, million_set.h, the posting
// benchmark's) only say what goes into them.
//
// The application object is a QApplication on the offscreen platform
// unless another platform is asked for: the window benchmarks need widgets,
// and whichever set is made first decides the application object.

#include "admin/account_register.h"
#include "admin/account_set.h"
#include "admin/create_account_set.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "common/app_session.h"
#include "common/silent_ui_service.h"
#include "db/current_db.h"
#include "db/schema/template.h"
#include "modules/module_list.h"
#include "period/entries_import.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace qb::bench {

// Answers every box with its default button and keeps the last prompt, so a
// failed set-up can say why.
class BenchUi : public common::SilentUiService {
public:
    int messageBox(const QString& prompt, int style, const QString& title) override {
        last = prompt;
        return SilentUiService::messageBox(prompt, style, title);
    }

    QString last;
};

inline double peakMegabytes() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_maxrss) / 1024.0;
}

// The process's resident peak ("VmHWM") or size now ("VmRSS") in megabytes,
// from /proc; 0 where it cannot be read.
inline double procMegabytes(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Starts a new resident peak, so that a run's own peak is measured rather
// than the making of the set.
inline void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The plan of every generated set: three code levels 4/2/2, base currency
// RMB, starting in period 1 of `startYear`.
struct SetPlan {
    int startYear = 2026;
    int presetChart = -1;  // as NewAccountSetPlan: -1 preset chart, 0 special accounts only
};

class BenchHome {
public:
    static BenchHome& instance() {
        static BenchHome home;
        return home;
    }

    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    BenchUi& ui() { return m_ui; }

    [[noreturn]] void giveUp(const char* what) const {
        std::fprintf(stderr, "bench set: %s: %s %s\n", what, qPrintable(m_ui.last), qPrintable(CurrentError().text));
        std::abort();
    }

    // The manager database's Manager logs on to `file` and opens it; a set
    // that cannot be opened ends the run, as every benchmark needs it.
    void logOnAndOpen(const QString& file) {
        admin::LogonAttempts attempts;
        if (attempts.verify(file, QStringLiteral("Manager"), QString()) != admin::LogonOutcome::Accepted)
            giveUp("logon");
        admin::ApplyVerifiedUser(attempts.user());
        if (!admin::OpenAccountSet(file, false)) giveUp("open");
    }

    // A new set at `file`, made by the Manager as the wizard makes it, then
    // logged on to and open.
    void createAndOpen(const QString& file, const SetPlan& p = {}) {
        admin::VerifiedUser manager;
        if (!admin::ReadVerifiedUser(*admin::ManagerDb(), QStringLiteral("Manager"), &manager))
            giveUp("manager user");
        admin::ApplyVerifiedUser(manager);
        admin::NewAccountSetPlan plan;
        plan.company = QStringLiteral("基准公司");
        plan.presetChart = p.presetChart;
        plan.baseCyID = "RMB";
        plan.baseCyName = QStringLiteral("人民币");
        plan.codeLevels = 3;
        plan.levelLengths = {4, 2, 2};
        plan.startYear = p.startYear;
        plan.startPeriod = 1;
        if (!admin::CreateAccountSet(file, plan, false)) giveUp("create");
        logOnAndOpen(file);
    }

    // A set `name`.AIS made by createAndOpen and filled by the shared
    // generator: `vouchers` vouchers of 2 to 4 entries over `accounts`
    // detail accounts, spread over twelve periods or all in period 1
    // (`months` 1), imported as unposted vouchers; the same books as a
    // journal in `name`.journal.  Left open.  False (with a line on
    // stderr) when python3 or the script is missing: the benchmarks that
    // need it skip.
    bool createGeneratedSet(const QString& name, int vouchers, int accounts, int months) {
        const QString script = generatorScript();
        const QString out = filePath(name);
        if (QProcess::execute(QStringLiteral("python3"), {script, QString::number(vouchers), QString::number(accounts),
                                                           out, QString::number(months)}) != 0) {
            std::fprintf(stderr, "gen_books.py failed: %s\n", qPrintable(script));
            return false;
        }
        if (!spreadNumbersOverGroups(out + QStringLiteral(".csv"))) {
            std::fprintf(stderr, "cannot rewrite %s.csv\n", qPrintable(out));
            return false;
        }
        createAndOpen(out + QStringLiteral(".AIS"));
        auto imported = period::ImportEntriesCsv(*db::CurrentDb(), out + QStringLiteral(".csv"),
                                                 common::CurrentSession.userName);
        if (!imported) {
            std::fprintf(stderr, "import: %s\n", qPrintable(imported.error().text));
            return false;
        }
        return true;
    }

    // Voucher numbers are 16-bit: the generator numbers a period's vouchers
    // 1, 2, ... in one group, so a period of more than 32,767 vouchers goes
    // on in the groups 收, 付 and 转 from 1 again.  Same vouchers, same
    // entries.
    // The shared book generator: $QB_GEN_BOOKS, or the script beside the
    // repository or beside the folder of work trees (bench_paths.cpp).
    static QString generatorScript();

    static bool spreadNumbersOverGroups(const QString& csv) {
        QFile file(csv);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        const QByteArray groups[] = {"\xe8\xae\xb0", "\xe6\x94\xb6", "\xe4\xbb\x98", "\xe8\xbd\xac"};  // 记 收 付 转
        QByteArray out;
        out.reserve(qsizetype(lines.size()) * 64);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray& line = lines[i];
            QList<QByteArray> f = i == 0 ? QList<QByteArray>() : line.split(',');
            if (f.size() >= 3) {
                const int n = f[2].toInt();
                if (n > 32767) {
                    f[1] = groups[std::min<int>((n - 1) / 32767, 3)];
                    f[2] = QByteArray::number((n - 1) % 32767 + 1);
                }
                out += f.join(',');
            } else {
                out += line;
            }
            if (i + 1 < lines.size())
                out += '\n';
        }
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(out) == out.size();
    }

private:
    BenchHome() {
        if (!QCoreApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "qb_bench";
            static char* argv[] = {name, nullptr};
            // Never destroyed: a static application would be torn down
            // after Qt's own statics at exit and crash there.
            new QApplication(argc, argv);
        }
        common::InstallUiService(&m_ui);
        qputenv("QUILLBOOK_HOME", (m_dir.path() + "/home/").toUtf8());
        qputenv("QUILLBOOK_CONFIG", (m_dir.path() + "/config/").toUtf8());
        QDir(m_dir.path()).mkpath("home");
        QDir(m_dir.path()).mkpath("config");
        modules::RegisterModules();
        if (!admin::OpenManagerDb() || !admin::EnsureRegisterLocation()) giveUp("manager database");
        if (!db::EnsureTemplateAccountSet()) giveUp("template");
    }

    QTemporaryDir m_dir;
    BenchUi m_ui;
};

}  // namespace qb::bench
