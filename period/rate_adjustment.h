#pragma once
// What withdrawing a rate-adjustment voucher ("RA") undoes: the history rows
// of the voucher (GLRateAdjHist) hold the currency rates in force before the
// adjustment run, and the run's table rows (GLRateAdj) the period rates
// (GLRate) it changed; they go back and the history rows go.  A voucher is
// withdrawn when it is deleted for good, and when posting or the close marks
// it posted while it is voided: it can then be neither restored nor deleted.

#include "platform/result.h"
#include "platform/sql/db.h"

#include <QString>

namespace qb::period {

// For each history row of the voucher, sets FBegRate and FEndRate of its
// currency (when the currency exists); sets the end rate of the voucher's
// period and the opening rate of the next in GLRate back to what they were
// before the run, when the run's table rows name the voucher; deletes the
// history rows.  Runs inside the caller's transaction.
Result<void> GiveBackAdjustedRates(Db& db, int period, const QString& group, int number);

// GiveBackAdjustedRates inside the deletion's transaction; errors are
// passed over.
void RestoreAdjustedRates(Db& db, int period, const QString& group, int number);

// Gives back the rates of every voided, unposted adjustment voucher among the
// GLVch rows `where` selects (with `params`), before the caller marks them
// posted.  Runs inside the caller's transaction.
Result<void> GiveBackRatesOfSealedAdjustments(Db& db, const QString& where, const Params& params);

// Installs the voucher store's hook to RestoreAdjustedRates.
void RegisterPeriodModule();

}  // namespace qb::period
