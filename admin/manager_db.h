#pragma once
// The manager database Manager.MDA as the program holds it open from start
// to exit (users of the installation, the location of the register of
// account sets), and the register-location questions asked of it.

#include "platform/result.h"

#include <QString>

namespace qb {
class Db;
}

namespace qb::admin {

// The open manager database, or nullptr.  The shell opens it at start-up
// (OpenManagerDb) and closes it at exit (CloseManagerDb).
qb::Db* ManagerDb();
// Opens Manager.MDA of the data folder, made when missing.
Result<void> OpenManagerDb();
// Opens the given file (tests); made when missing.
Result<void> OpenManagerDb(const QString& path);
void CloseManagerDb();

// GetManagerDbLocation on the open manager database: true and the
// register's path when the location is valid; false (path untouched) when
// not, or when no manager database is open.
bool GetManagerDbLocation(QString& path);

// The start-up rule on the open manager database (ResetRegisterLocation):
// true when the location is valid afterwards.
bool EnsureRegisterLocation();

}  // namespace qb::admin
