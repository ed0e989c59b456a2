// Upgrade of the contract tables: headers, execution entries, types and the
// per-user report rows, their later columns, the work-table list and the
// contract functions.
//
// Dates are ISO text in every table, so the step has no need to touch the
// date format of the system or of the user, and does not.

#include "db/upgrade/steps_subledger.h"
#include "db/upgrade/steps_internal.h"

#include "db/db_utils.h"
#include "db/schema/schema.h"
#include "platform/current_error.h"

namespace qb::db {

namespace {

const char* const kContractFunctions[][2] = {
    {"CT", "合同管理"},           {"CT01", "合同类别"},         {"CT01001", "增加合同类别"},
    {"CT01002", "修改合同类别"},  {"CT01003", "删除合同类别"},  {"CT02", "合同初始化"},
    {"CT03", "合同输入"},         {"CT03001", "增加合同"},      {"CT03002", "修改合同"},
    {"CT03003", "删除合同"},      {"CT03004", "打印合同"},      {"CT04", "合同查询"},
    {"CT04001", "引出合同时序簿"}, {"CT04002", "引出合同"},      {"CT04003", "引入合同"},
    {"CT04004", "打印合同时序簿"}, {"CT05", "合同报表"},         {"CT05001", "合同清单"},
    {"CT05002", "合同处理情况表"}, {"CT05003", "合同汇总表"},    {"CT05004", "打印合同报表"},
};

Result<void> addMissing(Db& db, const QString& table, const QString& column, const QString& type) {
    auto r = AddColumnIfMissing(db, table, column, type);
    if (!r)
        return r.error();
    return {};
}

}  // namespace

Result<void> CreateContractTables(Db& db) {
    for (const char* table : {"Contract", "ContractEntry"}) {
        if (auto r = CreateCurrentTableIfMissing(db, table); !r)
            return r.error();
    }
    if (!db.tableExists("ContractType")) {
        // The table and its relation together: a later run tests only the
        // table.
        WriteTransaction tx(db);
        if (!tx.active())
            return tx.beginError();
        if (auto r = CreateCurrentTable(db, "ContractType"); !r)
            return r;
        CreateTableRelation(db, "GLAcct_ContractType", "GLAcct", "FAcctID", "ContractType", "FAcctID",
                            RelationFlag::CascadeUpdate | RelationFlag::CascadeDelete);
        ClearCurrentError();
        if (auto r = tx.commit(); !r)
            return r;
    }
    if (auto r = CreateCurrentTableIfMissing(db, "ContractShow"); !r)
        return r.error();
    for (const char* column : {"FCloseContractInit", "FCTVch"}) {
        if (auto r = addMissing(db, "GLPref", column, "YESNO"); !r)
            return r;
    }

    // Columns of later releases on tables made by earlier ones.
    const char* const later[][3] = {
        {"ContractEntry", "FIsInit", "YESNO"},   {"ContractEntry", "FIsYj", "YESNO"},
        {"ContractEntry", "FVchYear", "SMALLINT"}, {"ContractType", "FAcctID", "TEXT(15) COLLATE NOCASE"},
        {"ContractShow", "FIsYj", "YESNO"},      {"ContractShow", "FIsInit", "YESNO"},
        {"ContractShow", "FCloseDate", "DATE"},  {"ContractShow", "FVchYear", "SMALLINT"},
        {"ContractShow", "FInterID", "INTEGER"}, {"Contract", "FCloseDate", "DATE"},
    };
    for (const auto& c : later) {
        if (auto r = addMissing(db, c[0], c[1], c[2]); !r)
            return r;
    }

    for (const char* name : {"ContractShow", "PADataTemp"}) {
        if (auto r = db.exec(QStringLiteral("INSERT OR IGNORE INTO _TempTable (FName) VALUES (?)"), {name}); !r)
            return r.error();
    }
    auto found = db.scalar(QStringLiteral("SELECT 1 FROM GLFunction WHERE FFunctionID = 'CT'"));
    if (!found)
        return found.error();
    if (!found->isEmpty())
        return {};
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    for (const auto& row : kContractFunctions) {
        if (auto r = db.exec(QStringLiteral("INSERT INTO GLFunction (FFunctionID, FFunctionName) VALUES (?, ?)"),
                             {row[0], row[1]});
            !r)
            return r.error();
    }
    return tx.commit();
}

}  // namespace qb::db
