#pragma once
// The scratch database of this instance (PlumeTempDB.dat in the data
// folder): windows write their per-user working rows into it, told apart by a
// window key FUID (NewScratchKey).  It is made anew from its clean copy
// PlumeTempDB.bak at every start and held exclusively until the program ends.
//
// Each module owns the DDL of its scratch tables and registers it with
// RegisterScratchTables from its start-up registration, one call per module,
// as it does for the template.  The clean copy is generated from the
// registered DDL and rebuilt whenever that DDL changes (its fingerprint is
// kept in PRAGMA user_version), so a new build never meets an old layout.
// app/ opens the database at start-up; every module below it reaches the
// handle through TempDb().

#include "db/schema/schema.h"
#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::db {

inline constexpr char kScratchDbName[] = "PlumeTempDB.dat";
inline constexpr char kScratchCleanName[] = "PlumeTempDB.bak";

struct ScratchContribution {
    QString owner;                  // the module, for messages
    std::vector<TableDdl> tables;   // created in order
};

// Adds a module's scratch tables; a second registration of the same owner
// changes nothing.  Register before OpenScratchDatabase.
void RegisterScratchTables(ScratchContribution contribution);
bool HasScratchContribution(const QString& owner);
// Forgets contributions (tests).
void ClearScratchContributions();

// The fingerprint of the registered scratch DDL (PRAGMA user_version of the
// clean copy).
std::uint32_t ScratchVersion();

// Writes the clean copy at the path (replacing any file there).
Result<void> BuildScratchCleanCopy(const QString& path);
// Writes it when it is missing or was made from other DDL; true when it was
// (re)written.
Result<bool> EnsureScratchCleanCopy(const QString& path);

// Ensures folder/PlumeTempDB.bak, recreates folder/PlumeTempDB.dat from it
// and opens it exclusively as TempDb().  An older handle is closed first.
Result<void> OpenScratchDatabase(const QString& folder);
void CloseScratchDatabase();
// The open scratch database; nullptr before OpenScratchDatabase or after a
// failed one.
Db* TempDb();

}  // namespace qb::db
