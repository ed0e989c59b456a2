#pragma once
// The item balances of a multi-class account in one period and currency, as
// the period-end transfer needs them: whether any item still holds a
// balance, and the per-item breakdown (GLVchDetail rows) of the transfer
// entry.  The classes an account carries are customers (1), departments (2)
// and employees (3) by its flags, then its own class when above 3.

#include "platform/money.h"
#include "platform/result.h"

#include <QString>
#include <vector>

namespace qb {
class Db;
}

namespace qb::basedata {

// True when an item of a class the account carries has, in the period and
// currency, a non-zero closing balance or base-currency equivalent, or (with
// quantities) a non-zero closing quantity.  False for a missing account.
Result<bool> HasItemClosingBalances(Db& db, int period, const QString& account, const QString& currency,
                                    bool withQuantities);

// One GLVchDetail row of a transfer entry.
struct ItemTransferDetail {
    int FClsID = 0;
    QString FObjID;
    Money FFcyAmt;  // the item's closing balance in the currency
    Money FAmt;     // its base-currency equivalent
    double FQty = 0;
};

// Appends to `out` one row per item balance of each class the account
// carries in the period and currency: the closing balance, its base
// equivalent (the same amount in the base currency, else the FBase row's,
// 0 when missing) and, unless the quantity was taken already, the item's
// closing quantity.  Pass 0 (credit-direction accounts) negates the values.
// Nothing is added when the account has no total row in that currency.
Result<void> WriteItemTransferDetails(Db& db, int period, const QString& account, int pass, const QString& currency,
                                      const QString& baseCurrency, bool quantityTaken,
                                      std::vector<ItemTransferDetail>& out);

}  // namespace qb::basedata
