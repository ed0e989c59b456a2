#pragma once
// Bank-statement lines reconciled against vouchers (TRBankChkNote).

#include <QString>

namespace qb {
class Db;
}

namespace qb::cashier {

// The statement lines reconciled against the voucher become unreconciled
// and lose the voucher's key.  A blank group is stored as one space.  Runs
// inside the caller's transaction; errors are passed over.
void UnlinkBankStatementLines(Db& db, int period, const QString& group, int number);

}  // namespace qb::cashier
