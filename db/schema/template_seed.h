#pragma once
// Seed rows of the template account set and of the manager database.

#include "platform/result.h"

namespace qb {
class Db;
}

namespace qb::db {

// The GLPref row, the built-in classes, voucher groups, settlement methods,
// function list, work-table list and the rights catalogue (main version 1).
Result<void> SeedTemplateCore(Db& db);
// The built-in user "Manager" (an administrator with an empty password).
Result<void> SeedManagerDatabase(Db& db);

}  // namespace qb::db
