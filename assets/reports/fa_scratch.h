#pragma once
// The report window's working rows in the scratch database: the page index
// FASLNav and the sub-ledger lines FASubLdg, both under the window's key.

#include "assets/reports/fa_report_options.h"
#include "db/schema/schema.h"

#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::assets {

std::vector<db::TableDdl> FAReportScratchTables();
// Registers the tables with the scratch database (once).
void RegisterFAReportScratchTables();

// Deletes the window's rows; a lock held elsewhere is waited for within the
// conflict retry's bound, then reported.  False when the rows could not go.
bool DeleteFAReportRows(Db& scratch, std::int32_t key);
// Writes the page index (in one transaction, retried the same way).
bool WriteFAReportPages(Db& scratch, std::int32_t key, const std::vector<FAReportPage>& pages);


}  // namespace qb::assets
