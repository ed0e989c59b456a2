#pragma once
// What saving and deleting a voucher does in modules that come after the
// voucher store (cashier, period-end vouchers, fixed assets).  Those modules
// depend on the store, so the store reaches them through these hooks, which
// they install at start-up (modules/module_list.cpp); tests install fakes.
// A hook left empty does nothing (and the asset planner then lets the
// deletion go on with no further vouchers).

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

struct VoucherId {
    int period = 0;
    QString group;
    int number = 0;
    bool operator==(const VoucherId&) const = default;
};

struct VoucherStoreHooks {
    // The bank-statement lines reconciled against the voucher lose the link.
    std::function<void(Db&, const VoucherId&)> unlinkBankStatementLines;
    // A rate-adjustment voucher ("RA") goes: the currencies get the rates of
    // its history rows back and the rows go.
    std::function<void(Db&, const VoucherId&)> restoreAdjustedRates;
    // Before anything is written: the asset's other vouchers that deleting
    // the voucher of its addition document removes with it; nullopt when the
    // asset may not go (the deletion is then cancelled).
    std::function<std::optional<std::vector<VoucherId>>(Db&, const QString& asset, const VoucherId&)>
        planAssetLinkedVouchers;
    // Inside the deletion's transaction: removes the asset's other vouchers
    // (DeleteVoucher nested) and its card; false cancels the deletion.
    std::function<bool(Db&, const QString& asset, const VoucherId&)> deleteAssetLinkedVouchers;
    // Inside the transaction of a deletion for good: the contract entries
    // linked to the voucher lose the link (its number may be taken by the
    // next voucher); false rolls the deletion back.
    std::function<bool(Db&, const VoucherId&)> unlinkContractEntries;
    // Asked before a voided voucher gets its void mark back: a text refuses
    // it (shown to the user), empty lets it come back.
    std::function<QString(Db&, const VoucherId&)> refuseRestore;
};

// The installed hooks (a copy is kept).
void SetVoucherStoreHooks(const VoucherStoreHooks& hooks);
const VoucherStoreHooks& StoreHooks();

}  // namespace qb::voucher
