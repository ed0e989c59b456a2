#pragma once
// The per-user scratch tables of the open-item windows: GLShowTrans (the
// lines of one build) and GLTransBal (one row per item key of a build),
// told apart by the window's key FUID (NewScratchKey kind "ShowTrans").
// Every window deletes its own rows before a rebuild and when it closes.

#include "db/schema/schema.h"

#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::contacts {

std::vector<db::TableDdl> OpenItemScratchTables();
// Registers them with the scratch database (the module's registration).
void RegisterOpenItemScratchTables();
// Deletes the rows of a key from both tables (db::DeleteKeyRows: called
// before the transaction that writes new rows, it keeps the old ones out of
// the rollback journal); errors are ignored (a window that closes cannot do
// more).
void DeleteScratchRows(Db& temp, std::int32_t key);

}  // namespace qb::contacts
