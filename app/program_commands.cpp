/*
 * Start-up wiring between the frame and the modules. RegisterProgramCommands installs the
 * entry-window hooks, the pickers, the calculator, the open-items hook and the launcher, then
 * calls the modules' registration functions one after another. It keeps no state of its own: what
 * is registered lives in the modules and in the shared command table. The calls return nothing
 * that is checked, so the sequence simply runs through to RegisterNavigatorOwnCommands, which adds
 * an entry placed relative to another one.
 */
#include "app/program_commands.h"

#include "common/commands/command_table.h"

#include "admin/admin_commands.h"
#include "app/entry_window_hooks.h"
#include "app/launcher.h"
#include "app/options/options_commands.h"
#include "assets/depreciation_run.h"
#include "basedata/basedata_commands.h"
#include "basedata/lookup_lists.h"
#include "books/balances/frmGenLdg.h"
#include "books/counter/frmSideAcctSum.h"
#include "books/daily/frmDayRpt.h"
#include "books/items/frmObjGenLdg.h"
#include "books/items/frmObjItemBalRpt.h"
#include "books/items/frmObjSubRpt.h"
#include "books/quantity/quantity_commands.h"
#include "books/subledger/frmSubLdg.h"
#include "books/subledger/subledger_print_hooks.h"
#include "cashier/cashier_commands.h"
#include "common/calculator.h"
#include "contacts/contacts_module.h"
#include "contacts/openitems/dlgListTrans.h"
#include "exchange/exchange_commands.h"
#include "opening/init_detail_routes.h"
#include "payroll/dlgPayItem.h"
#include "payroll/payroll_commands.h"
#include "period/dlgPosting.h"
#include "reports/report_commands.h"
#include "voucher/voucher_commands.h"

namespace qb::app {

void RegisterProgramCommands() {
    InstallEntryWindowHooks();
    basedata::RegisterBaseDataPickers();
    common::RegisterCalculator();
    // The opening open items of the initial-data window are the contacts'.
    opening::SetInitOpenItemsHook(contacts::ShowInitOpenItems);
    // Every module registers its own navigator commands; the frame's launcher
    // opens their windows.
    InstallFrameLauncher();
    basedata::RegisterBaseDataCommands();
    voucher::RegisterVoucherCommands();
    admin::RegisterAdminCommands();
    RegisterOptionsCommands();
    period::RegisterPeriodCommands();
    books::RegisterBooksCommands();
    books::InstallSubLedgerPrinting();
    books::RegisterBalanceBookCommands();
    books::RegisterSideAcctSumCommands();
    books::RegisterItemGeneralLedgerCommands();
    books::RegisterItemDetailReportCommands();
    books::RegisterItemBalanceCommands();
    books::RegisterDailyReportCommand();
    books::RegisterQuantityLedgerCommands();
    contacts::RegisterContactsCommands();
    cashier::RegisterCashierCommands();
    reports::RegisterReportCommands();
    assets::RegisterAssetCommands();
    payroll::RegisterPayrollCommands();
    exchange::RegisterExchangeCommands();
    // Stays last: it places its entry after mnuWPayItems, which this function does not add itself,
    // so the registration that brings that entry has to come earlier.
    RegisterNavigatorOwnCommands();
}

// The lambda runs when the command is chosen, not at registration. The argument 1 is a tab index
// counted from zero, so it selects the second tab; 0 would be the first.
void RegisterNavigatorOwnCommands() {
    using common::RegisterNavigatorCommandAfter;
    // The pay items open on their second tab, the calculation method, from
    // the payroll page's second button.
    RegisterNavigatorCommandAfter(QStringLiteral("mnuWPayItems"),
                                  {"Pay", "mnuWPayMethod", QStringLiteral("计算方法(&F)..."), [] { payroll::OpenPayItems(1); }});
}

}  // namespace qb::app
