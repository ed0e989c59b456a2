#pragma once
// The warning check while an entry is typed: the entry, with the other
// entries of its voucher and every stored voucher row of the period, against
// the warning row (GLAcctWarning) of its account, then of each ancestor.
// The entry window runs the walk (voucher::CheckEntry) while its tool
// "启用科目预警" is on; InstallEntryWarningCheck gives it this check.

#include "platform/money.h"
#include "voucher/store/voucher_record.h"

#include <QString>
#include <vector>

namespace qb {
class Db;
}

namespace qb::reports {

// The kinds of stored figure FindAcctWarnBal computes.
enum class WarnFigure { DBal, CBal, Debit, Credit, YtdDebit, YtdCredit, PnlDebit, PnlCredit, PnlYtdDebit, PnlYtdCredit };

// One stored figure of the account (and every account under it) for a
// period: voucher rows of the period (voided ones left out) on top of the
// balance rows.  cls 0 and item "*" stand for no item condition, currency
// "*" for all currencies; includeItems sums over every item whatever cls
// and item say.  Foreign amounts (FFcyAmt) are summed for a currency other
// than the base one unless inBase.
Money FindAcctWarnBal(Db& db, int period, const QString& account, std::int64_t cls, const QString& item,
                      const QString& currency, bool inBase, WarnFigure kind, bool includeItems,
                      const QString& baseCurrency);

// The voucher and the entry under test.
struct EntryWarningInput {
    int period = 0;
    // The voucher as stored, for an edited one (mode 2).
    voucher::VoucherKey stored;
    const std::vector<voucher::VoucherEntry>* entries = nullptr;
    int entryIndex = 0;
    voucher::VoucherEntry entry;
    QString baseCurrency;
};

// The voucher's debit and credit totals on the account under test, in the
// entry's currency: the entry itself and the voucher's other entries in its
// currency (at level 0 on the same account, class and item; above on any
// account under it, and with the entry's item when itemRow).
struct VoucherAmounts {
    Money debit, credit;
};
VoucherAmounts FindEntryWarningRow(const EntryWarningInput& input, const QString& account, int level, bool itemRow);

// The check of one account of the walk: -7 and the warning text when the
// first limit is crossed, else 0.
int CheckEntryAccountWarning(Db& db, const EntryWarningInput& input, const QString& account, int level,
                             QString& text);

// Installs the check into the entry window's walk (voucher::SetEntryWarningCheck).
void InstallEntryWarningCheck();

}  // namespace qb::reports
