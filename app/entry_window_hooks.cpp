/*
 * Puts the books' account balance window into the voucher entry hooks, starting from the set
 * EntryHooks returns.
 */
#include "app/entry_window_hooks.h"

#include "books/balances/dlgAcctBal.h"
#include "voucher/entry_hooks.h"

namespace qb::app {

void InstallEntryWindowHooks() {
    voucher::EntryWindowHooks hooks = voucher::EntryHooks();
    hooks.accountBalance = books::ShowAccountBalance;
    voucher::SetEntryWindowHooks(hooks);
}

}  // namespace qb::app
