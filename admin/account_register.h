#pragma once
// The register of account sets (VxAisMng.QVM, table SysAisMngr), its location
// in the manager database (SysAisMngrLoc), the random account-set number and
// the settings text handed to the account-set tools.
//
// The manager database also holds the company types, preset charts and
// report templates that a new account set is made from
// (EnsureManagerLifecycleTables).

#include "platform/result.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace qb {
class Db;
}

namespace qb::admin {

// Creates SysAisMngr in `db` when it is missing.
Result<void> EnsureRegisterTable(Db& db);
// Creates the register file with its table when the file is missing.
Result<void> EnsureRegisterFile(const QString& path);

// The lifecycle tables of the manager database: SysAisMngrLoc, SysCoType,
// SysInitAcct, SysRpt, SysRptCells, SysRptText, SysRptCols.  Missing tables
// are created; the company types, preset charts and report templates are
// written when SysCoType is empty.  Existing rows are never touched.
Result<void> EnsureManagerLifecycleTables(Db& manager);

// CREATE TABLE IF NOT EXISTS text of the report cells, texts and columns
// under a name prefix: "Sys" in the manager database, "GL" in an account set.
QString ReportDetailTablesDdl(const QString& prefix);

// Opens Manager.MDA of the data folder (made when missing) with its
// lifecycle tables in place.
Result<std::unique_ptr<Db>> OpenManagerDatabase();

// True and the register's path when SysAisMngrLoc of `manager` holds exactly
// one row and it names an existing file; false (path untouched) otherwise.
// Never reports anything.  (The same rule on a given connection, for the
// creation and for tools that run without the shell's manager database.)
bool GetManagerDbLocation(Db& manager, QString& path);
// Writes the location row (the locate dialog's OK): edits the first row, or
// adds one when the table is empty.
Result<void> SetManagerDbLocation(Db& manager, const QString& path);

// A random number from 0 to 65535.
std::int32_t NewAccountSetNumber();
// NewAccountSetNumber drawn again until no row of `table` (a register table
// named by our own code, possibly schema-qualified as "reg.SysAisMngr")
// carries it.
Result<std::int32_t> NewFreeAccountSetNumber(Db& db, const QString& table);

// The description a new register row gets: name + "账套" CR date "：由"
// product " V" major "." minor "创建" CR.
QString RegisterDescription(const QString& name, const QDate& date);

// The settings text of the account-set tools: the account-set path (empty:
// the current set), the workgroup file (empty: the data folder +
// "system.mda"), the user's name, the sample file and the version.  It
// carries no database user or password.
QString BuildToolConnectString(const QString& accountSetPath, const QString& workgroupFile);

struct RegisterEntry {
    std::int32_t aisNo = 0;
    int year = 0;
    QString name;
    QString fullPath;
    QString description;
    QDate created;
    QString creator;
    bool deleted = false;
};

// Rows in the order the manager window lists them: creation date, number, year.
Result<std::vector<RegisterEntry>> ReadRegister(Db& reg);
// Each changes the one row (number, year); false when there is none.
Result<bool> RenameRegisterEntry(Db& reg, std::int32_t aisNo, int year, const QString& name);
Result<bool> RepointRegisterEntry(Db& reg, std::int32_t aisNo, int year, const QString& path);
Result<bool> DeleteRegisterEntry(Db& reg, std::int32_t aisNo, int year);

}  // namespace qb::admin
