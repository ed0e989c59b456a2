#pragma once
// Carrying the fixed assets into the next period at a period or year close.
//
// Every asset's period-0 row of FABal is its current state.  The roll clears
// its movements, counts the closed period into the depreciation life,
// re-bases double-declining assets entering their last two years, computes
// the depreciation per period again and writes a copy of the row (with the
// asset's currency, department, expense and impairment splits) as the
// asset's row of the next period.  The period mode first keeps the period-0
// row in FAEndBal, which reverse closing copies back; the year mode also
// clears the year-to-date columns, drops the closed year's period rows and
// moves rows of later periods into the new year.
//
// Both run inside the caller's transaction and leave errors to it.  Tables
// of a set that has no fixed assets yet are passed over.

#include "platform/result.h"

#include <functional>

namespace qb {
class Db;
}

namespace qb::assets {

enum class RollMode { Period, Year };

struct RollFeedback {
    std::function<bool()> cancelled;  // polled before each asset
    std::function<void()> step;       // one asset done
};

// Rolls from period `closing` into `next` (period mode: closing + 1; year
// mode: the last period into 1).  False when stopped by `cancelled`.
// Ends with GLPref fDeprMade false.
Result<bool> RollAssetsForward(Db& db, RollMode mode, int closing, int next, const RollFeedback& feedback = {});

// At the year-end, for a last period with an impairment voucher but no
// depreciation voucher: folds the period's impairment into the period-0
// rows and re-bases the assets it touched.  Nothing otherwise.
Result<void> YearEndAssetEffects(Db& db, int period);

// Full unposting of `period`: the movement columns of the period's rows are
// cleared and every asset with a row in the period gets it back as its
// current state (period 0), splits included.  A period row without its
// period-0 row is an error.
Result<void> RestoreAssetsFromPeriod(Db& db, int period);

// Reverse closing of `period` back to `period` - 1: each asset's current
// state is the FAEndBal snapshot of the end of the previous period, or,
// without one, rebuilt from its rows; its rows of `period` go (an asset
// added in `period` keeps them).
Result<void> RestoreAssetsAtReverseClose(Db& db, int period);

// The columns FAEndBal and FABal share: what the snapshot and the reverse
// close copy (FPeriod and FAssetID left out).
QStringList SnapshotColumns(Db& db);

}  // namespace qb::assets
