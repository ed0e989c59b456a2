#pragma once
// Table layouts as data.  A module describes each of its tables once as a
// TableLayout; the same description creates the table in a new account set,
// builds the template and tells the upgrade what a current file looks like.
// This file holds the settings tables that the parameter, option and log
// functions of this module need: GLPref, GLOptions, GLLog and _TempTable.
//
// Column types follow the project's conventions: MONEY (INTEGER
// ten-thousandths), DATE and DATETIME (ISO text), YESNO (0/1), TEXT(n) with
// COLLATE NOCASE on code columns; the platform layer maps the declared type
// back to the value type when it reads.

#include "platform/result.h"

#include <QString>
#include <span>

namespace qb {
class Db;
}

namespace qb::db {

struct ColumnLayout {
    const char* name;
    // Declared type with its column constraints, as written in DDL:
    // "TEXT(15) COLLATE NOCASE", "YESNO DEFAULT 0", "INTEGER NOT NULL".
    const char* type;
};

struct TableLayout {
    const char* name;
    std::span<const ColumnLayout> columns;
    // Key columns of the primary key, comma separated ("FUid, FPeriod"), or
    // nullptr when the key is declared on a column (or there is none).
    const char* primaryKey = nullptr;
};

// "CREATE TABLE "<name>" (...)" for the table; names are quoted identifiers.
QString CreateTableSql(const TableLayout& table);

// Creates the table when the database has no table of that name; an existing
// table is left as it is (the upgrade brings older layouts up).
Result<void> CreateTableIfMissing(qb::Db& db, const TableLayout& table);

// GLPref, GLOptions, GLLog and _TempTable.
std::span<const TableLayout> CoreTables();
// The core table of that name (case-insensitive), or nullptr.
const TableLayout* FindCoreTable(const QString& name);

// Creates every core table that is missing.  Stops at the first failure.
Result<void> CreateCoreTables(qb::Db& db);

}  // namespace qb::db
