#pragma once
// The upgrade's log: what an upgrade changed in a user's data beyond the
// layout (a value it had to alter to fit a new rule), one line per change in
// "upgrade.log" of the data folder, so that the change can be looked up and
// put right afterwards.  Each line carries the time and the account set.

#include <QString>

namespace qb::db {

QString UpgradeLogPath();  // DataFolder() + "upgrade.log"

// Appends one line; failures are ignored (the upgrade goes on).
void AppendUpgradeLog(const QString& accountSetPath, const QString& text);

}  // namespace qb::db
