// Every dialog and window of the reports takes the program's standard keys:
// F11 opens the calculator and F1 the window's help page, whatever control
// has the focus.

#include "tests/reports/report_fixture.h"
#include "tests/support/standard_keys.h"

#include "common/form_helpers.h"
#include "common/help.h"
#include "common/os_services.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/spreadsheet/sheet_dialogs.h"
#include "reports/analysis/dlgAnaRptFilter.h"
#include "reports/analysis/dlgGraphSelect.h"
#include "reports/analysis/dlgListAnaRpt.h"
#include "reports/analysis/frmAnaRpt.h"
#include "reports/analysis/frmIndex.h"
#include "reports/budget/dlgBudget.h"
#include "reports/dlgReportGuide.h"
#include "reports/frmReport.h"
#include "reports/report_dialogs.h"
#include "reports/report_tool_dialogs.h"
#include "reports/reports_module.h"
#include "reports/warnings/dlgEditAcctWarning.h"
#include "reports/warnings/dlgListAcctWarning.h"
#include "reports/warnings/frmCheckMsg.h"
#include "reports/warnings/warning_query.h"

#include <QApplication>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace qb::test {
namespace {

// Builds the report windows one after another against an opened account set and passes them
// together to a shared checker, which returns a list of those that miss a standard key; an empty
// list is the pass. The fixture adds nothing to its base, which supplies the set, the database and
// the scripted prompts. Windows are not discovered automatically, so a new dialog is covered only
// once it is added to the list in the test.
class StandardKeys : public ReportSetFixture {};

TEST_F(StandardKeys, F11OpensTheCalculatorAndF1TheHelpInEveryReportWindow) {
    // Fatal on failure, because the constructors below dereference db; the recorded prompts are
    // printed to show why the set did not open.
    ASSERT_TRUE(openSet()) << ui.prompts().join("|").toStdString();
    reports::RegisterReportsModule();
    // Declared before the vector, so it outlives the dialogs that are constructed on it.
    spreadsheet::Sheet sheet;
    sheet.setRowCount(5);
    sheet.setColCount(5);
    std::vector<std::unique_ptr<QWidget>> windows;
    // Takes ownership of the raw pointer, so callers must not delete what they pass.
    auto add = [&windows](QWidget* w) { windows.emplace_back(w); };
    add(new reports::dlgListRpt(*db, [](bool) {}));
    add(new reports::dlgOpenRpt(*db));
    add(new reports::dlgReportPeriod(*db));
    add(new reports::dlgInsDel(true, true));
    add(new reports::FrmCalcEqual);
    add(new reports::dlgRptRight(*db, 0));
    add(new reports::dlgRptCheck(*db, sheet));
    add(new reports::dlgPrintRptFormula(sheet, QStringLiteral("月报")));
    add(new reports::dlgRptExpFlt);
    add(new reports::dlgListCsItem(*db, QString()));
    add(new reports::dlgCellYearPeriod(*db));
    add(new reports::dlgReportGuide(*db));
    add(new spreadsheet::CellFormatDialog(sheet));
    add(new spreadsheet::SheetFormatDialog(sheet));
    add(new reports::dlgBudget(*db, QStringLiteral("1001")));
    add(new reports::dlgAutoBudget);
    // Kept in a variable as well because the editor below needs a reference to its list; the
    // vector still owns it.
    auto* list = new reports::dlgListAcctWarning(*db);
    add(list);
    add(new reports::dlgEditAcctWarning(*db, *list, reports::dlgEditAcctWarning::Mode::Add));
    add(new reports::frmCheckMsg);
    add(new reports::dlgWarnBudget);
    add(new reports::dlgWarnBudgetFilter(*db));
    add(new reports::analysis::dlgAnaRptFilter(2024, 1, 12));
    add(new reports::analysis::dlgGraphSelect(*db, QStringLiteral("Struct"), 2, 1, 1, QStringLiteral("资产"), 1));
    add(new reports::analysis::dlgListAnaRpt(*db, false));
    add(new reports::frmReport(*db));
    add(new reports::analysis::frmAnaRpt(*db, QLatin1String(reports::analysis::kBalanceSheetKind)));
    add(new reports::analysis::frmIndex(*db));

    // Comparing with an empty list, not just a count, lets a failure print the entries at fault.
    EXPECT_EQ(WindowsWithoutStandardKeys(windows, ui), QStringList());
    // Destroys the windows here, while the sheet and the open set still exist.
    windows.clear();
}

}  // namespace
}  // namespace qb::test
