/*
 * Checks and helpers around the item balances of the opening data. One part compares the totals of
 * an account kept by several classes, another recomputes summary rows from a roll-up table while
 * leaving detail items alone, and the rest converts an amount to base currency and finds repeated
 * lines. Only the summary refresh writes, under the key lock and in its own transaction.
 */
#include "opening/init_item_checks.h"

#include "admin/key_lock.h"
#include "basedata/init_item_rollup.h"
#include "db/account_codes.h"
#include "db/glpref.h"
#include "opening/init_rows.h"
#include "platform/money.h"

namespace qb::opening {

// Passes an account that is unknown, not multi-class or not a detail account. Otherwise the "*"
// total rows must agree in all six amounts: 500, 500 and 450 in FBal fails. A database error also
// returns false, so false does not prove a mismatch.
bool CheckClsAcctBalance(Db& db, const QString& acct) {
    auto multi = db.scalar("SELECT FMutiCls FROM GLAcct WHERE FAcctID = ?", {acct});
    if (!multi)
        return false;
    if (multi->isEmpty() || !multi->toBool() || !db::IsDetailAccount(db, acct))
        return true;
    auto q = db.prepare("SELECT FDebit, FDebitFor, FCredit, FCreditFor, FBal, FBalFor FROM GLInitBal "
                        "WHERE FObjID = '*' AND FAcctID = ? AND FCyID = '*' ORDER BY FClsID");
    if (!q)
        return false;
    q->bindAll({acct});
    std::vector<std::array<Money, 6>> rows;
    auto r = q->forEach([&] {
        std::array<Money, 6> row;
        for (int c = 0; c < 6; ++c)
            row[std::size_t(c)] = AmountOf(*q, c);
        rows.push_back(row);
    });
    if (!r)
        return false;
    // Comparing neighbours is enough, as equality carries along the list; no row or a single row
    // passes.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i] != rows[i - 1])
            return false;
    return true;
}

// Returns true only after the commit; a refused lock or any failed step returns false.
bool RefreshItemSummaryRows(Db& db, const QString& acct) {
    admin::KeyLockGuard lock(true);
    if (!lock)
        return false;
    WriteTransaction tx(db);
    if (!tx.active())
        return false;
    if (!basedata::RollUpInitItemBalances(db))
        return false;
    const bool money = HasMoneyColumns(db, QStringLiteral("GLInitBal"));
    // The summed rows: items with sub-items and the class totals ("*", no
    // GLObj row); the detail items keep what was typed.
    auto summary = LoadInitRows(db, QStringLiteral("GLInitObjBal"), QStringLiteral("FAcctID = ? AND FClsID <> 0"), {acct});
    if (!summary)
        return false;
    // The missing GLObj match leaves FDetail NULL for "*" rows, which is how the class totals get
    // selected beside items with sub-items. Account rows of class 0 are excluded.
    auto targets = db.prepare("SELECT B.FClsID, B.FObjID, B.FCyID FROM GLInitBal B LEFT JOIN GLObj O "
                              "ON O.FClsID = B.FClsID AND O.FObjID = B.FObjID WHERE B.FAcctID = ? AND B.FClsID <> 0 "
                              "AND TRIM(COALESCE(B.FObjID, '')) <> '' AND (O.FDetail IS NULL OR NOT O.FDetail)");
    if (!targets)
        return false;
    targets->bindAll({acct});
    // Keys are collected first, so the updates do not run while the same table is still being
    // read.
    std::vector<InitKey> keys;
    if (!targets->forEach([&] {
            keys.push_back({acct, int(targets->getInt(0)), targets->getText(1), targets->getText(2)});
        }))
        return false;
    QStringList sets;
    for (const char* c : kInitColumnNames)
        sets << QStringLiteral("%1 = ?").arg(QString::fromUtf8(c));
    const QString update = QStringLiteral("UPDATE GLInitBal SET %1 WHERE FAcctID = ? AND FClsID = ? AND FObjID = ? "
                                          "AND FCyID = ?")
                               .arg(sets.join(QStringLiteral(", ")));
    for (const InitKey& k : keys) {
        auto found = summary->find(k);
        if (found == summary->end())
            continue;  // no roll-up row: left as it is
        Params p;
        for (const Money& m : found->second.v)
            p.push_back(AmountValue(m, money));
        p.insert(p.end(), {Value(k.acct), Value(k.cls), Value(k.obj), Value(k.cy)});
        if (!db.exec(update, p))
            return false;
    }
    return bool(tx.commit());
}

// Multiplies by FBegRate when FOper is "*", otherwise divides: 100 at rate 8 gives 800 or 12.5.
// The amount comes back unconverted for the base currency, an unknown currency or a failed query.
double ItemBaseAmount(Db& db, const QString& cy, double amount) {
    const QString base = db::GetPrefOfDatabase(db, 19).toText().trimmed();
    if (cy.trimmed().compare(base, Qt::CaseInsensitive) == 0)
        return amount;
    auto q = db.prepare("SELECT FOper, FBegRate FROM GLCy WHERE FCyID = ?");
    if (!q)
        return amount;
    q->bindAll({cy.trimmed()});
    auto has = q->next();
    if (!has || !*has)
        return amount;
    const QString oper = q->getText(0).trimmed();
    const double rate = q->getDouble(1);
    // Only division needs this guard; multiplying by a zero rate gives 0.
    if (rate == 0 && oper != QLatin1String("*"))
        return amount;
    const double v = oper == QLatin1String("*") ? amount * rate : amount / rate;
    const auto m = Money::fromDouble(v, 2);
    return m ? m->toDouble() : v;
}

int FindDuplicateItemLine(const std::vector<std::pair<QString, QString>>& lines, int line) {
    if (line < 0 || line >= int(lines.size()))
        return -1;
    const QString cls = lines[std::size_t(line)].first.trimmed();
    const QString obj = lines[std::size_t(line)].second.trimmed();
    // Lines whose item is still blank never count as duplicates of each other.
    if (obj.isEmpty())
        return -1;
    for (int i = 0; i < int(lines.size()); ++i) {
        if (i == line)
            continue;
        if (lines[std::size_t(i)].first.trimmed().compare(cls, Qt::CaseInsensitive) == 0 &&
            lines[std::size_t(i)].second.trimmed().compare(obj, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

}  // namespace qb::opening
