#pragma once
// The navigator and work-menu commands of the fixed-asset reports: one per
// report whose builder exists, and 报表输出(&R) (the asset list).

namespace qb::assets {

void RegisterFAReportCommands();

}  // namespace qb::assets
