/*
 * Sets opening balances in GLInitBal from the opening rows of GLTrans. GLTrans is read in an order
 * that puts rows of one account, item and currency side by side. valid() decides which rows stay,
 * fedRows() names the balance keys a row reaches, and a map collects the amounts per key. Only
 * then is the map written, and parent accounts are added up from their direct sub-accounts. The
 * order matters, since the parents read what was just written.
 */
#include "period/init_open_items.h"

#include "db/account_codes.h"
#include "period/init_chart.h"
#include "period/init_rows.h"

#include <map>
#include <set>

namespace qb::period {

namespace {

const QString kAll = QStringLiteral("*");

// A blank code becomes "*", the mark the balance keys use, so later checks compare with kAll and
// need no test for empty text.
QString starred(const QString& s) {
    const QString t = s.trimmed();
    return t.isEmpty() ? kAll : t;
}

struct TransRow {
    std::int64_t rowid = 0;
    QString acct, obj, cust, dept, empl, cy, transId;
    int cls = 0;
    Money bal, debit, credit;
};

// transId is left out of the comparison, so one run can span several open items of the same
// account, codes and currency.
bool sameRun(const TransRow& a, const TransRow& b) {
    auto eq = [](const QString& x, const QString& y) { return x.compare(y, Qt::CaseInsensitive) == 0; };
    return eq(a.acct, b.acct) && eq(a.obj, b.obj) && eq(a.cust, b.cust) && eq(a.dept, b.dept) &&
           eq(a.empl, b.empl) && eq(a.cy, b.cy) && a.cls == b.cls;
}

bool valid(const InitChart& chart, const TransRow& t) {
    const InitAccount* a = chart.account(t.acct);
    if (!a || !a->detail || !a->trans)
        return false;
    // A blank forCy admits only the base currency, "*" admits any currency, and another value
    // admits just that currency.
    const QString forCy = a->forCy.trimmed();
    if (forCy.isEmpty() ? t.cy.compare(chart.baseCy, Qt::CaseInsensitive) != 0
                        : (forCy != kAll && forCy.compare(t.cy, Qt::CaseInsensitive) != 0))
        return false;
    if (a->clsId == 0) {
        if (t.cls != 0 || t.obj != kAll)
            return false;
    } else if (t.cls == 0 || t.obj == kAll || !chart.obj(t.cls, t.obj)) {
        return false;
    }
    // A dimension the account keeps needs a code. One it does not keep must be "*", but that is
    // checked only when clsId is 0 or above 3. With clsId 0 and only customer set, a row needs a
    // customer and may not name a department.
    const bool dims[3] = {a->customer, a->department, a->employee};
    const QString codes[3] = {t.cust, t.dept, t.empl};
    for (int i = 0; i < 3; ++i) {
        if ((a->clsId == 0 || a->clsId > 3) && !dims[i] && codes[i] != kAll)
            return false;
        if (dims[i] && codes[i] == kAll)
            return false;
    }
    return true;
}

// The balance rows one open-item row feeds: (class, item, currency-or-"*").
std::vector<InitKey> fedRows(const TransRow& t) {
    // obj must not be "*" here: both passes of the loop would then push the same keys and the
    // amount would be added twice. valid() has ruled that out for the calls below.
    std::vector<InitKey> keys;
    auto four = [&](int cls, const QString& obj) {
        for (const QString& o : {obj, kAll}) {
            keys.push_back({t.acct, cls, o, t.cy});
            keys.push_back({t.acct, cls, o, kAll});
        }
    };
    // Classes 1 to 3 are fed through the customer, department and employee codes below, so only a
    // higher class takes its item from obj.
    if (t.cls > 3)
        four(t.cls, t.obj);
    const QString codes[3] = {t.cust, t.dept, t.empl};
    for (int i = 0; i < 3; ++i) {
        if (codes[i] != kAll)
            four(i + 1, codes[i]);
    }
    // The account and its ancestors get a row in the currency and one over all currencies. A
    // customer row on an account with one parent thus yields 4 customer keys and 4 account keys.
    for (QString code = t.acct; !code.isEmpty(); code = db::ParentAccountCode(code)) {
        keys.push_back({code, 0, kAll, t.cy});
        keys.push_back({code, 0, kAll, kAll});
    }
    return keys;
}

Money toBase(const InitChart& chart, const QString& cy, Money w) {
    if (cy.compare(chart.baseCy, Qt::CaseInsensitive) == 0)
        return w;
    // A currency without a rate, or with a zero rate to divide by, counts as zero in the base
    // currency. With divide set, 100.00 at 0.125 gives 800.00; otherwise 100.00 at 7.1 gives
    // 710.00.
    const auto it = chart.rates.constFind(cy.toUpper());
    if (it == chart.rates.constEnd())
        return Money();
    if (it->divide)
        return it->rate == 0 ? Money() : Money::fromDouble(w.toDouble() / it->rate).value_or(Money());
    return w.scaled(it->rate, Rounding::HalfAwayFromZero);
}

}  // namespace

bool PostOpenItemsToInitBalances(Db& db) {
    if (!db.tableExists("GLTrans") || !db.columnExists("GLTrans", "FBal"))
        return true;
    // Every return before the commit leaves the transaction unfinished, so the deletions and
    // updates below take effect together or not at all.
    WriteTransaction tx(db);
    if (!tx.active())
        return false;
    auto chart = LoadInitChart(db);
    if (!chart)
        return false;
    std::vector<TransRow> rows;
    // The runs below are found by comparing neighbours, so the sort must keep the columns of
    // sameRun() ahead of FTransID, and the date and serial number last.
    auto q = db.prepare("SELECT rowid, FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, FCyID, FTransID, FBal, "
                        "FDebit, FCredit FROM GLTrans ORDER BY FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, "
                        "FCyID, FTransID, FDate, FSerialNum");
    if (!q)
        return false;
    auto r = q->forEach([&] {
        TransRow t;
        t.rowid = q->getInt(0);
        t.acct = q->getText(1);
        t.cls = int(q->getInt(2));
        t.obj = starred(q->getText(3));
        t.cust = starred(q->getText(4));
        t.dept = starred(q->getText(5));
        t.empl = starred(q->getText(6));
        t.cy = q->getText(7);
        t.transId = starred(q->getText(8));
        t.bal = q->getMoney(9);
        t.debit = q->getMoney(10);
        t.credit = q->getMoney(11);
        rows.push_back(t);
    });
    if (!r || rows.empty())
        return bool(r);
    // Pass 1: rows that do not fit their account go.
    std::vector<TransRow> kept;
    std::map<InitKey, std::pair<Money, Money>> fed;  // key -> (base, own currency)
    for (const TransRow& t : rows) {
        if (!valid(*chart, t)) {
            if (!db.exec("DELETE FROM GLTrans WHERE rowid = ?", {t.rowid}))
                return false;
            continue;
        }
        for (const InitKey& k : fedRows(t))
            fed.try_emplace(k);
        kept.push_back(t);
    }
    // Pass 2: running balances per open item, summed per item run.
    Money running, runTotal;
    for (size_t i = 0; i < kept.size(); ++i) {
        // Example of one run: item A opens with FBal 100, then has a credit of 30, so running goes
        // 100, 70. Item B has a debit of 50, so running restarts and ends at 50. runTotal is 70 +
        // 50 = 120, and that is posted once at the end of the run.
        const TransRow& t = kept[i];
        const bool firstOfRun = i == 0 || !sameRun(kept[i - 1], t);
        const bool firstOfItem = firstOfRun || kept[i - 1].transId.compare(t.transId, Qt::CaseInsensitive) != 0;
        if (firstOfRun)
            running = t.bal;
        else
            running = (firstOfItem ? Money() : running) + t.debit - t.credit;
        const bool hasNext = i + 1 < kept.size();
        const bool nextSameRun = hasNext && sameRun(t, kept[i + 1]);
        const bool nextSameItem = nextSameRun && kept[i + 1].transId.compare(t.transId, Qt::CaseInsensitive) == 0;
        if (nextSameItem) {
            if (!db.exec("UPDATE GLTrans SET FBal = ? WHERE rowid = ?", {running, t.rowid}))
                return false;
            continue;
        }
        runTotal += running;
        if (nextSameRun)
            continue;
        // The whole run is converted in one go, so rounding happens once per run and not per open
        // item.
        const Money u = toBase(*chart, t.cy, runTotal);
        for (const InitKey& k : fedRows(t)) {
            auto& [base, own] = fed[k];
            base += u;
            // Amounts of different currencies cannot be added, so an all-currency row gets the
            // base amount only and its own-currency amount stays zero.
            if (k.cy != kAll)
                own += runTotal;
        }
        runTotal = Money();
    }
    const bool money = HasMoneyColumns(db, QStringLiteral("GLInitBal"));
    for (const auto& [k, amounts] : fed) {
        const InitAccount* a = chart->account(k.acct);
        // The insert only makes sure the row exists; the update then sets the two balances and
        // leaves the other columns of an existing row as they were.
        auto w = db.exec("INSERT OR IGNORE INTO GLInitBal (FAcctID, FClsID, FObjID, FCyID, FQty, FDebit, FDebitFor, "
                         "FCredit, FCreditFor, FBal, FBalFor, FFcyYTD, FYTD) VALUES (?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0)",
                         {k.acct, k.cls, k.obj, k.cy, a && a->qtyAux});
        if (!w)
            return false;
        w = db.exec("UPDATE GLInitBal SET FBal = ?, FBalFor = ? WHERE FAcctID = ? AND FClsID = ? AND FObjID = ? AND "
                    "FCyID = ?",
                    {AmountValue(amounts.first, money), AmountValue(amounts.second, money), k.acct, k.cls, k.obj, k.cy});
        if (!w)
            return false;
    }
    // Ancestors: every account row summed again over all sub-accounts,
    // deepest first, so accounts without open items keep their share.
    std::set<std::pair<int, QString>, std::greater<>> ancestors;
    // The set drops the repeats that come from several currencies and sorts by level downwards, so
    // a parent is summed after the sub-accounts it reads.
    for (const auto& [k, amounts] : fed) {
        const InitAccount* a = chart->account(k.acct);
        if (k.cls == 0 && a && !a->detail)
            ancestors.insert({db::AccountLevelOfCode(k.acct), k.acct});
    }
    for (const auto& [level, code] : ancestors) {
        (void)level;
        // The direct sub-accounts: a grandchild is inside its parent's row.
        QStringList marks;
        Params p;
        for (const InitAccount& c : chart->accounts) {
            if (db::ParentAccountCode(c.code).compare(code, Qt::CaseInsensitive) == 0) {
                marks << QStringLiteral("?");
                p.push_back(c.code);
            }
        }
        if (marks.isEmpty())
            continue;
        p.push_back(code);
        // Each currency row of the parent adds up the sub-accounts' rows of the same currency, "*"
        // included. The account code is bound last because its placeholder follows the IN list.
        auto w = db.exec(QStringLiteral("UPDATE GLInitBal AS P SET (FBal, FBalFor) = (SELECT COALESCE(SUM(C.FBal), 0), "
                                        "COALESCE(SUM(C.FBalFor), 0) FROM GLInitBal C WHERE C.FClsID = 0 AND "
                                        "C.FObjID = '*' AND C.FCyID = P.FCyID AND C.FAcctID IN (%1)) "
                                        "WHERE P.FAcctID = ? AND P.FClsID = 0 AND P.FObjID = '*'")
                             .arg(marks.join(QStringLiteral(", "))),
                         p);
        if (!w)
            return false;
    }
    return bool(tx.commit());
}

}  // namespace qb::period
