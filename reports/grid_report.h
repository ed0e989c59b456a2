#pragma once
// A ledger grid saved as a new custom report: its texts, widths, headings
// and title lines copied into a sheet, which the save command names and
// stores.  Modules below this one reach it through
// common::SaveGridAsCustomReport.

namespace qb {
class LedgerGrid;
}
namespace qb::spreadsheet {
class Sheet;
}

namespace qb::reports {

inline constexpr char kGridReportSavedText[] = "自定义报表已成功保存！";
inline constexpr char kGridReportFailedText[] = "自定义报表保存失败！";

// A new, empty report: "未命名", not stored, the size given (at least 1 ×
// 1), the title line "|&[报表]|" in 黑体 20 and the line "单位名称：" with
// the company and "|第&[页]页".
void PrepareNewReportSheet(spreadsheet::Sheet& sheet, int rows, int cols);

// Copies the grid into the sheet; false when the grid has nothing to copy.
bool CopyLedgerGridToSheet(const LedgerGrid& grid, spreadsheet::Sheet& sheet);

// Needs the right to make a report (115, 3, 4); the sheet is prepared,
// filled from the grid and saved under the name the user gives: "自定义
// 报表已成功保存！" and true, "自定义报表保存失败！" on a failed save, nothing
// when the grid is empty or the name is not given.
bool SaveGridAsCustomReport(LedgerGrid& grid, spreadsheet::Sheet& sheet);

}  // namespace qb::reports
