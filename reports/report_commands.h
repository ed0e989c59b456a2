#pragma once
// The report commands of the navigator's 报表分析 page and the work menu
// (资产负债表, 利润表, 自定义报表; the last also in the frame's View menu)
// and the launcher behind them.

namespace qb::reports {

// Opens the balance sheet (1), the income statement (2) or a custom report
// chosen by the user (0) in the report window.
void OpenCustomReport(int reportType);

// Registers the three commands in group "RPT".
void RegisterReportCommands();

}  // namespace qb::reports
