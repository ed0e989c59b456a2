#include "basedata/init_item_rollup.h"

#include "db/account_codes.h"
#include "platform/sql/db.h"

#include <cmath>

namespace qb::basedata {

namespace {

constexpr char kColumns[] = "FAcctID, FClsID, FObjID, FCyID, FQty, FDebit, FDebitFor, FCredit, FCreditFor, FBal, "
                            "FBalFor, FFcyYTD, FYTD";
constexpr const char* kAmounts[] = {"FDebit", "FDebitFor", "FCredit", "FCreditFor",
                                    "FBal",   "FBalFor",   "FFcyYTD", "FYTD"};

}  // namespace

Result<void> RollUpInitItemBalances(Db& db) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto r = db.exec("DELETE FROM GLInitObjBal"); !r)
        return r.error();
    const QString columns = QString::fromUtf8(kColumns);
    if (auto r = db.exec(QStringLiteral("INSERT INTO GLInitObjBal (%1) SELECT %1 FROM GLInitBal").arg(columns)); !r)
        return r.error();
    QStringList zero, sums, adds;
    for (const char* c : kAmounts) {
        const QString n = QString::fromUtf8(c);
        zero << n + QStringLiteral(" = 0");
        sums << QStringLiteral("SUM(COALESCE(B.%1, 0))").arg(n);
        adds << QStringLiteral("%1 = COALESCE(%1, 0) + excluded.%1").arg(n);
    }
    if (auto r = db.exec(QStringLiteral("UPDATE GLInitObjBal SET %1 WHERE FClsID <> 0 AND FObjID <> '*' AND EXISTS "
                                        "(SELECT 1 FROM GLObj O WHERE O.FClsID = GLInitObjBal.FClsID AND O.FObjID = "
                                        "GLInitObjBal.FObjID AND O.FDetail = 0)")
                             .arg(zero.join(QStringLiteral(", "))));
        !r)
        return r.error();
    // Every ancestor of every detail item, by the parent codes; the depth
    // bound stops a parent cycle in damaged data.
    const QString ancestors = QStringLiteral(
        "WITH RECURSIVE Anc (Cls, Obj, Ancestor, Depth) AS ("
        " SELECT FClsID, FObjID, FParentID, 1 FROM GLObj WHERE COALESCE(FDetail, 1) <> 0 AND FObjID <> '*'"
        "  AND COALESCE(FParentID, '') NOT IN ('', '*') AND FParentID <> FObjID"
        " UNION ALL SELECT A.Cls, A.Obj, O.FParentID, A.Depth + 1 FROM Anc A JOIN GLObj O ON O.FClsID = A.Cls"
        "  AND O.FObjID = A.Ancestor WHERE COALESCE(O.FParentID, '') NOT IN ('', '*') AND A.Depth < 32) "
        "INSERT INTO GLInitObjBal (%1) "
        "SELECT B.FAcctID, B.FClsID, A.Ancestor, B.FCyID, COALESCE(G.FQtyAux, 0), %2 "
        "FROM GLInitBal B JOIN Anc A ON A.Cls = B.FClsID AND A.Obj = B.FObjID "
        "LEFT JOIN GLAcct G ON G.FAcctID = B.FAcctID WHERE B.FClsID <> 0 "
        "GROUP BY B.FAcctID, B.FClsID, A.Ancestor, B.FCyID "
        "ON CONFLICT (FAcctID, FClsID, FObjID, FCyID) DO UPDATE SET %3");
    if (auto r = db.exec(ancestors.arg(columns, sums.join(QStringLiteral(", ")), adds.join(QStringLiteral(", ")))); !r)
        return r.error();
    return tx.commit();
}

bool CheckMultiClassInitTotals(Db& db, QString* failingAccount) {
    auto q = db.prepare(
        "SELECT B.FAcctID, B.FDebit, B.FCredit, B.FBal FROM GLInitBal B JOIN GLAcct A ON A.FAcctID = B.FAcctID "
        "WHERE A.FMutiCls <> 0 AND B.FObjID = '*' AND B.FCyID = '*' ORDER BY B.FAcctID, B.FClsID");
    if (!q)
        return true;
    QString current;
    double first[3] = {0, 0, 0};
    QString failed;
    while (failed.isEmpty() && q->next().valueOr(false)) {
        const QString acct = q->getText(0);
        if (!db::IsDetailAccount(db, acct))
            continue;
        // Amounts compare at four decimals, as the balances hold them.
        const double v[3] = {std::round(q->getDouble(1) * 10000), std::round(q->getDouble(2) * 10000),
                             std::round(q->getDouble(3) * 10000)};
        if (acct.compare(current, Qt::CaseInsensitive) != 0) {
            current = acct;
            std::copy(v, v + 3, first);
            continue;
        }
        if (v[0] != first[0] || v[1] != first[1] || v[2] != first[2])
            failed = acct;
    }
    if (failed.isEmpty())
        return true;
    if (failingAccount)
        *failingAccount = failed;
    return false;
}

}  // namespace qb::basedata
