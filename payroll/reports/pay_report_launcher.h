#pragma once
// The payroll report launcher: the right (111, 0, 2), the payroll filter
// dialog in its report role, then the window of the entry chosen there.
// Report definitions open by their kind (fType): 1 pay slips, 2 and 20 the
// pay sheet; the built-in entries by their negative code.  Entries whose
// window is not built here are not listed.

#include "platform/qt_fwd.h"

#include <QString>

namespace qb {
class Db;
}

namespace qb::payroll {

// The entry of the filter dialog chosen last (a definition id, or a
// built-in entry's negative code).
int CurrentPayReportId();

// Whether the launcher opens something for a definition kind (1 to 4) or a
// built-in code (-1 to -5).
bool PayReportAvailable(int kindOrCode);

// reportName: the entry to preselect ("工资发放表", ...), or empty.
void OpenPayReport(const QString& reportName = {});

// The navigator's report commands: mnuWPayRpt (报表输出) and one per report
// name of a built window.
void RegisterPayReportCommands();

}  // namespace qb::payroll
