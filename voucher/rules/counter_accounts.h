#pragma once
// Counter-account restrictions (GLAcctCheck): for the accounts of a row's
// range list FAcct, the accounts on the other side of the same voucher must
// fall under FValid (blank: any) and must not fall under FInValid (blank:
// none).  Every debit account is tested against every credit account and
// then every credit account against every debit account, whichever entries
// were meant to pair; the first violation is the one reported.

#include "platform/result.h"
#include "voucher/store/voucher_record.h"

#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

// One restriction row.
struct AcctCheckRow {
    QString FAcct;
    QString FValid;
    QString FInValid;
};
// The rows in their stored order; empty when the table is missing.
Result<std::vector<AcctCheckRow>> LoadAcctCheckRows(Db& db);
// The same, empty after a failure too.
std::vector<AcctCheckRow> ReadAcctCheckRows(Db& db);

// The first violation of the rows by the voucher's entries, as the text the
// user is shown; empty when there is none.
QString CounterAccountViolation(const std::vector<AcctCheckRow>& rows, const std::vector<VoucherEntry>& entries);

// True when the voucher respects every restriction.  With collect the one
// violation goes into PendingMessage (emptied first), else it is shown.
bool CheckCounterAccounts(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries,
                          bool collect);
bool CheckStoredVoucherCounterAccounts(Db& db, int period, const QString& group, int number, bool collect);

// True when no account code holds a double-byte character; else shows
// "第<n>条凭证分录含有汉字或全角类等非法字符，请改正。" for the first entry
// (counted from 1) that does.
bool CheckEntryAccountCharacters(const std::vector<VoucherEntry>& entries);

}  // namespace qb::voucher
