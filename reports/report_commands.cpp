/*
 * Puts the report commands into the navigator and carries out the one that opens a balance sheet,
 * an income statement or a report the user picks. The command lambdas pass a report type to one
 * launcher, which checks rights, looks up the stored report for the two fixed statements, gets the
 * report window and runs its chooser. The chooser's tag then decides between stopping, starting a
 * new report and loading a stored one. Unsaved changes are asked about before the window's sheets
 * are cleared.
 */
#include "reports/report_commands.h"

#include "admin/rights.h"
#include "common/commands/command_table.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/analysis/frmAnaRpt.h"
#include "reports/frmReport.h"
#include "reports/warnings/warning_commands.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace qb::reports {

namespace {

// The MDI area is involved only when the window sits in a subwindow that belongs to one; otherwise
// focus and raise do the work alone.
void bringToFront(frmReport* window) {
    window->setFocus();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()); sub && sub->mdiArea()) {
        if (sub->isMinimized())
            sub->showNormal();
        sub->mdiArea()->setActiveSubWindow(sub);
    }
    window->raise();
}

}  // namespace

void OpenCustomReport(int reportType) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    if (reportType == ReportType::BalanceSheet && !admin::HasAccess(115, 1, 2, true))
        return;
    if (reportType == ReportType::IncomeStatement && !admin::HasAccess(115, 2, 2, true))
        return;
    // Looked up before the window is fetched, so a missing statement ends the command with a
    // message and no window is loaded.
    std::optional<StoredReport> special;
    if (reportType != ReportType::Custom) {
        special = SpecialReport(*db, reportType);
        if (!special) {
            common::ShowInfo(reportType == ReportType::BalanceSheet
                                 ? QStringLiteral("资产负债表不存在，请在自定义报表中设置。")
                                 : QStringLiteral("利润表不存在，请在自定义报表中设置。"));
            return;
        }
    }
    frmReport* window = LoadReportWindow();
    if (!window)
        return;
    bringToFront(window);
    const bool manager = window->Tag == QLatin1String("First");
    frmReport::Choice choice = window->runChooser(manager, reportType == ReportType::Custom);
    // A modal chooser gives the activation back to whichever window had it
    // (the navigator): the report window comes to the front again once the
    // command is done.  Asked before the chooser, the timer ran inside its
    // own event loop and changed nothing.
    QTimer::singleShot(0, window, [window] { bringToFront(window); });
    // Applied before the tag is looked at, so a period above 0 is kept even when the chooser
    // returns a blank tag.
    if (manager && reportType == ReportType::Custom && choice.period > 0)
        window->setReportPeriod(choice.period);
    if (choice.tag.isEmpty())
        return;
    // For the two fixed statements the stored report replaces whatever id and name the chooser
    // returned.
    if (special) {
        choice.id = special->id;
        choice.name = special->name;
    }
    // The report already shown only comes to the front.
    if (choice.tag == QLatin1String("Open") && window->reportShown() &&
        window->sheet().spreadName().compare(choice.name, Qt::CaseInsensitive) == 0 &&
        window->sheet().reportId() == choice.id)
        return;
    // Has to stay ahead of clearAllSheets(): when it returns false the command ends with the
    // sheets not cleared.
    if (!window->QuerySaveChanges())
        return;
    window->clearAllSheets();
    window->Tag.clear();
    if (choice.tag == QLatin1String("New")) {
        window->bCustomRpt = true;
        window->FileNew();
        return;
    }
    const QString id = admin::HasReportAccess(choice.id, ReportRight::Modify, false)
        ? QStringLiteral("F004032")
        : QStringLiteral("F004033");
    db::WriteLog(*db, id, 1);
    window->setReportType(reportType);
    if (reportType == ReportType::Custom)
        window->bCustomRpt = true;
    window->showReport(true);
    window->Enable_TBButtons(true);
    if (window->OpenStoredReport(choice.id, choice.name))
        common::SetStatusText(QStringLiteral("报表最近计算时间: ") + window->sheet().lastCalcTime());
    window->Enable_TBButtons(true);
    window->UpdateToolbarState();
}

void RegisterReportCommands() {
    using common::RegisterNavigatorCommand;
    RegisterNavigatorCommand({"RPT", "mnuWBalanceSheet", QStringLiteral("资产负债表(&B)"), [] { OpenCustomReport(1); }});
    RegisterNavigatorCommand({"RPT", "mnuWIncomeStatement", QStringLiteral("利润表(&P)"), [] { OpenCustomReport(2); }});
    RegisterNavigatorCommand(
        {"RPT", "mnuWCustomReport", QStringLiteral("自定义报表(&U)"), [] { OpenCustomReport(0); }, true});
    // The warning and analysis commands are registered here too, so one call covers those groups
    // as well.
    RegisterWarningCommands();
    analysis::RegisterAnalysisCommands();
}

}  // namespace qb::reports
