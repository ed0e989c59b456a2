#include "contacts/contacts_module.h"

#include "basedata/contact_balances_hook.h"
#include "common/commands/command_table.h"
#include "contacts/openitems/contact_balances.h"
#include "contacts/openitems/dlgListTrans.h"
#include "contacts/openitems/open_item_tables.h"
#include "contacts/openitems/write_off_command.h"
#include "voucher/entry_cells/open_items.h"

namespace qb::contacts {

void RegisterContactsModule() {
    RegisterOpenItemScratchTables();
    voucher::SetOpenItemListHook(PickBusinessNumber);
    basedata::SetContactBalancesHook(BuildContactBalances);
}

void RegisterContactsCommands() {
    auto u = [](const char* s) { return QString::fromUtf8(s); };
    common::RegisterNavigatorCommand({QStringLiteral("STM"), QStringLiteral("mnuWTSListTrans"), u("核销往来业务"),
                                      [] { OpenContactWriteOff(); }});
}

}  // namespace qb::contacts
