#pragma once
// The balances of a period as qbtool lists them: code, opening, debit,
// credit and closing of every account row of GLBal (all currencies in base
// currency, no item), sorted by code.

#include "platform/money.h"
#include "platform/result.h"

#include <QString>
#include <functional>

namespace qb {
class Db;
}

namespace qb::period {

struct BalanceLine {
    QString account;
    Money opening, debit, credit, closing;
};

// Hands every line to `line` in code order.  A failed read is an error,
// never the end of the lines: the lines handed over before it are not all.
Result<void> ListPeriodBalances(Db& db, int period, const std::function<void(const BalanceLine&)>& line);

}  // namespace qb::period
