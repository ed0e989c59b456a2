#pragma once
// Report storage: a custom report is one GLRpt row holding the sheet's file
// image and printer data, its named cells (GLRptCells), the texts it showed
// when it was saved (GLRptCellData, with a calculation header row at
// (-1, -1)) and per-user rights (GLRptRight).  Every function works on the
// account set it is given (the upgrade converts a set that is not the open
// one); none shows a window but the save command's questions.
//
// A stored report also leaves a copy of its image in the data folder's
// "Report/" folder, under its name made safe as a file name.

#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}
namespace qb::spreadsheet {
class Sheet;
}

namespace qb::reports {

inline constexpr char kUnnamedReport[] = "未命名";
inline constexpr char kReportNameTooLongText[] =
    "您所指定的报表名称已超过了系统预设的最大长度(40字节或20个汉字)。请更改名称后重新保存。";
inline constexpr char kReportNameTakenText[] = "该报表名称已经存在,请使用其它名称.";
inline constexpr char kUnnamedRefusedText[] = "不能使用“未命名”作为报表名称。";
inline constexpr char kNoOverwriteRightText[] = "您没有修改将被覆盖的报表的权限。";
inline constexpr int kReportNameBytes = 40;

// The tables of the current layout, made where missing, and the named-cell
// columns GLRptCells lacks.
Result<void> EnsureReportTables(Db& db);

// Fills the sheet with the stored report of its ReportId (its image, name
// and printer data).  True also when no row has that id (the sheet is left
// as it was).  A row whose printer data is empty takes the sheet's (when
// the row cannot be written now, at its next save).  False, with a message,
// only while the sheet is as it was: a read that fails or an image this
// engine cannot read.
bool LoadReportData(Db& db, spreadsheet::Sheet& sheet);

// Saves the sheet as the report of its ReportId (a new row when 0 or not
// found) in one transaction: the row with the image taken from memory, the
// creator's rights row (15) for a new row (a new report, or one whose row
// was deleted since it was loaded), one GLRptCells row per named
// cell (FRealPeriod = reportPeriod), one GLRptCellData row per cell that
// shows a text, and the calculation header row.  On success the sheet
// carries the row's id and is unmodified, and the copy in Report/ is
// written; on failure nothing is kept and the sheet's id is as before.
Result<void> SaveReport(Db& db, spreadsheet::Sheet& sheet, int reportPeriod);

// The save command: the name asked (or, for a plain save of a stored
// report, checked), the naming rules and the overwrite question, then
// SaveReport.  True when the report was saved; every refusal leaves the
// sheet's id and name as they were.  The set must be the open one (the
// overwrite question checks the user's rights on it).
bool AskAndSaveReport(Db& db, spreadsheet::Sheet& sheet, bool saveAsNew, int reportPeriod);
// The same, telling a refusal or cancel (NotSaved, its message already
// shown) from a failed save (Failed, for the caller to report).
enum class SaveOutcome { Saved, NotSaved, Failed };
SaveOutcome AskAndSaveReportOutcome(Db& db, spreadsheet::Sheet& sheet, bool saveAsNew, int reportPeriod);

// The custom reports (type 0) in name order: id and name ("<无法识别的名称>"
// for a blank name).
struct ReportListEntry {
    std::int32_t id = 0;
    QString name;
};
std::vector<ReportListEntry> FillReportList(Db& db);

// The copy of a report's image in the data folder: "Report/" and the name,
// every character a file system refuses (and a leading dot) replaced by
// "_", ".vxs" after it; always inside the Report folder.
QString ReportCopyPath(const QString& reportName);

}  // namespace qb::reports
