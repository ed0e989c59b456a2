// qbtool subcommands over an existing account set, opened as the manager
// database's user "Manager" (every question answered Yes):
//
//   qbtool import-entries SET CSV   unposted vouchers from a CSV of entries
//                                   (period,group,num,entry,date,account,
//                                   debit,credit,summary); missing accounts
//                                   are added with their parents
//   qbtool post SET                 the posting run of the current period
//   qbtool balances SET PERIOD      code, opening, debit, credit, closing of
//                                   every account (GLBal, all currencies in
//                                   base currency, no item), tab-separated,
//                                   sorted by code; a failed read exits 1
//
// Each prints its usage on --help and refuses any other argument that
// starts with "-" (exit 2).

#include "admin/account_set.h"
#include "admin/account_register.h"
#include "admin/admin_globals.h"
#include "admin/manager_db.h"
#include "common/app_session.h"
#include "db/current_db.h"
#include "period/balance_listing.h"
#include "period/entries_import.h"
#include "period/posting_run.h"
#include "platform/sql/db.h"

#include "tools/qbtool/command_line.h"
#include "tools/qbtool/console_ui.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

using namespace qb;

int fail(const QString& text) {
    QTextStream(stderr) << "qbtool: " << text << Qt::endl;
    return 1;
}

// Opens the set as "Manager" with the console answering Yes.
class OpenedSet {
public:
    explicit OpenedSet(const QString& path) : m_ui(true) {
        common::InstallUiService(&m_ui);
        if (!QFileInfo::exists(path) || !admin::OpenManagerDb() || !admin::EnsureRegisterLocation())
            return;
        auto manager = admin::OpenManagerDatabase();
        if (!manager)
            return;
        auto q = (*manager)->prepare(QStringLiteral("SELECT FUser, FbinPID FROM SysUsers WHERE FUser = ?"));
        if (!q)
            return;
        q->bind(1, QStringLiteral("Manager"));
        if (!q->next().valueOr(false))
            return;
        common::CurrentSession.userName = q->getText(0);
        common::CurrentSession.FbinPID = q->value(1).toBlob();
        m_open = admin::OpenAccountSet(path, false);
    }
    ~OpenedSet() {
        if (m_open)
            admin::DetachAccountSet();
        common::InstallUiService(nullptr);
    }
    explicit operator bool() const { return m_open && db::CurrentDb(); }
    Db& db() const { return *db::CurrentDb(); }

private:
    tools::ConsoleUi m_ui;
    bool m_open = false;
};

QString cents(Money m) {
    return period::FormatPostingAmount(m);
}

}  // namespace

int RunPostingCommand(const QString& command, const QStringList& given) {
    QTextStream out(stdout);
    const QString usage = command == QLatin1String("import-entries") ? QStringLiteral("usage: qbtool import-entries SET CSV")
                          : command == QLatin1String("post")         ? QStringLiteral("usage: qbtool post SET")
                                                                     : QStringLiteral("usage: qbtool balances SET PERIOD");
    // None of these commands takes an option.
    const tools::CommandLine line = tools::ParseCommandLine(given);
    if (line.help) {
        out << usage << Qt::endl;
        return 0;
    }
    if (!line.refusal.isEmpty()) {
        QTextStream(stderr) << "qbtool " << command << ": " << line.refusal << Qt::endl << usage << Qt::endl;
        return 2;
    }
    const QStringList& args = line.words;
    if (command == QLatin1String("import-entries")) {
        if (args.size() != 2)
            return fail(QStringLiteral("usage: qbtool import-entries SET CSV"));
        OpenedSet set(args.at(0));
        if (!set)
            return fail(QStringLiteral("cannot open %1").arg(args.at(0)));
        auto r = period::ImportEntriesCsv(set.db(), args.at(1), common::CurrentSession.userName);
        if (!r)
            return fail(r.error().text);
        for (const QString& rounding : r->roundings)
            out << rounding << Qt::endl;
        out << r->vouchers << " vouchers, " << r->entries << " entries, " << r->accountsAdded << " accounts added"
            << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("post")) {
        if (args.size() != 1)
            return fail(QStringLiteral("usage: qbtool post SET"));
        OpenedSet set(args.at(0));
        if (!set)
            return fail(QStringLiteral("cannot open %1").arg(args.at(0)));
        period::PostingRequest request;
        request.gapRule = period::GapRule::Warn;  // every question is answered Yes
        QElapsedTimer timer;
        timer.start();
        const period::PostingResult r = period::RunPosting(set.db(), request);
        const qint64 ms = timer.elapsed();
        if (r.outcome != period::PostingOutcome::Posted)
            return 1;
        out << QString(r.summary).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) << Qt::endl;
        out << r.totals.postedEntries << " entries in " << ms << " ms" << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("balances")) {
        bool ok = false;
        const int period = args.size() == 2 ? args.at(1).toInt(&ok) : 0;
        if (!ok)
            return fail(QStringLiteral("usage: qbtool balances SET PERIOD"));
        OpenedSet set(args.at(0));
        if (!set)
            return fail(QStringLiteral("cannot open %1").arg(args.at(0)));
        auto listed = period::ListPeriodBalances(set.db(), period, [&out](const period::BalanceLine& l) {
            out << l.account << '\t' << cents(l.opening) << '\t' << cents(l.debit) << '\t' << cents(l.credit)
                << '\t' << cents(l.closing) << '\n';
        });
        out.flush();
        // A failed read is no end of the data: the lines so far would pass
        // for all of them.
        if (!listed)
            return fail(QStringLiteral("reading the balances failed: %1").arg(listed.error().text));
        return 0;
    }
    return fail(QStringLiteral("unknown command %1").arg(command));
}
