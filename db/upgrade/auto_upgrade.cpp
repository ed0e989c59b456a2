/*
 * Decides whether an account set file needs upgrading, asks the user when its stamp calls for
 * that, and runs the upgrade. UpgradeAccountSetIfNeeded chains these, and RunAccountSetUpgrade
 * fixes the order: column steps, main steps, the closing additions, then the stamp. The stages
 * share the file path and the old stamp, not a connection: each opens the file anew through
 * openFile. Because LastAppWriterID gets its new value last, an upgrade that stops in the column
 * or main steps is found needed again at the next opening.
 */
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

// The hook lives in a function-local static, built on first use, so it can be set at any point of
// program start.
std::function<void(Db&)>& connectionHook() {
    static std::function<void(Db&)> hook;
    return hook;
}

// Returns null when the file cannot be opened, which each caller must test. The hook sees the
// connection before any other code uses it.
std::unique_ptr<Db> openFile(const QString& path) {
    auto opened = Db::open(path);
    if (!opened)
        return nullptr;
    if (connectionHook())
        connectionHook()(**opened);
    return std::move(*opened);
}

// Lets the notice appear or vanish on screen while the upgrade keeps the thread busy; without a Qt
// application it does nothing.
void processEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

}  // namespace

// Applies to files opened from now on; an empty function removes the hook.
void SetUpgradeConnectionHook(std::function<void(Db&)> hook) {
    connectionHook() = std::move(hook);
}

// Only a value that reads as the number 1 forces the upgrade: " 1 " does, while "2", "yes" and an
// empty value do not.
bool UpgradeForcedByIni() {
    bool isNumber = false;
    const int v = ReadStdIni(StdIni::UpgradeAIS).trimmed().toInt(&isNumber);
    return isNumber && v == 1;
}

// Not a pure query: a GLPref without the stamp column gets it here. A set without GLPref reports
// stamp 0 and needs no upgrade unless the ini setting forces one. `stamp` may be null.
bool AccountSetNeedsUpgrade(Db& db, std::int64_t* stamp) {
    std::int64_t s = 0;
    bool needed = false;
    if (db.tableExists("GLPref")) {
        if (!db.columnExists("GLPref", "LastAppWriterID")) {
            // The column and its 0 come together.  Errors are ignored: a
            // file that cannot take the column is still upgraded, and the
            // steps meet the failure themselves.
            WriteTransaction tx(db);
            if (tx.active() && db.exec(QStringLiteral("ALTER TABLE GLPref ADD COLUMN LastAppWriterID INTEGER")) &&
                db.exec(QStringLiteral("UPDATE GLPref SET LastAppWriterID = 0")))
                (void)tx.commit();
            // The ignored failure must not be taken for a current error by later code.
            ClearCurrentError();
            needed = true;
        } else {
            // The value decides, never the column: the column is there from
            // the first moment of an upgrade, the value only from its end.
            // An empty stamp counts as 0.
            const Value v = steps::PrefColumn(db, "LastAppWriterID");
            s = v.isMissing() ? 0 : v.toInt();
            needed = s < kCurrentWriterStamp;
        }
    }
    if (stamp)
        *stamp = s;
    // A forced upgrade still reports the stored stamp, so whether the user is asked depends on the
    // stamp, not on the setting.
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
        // Error handling and step name are set before the actions run, so that a failure inside
        // them is treated and named as belonging to this step.
        run.setErrors(step.errors);
        run.setStep(step.names.value(0));
        if (!RunUpgradeActions(run, step.actions))
            break;
    }
    // Reached after a stopped step as well: the run is closed either way, and its closing result
    // is what the caller gets.
    const bool done = EndUpgradeRun(run);
    CurrentUpgradeNotice().setStep(QString());
    return done;
}

// Ties GLRptCellData to GLRpt by FRptID, so that deleting a report deletes its cells. Only sets
// with a stamp up to kSilentUpgradeStamp get it, and one that already has the relation is left
// alone. A failure is cleared and does not change the upgrade's result.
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
    // Each pair is a table and the step name that an error message shows for it.
    const char* const tables[][2] = {{"GLAcctCheck1", "创建GLAcctCheck1"},
                                     {"GLCustType", "创建GLCustType"},
                                     {"GLUnit", "创建GLUnit"}};
    for (const auto& t : tables) {
        run.setStep(QString::fromUtf8(t[1]));
        run.enterBatch();
        steps::CreateIfMissing(run, QString::fromUtf8(t[0]));
    }
    const bool done = EndUpgradeRun(run);
    run.setStep(QString());
    return done;
}

bool RunAccountSetUpgrade(const QString& path, std::int64_t stamp) {
    UpgradeNotice& notice = CurrentUpgradeNotice();
    const bool showNotice = stamp > kSilentUpgradeStamp;
    if (showNotice) {
        notice.show();
        processEvents();
    }
    // One unit for each column item and main step, plus one for the closing additions, which
    // AdvanceUpgradeProgress counts below: 10 items and 20 steps would give 31.
    BeginUpgradeProgress(int(ColumnStepItems().size() + MainUpgradeSteps().size()) + 1);
    // Ends the progress display on the failure return as well as on the normal one.
    struct EndProgressOnReturn {
        ~EndProgressOnReturn() { EndUpgradeProgress(); }
    } endProgress;
    // The column step's result was once not acted on, which stamped files
    // whose columns it never added; a stopped column step now stops the
    // upgrade like the main sequence, with the old stamp kept.
    if (!UpgradeAccountSetColumns(path) || !UpgradeAccountSet(path)) {
        if (showNotice)
            notice.close();
        return false;
    }
    if (showNotice) {
        notice.close();
        processEvents();
    }
    // These two follow the stages that decide success; their results do not hold back the stamp.
    AddReportCellRelation(path, stamp);
    AutoUpgradeDatabaseToEmbersyNoTable(path);
    AdvanceUpgradeProgress();

    // The stamps, only after the main sequence went through, both at once
    // and as the upgrade's last write.
    if (auto db = openFile(path)) {
        // If either UPDATE fails, nothing is committed and the old stamp stays, so the next
        // opening finds the upgrade needed again. FDBName is written only where the column exists.
        WriteTransaction tx(*db);
        if (tx.active() && db->exec(QStringLiteral("UPDATE GLPref SET LastAppWriterID = ?"), {kCurrentWriterStamp}) &&
            (!db->columnExists("GLPref", "FDBName") ||
             db->exec(QStringLiteral("UPDATE GLPref SET FDBName = ?"), {QString::fromUtf8(kWriterKindName)})))
            (void)tx.commit();
    }
    ClearCurrentError();
    return true;
}

UpgradeOutcome UpgradeAccountSetIfNeeded(const QString& path) {
    std::int64_t stamp = 0;
    bool needed = false;
    {
        // The inner block closes this connection before the question is put and before the upgrade
        // opens the file itself; only `needed` and `stamp` outlive it.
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
