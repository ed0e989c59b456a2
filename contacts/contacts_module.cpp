#include "contacts/contacts_module.h"

#include "basedata/contact_balances_hook.h"
#include "contacts/openitems/contact_balances.h"
#include "contacts/openitems/dlgListTrans.h"
#include "contacts/openitems/open_item_tables.h"
#include "voucher/entry_cells/open_items.h"

namespace qb::contacts {

void RegisterContactsModule() {
    RegisterOpenItemScratchTables();
    voucher::SetOpenItemListHook(PickBusinessNumber);
    basedata::SetContactBalancesHook(BuildContactBalances);
}

}  // namespace qb::contacts
