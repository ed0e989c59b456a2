/*
 * Works out what is still open per business number by adding two sources: voucher lines, which the
 * database sums, and GLTrans rows, which are walked one by one. Both queries take their WHERE
 * clause from one builder and add into one ordered map keyed by number and item codes. The
 * single-balance function then totals that map, and the list function turns its unsettled entries
 * into lines. The hook for showing a list is process-wide state, apart from the queries.
 */
#include "voucher/entry_cells/open_items.h"

#include "common/app_session.h"
#include "platform/sql/db.h"

#include <map>
#include <optional>
#include <tuple>

namespace qb::voucher {

namespace {

OpenItemListHook& listHook() {
    static OpenItemListHook hook;
    return hook;
}

bool blank(const QString& s) { return s.trimmed().isEmpty(); }

// The condition shared by both parts, with its bound values; withTrans adds
// the business number, withDue leaves written-off lines out.
QString condition(const OpenItemKey& k, bool withTrans, bool withDue, Params& params) {
    // Placeholders are positional, so each piece of SQL must be added together with its value and
    // in the same order.
    QString c = QStringLiteral(" WHERE FAcctID = ?");
    params.push_back(k.acctId);
    if (k.classId != 0) {
        c += QStringLiteral(" AND FClsID = ?");
        params.push_back(k.classId);
    }
    auto narrow = [&](const char* column, const QString& value) {
        if (blank(value))
            return;
        c += QStringLiteral(" AND %1 = ?").arg(QLatin1String(column));
        params.push_back(value.trimmed());
    };
    narrow("FObjID", k.objId);
    if (k.multiClass) {
        narrow("FCustID", k.custId);
        narrow("FDeptID", k.deptId);
        narrow("FEmplID", k.emplId);
    }
    c += QStringLiteral(" AND FCyID = ?");
    params.push_back(k.cyId);
    if (withDue)
        c += QStringLiteral(" AND COALESCE(FDue, 0) = 0");
    if (withTrans) {
        c += QStringLiteral(" AND FTransID = ?");
        params.push_back(k.transId.trimmed());
    }
    return c;
}

// One open item: its business number and item codes ("*" for none).
using ItemKey = std::tuple<QString, QString, QString, QString, QString>;

// These columns hold positions 0 to 4, which itemKeyOf reads and GROUP BY and ORDER BY name by
// ordinal, so anything added must follow them. COALESCE lets NULL and '*' fall into one item.
const QString kItemColumns = QStringLiteral(
    "COALESCE(FTransID, '*'), COALESCE(FObjID, '*'), COALESCE(FCustID, '*'), COALESCE(FDeptID, '*'), "
    "COALESCE(FEmplID, '*')");

ItemKey itemKeyOf(const Query& q) {
    return {q.getText(0), q.getText(1), q.getText(2), q.getText(3), q.getText(4)};
}

// The balance of every open item of the key: the voucher lines summed per
// item, then the GLTrans rows walked per item in date order.
Result<std::map<ItemKey, OpenItemSums>> openItemSums(Db& db, const OpenItemKey& k, bool withTrans) {
    std::map<ItemKey, OpenItemSums> sums;
    {
        Params params;
        // FFcyAmt takes its sign from the side used: a debit of 700 with 100 foreign and a credit
        // of 350 with 50 foreign leave 350 base and 50 foreign.
        QString sql = QStringLiteral("SELECT %1, SUM(COALESCE(FDebit, 0) - COALESCE(FCredit, 0)), "
                                     "SUM(CASE WHEN COALESCE(FDebit, 0) <> 0 THEN COALESCE(FFcyAmt, 0) "
                                     "ELSE -COALESCE(FFcyAmt, 0) END) FROM GLVch")
                          .arg(kItemColumns) +
                      condition(k, withTrans, true, params) + QStringLiteral(" AND COALESCE(FDeleted, 0) = 0");
        if (k.skipNum != 0) {
            sql += QStringLiteral(" AND NOT (FPeriod = ? AND FGroup = ? AND FNum = ?)");
            // Appended last, since these three placeholders stand after those of the shared
            // condition.
            params.insert(params.end(), {k.skipPeriod, k.skipGroup, k.skipNum});
        }
        sql += QStringLiteral(" GROUP BY 1, 2, 3, 4, 5");
        auto q = db.prepare(sql);
        if (!q)
            return q.error();
        q->bindAll(params);
        if (auto r = q->forEach([&] {
                OpenItemSums& s = sums[itemKeyOf(*q)];
                s.base += q->getMoney(5);
                s.foreign += q->getMoney(6);
            });
            !r)
            return r.error();
    }
    if (!db.tableExists(QStringLiteral("GLTrans")))
        return sums;
    // Without this column a foreign-currency row reads NULL at position 8 and adds nothing to the
    // base sum, only to the foreign one.
    const bool runningBase = db.columnExists(QStringLiteral("GLTrans"), QStringLiteral("FBaseCyBal"));
    const bool base = k.cyId.compare(common::CurrentSession.baseCurrency.trimmed(), Qt::CaseInsensitive) == 0;
    Params params;
    // Written-off rows are read too: the running base balance steps over
    // them, and only their own step is left out.
    const QString sql = QStringLiteral("SELECT %1, COALESCE(FDebit, 0), COALESCE(FCredit, 0), COALESCE(FBal, 0), %2, "
                                       "COALESCE(FDue, 0) FROM GLTrans")
                            .arg(kItemColumns, runningBase ? QStringLiteral("FBaseCyBal") : QStringLiteral("NULL")) +
                        condition(k, withTrans, false, params) +
                        QStringLiteral(" ORDER BY 1, 2, 3, 4, 5, FDate, FSerialNum");
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    std::optional<ItemKey> previous;
    Money running;  // the base running balance up to the row before
    if (auto r = q->forEach([&] {
            const ItemKey item = itemKeyOf(*q);
            // The ORDER BY keeps an item's rows together, so a changed key means a new item, whose
            // running balance starts again from zero.
            if (!previous || *previous != item)
                running = Money();
            previous = item;
            const Money moved = q->getMoney(5) - q->getMoney(6);
            // A row that holds a balance alone (an opening balance without
            // its movements) counts its balance, as the open-item list does.
            const Money own = moved.isZero() ? q->getMoney(7) : moved;
            Money baseStep = own;
            if (!base) {
                baseStep = Money();
                // A NULL balance leaves running as it was, so the next filled row's step covers
                // both rows: 700, NULL, 1050 gives steps of 700, 0 and 350.
                if (!q->isNull(8)) {
                    baseStep = q->getMoney(8) - running;
                    running = q->getMoney(8);
                }
            }
            // Must stay below the update of running: with balances 700, 1000 (written off) and
            // 1200 the steps counted are 700 and 200; returning earlier would make the last one
            // 500.
            if (q->getBool(9))
                return;
            OpenItemSums& s = sums[item];
            s.base += baseStep;
            s.foreign += own;
        });
        !r)
        return r.error();
    return sums;
}

}  // namespace

void SetOpenItemListHook(OpenItemListHook hook) { listHook() = std::move(hook); }
const OpenItemListHook& OpenItemList() { return listHook(); }

Result<OpenItemSums> OpenItemBalance(Db& db, const OpenItemKey& key) {
    auto sums = openItemSums(db, key, true);
    if (!sums)
        return sums.error();
    OpenItemSums total;
    // Blank item codes in the key can leave several items under one number, so all are added; no
    // rows give zero.
    for (const auto& [item, s] : *sums) {
        total.base += s.base;
        total.foreign += s.foreign;
    }
    return total;
}

Result<std::vector<OpenItemLine>> ListOpenItems(Db& db, const OpenItemKey& key) {
    auto sums = openItemSums(db, key, false);
    if (!sums)
        return sums.error();
    std::vector<OpenItemLine> lines;
    for (const auto& [k, s] : *sums) {
        // Both sums must be zero: an item settled in its currency but with 12.30 left in base is
        // still listed.
        if (s.base.isZero() && s.foreign.isZero())
            continue;
        lines.push_back({std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k), std::get<4>(k), s});
    }
    return lines;
}

}  // namespace qb::voucher
