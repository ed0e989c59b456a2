#pragma once
// The detail ledger's lines and page index in the scratch database, kept
// apart per window by the key FUID (NewScratchKey kind "SubLdg").

#include "db/schema/schema.h"
#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::books {

// The DDL of GLSubLdg and GLSLNav.
std::vector<db::TableDdl> SubLedgerScratchTables();
// Registers them for the clean copy of the scratch database (start-up,
// qbtool and the test fixtures, through the module list).
void RegisterBooksModule();
// Creates the two tables in a scratch database made elsewhere (tests,
// benchmarks) when they are missing.
Result<void> EnsureSubLedgerTables(Db& scratch);
// Deletes the window's lines and pages (before a run and when the window
// goes).
Result<void> DeleteSubLedgerRows(Db& scratch, std::int32_t key);

}  // namespace qb::books
