/*
 * Formats unit prices and sets quantity x price against amounts, using Money for rounding where it
 * fits.
 */
#include "voucher/entry_quantity.h"

#include <algorithm>
#include <cmath>

namespace qb::voucher {

QString FormatUnitPrice(double price, int decimals) {
    decimals = std::clamp(decimals, 0, 8);
    // Rounded as the amounts are, halves away from zero.
    const auto m = Money::fromDouble(price, std::min(decimals, 4));
    if (decimals <= 4 && m)
        return m->toString(decimals);
    // Reached for five to eight decimals, or when Money cannot hold the price.
    return QString::number(price, 'f', decimals);
}

Money QtyPriceAmount(double quantity, double price) {
    const auto m = Money::fromDouble(quantity * price, 2);
    return m ? *m : Money();
}

bool AmountDiffersFromQtyPrice(Money amount, double quantity, double price) {
    // For 10 x 10, 100.50 is kept and 101 is replaced.
    return std::fabs(amount.toDouble() - quantity * price) > 0.99;
}

}  // namespace qb::voucher
