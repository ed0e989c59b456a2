#pragma once
// Fixed-asset rows left without their card.  Earlier builds, deleting an
// addition's voucher or document, deleted the asset's card and left its
// balance rows of every period with their splits, currencies, workloads,
// accessories and period-end rows: the depreciation run went on
// depreciating the asset and booking it, the close carried it on and the
// reports summed it.  Such a set gets them removed when it is opened (and in
// the upgrade's sequence), each asset named in the upgrade's log.

#include "platform/result.h"

#include <QStringList>

namespace qb {
class Db;
}

namespace qb::db {

// Removes, in one transaction, every row kept under the code of an asset
// that has balance rows but no card, and writes one line per asset to the
// upgrade's log.  Returns the codes removed (none when the set holds no
// asset tables or no such asset).
Result<QStringList> RemoveOrphanAssetRows(Db& db);

}  // namespace qb::db
