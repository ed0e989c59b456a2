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

struct CatalogueRight {
    std::int32_t objectType;
    std::int32_t object;
    std::int32_t mask;
    const char* name;
    // Where the same right sat in the old rights words, for the upgrade's
    // conversion of them: 0..30 FRight, 31..60 FRight2 (57 a refusal),
    // 61.. FRightTR; -999 always; other negatives a report's id;
    // kNoOldRight when the old words had no such right.
    std::int32_t oldIndex;
};

inline constexpr std::int32_t kNoOldRight = 999;

const std::vector<CatalogueObject>& CatalogueObjects();
const std::vector<CatalogueRight>& CatalogueRights();

// Writes the catalogue rows of main version 1 (into empty tables).
Result<void> SeedRightsCatalogue(Db& db);

// Makes the main-version-1 catalogue of a set equal to ours (missing rows
// added, names brought up to date, rows of no command removed), then lets
// PruneAccessCatalogue take out what the set's edition does not use.
// Every administrator of the set (role bit 1, with an identity) is granted
// the triples the catalogue did not offer before, as the creator of a new
// set holds every right.  Reads only, when the catalogue is already ours.
Result<void> SyncRightsCatalogue(Db& db);

}  // namespace qb::db
