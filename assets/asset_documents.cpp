/*
 * Deletes a fixed-asset change document together with its vouchers and dependent rows, and offers
 * small lookups and the card print layout beside it. The deletion holds the key lock around one
 * write transaction, gathers the affected assets and documents first, and then removes for each
 * document the voucher, the added assets, the split rows and last the FAVch rows. The order
 * matters, because the voucher key and the asset codes are read from the rows that go last. A
 * failure on the way rolls everything back.
 */
#include "assets/asset_documents.h"

#include "admin/key_lock.h"
#include "assets/asset_vouchers.h"
#include "common/messages.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_store.h"

#include <utility>
#include <vector>

namespace qb::assets {

namespace {

// Rows here carry the same period, type and number as their document. A table the set does not
// have is skipped.
const char* const kChildTables[] = {"FAVchFor", "FAVchDept", "FAVchExpense", "FAVchDevalue"};

struct Document {
    int type = 0;
    int number = 0;
};

}  // namespace

// A type other than reduction or other change is worded as an addition. Type 10 with number 3
// gives "固定资产减少第3号资料".
QString ChangeDocumentName(int type, int number) {
    const char* kind = type == ChangeType::Reduction ? "减少" : type == ChangeType::Other ? "其它变动" : "增加";
    return QStringLiteral("固定资产") + QString::fromUtf8(kind) + QStringLiteral("第") + QString::number(number) +
           QStringLiteral("号资料");
}

bool ChangeDocumentPosted(Db& db, int period, int type, int number) {
    auto v = db.scalar("SELECT 1 FROM FAVch WHERE FPeriod = ? AND FType = ? AND FTypeNum = ? AND "
                       "IFNULL(FPosted, 0) <> 0 LIMIT 1",
                       {period, type, number});
    // A failed read already counts as "not posted", so its error must not linger for a later
    // CurrentError() to pick up.
    ClearCurrentError();
    return v && !v->isMissing();
}

bool DeleteAssetChangeDocument(Db& db, int period, int type, int number) {
    admin::KeyLockGuard lock(true);
    if (!lock)
        return false;
    // Declared after the lock and so destroyed before it: the transaction is over by the time
    // another workstation can get the key lock.
    WriteTransaction tx(db);
    if (!tx.active()) {
        common::ReportError(tx.beginError().text);
        return false;
    }
    // Rolls back before reporting, so the write transaction is not held open during the message.
    auto fail = [&](const Error& e) {
        tx.rollback();
        common::ReportError(e.text);
        return false;
    };
    // Starts with the requested document; the reductions found below are added to it.
    std::vector<Document> documents{{type, number}};
    auto assets = db.prepare("SELECT FAssetID FROM FAVch WHERE FPeriod = ? AND FType = ? AND FTypeNum = ?");
    if (!assets)
        return fail(assets.error());
    assets->bindAll({period, type, number});
    std::vector<QString> ids;
    while (true) {
        auto more = assets->next();
        if (!more)
            return fail(more.error());
        if (!*more)
            break;
        ids.push_back(assets->value(0).toText());
    }
    // The codes are now in memory, so the read is ended before the rows behind it are deleted.
    assets->reset();
    if (ids.empty())
        return tx.commit().ok();
    // Read under the lock: the posting another workstation ran since the
    // journal listed the document counts.
    if (ChangeDocumentPosted(db, period, type, number)) {
        tx.rollback();
        common::ShowInfo(ChangeDocumentName(type, number) + QStringLiteral("已经过账，不能删除。"));
        return false;
    }
    // An other change takes the asset's reduction of the period with it.
    if (type == ChangeType::Other) {
        for (const QString& id : ids) {
            auto reduction = db.scalar("SELECT FTypeNum FROM FAVch WHERE FPeriod = ? AND FType = ? AND FAssetID = ?",
                                       {period, ChangeType::Reduction, id});
            if (!reduction)
                return fail(reduction.error());
            if (!reduction->isMissing()) {
                const Document d{ChangeType::Reduction, int(reduction->toInt())};
                // Several assets may share one reduction: if two of them are both in reduction 3,
                // {10, 3} is listed once and deleted once.
                bool listed = false;
                for (const Document& x : documents)
                    listed = listed || (x.type == d.type && x.number == d.number);
                if (!listed)
                    documents.push_back(d);
            }
        }
    }
    for (const Document& d : documents) {
        auto voucherKey = db.prepare("SELECT IFNULL(FGroup, ''), IFNULL(FNum, 0) FROM FAVch WHERE FPeriod = ? AND "
                                     "FType = ? AND FTypeNum = ? LIMIT 1");
        if (!voucherKey)
            return fail(voucherKey.error());
        voucherKey->bindAll({period, d.type, d.number});
        auto found = voucherKey->next();
        if (!found)
            return fail(found.error());
        QString group;
        int num = 0;
        if (*found) {
            group = voucherKey->value(0).toText();
            num = int(voucherKey->value(1).toInt());
            // The statement on FAVch is finished before DeleteVoucher starts writing in the same
            // transaction.
            voucherKey->reset();
            // The voucher goes for good with its document: voided, it could
            // be restored and posted with nothing behind it.
            if (voucher::VoucherExists(db, period, group, num) &&
                !voucher::DeleteVoucher(db, period, group, num, true, false, false, true)) {
                tx.rollback();
                return false;
            }
        }
        // An addition takes the assets it added with it (deleting its voucher
        // did so already, unless the voucher was gone or held no asset
        // lines): their cards and every row the addition wrote.
        if (d.type == ChangeType::Addition) {
            // The codes are those of the requested document. That fits, because the documents
            // added above are reductions, so an addition in the list can be no other than the
            // requested one.
            for (const QString& id : ids) {
                if (!AddedAssetRemovable(db, id))
                    continue;
                // A voucher that may not go has told the user; a failed
                // write is reported here.
                ClearCurrentError();
                if (!DeleteAssetLinkedVouchers(db, id, period, group, num)) {
                    // The error is copied before the rollback, which could replace it. Code 0
                    // means that no database error occurred and the user has been told already.
                    const Error e = CurrentError();
                    tx.rollback();
                    if (e.code != 0)
                        common::ReportError(e.text);
                    return false;
                }
            }
        }
        for (const char* t : kChildTables) {
            if (!db.tableExists(QString::fromLatin1(t)))
                continue;
            if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE FPeriod = ? AND FType = ? AND FTypeNum = ?")
                                     .arg(QString::fromLatin1(t)),
                                 {period, d.type, d.number});
                !r)
                return fail(r.error());
        }
        if (auto r = db.exec("DELETE FROM FAVch WHERE FPeriod = ? AND FType = ? AND FTypeNum = ?",
                             {period, d.type, d.number});
            !r)
            return fail(r.error());
    }
    if (auto r = tx.commit(); !r) {
        common::ReportError(r.error().text);
        return false;
    }
    return true;
}

// The text is bound once and compared with both columns. When several assets match, the lowest
// code wins, even if another asset has the text as its exact code.
QString FindAssetId(Db& db, const QString& text) {
    auto v = db.scalar("SELECT FAssetID FROM FACard WHERE FAssetID = ?1 OR FAssetName = ?1 ORDER BY FAssetID LIMIT 1",
                       {text});
    return v && !v->isMissing() ? v->toText() : QString();
}

CardPrintLayout DefaultCardPrintLayout() {
    return {0, 0, 0, 0, 1, 720, 720, 720, 720, 400, 500, 300, 300, 1700, 2500, 1300, 1500, 1400, 1400, 50, 30, 1};
}

// The last element of the destination keeps the value it had.
void CopyCardPrintLayout(CardPrintLayout& destination, const CardPrintLayout& source) {
    for (std::size_t i = 0; i < 21; ++i)
        destination[i] = source[i];
}

}  // namespace qb::assets
