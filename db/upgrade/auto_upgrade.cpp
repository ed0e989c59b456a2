#include "db/upgrade/auto_upgrade.h"

#include "db/db_utils.h"
#include "db/ini_settings.h"
#include "db/schema/schema.h"
#include "db/upgrade/column_steps.h"
#include "db/upgrade/steps_internal.h"
#include "db/upgrade/upgrade_notice.h"

#include "common/messages.h"
#include "common/progress.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QCoreApplication>

namespace qb::db {

namespace {

std::unique_ptr<Db> openFile(const QString& path) {
    auto opened = Db::open(path);
    if (!opened)
        return nullptr;
    return std::move(*opened);
}

void processEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

}  // namespace

bool UpgradeForcedByIni() {
    bool isNumber = false;
    const int v = ReadStdIni(StdIni::UpgradeAIS).trimmed().toInt(&isNumber);
    return isNumber && v == 1;
}

bool AccountSetNeedsUpgrade(Db& db, std::int64_t* stamp) {
    std::int64_t s = 0;
    bool needed = false;
    if (db.tableExists("GLPref")) {
        if (!db.columnExists("GLPref", "LastAppWriterID")) {
            // Errors are ignored: a file that cannot take the column is
            // still upgraded, and the steps meet the failure themselves.
            (void)db.exec(QStringLiteral("ALTER TABLE GLPref ADD COLUMN LastAppWriterID INTEGER"));
            (void)db.exec(QStringLiteral("UPDATE GLPref SET LastAppWriterID = 0"));
            ClearCurrentError();
            needed = true;
        } else {
            const Value v = steps::PrefColumn(db, "LastAppWriterID");
            if (!v.isMissing()) {
                s = v.toInt();
                needed = s < kCurrentWriterStamp;
            }
        }
    }
    if (stamp)
        *stamp = s;
    return needed || UpgradeForcedByIni();
}

bool ConfirmAccountSetUpgrade(std::int64_t stamp) {
    if (stamp <= kSilentUpgradeStamp)
        return true;
    return common::AskYesNo(QString::fromUtf8(kUpgradeQuestion), 1);
}

bool UpgradeAccountSetColumns(const QString& path) {
    auto db = openFile(path);
    if (!db)
        return false;
    return RunColumnSteps(*db, UpgradeForcedByIni());
}

bool UpgradeAccountSet(const QString& path) {
    auto db = openFile(path);
    if (!db)
        return false;
    UpgradeRun run(*db, UpgradeForcedByIni());
    common::BeginWait();
    for (const UpgradeStep& step : MainUpgradeSteps()) {
        run.setErrors(step.errors);
        run.setStep(step.names.value(0));
        for (const UpgradeAction& action : step.actions) {
            if (run.stopped())
                break;
            action(run);
        }
        if (run.stopped())
            break;
    }
    common::EndWait();
    common::SetStatusText(QString());
    CurrentUpgradeNotice().setStep(QString());
    return !run.stopped();
}

void AddReportCellRelation(const QString& path, std::int64_t stamp) {
    if (stamp > kSilentUpgradeStamp)
        return;
    auto db = openFile(path);
    if (!db || !db->tableExists("GLRpt") || !db->tableExists("GLRptCellData") ||
        db->relationExists("RptInterID"))
        return;
    CreateTableRelation(*db, QStringLiteral("RptInterID"), QStringLiteral("GLRpt"), QStringLiteral("FRptID"),
                        QStringLiteral("GLRptCellData"), QStringLiteral("FRptID"),
                        RelationFlag::CascadeDelete);
    ClearCurrentError();
}

bool AutoUpgradeDatabaseToEmbersyNoTable(const QString& path) {
    auto db = openFile(path);
    if (!db)
        return false;
    UpgradeRun run(*db, UpgradeForcedByIni());
    run.setErrors(StepErrors::Reported);
    run.messageFor = [](const QString& step, const Error& e) {
        return QString::fromUtf8("账套自动升级过程中发生错误：出错在AutoUpgradeDatabaseToEmbersyNoTable，位于[") +
               step + QString::fromUtf8("]附近") + QStringLiteral("\r\n") + QString::fromUtf8("错误明细：") +
               e.text;
    };
    common::BeginWait();
    const char* const tables[][2] = {{"GLAcctCheck1", "创建GLAcctCheck1"},
                                     {"GLCustType", "创建GLCustType"},
                                     {"GLUnit", "创建GLUnit"}};
    for (const auto& t : tables) {
        run.setStep(QString::fromUtf8(t[1]));
        steps::CreateIfMissing(run, QString::fromUtf8(t[0]));
    }
    run.setStep(QString());
    common::EndWait();
    common::SetStatusText(QString());
    return !run.stopped();
}

bool RunAccountSetUpgrade(const QString& path, std::int64_t stamp) {
    UpgradeNotice& notice = CurrentUpgradeNotice();
    const bool showNotice = stamp > kSilentUpgradeStamp;
    if (showNotice) {
        notice.show();
        processEvents();
    }
    UpgradeAccountSetColumns(path);
    if (!UpgradeAccountSet(path)) {
        if (showNotice)
            notice.close();
        return false;
    }
    if (showNotice) {
        notice.close();
        processEvents();
    }
    AddReportCellRelation(path, stamp);
    AutoUpgradeDatabaseToEmbersyNoTable(path);

    // The stamps, only after the main sequence went through.
    if (auto db = openFile(path)) {
        (void)db->exec(QStringLiteral("UPDATE GLPref SET LastAppWriterID = ?"), {kCurrentWriterStamp});
        if (db->columnExists("GLPref", "FDBName"))
            (void)db->exec(QStringLiteral("UPDATE GLPref SET FDBName = ?"), {QString::fromUtf8(kWriterKindName)});
    }
    ClearCurrentError();
    return true;
}

UpgradeOutcome UpgradeAccountSetIfNeeded(const QString& path) {
    std::int64_t stamp = 0;
    bool needed = false;
    {
        auto db = openFile(path);
        if (!db)
            return UpgradeOutcome::Failed;
        needed = AccountSetNeedsUpgrade(*db, &stamp);
    }
    if (!needed)
        return UpgradeOutcome::NotNeeded;
    if (!ConfirmAccountSetUpgrade(stamp))
        return UpgradeOutcome::Declined;
    return RunAccountSetUpgrade(path, stamp) ? UpgradeOutcome::Upgraded : UpgradeOutcome::Failed;
}

}  // namespace qb::db
