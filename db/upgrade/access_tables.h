#pragma once
// The rights step: the rights catalogue tables, their rows from the template
// account set, and the conversion of each user's old rights words into
// granted rights.

#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace qb {
class Db;
}

namespace qb::db {

// Whether an old rights position is granted to a user.  Old positions 0 to
// 30 are bits of `right`, 31 to 60 bits of `right2` (57 granted when its bit
// is clear: the old word kept a refusal there), 61 and up bits of `rightTR`;
// -999 is always granted, -888 when the user's cash-flow flag is set, any
// other negative number when the user holds a right on that custom report.
struct OldRights {
    std::int64_t right = 0;
    std::int64_t right2 = 0;
    std::int64_t rightTR = 0;
    bool cashFlow = false;
};
bool OldRightGranted(const OldRights& user, std::int64_t oldIndex,
                     const std::function<bool(std::int64_t reportId)>& hasReportRight);

// Creates the missing rights tables.  When one was created, the catalogue is
// copied from the template at `templatePath` and every GLRight user's old
// words become GLUserAccess rows.  A catalogue left empty by an earlier
// failure is refilled (and converted, while no right has been granted yet).
// Ends with the pruning of the catalogue.  The first failure ends the step.
Result<void> CreateAccessTables(Db& db, const QString& templatePath);

}  // namespace qb::db
