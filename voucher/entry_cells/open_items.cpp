#include "voucher/entry_cells/open_items.h"

#include "platform/sql/db.h"

#include <map>
#include <tuple>

namespace qb::voucher {

namespace {

OpenItemListHook& listHook() {
    static OpenItemListHook hook;
    return hook;
}

bool blank(const QString& s) { return s.trimmed().isEmpty(); }

// The condition shared by both parts, with its bound values; withTrans adds
// the business number.
QString condition(const OpenItemKey& k, bool withTrans, Params& params) {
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
    c += QStringLiteral(" AND FCyID = ? AND COALESCE(FDue, 0) = 0");
    params.push_back(k.cyId);
    if (withTrans) {
        c += QStringLiteral(" AND FTransID = ?");
        params.push_back(k.transId.trimmed());
    }
    return c;
}

// The open items, one row per voucher group of item codes and business
// number and one per opening open item; UNION drops a repeated row.
QString openItemSql(const OpenItemKey& k, bool withTrans, Params& params) {
    const QString vch = condition(k, withTrans, params);
    const QString trans = condition(k, withTrans, params);
    return QStringLiteral(
               "SELECT FAcctID AS FAcctIDShow, COALESCE(FClsID, 0) AS FClsIDShow, "
               "COALESCE(FObjID, '*') AS FObjIDShow, COALESCE(FCustID, '*') AS FCustIDShow, "
               "COALESCE(FDeptID, '*') AS FDeptIDShow, COALESCE(FEmplID, '*') AS FEmplIDShow, "
               "COALESCE(FTransID, '*') AS FTransIDShow, "
               "SUM(COALESCE(FDebit, 0) - COALESCE(FCredit, 0)) AS FBal, "
               "SUM(CASE WHEN COALESCE(FDebit, 0) <> 0 THEN COALESCE(FFcyAmt, 0) ELSE -COALESCE(FFcyAmt, 0) END) "
               "AS FForBal FROM GLVch") +
           vch +
           QStringLiteral(" AND COALESCE(FDeleted, 0) = 0 GROUP BY FAcctID, COALESCE(FClsID, 0), "
                          "COALESCE(FObjID, '*'), COALESCE(FCustID, '*'), COALESCE(FDeptID, '*'), "
                          "COALESCE(FEmplID, '*'), COALESCE(FTransID, '*')"
                          " UNION SELECT FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, FTransID, "
                          "COALESCE(FBaseCyBal, 0), COALESCE(FDebitFor, 0) - COALESCE(FCreditFor, 0) FROM GLTrans") +
           trans;
}

}  // namespace

void SetOpenItemListHook(OpenItemListHook hook) { listHook() = std::move(hook); }
const OpenItemListHook& OpenItemList() { return listHook(); }

Result<OpenItemSums> OpenItemBalance(Db& db, const OpenItemKey& key) {
    Params params;
    const QString sql = openItemSql(key, true, params);
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    OpenItemSums sums;
    if (auto r = q->forEach([&] {
            sums.base += q->getMoney(7);
            sums.foreign += q->getMoney(8);
        });
        !r)
        return r.error();
    return sums;
}

Result<std::vector<OpenItemLine>> ListOpenItems(Db& db, const OpenItemKey& key) {
    Params params;
    const QString sql = openItemSql(key, false, params);
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    using Key = std::tuple<QString, QString, QString, QString, QString>;
    std::map<Key, OpenItemSums> sums;
    if (auto r = q->forEach([&] {
            OpenItemSums& s = sums[{q->getText(6), q->getText(2), q->getText(3), q->getText(4), q->getText(5)}];
            s.base += q->getMoney(7);
            s.foreign += q->getMoney(8);
        });
        !r)
        return r.error();
    std::vector<OpenItemLine> lines;
    for (const auto& [k, s] : sums) {
        if (s.base.isZero() && s.foreign.isZero())
            continue;
        lines.push_back({std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k), std::get<4>(k), s});
    }
    return lines;
}

}  // namespace qb::voucher
