/*
 * Gathers the modules' registration calls into one function, so each caller gets the same modules
 * in the same order.
 */
#include "modules/module_list.h"

#include "assets/asset_vouchers.h"
#include "books/balances/general_book_types.h"
#include "books/subledger/subledger_tables.h"
#include "cashier/cashier_module.h"
#include "contacts/contacts_module.h"
#include "exchange/description_import.h"
#include "opening/log_names.h"
#include "payroll/payroll_schema.h"
#include "period/posting_run.h"
#include "period/rate_adjustment.h"
#include "reports/reports_module.h"
#include "voucher/dlgEditCy.h"
#include "voucher/voucher_schema.h"

namespace qb::modules {

// The calls take no arguments, and nothing they might return is looked at here. A new module takes
// two edits in this file: its header among the includes and its call in this body.
void RegisterModules() {
    voucher::RegisterVoucherTables();
    voucher::RegisterCurrencyEditor();
    period::RegisterPeriodModule();
    period::RegisterPostingModule();
    cashier::RegisterCashierModule();
    assets::RegisterAssetsModule();
    opening::RegisterOpeningLogNames();
    books::RegisterBooksModule();
    books::RegisterGeneralBookNoteTypes();
    contacts::RegisterContactsModule();
    reports::RegisterReportsModule();
    payroll::RegisterPayrollModule();
    exchange::RegisterExchangeModule();
}

}  // namespace qb::modules
