#pragma once
// Error numbers of the database and file layer.  SQLite's conditions are
// mapped onto the numbers the message helpers classify (they are the numbers
// users of the program have long seen in its detailed error reports); any
// other SQLite failure carries OtherBase + SQLite's extended result code.

namespace qb {

namespace DbErrc {
constexpr int PermissionDenied = 70;     // file held exclusively by another user
constexpr int DuplicateKey = 3022;       // unique or primary-key constraint
constexpr int FileNotFound = 3024;
constexpr int InvalidPath = 3044;        // folder missing, name unusable
constexpr int CannotOpen = 3051;         // exists but cannot be opened / not a database
constexpr int RecordLocked = 3260;       // SQLITE_BUSY / SQLITE_LOCKED: another user's lock
constexpr int InUse = 3196;              // file in use (cannot replace or delete it)
constexpr int OpenedExclusively = 3356;  // another connection holds the file exclusively
constexpr int OtherBase = 40000;         // + SQLite extended result code

// The lock numbers the retry classifier treats as "locked by another user".
constexpr bool isLock(int code) {
    return code == 3186 || code == 3218 || code == 3260 || code == 3624;
}
}  // namespace DbErrc

}  // namespace qb
