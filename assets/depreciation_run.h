#pragma once
// The period's depreciation of every fixed asset, booked as one voucher of
// module "FD".
//
// The run holds the key lock from start to end.  It reads the period's
// balance rows, cards, splits and workloads, computes every asset's amount,
// its shares and the voucher's lines in memory (the user may cancel there),
// then writes the balances, the splits and the voucher in one short write
// transaction through the voucher writer and marks the period depreciated
// (fDeprMade) in the same transaction.  Messages come after the commit or
// the rollback; the operation log "H004001" ends in state 3 (booked), 2
// (cancelled, nothing to book, a refused voucher) or 4 (an error).

#include "platform/value.h"

#include <QDate>
#include <QString>
#include <functional>

namespace qb {
class Db;
}

namespace qb::assets {

class AssetRow;

// What the run reads of an asset's card.
struct RunCard {
    bool deprAll = false;      // FDeprAll
    QDate serviceDate;         // FServiceDate
    Value formularyType;       // FFormularyType
};

// The depreciation the run gives the asset of a balance row of the period:
// the formula over `count` periods (the period's workload for the workload
// method), an impairment of the period re-basing a straight-line or
// workload asset when impairment is in use, cut to what is left above the
// salvage and the impairment, in whole units when vouchers keep none.  0 for
// an asset the run passes over.
Money RunAssetDepreciation(Db& db, const AssetRow& row, const RunCard& card, double count, bool useDevalue,
                           bool decimals, int periodsInYear);

// True when the period may be depreciated: no depreciation voucher yet and
// at least one asset card.  Otherwise false after telling the user why.
bool CheckDepreciationAllowed(Db& db);

// The period (-1 for the current one) has a depreciation voucher and it is
// posted.
bool IsDepreciationVoucherPosted(Db& db, int period);

// False, after telling the user, while impairment provisions are in use and
// the period holds a provision entered on the worksheet without its "DV"
// voucher.
bool CheckImpairmentVoucherMade(Db& db);

struct DepreciationRunOptions {
    QString group;    // the chosen voucher word (first four characters count)
    QString summary;  // the summary of the voucher's first line
    // Polled before every asset of every pass; true stops the run (rolled back).
    std::function<bool()> cancelled;
    // One step per asset and pass; called first with (0, maximum).
    std::function<void(int value, int maximum)> progress;
};

enum class RunEnd { Booked, Cancelled, Nothing, Refused, Failed };

struct DepreciationRunResult {
    RunEnd end = RunEnd::Failed;
    QString group;
    int number = 0;
};

// The run; shows its own messages.
DepreciationRunResult RunDepreciation(Db& db, const DepreciationRunOptions& options);

// The menu command: the right (2, 0, 4096), the checks, the workload
// question, then the wizard.
void StartDepreciation();

// Registers the fixed-asset commands of the navigator and the work menu.
void RegisterAssetCommands();

}  // namespace qb::assets
