#include "voucher/voucher_schema.h"

#include "db/schema/template.h"
#include "db/scratch_db.h"

namespace qb::voucher {

void RegisterVoucherTables() {
    const QString owner = QStringLiteral("voucher");
    // The voucher summary's rows: one per first-level account under the
    // summary window's key, numbered in the order the accounts first occur
    // (PrimaryKey shows them in that order, SecondaryKey finds an account's
    // row while summing).
    db::RegisterScratchTables({owner, {{"GLVchSum", R"(CREATE TABLE GLVchSum (
    FUID INTEGER NOT NULL, FRID INTEGER NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FAcctName TEXT(60), FDebit MONEY NOT NULL DEFAULT 0, FCredit MONEY NOT NULL DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FRID));
CREATE UNIQUE INDEX GLVchSum_SecondaryKey ON GLVchSum (FUID, FAcctID))"}}});
    if (db::HasTemplateContribution(owner))
        return;
    db::TemplateContribution c;
    c.owner = owner;
    c.tables = {
        // The last serial number handed out; one row, or none before the
        // first voucher (the number then follows the stored vouchers).
        {"GLVchSerialNum", R"(CREATE TABLE GLVchSerialNum (FVchSerialNum INTEGER))"},
        // Counter-account restrictions: for the accounts of the range list
        // FAcct, the allowed (FValid) and forbidden (FInValid) accounts of
        // the other side.  The rows apply in the order they were written.
        {"GLAcctCheck", R"(CREATE TABLE GLAcctCheck (
    FID INTEGER PRIMARY KEY AUTOINCREMENT, FAcct TEXT(255), FValid TEXT(255), FInValid TEXT(255)))"},
        // The voucher journal's selection: one row per listed voucher under
        // the window's key (FUID).  A journal keeps one row of period -1
        // under its key while it lives, which reserves the key against
        // other windows and workstations.
        {"GLVchFilter", R"(CREATE TABLE GLVchFilter (
    FUID INTEGER NOT NULL, FPeriod SMALLINT NOT NULL, FGroup TEXT(8) COLLATE NOCASE NOT NULL,
    FNum SMALLINT NOT NULL,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FPeriod, FGroup, FNum)))"},
    };
    db::RegisterTemplateTables(std::move(c));
}

}  // namespace qb::voucher
