#pragma once
// The XML files for the group's enterprise product: the set's chart as the
// accounts of an industry (for the group to match), and the contact
// statement with one organisation of the group.  And the remote
// data-transfer program that carries the files.

#include "exchange/group/group_matching.h"
#include "platform/result.h"

#include <QDate>
#include <QString>

namespace qb {
class Db;
}

namespace qb::exchange::group {

// The transfer program named in the settings store (key
// SOFTWARE\Corvane\VXTRANTASK, values "Path" and "ExeName"); "" when it is
// not installed (no such executable file).
QString GetTransferTaskProgram();
// Starts the transfer program, detached, when it is installed and the copy
// this program started last is not still running; true when it runs.
bool StartTransferProgram();
// Whether the copy this program started is still running.
bool TransferProgramRunning();

// The code cut into its levels joined by "." (level lengths in GBK bytes).
QString DottedLevels(const QString& code, int* levels);

// The chart as industry accounts under `tradeCode` (as typed); the header
// carries the trimmed code and name.
Result<void> ExportIndustryAccounts(Db& db, const QString& path, const QString& tradeCode, const QString& tradeName);

struct StatementRequest {
    QString path;
    FrameworkEntry organisation;
    QDate from, to;
    QString serial;
};
enum class StatementOutcome { Written, NoProfile, NoRows, Failed };
// The entries of the date range on open-item accounts matched (by account or
// item) to the organisation, one table "T_CussentInfo<n>" each.  No rows or
// a failure leaves no file.
StatementOutcome ExportContactStatement(Db& db, const StatementRequest& request, Error* error = nullptr);

}  // namespace qb::exchange::group
