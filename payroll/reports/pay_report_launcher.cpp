/*
 * Takes the user from a menu command to a payroll report window. OpenPayReport checks the
 * database, the access right and that pay items exist, runs the filter dialog, and then switches
 * on what was chosen: a negative code opens a built-in report, anything else a report definition
 * according to its kind. RegisterPayReportCommands puts the same function behind the navigator
 * commands, and PayReportAvailable filters both those commands and the dialog's entries. The last
 * accepted choice is kept in one process-wide variable.
 */
#include "payroll/reports/pay_report_launcher.h"

#include "admin/rights.h"
#include "common/commands/command_table.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "payroll/bank/frmPayBank.h"
#include "payroll/distribution/frmPayDistrb.h"
#include "payroll/dlgPayFilter.h"
#include "payroll/plot/frmPayPlot.h"
#include "payroll/reports/frmPayDetail.h"
#include "payroll/reports/frmPayStatics.h"
#include "payroll/reports/frmPaySummary.h"
#include "payroll/reports/dlgPayOutHeader.h"
#include "payroll/reports/frmEmpStruct.h"
#include "payroll/reports/dlgPrintPay.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QCheckBox>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

int& currentId() {
    // Starts at a code that PayReportAvailable rejects, so before the first accepted dialog the id
    // matches no entry that can be opened.
    static int id = -5;
    return id;
}

}  // namespace

int CurrentPayReportId() {
    return currentId();
}

bool PayReportAvailable(int kindOrCode) {
    switch (kindOrCode) {
    case 1:   // pay slips
    case 2:   // pay sheet
    case 3:   // summary
    case 4:   // statistics
    case -1:  // the pay-cost distribution table
    case -2:  // staff structure
    case -3:  // the note denominations
    case -4:  // the bank salary file
        return true;
    default:
        return false;
    }
}

void OpenPayReport(const QString& reportName) {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(111, 0, 2, true))
        return;
    auto items = db->scalar(QStringLiteral("SELECT count(*) FROM PAItem WHERE FDeleted = 0"));
    // A failed count is treated like zero items, so the dialog opens only when at least one item
    // is known to exist.
    if (!items || items->toInt() == 0) {
        common::ShowInfo(common::WrapText(u("您必须先定义好工资项目后才能输出工资报表。"), 34));
        return;
    }
    int code = 0, kind = 0, sorter = -1, period = 0;
    bool twoDecimals = true;
    {
        // The inner block destroys the dialog before a report window opens, so the choices are
        // copied out to the variables above it.
        dlgPayFilter dialog(*db, QApplication::activeWindow());
        dialog.setUpReport(reportName, [](int k) { return PayReportAvailable(k); });
        dialog.setHeadingEditor([](Db& d, int definition, const QString& entry, QWidget* parent) {
            dlgPayOutHeader headings(d, definition, entry, parent);
            headings.exec();
        });
        if (dialog.exec() != QDialog::Accepted)
            return;
        code = dialog.definitionId();
        kind = dialog.selectedKind();
        sorter = dialog.sorterId();
        twoDecimals = dialog.chkShowZero()->isChecked();
        period = dialog.period();
    }
    // Set only after the dialog was accepted; a cancelled dialog leaves the previous id in place.
    currentId() = code;
    if (code < 0) {
        // Built-in entries: their windows open here.
        switch (code) {
        case -2:
            OpenEmpStruct(*db);
            break;
        case -1:
            OpenPayDistributionTable(period);
            break;
        case -3:
            OpenPayPlotTable(period);
            break;
        case -4:
            OpenPayBankFile(period);
            break;
        default:
            break;
        }
        return;
    }
    switch (kind) {
    case 1:
        OpenPaySlips(*db, code, sorter);
        break;
    case 2:
    // Kinds 20, 30 and 40 open the same windows as 2, 3 and 4.
    case 20:
        OpenPaySheet(*db, code, sorter, twoDecimals);
        break;
    case 3:
    case 30:
        OpenPaySummary(*db, code, twoDecimals);
        break;
    case 4:
    case 40:
        OpenPayStatics(*db, code);
        break;
    default:
        break;
    }
}

void RegisterPayReportCommands() {
    using common::RegisterNavigatorCommand;
    RegisterNavigatorCommand({"Pay", "mnuWPayRpt", u("报表输出(&R)..."), [] { OpenPayReport(); }});
    // One command per report the launcher opens, preselecting its entry.
    struct Named {
        const char* command;
        const char* name;
        int kindOrCode;
    };
    static const Named reports[] = {
        {"mnuWPaySlip", "工资条", 1},           {"mnuWPaySheet", "工资发放表", 2},
        {"mnuWPaySummary", "工资汇总表", 3},     {"mnuWPayStatics", "工资统计表", 4},
        {"mnuWPayDistrb", "工资费用分配表", -1}, {"mnuWEmpStruct", "人员工资结构分析", -2},
        {"mnuWPayBank", "银行代发工资文件", -4}, {"mnuWPayPlot", "工资配款表", -3},
    };
    for (const Named& r : reports) {
        // Keeps a command from being registered for a report that OpenPayReport could not open.
        if (!PayReportAvailable(r.kindOrCode))
            continue;
        // Serves as both the menu caption and the entry to preselect. The lambda captures it by
        // value because it runs long after this loop has ended.
        const QString name = u(r.name);
        RegisterNavigatorCommand({QStringLiteral("Pay"), QString::fromLatin1(r.command), name,
                                  [name] { OpenPayReport(name); }});
    }
}

}  // namespace qb::payroll
