// qbtool create PATH [options]: a new account set made by CreateAccountSet
// with no window, for tests and benchmarks.
//
//   --company NAME        company name (default "样例公司")
//   --type N              company type N (SysCoType.FCoType) with its preset chart
//   --no-preset           only the special accounts (the default)
//   --levels 4,2,2        level lengths; their count is the number of levels
//   --year Y --period P   start year and period (default: this year, period 1)
//   --begin M/D           fiscal year begin month and day (default 1/1)
//   --days N[:PPY]        N days per period (PPY periods a year, default 365 / N)
//   --currency ID:NAME    base currency (default RMB:人民币)
// The creator is the manager database's user "Manager".  Exit 0 on success,
// 2 on arguments it does not take (the usage printed), 0 with the usage on
// --help.

#include "admin/account_register.h"
#include "admin/sample_set.h"
#include "common/ui_service.h"
#include "platform/sql/db.h"

#include "tools/qbtool/command_line.h"
#include "tools/qbtool/console_ui.h"

#include <QDate>
#include <QStringList>
#include <QTextStream>

namespace {

int fail(const QString& text) {
    QTextStream(stderr) << "qbtool create: " << text << Qt::endl;
    return 1;
}

const char kCreateUsage[] =
    "usage: qbtool create PATH [--company NAME] [--type N] [--no-preset] [--levels 4,2,2] [--year Y] "
    "[--period P] [--begin M/D] [--days N[:PPY]] [--currency ID:NAME]";

}  // namespace

int RunCreateCommand(const QStringList& args) {
    using qb::tools::CommandOption;
    const qb::tools::CommandLine line = qb::tools::ParseCommandLine(
        args, {CommandOption{QStringLiteral("--company"), true}, CommandOption{QStringLiteral("--type"), true},
               CommandOption{QStringLiteral("--no-preset"), false}, CommandOption{QStringLiteral("--levels"), true},
               CommandOption{QStringLiteral("--year"), true}, CommandOption{QStringLiteral("--period"), true},
               CommandOption{QStringLiteral("--begin"), true}, CommandOption{QStringLiteral("--days"), true},
               CommandOption{QStringLiteral("--currency"), true}});
    if (line.help) {
        QTextStream(stdout) << kCreateUsage << Qt::endl;
        return 0;
    }
    if (!line.refusal.isEmpty() || line.words.size() != 1) {
        if (!line.refusal.isEmpty())
            QTextStream(stderr) << "qbtool create: " << line.refusal << Qt::endl;
        QTextStream(stderr) << kCreateUsage << Qt::endl;
        return 2;
    }
    const QString path = line.words.at(0);
    qb::admin::NewAccountSetPlan desc;
    desc.company = QStringLiteral("样例公司");
    desc.baseCyID = QStringLiteral("RMB");
    desc.baseCyName = QStringLiteral("人民币");
    desc.codeLevels = 3;
    desc.levelLengths = {4, 2, 2};
    desc.startYear = QDate::currentDate().year();
    desc.startPeriod = 1;
    for (const auto& [opt, text] : line.options) {
        if (opt == QLatin1String("--company")) {
            desc.company = text;
        } else if (opt == QLatin1String("--type")) {
            desc.companyType = text.toInt() - 1;
            desc.presetChart = -1;
        } else if (opt == QLatin1String("--no-preset")) {
            desc.presetChart = 0;
        } else if (opt == QLatin1String("--levels")) {
            const QStringList parts = text.split(QLatin1Char(','));
            desc.codeLevels = int(parts.size());
            desc.levelLengths = {};
            for (int k = 0; k < parts.size() && k < 7; ++k)
                desc.levelLengths[std::size_t(k)] = parts[k].toInt();
        } else if (opt == QLatin1String("--year")) {
            desc.startYear = text.toInt();
        } else if (opt == QLatin1String("--period")) {
            desc.startPeriod = text.toInt();
        } else if (opt == QLatin1String("--begin")) {
            const QStringList md = text.split(QLatin1Char('/'));
            desc.beginMonth = md.value(0).toInt();
            desc.beginDay = md.value(1, QStringLiteral("1")).toInt();
        } else if (opt == QLatin1String("--days")) {
            const QStringList d = text.split(QLatin1Char(':'));
            desc.periodMode = 0;
            desc.daysPerPeriod = d.value(0).toInt();
            if (desc.daysPerPeriod <= 0)
                return fail(QStringLiteral("--days needs a positive number"));
            desc.periodsPerYear = d.size() > 1 ? d.at(1).toInt() : 365 / desc.daysPerPeriod;
        } else if (opt == QLatin1String("--currency")) {
            const QStringList c = text.split(QLatin1Char(':'));
            desc.baseCyID = c.value(0).toUpper();
            desc.baseCyName = c.value(1, desc.baseCyID);
        }
    }
    if (auto problem = qb::admin::CheckCodeStructure(desc.codeLevels, desc.levelLengths))
        return fail(problem->message);

    auto manager = qb::admin::OpenManagerDatabase();
    if (!manager)
        return fail(manager.error().text);
    qb::tools::ConsoleUi ui(false);
    qb::common::InstallUiService(&ui);
    const bool ok = qb::admin::CreateAccountSetAsManager(**manager, path, desc).ok();
    qb::common::InstallUiService(nullptr);
    return ok ? 0 : 1;
}
