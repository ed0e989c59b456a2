#pragma once
// Small operations on an open database's catalogue and data that the upgrade,
// the opening of an account set and many windows share.  They work on any
// open database: the account set, the scratch database or a file a caller
// opened.  Questions never fail (an error answers "no", "" or 0); the
// changes return false when they did not happen.

#include "platform/sql/db.h"
#include "platform/value.h"

#include <QString>
#include <array>
#include <cstdint>
#include <span>

namespace qb::db {

// --- Existence -------------------------------------------------------------

// Names compare without regard to case; an empty name is never there.
bool TableExists(qb::Db& db, const QString& table);
// The query's result has a column of that name.
bool FieldExists(const qb::Query& query, const QString& field);
// The table exists and has the column.
bool TableHasField(qb::Db& db, const QString& table, const QString& field);

enum class Catalogue {
    Tables,
    Fields,     // of `table`
    Indexes,    // of `table`, or of the whole file when `table` is empty
    Relations,  // named foreign keys ("CONSTRAINT <name> FOREIGN KEY")
    Queries,    // saved queries, which are views here
};
// Some item of the collection has that name.  A table's primary key counts
// as its index "PrimaryKey", the name every keyed table's primary index has
// always had.
bool CollectionHasName(qb::Db& db, Catalogue collection, const QString& name,
                       const QString& table = {});

// --- One-value lookups -----------------------------------------------------

// The first column of the first row of "SELECT <selectList> FROM <fromPart>"
// as text; "" when there is no row, the value is null, or the query fails
// (the failure stays the current error).  selectList and fromPart are our own
// SQL; every outside value goes in `params` ("?" in fromPart).
QString LookupFirstValue(qb::Db& db, const QString& selectList, const QString& fromPart,
                         const qb::Params& params = {});
// The same as a value: Empty when there is no row, Null for a stored null.
Result<Value> LookupValue(qb::Db& db, const QString& selectList, const QString& fromPart,
                          const qb::Params& params = {});

// --- Per-user scratch rows -------------------------------------------------

// Windows write their working rows into shared tables under a key of their
// own in the column FUID.  A kind names the tables probed for a free key.
struct ScratchKind {
    const char* kind;  // compared exactly, letter case included
    std::array<const char*, 2> tables;  // second may be nullptr
};
std::span<const ScratchKind> ScratchKinds();

// A key that no row of the kind's tables carries: a random start from 0 to
// 1000000, counted up by one until it is free.  A kind not in ScratchKinds()
// gets the random start unprobed.  A missing table counts as free; the key
// has no upper bound.  Never fails.
std::int32_t NewScratchKey(const QString& kind, qb::Db& db);
// The same search from a given start.
std::int32_t NewScratchKeyFrom(const QString& kind, qb::Db& db, std::int32_t start);

// Deletes the key's rows of a scratch table (a name of our own), in a
// transaction of its own when none is open: the pages it frees are then
// filled again by the new rows without a copy in the rollback journal, which
// the scratch database keeps in memory.  A table no other key has rows in is
// emptied whole, which frees its pages without copying them either.
Result<void> DeleteKeyRows(qb::Db& db, const QString& table, std::int32_t key);

// Empties every work table that _TempTable (column FName) names.  Names that
// are not tables of the file are skipped; every error is ignored.
void ClearScratchTables(qb::Db& db);

// --- Relations -------------------------------------------------------------

namespace RelationFlag {
constexpr int CascadeUpdate = 1;
constexpr int CascadeDelete = 2;
}  // namespace RelationFlag

// Declares the named relation: foreignTable.foreignColumn (and the second
// pair when given) refers to primaryTable.primaryColumn, which must be the
// primary key or a unique index.  The foreign table is rebuilt with the
// constraint, keeping every row (table_rebuild.h); existing rows must have
// their parent.  False, leaving no relation, when the name is taken, a table
// or column is missing, a row has no parent, or the rebuild fails.
bool CreateTableRelation(qb::Db& db, const QString& name, const QString& primaryTable,
                         const QString& primaryColumn, const QString& foreignTable,
                         const QString& foreignColumn, int flags,
                         const QString& primaryColumn2 = {}, const QString& foreignColumn2 = {});
// Removes the named relation, keeping every row.  False when there is none.
bool DeleteTableRelation(qb::Db& db, const QString& name);

// --- Repairs of the upgrade ------------------------------------------------

// Sets with FProgramVersion 1, or 15 without FUseMode 3, lose the rights
// catalogue entries they cannot use (GLAccessObject, GLAccessType).  Errors
// are ignored.
void PruneAccessCatalogue(qb::Db& db);

// Rebuilds FFullPath of every GLObj item, level by level from 0: a root's
// path is its class number followed by its code, a child's its parent's path
// followed by its own code (an item whose parent is missing is treated as a
// root).  All or nothing; false on a failure.  True for an empty table.
bool RecomputeItemFullPaths(qb::Db& db);

// Declares a text column wider, keeping its place, its values, the table's
// indexes and constraints.  False when the table or column is missing, the
// column is no text, or it is already at least that wide.
bool WidenTextColumn(qb::Db& db, const QString& table, const QString& column, int newSize);

// Deletes every row of every table of the file, in one transaction; the
// schema (relations included) stays.  False and nothing deleted on a failure.
bool EmptyAllTables(qb::Db& db);

}  // namespace qb::db
