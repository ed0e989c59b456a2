#pragma once
// What deleting a rate-adjustment voucher ("RA") undoes: the history rows
// of the voucher (GLRateAdjHist) hold the currency rates in force before the
// adjustment run; they go back into GLCy and the rows go.

#include <QString>

namespace qb {
class Db;
}

namespace qb::period {

// For each history row of the voucher, sets FBegRate and FEndRate of its
// currency (when the currency exists) and deletes the row.  Runs inside the
// deletion's transaction; errors are passed over.
void RestoreAdjustedRates(Db& db, int period, const QString& group, int number);

// Installs the voucher store's hook to RestoreAdjustedRates.
void RegisterPeriodModule();

}  // namespace qb::period
