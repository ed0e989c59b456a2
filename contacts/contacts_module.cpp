/*
 * Plugs the contacts code into the rest of the program at start-up. RegisterContactsModule hands
 * its scratch tables, log names and callbacks to the voucher and basedata code, which reach this
 * module through those hooks; RegisterContactsCommands fills the navigator. Neither opens a
 * window: the lambdas do that when a command is run.
 */
#include "contacts/contacts_module.h"

#include "basedata/contact_balances_hook.h"
#include "common/commands/command_table.h"
#include "contacts/contracts/contract_commands.h"
#include "contacts/contracts/contract_voucher_links.h"
#include "contacts/log_names.h"
#include "contacts/openitems/contact_balances.h"
#include "contacts/openitems/dlgListTrans.h"
#include "contacts/openitems/frmAging.h"
#include "contacts/openitems/frmTransStmt.h"
#include "contacts/openitems/open_item_tables.h"
#include "contacts/openitems/write_off_command.h"
#include "voucher/entry_cells/open_items.h"
#include "voucher/store/voucher_hooks.h"

namespace qb::contacts {

void RegisterContactsModule() {
    RegisterOpenItemScratchTables();
    RegisterContractScratchTables();
    RegisterContactsLogNames();
    voucher::SetOpenItemListHook(PickBusinessNumber);
    basedata::SetContactBalancesHook(BuildContactBalances);
    // The present hooks are fetched, one member is replaced and the set is put back. Starting from
    // an empty VoucherStoreHooks would drop the members set before this call.
    voucher::VoucherStoreHooks hooks = voucher::StoreHooks();
    hooks.unlinkContractEntries = [](Db& db, const voucher::VoucherId& v) {
        return UnlinkContractEntriesOfVoucher(db, v);
    };
    voucher::SetVoucherStoreHooks(hooks);
}

void RegisterContactsCommands() {
    auto u = [](const char* s) { return QString::fromUtf8(s); };
    common::RegisterNavigatorCommand({QStringLiteral("STM"), QStringLiteral("mnuWTSListTrans"), u("核销往来业务"),
                                      [] { OpenContactWriteOff(); }});
    common::RegisterNavigatorCommand({QStringLiteral("STM"), QStringLiteral("mnuWTSStmt"), u("往来对账单"),
                                      [] { OpenContactStatement(); }});
    common::RegisterNavigatorCommand({QStringLiteral("STM"), QStringLiteral("mnuWTSAging"), u("账龄分析表"),
                                      [] { OpenAgingAnalysis(); }});
    // This also installs the contract document hook, without which ShowContractDocument returns at
    // once.
    RegisterContractCommands();
}

}  // namespace qb::contacts
