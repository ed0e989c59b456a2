#pragma once
// The conversion of old custom reports (upgrade step 38): reports described
// cell by cell (sizes and margins in GLRpt, formulas, formats and colours
// in GLRptCells, heights, widths, page texts and merges in GLRptRows,
// GLRptCols, GLRptText and GLRptMergeCell) become sheets stored as images,
// and the old columns and tables go.

#include "platform/result.h"

#include <cstdint>

namespace qb {
class Db;
}
namespace qb::spreadsheet {
class Sheet;
}
namespace qb::db {
class UpgradeRun;
}

namespace qb::reports {

// Whether the set keeps its reports in the older layout (GLRpt has FRows).
bool IsOldFormatReportSet(Db& db);

// One report of the older layout as a sheet: its name, id, sizes, margins,
// page texts, cells with their formulas, formats and colours, and merges.
Result<void> FillOldFormatSheet(Db& db, std::int32_t reportId, spreadsheet::Sheet& sheet);

// The converted reports in one transaction, the removal of the old layout
// in a second; a failure rolls the open transaction back and shows
// "报表自动升级发生错误。..." with the step text and the error.  True when
// both went through.  A run cut off after the first commit only removes
// the old layout at the next opening.
bool UpgradeCustomReports(Db& db);

// The action of step 38: the report tables of the current layout where a
// set has none, the named-cell columns GLRptCells lacks, and the
// conversion when GLRpt has FRows or GLRptCells has FFormula (its failure
// ends the upgrade).
void UpgradeReportsStep(db::UpgradeRun& run);

}  // namespace qb::reports
