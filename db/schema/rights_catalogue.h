#pragma once
// The rights catalogue of main version 1: every access object and every
// access type (object type, object, mask) that a command of the program
// checks with HasAccess, with the names the refusal shows.  The template
// carries it (GLAccessObject, GLAccessType); the repair at each opening
// brings the catalogue of an older set up to it, so every right the program
// asks for can be granted.

#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qb {
class Db;
}

namespace qb::db {

struct CatalogueObject {
    std::int32_t objectType;
    std::int32_t object;
    const char* name;
    const char* description;
};

inline constexpr std::int32_t kNoOldRight = 999;

struct CatalogueRight {
    std::int32_t objectType;
    std::int32_t object;
    std::int32_t mask;
    const char* name;
    // Where the same right sat in the old rights words, for the upgrade's
    // conversion of them: 0..30 FRight, 31..60 FRight2 (57 a refusal),
    // 61.. FRightTR; -999 always; other negatives a report's id;
    // kNoOldRight when the old words had no such right.
    std::int32_t oldIndex = kNoOldRight;
};

const std::vector<CatalogueObject>& CatalogueObjects();
const std::vector<CatalogueRight>& CatalogueRights();

// The operation-log viewer lists only entries whose function id GLFunction
// names: the ids the administration windows log (users, groups, passwords,
// rights, the repair, the viewer itself) and the base-data editors (accounts,
// items and classes, currencies, the employees' code lists), with their names.
struct LogFunctionName {
    const char* id;
    const char* name;
};
const std::vector<LogFunctionName>& AdminLogFunctions();
// The names of the ids the other windows of the program log (the cashier,
// payroll, fixed assets, reports, contracts, the period end and some books),
// so that the operation log names every entry it shows.
const std::vector<LogFunctionName>& ProgramLogFunctions();

// The names of a module's log function ids, registered with the module
// (modules/module_list.cpp): the viewer shows every entry, and one whose id
// GLFunction does not name shows the bare id.  The first name registered
// for an id holds.
void RegisterLogFunctionNames(std::initializer_list<LogFunctionName> names);
const std::vector<LogFunctionName>& RegisteredLogFunctionNames();

// Adds the rows of AdminLogFunctions, ProgramLogFunctions and of the
// registered names that GLFunction lacks (a name the set already holds
// stays).  Reads only, when none is missing.
Result<void> EnsureAdminLogFunctions(Db& db);

// Writes the catalogue rows of main version 1 (into empty tables).
Result<void> SeedRightsCatalogue(Db& db);

// Makes the main-version-1 catalogue of a set equal to ours (missing rows
// added, names brought up to date, rows of no command removed), then lets
// PruneAccessCatalogue take out what the set's edition does not use.
// Every administrator of the set (role bit 1, with an identity) is granted
// the triples the catalogue did not offer before, as the creator of a new
// set holds every right.  Also EnsureAdminLogFunctions.  Reads only, when
// the catalogue is already ours.
Result<void> SyncRightsCatalogue(Db& db);

}  // namespace qb::db
