/*
 * Defines the two scratch tables of the detail ledger and creates, registers and empties them.
 * SubLedgerScratchTables is the one source of their DDL, used both for registration and for adding
 * missing tables to an existing database. Both primary keys begin with FUID, which keeps the rows
 * of different windows apart and lets one window's rows be deleted by key.
 */
#include "books/subledger/subledger_tables.h"

#include "books/multicol/mc_definitions.h"
#include "books/multicol/mc_ledger.h"
#include "books/quantity/qty_subledger.h"
#include "books/shell/log_names.h"
#include "db/scratch_db.h"
#include "platform/sql/db.h"

namespace qb::books {

// The name beside each DDL must be the table it creates: EnsureSubLedgerTables tests that name,
// and CREATE TABLE without IF NOT EXISTS fails on a table already there.
std::vector<db::TableDdl> SubLedgerScratchTables() {
    return {
        // One row per ledger line under the window's key; FRID runs on
        // across the pages of one run.
        {QStringLiteral("GLSubLdg"), QStringLiteral(R"(CREATE TABLE GLSubLdg (
    FUID INTEGER NOT NULL, FRID INTEGER NOT NULL, FAcctID TEXT(15) COLLATE NOCASE,
    FClsID INTEGER, FObjID TEXT(20) COLLATE NOCASE, FPeriod SMALLINT, fDate DATE,
    FGroup TEXT(8) COLLATE NOCASE, FNum SMALLINT, FTransID TEXT(20), FExp TEXT(120),
    FSideAc TEXT(15) COLLATE NOCASE, FDebit MONEY, FCredit MONEY, FDebitFor MONEY,
    FCreditFor MONEY, FDC TEXT(1), FBal MONEY, FBalFor MONEY, FCyID TEXT(6),
    FFcyAmt MONEY, FExchRate DOUBLE, FSettCode TEXT(10), FSettNo TEXT(20),
    FSettleDate DATE, FDebitQty DOUBLE, FCreditQty DOUBLE, FBalQty DOUBLE,
    FDebitPrice DOUBLE, FCreditPrice DOUBLE, FBalPrice DOUBLE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FRID)))")},
        // One row per page that has lines: its first line and line count.
        {QStringLiteral("GLSLNav"), QStringLiteral(R"(CREATE TABLE GLSLNav (
    FUID INTEGER NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FClsID INTEGER NOT NULL,
    FObjID TEXT(20) COLLATE NOCASE NOT NULL, FStart INTEGER, FLen INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FAcctID, FClsID, FObjID)))")},
    };
}

void RegisterBooksModule() {
    std::vector<db::TableDdl> tables = SubLedgerScratchTables();
    for (db::TableDdl& t : QtySubLedgerScratchTables())
        tables.push_back(std::move(t));
    for (db::TableDdl& t : MultiColumnScratchTables())
        tables.push_back(std::move(t));
    db::RegisterScratchTables({QStringLiteral("books"), std::move(tables)});
    RegisterBooksLogNames();
    RegisterMultiColumnTables();
}

// Stops at the first failure and keeps a table already created; a later call skips that one and
// goes on. An existing table is judged by name only, its columns are not compared.
Result<void> EnsureSubLedgerTables(Db& scratch) {
    for (const db::TableDdl& t : SubLedgerScratchTables()) {
        if (scratch.tableExists(t.name))
            continue;
        if (auto r = scratch.execScript(t.ddl); !r)
            return r;
    }
    return {};
}

// One transaction covers both deletes, so a page index is not left pointing at lines that are
// gone. A key without rows is no error.
Result<void> DeleteSubLedgerRows(Db& scratch, std::int32_t key) {
    WriteTransaction tx(scratch);
    if (auto r = scratch.exec(QStringLiteral("DELETE FROM GLSLNav WHERE FUID = ?"), {Value(key)}); !r)
        return r.error();
    if (auto r = scratch.exec(QStringLiteral("DELETE FROM GLSubLdg WHERE FUID = ?"), {Value(key)}); !r)
        return r.error();
    return tx.commit();
}

}  // namespace qb::books
