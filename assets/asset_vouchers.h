#pragma once
// Deleting the voucher of an asset's addition document removes the asset:
// its other vouchers (those of its later change documents), its documents,
// its card and every row kept under its code.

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
// deletion) with the change documents made with them, and then the asset:
// its card, its balance rows of every period with their splits and
// currencies, its workloads, accessories and its own change documents (the
// addition's too).  False when the asset may not go (as above) or a voucher
// or a row could not be deleted; the caller's transaction is then rolled
// back.
bool DeleteAssetLinkedVouchers(Db& db, const QString& asset, int period, const QString& group, int number);

// Whether the asset may go with its addition: it has a card and a period-0
// balance row that is unposted, or posted while the asset is in service
// (taken on in the current period).
bool AddedAssetRemovable(Db& db, const QString& asset);

// The refusal of 恢复已删除凭证 for a voided voucher of the fixed-asset
// documents (entries of module "FA" or "DA") whose documents are gone: the
// deletion took the assets' rows with them, so the voucher restored would
// book what no asset holds.  Empty when the voucher may come back.
QString AssetVoucherRestoreRefusal(Db& db, int period, const QString& group, int number);

// Installs the voucher store's hooks to the two above.
void RegisterAssetsModule();

}  // namespace qb::assets
