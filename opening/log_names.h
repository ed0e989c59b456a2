#pragma once
// The viewer's names of the initial-data windows' operation-log function ids.

namespace qb::opening {

void RegisterOpeningLogNames();

}  // namespace qb::opening
