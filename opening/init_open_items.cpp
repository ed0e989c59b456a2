/*
 * Turns the open items in GLTrans into opening balances in GLInitBal, by two routes.
 * PostOpenItemsToInitBalances takes all accounts at once: it drops rows that do not fit the chart,
 * runs the balances and overwrites the balance columns it reaches. SumInitTransToBalances takes
 * one account in one currency, clears its figures and adds them up again with year totals and
 * quantities. Both detect the end of an item by comparing neighbouring rows, so the sort order of
 * their queries is part of the logic. Both leave the parent accounts to the end, lowest level
 * first, inside one write transaction.
 */
#include "opening/init_open_items.h"

#include "admin/key_lock.h"
#include "common/messages.h"
#include "common/progress.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "opening/init_chart.h"
#include "opening/init_rows.h"
#include "platform/sql/read_columns.h"

#include <QDate>
#include <array>
#include <map>
#include <set>

namespace qb::opening {

namespace {

const QString kAll = QStringLiteral("*");

// Blank codes and "*" become one value, so the comparisons with kAll below cover both forms of an
// unused code.
QString starred(const QString& s) {
    const QString t = s.trimmed();
    return t.isEmpty() ? kAll : t;
}

// The codes obj, cust, dept, empl and transId are held in starred form, never blank. The first
// three amounts are in the row's own currency, the last three in the base currency.
struct TransRow {
    std::int64_t rowid = 0;
    QString acct, obj, cust, dept, empl, cy, transId;
    int cls = 0;
    Money bal, debit, credit;
    bool hasBase = false;  // the row holds base amounts of its own
    Money balBase, debitBase, creditBase;
};

// A run is a stretch of neighbouring rows that feed the same balance rows. transId is left out,
// since several open items of one run add up to a single amount.
bool sameRun(const TransRow& a, const TransRow& b) {
    auto eq = [](const QString& x, const QString& y) { return x.compare(y, Qt::CaseInsensitive) == 0; };
    return eq(a.acct, b.acct) && eq(a.obj, b.obj) && eq(a.cust, b.cust) && eq(a.dept, b.dept) &&
           eq(a.empl, b.empl) && eq(a.cy, b.cy) && a.cls == b.cls;
}

// Tells whether an open item can stand under its account as the chart now defines it. A row that
// fails is deleted by the posting, so a stricter condition here removes data.
bool valid(const InitChart& chart, const TransRow& t) {
    const InitAccount* a = chart.account(t.acct);
    if (!a || !a->detail || !a->trans)
        return false;
    const QString forCy = a->forCy.trimmed();
    // A blank currency on the account admits the base currency only, "*" admits any, and a code
    // admits just that currency.
    if (forCy.isEmpty() ? t.cy.compare(chart.baseCy, Qt::CaseInsensitive) != 0
                        : (forCy != kAll && forCy.compare(t.cy, Qt::CaseInsensitive) != 0))
        return false;
    // An account without a class takes no item; one with a class needs an item that the chart
    // knows under the row's own class.
    if (a->clsId == 0) {
        if (t.cls != 0 || t.obj != kAll)
            return false;
    } else if (t.cls == 0 || t.obj == kAll || !chart.obj(t.cls, t.obj)) {
        return false;
    }
    const bool dims[3] = {a->customer, a->department, a->employee};
    const QString codes[3] = {t.cust, t.dept, t.empl};
    for (int i = 0; i < 3; ++i) {
        // A code in a dimension the account does not keep is refused. Accounts of class 1 to 3 are
        // exempt, because their own class is one of these three dimensions and is filled without
        // its flag.
        if ((a->clsId == 0 || a->clsId > 3) && !dims[i] && codes[i] != kAll)
            return false;
        if (dims[i] && codes[i] == kAll)
            return false;
    }
    return true;
}

// The balance rows one open-item row feeds: (class, item, currency-or-"*").
// The balance rows an open item feeds: its items, the class totals of an
// account kept by several classes (an account of one class keeps none:
// posting never moves such a row), the account and its parents.
std::vector<InitKey> fedRows(const TransRow& t, bool multiClass) {
    // A row with only a customer code, on a multi-class account that has one parent, gives eight
    // keys: two for the customer, two for the class total, two for the account and two for the
    // parent. Without class totals it gives six.
    std::vector<InitKey> keys;
    auto four = [&](int cls, const QString& obj) {
        for (const QString& o : {obj, kAll}) {
            if (o == kAll && !multiClass)
                continue;
            keys.push_back({t.acct, cls, o, t.cy});
            keys.push_back({t.acct, cls, o, kAll});
        }
    };
    // Classes 1 to 3 are fed through the customer, department and employee codes below; taking
    // them here as well would count the item twice.
    if (t.cls > 3)
        four(t.cls, t.obj);
    const QString codes[3] = {t.cust, t.dept, t.empl};
    for (int i = 0; i < 3; ++i) {
        if (codes[i] != kAll)
            four(i + 1, codes[i]);
    }
    // Climbs until the parent code is empty. Parents receive only rows of class 0, never rows per
    // item.
    for (QString code = t.acct; !code.isEmpty(); code = db::ParentAccountCode(code)) {
        keys.push_back({code, 0, kAll, t.cy});
        keys.push_back({code, 0, kAll, kAll});
    }
    return keys;
}

// Converts at the opening rate. An amount of 100 at rate 8 gives 800 when the currency multiplies
// and 12.5 when it divides. A currency without a rate gives 0 and not the unconverted amount, and
// so does a division by a rate of 0.
Money toBase(const InitChart& chart, const QString& cy, Money w) {
    if (cy.compare(chart.baseCy, Qt::CaseInsensitive) == 0)
        return w;
    // The rates are looked up by upper-cased code, so the spelling in the row does not matter.
    const auto it = chart.rates.constFind(cy.toUpper());
    if (it == chart.rates.constEnd())
        return Money();
    if (it->divide)
        return it->rate == 0 ? Money() : Money::fromDouble(w.toDouble() / it->rate).value_or(Money());
    return w.scaled(it->rate, Rounding::HalfAwayFromZero);
}

// Rounds to two decimals; should the conversion give no value, the amount is kept as it was.
Money cents(Money m) {
    return Money::fromDouble(m.toDouble(), 2).value_or(m);
}

// An open item's base amount: what its row says (the editor keeps the base
// amounts the user typed or took at the rate), or, for a row that carries
// none (brought in from another set), its own amount at the opening rate;
// in cents, as the books keep base amounts.
Money rowBase(const InitChart& chart, const QString& cy, bool hasBase, Money base, Money own) {
    return cents(hasBase ? base : toBase(chart, cy, own));
}

}  // namespace

bool PostOpenItemsToInitBalances(Db& db) {
    // A set without open items in this form has nothing to post, which counts as success.
    if (!db.tableExists("GLTrans") || !db.columnExists("GLTrans", "FBal"))
        return true;
    WriteTransaction tx(db);
    if (!tx.active())
        return false;
    auto chart = LoadInitChart(db);
    if (!chart)
        return false;
    std::vector<TransRow> rows;
    // All three columns are needed. Otherwise nulls take their places, which keeps the result
    // positions 12 to 14 valid and makes each row count as having no base amounts.
    const bool baseColumns = db.columnExists("GLTrans", "FBalBase") && db.columnExists("GLTrans", "FDebitBase") &&
                             db.columnExists("GLTrans", "FCreditBase");
    auto q = db.prepare(QStringLiteral("SELECT rowid, FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, FCyID, FTransID, "
                                       "FBal, FDebit, FCredit, %1 FROM GLTrans ORDER BY FAcctID, FClsID, FObjID, FCustID, "
                                       "FDeptID, FEmplID, FCyID, FTransID, FDate, FSerialNum")
                            .arg(baseColumns ? QStringLiteral("FBalBase, FDebitBase, FCreditBase")
                                             : QStringLiteral("NULL, NULL, NULL")));
    if (!q)
        return false;
    // The rows are collected completely first, so the deletes and updates that follow do not
    // change a table still being read.
    auto r = q->forEach([&] {
        TransRow t;
        ReadColumns(*q, 0, t.rowid, t.acct, t.cls);
        t.obj = starred(q->getText(3));
        t.cust = starred(q->getText(4));
        t.dept = starred(q->getText(5));
        t.empl = starred(q->getText(6));
        t.cy = q->getText(7);
        t.transId = starred(q->getText(8));
        ReadColumns(*q, 9, t.bal, t.debit, t.credit);
        // One filled column is enough: the row's base amounts are then taken as they are, and no
        // rate is applied to the others.
        t.hasBase = !(q->isNull(12) && q->isNull(13) && q->isNull(14));
        ReadColumns(*q, 12, t.balBase, t.debitBase, t.creditBase);
        rows.push_back(t);
    });
    // With no rows the function ends here without writing, and the result only tells whether the
    // read succeeded.
    if (!r || rows.empty())
        return bool(r);
    // Two passes over the open items, shown as one bar.
    const common::WaitScope hourglass;
    // The destructor closes the progress display on each way out, including the early returns
    // after a failed statement. The bar is moved only every 256 rows to keep its cost low.
    struct Bar {
        explicit Bar(int rows) { common::BeginProgress(QString::fromUtf8("处理往来业务初始数据："), 0, 2 * rows); }
        ~Bar() { common::EndProgress(); }
        void step() {
            if (++done % 256 == 0)
                common::SetProgress(done);
        }
        int done = 0;
    } bar(int(rows.size()));
    // An account the chart does not know counts as one without class totals.
    auto multiClassOf = [&](const QString& acct) {
        const InitAccount* a = chart->account(acct);
        return a && a->multiClass;
    };
    // Pass 1: rows that do not fit their account go.
    std::vector<TransRow> kept;
    std::map<InitKey, std::pair<Money, Money>> fed;  // key -> (base, own currency)
    for (const TransRow& t : rows) {
        bar.step();
        if (!valid(*chart, t)) {
            if (!db.exec("DELETE FROM GLTrans WHERE rowid = ?", {t.rowid}))
                return false;
            continue;
        }
        // Each reached key is entered with zero amounts, and a key already present is left alone.
        // Its balance row is therefore written even when the amounts cancel out to 0.
        for (const InitKey& k : fedRows(t, multiClassOf(t.acct)))
            fed.try_emplace(k);
        kept.push_back(t);
    }
    // Pass 2: running balances per open item, summed per item run; in a
    // foreign currency the base amounts the rows hold are summed alike.
    Money running, runTotal, runningBase, runBaseTotal;
    // The second pass starts at the middle of the bar.
    bar.done = int(rows.size());
    common::SetProgress(bar.done);
    for (size_t i = 0; i < kept.size(); ++i) {
        bar.step();
        const TransRow& t = kept[i];
        const bool firstOfRun = i == 0 || !sameRun(kept[i - 1], t);
        // The same transId under another item or currency is a different open item, so a new run
        // always begins a new one.
        const bool firstOfItem = firstOfRun || kept[i - 1].transId.compare(t.transId, Qt::CaseInsensitive) != 0;
        if (firstOfItem) {
            // An open item begins at its first row's own movement; a row
            // entered as a balance (its debit equals its credit) brings its
            // balance.  A later row's balance column is the balance run on
            // to it, which is no opening of its own once the rows before it
            // are gone.
            const bool balanceOnly = (t.debit - t.credit).isZero();
            // Three rows of one item with debit 100, credit 30 and credit 20 run to 100, 70 and
            // 50. Were the first row a balance entry with debit and credit both 0 and balance 80,
            // the item would start at 80.
            running = balanceOnly ? t.bal : t.debit - t.credit;
            runningBase = balanceOnly ? rowBase(*chart, t.cy, t.hasBase, t.balBase, t.bal)
                                      : rowBase(*chart, t.cy, t.hasBase, t.debitBase - t.creditBase, t.debit - t.credit);
        } else {
            running += t.debit - t.credit;
            // Each row is rounded to cents before it is added. Three movements of 1.00 at rate
            // 0.333 thus give 0.99, not the 1.00 that rounding the sum would give.
            runningBase += rowBase(*chart, t.cy, t.hasBase, t.debitBase - t.creditBase, t.debit - t.credit);
        }
        const bool hasNext = i + 1 < kept.size();
        const bool nextSameRun = hasNext && sameRun(t, kept[i + 1]);
        const bool nextSameItem = nextSameRun && kept[i + 1].transId.compare(t.transId, Qt::CaseInsensitive) == 0;
        if (nextSameItem) {
            if (!db.exec("UPDATE GLTrans SET FBal = ? WHERE rowid = ?", {running, t.rowid}))
                return false;
            continue;
        }
        // The item is complete, and its final balance joins the run. Two items ending at 50 and 20
        // leave 70 for the balance rows of their run.
        runTotal += running;
        runBaseTotal += runningBase;
        if (nextSameRun)
            continue;
        // In the base currency the own amounts are the base amounts, so the stored base columns
        // are not consulted there.
        const Money u = t.cy.compare(chart->baseCy, Qt::CaseInsensitive) == 0 ? runTotal : runBaseTotal;
        for (const InitKey& k : fedRows(t, multiClassOf(t.acct))) {
            // The base amount goes to all the rows, the own amount only to rows of the currency
            // itself, because amounts in different currencies cannot be added in a "*" row.
            auto& [base, own] = fed[k];
            base += u;
            if (k.cy != kAll)
                own += runTotal;
        }
        // Only the run's totals need clearing; the running balances are set anew at the first row
        // of the next item.
        runTotal = Money();
        runBaseTotal = Money();
    }
    const bool money = HasMoneyColumns(db, QStringLiteral("GLInitBal"));
    for (const auto& [k, amounts] : fed) {
        const InitAccount* a = chart->account(k.acct);
        // The insert creates a zero row where none exists and does nothing otherwise. The update
        // that follows then replaces the balance, and the debit and credit columns of an existing
        // row keep their figures.
        auto w = db.exec("INSERT OR IGNORE INTO GLInitBal (FAcctID, FClsID, FObjID, FCyID, FQty, FDebit, FDebitFor, "
                         "FCredit, FCreditFor, FBal, FBalFor, FFcyYTD, FYTD) VALUES (?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0)",
                         {k.acct, k.cls, k.obj, k.cy, a && a->qtyAux});
        if (!w)
            return false;
        // The all-currency row of a quantity account keeps its quantities in
        // the For columns: the opening open items give it its amount only.
        if (k.cy == kAll && a && a->qtyAux)
            w = db.exec("UPDATE GLInitBal SET FBal = ? WHERE FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ?",
                        {AmountValue(amounts.first, money), k.acct, k.cls, k.obj, k.cy});
        else
            w = db.exec("UPDATE GLInitBal SET FBal = ?, FBalFor = ? WHERE FAcctID = ? AND FClsID = ? AND FObjID = ? "
                        "AND FCyID = ?",
                        {AmountValue(amounts.first, money), AmountValue(amounts.second, money), k.acct, k.cls, k.obj,
                         k.cy});
        if (!w)
            return false;
    }
    // Ancestors: every account row summed again over all sub-accounts,
    // deepest first, so accounts without open items keep their share.
    std::set<std::pair<int, QString>, std::greater<>> ancestors;
    // A parent occurs under several currencies but enters the set once, with its level in front.
    // The descending order makes level 3 come before level 2, so a parent is final before the
    // account above it reads it.
    for (const auto& [k, amounts] : fed) {
        const InitAccount* a = chart->account(k.acct);
        if (k.cls == 0 && a && !a->detail)
            ancestors.insert({db::AccountLevelOfCode(k.acct), k.acct});
    }
    for (const auto& [level, code] : ancestors) {
        (void)level;
        // The direct sub-accounts: a grandchild is inside its parent's row.
        QStringList marks;
        // The codes are bound in the order of the question marks: first the sub-accounts for the
        // IN list, then the parent itself.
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
        // One statement handles all currencies of the parent, since each row is summed from the
        // sub-account rows with the same currency. A currency in which no sub-account has a row
        // becomes 0. Rows the parent does not have are not created here.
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

}  // namespace qb::opening

namespace qb::opening {

namespace {

// The running state of one business in a single currency. Balances are debit less credit; the year
// fields take only movements dated from the start of the year.
struct Business {
    Money bal, baseBal, yearDebit, yearCredit, baseYearDebit, baseYearCredit;
    double qtyBal = 0, qtyDebit = 0, qtyCredit = 0;
};

struct TransLine {
    std::int64_t rowid = 0;
    QString transId, cust, dept, empl, obj;
    int cls = 0;
    QDate date;
    Money debit, credit, bal, debitBase, creditBase, balBase;
    double qty = 0;
};

// Unlike sameRun this includes transId, while account and currency are left out because the query
// has already fixed them.
bool sameBusiness(const TransLine& a, const TransLine& b) {
    auto eq = [](const QString& x, const QString& y) { return x.compare(y, Qt::CaseInsensitive) == 0; };
    return eq(a.transId, b.transId) && eq(a.cust, b.cust) && eq(a.dept, b.dept) && eq(a.empl, b.empl) &&
           eq(a.obj, b.obj) && a.cls == b.cls;
}

// Adds a business's totals into the currency row and the "*" row of one key.
Result<void> postBusiness(Db& db, const QString& acct, int cls, const QString& obj, const QString& cy,
                          const Business& b, const std::array<Money, 3>& base, bool qtyAccount, bool money) {
    // All three arrays hold balance, debit, credit in that order. The statements list debit,
    // credit, balance, which is why the indexes run 1, 2, 0.
    const std::array<Money, 3> own{b.bal, b.yearDebit, b.yearCredit};
    const std::array<double, 3> qty{b.qtyBal, b.qtyDebit, b.qtyCredit};
    for (const QString& rowCy : {cy, QStringLiteral("*")}) {
        const bool all = rowCy == QLatin1String("*");
        // The query answers two questions: an empty result means the row has yet to be created,
        // and the value tells whether an existing row is marked as holding quantities.
        auto flag = db.scalar("SELECT FQty FROM GLInitBal WHERE FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ?",
                              {acct, cls, obj, rowCy});
        if (!flag)
            return flag.error();
        if (flag->isEmpty()) {
            // A new row: base figures, and the currency figures (the
            // quantities in the "*" row) in the For columns.
            Params p{acct, cls, obj, rowCy, qtyAccount, AmountValue(base[1], money), AmountValue(base[2], money),
                     AmountValue(base[0], money)};
            if (all) {
                p.push_back(qty[1]);
                p.push_back(qty[2]);
                p.push_back(qty[0]);
            } else {
                p.push_back(AmountValue(own[1], money));
                p.push_back(AmountValue(own[2], money));
                p.push_back(AmountValue(own[0], money));
            }
            auto r = db.exec("INSERT INTO GLInitBal (FAcctID, FClsID, FObjID, FCyID, FQty, FDebit, FCredit, FBal, "
                             "FDebitFor, FCreditFor, FBalFor, FFcyYTD, FYTD) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)",
                             p);
            if (!r)
                return r.error();
            continue;
        }
        const bool rowQty = flag->toBool();
        Params p{AmountValue(base[1], money), AmountValue(base[2], money), AmountValue(base[0], money)};
        // This part is spliced in after FBal, so its values must follow the three base amounts and
        // precede the four key values.
        QString forPart;
        if (!rowQty) {
            forPart = QStringLiteral(", FDebitFor = FDebitFor + ?, FCreditFor = FCreditFor + ?, FBalFor = FBalFor + ?");
            p.push_back(AmountValue(own[1], money));
            p.push_back(AmountValue(own[2], money));
            p.push_back(AmountValue(own[0], money));
        } else if (all) {
            forPart = QStringLiteral(", FDebitFor = FDebitFor + ?, FCreditFor = FCreditFor + ?, FBalFor = FBalFor + ?");
            p.push_back(qty[1]);
            p.push_back(qty[2]);
            p.push_back(qty[0]);
        }
        for (const Value& v : Params{acct, cls, obj, rowCy})
            p.push_back(v);
        auto r = db.exec(QStringLiteral("UPDATE GLInitBal SET FDebit = FDebit + ?, FCredit = FCredit + ?, FBal = FBal + ?%1 "
                                        "WHERE FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ?")
                             .arg(forPart),
                         p);
        if (!r)
            return r.error();
    }
    return {};
}

// The rows a business of the line reaches: its items, the class totals of
// a multi-class account, and the account row.
std::vector<std::pair<int, QString>> businessTargets(const TransLine& t, bool multiClass) {
    // On a multi-class account, customer C1 and item X of class 5 give (1, C1), (1, *), (5, X),
    // (5, *) and (0, *). Parents are not included, as sumTrans sums them separately afterwards.
    std::vector<std::pair<int, QString>> targets;
    const QString codes[3] = {t.cust, t.dept, t.empl};
    for (int c = 0; c < 3; ++c) {
        if (codes[c] != kAll) {
            targets.emplace_back(c + 1, codes[c]);
            if (multiClass)
                targets.emplace_back(c + 1, kAll);
        }
    }
    // Classes 1 to 3 have already been added from their own codes, so only higher classes are
    // taken from the item code.
    if (t.cls > 3 && t.obj != kAll) {
        targets.emplace_back(t.cls, t.obj);
        if (multiClass)
            targets.emplace_back(t.cls, kAll);
    }
    targets.emplace_back(0, kAll);
    return targets;
}

// The account's all-currency rows after one currency was summed: the base
// amounts of the rows of every currency the account is kept in, and on a
// quantity account the quantities of its open items in every currency.
Result<void> allCurrencyRows(Db& db, const QString& acct, bool qtyAccount, bool multiClass, const QDate& yearStart,
                             bool money) {
    QStringList sums;
    for (const char* c : {"FDebit", "FCredit", "FBal"})
        sums << QStringLiteral("%1 = (SELECT COALESCE(SUM(C.%1), 0) FROM GLInitBal C WHERE C.FAcctID = S.FAcctID AND "
                               "C.FClsID = S.FClsID AND C.FObjID = S.FObjID AND C.FCyID <> '*')")
                    .arg(QString::fromLatin1(c));
    // The base amounts are summed afresh from the currency rows, so a currency that was not
    // recalculated keeps its share: 300 in one and 80 in another give 380. The EXISTS condition
    // spares "*" rows that have no currency row, which would otherwise turn to 0.
    auto r = db.exec(QStringLiteral("UPDATE GLInitBal AS S SET %1 WHERE S.FAcctID = ? AND S.FCyID = '*' AND EXISTS "
                                    "(SELECT 1 FROM GLInitBal C WHERE C.FAcctID = S.FAcctID AND C.FClsID = S.FClsID AND "
                                    "C.FObjID = S.FObjID AND C.FCyID <> '*')")
                         .arg(sums.join(QStringLiteral(", "))),
                     {acct});
    if (!r)
        return r.error();
    if (!qtyAccount)
        return {};
    const QString zero = money ? QStringLiteral("0") : QStringLiteral("0.0");
    // The quantities are cleared first, so that a row which no open item reaches any longer does
    // not keep an old quantity.
    r = db.exec(QStringLiteral("UPDATE GLInitBal SET FDebitFor = %1, FCreditFor = %1, FBalFor = %1 WHERE FAcctID = ? "
                               "AND FCyID = '*'")
                    .arg(zero),
                {acct});
    if (!r)
        return r.error();
    auto q = db.prepare("SELECT FCustID, FDeptID, FEmplID, FObjID, FClsID, FDate, FDebit, FQty FROM GLTrans "
                        "WHERE FAcctID = ?");
    if (!q)
        return q.error();
    q->bindAll({acct});
    std::map<std::pair<int, QString>, std::array<double, 3>> qty;  // (class, item) -> debit, credit, balance
    auto read = q->forEach([&] {
        TransLine t;
        t.cust = starred(q->getText(0));
        t.dept = starred(q->getText(1));
        t.empl = starred(q->getText(2));
        t.obj = starred(q->getText(3));
        ReadColumns(*q, 4, t.cls, t.date, t.debit, t.qty);
        // If no valid year start is known, all rows count as belonging to the year. Otherwise a
        // row without a valid date stays out of the year figures but still counts in the balance.
        const bool inYear = !yearStart.isValid() || (t.date.isValid() && t.date >= yearStart);
        for (const auto& target : businessTargets(t, multiClass)) {
            std::array<double, 3>& v = qty[target];
            // A row with a debit raises the quantity and one without lowers it. A debit of 10
            // pieces and a credit of 4, both in the year, leave 10, 4 and 6.
            v[2] += t.debit.isZero() ? -t.qty : t.qty;
            if (inYear)
                v[t.debit.isZero() ? 1 : 0] += t.qty;
        }
    });
    if (!read)
        return read;
    for (const auto& [key, v] : qty) {
        // The row is created if needed and then given the complete quantities, which replace what
        // it held rather than adding to it.
        r = db.exec("INSERT OR IGNORE INTO GLInitBal (FAcctID, FClsID, FObjID, FCyID, FQty, FDebit, FDebitFor, FCredit, "
                    "FCreditFor, FBal, FBalFor, FFcyYTD, FYTD) VALUES (?, ?, ?, '*', 1, 0, 0, 0, 0, 0, 0, 0, 0)",
                    {acct, key.first, key.second});
        if (!r)
            return r.error();
        r = db.exec("UPDATE GLInitBal SET FDebitFor = ?, FCreditFor = ?, FBalFor = ? WHERE FAcctID = ? AND FClsID = ? "
                    "AND FObjID = ? AND FCyID = '*'",
                    {v[0], v[1], v[2], acct, key.first, key.second});
        if (!r)
            return r.error();
    }
    return {};
}

// The steps depend on each other: the figures are cleared, the businesses added, the "*" rows
// derived from the currency rows, and the parents from their sub-accounts. The caller owns the
// transaction and has to roll back when an error is returned.
Result<void> sumTrans(Db& db, const QString& acct, const QString& cy) {
    auto chart = LoadInitChart(db);
    if (!chart)
        return chart.error();
    const InitAccount* a = chart->account(acct);
    if (!a)
        return Error{Error::DataError, QStringLiteral("no account ") + acct};
    const bool money = HasMoneyColumns(db, QStringLiteral("GLInitBal"));
    const bool isBase = cy.compare(chart->baseCy, Qt::CaseInsensitive) == 0;
    const bool multiClass = db::IsMultiClassAccount(db, acct) == -1;
    // The year begins on the first day of period 1 of the start year.
    const int startYear = int(db::GetPrefOfDatabase(db, 3).toInt());
    const QDate yearStart = db::PeriodDate(db, startYear, 1, 1);

    // Clear the account's figures in the currency and the matching "*" rows.
    const QString zero = money ? QStringLiteral("0") : QStringLiteral("0.0");
    const QString six = QStringLiteral("FDebitFor = %1, FCreditFor = %1, FBalFor = %1, FDebit = %1, FCredit = %1, "
                                       "FBal = %1")
                            .arg(zero);
    // Only "*" rows that have a partner in this currency are cleared. postBusiness adds to what it
    // finds, so without the clearing a second run would double the figures.
    auto r = db.exec(QStringLiteral("UPDATE GLInitBal AS S SET %1 WHERE S.FAcctID = ? AND S.FCyID = '*' AND EXISTS "
                                    "(SELECT 1 FROM GLInitBal C WHERE C.FAcctID = S.FAcctID AND C.FClsID = S.FClsID AND "
                                    "C.FObjID = S.FObjID AND C.FCyID = ?)")
                         .arg(six),
                     {acct, cy});
    if (!r)
        return r.error();
    r = db.exec(QStringLiteral("UPDATE GLInitBal SET %1 WHERE FAcctID = ? AND FCyID = ?").arg(six), {acct, cy});
    if (!r)
        return r.error();

    // As in the posting of all accounts, the rows are read to the end before the first of them is
    // updated.
    std::vector<TransLine> lines;
    auto q = db.prepare("SELECT rowid, FTransID, FCustID, FDeptID, FEmplID, FObjID, FClsID, FDate, FDebit, FCredit, "
                        "FBal, FDebitBase, FCreditBase, FBalBase, FQty FROM GLTrans WHERE FAcctID = ? AND FCyID = ? "
                        "ORDER BY FTransID, FDate, FSerialNum");
    if (!q)
        return q.error();
    q->bindAll({acct, cy});
    auto read = q->forEach([&] {
        TransLine t;
        t.rowid = q->getInt(0);
        t.transId = q->getText(1);
        t.cust = starred(q->getText(2));
        t.dept = starred(q->getText(3));
        t.empl = starred(q->getText(4));
        t.obj = starred(q->getText(5));
        ReadColumns(*q, 6, t.cls, t.date, t.debit, t.credit, t.bal, t.debitBase, t.creditBase, t.balBase,
                    t.qty);
        // A row without base amounts of its own (brought in from another
        // set) counts at the opening rate, as the window's rebuild counts it.
        if (q->isNull(11) && q->isNull(12) && q->isNull(13)) {
            t.debitBase = rowBase(*chart, cy, false, Money(), t.debit);
            t.creditBase = rowBase(*chart, cy, false, Money(), t.credit);
            t.balBase = rowBase(*chart, cy, false, Money(), t.bal);
        }
        lines.push_back(t);
    });
    if (!read)
        return read;

    Business b;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A business is carried in b from its first row to its last, and the rows in between only
        // add to it.
        const TransLine& t = lines[i];
        const bool first = i == 0 || !sameBusiness(lines[i - 1], t);
        const bool inYear = !yearStart.isValid() || (t.date.isValid() && t.date >= yearStart);
        if (first) {
            b = {};
            // Its first row's own movement, or the balance of a row entered
            // as a balance (see PostOpenItemsToInitBalances).
            const bool balanceOnly = (t.debit - t.credit).isZero();
            b.bal = balanceOnly ? t.bal : t.debit - t.credit;
            b.baseBal = balanceOnly ? t.balBase : t.debitBase - t.creditBase;
            // The quantity takes its sign from the side of the movement, as in allCurrencyRows.
            b.qtyBal = t.debit.isZero() ? -t.qty : t.qty;
            if (inYear) {
                b.yearDebit = t.debit;
                b.yearCredit = t.credit;
                b.baseYearDebit = t.debitBase;
                b.baseYearCredit = t.creditBase;
                (b.yearDebit.isZero() ? b.qtyCredit : b.qtyDebit) += t.qty;
            }
        } else {
            b.bal += t.debit - t.credit;
            b.baseBal += t.debitBase - t.creditBase;
            b.qtyBal += t.debit.isZero() ? -t.qty : t.qty;
            if (inYear) {
                b.yearDebit += t.debit;
                b.baseYearDebit += t.debitBase;
                b.yearCredit += t.credit;
                b.baseYearCredit += t.creditBase;
                (t.debit.isZero() ? b.qtyCredit : b.qtyDebit) += t.qty;
            }
        }
        // Rounding happens at each row, so the base balance stored with the row and the total
        // posted at the end are the same figure. In the base currency the own amounts are used and
        // no rounding is needed.
        if (!isBase) {
            b.baseBal = cents(b.baseBal);
            b.baseYearDebit = cents(b.baseYearDebit);
            b.baseYearCredit = cents(b.baseYearCredit);
        }
        const Money runningBase = isBase ? b.bal : b.baseBal;
        // Each row stores the balance as it stands after it: debit 100 and then credit 30 leave
        // 100 in the first row and 70 in the second.
        if (auto w = db.exec("UPDATE GLTrans SET FBal = ?, FBaseCyBal = ? WHERE rowid = ?", {b.bal, runningBase, t.rowid});
            !w)
            return w.error();
        // While the next row belongs to the same business nothing is posted, otherwise its earlier
        // rows would be counted again.
        if (i + 1 < lines.size() && sameBusiness(t, lines[i + 1]))
            continue;
        // The business ends: its totals go to each target it reaches.
        const std::array<Money, 3> base = isBase ? std::array<Money, 3>{b.bal, b.yearDebit, b.yearCredit}
                                                 : std::array<Money, 3>{b.baseBal, b.baseYearDebit, b.baseYearCredit};
        for (const auto& [cls, obj] : businessTargets(t, multiClass)) {
            if (auto w = postBusiness(db, acct, cls, obj, cy, b, base, a->qtyAux, money); !w)
                return w;
        }
    }
    // This must follow the posting of all businesses, because it reads the finished currency rows.
    if (auto w = allCurrencyRows(db, acct, a->qtyAux, multiClass, yearStart, money); !w)
        return w;

    // Ancestors, each from its direct sub-accounts, per currency and "*".
    for (QString parent = db::ParentAccountCode(acct); !parent.isEmpty(); parent = db::ParentAccountCode(parent)) {
        QStringList children;
        for (const InitAccount& c : chart->accounts)
            if (db::ParentAccountCode(c.code).compare(parent, Qt::CaseInsensitive) == 0)
                children << c.code;
        // The rows are loaded again at each level, since the pass before has just stored the
        // sub-account that this parent sums.
        const InitRows rows =
            LoadInitRows(db, QStringLiteral("GLInitBal"), QStringLiteral("FClsID = 0 AND FObjID = '*'")).valueOr(InitRows{});
        // Spellings of a currency that differ only in case share one sum, while the list keeps the
        // first spelling met for finding the parent's row. The "*" rows are summed here like a
        // currency of their own.
        std::map<QString, InitRow> sums;  // upper-cased currency
        QStringList currencies;
        for (const auto& [k, row] : rows) {
            if (!children.contains(k.acct, Qt::CaseInsensitive))
                continue;
            if (!sums.count(k.cy.toUpper()))
                currencies << k.cy;
            sums[k.cy.toUpper()].add(row);
        }
        for (const QString& c : currencies) {
            const InitKey key{parent, 0, kAll, c};
            const auto it = rows.find(key);
            // The parent must already have a row for each currency its sub-accounts use. If one is
            // absent the sum stops with an error, and the caller undoes the changes made so far.
            if (it == rows.end())
                return Error{Error::DataError, QStringLiteral("no parent row ") + parent + QLatin1Char('/') + c};
            // The stored row is copied and only its figures are replaced, so the remaining fields
            // keep their values.
            InitRow parentRow = it->second;
            parentRow.v = sums[c.toUpper()].v;
            if (auto w = StoreInitRow(db, QStringLiteral("GLInitBal"), key, parentRow); !w)
                return w;
        }
    }
    return {};
}

}  // namespace

// The key lock is taken before the transaction. If it is refused the function returns false
// without a message of its own.
bool SumInitTransToBalances(Db& db, const QString& acct, const QString& cy) {
    admin::KeyLockGuard lock(true);
    if (!lock)
        return false;
    WriteTransaction tx(db);
    // Enabled by another workstation meanwhile: the open items are live now
    // and their balances belong to the write-offs.
    if (tx.active()) {
        if (auto open = RequireSetNotEnabled(db); !open && open.error().code == kSetEnabledMeanwhile) {
            // The transaction is ended before the message appears, so it is not held open while
            // the message is on display.
            tx.rollback();
            common::ShowInfo(open.error().text);
            return false;
        }
    }
    // The chain stops at the first failure, so a commit is attempted only after a complete sum. A
    // transaction that could not begin ends in the same rollback and error report.
    bool ok = tx.active() && sumTrans(db, acct, cy) && tx.commit();
    if (!ok) {
        tx.rollback();
        common::ReportError(QString::fromUtf8("更新往来科目余额时出未知错误！"));
    }
    return ok;
}

}  // namespace qb::opening
