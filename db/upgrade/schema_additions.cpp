#include "db/upgrade/schema_additions.h"

#include "db/schema/schema.h"
#include "db/schema/template.h"
#include "db/table_rebuild.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QRegularExpression>

namespace qb::db {

namespace {

// Core tables that later builds added to the template.
constexpr const char* kAddedTables[] = {"GLCy",  "GLPeriod",   "GLBal",   "GLPnL",       "FABalFor",
                                        "FAVchFor", "ICBal", "ICIdentBal", "ICTrack", "ICTrackHist",
                                        "FAGroup",  "GLRate", "GLBalHist", "GLPnLHist", "GLDegree"};

// Opening-balance tables once keyed by account and currency alone: they get
// the item key (FClsID, FObjID) and FQty by a rebuild that keeps their rows
// (an old row becomes the account row (0, "*")).
constexpr const char* kRekeyedTables[] = {"GLInitBal", "GLInitBalTemp", "GLInitData"};

// Columns and indexes that later builds added to core tables of the
// template (the columns the set creation used to add itself, and those the
// voucher store reads).  Their declared types come from the template's DDL.
struct AddedColumn {
    const char* table;
    const char* column;
};
constexpr AddedColumn kAddedColumns[] = {
    {"GLPref", "FUseMode"},        {"GLPref", "FIsDriftVer"},     {"GLPref", "FIsAdmin"},
    {"GLPref", "FIsTypeGH"},       {"GLPref", "FCoType"},         {"GLPref", "FWorkBalAc"},
    {"GLPref", "FOperationBalAc"}, {"GLPref", "FICStartYear"},    {"GLPref", "FICstartPeriod"},
    {"GLPref", "FICCurrYear"},     {"GLPref", "FICCurrPeriod"},   {"GLPref", "FDevalueAc"},
    {"GLPref", "FICClosed"},
    {"GLAcct", "FGroup"},          {"GLAcct", "FJrnl"},           {"GLAcct", "FBank"},
    {"GLAcct", "FInventory"},      {"GLAcct", "FTrans"},          {"GLAcct", "FQtyAux"},
    {"GLAcct", "FForCy"},          {"GLCy", "FEndRate"},
    // The pay item paid out in the currency (note denominations).
    {"GLCy", "FPayItem"},
    // What the base-data editors keep: the account's part in the rate
    // adjustment, an item's unit and internal company, an employee's
    // department class, whether a class's items carry quantities.
    {"GLAcct", "FRateAdj"},        {"GLObj", "FUnit"},            {"GLObj", "FCompanyID"},
    {"GLEmp", "FDeptClsID"},       {"GLCls", "FQtyAux"},
    {"GLVch", "FAttachment"},
    {"GLVch", "FInterCompanyID"},  {"GLVch", "FDue"},             {"GLVch", "FAutoChecked"},
    {"GLVch", "fSorted"},          {"GLRateAdjHist", "FGroup"},   {"GLRateAdjHist", "FNum"},
    {"GLRateAdjHist", "FAcctID"},  {"GLRateAdjHist", "FClsID"},   {"GLRateAdjHist", "FObjID"},
    {"GLRateAdjHist", "FBalFor"},  {"GLRateAdjHist", "FBalBase"}, {"GLRateAdjHist", "FBalAdj"},
    {"FAVch", "FGroup"},           {"FAVch", "FNum"},
    // What posting reads and writes of the fixed-asset tables.
    {"FACard", "FDeprAll"},        {"FACard", "FServiceDate"},    {"FACard", "FFormularyType"},
    {"FABal", "FSalVage"},         {"FABal", "FDeprMethod"},      {"FABal", "FGroupID"},
    {"FABal", "FStatus"},          {"FABal", "FService"},         {"FABal", "FPost"},
    {"FABal", "FYtdDepr"},         {"FABal", "FDebitOrg"},        {"FABal", "FYtdDebitOrg"},
    {"FABal", "FCreditOrg"},       {"FABal", "FYtdCreditOrg"},    {"FABal", "FDebitDepr"},
    {"FABal", "FYtdDebitDepr"},    {"FABal", "FCreditDepr"},      {"FABal", "FYtdCreditDepr"},
    {"FABal", "FOrgValA"},         {"FABal", "FAccumDeprA"},      {"FABal", "FDeprPerPeriod"},
    {"FAVch", "FSalVage"},         {"FAVch", "FDeprMethod"},      {"FAVch", "FAdjType"},
    {"FAVch", "FGroupID"},         {"FAVch", "FStatus"},          {"FAVch", "FPosted"},
    {"FAVch", "FPoster"},          {"FABalDept", "FDepr"},        {"FABalExpense", "FDepr"},
    // What the change documents keep of each asset's row.
    {"FAVch", "FSerial"},          {"FAVch", "fDate"},            {"FAVch", "FAlterID"},
    {"FAVch", "FAdjAccumDepr"},    {"FAVch", "FEnterDeprAlter"},  {"FAVch", "FPreparer"},
    {"FAVch", "FChecker"},
    // What the opening data and enabling read and write.
    {"FACard", "FOrgValService"},  {"FACard", "FDeprService"},    {"FAInitBal", "FDebitOrg"},
    {"FAInitBal", "FCreditOrg"},   {"FAInitBal", "FDebitDepr"},   {"FAInitBal", "FCreditDepr"},
    // What the fixed-asset cards, code tables and depreciation keep.
    {"FACard", "FModel"},          {"FACard", "FUse"},            {"FACard", "FLocation"},
    {"FACard", "FRemark"},         {"FACard", "FUseBeforeService"}, {"FACard", "FBeginUseDate"},
    {"FACard", "FAlterID"},        {"FACard", "FJobUnit"},        {"FAGroup", "FDeprMethod"},
    {"FAGroup", "FSalvageRate"},   {"FAAlter", "FMode"},          {"FAAlter", "FAcctID"},
    {"FAAlter", "FExp"},
    {"ICItem", "FModel"},          {"ICItem", "FUnit"},           {"ICItem", "FAcctID"},
    {"ICItem", "FTrack"},          {"ICItem", "FLowLimit"},       {"ICItem", "FHighLimit"},
    {"ICItem", "FCost"},           {"ICItem", "FPrice"},          {"ICItem", "FForSale"},
    {"ICItem", "FSaleAcctID"},     {"ICItem", "FCOGSAcctID"},     {"ICQueue", "FRsvVchPeriod"},
    {"ICQueue", "FRsvVchNum"},     {"ICQueue", "FRsvQty"},        {"ICQueue", "FRsvAmount"},
    // The voucher print format's page measures and its document kind.
    {"GLPrnFormat", "FNote"}, {"GLPrnFormat", "fType"}, {"GLPrnFormat", "FDefaultID"}, {"GLPrnFormat", "FUnit"},
    {"GLPrnFormat", "FW1"}, {"GLPrnFormat", "FW2"}, {"GLPrnFormat", "FW3"}, {"GLPrnFormat", "FW4"},
    {"GLPrnFormat", "FW5"}, {"GLPrnFormat", "FW6"}, {"GLPrnFormat", "FW7"}, {"GLPrnFormat", "FLeftMargin"},
    {"GLPrnFormat", "FRightMargin"}, {"GLPrnFormat", "FTopMargin"}, {"GLPrnFormat", "FBottomMargin"}, {"GLPrnFormat", "FHLine"},
    {"GLPrnFormat", "FLinesPerNote"}, {"GLPrnFormat", "FH0"}, {"GLPrnFormat", "FH1"}, {"GLPrnFormat", "FH2"},
    {"GLPrnFormat", "FH3"}, {"GLPrnFormat", "FH4"}, {"GLPrnFormat", "FH5"}, {"GLPrnFormat", "FH6"},
    {"GLPrnFormat", "FH7"}, {"GLPrnFormat", "FH8"}, {"GLPrnFormat", "FEntryBorder"}, {"GLPrnFormat", "FFrameBorder"},
    {"GLPrnFormat", "FPrintQty"}, {"GLPrnFormat", "FPrintFcy"}, {"GLPrnFormat", "FPrintCata"}, {"GLPrnFormat", "FCataID"},
    {"GLPrnFormat", "FPrintCataMode"}, {"GLPrnFormatSave", "FNote"}, {"GLPrnFormatSave", "fType"}, {"GLPrnFormatSave", "FDefaultID"},
    {"GLPrnFormatSave", "FUnit"}, {"GLPrnFormatSave", "FW1"}, {"GLPrnFormatSave", "FW2"}, {"GLPrnFormatSave", "FW3"},
    {"GLPrnFormatSave", "FW4"}, {"GLPrnFormatSave", "FW5"}, {"GLPrnFormatSave", "FW6"}, {"GLPrnFormatSave", "FW7"},
    {"GLPrnFormatSave", "FLeftMargin"}, {"GLPrnFormatSave", "FRightMargin"}, {"GLPrnFormatSave", "FTopMargin"}, {"GLPrnFormatSave", "FBottomMargin"},
    {"GLPrnFormatSave", "FHLine"}, {"GLPrnFormatSave", "FLinesPerNote"}, {"GLPrnFormatSave", "FH0"}, {"GLPrnFormatSave", "FH1"},
    {"GLPrnFormatSave", "FH2"}, {"GLPrnFormatSave", "FH3"}, {"GLPrnFormatSave", "FH4"}, {"GLPrnFormatSave", "FH5"},
    {"GLPrnFormatSave", "FH6"}, {"GLPrnFormatSave", "FH7"}, {"GLPrnFormatSave", "FH8"}, {"GLPrnFormatSave", "FEntryBorder"},
    {"GLPrnFormatSave", "FFrameBorder"}, {"GLPrnFormatSave", "FPrintQty"}, {"GLPrnFormatSave", "FPrintFcy"}, {"GLPrnFormatSave", "FPrintCata"},
    {"GLPrnFormatSave", "FCataID"}, {"GLPrnFormatSave", "FPrintCataMode"},
    {"GLTrans", "FBal"},           {"GLTrans", "FDue"},           {"GLTrans", "FSrc"},
    {"ICQueueHist", "FPeriod"},    {"ICQueueHist", "FRsvQty"},    {"ICQueueHist", "FRsvAmount"},
    // The graph type chosen for an analysis graph.
    {"GraphWork", "FGraphType"},
};
constexpr AddedColumn kAddedIndexes[] = {
    {"GLVch", "GLVch_SerialNum"},
    // The books read one account's entries at a time.
    {"GLVch", "GLVch_Account"},
    // The balance books read the unposted lines from an index of their own.
    {"GLVch", "GLVch_Unposted"},
    {"GLRateAdjHist", "GLRateAdjHist_SecondaryKey"},
    {"FAVch", "FAVch_VchKey"},
    {"FAVch", "FAVch_PeriodTypeAsset"},
    {"FAVch", "FAVch_AssetID"},
    {"FAGroup", "FAGroup_SecondaryKey"},
    {"FAAlter", "FAAlter_SecondaryKey"},
    {"GLPrnFormat", "GLPrnFormat_Type"},
    {"GLPrnFormatSave", "GLPrnFormatSave_Type"},
    // The automatic bank reconciliation reads its candidates from the open
    // statement lines' index.
    {"TRBankChkNote", "TRBankChkNote_Open"},
    // The reconciliation lists of the rows not yet reconciled, in date order.
    {"TRBankJnl", "TRBankJnl_OpenByDate"},
    {"TRBankChkNote", "TRBankChkNote_OpenByDate"},
};

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QString oldLayoutDdl(const QString& table) {
    for (const TableDdl& t : OldLayoutTables()) {
        if (t.name.compare(table, Qt::CaseInsensitive) == 0)
            return t.ddl;
    }
    return {};
}

// One table as its DDL declares it, read back from an in-memory database so
// that SQLite parses the text and not we.
class DeclaredTable {
public:
    DeclaredTable(const QString& table, const QString& ddl) : m_table(table), m_ddl(ddl) {
        auto mem = Db::openMemory();
        if (!mem || !(*mem)->execScript(ddl))
            return;
        m_db = std::move(*mem);
    }
    bool ok() const { return m_db != nullptr; }

    // The column as ALTER TABLE ADD COLUMN can add it: its declared type, its
    // collation and its default; NOT NULL and key membership are left out,
    // since existing rows have no value for it.
    std::optional<ColumnDef> column(const QString& name) {
        auto q = m_db->prepare("SELECT name, type, dflt_value FROM pragma_table_info(?) WHERE name = ? "
                               "COLLATE NOCASE");
        if (!q)
            return std::nullopt;
        q->bind(1, m_table).bind(2, name);
        if (!q->next().valueOr(false))
            return std::nullopt;
        ColumnDef def{q->getText(0), q->getText(1), false, QString()};
        if (!q->isNull(2))
            def.defaultSql = q->getText(2);
        // pragma_table_info leaves the collation out of the type.
        const QRegularExpression declared(
            QStringLiteral("[\\s,(]%1\\s+([^,]*)").arg(QRegularExpression::escape(def.name)),
            QRegularExpression::CaseInsensitiveOption);
        const auto m = declared.match(m_ddl);
        if (m.hasMatch() && m.captured(1).contains(QStringLiteral("COLLATE NOCASE"), Qt::CaseInsensitive))
            def.type += QStringLiteral(" COLLATE NOCASE");
        return def;
    }
    QStringList columnNames() {
        QStringList names;
        for (const ColumnInfo& c : m_db->columns(m_table))
            names << c.name;
        return names;
    }
    // name -> CREATE INDEX text of the table's own indexes.
    std::vector<std::pair<QString, QString>> indexes() {
        std::vector<std::pair<QString, QString>> list;
        auto q = m_db->prepare("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                               "AND sql IS NOT NULL ORDER BY name");
        if (!q)
            return list;
        q->bind(1, m_table);
        while (q->next().valueOr(false))
            list.emplace_back(q->getText(0), q->getText(1));
        return list;
    }

private:
    QString m_table;
    QString m_ddl;
    std::unique_ptr<Db> m_db;
};

// One thing to add, found before any write.
struct Addition {
    enum Kind { Table, Column, Index, Rekey } kind;
    QString table;
    QString sql;     // Table: the DDL script; Index: CREATE INDEX
    ColumnDef column;
    QString label;
};

void planTable(Db& db, const QString& table, const QString& ddl, bool allColumns,
               const QStringList& onlyColumns, std::vector<Addition>& plan) {
    if (ddl.isEmpty())
        return;
    if (!db.tableExists(table)) {
        plan.push_back({Addition::Table, table, ddl, {}, table});
        return;
    }
    DeclaredTable declared(table, ddl);
    if (!declared.ok())
        return;
    const QStringList wanted = allColumns ? declared.columnNames() : onlyColumns;
    for (const QString& name : wanted) {
        if (db.columnExists(table, name))
            continue;
        if (auto def = declared.column(name))
            plan.push_back({Addition::Column, table, {}, *def, table + QLatin1Char('.') + def->name});
    }
    for (const auto& [name, sql] : declared.indexes()) {
        if (!allColumns) {
            bool listed = false;
            for (const AddedColumn& i : kAddedIndexes)
                listed = listed || (table == u(i.table) && name == u(i.column));
            if (!listed)
                continue;
        }
        if (!db.indexExists(name))
            plan.push_back({Addition::Index, table, sql, {}, QStringLiteral("index ") + name});
    }
}

// The stored definition with the columns the opening-balance key needs, in
// their place: FClsID and FObjID after FAcctID, FQty after FCyID.  The stored
// amount columns keep their declared types (money or, after the upgrade,
// doubles).  nullopt when nothing is missing.
std::optional<TableDefinition> rekeyedDefinition(Db& db, const QString& table) {
    if (!db.tableExists(table) ||
        (db.columnExists(table, "FClsID") && db.columnExists(table, "FObjID") && db.columnExists(table, "FQty")))
        return std::nullopt;
    const auto stored = FindStoredTable(db, table);
    if (!stored)
        return std::nullopt;
    auto def = TableDefinition::parse(stored->sql);
    if (!def)
        return std::nullopt;
    TableDefinition out;
    out.tail = def->tail;
    for (const QString& item : def->items) {
        const QString first = FirstIdentifier(item);
        if (first.compare(QStringLiteral("CONSTRAINT"), Qt::CaseInsensitive) == 0 ||
            first.compare(QStringLiteral("PRIMARY"), Qt::CaseInsensitive) == 0)
            continue;
        out.items << item;
        if (first.compare(QStringLiteral("FAcctID"), Qt::CaseInsensitive) == 0) {
            if (!db.columnExists(table, "FClsID"))
                out.items << QStringLiteral("FClsID INTEGER NOT NULL DEFAULT 0");
            if (!db.columnExists(table, "FObjID"))
                out.items << QStringLiteral("FObjID TEXT(20) COLLATE NOCASE NOT NULL DEFAULT '*'");
        } else if (first.compare(QStringLiteral("FCyID"), Qt::CaseInsensitive) == 0 &&
                   !db.columnExists(table, "FQty")) {
            out.items << QStringLiteral("FQty YESNO DEFAULT 0");
        }
    }
    out.items << QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY (FAcctID, FClsID, FObjID, FCyID)");
    return out;
}

std::vector<Addition> findMissing(Db& db) {
    std::vector<Addition> plan;
    for (const char* t : kAddedTables)
        planTable(db, u(t), oldLayoutDdl(u(t)), false, {}, plan);
    QStringList coreTables;
    for (const AddedColumn& c : kAddedColumns) {
        if (!coreTables.contains(u(c.table)))
            coreTables << u(c.table);
    }
    for (const AddedColumn& i : kAddedIndexes) {
        if (!coreTables.contains(u(i.table)))
            coreTables << u(i.table);
    }
    for (const QString& table : coreTables) {
        // A core table the set lacks altogether is the upgrade's business.
        if (!db.tableExists(table))
            continue;
        QStringList columns;
        for (const AddedColumn& c : kAddedColumns) {
            if (table == u(c.table))
                columns << u(c.column);
        }
        // A table the earlier layout does not know (the cashier's) is
        // declared by the current one.
        QString ddl = oldLayoutDdl(table);
        if (ddl.isEmpty())
            ddl = CurrentTableDdl(table);
        planTable(db, table, ddl, false, columns, plan);
    }
    for (const TemplateContribution& c : TemplateContributions()) {
        for (const TableDdl& t : c.tables)
            planTable(db, t.name, t.ddl, true, {}, plan);
    }
    // The multi-column ledger definitions of an earlier template, keyed by
    // FMcLdgID: rebuilt with the automatic FLdgID, their rows kept.
    if (db.tableExists("GLMcLdg") && !db.columnExists("GLMcLdg", "FLdgID") && db.columnExists("GLMcLdg", "FMcLdgID")) {
        const bool distance = db.columnExists("GLMcLdg", "FRowDistance");
        QString script = QStringLiteral("CREATE TABLE GLMcLdg_Rebuilt (FLdgID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                        "FLdgName TEXT(40), FAcctID TEXT(15) COLLATE NOCASE%1);"
                                        "INSERT INTO GLMcLdg_Rebuilt (FLdgID, FLdgName, FAcctID%2) "
                                        "SELECT FMcLdgID, FMcLdgName, FAcctID%2 FROM GLMcLdg;"
                                        "DROP TABLE GLMcLdg;"
                                        "ALTER TABLE GLMcLdg_Rebuilt RENAME TO GLMcLdg")
                             .arg(distance ? QStringLiteral(", FRowDistance SMALLINT DEFAULT 3") : QString(),
                                  distance ? QStringLiteral(", FRowDistance") : QString());
        plan.push_back({Addition::Table, u("GLMcLdg"), script, {}, u("GLMcLdg key")});
    }
    // Last: the rebuild reads GLAcct columns added above.
    for (const char* t : kRekeyedTables) {
        if (rekeyedDefinition(db, u(t)))
            plan.push_back({Addition::Rekey, u(t), {}, {}, u(t) + QStringLiteral(" key")});
    }
    return plan;
}

}  // namespace

Result<QStringList> AddMissingTemplateSchema(Db& db) {
    QStringList added;
    // Only an account set (it has its parameter row) is completed.
    if (!db.tableExists("GLPref"))
        return added;
    std::vector<Addition> plan = findMissing(db);
    if (plan.empty())
        return added;
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Another workstation may have added the same meanwhile: look again
    // under the lock.
    plan = findMissing(db);
    for (const Addition& a : plan) {
        switch (a.kind) {
        case Addition::Table:
            if (auto r = db.execScript(a.sql); !r)
                return r.error();
            break;
        case Addition::Column:
            if (auto r = db.addColumn(a.table, a.column); !r)
                return r.error();
            break;
        case Addition::Rekey: {
            const auto def = rekeyedDefinition(db, a.table);
            if (!def)
                continue;
            if (auto r = RebuildTable(db, a.table, *def); !r)
                return r.error();
            // A kept row is the account row; it carries quantities when its
            // account does.
            if (auto r = db.exec(QStringLiteral("UPDATE %1 SET FQty = COALESCE((SELECT FQtyAux FROM GLAcct "
                                                "WHERE GLAcct.FAcctID = %1.FAcctID), 0)")
                                     .arg(Db::quoteName(a.table)));
                !r)
                return r.error();
            break;
        }
        case Addition::Index:
            // Rows that break a unique index keep the set without it.
            if (auto r = db.exec(a.sql); !r) {
                ClearCurrentError();
                continue;
            }
            break;
        }
        added << a.label;
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    return added;
}

}  // namespace qb::db
