#pragma once

namespace qb::reports {

// The reports module's place in the program: the conversion of old reports
// at upgrade step 38 and the hook through which ledger windows save their
// grid as a report.  Called once per process (a second call adds nothing).
void RegisterReportsModule();

}  // namespace qb::reports
