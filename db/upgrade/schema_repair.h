#pragma once
// The repair that runs when an account set is opened after an upgrade and at
// every change of operator: what later builds added to the template
// (schema_additions.h), the row keys that the voucher and option code seeks
// by, and the blank item codes of the business numbers.

namespace qb {
class Db;
}

namespace qb::db {

// Runs the repair on the open account set; nothing when none is open.
void RepairAccountSetSchema();
// Runs each repair statement on the database, each on its own; a failing one
// (a missing table, duplicate keys, a lock) is skipped.
void RunSchemaRepair(Db& db);

// Brings the set's rights catalogue up to the program's (rights_catalogue.h)
// so every right a command checks can be granted; administrators receive the
// triples that were missing.  Runs at every opening; a failure (a locked
// file) is skipped and tried again at the next opening.
void RepairRightsCatalogue(Db& db);

}  // namespace qb::db
