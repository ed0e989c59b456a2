#include "voucher/voucher_schema.h"

#include "db/schema/template.h"

namespace qb::voucher {

void RegisterVoucherTables() {
    const QString owner = QStringLiteral("voucher");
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
