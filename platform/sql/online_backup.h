#pragma once
// A copy of a live database as one consistent state: SQLite's online backup,
// run in one step, holds the source's read lock for the whole copy, so a
// workstation writing meanwhile waits (its busy timeout) instead of leaving
// half of its transaction in the copy.

#include "platform/result.h"

#include <QString>

namespace qb {

class Db;

// Writes the whole of `source` into the file `target` (made or overwritten).
Result<void> BackupDatabaseToFile(Db& source, const QString& target);

}  // namespace qb
