#pragma once
// The detail ledger's lines and page index in the scratch database, kept
// apart per window by the key FUID (NewScratchKey kind "SubLdg").

#include "platform/result.h"

#include <QString>
#include <cstdint>

namespace qb {
class Db;
}

namespace qb::books {

// The DDL of GLSubLdg and GLSLNav.
QString SubLedgerTablesDdl();
// Creates the two tables in the scratch database when they are missing.
Result<void> EnsureSubLedgerTables(Db& scratch);
// Deletes the window's lines and pages (before a run and when the window
// goes).
Result<void> DeleteSubLedgerRows(Db& scratch, std::int32_t key);

}  // namespace qb::books
