#pragma once
// The counter-account restrictions as the account validity dialog edits
// them: the rows of GLAcctCheck and the two GLPref switches that decide when
// they are checked.

#include "platform/result.h"

#include <QString>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::basedata {

struct AcctCheckEntry {
    QString acct;     // FAcct: the accounts the row applies to (a range list)
    QString valid;    // FValid: allowed counter accounts
    QString invalid;  // FInValid: forbidden counter accounts
};

struct AcctCheckSettings {
    std::vector<AcctCheckEntry> rows;
    bool inVoucher = false;  // FCheckAcctInVoucher: checked when a voucher is saved
    bool inPosting = false;  // FCheckAcctInPosting: checked when posting
};

Result<AcctCheckSettings> ReadAcctCheck(Db& db);

// The first row (0-based) that names accounts but neither allowed nor
// forbidden counter accounts ("请输入合法对方科目或非法对方科目"); rows
// without accounts do not count.
std::optional<int> FindIncompleteAcctCheckRow(const std::vector<AcctCheckEntry>& rows);

// Rewrites GLAcctCheck (each text trimmed, rows without accounts left out)
// and the two switches, in one transaction.
Result<void> SaveAcctCheck(Db& db, const AcctCheckSettings& settings);

}  // namespace qb::basedata
