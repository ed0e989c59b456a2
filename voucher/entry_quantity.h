#pragma once
// Quantity and unit-price arithmetic of the voucher entry window, without
// widgets: the price text and the tolerance within which an amount that is
// already there is kept.

#include "platform/money.h"

#include <QString>

namespace qb::voucher {

// The unit price with `decimals` decimals ("######0." and that many zeros;
// no point at all for 0 decimals).
QString FormatUnitPrice(double price, int decimals);

// quantity x price rounded to cents; 0 when it cannot be represented.
Money QtyPriceAmount(double quantity, double price);

// True when an amount already in a cell differs from quantity x price by
// more than 0.99, so that the computed amount replaces it.
bool AmountDiffersFromQtyPrice(Money amount, double quantity, double price);

}  // namespace qb::voucher
