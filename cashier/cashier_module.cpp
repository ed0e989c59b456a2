/*
 * Declares the cashier's scratch tables and connects the voucher store to the bank statements.
 * Registration hands the table definitions to the scratch database and then adds one function to
 * the voucher store's set of hooks. The tables key their rows by FUID and FID, so rows with
 * different FUID values can share one table.
 */
#include "cashier/cashier_module.h"

#include "cashier/bank_statements.h"
#include "db/scratch_db.h"
#include "voucher/store/voucher_hooks.h"

namespace qb::cashier {

namespace {

// One text serves both journal tables, which keeps their layouts equal; just the table name is
// filled in.
QString journalRowsDdl(const char* table) {
    return QStringLiteral(
               "CREATE TABLE %1 (FUID INTEGER NOT NULL, FID INTEGER NOT NULL, FDate DATE, FOrderID INTEGER, "
               "FPeriod INTEGER, FGroup TEXT(8) COLLATE NOCASE, FNum INTEGER, FEntryID INTEGER, "
               "FAcctID TEXT(15) COLLATE NOCASE, FCyID TEXT(6) COLLATE NOCASE, FSettleCode TEXT(8), "
               "FSettleNo TEXT(8), FDebit MONEY, FCredit MONEY, FBalance MONEY, FAcctIDSide TEXT(15), "
               "FHandler TEXT(10), FExp TEXT(60), FChecked YESNO, FAutoChecked YESNO, FCheckedDate DATE, "
               "FSettleDate DATE, FBeenClosed YESNO, CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FID))")
        .arg(QString::fromLatin1(table));
}

}  // namespace

std::vector<db::TableDdl> CashierScratchTables() {
    return {{QStringLiteral("TRCashBankJnlShow"), journalRowsDdl("TRCashBankJnlShow")},
            {QStringLiteral("TRCashBankJnlTemp"), journalRowsDdl("TRCashBankJnlTemp")},
            {QStringLiteral("TRBankBalReport"),
             QStringLiteral("CREATE TABLE TRBankBalReport (FUID INTEGER NOT NULL, FID INTEGER NOT NULL, "
                            "FItem1 TEXT(50), FAmount1 MONEY, FItem2 TEXT(50), FAmount2 MONEY, "
                            "CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FID)) WITHOUT ROWID")}};
}

void RegisterCashierModule() {
    db::RegisterScratchTables({QStringLiteral("cashier"), CashierScratchTables()});
    // Starts from the hooks already installed and replaces one member, so hooks set elsewhere
    // survive. Storing a fresh structure instead would drop them.
    voucher::VoucherStoreHooks hooks = voucher::StoreHooks();
    hooks.unlinkBankStatementLines = [](Db& db, const voucher::VoucherId& v) {
        UnlinkBankStatementLines(db, v.period, v.group, v.number);
    };
    voucher::SetVoucherStoreHooks(hooks);
}

}  // namespace qb::cashier
