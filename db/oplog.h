#pragma once
// The operation log: one GLLog row each time a user starts, cancels,
// completes or fails a command.  The log lives in the account set, so every
// workstation of a set writes into the same table.

#include <QString>

namespace qb {
class Db;
}

namespace qb::db {

// States of a logged command.
namespace LogState {
constexpr int Started = 1;
constexpr int Cancelled = 2;
constexpr int Succeeded = 3;
constexpr int Failed = 4;
}  // namespace LogState

// The log keeps at most this many rows: a write into a full log first drops
// the oldest row (the lowest FLogID).
inline constexpr int kLogRowLimit = 5000;

// Appends a row to GLLog of `db`: the date and time, the current user, the
// function id ("A002", "D001001"), the state, the system and the computer.
//
// The write is its own transaction, or a savepoint inside the caller's when
// one is open: the row then becomes permanent only when the caller commits.
// The count test, the drop of the oldest row and the insert happen under one
// write lock, so two workstations logging at once cannot both drop a row.
//
// Logging must never stop the command that logs: a row that cannot be
// written (no table, a read-only file, another workstation's lock) is lost
// without a message, and the current error is left as the caller had it.
void WriteLog(qb::Db& db, const QString& functionId, int state);
// The same on a database that may be missing (no account set open): nothing.
void WriteLog(qb::Db* db, const QString& functionId, int state);

}  // namespace qb::db
