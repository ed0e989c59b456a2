/*
 * Supplies payroll's share of an account set's schema: table DDL and first rows for the template,
 * and a repair for sets that already exist. RegisterPayrollModule hands both to the schema layer
 * and gives basedata two hooks onto the stored pay values. Seed and repair share
 * seedReportDefinitions, which inserts just what is absent and so can run again on the same set.
 * The repair's conversion works through a temp map of old to new item ids inside one write
 * transaction, and needsConversion is asked both before the lock and under it.
 */
#include "payroll/payroll_schema.h"

#include "basedata/item_maintenance.h"
#include "db/schema/template.h"
#include "payroll/pay_worktables.h"
#include "platform/sql/db.h"

namespace qb::payroll {

namespace {

// convert turns this into PAItem_New by replacing the text "TABLE PAItem", so that spelling has to
// stay; otherwise the CREATE would meet the old table. The same holds for PAData below.
const char* const kPayItemDdl = R"(CREATE TABLE PAItem (
    FItemID INTEGER PRIMARY KEY AUTOINCREMENT, FItemName TEXT(20) COLLATE NOCASE, FSNO SMALLINT,
    FCyID TEXT(6) COLLATE NOCASE, FIsPayrollData YESNO, FEmpField TEXT(40), FDeleted YESNO NOT NULL DEFAULT 0))";
const char* const kPayDataDdl = R"(CREATE TABLE PAData (
    FPeriod SMALLINT NOT NULL, FClsID INTEGER NOT NULL, FEmpID TEXT(20) COLLATE NOCASE NOT NULL,
    FItemID INTEGER NOT NULL, FData MONEY, FDataText TEXT(255),
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FClsID, FEmpID, FItemID)))";

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// PAItem still keyed by text: its FItemID is not the row counter.
bool needsConversion(Db& db) {
    if (!db.tableExists(QStringLiteral("PAItem")))
        return false;
    // A table lacking either column is rebuilt even if its FItemID is already an integer; its
    // items are then numbered anew as well.
    if (!db.columnExists(QStringLiteral("PAItem"), QStringLiteral("FSNO")) ||
        !db.columnExists(QStringLiteral("PAItem"), QStringLiteral("FDeleted")))
        return true;
    // Column info that cannot be read counts as no conversion needed, so a failed lookup does not
    // start a rewrite.
    const auto info = db.columnInfo(QStringLiteral("PAItem"), QStringLiteral("FItemID"));
    return info && info->baseType != QStringLiteral("INTEGER");
}

Result<void> run(Db& db, const QString& sql, const Params& params = {}) {
    if (auto r = db.exec(sql, params); !r)
        return r.error();
    return {};
}

Result<void> convert(Db& db) {
    const bool hasData = db.tableExists(QStringLiteral("PAData"));
    // Asked before the rebuild because DROP TABLE takes a table's indexes with it; the index is
    // made again at the end for sets that had it.
    const bool hadSec = db.indexExists(QStringLiteral("PAData_Sec"));
    // Fills in for items without a currency. It is empty text when GLPref has no row or the read
    // fails.
    auto base = db.scalar(QStringLiteral("SELECT FBaseCy FROM GLPref LIMIT 1"));
    const QString baseCy = base ? base->toText() : QString();
    // Views over the two tables are read by name, not rewritten.
    if (auto r = run(db, QStringLiteral("PRAGMA legacy_alter_table = ON")); !r)
        return r;
    auto restore = [&db] { (void)db.exec(QStringLiteral("PRAGMA legacy_alter_table = OFF")); };
    WriteTransaction tx(db);
    if (!tx.active()) {
        restore();
        return tx.beginError();
    }
    // Under the lock: another workstation may have converted meanwhile.
    if (!needsConversion(db)) {
        restore();
        return {};
    }
    // Items without a position sort as 32767, and rowid settles ties. With FSNO 2, NULL, 1 on
    // rowids 1 to 3 the new ids are 2, 3, 1. The text ends in a comma because rowid follows it
    // directly in the ORDER BY.
    const QString sno = db.columnExists(QStringLiteral("PAItem"), QStringLiteral("FSNO"))
                            ? QStringLiteral("coalesce(FSNO, 32767), ")
                            : QString();
    // The map's key ignores case: two old ids that differ just in letter case make its insert fail
    // and end the conversion, while a value row written in another case still finds its item.
    const QStringList steps = {
        QStringLiteral("DROP TABLE IF EXISTS temp.PAItemMap"),
        QStringLiteral("CREATE TEMP TABLE PAItemMap (FOld TEXT COLLATE NOCASE PRIMARY KEY, FNew INTEGER)"),
        QStringLiteral("INSERT INTO temp.PAItemMap (FOld, FNew) SELECT FItemID, row_number() OVER (ORDER BY %1rowid) "
                       "FROM PAItem")
            .arg(sno),
        u(kPayItemDdl).replace(QStringLiteral("TABLE PAItem"), QStringLiteral("TABLE PAItem_New")),
    };
    for (const QString& s : steps)
        if (auto r = run(db, s); !r) {
            restore();
            return r;
        }
    const QString deleted = db.columnExists(QStringLiteral("PAItem"), QStringLiteral("FDeleted"))
                                ? QStringLiteral("coalesce(i.FDeleted, 0)")
                                : QStringLiteral("0");
    const QString cy = db.columnExists(QStringLiteral("PAItem"), QStringLiteral("FCyID"))
                           ? QStringLiteral("coalesce(i.FCyID, ?1)")
                           : QStringLiteral("?1");
    // A kept item takes its new id less one as position, so the third in the old order gets
    // FItemID 3 and FSNO 2. A deleted one gets NULL, and its number stays a gap.
    QStringList more = {
        QStringLiteral("INSERT INTO PAItem_New (FItemID, FItemName, FSNO, FCyID, FIsPayrollData, FEmpField, FDeleted) "
                       "SELECT m.FNew, upper(trim(i.FItemName)), CASE WHEN %1 <> 0 THEN NULL ELSE m.FNew - 1 END, %2, "
                       "coalesce(i.FIsPayrollData, 0), nullif(trim(i.FEmpField), ''), %1 FROM PAItem i "
                       "JOIN temp.PAItemMap m ON m.FOld = i.FItemID")
            .arg(deleted, cy),
    };
    if (hasData) {
        // OR IGNORE skips rows that collide under the new key, where FEmpID ignores case, and rows
        // with NULL in a NOT NULL column; without it one such row would fail the whole conversion.
        more << u(kPayDataDdl).replace(QStringLiteral("TABLE PAData"), QStringLiteral("TABLE PAData_New"))
             // A value of an item id that no item has cannot be reached and
             // is left behind.
             << QStringLiteral("INSERT OR IGNORE INTO PAData_New (FPeriod, FClsID, FEmpID, FItemID, FData, FDataText) "
                               "SELECT d.FPeriod, d.FClsID, d.FEmpID, m.FNew, d.FData, d.FDataText FROM PAData d "
                               "JOIN temp.PAItemMap m ON m.FOld = d.FItemID")
             << QStringLiteral("DROP TABLE PAData");
    }
    // The old names are free for the rename only once the old tables are dropped, and those may go
    // only after their rows are copied.
    more << QStringLiteral("DROP TABLE PAItem") << QStringLiteral("ALTER TABLE PAItem_New RENAME TO PAItem");
    if (hasData)
        more << QStringLiteral("ALTER TABLE PAData_New RENAME TO PAData");
    more << QStringLiteral("CREATE INDEX IF NOT EXISTS PAItem_SecondaryKey ON PAItem (FItemName)")
         << QStringLiteral("CREATE INDEX IF NOT EXISTS PAItem_SNO ON PAItem (FSNO)");
    if (hadSec)
        more << QStringLiteral("CREATE INDEX IF NOT EXISTS PAData_Sec ON PAData (FPeriod, FEmpID, FItemID)");
    more << QStringLiteral("DROP TABLE temp.PAItemMap");
    // The item insert is the one statement with a parameter, the base currency; the others run
    // with none bound.
    for (const QString& s : more)
        if (auto r = run(db, s, s.contains(QStringLiteral("?1")) ? Params{baseCy} : Params{}); !r) {
            restore();
            return r;
        }
    auto r = tx.commit();
    restore();
    return r;
}

// The report definitions every set has: 工资条 (1), 工资发放表 (2) and
// 工资汇总表 (3), each added when no definition of its kind exists; the pay
// sheet with its page-settings row (a page per department).
Result<void> seedReportDefinitions(Db& db) {
    static const char* const names[] = {"工资条", "工资发放表", "工资汇总表"};
    for (int kind = 1; kind <= 3; ++kind) {
        // Goes by fType, not by name or id, so a renamed definition still counts as present.
        auto has = db.scalar(QStringLiteral("SELECT count(*) FROM PAFilter WHERE fType = ?"), {kind});
        if (!has)
            return has.error();
        if (has->toInt() != 0)
            continue;
        auto taken = db.scalar(QStringLiteral("SELECT count(*) FROM PAFilter WHERE FFilterID = ?"), {kind});
        auto next = db.scalar(QStringLiteral("SELECT coalesce(max(FFilterID), 0) + 1 FROM PAFilter"));
        if (!taken || !next)
            return Error{0, QStringLiteral("PAFilter")};
        // The kind's own number is preferred as id. If kind 2 is absent but id 2 is in use and the
        // highest id is 7, the definition gets 8. The maximum is read per kind because an earlier
        // round may have raised it.
        const int id = taken->toInt() == 0 ? kind : int(next->toInt());
        if (auto r = run(db, QStringLiteral("INSERT INTO PAFilter (FFilterID, FFilterName, fType) VALUES (?, ?, ?)"),
                         {id, u(names[kind - 1]), kind});
            !r)
            return r;
    }
    // The built-in pay sheet and summary keep page settings.
    if (!db.tableExists(QStringLiteral("BankPayFile")))
        return {};
    // Covers every definition of type 2 or 3, not just those added above. Pay sheet 2 gets
    // FSerialID -2, FSNO -1, FPayItemID '2' and 1 in the three columns fed by the comparison; a
    // summary gets 0 there. A definition is passed over when it already has a row with negative
    // FSNO or when its serial number is taken.
    return run(db, QStringLiteral("INSERT INTO BankPayFile (FSerialID, FSNO, FItemName, FItemType, FItemLen, "
                                  "FPointLen, FPayItemID) SELECT -f.FFilterID, -1, 'payRpt', f.fType = 2, f.fType = 2, "
                                  "f.fType = 2, CAST(f.FFilterID AS TEXT) FROM PAFilter f WHERE f.fType IN (2, 3) AND "
                                  "NOT EXISTS (SELECT 1 FROM BankPayFile b WHERE b.FSNO < 0 AND b.FPayItemID = "
                                  "CAST(f.FFilterID AS TEXT)) AND NOT EXISTS (SELECT 1 FROM BankPayFile b WHERE "
                                  "b.FSerialID = -f.FFilterID)"));
}

}  // namespace

// An entry may hold several statements: GLCyPlot brings its index along, so the whole text has to
// be run, not just the first statement.
std::vector<db::TableDdl> PayrollTemplateTables() {
    return {
        // The calculation method: at most one row.
        {QStringLiteral("PAFormula"), QStringLiteral("CREATE TABLE PAFormula (FFormula TEXT)")},
        // Report and input definitions: fType 1 pay slips, 2 pay sheet,
        // 3 summary, 4 statistics, 20/30/40 their variants, 0 and 10 input
        // definitions.
        {QStringLiteral("PAFilter"), QStringLiteral("CREATE TABLE PAFilter (\n"
                                                    "    FFilterID INTEGER NOT NULL, FFilterName TEXT(40), fType SMALLINT,\n"
                                                    "    CONSTRAINT PrimaryKey PRIMARY KEY (FFilterID))")},
        {QStringLiteral("PAFilterItem"),
         QStringLiteral("CREATE TABLE PAFilterItem (\n"
                        "    FFilterID INTEGER NOT NULL, FItemID INTEGER NOT NULL,\n"
                        "    CONSTRAINT PrimaryKey PRIMARY KEY (FFilterID, FItemID))")},
        {QStringLiteral("PASort"), QStringLiteral("CREATE TABLE PASort (\n"
                                                  "    FSortID INTEGER NOT NULL, FSortName TEXT(40), fSummary YESNO DEFAULT 0,\n"
                                                  "    CONSTRAINT PrimaryKey PRIMARY KEY (FSortID))")},
        {QStringLiteral("PASortItem"),
         QStringLiteral("CREATE TABLE PASortItem (\n"
                        "    FSortID INTEGER NOT NULL, FSortOrderID SMALLINT NOT NULL, FItemID INTEGER,\n"
                        "    FSortAscendant YESNO DEFAULT 1,\n"
                        "    CONSTRAINT PrimaryKey PRIMARY KEY (FSortID, FSortOrderID))")},
        // The pay-cost distribution: expense and wages-payable accounts per
        // employee category and pay item.
        {QStringLiteral("PADistribute"),
         QStringLiteral("CREATE TABLE PADistribute (\n"
                        "    FEmpGroupID INTEGER NOT NULL, FPAItemID INTEGER NOT NULL,\n"
                        "    FDebitAcctID TEXT(15) COLLATE NOCASE, FCreditAcctID TEXT(15) COLLATE NOCASE,\n"
                        "    FDebitClsID INTEGER, FDebitObjID TEXT(20) COLLATE NOCASE,\n"
                        "    FCreditClsID INTEGER, FCreditObjID TEXT(20) COLLATE NOCASE,\n"
                        "    CONSTRAINT PrimaryKey PRIMARY KEY (FEmpGroupID, FPAItemID))")},
        // The notes and coins of each currency that pay is handed out in.
        {QStringLiteral("GLCyPlot"),
         QStringLiteral("CREATE TABLE GLCyPlot (\n"
                        "    FCyID TEXT(3) COLLATE NOCASE NOT NULL, FNoteName TEXT(20), FNoteValue MONEY);\n"
                        "CREATE INDEX GLCyPlot_Cy ON GLCyPlot (FCyID)")},
    };
}

Result<void> RepairPayrollTables(Db& db) {
    // A database without GLPref is left untouched; the conversion reads the base currency there.
    if (!db.tableExists(QStringLiteral("GLPref")))
        return {};
    if (needsConversion(db)) {
        if (auto r = convert(db); !r)
            return r;
    }
    if (db.tableExists(QStringLiteral("PASort")) && !db.columnExists(QStringLiteral("PASort"), QStringLiteral("fSummary")))
        if (auto r = run(db, QStringLiteral("ALTER TABLE PASort ADD COLUMN fSummary YESNO DEFAULT 0")); !r)
            return r;
    if (db.tableExists(QStringLiteral("PAFilter"))) {
        // The count keeps a set that has definition 0 free of writes; OR IGNORE covers another
        // workstation adding it in between.
        auto has = db.scalar(QStringLiteral("SELECT count(*) FROM PAFilter WHERE FFilterID = 0"));
        if (!has)
            return has.error();
        if (has->toInt() == 0)
            if (auto r = run(db, QStringLiteral("INSERT OR IGNORE INTO PAFilter (FFilterID, FFilterName, fType) "
                                                "VALUES (0, ?, 0)"),
                             {u("固定项目")});
                !r)
                return r;
        return seedReportDefinitions(db);
    }
    return {};
}

void RegisterPayrollModule() {
    const QString owner = QStringLiteral("payroll");
    // The template registry serves as the guard: on a second call the repair and the hooks are not
    // registered again either.
    if (db::HasTemplateContribution(owner))
        return;
    db::TemplateContribution c;
    c.owner = owner;
    c.tables = PayrollTemplateTables();
    // The rows go into PAFilter, which comes from c.tables, so the seed has to run after those
    // tables are created.
    c.seed = [](Db& db) -> Result<void> {
        if (auto r = run(db, QStringLiteral("INSERT OR IGNORE INTO PAFilter (FFilterID, FFilterName, fType) VALUES "
                                            "(0, ?, 0)"),
                         {u("固定项目")});
            !r)
            return r;
        return seedReportDefinitions(db);
    };
    db::RegisterTemplateTables(std::move(c));
    db::RegisterTemplateRepair(owner, [](Db& db) { return RepairPayrollTables(db); });

    basedata::PayrollValueHooks hooks;
    // 3 is the class id of employees. A read that fails answers false, the same as no values.
    hooks.hasValues = [](Db& db, const QString& employee, int period) {
        auto r = HasPayrollValues(db, period, 3, employee);
        return r && *r;
    };
    hooks.deleteValues = [](Db& db, const QString& employee, int period) -> Result<void> {
        if (!DeletePayrollValues(db, period, 3, employee))
            return Error{0, QStringLiteral("PAData")};
        return {};
    };
    basedata::SetPayrollValueHooks(std::move(hooks));
}

}  // namespace qb::payroll
