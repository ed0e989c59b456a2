#pragma once
// Bank-statement lines reconciled against vouchers (TRBankChkNote).

#include <QString>

namespace qb {
class Db;
}

namespace qb::cashier {

// A voucher saved again or deleted: the statement lines that name it lose
// the voucher's key (period, group and number; the entry number stays).
// Their reconciliation stands: it was made with the bank journal rows, which
// the voucher does not take along, so the line and its journal row stay
// reconciled together (reopening the line alone left an item outstanding on
// the statement's side that the journal had booked, and the
// balance-adjustment statement out of balance).  A blank group is stored as
// one space.  Runs inside the caller's transaction; errors are passed over.
void UnlinkBankStatementLines(Db& db, int period, const QString& group, int number);

}  // namespace qb::cashier
