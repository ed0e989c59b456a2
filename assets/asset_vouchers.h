#pragma once
// Deleting the voucher of an asset's addition document removes the asset:
// its other vouchers (those of its later change documents) and its card.

#include "voucher/store/voucher_hooks.h"

#include <QString>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::assets {

// The asset's other vouchers that go with the voucher `except`: those of its
// change documents (FAVch) that exist in GLVch.  nullopt (after telling the
// user when a voucher is the reason) when the asset may not go: it has no
// card, no period-0 balance row, or that row is posted while the asset is
// not in service, or one of the vouchers is posted or checked.
std::optional<std::vector<voucher::VoucherId>> PlanAssetLinkedVouchers(Db& db, const QString& asset,
                                                                       const voucher::VoucherId& except);

// Deletes the asset's other vouchers (DeleteVoucher, nested in the running
// deletion) and then its card.  False when the asset may not go (as above)
// or a voucher could not be deleted.
bool DeleteAssetLinkedVouchers(Db& db, const QString& asset, int period, const QString& group, int number);

// Installs the voucher store's hooks to the two above.
void RegisterAssetsModule();

}  // namespace qb::assets
