#include "db/upgrade/schema_repair.h"

#include "db/current_db.h"
#include "db/schema/rights_catalogue.h"
#include "db/schema/schema.h"
#include "db/upgrade/schema_additions.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

namespace qb::db {

namespace {

// True when the table's rows are already keyed by exactly these columns: its
// declared primary key or a unique index.
bool hasKeyOn(Db& db, const QString& table, const QStringList& columns) {
    auto q = db.prepare(QStringLiteral(
        "SELECT il.name, group_concat(ii.name, ',') FROM pragma_index_list(?1) AS il, "
        "pragma_index_info(il.name) AS ii WHERE il.\"unique\" = 1 GROUP BY il.name"));
    if (q) {
        q->bind(1, table);
        while (q->next().valueOr(false)) {
            if (q->getText(1).split(QLatin1Char(',')).join(QLatin1Char(',')).compare(
                    columns.join(QLatin1Char(',')), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    // An INTEGER PRIMARY KEY has no index: it is the row key.
    QStringList pk;
    for (const ColumnInfo& c : db.columns(table)) {
        if (c.primaryKey)
            pk << c.name;
    }
    return pk.join(QLatin1Char(',')).compare(columns.join(QLatin1Char(',')), Qt::CaseInsensitive) == 0;
}

void ensureKey(Db& db, const QString& table, const QStringList& columns) {
    if (!db.tableExists(table) || hasKeyOn(db, table, columns))
        return;
    QStringList quoted;
    for (const QString& c : columns)
        quoted << Db::quoteName(c);
    // Duplicate rows make this fail; the table then stays without a key.
    (void)db.exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                      .arg(Db::quoteName(IndexName(table, "PrimaryKey")), Db::quoteName(table),
                           quoted.join(QStringLiteral(", "))));
}

}  // namespace

void RunSchemaRepair(Db& db) {
    // What later builds added to the template comes first: the key repairs
    // below may name it.  A set that cannot be written now (another
    // workstation holds it) is completed at a later opening.
    (void)AddMissingTemplateSchema(db);
    ensureKey(db, "GLVchCheck", {"FPeriod", "FGroup", "FNum", "FEntryID"});
    ensureKey(db, "GLVchMaxNum", {"FPeriod", "FGroup"});
    ensureKey(db, "GLVchMaxNumCheck", {"FPeriod", "FGroup"});
    ensureKey(db, "GLVchTemplateType", {"FTypeID"});
    ensureKey(db, "SysUsers", {"FUser"});
    ensureKey(db, "GLOptions", {"OptionName"});
    // Empty item codes of the business numbers mean "no item", written "*";
    // a Null stays as it is.
    for (const char* column : {"FCustID", "FDeptID", "FEmplID", "FObjID"}) {
        (void)db.exec(QStringLiteral("UPDATE GLTrans SET %1 = '*' WHERE %1 = ''")
                          .arg(QString::fromUtf8(column)));
    }
    ClearCurrentError();
}

void RepairRightsCatalogue(Db& db) {
    (void)SyncRightsCatalogue(db);
    ClearCurrentError();
}

void RepairAccountSetSchema() {
    if (Db* db = CurrentDb())
        RunSchemaRepair(*db);
}

}  // namespace qb::db
