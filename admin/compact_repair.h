#pragma once
// Compacting and repairing whole account-set files, and the data check of the
// open set.  Both replace the file (admin/set_replacement.h): refused while
// any workstation has it open, and safe against a crash at any moment.  The
// set that was open before is attached again afterwards, also after an
// error; its windows are closed first.

#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::admin {

// What a repair kept of one table.
struct RepairedTable {
    QString name;
    std::int64_t recovered = 0;
    // Rows lost: known when one of the damaged file's indexes of the table
    // could still be counted, or when every page of the table was read;
    // -1 when unknown.
    std::int64_t lost = 0;
    bool damaged = false;     // pages or rows of the table could not be read
    std::int64_t orphans = 0; // rows removed because their parent row was lost
};

struct RepairReport {
    bool rebuilt = false;      // false: the file was sound and left alone
    QString damagedCopy;       // the damaged file, kept
    std::vector<RepairedTable> tables;
    QStringList refused;       // definitions that were not run, with the reason
    // The closing message: totals, every table that lost rows, every refused
    // definition.
    QString text() const;
};

// Repairs a database file in place: when PRAGMA integrity_check is not "ok"
// (or the file will not open), every readable row of every table is read
// page by page into a new file whose schema is made only of the checked
// CREATE statements of the old one; the new file takes the set's place only
// when it passes integrity_check and foreign_key_check.  The damaged file is
// kept as path + ".damaged".
Result<RepairReport> RepairDatabaseFile(const QString& path);

// The repair that the opening and the logon offer: false and the error's
// text when it failed; a repair that rebuilt the file shows its report.
bool RepairAccountSet(const QString& path, QString& errorText);

// The work of the compact and repair dialogs, with their closing messages.
bool CompactAccountSetWithTools(const QString& path);
bool RepairAccountSetWithTools(const QString& path);

// "AutoCompactDB2" of VxwinStd.ini: compact the set whenever it is closed.
bool AutoCompactOnClose();
void SetAutoCompactOnClose(bool on);

// Our checks of the bookkeeping data of periods first..last: vouchers whose
// debits and credits differ, voucher lines on accounts missing from the
// chart, and lines on accounts that have sub-accounts.  One line per finding.
// A read that fails (a damaged page) is the error.
Result<QStringList> CheckAccountSetData(Db& set, int firstPeriod, int lastPeriod);

// The data check of the current period of the open set, shown to the user;
// damage found on the way is reported with the offer to repair the set.
void RunDataCheck();

}  // namespace qb::admin
