#pragma once
// The text form of a database file that `qbtool dump` prints: schema first,
// then rows, everything sorted so that two files compare line by line.

#include <QString>

namespace qb::db {

// False when the file cannot be opened as a database.
bool DumpAccountSet(const QString& path, QString* out);

}  // namespace qb::db
