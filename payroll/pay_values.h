#pragma once
// Pay values of one employee: what the entry window and the column
// calculator write after a recalculation, in one transaction.

#include "platform/money.h"
#include "platform/result.h"

#include <QString>
#include <vector>

namespace qb {
class Db;
}

namespace qb::payroll {

struct PayValueWrite {
    int itemId = 0;
    bool numeric = true;
    Money data;    // numeric items, rounded to cents by the writer
    QString text;  // text items
};

// Finds or adds each row (period, 3, employee, item) and writes FData
// (numeric, rounded to two decimals) or FDataText.  All or nothing.
Result<void> WritePayValues(Db& db, int period, const QString& employee, const std::vector<PayValueWrite>& values);

// The entry grid's limits of a numeric value.
inline constexpr double kMaxPayValue = 9999999.99;
inline bool PayValueInRange(double v) {
    return v >= -kMaxPayValue && v <= kMaxPayValue;
}

}  // namespace qb::payroll
