/*
 * Breaks the closing balance of an account down by the items of its classes. AccountClasses turns
 * the flags of the GLAcct row into class ids, and both public functions walk that list.
 * HasItemClosingBalances stops at the first balance that is not zero, while
 * WriteItemTransferDetails appends one entry per item balance row to the caller's vector. An
 * account that is missing or has no classes gives false or no entries, not an error.
 */
#include "basedata/item_transfer_details.h"

#include "platform/sql/db.h"

#include <optional>

namespace qb::basedata {

namespace {

// The classes of a multi-class account in the order the breakdowns list
// them; nullopt when the account is missing.
Result<std::optional<std::vector<int>>> AccountClasses(Db& db, const QString& account) {
    auto q = db.prepare(QStringLiteral("SELECT coalesce(FCustomer, 0), coalesce(FDepartment, 0), "
                                       "coalesce(FEmployee, 0), coalesce(FClsID, 0) FROM GLAcct WHERE FAcctID = ?"));
    if (!q)
        return q.error();
    q->bind(1, account);
    auto row = q->next();
    if (!row)
        return row.error();
    if (!*row)
        return std::optional<std::vector<int>>();
    std::vector<int> classes;
    // Flag column c stands for class c + 1. Customer and employee flags set with FClsID 5 give 1,
    // 3, 5; an FClsID of 3 or less is ignored, so no class is listed twice.
    for (int c = 0; c < 3; ++c) {
        if (q->getBool(c))
            classes.push_back(c + 1);
    }
    if (const int own = int(q->getInt(3)); own > 3)
        classes.push_back(own);
    return std::optional<std::vector<int>>(std::move(classes));
}

}  // namespace

// Quantities are looked up without the currency, since the GLQtyBal query is keyed by period,
// account, class and item. A quantity left over therefore counts even when the amounts in this
// currency are zero.
Result<bool> HasItemClosingBalances(Db& db, int period, const QString& account, const QString& currency,
                                    bool withQuantities) {
    auto classes = AccountClasses(db, account);
    if (!classes)
        return classes.error();
    if (!*classes)
        return false;
    for (int cls : **classes) {
        auto any = db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM GLBal WHERE FPeriod = ? AND FAcctID = ? "
                                            "AND FClsID = ? AND FObjID <> '*' AND FCyID = ? AND FEndBal <> 0)"),
                             {period, account, cls, currency});
        if (!any)
            return any.error();
        if (any->toBool())
            return true;
        if (withQuantities && db.tableExists(QStringLiteral("GLQtyBal"))) {
            auto qty = db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM GLQtyBal WHERE FPeriod = ? AND "
                                                "FAcctID = ? AND FClsID = ? AND FObjID <> '*' AND FEndQty <> 0)"),
                                 {period, account, cls});
            if (!qty)
                return qty.error();
            if (qty->toBool())
                return true;
        }
    }
    return false;
}

// Entries are appended and out is not cleared. After an error it may already hold entries of
// earlier classes, so the caller should use it on success alone.
Result<void> WriteItemTransferDetails(Db& db, int period, const QString& account, int pass, const QString& currency,
                                      const QString& baseCurrency, bool quantityTaken,
                                      std::vector<ItemTransferDetail>& out) {
    auto total = db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM GLBal WHERE FPeriod = ? AND FAcctID = ? AND "
                                          "FClsID = 0 AND FObjID = '*' AND FCyID = ? AND NOT FBase)"),
                           {period, account, currency});
    if (!total)
        return total.error();
    if (!total->toBool())
        return {};
    auto classes = AccountClasses(db, account);
    if (!classes)
        return classes.error();
    if (!*classes)
        return {};
    const bool base = currency.compare(baseCurrency, Qt::CaseInsensitive) == 0;
    // The quantity join ignores currency, so a run for a second currency would pick up the same
    // quantity again; quantityTaken prevents that and leaves FQty at 0.
    const bool quantities = !quantityTaken && db.tableExists(QStringLiteral("GLQtyBal"));
    // The alias t is the FBase twin of the same balance and supplies the base amount. Neither form
    // of the quantity join adds a placeholder, so parameters 1 to 4 stay the same.
    auto q = db.prepare(QStringLiteral(
        "SELECT b.FObjID, b.FEndBal, t.FEndBal, %1 FROM GLBal b "
        "LEFT JOIN GLBal t ON t.FPeriod = b.FPeriod AND t.FAcctID = b.FAcctID AND t.FClsID = b.FClsID "
        "AND t.FObjID = b.FObjID AND t.FCyID = b.FCyID AND t.FBase "
        "%2 WHERE b.FPeriod = ? AND b.FAcctID = ? AND b.FClsID = ? AND b.FObjID <> '*' AND b.FCyID = ? "
        "AND NOT b.FBase ORDER BY b.FObjID")
                            .arg(quantities ? QStringLiteral("q.FEndQty") : QStringLiteral("NULL"),
                                 quantities ? QStringLiteral("LEFT JOIN GLQtyBal q ON q.FPeriod = b.FPeriod AND "
                                                             "q.FAcctID = b.FAcctID AND q.FClsID = b.FClsID AND "
                                                             "q.FObjID = b.FObjID")
                                            : QString()));
    if (!q)
        return q.error();
    for (int cls : **classes) {
        q->reset();
        q->bind(1, period).bind(2, account).bind(3, cls).bind(4, currency);
        auto r = q->forEach([&] {
            ItemTransferDetail d;
            d.FClsID = cls;
            d.FObjID = q->getText(0);
            d.FFcyAmt = q->getMoney(1);
            d.FAmt = base ? d.FFcyAmt : q->getMoney(2);
            d.FQty = q->isNull(3) ? 0.0 : q->getDouble(3);
            // Pass 0 reverses the signs: 100 in foreign currency, 720 in base currency and
            // quantity 3 become -100, -720 and -3. Other passes keep them as read.
            if (pass == 0) {
                d.FFcyAmt = -d.FFcyAmt;
                d.FAmt = -d.FAmt;
                d.FQty = -d.FQty;
            }
            out.push_back(std::move(d));
        });
        if (!r)
            return r.error();
    }
    return {};
}

}  // namespace qb::basedata
