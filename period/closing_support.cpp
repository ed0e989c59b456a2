/*
 * Shared steps of the batch runs: executing and counting with SQL, reading and writing GLPref
 * columns, closing a run with its message and log state, and refreshing the windows afterwards.
 * Run and Count cut the parameter list to what the statement names, and the GLPref and rate
 * updates go through Run. Nothing here opens a transaction, so a caller whose writes must stand or
 * fall together holds one around them.
 */
#include "period/closing_support.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/current_error.h"

#include <QRegularExpression>

namespace qb::period {

namespace {
ClosingStageHook& stageHook() {
    // Built at the first call, so a hook can be set at any time, even during static
    // initialisation.
    static ClosingStageHook hook;
    return hook;
}
}  // namespace

void SetClosingStageHook(ClosingStageHook hook) {
    stageHook() = std::move(hook);
}

void ClosingStage(const char* stage) {
    if (stageHook())
        stageHook()(stage);
}

Value PrefColumn(Db& db, const char* column) {
    if (!db.columnExists(QStringLiteral("GLPref"), QString::fromLatin1(column)))
        return {};
    // A column name cannot be a bound parameter, so it is quoted into the text. A failed read
    // gives the same empty Value as a missing column.
    auto v = db.scalar(QStringLiteral("SELECT %1 FROM GLPref").arg(Db::quoteName(QString::fromLatin1(column))));
    return v ? *v : Value();
}

Result<void> SetPrefColumn(Db& db, const char* column, const Value& value) {
    return Run(db, QStringLiteral("UPDATE GLPref SET %1 = ?").arg(Db::quoteName(QString::fromLatin1(column))), {value});
}

namespace {
// The parameters the statement names: the highest ?N, or the plain ? marks.
Params namedParams(const QString& sql, const Params& params) {
    static const QRegularExpression numbered(QStringLiteral("\\?(\\d+)"));
    // With "?1 ... ?2 ... ?1" the highest is 2, so of three parameters the first two are bound.
    // Without numbers the marks themselves are counted; the list's length is the upper limit.
    int highest = 0;
    for (auto it = numbered.globalMatch(sql); it.hasNext();)
        highest = std::max(highest, it.next().captured(1).toInt());
    if (highest == 0)
        highest = int(sql.count(QLatin1Char('?')));
    return Params(params.begin(), params.begin() + std::min<qsizetype>(highest, qsizetype(params.size())));
}
}  // namespace

RunOutcome EndRun(Db& db, const QString& logId, RunOutcome outcome, const Error& error, const QString& failureText) {
    if (outcome == RunOutcome::Failed) {
        // The error becomes the current one before the message is reported.
        SetCurrentError(error);
        common::ReportError(failureText);
    }
    const int state = outcome == RunOutcome::Done ? 3 : outcome == RunOutcome::Refused ? 4 : 2;
    db::WriteLog(db, logId, state);
    return outcome;
}

Result<void> Run(Db& db, const QString& sql, const Params& params) {
    auto r = db.exec(sql, namedParams(sql, params));
    if (!r)
        return r.error();
    return {};
}

Result<std::int64_t> Count(Db& db, const QString& sql, const Params& params) {
    auto v = db.scalar(sql, namedParams(sql, params));
    if (!v)
        return v.error();
    return v->toInt();
}

Result<void> TakeRatesOfPeriod(Db& db, int period) {
    if (!db.tableExists(QStringLiteral("GLRate")))
        return {};
    // ?1 stands three times but is bound once. Without the EXISTS a currency that has no GLRate
    // row would get NULL rates.
    return Run(db,
               "UPDATE GLCy SET FBegRate = (SELECT r.FBegRate FROM GLRate r WHERE r.FCyID = GLCy.FCyID AND r.FPeriod = ?1), "
               "FEndRate = (SELECT r.FEndRate FROM GLRate r WHERE r.FCyID = GLCy.FCyID AND r.FPeriod = ?1) WHERE EXISTS "
               "(SELECT 1 FROM GLRate r WHERE r.FCyID = GLCy.FCyID AND r.FPeriod = ?1)",
               {period});
}

void RefreshVoucherWindows(bool documentsToo) {
    QStringList tags{QStringLiteral("VchEntry"), QStringLiteral("VchView")};
    if (documentsToo)
        tags << QStringLiteral("FAEntry") << QStringLiteral("FAView") << QStringLiteral("BillJournal")
             << QStringLiteral("SaleJournal") << QStringLiteral("ICJournal");
    for (const QString& tag : tags)
        common::RefreshWindowByTag(tag);
}

QStringList VoucherGroupNames() {
    QStringList groups;
    if (Db* db = db::CurrentDb()) {
        if (auto q = db->prepare("SELECT FGroup FROM GLVchGroup WHERE FGroup IS NOT NULL ORDER BY FOrder, FGroup")) {
            while (q->next().valueOr(false))
                groups << q->getText(0);
        }
    }
    return groups;
}

}  // namespace qb::period
