#pragma once
// The account on the other side of a ledger entry, searched among the other
// entries of its voucher by fixed rules, and the lines a cash-like entry
// splits into, one per opposite entry.

#include "platform/money.h"

#include <QString>
#include <vector>

namespace qb::books {

// One entry of a voucher, as far as the search reads it.
struct VoucherLine {
    int entryId = 0;
    QString acctId;
    Money debit, credit;
    QString cyId;
    Money fcyAmt;
    QString exp;
    QString module;
};

struct SideAccount {
    QString acctId;            // blank when none is found
    std::vector<int> listed;   // indexes into the voucher of the opposite entries, in voucher order
    bool mixed = false;        // same-side entries on a cash-like page, or another currency
};

// The search for the entry at `self` of `voucher` (its entries in entry
// order): the profit transfer's profit account, an exact counterpart, the
// last entry on the other side, the first entry of another debit state, the
// first of opposite net sign, else blank.  `split` is the option of one line
// per opposite account, which keeps the counterpart scan going.
SideAccount FindSideAccount(const std::vector<VoucherLine>& voucher, std::size_t self, const QString& earnAcct,
                            bool cashLike, bool split);

// Whether the entry is written as one line per listed opposite entry.
inline bool SplitsIntoLines(const SideAccount& side, bool cashLike, bool split) {
    return split && cashLike && !side.mixed && !side.listed.empty();
}

}  // namespace qb::books
