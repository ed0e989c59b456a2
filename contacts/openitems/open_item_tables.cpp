#include "contacts/openitems/open_item_tables.h"

#include "db/db_utils.h"
#include "db/scratch_db.h"
#include "platform/sql/db.h"

namespace qb::contacts {

std::vector<db::TableDdl> OpenItemScratchTables() {
    return {
        // FRow numbers the rows of an item key (the statement) or of the
        // whole build (the list, the aging), in the order the builder wrote
        // them; a list's subtotal row shares FRow with the next line and is
        // kept apart by its empty FCustID.  The list reads its rows back by
        // row id, in the order it wrote them, so no second index is kept.
        {QStringLiteral("GLShowTrans"), QStringLiteral(R"(CREATE TABLE GLShowTrans (
    FUID INTEGER NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FClsID INTEGER NOT NULL,
    FObjID TEXT(20) COLLATE NOCASE NOT NULL, FCustID TEXT(20) COLLATE NOCASE NOT NULL,
    FDeptID TEXT(20) COLLATE NOCASE NOT NULL, FEmplID TEXT(20) COLLATE NOCASE NOT NULL,
    FCyID TEXT(6) COLLATE NOCASE NOT NULL, FRow INTEGER NOT NULL, FTransID TEXT(20) COLLATE NOCASE,
    FDate DATE, FSerialNum INTEGER, FPeriod SMALLINT, FGroup TEXT(8), FNum SMALLINT,
    FEntryID SMALLINT, FExp TEXT(60), FDebit MONEY, FCredit MONEY, FBal MONEY, FFirstDate DATE,
    FQty DOUBLE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID,
                                       FCyID, FRow)))")},
        // One row per item key; FTransID is "*" in every row written here.
        {QStringLiteral("GLTransBal"), QStringLiteral(R"(CREATE TABLE GLTransBal (
    FUID INTEGER NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FClsID INTEGER NOT NULL,
    FObjID TEXT(20) COLLATE NOCASE NOT NULL, FCustID TEXT(20) COLLATE NOCASE NOT NULL,
    FDeptID TEXT(20) COLLATE NOCASE NOT NULL, FEmplID TEXT(20) COLLATE NOCASE NOT NULL,
    FCyID TEXT(6) COLLATE NOCASE NOT NULL, FTransID TEXT(20) COLLATE NOCASE NOT NULL, FBal MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID,
                                       FCyID, FTransID)))")},
    };
}

void RegisterOpenItemScratchTables() {
    db::RegisterScratchTables({QStringLiteral("contacts"), OpenItemScratchTables()});
}

void DeleteScratchRows(Db& temp, std::int32_t key) {
    (void)db::DeleteKeyRows(temp, QStringLiteral("GLShowTrans"), key);
    (void)db::DeleteKeyRows(temp, QStringLiteral("GLTransBal"), key);
}

}  // namespace qb::contacts
