#pragma once
// The entry window's hooks into modules that come after it and that only
// the program as a whole links: the account balance window of the books.

namespace qb::app {

void InstallEntryWindowHooks();

}  // namespace qb::app
