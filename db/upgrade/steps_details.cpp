// Upgrade steps of the business numbers, the item balances and the voucher
// details.

#include "db/upgrade/steps_internal.h"

#include "db/table_rebuild.h"

#include <QRegularExpression>

namespace qb::db::steps {

void ShowTransQuantity(UpgradeRun& run) {
    AddCol(run, "GLShowTrans", "FQty", "DOUBLE");
}

void VoucherDetailQuantity(UpgradeRun& run) {
    // The default 0 gives detail rows already stored a quantity; GLShowTrans gets its FQty without
    // one.
    AddCol(run, "GLVchDetail", "FQty", "DOUBLE", "0");
}

void TransBalKey(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.tableExists("GLTransBal"))
        return;
    run.setStep(MainUpgradeSteps()[34].names.value(2));
    // FUID inside the primary key marks the work as done, so a later run stops here. A table
    // without FUID is left alone too, as the new key needs that column.
    const auto fuid = db.columnInfo("GLTransBal", "FUID");
    if (!fuid || fuid->primaryKey)
        return;
    // A work table: its rows belong to windows that are closed now.
    if (!run.leaveBatch())  // a rebuild switches foreign keys off
        return;
    run.act([&] {
        return RebuildTableWithColumns(db, "GLTransBal", [](const QString& sql) {
            auto def = TableDefinition::parse(sql);
            if (!def)
                return sql;
            // Matches a table-level key clause with or without a constraint name. A column
            // definition such as "FID INTEGER PRIMARY KEY" starts with the column's name and does
            // not match.
            static const QRegularExpression pk(QStringLiteral("^\\s*(CONSTRAINT\\s+\\S+\\s+)?PRIMARY\\s+KEY\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
            def->items.removeIf([](const QString& item) { return pk.match(item).hasMatch(); });
            def->items << QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FAcctID, FClsID, FObjID, "
                                         "FCustID, FDeptID, FEmplID, FCyID, FTransID)");
            return def->createSql(QStringLiteral("GLTransBal"));
        });
    });
}

void TransTextWidth(UpgradeRun& run) {
    // A width of 60 is raised to 120; 120 or more is kept, and 0 leaves the column alone.
    const int width = ColumnWidth(run.db(), "GLTrans", "FExp");
    if (width != 0 && width < 120)
        run.act([&] { return ReplaceColumnByCopy(run.db(), "GLTrans", "FExp", "TEXT(120)", "FExpBk"); });
}

}  // namespace qb::db::steps
