// Upgrade of the print and query settings: voucher print formats, the
// pre-printed form types, layout files and print definitions, the query
// schemes, the budgets, the multi-column ledger data and the report texts.

#include "db/upgrade/steps_subledger.h"
#include "db/upgrade/steps_internal.h"

#include "db/db_utils.h"
#include "db/schema/schema.h"
#include "platform/current_error.h"

namespace qb::db::steps {

namespace {

struct NoteTypeRow {
    int id;
    const char* code;
    const char* name;
    int printId;
    int left;
    int top;
};

// The form types this release defines from 21 on; 23 is not used.
constexpr NoteTypeRow kNoteTypes[] = {
    {21, "019", "凭证汇总表", 0, 0, 0},   {22, "088", "晨岭商贸普通发票", 2, 0, 30},
    {24, "00A", "收款凭证", 0, 0, 0},     {25, "00B", "付款凭证", 0, 0, 0},
    {26, "025", "合同单据", 0, 0, 0},     {27, "026", "固定资产卡片", 0, 0, 0},
    {28, "027", "出纳现金日记账", 0, 0, 0}, {29, "028", "出纳银行日记账", 0, 0, 0},
    {30, "029", "科目余额表", 0, 0, 0},
};

}  // namespace

void NotePrintSetting(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.columnExists("GLNotePrint", "FPrintSetting") || ColumnHasType(db, "GLNotePrint", "FPrintSetting", "BLOB"))
        return;
    // Settings kept as text cannot be read as binary: they are given up.
    run.act([&]() -> Result<void> {
        WriteTransaction tx(db);
        if (!tx.active())
            return tx.beginError();
        if (auto r = db.dropColumn("GLNotePrint", "FPrintSetting"); !r)
            return r;
        if (auto r = db.addColumn("GLNotePrint", ColumnDef{QStringLiteral("FPrintSetting"), QStringLiteral("BLOB"), false, QString()}); !r)
            return r;
        return tx.commit();
    });
}

void MclDataSecondaryKey(UpgradeRun& run) {
    const QString index = IndexName("GLMclData", "SecondaryKey");
    if (run.db().indexExists(index))
        run.act([&] { return run.db().dropIndex(index); });
}

void PrintFormatLevelColumns(UpgradeRun& run) {
    const QStringList names = MainUpgradeSteps()[40].names;
    const char* const tables[] = {"GLPrnFormat", "GLPrnFormatSave"};
    for (int i = 0; i < 2; ++i) {
        run.setStep(names.value(i));
        AddCol(run, QString::fromUtf8(tables[i]), "FPrnAcctLevel", "SMALLINT");
        AddCol(run, QString::fromUtf8(tables[i]), "FIncludeObj", "YESNO");
    }
}

void ReportCellRealPeriod(UpgradeRun& run) {
    if (run.stampW <= 20011207)
        AddCol(run, "GLRptCells", "FRealPeriod", "INTEGER");
}

void PrintFormatColumns(UpgradeRun& run) {
    for (int i = 1; i <= 4; ++i) {
        for (const char* table : {"GLPrnFormat", "GLPrnFormatSave"})
            AddCol(run, QString::fromUtf8(table), QStringLiteral("fww%1").arg(i), "SMALLINT");
    }
    for (const char* table : {"GLPrnFormat", "GLPrnFormatSave"}) {
        AddCol(run, QString::fromUtf8(table), "FPrnAcctLevel", "SMALLINT");
        AddCol(run, QString::fromUtf8(table), "FIncludeObj", "YESNO");
    }
    for (const char* table : {"GLPrnFormat", "GLPrnFormatSave"})
        AddCol(run, QString::fromUtf8(table), "FPutDCEntryOnHead", "YESNO");
}

void NoteTypes(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.tableExists("GLNoteType"))
        return;
    if (!ColumnHasType(db, "GLNoteType", "FID", "INTEGER") && run.leaveBatch())
        run.act([&] { return ChangeColumnType(db, "GLNoteType", "FID", "INTEGER"); });
    // The types from 21 on are this release's.  A row of another number, or
    // of another code under one of these numbers, is not one of them and is
    // written afresh; a type already there keeps what the user set on it (the
    // form it prints on, whether it is in use, its offsets), so that a run of
    // the upgrade at every opening does not switch his forms off.
    QStringList ids;
    for (const NoteTypeRow& row : kNoteTypes)
        ids << QString::number(row.id);
    Exec(run, QStringLiteral("DELETE FROM GLNoteType WHERE FID >= 21 AND FID NOT IN (%1)")
                  .arg(ids.join(QStringLiteral(", "))));
    for (const NoteTypeRow& row : kNoteTypes)
        Exec(run, QStringLiteral("DELETE FROM GLNoteType WHERE FID = ? AND coalesce(FCode, '') <> ?"),
             {row.id, row.code});
    run.setStep(QString::fromUtf8("往GLNoteType增加收付转凭证格式记录"));
    for (const NoteTypeRow& row : kNoteTypes) {
        Exec(run,
             QStringLiteral("INSERT OR IGNORE INTO GLNoteType (FID, FCode, FNoteType, FNotePrintID, FInUse, "
                            "fPrintTable, FLeft, FTop) VALUES (?, ?, ?, ?, 0, 0, ?, ?)"),
             {row.id, row.code, row.name, row.printId, row.left, row.top});
        Exec(run, QStringLiteral("UPDATE GLNoteType SET FNoteType = ? WHERE FID = ?"), {row.name, row.id});
    }
}

void MclDataColumns(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.tableExists("GLMclData") || db.columnExists("GLMclData", "FCol200"))
        return;
    // A hundred and sixty columns: one rebuild of the table, outside the
    // batch, rather than as many changes of the catalogue.
    std::vector<ColumnDef> columns;
    for (int i = 41; i <= 200; ++i)
        columns.push_back(ColumnDef{QStringLiteral("FCol%1").arg(i), QStringLiteral("MONEY"), false, {}});
    if (run.leaveBatch())
        run.act([&] { return AddColumnsByRebuild(db, "GLMclData", columns); });
}

void ReportCellData(UpgradeRun& run) {
    Db& db = run.db();
    if (db.tableExists("GLRptCellData"))
        return;
    // The table and its relation together: a later run tests only the table.
    // Deleting a report deletes its calculated texts.
    Atomic(run, [&]() -> Result<void> {
        if (auto r = CreateCurrentTable(db, "GLRptCellData"); !r)
            return r;
        if (db.tableExists("GLRpt") && !db.relationExists("RptInterID")) {
            CreateTableRelation(db, "RptInterID", "GLRpt", "FRptID", "GLRptCellData", "FRptID",
                                RelationFlag::CascadeDelete);
            ClearCurrentError();
        }
        return {};
    });
}

void NoteFile(UpgradeRun& run) {
    Db& db = run.db();
    if (db.tableExists("GLNoteFile"))
        return;
    // No layout file is registered yet, so no type can print on a form; the
    // table and that change come together.
    Atomic(run, [&]() -> Result<void> {
        if (auto r = CreateCurrentTable(db, "GLNoteFile"); !r)
            return r;
        if (db.tableExists("GLNoteType")) {
            if (auto r = db.exec(QStringLiteral("UPDATE GLNoteType SET FInUse = 0, fPrintTable = 0")); !r)
                return r.error();
        }
        return {};
    });
}

void BudgetAdjust(UpgradeRun& run) {
    AddCol(run, "GLBudget", "FAdjust", "MONEY");
    AddCol(run, "GLBudgetHist", "FAdjust", "MONEY");
}

void QueryScheme(UpgradeRun& run) {
    CreateIfMissing(run, "GLQueryScheme");
    run.setStep(QString::fromUtf8("为GLQueryScheme增加列"));
    AddCol(run, "GLQueryScheme", "FObjectType", "TEXT(20)", "''");
    AddCol(run, "GLQueryScheme", "FValueType", "TEXT(20)", "''");
    AddCol(run, "GLQueryScheme", "FValue", "TEXT(255)", "''");
    AddCol(run, "GLQueryScheme", "FObjValue", "LONGTEXT", "''");
    AddCol(run, "GLQueryScheme", "FVisible", "YESNO", "1");
    AddCol(run, "GLQueryScheme", "FEnabled", "YESNO", "1");
}

void ReportTypes(UpgradeRun& run) {
    Db& db = run.db();
    if (db.tableExists("GLRpt")) {
        run.setStep(QString::fromUtf8("给GLRpt表增加字段"));
        AddCol(run, "GLRpt", "FRptType", "SMALLINT", "0");
        // The two standard reports are known by their names on every run.
        Exec(run, QStringLiteral("UPDATE GLRpt SET FRptType = 0"));
        Exec(run, QStringLiteral("UPDATE GLRpt SET FRptType = 1 WHERE FRptName = ?"), {"资产负债表"});
        Exec(run, QStringLiteral("UPDATE GLRpt SET FRptType = 2 WHERE FRptName = ?"), {"利润表"});
    }
    if (db.tableExists("GLRpt_Ember") && !db.columnExists("GLRpt_Ember", "FRptType")) {
        run.setStep(QString::fromUtf8("给GLRpt_Ember表增加字段"));
        if (AddCol(run, "GLRpt_Ember", "FRptType", "SMALLINT", "0")) {
            Exec(run, QStringLiteral("UPDATE GLRpt_Ember SET FRptType = 0"));
            Exec(run, QStringLiteral("UPDATE GLRpt_Ember SET FRptType = 1 WHERE FRptName = ?"), {"资产负债表"});
        }
    }
}

}  // namespace qb::db::steps
