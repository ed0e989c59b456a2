#pragma once
// The rules behind the report window and its dialogs, without any widget:
// the user's working rights on a report, deleting a report and marking the
// balance sheet or the income statement, the per-user report rights, a new
// blank report and its page texts, the column overflow settings and the
// texts of a calculation's progress.

#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb {
class Db;
}
namespace qb::spreadsheet {
class Sheet;
}

namespace qb::reports {

// Rights on one report (GLRptRight.FRight bits).
namespace ReportRight {
constexpr int View = 1;
constexpr int Print = 2;
constexpr int Modify = 4;
constexpr int Delete = 8;
constexpr int All = 15;
}  // namespace ReportRight

// Report types of GLRpt.FRptType.
namespace ReportType {
constexpr int Custom = 0;
constexpr int BalanceSheet = 1;
constexpr int IncomeStatement = 2;
}  // namespace ReportType

// The window's working rights on the report its sheet holds.
struct WorkingRights {
    bool mayCreate = false;   // right (115, 3, 4)
    bool mayModify = false;
    bool mayPrint = false;
    bool maySave = false;
    bool maySaveAs = false;
};
// Computes them for the current user.  A stored report's modify right sets
// or clears the sheet's edit bit (EditFlags 1) without marking the sheet
// modified; a report not stored yet may be modified and printed, and its
// edit bit stays as it is.
WorkingRights GetRptRights(spreadsheet::Sheet& sheet);

// Deletes a report with its rights, named cells and cross-check relations
// (its shown texts go with the row) in one transaction; on failure nothing
// is deleted.
Result<void> DeleteReport(Db& db, std::int32_t reportId);

// Makes the report the balance sheet (1) or the income statement (2): the
// former one of that type becomes a custom report, the other special
// report keeps its type.  One transaction.
Result<void> MarkReportType(Db& db, std::int32_t reportId, int type);

// The report of type 1 or 2 (the first row), when there is one.
struct StoredReport {
    std::int32_t id = 0;
    QString name;
};
std::optional<StoredReport> SpecialReport(Db& db, int type);

// One user's rights on a report, as the rights dialog shows them.
struct UserReportRight {
    QByteArray pid;  // SysUsers.FbinPID
    QString user;
    int right = 0;
};
// Every user of the set in SysUsers key order with his rights on the report
// (0 without a row).
std::vector<UserReportRight> ReadReportRights(Db& db, std::int32_t reportId);
// Writes a row for every user given (one transaction).
Result<void> WriteReportRights(Db& db, std::int32_t reportId, const std::vector<UserReportRight>& rights);
// The rights after a click on one box of the dialog: print or modify checked
// also check view; view cleared also clears print and modify; delete stands
// alone.
int CoupleReportRight(int rights, int bit, bool checked);

// Empties the sheet into a new blank report of the shape (at least 1 × 1):
// "未命名", id 0, editable, no merges, the three page texts (the report
// name in "黑体" 20, the page number, the company).
void InitBlankReport(spreadsheet::Sheet& sheet, int rows, int cols, const QString& company);
// A page text with the company as its "编制单位：" section.
QString CompanyHeaderText(const QString& text, const QString& company);

// The overflow setting of a column number, the same for every report
// (section "CustRptFmt", value "<n>ColWarningBound"): true "1", false "0",
// none when never written.
std::optional<bool> ColumnOverflowSetting(int col);
void SaveColumnOverflowSetting(int col, bool on);
// Sets the column's overflow mark from its setting; a column without one
// follows `text` (numeric: marked) when `byOption` (the set's option
// GL_MasOverLongNumInLdg) is on.
void RenewOverflowMark(spreadsheet::Sheet& sheet, int col, const QString& text, bool byOption);

// The status texts of a calculation.
QString CalcProgressText(double fraction);  // "计算 25.0%"
QString CalcEndText(double seconds);        // "重算完成, 耗时 0.25 秒."
QString CalcAbortText(double seconds);      // "耗时 0.25 秒, 计算终止."

// The toolbar's format texts.
inline constexpr char kCurrencyFormat[] = "Currency";
inline constexpr char kPercentFormat[] = "0%";
inline constexpr char kThousandFormat[] = "#,###,###,##0.00;-#,###,###,##0.00; ";

}  // namespace qb::reports
