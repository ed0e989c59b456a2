// Entry point: `quillbook --version` prints the version; otherwise the
// frame window is shown, the user logs on and opens an account set, and the
// program runs until the frame is closed.  A second start for the same user
// brings the running program's frame to the front and ends.
#include "admin/admin_commands.h"
#include "admin/manager_db.h"
#include "admin/password.h"
#include "admin/sample_set.h"
#include "admin/shell_hooks.h"
#include "admin/wizNewDb.h"
#include "app/MainFrame.h"
#include "app/entry_window_hooks.h"
#include "app/help_folder.h"
#include "app/launcher.h"
#include "app/options/options_commands.h"
#include "app/single_instance.h"
#include "app/start_road.h"
#include "assets/depreciation_run.h"
#include "app/startup.h"
#include "app/test_script.h"
#include "basedata/basedata_commands.h"
#include "basedata/lookup_lists.h"
#include "books/daily/frmDayRpt.h"
#include "books/balances/frmGenLdg.h"
#include "books/items/frmObjSubRpt.h"
#include "books/counter/frmSideAcctSum.h"
#include "books/items/frmObjGenLdg.h"
#include "books/items/frmObjItemBalRpt.h"
#include "books/quantity/quantity_commands.h"
#include "books/subledger/frmSubLdg.h"
#include "books/subledger/subledger_print_hooks.h"
#include "cashier/cashier_commands.h"
#include "common/app_session.h"
#include "common/calculator.h"
#include "common/messages.h"
#include "contacts/contacts_module.h"
#include "contacts/openitems/dlgListTrans.h"
#include "db/schema/template.h"
#include "db/scratch_db.h"
#include "modules/module_list.h"
#include "period/dlgPosting.h"
#include "reports/report_commands.h"
#include "opening/init_detail_routes.h"
#include "payroll/payroll_commands.h"
#include "exchange/exchange_commands.h"
#include "voucher/voucher_commands.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quillbook %s\n", QB_VERSION);
            return 0;
        }
    QApplication app(argc, argv);
    qb::app::InitProgramSettings();
    qb::app::InitHelpFolder();
    qb::app::SingleInstance guard(qb::app::SingleInstance::defaultName());
    if (!guard.tryBecomePrimary())
        return 0;  // the running instance is in front now

    qb::admin::InitPasswordHashing();
    qb::modules::RegisterModules();
    qb::app::InstallEntryWindowHooks();
    qb::basedata::RegisterBaseDataPickers();
    qb::common::RegisterCalculator();
    // The opening open items of the initial-data window are the contacts'.
    qb::opening::SetInitOpenItemsHook(qb::contacts::ShowInitOpenItems);
    // Every module registers its own navigator commands; the frame's launcher
    // opens their windows.
    qb::app::InstallFrameLauncher();
    qb::basedata::RegisterBaseDataCommands();
    qb::voucher::RegisterVoucherCommands();
    qb::admin::RegisterAdminCommands();
    qb::app::RegisterOptionsCommands();
    qb::period::RegisterPeriodCommands();
    qb::books::RegisterBooksCommands();
    qb::books::InstallSubLedgerPrinting();
    qb::books::RegisterBalanceBookCommands();
    qb::books::RegisterSideAcctSumCommands();
    qb::books::RegisterItemGeneralLedgerCommands();
    qb::books::RegisterItemDetailReportCommands();
    qb::books::RegisterItemBalanceCommands();
    qb::books::RegisterDailyReportCommand();
    qb::books::RegisterQuantityLedgerCommands();
    qb::contacts::RegisterContactsCommands();
    qb::cashier::RegisterCashierCommands();
    qb::reports::RegisterReportCommands();
    qb::assets::RegisterAssetCommands();
    qb::payroll::RegisterPayrollCommands();
    qb::exchange::RegisterExchangeCommands();
    qb::app::InstallNewSetWizard([] { qb::admin::RunNewAccountSetWizard(); });

    qb::app::MainFrame frame;
    QObject::connect(&guard, &qb::app::SingleInstance::activateRequested, &frame,
                     [&frame] { qb::app::BringToFront(&frame); });
    qb::app::FrameShell shell(frame);
    qb::admin::InstallShellWindows(&shell);

    const QString folder = qb::common::CurrentSession.programFolder;
    if (auto scratch = qb::db::OpenScratchDatabase(folder); !scratch)
        qb::common::ReportFileError(folder + QString::fromLatin1(qb::db::kScratchDbName));
    qb::app::EnsureReportFolder(folder);
    (void)qb::db::EnsureTemplateAccountSet();
    const bool firstStart = !QFileInfo::exists(qb::db::ManagerDatabasePath());
    if (auto opened = qb::admin::OpenManagerDb(); !opened) {
        qb::common::ReportFileError(qb::db::ManagerDatabasePath());
        return 1;
    }
    qb::admin::EnsureSampleAccountSet(*qb::admin::ManagerDb(), firstStart);
    frame.refreshWorkMenu();
    frame.show();
    qb::app::StartTestScript(frame);  // QUILLBOOK_TEST_SCRIPT, for tests of the whole program
    int rc = 0;
    if (qb::app::RunStartRoad(frame))
        rc = app.exec();
    qb::admin::InstallShellWindows(nullptr);
    qb::admin::CloseManagerDb();
    qb::db::CloseScratchDatabase();
    return rc;
}
