/*
 * Helpers for writing generated vouchers: they pick the voucher group, word it for messages,
 * insert the item breakdown rows and bring the number counter into line. None opens a transaction,
 * so a caller that needs all or nothing must hold one.
 */
#include "period/period_end/period_end_support.h"

#include "platform/sql/db.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_record.h"

namespace qb::period {

QString GeneratedVoucherGroup(Db& db, bool groupVch, const QString& chosen) {
    if (!groupVch)
        return voucher::kNoGroup;
    // The cut comes before the trim, so a choice starting with four spaces counts as blank and
    // gets the default group.
    const QString group = chosen.left(4).trimmed();
    return group.isEmpty() ? voucher::DefaultGeneratedGroup(db, QString::fromUtf8("转")) : group;
}

QString VoucherWordText(const QString& group) {
    return group.trimmed().isEmpty() ? QString() : group + QString::fromUtf8("字");
}

Result<void> InsertVoucherDetails(Db& db, std::int64_t fid, const std::vector<basedata::ItemTransferDetail>& rows) {
    if (rows.empty())
        return {};
    // The quantity column is optional in the table, so the statement and its sixth binding both
    // depend on this check.
    const bool qty = db.columnExists(QStringLiteral("GLVchDetail"), QStringLiteral("FQty"));
    auto q = db.prepare(qty ? QStringLiteral("INSERT INTO GLVchDetail (FID, FClsID, FObjID, FFcyAmt, FAmt, FQty) "
                                             "VALUES (?, ?, ?, ?, ?, ?)")
                            : QStringLiteral("INSERT INTO GLVchDetail (FID, FClsID, FObjID, FFcyAmt, FAmt) "
                                             "VALUES (?, ?, ?, ?, ?)"));
    if (!q)
        return q.error();
    for (const basedata::ItemTransferDetail& d : rows) {
        q->reset();
        q->bind(1, fid).bind(2, d.FClsID).bind(3, d.FObjID).bind(4, d.FFcyAmt).bind(5, d.FAmt);
        if (qty)
            q->bind(6, d.FQty);
        if (auto r = q->exec(); !r)
            return r.error();
    }
    return {};
}

Result<void> UpdateNumberCounter(Db& db, int period, const QString& group) {
    auto next = voucher::NextVoucherNumber(db, period, group, false);
    // The counter holds the last number used: if the next is 8, 7 is stored.
    if (!next)
        return next.error();
    return voucher::StoreVoucherMaxNumber(db, period, group, *next - 1);
}

}  // namespace qb::period
