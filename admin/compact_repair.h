#pragma once
// Compacting and repairing whole account-set files, and the data check of the
// open set.  The file worked on must be closed by every workstation; the set
// that was open before is attached again afterwards, also after an error.

#include "platform/result.h"

#include <QString>
#include <QStringList>

namespace qb {
class Db;
}

namespace qb::admin {

// Repairs a database file in place: when PRAGMA integrity_check is not "ok"
// (or the file will not open), the readable schema and rows are copied into
// a new file that takes the old one's place; the damaged file is kept beside
// it as path + ".damaged".
Result<void> RepairDatabaseFile(const QString& path);

// The repair that the opening and the logon offer: false and the error's
// text when it failed.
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
QStringList CheckAccountSetData(Db& set, int firstPeriod, int lastPeriod);

// The data check of the current period of the open set, shown to the user.
void RunDataCheck();

}  // namespace qb::admin
