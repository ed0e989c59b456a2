/*
 * Wires the data-exchange features into the program: it adds their entries to the MAIN navigator,
 * names their log functions, and hands dialogs to import and export code that asks through
 * callbacks. RegisterExchangeCommands does the wiring; what it registers runs later, when a
 * command is chosen or an import has a question. The callbacks look up the current database when
 * they run, so none holds a pointer from registration time. The import of opening data has one
 * extra step, which brings the opening balances into line with the imported figures.
 */
#include "exchange/exchange_commands.h"

#include "admin/admin_globals.h"
#include "admin/key_lock.h"
#include "common/commands/command_table.h"
#include "common/input_box.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/schema/rights_catalogue.h"
#include "exchange/consolidation/cs_commands.h"
#include "exchange/description_import.h"
#include "exchange/dlgExportVch.h"
#include "exchange/dlgImportProblems.h"
#include "exchange/dlgImportVch.h"
#include "exchange/group/dlgExpTq.h"
#include "exchange/group/frmMatch.h"
#include "exchange/group/wizDex.h"
#include "exchange/init_data_import.h"
#include "exchange/pay_method_import.h"
#include "exchange/report_import.h"
#include "exchange/set_voucher_import.h"
#include "exchange/source_set.h"
#include "opening/frmInitData.h"
#include "opening/init_inventory.h"
#include "opening/init_open_items.h"
#include "opening/init_rebuild.h"
#include "voucher/voucher_commands.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include "exchange/std_voucher_file.h"
#include "exchange/wizport.h"

namespace qb::exchange {

namespace {

// What opening the opening-data window does after the import: the opening
// balances summed again from the imported figures and open items under the
// key lock; an open window shows them.
void AfterInitDataImport() {
    // An open window is told to refresh, and the sums below are then skipped here; they run only
    // when no such window was found and a database is open.
    bool shown = false;
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* window = qobject_cast<opening::frmInitData*>(w)) {
            window->RefreshPageList();
            shown = true;
        }
    }
    Db* db = db::CurrentDb();
    if (shown || !db)
        return;
    // The guard lives until the function returns, so the sums below all run under one lock.
    // Without the lock nothing is summed.
    admin::KeyLockGuard lock(true);
    if (!lock)
        return;
    if (db::GetPrefOfDatabase(*db, 39).toBool())
        (void)opening::SumInitInventoryToBalances(*db);
    // Open items are posted only onto balances that were rebuilt successfully, and the inventory
    // sums, where the preference asks for them, come before both.
    if (opening::RebuildInitBalances(*db))
        (void)opening::PostOpenItemsToInitBalances(*db);
}

}  // namespace

// The lambdas registered here capture nothing, so they stay valid long after this function has
// returned.
void RegisterExchangeCommands() {
    using common::RegisterNavigatorCommand;
    RegisterConsolidationCommands();
    db::RegisterLogFunctionNames({{"K007", "引入标准格式凭证"}, {"K008", "引出标准格式凭证"}});
    // With no current database the asker answers false and no dialog opens.
    SetVoucherRangeAsker([](const QString& title, VoucherFileChoice& choice) {
        Db* db = db::CurrentDb();
        return db && dlgExportVch::Ask(*db, title, choice);
    });
    db::RegisterLogFunctionNames({{"K002", "从其他账套引入凭证"}});
    SetSetVoucherDialogs(&dlgImportVch::Ask, &dlgImportVchChoice::Ask);
    SetImportProblemsAsker(&dlgImportProblems::Ask);
    // Cancelling gives nullopt while OK on an empty box gives an empty string, so the caller can
    // tell giving up from a blank password.
    SetSourcePasswordAsker([](const QString& prompt) -> std::optional<QString> {
        QInputDialog dialog(QApplication::activeWindow());
        dialog.setWindowTitle(admin::ProductTitle());
        dialog.setLabelText(prompt);
        dialog.setTextEchoMode(QLineEdit::Password);
        common::FitWindowTitle(&dialog);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    });
    voucher::SetVoucherImportHook([] { return StartVoucherImport(); });
    db::RegisterLogFunctionNames({{"K001", "从其他账套引入初始数据"}});
    // The balances are touched only when StartInitDataImport returns true.
    RegisterNavigatorCommand({"MAIN", "mnuImpInit", QStringLiteral("从其他账套引入初始数据(&D)..."), [] {
                                  if (StartInitDataImport())
                                      AfterInitDataImport();
                              }});
    RegisterNavigatorCommand({"MAIN", "mnuImpVch", QStringLiteral("从其他账套引入凭证(&V)..."), [] { StartVoucherImport(); }});
    RegisterReportImportCommand();
    RegisterNavigatorCommand(
        {"MAIN", "mnuImpExp", QStringLiteral("从其他账套引入摘要(&E)..."), [] { ImportDescriptionsFromMenu(); }});
    RegisterPayMethodImport();
    RegisterNavigatorCommand({"MAIN", "ImpStdVch", QStringLiteral("引入标准格式凭证(&S)..."), [] { ImportStdVouchers(); }});
    RegisterNavigatorCommand({"MAIN", "ExpStdVch", QStringLiteral("引出标准格式凭证(&S)..."), [] { ExportStdVouchers(); }});
    RegisterNavigatorCommand({"MAIN", "mnuDataWizard", QStringLiteral("数据交换向导(&X)..."), [] { RunDataExchangeWizard(); }});
    RegisterNavigatorCommand(
        {"MAIN", "TqExpStdVch", QStringLiteral("引出Tq标准格式凭证(&K)..."), [] { ExportTqStdVouchers(); }});
    RegisterNavigatorCommand({"MAIN", "mAisXml", QStringLiteral("集团应用数据交换(&E)..."), [] { group::RunGroupWizard(true); }});
    RegisterNavigatorCommand({"MAIN", "MatchFw", QStringLiteral("匹配集团组织机构(&F)..."), [] { group::OpenOrganisationMatching(); }});
    RegisterNavigatorCommand({"MAIN", "MatchAcct", QStringLiteral("匹配集团会计科目(&M)..."), [] { group::OpenAccountMatching(); }});
    RegisterNavigatorCommand({"MAIN", "ExpTqAcct", QStringLiteral("上报账套行业科目(&H)..."), [] { group::OpenIndustryAccountExport(); }});
    RegisterNavigatorCommand(
        {"MAIN", "ExpTqTrans", QStringLiteral("引出往来对账单(&T)..."), [] { group::OpenContactStatementExport(); }});
    // The transfer program's tool shows only where it is installed.
    RegisterNavigatorCommand({"MAIN", "tqSend", QStringLiteral("远程数据传送(&R)"), [] { group::StartTransferProgram(); }});
    // The key must match the one registered just above. An empty program path hides the tool, the
    // same test that hides the send box in the export dialogs.
    common::SetNavigatorCommandShown("tqSend", [] { return !group::GetTransferTaskProgram().isEmpty(); });
}

}  // namespace qb::exchange
