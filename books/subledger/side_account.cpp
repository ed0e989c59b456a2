/*
 * Finds the opposing account of one voucher entry by running ever looser passes over the voucher
 * and returning from the first pass that matches. The first pass wants an exactly mirrored amount
 * and also sets the mixed flag; the later ones drop the amount, then the side, and last compare
 * net signs. Nothing is kept between calls, and `self` must be a valid index.
 */
#include "books/subledger/side_account.h"

namespace qb::books {

namespace {

bool sameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int sign(Money m) {
    return m.isZero() ? 0 : (m.isNegative() ? -1 : 1);
}

}  // namespace

SideAccount FindSideAccount(const std::vector<VoucherLine>& voucher, std::size_t self, const QString& earnAcct,
                            bool cashLike, bool split) {
    SideAccount out;
    const VoucherLine& r = voucher[self];
    const bool transfer = r.module == QLatin1String("GL");
    // A GL entry off the profit account is answered at once with nothing listed, so it is not
    // split into lines.
    if (transfer && !sameText(r.acctId, earnAcct)) {
        out.acctId = earnAcct;
        return out;
    }

    bool found = false;
    for (std::size_t i = 0; i < voucher.size(); ++i) {
        if (i == self)
            continue;
        const VoucherLine& e = voucher[i];
        if (transfer && sameText(e.acctId, r.acctId))
            continue;
        const bool sameSide = (!r.debit.isZero() && !e.debit.isZero()) || (!r.credit.isZero() && !e.credit.isZero());
        if ((cashLike && sameSide) || !sameText(e.cyId, r.cyId))
            out.mixed = true;
        // A mixed entry is not split, so once an account is known, listing more counterparts would
        // serve nothing.
        if (found && out.mixed)
            break;
        const bool counterpart = (r.debit.isZero() && !e.debit.isZero() && e.debit == r.credit) ||
                                 (r.credit.isZero() && !e.credit.isZero() && e.credit == r.debit);
        if (counterpart) {
            // The first counterpart names the account, even when the split option lets the scan
            // list further ones.
            if (!found)
                out.acctId = e.acctId;
            found = true;
            out.listed.push_back(int(i));
            if (!split)
                break;
        }
    }
    if (found)
        return out;

    for (std::size_t i = 0; i < voucher.size(); ++i) {
        const VoucherLine& e = voucher[i];
        if (i != self && ((r.debit.isZero() && !e.debit.isZero()) || (r.credit.isZero() && !e.credit.isZero())))
            out.listed.push_back(int(i));
    }
    if (!out.listed.empty()) {
        out.acctId = voucher[std::size_t(out.listed.back())].acctId;
        return out;
    }
    for (std::size_t i = 0; i < voucher.size(); ++i) {
        const VoucherLine& e = voucher[i];
        if (i != self && ((r.debit.isZero() && !e.debit.isZero()) || (!r.debit.isZero() && e.debit.isZero()))) {
            out.acctId = e.acctId;
            return out;
        }
    }
    // This catches a reversal on one side: a debit of -50 against a debit of 50 gives signs -1 and
    // 1, whose product is below zero.
    const int own = sign(r.debit - r.credit);
    for (std::size_t i = 0; i < voucher.size(); ++i) {
        const VoucherLine& e = voucher[i];
        if (i != self && own * sign(e.debit - e.credit) < 0) {
            out.acctId = e.acctId;
            return out;
        }
    }
    return out;
}

}  // namespace qb::books
