// For the fuzz targets whose readers write into an account set: an offscreen
// application, the modules registered, the manager database of the scratch
// folder with "Manager" logged on, and boxes answered without a word (Yes to
// every question, as an unattended import would go on).
#pragma once

#include <QString>

namespace qb {
class Db;
}

namespace qb::fuzz {

// Once per process, instead of Start().
void StartWithSets(int* argc, char*** argv);

// A new set at `path`, made as `qbtool create` makes one (enterprise chart,
// codes 4/2/2, RMB, period 1 of 2024).  False when it could not be made.
bool CreateSet(const QString& path);

// `path` opened as the current set by "Manager"; nullptr when it would not
// open.  CloseSet lets it go.
Db* OpenSet(const QString& path);
void CloseSet();

// A set at `path` made by CreateSet with a few vouchers of 记 and 收 in
// period 1 (through the entry import), posted; left open as the current
// set.  nullptr when any step failed.
Db* MakeSourceSet(const QString& path);

}  // namespace qb::fuzz
