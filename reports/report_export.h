#pragma once
// Export of a report's cells through the export protocol: the columns the
// user names become numbers, the others texts; the rows under the column
// headings are exported as shown.

#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qb::common {
class ColData;
class ExpData;
}  // namespace qb::common
namespace qb::spreadsheet {
class Sheet;
}

namespace qb::reports {

inline constexpr char kExportExampleText[] = "要引出A、B、C、L、O列为数值型，则填入：A,B,C,L,O。";

// Reads the list of numeric columns typed by the user: names separated by
// "," (by "，" when the text holds no ","), each as typed: one letter a
// column A..Z, two letters AA..ZZ (either case), anything else its leading
// digits (0 without any).  A column named twice is an error.
Result<std::vector<int>> ParseNumericColumns(const QString& text);

// The title of a sheet column: its letters and its heading text (the
// heading rows' texts of the column) without ".".
QString ReportColumnTitle(const spreadsheet::Sheet& sheet, int col);
// Describes the sheet's columns and rows to the export: every row of the
// sheet from row 1, with no caption row in the file.
void DescribeReportExport(const spreadsheet::Sheet& sheet, common::ExpData& exp, const std::vector<int>& numeric);
// Row n (from 1) of the export: the sheet's row n.  A hidden column stays
// unset; a heading row is text throughout; below the headings a blank cell
// and a text that is no number stay unset in a numeric column.
void LoadReportExportRow(const spreadsheet::Sheet& sheet, const common::ExpData& exp, std::int32_t n,
                         common::ColData& row);
// Reads a shown cell text as a number ("1,234.50", "¥-12.00", "50%").
bool ReadShownNumber(const QString& text, double* value);

}  // namespace qb::reports
