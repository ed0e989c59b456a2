#pragma once
// The parent organisation's report items (groups and items of its
// consolidation template, received into the set by the data exchange) and
// the naming of report cells with them for the upload: item code, year,
// period and the accumulated mark ("101(-1,3).L").

#include "reports/cell_names.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qb {
class Db;
}
namespace qb::spreadsheet {
class Sheet;
}

namespace qb::reports {

struct ReportItemGroup {
    std::int32_t id = 0;
    QString name;
};
struct ReportItem {
    QString code;
    QString name;
    std::int32_t group = 0;
};

inline constexpr char kEnterItemCodeText[] = "请输入报表项目代码。";
inline constexpr char kBadItemCodeText[] = "报表项目代码错误。";

// True when the set holds report item groups (a missing table: false).
bool HasReportItemGroups(Db& db);
// The groups in id order; the items of a group, or of all groups, in code order.
std::vector<ReportItemGroup> ReportItemGroups(Db& db);
std::vector<ReportItem> ReportItemsOfGroup(Db& db, std::int32_t group);
std::vector<ReportItem> AllReportItems(Db& db);
// The item's name; none when the code is no item.
std::optional<QString> ReportItemName(Db& db, const QString& code);
// Periods per year of the parent's reporting; 0 when none is received.
int ConsolidationPeriodsPerYear(Db& db);

// Whether a code names a report item (a blank code does); the data
// exchange installs the check.  Without it only a blank code is valid.
using ReportItemValidator = std::function<bool(Db& db, const QString& code)>;
void SetReportItemValidator(ReportItemValidator validator);
bool IsValidReportItemId(Db& db, const QString& code);

// A cell name from its parts: "code(year,period)" and ".L" when accumulated;
// blank for a blank code.
QString FormatCellName(const QString& code, int year, int period, bool accumulated);

// What the cell-name dialog replaces: each part only when its box is checked.
struct CellNameChange {
    bool setItem = false;
    QString itemCode;
    bool setYear = false;
    int year = 0;
    bool setPeriod = false;
    int period = 0;
    bool setAccumulated = false;
    bool accumulated = false;
};
// Renames every cell of the block (rows row1..row2, columns col1..col2) row
// by row.  A block of more than one cell never takes an item code; a cell
// left without a code keeps an empty name.
void ApplyCellNameChange(spreadsheet::Sheet& sheet, int row1, int col1, int row2, int col2,
                         const CellNameChange& change);

}  // namespace qb::reports
