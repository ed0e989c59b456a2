/*
 * Decides whether an asset can be removed, and removes it together with its other vouchers and its
 * change documents. PlanAssetLinkedVouchers reads without deleting and returns the vouchers that
 * would go; DeleteAssetLinkedVouchers repeats the asset test, builds the same list and deletes
 * voucher by voucher, then the asset's own rows. Both find the vouchers through the period, group
 * and number kept in FAVch, so those rows must outlive the search. RegisterAssetsModule hands
 * these steps and the restore check to the voucher store as hooks, through which the store calls
 * back into this code.
 */
#include "assets/asset_vouchers.h"

#include "assets/reports/fa_scratch.h"

#include "common/messages.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_store.h"

namespace qb::assets {

namespace {

// Gives the column's own name when the table has it, else the fallback as an SQL literal, so the
// query still prepares on a database without that column. With "0" a missing FPost reads as
// unposted.
QString columnOr(Db& db, const char* table, const char* column, const char* fallback) {
    return db.columnExists(QString::fromUtf8(table), QString::fromUtf8(column)) ? QString::fromUtf8(column)
                                                                                : QString::fromUtf8(fallback);
}

// The asset may go: it has a card and an opening (period 0) balance row
// that is unposted, or posted while the asset is in service.
bool assetRemovable(Db& db, const QString& asset) {
    // A failed lookup and a missing card both count as a refusal. The current error is cleared
    // because the answer here is a plain no, not an error to be reported later.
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
    // FPost 0 may go whatever FService says; FPost 1 with FService set may go; FPost 1 or 2 with
    // FService 0 may not.
    return !(q->getInt(0) != 0 && !q->getBool(1));
}

// Collects the vouchers named by the asset's FAVch rows in the order of the documents, without
// `except` and without duplicates. The group is compared with `except` regardless of case, so "a"
// and "A" in the same period with the same number are one voucher.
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
    // FAVch can name a voucher that is no longer in the ledger; such entries are dropped, so
    // callers get only vouchers that exist.
    std::erase_if(list, [&](const voucher::VoucherId& v) {
        return !voucher::VoucherExists(db, v.period, v.group, v.number);
    });
    return list;
}

// The split rows of change documents. They are tied to FAVch by period, type, type number and
// asset, and both deletions below walk this one list.
const char* const kDocumentSplitTables[] = {"FAVchFor", "FAVchDept", "FAVchExpense", "FAVchDevalue"};

// The change documents (other than additions) made with the voucher, and
// their split rows.
bool deleteDocumentsAt(Db& db, const voucher::VoucherId& v) {
    if (!db.columnExists("FAVch", "FGroup") || !db.columnExists("FAVch", "FNum"))
        return true;
    // Split rows are matched to the voucher through their FAVch row, so they must be deleted
    // before it; the other way round the subquery would find nothing and they would stay. %1
    // stands for the split table, while ?1 to ?3 are the bound period, group and number.
    const QString at = QStringLiteral(
        "EXISTS (SELECT 1 FROM FAVch d WHERE d.FPeriod = ?1 AND d.FGroup = ?2 AND d.FNum = ?3 AND d.FType <> 0 AND "
        "d.FPeriod = %1.FPeriod AND d.FType = %1.FType AND d.FTypeNum = %1.FTypeNum AND d.FAssetID = %1.FAssetID)");
    for (const char* t : kDocumentSplitTables) {
        const QString table = QString::fromLatin1(t);
        if (!db.tableExists(table))
            continue;
        if (!db.exec(QStringLiteral("DELETE FROM %1 WHERE ").arg(table) + at.arg(table), {v.period, v.group, v.number}))
            return false;
    }
    // Rows of type 0 are kept here, so an addition made with the same voucher stays; the removed
    // asset's own addition row goes in removeAssetRows.
    return db.exec("DELETE FROM FAVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FType <> 0",
                   {v.period, v.group, v.number})
        .ok();
}

// Everything kept under the asset's code: its change documents (the
// addition too) with their split rows, its card, its balance rows of every
// period with their splits and currencies (the entry's, period -1, too),
// its workloads, accessories and period-end rows.  Only an asset new in the
// period goes, so none of these rows belongs to an earlier period's books.
bool removeAssetRows(Db& db, const QString& asset) {
    // A table the database lacks is skipped, while a failed delete stops the run at once and
    // leaves the rows before it deleted, for the caller's transaction to undo.
    for (const char* t : kDocumentSplitTables) {
        const QString table = QString::fromLatin1(t);
        if (db.tableExists(table) && !db.exec(QStringLiteral("DELETE FROM %1 WHERE FAssetID = ?").arg(table), {asset}))
            return false;
    }
    for (const char* t : {"FAVch", "FABal", "FABalFor", "FABalDept", "FABalExpense", "FABalDevalue", "FAJob",
                          "FAExtra", "FAInitBal", "FAEndBal", "FAEndDev", "FACard"}) {
        const QString table = QString::fromLatin1(t);
        if (db.tableExists(table) && !db.exec(QStringLiteral("DELETE FROM %1 WHERE FAssetID = ?").arg(table), {asset}))
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<voucher::VoucherId>> PlanAssetLinkedVouchers(Db& db, const QString& asset,
                                                                       const voucher::VoucherId& except) {
    if (!assetRemovable(db, asset))
        return std::nullopt;
    std::vector<voucher::VoucherId> list = otherVouchers(db, asset, except);
    // A voucher that cannot go stops the deletion before anything is written.
    for (const voucher::VoucherId& v : list) {
        // Posting and checking are read from the voucher's entry 0. A voucher without that row is
        // passed over by both checks and stays in the list.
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
        // The test is for null, so any stored checker blocks the deletion, whatever its value.
        if (!row->isNull(1)) {
            common::ShowInfo(name + QStringLiteral("已经过审核，不能删除。"));
            return std::nullopt;
        }
    }
    return list;
}

bool AddedAssetRemovable(Db& db, const QString& asset) {
    return assetRemovable(db, asset);
}

bool DeleteAssetLinkedVouchers(Db& db, const QString& asset, int period, const QString& group, int number) {
    if (!assetRemovable(db, asset))
        return false;
    // The list is complete before the first deletion, which matters because the loop deletes FAVch
    // rows it was read from. The first failure ends the work with false.
    for (const voucher::VoucherId& v : otherVouchers(db, asset, {period, group, number})) {
        // For good: voided, it could be restored and posted with no asset
        // and no document behind it.
        if (!voucher::DeleteVoucher(db, v.period, v.group, v.number, false, false, false, true))
            return false;
        // The documents the voucher was made from go with it, whichever
        // assets they hold.
        if (!deleteDocumentsAt(db, v))
            return false;
    }
    // This comes last: the search for the other vouchers needs the asset's FAVch rows, which are
    // deleted here.
    return removeAssetRows(db, asset);
}

QString AssetVoucherRestoreRefusal(Db& db, int period, const QString& group, int number) {
    auto entries = db.scalar("SELECT 1 FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND "
                             "FModule IN ('FA', 'DA') LIMIT 1",
                             {period, group, number});
    // A query that fails refuses the restore, while a voucher without FA or DA entries is let
    // through with an empty text.
    if (!entries)
        return QStringLiteral("凭证恢复失败。");
    if (entries->isMissing())
        return QString();
    // One remaining document of any asset is enough to allow the restore. Without the two columns
    // no document can be found, and a voucher with FA or DA entries is refused.
    if (db.columnExists("FAVch", "FGroup") && db.columnExists("FAVch", "FNum")) {
        auto document = db.scalar("SELECT 1 FROM FAVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? LIMIT 1",
                                  {period, group, number});
        if (!document)
            return QStringLiteral("凭证恢复失败。");
        if (!document->isMissing())
            return QString();
    }
    return QStringLiteral("该凭证是固定资产变动资料的凭证，其变动资料已经删除，不能恢复！");
}

void RegisterAssetsModule() {
    RegisterFAReportScratchTables();
    // The hooks already installed are read, three of them replaced and the whole set written back,
    // so hooks set by other modules are kept.
    voucher::VoucherStoreHooks hooks = voucher::StoreHooks();
    hooks.planAssetLinkedVouchers = [](Db& db, const QString& asset, const voucher::VoucherId& v) {
        return PlanAssetLinkedVouchers(db, asset, v);
    };
    hooks.deleteAssetLinkedVouchers = [](Db& db, const QString& asset, const voucher::VoucherId& v) {
        return DeleteAssetLinkedVouchers(db, asset, v.period, v.group, v.number);
    };
    hooks.refuseRestore = [](Db& db, const voucher::VoucherId& v) {
        return AssetVoucherRestoreRefusal(db, v.period, v.group, v.number);
    };
    voucher::SetVoucherStoreHooks(hooks);
}

}  // namespace qb::assets
