#pragma once
// The scratch database of this instance (PlumeTempDB.dat in the data
// folder): windows write their per-user working rows into it, told apart by a
// window key FUID (NewScratchKey).  It is made anew from its clean copy
// PlumeTempDB.bak at every start and held exclusively until the program ends.
//
// Several instances may share a data folder (two users of one program
// folder).  Each claims its own file with a lock file beside it
// (PlumeTempDB.dat.lock, kept by a running process only): the first
// PlumeTempDB.dat, a second one PlumeTempDB-2.dat and so on, so no instance
// recreates a file, or shares a journal, another one uses.  A numbered file
// goes when its instance closes it; one left by an instance that was killed
// is removed by the next instance that opens its scratch database.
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
// Instances of one data folder that can run at once.
inline constexpr int kMaxScratchInstances = 64;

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

// Ensures folder/PlumeTempDB.bak, claims the first scratch file of the
// folder no running instance holds, recreates it from the clean copy and
// opens it exclusively as TempDb(); then removes the numbered files of
// instances that are gone.  An older handle is closed first.
Result<void> OpenScratchDatabase(const QString& folder);
void CloseScratchDatabase();
// The file TempDb() is; empty while none is open.
QString ScratchDatabasePath();
// The open scratch database; nullptr before OpenScratchDatabase or after a
// failed one.
Db* TempDb();

}  // namespace qb::db
