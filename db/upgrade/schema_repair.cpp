#include "db/upgrade/schema_repair.h"

#include "db/current_db.h"
#include "db/schema/rights_catalogue.h"
#include "db/schema/schema.h"
#include "db/schema/template.h"
#include "db/upgrade/schema_additions.h"
#include "db/upgrade/steps_subledger.h"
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

QString oldTemplateDdl(const QString& table) {
    for (const TableDdl& t : OldLayoutTables()) {
        if (t.name == table)
            return t.ddl;
    }
    return {};
}

// Sets made by earlier builds of this program keep their voucher templates
// keyed by a text id, under column names of our own.  The two tables get the
// templates' layout with the columns the upgrade has added since; every row
// is kept (the old row id becomes the template id, the lines are numbered
// from 0 in their old order, the price becomes a number of yuan).
Result<void> relayoutTemplateTables(Db& db) {
    if (!db.tableExists("GLVchTemplate") || !db.columnExists("GLVchTemplate", "FTemplateID"))
        return {};
    const bool lines = db.tableExists("GLVchTemplate1") && db.columnExists("GLVchTemplate1", "FTemplateID");
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto run = [&](const QString& sql) -> Result<void> {
        auto r = db.exec(sql);
        if (!r)
            return r.error();
        return {};
    };
    if (auto r = run(QStringLiteral("ALTER TABLE GLVchTemplate RENAME TO GLVchTemplate_Prev")); !r)
        return r;
    if (lines) {
        if (auto r = run(QStringLiteral("ALTER TABLE GLVchTemplate1 RENAME TO GLVchTemplate1_Prev")); !r)
            return r;
    } else if (db.tableExists("GLVchTemplate1")) {
        if (auto r = run(QStringLiteral("DROP TABLE GLVchTemplate1")); !r)
            return r;
    }
    QString linesDdl = oldTemplateDdl(QStringLiteral("GLVchTemplate1"));
    const auto prevExp = lines ? db.columnInfo("GLVchTemplate1_Prev", "FExp") : std::nullopt;
    if (prevExp && prevExp->textWidth > 60)
        linesDdl.replace(QStringLiteral("FExp TEXT(60)"), QStringLiteral("FExp TEXT(%1)").arg(prevExp->textWidth));
    if (auto r = db.execScript(oldTemplateDdl(QStringLiteral("GLVchTemplate"))); !r)
        return r;
    if (auto r = db.execScript(linesDdl); !r)
        return r;

    // The columns the upgrade adds, copied where the old table had them.
    struct Later {
        const char* table;
        const char* column;
        const char* type;
    };
    const Later later[] = {{"GLVchTemplate", "FTypeID", "INTEGER"},
                           {"GLVchTemplate", "FDaily", "YESNO"},
                           {"GLVchTemplate", "FSettleDate", "DATE"},
                           {"GLVchTemplate1", "FSettleDate", "DATE"}};
    QStringList headTo = {"FID", "FName", "FVchGroup", "FAttachment"};
    QStringList headFrom = {"rowid", "FTemplateName", "FGroup", "FAttachments"};
    QStringList lineTo = {"FGroupID", "FIndex", "FExp", "FAcctID", "FClsID", "FObjID", "FCyID", "FExchrate",
                          "FFcyAmt", "FQty", "FPrice", "FSettleCode", "FSettleNo", "FDebit", "FCredit",
                          "FCustID", "FDeptID", "FEmplID"};
    QStringList lineFrom = {"p.rowid",
                            "(SELECT count(*) FROM GLVchTemplate1_Prev AS o WHERE o.FTemplateID = l.FTemplateID "
                            "AND o.FEntryID < l.FEntryID)",
                            "l.FExp", "l.FAcctID", "l.FClsID", "l.FObjID", "l.FCyID", "l.FExchRate", "l.FFcyAmt",
                            "l.FQty", "l.FPrice / 10000.0", "l.FSettleCode", "l.FSettleNo", "l.FDebit", "l.FCredit",
                            "l.FCustID", "l.FDeptID", "l.FEmplID"};
    for (const Later& c : later) {
        const QString table = QString::fromUtf8(c.table);
        const QString prev = table + QStringLiteral("_Prev");
        if (!db.tableExists(prev) || !db.columnExists(prev, c.column))
            continue;
        if (auto r = db.addColumn(table, ColumnDef{QString::fromUtf8(c.column), QString::fromUtf8(c.type), false,
                                                   QString()});
            !r)
            return r;
        if (table == QLatin1String("GLVchTemplate")) {
            headTo << QString::fromUtf8(c.column);
            headFrom << QString::fromUtf8(c.column);
        } else {
            lineTo << QString::fromUtf8(c.column);
            lineFrom << QStringLiteral("l.") + QString::fromUtf8(c.column);
        }
    }
    if (auto r = run(QStringLiteral("INSERT INTO GLVchTemplate (%1) SELECT %2 FROM GLVchTemplate_Prev")
                         .arg(headTo.join(QStringLiteral(", ")), headFrom.join(QStringLiteral(", "))));
        !r)
        return r;
    if (lines) {
        if (auto r = run(QStringLiteral("INSERT INTO GLVchTemplate1 (%1) SELECT %2 FROM GLVchTemplate1_Prev AS l "
                                        "INNER JOIN GLVchTemplate_Prev AS p ON p.FTemplateID = l.FTemplateID")
                             .arg(lineTo.join(QStringLiteral(", ")), lineFrom.join(QStringLiteral(", "))));
            !r)
            return r;
        if (auto r = run(QStringLiteral("DROP TABLE GLVchTemplate1_Prev")); !r)
            return r;
    }
    if (auto r = run(QStringLiteral("DROP TABLE GLVchTemplate_Prev")); !r)
        return r;
    return tx.commit();
}

// Sets made by earlier builds hold the budget tables as placeholders keyed
// by account and period with one amount FAmount.  They get the budget
// layout (the balance key); every row is kept as the account row of all
// currencies, its amount as FBudget, an adjustment where the set had one.
Result<void> relayoutBudgetTables(Db& db) {
    for (const char* name : {"GLBudget", "GLBudgetHist"}) {
        const QString table = QString::fromLatin1(name);
        if (!db.tableExists(table) || !db.columnExists(table, "FAmount") || db.columnExists(table, "FBudget"))
            continue;
        WriteTransaction tx(db);
        if (!tx.active())
            return tx.beginError();
        const QString prev = table + QStringLiteral("_Prev");
        const bool hist = table == QLatin1String("GLBudgetHist");
        const bool adjust = db.columnExists(table, "FAdjust");
        if (auto r = db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(table, prev)); !r)
            return r.error();
        if (auto r = db.execScript(oldTemplateDdl(table)); !r)
            return r;
        if (adjust) {
            if (auto r = db.addColumn(table, ColumnDef{QStringLiteral("FAdjust"), QStringLiteral("MONEY"), false, {}}); !r)
                return r;
        }
        const QString year = hist ? QStringLiteral("FYear, ") : QString();
        const QString adj = adjust ? QStringLiteral(", FAdjust") : QString();
        if (auto r = db.exec(QStringLiteral("INSERT INTO %1 (%2FPeriod, FAcctID, FBudget%3) SELECT %2FPeriod, FAcctID, "
                                            "FAmount%3 FROM %4")
                                 .arg(table, year, adj, prev));
            !r)
            return r.error();
        if (auto r = db.exec(QStringLiteral("DROP TABLE %1").arg(prev)); !r)
            return r.error();
        if (auto r = tx.commit(); !r)
            return r;
    }
    return {};
}

}  // namespace

void RunSchemaRepair(Db& db) {
    // Older template tables first: the additions below look at them.
    (void)relayoutTemplateTables(db);
    (void)relayoutBudgetTables(db);
    // What later builds added to the template comes first: the key repairs
    // below may name it.  A set that cannot be written now (another
    // workstation holds it) is completed at a later opening.
    (void)AddMissingTemplateSchema(db);
    for (const auto& [owner, repair] : TemplateRepairs())
        (void)repair(db);
    ensureKey(db, "GLVchCheck", {"FPeriod", "FGroup", "FNum", "FEntryID"});
    ensureKey(db, "GLVchMaxNum", {"FPeriod", "FGroup"});
    ensureKey(db, "GLVchMaxNumCheck", {"FPeriod", "FGroup"});
    ensureKey(db, "GLVchTemplateType", {"FTypeID"});
    ensureKey(db, "SysUsers", {"FUser"});
    ensureKey(db, "GLOptions", {"OptionName"});
    DropImpairmentItemRelations(db);
    RelayoutAccessoryTable(db);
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
