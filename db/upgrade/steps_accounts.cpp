// Upgrade steps of the chart of accounts, the classes and the items.

#include "db/upgrade/steps_internal.h"

#include "db/db_utils.h"
#include "db/schema/schema.h"

namespace qb::db::steps {

void DropUserClassRelations(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.tableExists("GLCls"))
        return;
    // Old files related each user class's item table under the table's own
    // name; those relations block the item tables' new layout.
    QStringList names;
    auto q = db.prepare(QStringLiteral("SELECT FObjTableName FROM GLCls WHERE FClsID > 3"));
    if (!q)
        return;
    while (q->next().valueOr(false)) {
        if (!q->isNull(0))
            names << q->getText(0);
    }
    for (const QString& name : names) {
        if (!name.trimmed().isEmpty() && db.relationExists(name))
            DeleteTableRelation(db, name);
    }
}

void AccountHelperCodeAndBank(UpgradeRun& run) {
    Db& db = run.db();
    const int width = ColumnWidth(db, "GLAcct", "FHelperCode");
    if (width != 0 && width != 15) {
        run.act([&] {
            return ReplaceColumnByCopy(
                db, "GLAcct", "FHelperCode", "TEXT(15)", "FHelperCode1",
                {QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON GLAcct (FHelperCode)")
                     .arg(IndexName("GLAcct", "HelperCode"))});
        });
    }
}

void AccountIsCash(UpgradeRun& run) {
    if (AddCol(run, "GLAcct", "FIsCash", "YESNO"))
        Exec(run, QStringLiteral("UPDATE GLAcct SET FIsCash = 1 WHERE FAcctID = '101'"));
}

void ItemFullPaths(UpgradeRun& run) {
    Db& db = run.db();
    AddCol(run, "GLObj", "FFullPath", "TEXT(255)");
    if (db.columnExists("GLObj", "FFullPath"))
        RecomputeItemFullPaths(db);  // its result is not acted on
}

void ItemPeriodFlags(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.tableExists("GLObj") || db.columnExists("GLObj", "A1"))
        return;
    const int n = run.periodsPerYear > 13 ? run.periodsPerYear : 13;
    for (int i = 1; i <= n; ++i)
        AddCol(run, "GLObj", QStringLiteral("A%1").arg(i), "YESNO");
    // From the current period on, each flag copies the deleted flag; the
    // periods before it stay clear.
    auto items = db.scalar(QStringLiteral("SELECT count(*) FROM GLObj"));
    const Value current = PrefColumn(db, "FCurrPeriod");
    if (!items || items->toInt() == 0 || current.isMissing())
        return;
    const int c = int(current.toInt());
    QStringList sets;
    for (int j = qMax(c, 1); j <= n; ++j)
        sets << QStringLiteral("A%1 = FDeleted").arg(j);
    if (!sets.isEmpty())
        Exec(run, QStringLiteral("UPDATE GLObj SET ") + sets.join(QStringLiteral(", ")));
}

}  // namespace qb::db::steps
