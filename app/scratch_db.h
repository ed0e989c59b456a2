#pragma once
// The scratch database of this instance (PlumeTempDB.dat in the data
// folder): the books write their per-user working rows into it.  It is made
// anew from its clean copy PlumeTempDB.bak at every start and held
// exclusively until the program ends.

#include "platform/result.h"
#include "platform/sql/db.h"

#include <QString>

namespace qb::app {

inline constexpr char kScratchDbName[] = "PlumeTempDB.dat";
inline constexpr char kScratchCleanName[] = "PlumeTempDB.bak";

// Recreates folder/PlumeTempDB.dat from folder/PlumeTempDB.bak (an empty
// database becomes the clean copy when none is there) and opens it
// exclusively as TempDb().
Result<void> OpenScratchDatabase(const QString& folder);
void CloseScratchDatabase();
Db* TempDb();

// The clipboard format of copied vouchers.
inline constexpr char kVoucherClipboardFormat[] = "Voucher";
// The MIME type under which the "Voucher" format is put on the clipboard.
QString VoucherClipboardFormat();

// Creates folder/Report when missing; false when it cannot be made.
bool EnsureReportFolder(const QString& folder);

}  // namespace qb::app
