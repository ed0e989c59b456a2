/*
 * Totals item balances along the item tree, with SQL doing the summing. Both roll-ups take the
 * same path inside a write transaction: empty the target, copy the source rows, zero the rows of
 * non-detail items, then add each detail item's sums into its ancestors. That order matters,
 * because the last step adds onto whatever the target already holds. The period roll-up first
 * looks for items with a missing parent, and leaves its table empty when it fails. A separate
 * read-only check compares the class totals of the opening balances account by account.
 */
#include "basedata/init_item_rollup.h"

#include "common/messages.h"
#include "db/account_codes.h"
#include "db/glpref.h"
#include "platform/sql/db.h"
#include "common/product.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace qb::basedata {

namespace {

constexpr char kColumns[] = "FAcctID, FClsID, FObjID, FCyID, FQty, FDebit, FDebitFor, FCredit, FCreditFor, FBal, "
                            "FBalFor, FFcyYTD, FYTD";
// FQty is in kColumns but not here: it is copied or taken from the account, never summed or
// zeroed.
constexpr const char* kAmounts[] = {"FDebit", "FDebitFor", "FCredit", "FCreditFor",
                                    "FBal",   "FBalFor",   "FFcyYTD", "FYTD"};
constexpr const char* kBalanceAmounts[] = {"FBegBal", "FDebit", "FCredit", "FYtdDebit", "FYtdCredit", "FEndBal"};
constexpr char kRollupName[] = "ObjBalRollup";

template <std::size_t N>
QStringList names(const char* const (&list)[N]) {
    QStringList out;
    for (const char* c : list)
        out << QString::fromUtf8(c);
    return out;
}

// Rows of items that are not detail items hold only what their descendants
// add into them.
Result<void> zeroNonDetailItems(Db& db, const QString& table, const QStringList& amounts) {
    QStringList zero;
    for (const QString& n : amounts)
        zero << n + QStringLiteral(" = 0");
    // Class 0 rows and the "*" rows keep their copied amounts. Only FDetail = 0 counts as
    // non-detail; a NULL is left alone, which matches the COALESCE(FDetail, 1) of the ancestor
    // walk, so an item is never both zeroed and summed.
    if (auto r = db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE FClsID <> 0 AND FObjID <> '*' AND EXISTS (SELECT 1 "
                                        "FROM GLObj O WHERE O.FClsID = %1.FClsID AND O.FObjID = %1.FObjID AND "
                                        "O.FDetail = 0)")
                             .arg(table, zero.join(QStringLiteral(", "))));
        !r)
        return r.error();
    return {};
}

// The one tree walk of both roll-ups: every detail item's rows of `source`
// (alias B, with the account as G), filtered by `where`, summed into the rows
// of each of its ancestor items in `target`, made when missing.  `keys` are
// the target's key columns, FObjID among them; `carried` the other columns a
// new row takes, with their expressions.
struct AncestorSums {
    QString target;
    QString source;
    QStringList keys;
    // Used only when a row is inserted; a row already there keeps its own value. The expressions
    // are not in GROUP BY, so each must have a single value per key group, as one that depends on
    // the account alone does.
    QList<QPair<QString, QString>> carried;
    QStringList amounts;
    // Appended to an existing WHERE condition, so it is either empty or starts with AND; its
    // placeholders take `params` in order.
    QString where;
    Params params;
};

// The recursive query lists one pair per detail item and ancestor. If item C has parent B and B
// has parent A, it yields (C, B) at depth 1 and (C, A) at depth 2, so 100 on C adds 100 to B and
// 100 to A. Amounts are read from the source, not the target, so sums just written are never read
// again.
Result<void> addIntoAncestors(Db& db, const AncestorSums& a) {
    QStringList columns, select, group, sums, adds;
    for (const QString& k : a.keys) {
        // The ancestor's code takes the place of the item's own, so the rows of all its
        // descendants fall into one group per remaining key.
        const QString e = k.compare(QStringLiteral("FObjID"), Qt::CaseInsensitive) == 0
                              ? QStringLiteral("A.Ancestor")
                              : QStringLiteral("B.") + k;
        columns << k;
        select << e;
        group << e;
    }
    for (const auto& [column, expression] : a.carried) {
        columns << column;
        select << expression;
    }
    for (const QString& n : a.amounts) {
        columns << n;
        select << QStringLiteral("SUM(COALESCE(B.%1, 0))").arg(n);
        // `excluded` is the row that could not be inserted because its key exists; its sum goes on
        // top of the stored amount. The target therefore needs a unique key on exactly the columns
        // in `keys`.
        adds << QStringLiteral("%1 = COALESCE(%1, 0) + excluded.%1").arg(n);
    }
    // Every ancestor of every detail item, by the parent codes; the depth
    // bound stops a parent cycle in damaged data.
    const QString sql = QStringLiteral(
        "WITH RECURSIVE Anc (Cls, Obj, Ancestor, Depth) AS ("
        " SELECT FClsID, FObjID, FParentID, 1 FROM GLObj WHERE COALESCE(FDetail, 1) <> 0 AND FObjID <> '*'"
        "  AND COALESCE(FParentID, '') NOT IN ('', '*') AND FParentID <> FObjID"
        " UNION ALL SELECT A.Cls, A.Obj, O.FParentID, A.Depth + 1 FROM Anc A JOIN GLObj O ON O.FClsID = A.Cls"
        "  AND O.FObjID = A.Ancestor WHERE COALESCE(O.FParentID, '') NOT IN ('', '*') AND A.Depth < 32) "
        "INSERT INTO %1 (%2) SELECT %3 FROM %4 B JOIN Anc A ON A.Cls = B.FClsID AND A.Obj = B.FObjID "
        "LEFT JOIN GLAcct G ON G.FAcctID = B.FAcctID WHERE B.FClsID <> 0 %5 GROUP BY %6 "
        "ON CONFLICT (%7) DO UPDATE SET %8");
    // One arg() call fills all eight placeholders in a single pass, so the inserted text is not
    // searched for placeholders again. The argument order must follow %1 to %8.
    if (auto r = db.exec(sql.arg(a.target, columns.join(QStringLiteral(", ")), select.join(QStringLiteral(", ")),
                                 a.source, a.where, group.join(QStringLiteral(", ")), a.keys.join(QStringLiteral(", ")),
                                 adds.join(QStringLiteral(", "))),
                         a.params);
        !r)
        return r.error();
    return {};
}

}  // namespace

Result<void> RollUpInitItemBalances(Db& db) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto r = db.exec("DELETE FROM GLInitObjBal"); !r)
        return r.error();
    const QString columns = QString::fromUtf8(kColumns);
    // Naming the columns on both sides keeps the copy independent of the column order of the two
    // tables.
    if (auto r = db.exec(QStringLiteral("INSERT INTO GLInitObjBal (%1) SELECT %1 FROM GLInitBal").arg(columns)); !r)
        return r.error();
    const QStringList amounts = names(kAmounts);
    // Must come before the adding. With a parent row of 300 and children of 100 and 200, the
    // parent would otherwise end at 600 instead of 300.
    if (auto r = zeroNonDetailItems(db, QStringLiteral("GLInitObjBal"), amounts); !r)
        return r;
    AncestorSums a;
    a.target = QStringLiteral("GLInitObjBal");
    a.source = QStringLiteral("GLInitBal");
    a.keys = QStringList{QStringLiteral("FAcctID"), QStringLiteral("FClsID"), QStringLiteral("FObjID"),
                         QStringLiteral("FCyID")};
    // The account is outer-joined, so an account code without a GLAcct row gives 0 here rather
    // than losing the amounts.
    a.carried = {{QStringLiteral("FQty"), QStringLiteral("COALESCE(G.FQtyAux, 0)")}};
    a.amounts = amounts;
    if (auto r = addIntoAncestors(db, a); !r)
        return r;
    return tx.commit();
}

QString ItemRollupTable() {
    return QStringLiteral("temp.") + QString::fromUtf8(kRollupName);
}

QString NewItemRollupTable() {
    static std::atomic<int> next{0};
    return ItemRollupTable() + QString::number(++next);
}

void DropItemRollupTable(Db& db, const QString& table) {
    // An empty name means there is nothing to drop. The result is ignored because a TEMP table
    // disappears with its connection anyway.
    if (!table.isEmpty())
        (void)db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
}

// A blank or "*" parent marks a top-level item and is not an error. The parent must exist in the
// item's own class; the same code in another class does not count.
QString FirstItemWithMissingParent(Db& db) {
    auto v = db.scalar(QStringLiteral(
        "SELECT O.FObjID FROM GLObj O WHERE O.FClsID <> 0 AND O.FObjID <> '*' AND COALESCE(O.FParentID, '') NOT IN "
        "('', '*') AND NOT EXISTS (SELECT 1 FROM GLObj P WHERE P.FClsID = O.FClsID AND P.FObjID = O.FParentID) "
        "ORDER BY O.FClsID, O.FObjID LIMIT 1"));
    return v ? v->toText() : QString();
}

QString MissingParentItemMessage(const QString& itemCode) {
    return QString::fromUtf8("核算项目：") + itemCode + QString::fromUtf8("或其上级核算项目可能有错误。") +
           QStringLiteral("\r\n") + QString::fromUtf8("请您联系" QB_PRODUCT_NAME "技术支持人员进行处理。");
}

namespace {

// Makes a roll-up table of the connection when missing, and empties it.
Result<void> emptyRollupTable(Db& db, const QString& table) {
    // The primary key is what the ON CONFLICT of addIntoAncestors relies on, so it must stay the
    // same six columns that rollUpPeriods lists as keys. NOCASE makes codes that differ only in
    // case share one row.
    const QStringList steps = {
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE "
                       "NOT NULL, FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL, FCyID TEXT(6) "
                       "COLLATE NOCASE NOT NULL, FBase YESNO NOT NULL, FBegBal MONEY, FDebit MONEY, FCredit MONEY, "
                       "FYtdDebit MONEY, FYtdCredit MONEY, FEndBal MONEY, PRIMARY KEY (FPeriod, FAcctID, FClsID, "
                       "FObjID, FCyID, FBase))")
            .arg(table),
        QStringLiteral("DELETE FROM %1").arg(table),
    };
    for (const QString& s : steps) {
        if (auto r = db.exec(s); !r)
            return r.error();
    }
    return {};
}

Result<void> rollUpPeriods(Db& db, int first, int last, const QString& table) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    const QString columns = QStringLiteral("FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBegBal, FDebit, FCredit, "
                                           "FYtdDebit, FYtdCredit, FEndBal");
    if (auto r = emptyRollupTable(db, table); !r)
        return r;
    // Bound twice, to the copy and to the ancestor sums, so both cover the same periods.
    const Params range{Value(first), Value(last)};
    if (auto r = db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM GLBal WHERE FPeriod BETWEEN ? AND ?")
                             .arg(table, columns),
                         range);
        !r)
        return r.error();
    const QStringList amounts = names(kBalanceAmounts);
    if (auto r = zeroNonDetailItems(db, table, amounts); !r)
        return r;
    AncestorSums a;
    a.target = table;
    a.source = QStringLiteral("GLBal");
    a.keys = QStringList{QStringLiteral("FPeriod"), QStringLiteral("FAcctID"), QStringLiteral("FClsID"),
                         QStringLiteral("FObjID"),  QStringLiteral("FCyID"),   QStringLiteral("FBase")};
    // `carried` stays empty: the six keys and six amounts are all the columns of the table.
    a.amounts = amounts;
    a.where = QStringLiteral("AND B.FPeriod BETWEEN ? AND ?");
    a.params = range;
    if (auto r = addIntoAncestors(db, a); !r)
        return r;
    return tx.commit();
}

}  // namespace

bool RollUpItemBalances(Db& db, int firstPeriod, int lastPeriod, const QString& table) {
    int first = firstPeriod;
    if (first <= 0)
        first = int(db::GetPrefOfDatabase(db, 6).toInt());
    // A last period before the first is raised to it: 3 and 0 give 3 to 3, 5 and 2 give 5 to 5, 2
    // and 6 stay 2 to 6.
    const int last = lastPeriod <= 0 ? first : std::max(first, lastPeriod);
    // A failed roll-up leaves the table empty: figures of an earlier range
    // must not pass for this one.
    if (const QString bad = FirstItemWithMissingParent(db); !bad.isEmpty()) {
        (void)emptyRollupTable(db, table);
        common::ShowInfo(MissingParentItemMessage(bad));
        return false;
    }
    // The transaction object is gone once rollUpPeriods returns, so the emptying after a failure
    // is not part of the failed work.
    if (auto r = rollUpPeriods(db, first, last, table); !r) {
        common::ReportError(QString::fromUtf8("汇总核算项目余额时出错。"));
        (void)emptyRollupTable(db, table);
        return false;
    }
    return true;
}

// Rows come sorted by account, so the first row of an account serves as the reference for those
// that follow. With FDebit of 500, 500 and 400 on one account, the third row fails it and ends the
// loop.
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
        // Skipped before the comparison, so a non-detail account never becomes the reference.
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
        // The values are whole counts of ten-thousandths, so exact comparison works: 0.1 + 0.2 and
        // 0.3 both become 3000.
        if (v[0] != first[0] || v[1] != first[1] || v[2] != first[2])
            failed = acct;
    }
    if (failed.isEmpty())
        return true;
    // Written only on disagreement; when the result is true the caller's string is untouched.
    if (failingAccount)
        *failingAccount = failed;
    return false;
}

}  // namespace qb::basedata
