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
// The creator is the manager database's user "Manager".  Exit 0 on success.

#include "admin/account_register.h"
#include "admin/create_account_set.h"
#include "common/app_session.h"
#include "common/ui_service.h"
#include "db/schema/template.h"
#include "platform/profile/app_paths.h"
#include "platform/sql/db.h"

#include <QDate>
#include <QStringList>
#include <QTextStream>

namespace {

class QuietUi : public qb::common::UiService {
public:
    int messageBox(const QString& prompt, int style, const QString& title) override {
        QTextStream(stderr) << title << ": " << prompt << Qt::endl;
        return qb::common::DefaultButtonResult(style);
    }
    void beep() override {}
    void setWaitCursor(bool) override {}
    void setStatusText(const QString& text) override { m_status = text; }
    QString statusText() const override { return m_status; }
    void showProgress(int, int, int) override {}
    void setProgressValue(int) override {}
    void hideProgress() override {}
    bool escapePressed() override { return false; }
    void resetEscape() override {}

private:
    QString m_status;
};

int fail(const QString& text) {
    QTextStream(stderr) << "qbtool create: " << text << Qt::endl;
    return 1;
}

}  // namespace

int RunCreateCommand(const QStringList& args) {
    if (args.isEmpty())
        return fail(QStringLiteral("usage: qbtool create PATH [options]"));
    const QString path = args.at(0);
    qb::admin::NewAccountSetSpec spec;
    spec.company = QStringLiteral("样例公司");
    spec.baseCyID = QStringLiteral("RMB");
    spec.baseCyName = QStringLiteral("人民币");
    spec.codeLevels = 3;
    spec.levelLengths = {4, 2, 2};
    spec.startYear = QDate::currentDate().year();
    spec.startPeriod = 1;
    for (int i = 1; i < args.size(); ++i) {
        const QString opt = args.at(i);
        auto value = [&]() -> QString { return i + 1 < args.size() ? args.at(++i) : QString(); };
        if (opt == QLatin1String("--company")) {
            spec.company = value();
        } else if (opt == QLatin1String("--type")) {
            spec.companyType = value().toInt() - 1;
            spec.presetChart = -1;
        } else if (opt == QLatin1String("--no-preset")) {
            spec.presetChart = 0;
        } else if (opt == QLatin1String("--levels")) {
            const QStringList parts = value().split(QLatin1Char(','));
            spec.codeLevels = int(parts.size());
            spec.levelLengths = {};
            for (int k = 0; k < parts.size() && k < 7; ++k)
                spec.levelLengths[std::size_t(k)] = parts[k].toInt();
        } else if (opt == QLatin1String("--year")) {
            spec.startYear = value().toInt();
        } else if (opt == QLatin1String("--period")) {
            spec.startPeriod = value().toInt();
        } else if (opt == QLatin1String("--begin")) {
            const QStringList md = value().split(QLatin1Char('/'));
            spec.beginMonth = md.value(0).toInt();
            spec.beginDay = md.value(1, QStringLiteral("1")).toInt();
        } else if (opt == QLatin1String("--days")) {
            const QStringList d = value().split(QLatin1Char(':'));
            spec.periodMode = 0;
            spec.daysPerPeriod = d.value(0).toInt();
            if (spec.daysPerPeriod <= 0)
                return fail(QStringLiteral("--days needs a positive number"));
            spec.periodsPerYear = d.size() > 1 ? d.at(1).toInt() : 365 / spec.daysPerPeriod;
        } else if (opt == QLatin1String("--currency")) {
            const QStringList c = value().split(QLatin1Char(':'));
            spec.baseCyID = c.value(0).toUpper();
            spec.baseCyName = c.value(1, spec.baseCyID);
        } else {
            return fail(QStringLiteral("unknown option %1").arg(opt));
        }
    }
    if (auto problem = qb::admin::CheckCodeStructure(spec.codeLevels, spec.levelLengths))
        return fail(problem->message);

    auto manager = qb::admin::OpenManagerDatabase();
    if (!manager)
        return fail(manager.error().text);
    QString registerPath;
    if (!qb::admin::GetManagerDbLocation(**manager, registerPath)) {
        registerPath = qb::DataFolder() + QStringLiteral("VxAisMng.QVM");
        if (auto r = qb::admin::EnsureRegisterFile(registerPath); !r)
            return fail(r.error().text);
        if (auto r = qb::admin::SetManagerDbLocation(**manager, registerPath); !r)
            return fail(r.error().text);
    }
    if (auto t = qb::db::EnsureTemplateAccountSet(); !t)
        return fail(t.error().text);

    auto user = (*manager)->prepare(QStringLiteral("SELECT FUser, FbinPID FROM SysUsers WHERE FUser = ?"));
    if (!user)
        return fail(user.error().text);
    user->bind(1, QStringLiteral("Manager"));
    auto found = user->next();
    if (!found || !*found)
        return fail(QStringLiteral("the manager database has no user Manager"));

    qb::admin::CreationContext ctx;
    ctx.manager = manager->get();
    ctx.templatePath = qb::db::TemplateAccountSetPath();
    ctx.userName = user->getText(0);
    ctx.userId = user->getBlob(1);
    user->reset();
    qb::common::CurrentSession.userName = ctx.userName;
    qb::common::CurrentSession.FbinPID = ctx.userId;

    QuietUi ui;
    qb::common::InstallUiService(&ui);
    const bool ok = qb::admin::CreateAccountSet(path, spec, ctx);
    qb::common::InstallUiService(nullptr);
    return ok ? 0 : 1;
}
