#include "assets/asset_vouchers.h"

#include "assets/reports/fa_scratch.h"

#include "common/messages.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_store.h"

namespace qb::assets {

namespace {

QString columnOr(Db& db, const char* table, const char* column, const char* fallback) {
    return db.columnExists(QString::fromUtf8(table), QString::fromUtf8(column)) ? QString::fromUtf8(column)
                                                                                : QString::fromUtf8(fallback);
}

// The asset may go: it has a card and an opening (period 0) balance row
// that is unposted, or posted while the asset is in service.
bool assetRemovable(Db& db, const QString& asset) {
    auto card = db.scalar("SELECT 1 FROM FACard WHERE FAssetID = ?", {asset});
    if (!card || card->isEmpty()) {
        ClearCurrentError();
        return false;
    }
    auto q = db.prepare(QStringLiteral("SELECT %1, %2 FROM FABal WHERE FPeriod = 0 AND FAssetID = ?")
                            .arg(columnOr(db, "FABal", "FPost", "0"), columnOr(db, "FABal", "FService", "0")));
    if (!q) {
        ClearCurrentError();
        return false;
    }
    q->bind(1, asset);
    if (!q->next().valueOr(false)) {
        ClearCurrentError();
        return false;
    }
    return !(q->getInt(0) != 0 && !q->getBool(1));
}

std::vector<voucher::VoucherId> otherVouchers(Db& db, const QString& asset, const voucher::VoucherId& except) {
    std::vector<voucher::VoucherId> list;
    if (!db.columnExists("FAVch", "FGroup") || !db.columnExists("FAVch", "FNum"))
        return list;
    auto q = db.prepare("SELECT DISTINCT FPeriod, FGroup, FNum FROM FAVch WHERE FAssetID = ? "
                        "ORDER BY FPeriod, FType, FTypeNum");
    if (!q)
        return list;
    q->bind(1, asset);
    (void)q->forEach([&] {
        const voucher::VoucherId v{int(q->getInt(0)), q->getText(1), int(q->getInt(2))};
        const bool same = v.period == except.period && v.number == except.number &&
                          v.group.compare(except.group, Qt::CaseInsensitive) == 0;
        if (!same && std::find(list.begin(), list.end(), v) == list.end())
            list.push_back(v);
    });
    ClearCurrentError();
    std::erase_if(list, [&](const voucher::VoucherId& v) {
        return !voucher::VoucherExists(db, v.period, v.group, v.number);
    });
    return list;
}

}  // namespace

std::optional<std::vector<voucher::VoucherId>> PlanAssetLinkedVouchers(Db& db, const QString& asset,
                                                                       const voucher::VoucherId& except) {
    if (!assetRemovable(db, asset))
        return std::nullopt;
    std::vector<voucher::VoucherId> list = otherVouchers(db, asset, except);
    // A voucher that cannot go stops the deletion before anything is written.
    for (const voucher::VoucherId& v : list) {
        auto row = db.prepare("SELECT FPosted, FChecker FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? "
                              "AND FEntryID = 0");
        if (!row)
            return std::nullopt;
        row->bind(1, v.period).bind(2, v.group).bind(3, v.number);
        if (!row->next().valueOr(false))
            continue;
        const QString name = voucher::VoucherDescription(v.period, v.group, v.number);
        if (row->getBool(0)) {
            common::ShowInfo(name + QStringLiteral("已过账，不能删除！"));
            return std::nullopt;
        }
        if (!row->isNull(1)) {
            common::ShowInfo(name + QStringLiteral("已经过审核，不能删除。"));
            return std::nullopt;
        }
    }
    return list;
}

bool DeleteAssetLinkedVouchers(Db& db, const QString& asset, int period, const QString& group, int number) {
    if (!assetRemovable(db, asset))
        return false;
    for (const voucher::VoucherId& v : otherVouchers(db, asset, {period, group, number})) {
        if (!voucher::DeleteVoucher(db, v.period, v.group, v.number, false, false, false, false))
            return false;
    }
    auto r = db.exec("DELETE FROM FACard WHERE FAssetID = ?", {asset});
    return r.ok();
}

void RegisterAssetsModule() {
    RegisterFAReportScratchTables();
    voucher::VoucherStoreHooks hooks = voucher::StoreHooks();
    hooks.planAssetLinkedVouchers = [](Db& db, const QString& asset, const voucher::VoucherId& v) {
        return PlanAssetLinkedVouchers(db, asset, v);
    };
    hooks.deleteAssetLinkedVouchers = [](Db& db, const QString& asset, const voucher::VoucherId& v) {
        return DeleteAssetLinkedVouchers(db, asset, v.period, v.group, v.number);
    };
    voucher::SetVoucherStoreHooks(hooks);
}

}  // namespace qb::assets
