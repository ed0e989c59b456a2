#pragma once
// The account-set schema as data.
//
// Every table is kept as our own SQLite DDL text: one CREATE TABLE, followed
// by its CREATE INDEX statements, separated by ";".  Type names follow one
// convention so that a column's declared type tells what it holds and the
// upgrade can test it:
//   SMALLINT  16-bit whole number        INTEGER   32-bit whole number
//   FLOAT     single-precision number    DOUBLE    double-precision number
//   MONEY     fixed point, INTEGER ten-thousandths
//   DATE      ISO "YYYY-MM-DD"           DATETIME  ISO "YYYY-MM-DD HH:MM:SS"
//   YESNO     0/1                        TEXT(n)   text of n characters
//   LONGTEXT  memo text                  BLOB      long binary
//   BINARY(16) a fixed 16-byte value
// Text key columns carry COLLATE NOCASE; an automatic key is INTEGER PRIMARY
// KEY AUTOINCREMENT; a relation is "CONSTRAINT <name> FOREIGN KEY ... ON
// DELETE/UPDATE CASCADE" inside the child table.  Index names are global in
// SQLite, so an index that the old files named after its role ("PrimaryKey",
// "HelperCode") is created as "<table>_<role>" (see IndexName).
//
// Two layouts live here: the older layout in which the template account set
// is created (so every new account set goes through the automatic upgrade on
// its first opening), and the tables in their current layout, which the
// upgrade steps create when a file lacks them.

#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qb {
class Db;
}

namespace qb::db {

struct TableDdl {
    QString name;
    QString ddl;  // CREATE TABLE ...; CREATE INDEX ...
};

// "<table>_<role>": the name under which an index of that role is created.
QString IndexName(const QString& table, const QString& role);

// The tables of the older layout that the template account set is created in,
// in creation order (parents before children).
const std::vector<TableDdl>& OldLayoutTables();

// Tables in their current layout, created by the upgrade when missing.
// Empty text for a table the schema does not describe.
QString CurrentTableDdl(const QString& table);

// Runs CurrentTableDdl(table); fails when the table is unknown or the DDL is
// refused (for example because the table exists).
Result<void> CreateCurrentTable(Db& db, const QString& table);
// Creates the table only when it is missing; true when it was created.
Result<bool> CreateCurrentTableIfMissing(Db& db, const QString& table);

// The names of the rights catalogue tables, which the template carries with
// their rows and the rights step copies from it.
QStringList AccessCatalogueTables();

}  // namespace qb::db
