// The fixed-asset commands of the navigator and the work menu.

#include "admin/rights.h"
#include "assets/depreciation_run.h"
#include "assets/dlgAssetWizard.h"
#include "assets/dlgDevalue.h"
#include "assets/dlgFACodeLists.h"
#include "assets/dlgListAsset.h"
#include "assets/dlgFAJob.h"
#include "assets/journal/frmFAJournal.h"
#include "assets/reports/fa_report_commands.h"
#include "assets/workload.h"
#include "common/commands/command_table.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/sql/db.h"

#include <QApplication>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// Checks first that a set is open, that the user has the right and that depreciation is allowed
// now, and returns without a log entry when one of them fails. The calculation itself is run by
// the wizard through the callback passed to it.
void StartDepreciation() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(2, 0, 4096, true))
        return;
    if (!CheckDepreciationAllowed(*db))
        return;
    auto period = db->scalar("SELECT FCurrPeriod FROM GLPref");
    // A period that cannot be read counts as 0.
    const int p = period ? int(period->toInt()) : 0;
    // A failed check is treated like "nothing missing": the question is skipped and the wizard
    // still opens.
    if (auto missing = WorkloadMissing(*db, p); missing && *missing) {
        // The sheet asks its own right, as its command does; the run goes
        // on either way.
        if (common::AskYesNo(u("本期有些用工作量法折旧的固定资产没有输入工作量，是否要输入工作量？"), 1) &&
            admin::HasAccess(2, 0, 2048, true))
            ShowWorkloadDialog(*db);
    }
    // The entry with 1 goes in before the wizard opens and the one with 3 after it closes. The
    // result of exec is not looked at, so a cancelled wizard leaves both entries too.
    db::WriteLog(*db, QStringLiteral("H004"), 1);
    WizardTexts texts;
    texts.name = QStringLiteral("dlgDepr");
    texts.title = u("计提折旧");
    texts.introduction = u("为了合理分摊固定资产在使用中的损耗，应当在期末时按一定的方法对固定资产计提折旧。本指南将自动计算本期各固定资产应提的折旧额，并编制转账凭证，将折旧额分配到各个费用科目中。");
    texts.summary = u("结转折旧费用");
    texts.ready = u("按完成按钮开始计提本期折旧费用。");
    texts.working = u("正在计算本期折旧...");
    texts.cancelQuestion = u("是否中断计提折旧？");
    // The callback hands the user's choices and the wizard's cancel and progress hooks to the run.
    // It holds the plain database pointer, so the set must stay open until exec returns.
    dlgAssetWizard wizard(texts,
                          [db](const WizardRun& r) {
                              DepreciationRunOptions o;
                              o.group = r.group;
                              o.summary = r.summary;
                              o.cancelled = r.cancelled;
                              o.progress = r.progress;
                              RunDepreciation(*db, o);
                          },
                          QApplication::activeWindow());
    wizard.exec();
    db::WriteLog(*db, QStringLiteral("H004"), 3);
}

void RegisterAssetCommands() {
    using common::RegisterNavigatorCommand;
    RegisterAssetPicker();
    // The set is looked up when the command is chosen, so depreciation works on the set open at
    // that moment and not at registration.
    RegisterNavigatorCommand({"FA", "mnuWFADepr", u("计提折旧(&D)"), [] { StartDepreciation(); }});
    RegisterNavigatorCommand({"FA", "mnuWFAJob", u("月工作量输入(&J)"), [] { OpenFAWorkVolume(); }});
    RegisterNavigatorCommand({"FA", "mnuWFADevalue", u("计提减值准备(&B)"), [] { OpenImpairmentSheet(); }});
    RegisterNavigatorCommand({"FA", "mnuWFAGroup", u("固定资产类别(&G)..."), [] { OpenFAGroups(); }});
    RegisterNavigatorCommand({"FA", "mnuWFAAlter", u("固定资产变动方式(&A)..."), [] { OpenFAChangeMethods(); }});
    // Entry and query open the same journal; the name passed tells it which of the two is wanted.
    RegisterNavigatorCommand({"FA", "mnuWFAVchEntry", u("变动资料录入(&E)"), [] { OpenFAJournal(QStringLiteral("FAEntry")); }});
    RegisterNavigatorCommand({"FA", "mnuWFAVchView", u("变动资料查询(&V)"), [] { OpenFAJournal(QStringLiteral("FAView")); }});
    RegisterFAReportCommands();
}

}  // namespace qb::assets
