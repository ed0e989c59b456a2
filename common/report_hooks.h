#pragma once
// Reaching the custom reports from modules below them: a ledger window
// (fixed-asset or payroll reports) saves its grid as a new custom report
// through this hook, which the reports module installs.

#include <functional>

namespace qb {
class LedgerGrid;
}

namespace qb::common {

// True when the report was saved.  Without the reports module nothing is
// saved and the result is false.
using SaveGridAsReportHook = std::function<bool(LedgerGrid& grid)>;
void SetSaveGridAsCustomReportHook(SaveGridAsReportHook hook);
bool SaveGridAsCustomReport(LedgerGrid& grid);

}  // namespace qb::common
