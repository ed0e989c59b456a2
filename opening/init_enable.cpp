/*
 * Turns the opening data of an account set into its live books. EnableAccountSet takes the key
 * lock, rebuilds the opening totals, posts the open items, asks about the profit-and-loss figures
 * and then starts EnableRun. EnableRun works in one write transaction: stock goes from ICInitData
 * to ICBal, the stock sums go into GLInitBal, GLInitBal becomes GLBal, GLPnL and GLQtyBal, and the
 * asset cards get their FABal rows. The steps hand data on through these tables, so their order
 * matters, and they share the chart, the enabling period and the progress counters. The opening
 * tables are emptied and the closed flags set only after the checks pass.
 */
#include "opening/init_enable.h"

#include "admin/key_lock.h"
#include "basedata/init_item_rollup.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "opening/init_chart.h"
#include "opening/init_open_items.h"
#include "opening/init_rows.h"
#include "platform/current_error.h"

#include <cmath>
#include <map>
#include <tuple>

namespace qb::opening {

namespace {

// Stands for "all" in the key columns: all items of a class in FObjID, all currencies in FCyID.
// The SQL below writes the same value as a literal, so the two must stay alike.
const QString kAll = QStringLiteral("*");
const QColor kAlarm(128, 0, 0);

QString u(const char* s) {
    return QString::fromUtf8(s);
}

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Income kinds of the profit-and-loss groups; the other groups from 500 to
// 599 count as expenses.
bool isIncomeGroup(int group) {
    return group == 501 || group == 504 || group == 506;
}

using BalKey = std::tuple<int, QString, int, QString, QString, bool>;  // period, acct, cls, obj, cy, base
// Balances count debit as positive: end = beg + debit - credit. A row of the enabling period, when
// that is later than 1, leaves debit and credit at zero and carries the year so far in the ytd
// fields, so its end equals its beg.
struct BalRow {
    Money beg, debit, credit, ytdDebit, ytdCredit, end;
};
// amt is filled only in period 1 rows, and only when the set is enabled in a later period. ytd
// goes into the period 1 row and the enabling period's row alike.
struct PnLRow {
    Money amt, ytd;
};
using QtyKey = std::tuple<int, QString, int, QString>;
struct QtyRow {
    double beg = 0, debit = 0, credit = 0, ytdDebit = 0, ytdCredit = 0, end = 0;
    bool setEnd = false;  // FEndQty = FBegQty after the add
};

// Serves one attempt: the counters and trial totals start at zero and are only added to, so a
// second attempt needs a new object. It holds references, so the database and the reporter must
// outlive it.
class EnableRun {
public:
    EnableRun(Db& db, EnableReporter& r) : m_db(db), m_rep(r) {}

    // false with the message shown; m_error set for a database failure.
    bool run();

private:
    bool multiClassCheck();
    Result<void> trialSums();
    Result<void> inventory();
    // false with the message shown; m_error for a database failure.
    Result<bool> inventoryAccounts(bool upgraded);
    Result<void> ledger();
    Result<void> assets();
    Result<void> cleanup();
    Result<void> clearInitialTables();
    // The maximum is an estimate made from raw row counts, while the steps tick once for each
    // group, row, item or card they handle. The cap keeps the bar within its range when the two
    // differ.
    void tick() {
        m_rep.setValue(std::min(++m_count, m_max));
    }

    Db& m_db;
    EnableReporter& m_rep;
    InitChart m_chart;
    // The period the set is enabled in, at least 1. When it is 1 the books get an opening only;
    // when it is later, the year's movement so far is booked in period 1 and the enabling period
    // gets its own opening rows.
    int m_period = 1;
    int m_count = 0;
    int m_max = 0;
    // The trial balance, taken by trialSums() before inventoryAccounts() rewrites rows of
    // GLInitBal, and judged near the end of run().
    Money m_totalBal, m_totalDebit, m_totalCredit;
};

// Adds up only accounts whose code has the length held in preference 13. Taking one level of the
// chart keeps an amount from being counted on both a detail account and its parents. Item rows,
// single currencies and group 600 are left out for the trial balance.
Result<void> EnableRun::trialSums() {
    const int len1 = int(db::GetPrefOfDatabase(m_db, 13).toInt());
    auto q = m_db.prepare("SELECT I.FBal, I.FDebit, I.FCredit FROM GLInitBal I, GLAcct A WHERE I.FAcctID = A.FAcctID "
                          "AND COALESCE(A.FGroup, 0) <> 600 AND I.FClsID = 0 AND I.FObjID = '*' AND I.FCyID = '*' "
                          "AND LENGTH(I.FAcctID) = ?");
    if (!q)
        return q.error();
    q->bind(1, len1);
    return q->forEach([&] {
        m_totalBal += AmountOf(*q, 0);
        m_totalDebit += AmountOf(*q, 1);
        m_totalCredit += AmountOf(*q, 2);
    });
}

// Sets its own message naming the account, so run() returns false at once and does not go through
// failed(), whose general text would replace it.
bool EnableRun::multiClassCheck() {
    QString acct;
    if (basedata::CheckMultiClassInitTotals(m_db, &acct))
        return true;
    m_rep.setMessage(u("科目") + acct + u("的核算项目初始数据不平衡，不能启用此账套。"), QColor(Qt::black));
    return false;
}

// Builds ICBal from the initial stock. Quantity and balance are summed over all FIdent rows of a
// location and item, but the year's movement is read from the one row with a blank FIdent, so it
// is not counted once per FIdent row. The sums are gathered in a map first because each source row
// feeds up to four target rows.
Result<void> EnableRun::inventory() {
    // Per location and item; the all-locations rows (0) are not read.
    auto sums = m_db.prepare(
        "SELECT D.FStockID, D.FItemID, SUM(D.FBegQty), SUM(D.FBegBal), M.FReceive, M.FDebit, M.FSend, M.FCredit, "
        "M.FBegDiff FROM ICInitData D JOIN ICInitData M ON M.FStockID = D.FStockID AND M.FItemID = D.FItemID "
        "AND M.FIdent = ' ' WHERE D.FStockID <> 0 AND EXISTS (SELECT 1 FROM ICItem WHERE ICItem.FItemID = D.FItemID) "
        "AND EXISTS (SELECT 1 FROM ICStock WHERE ICStock.FStockID = D.FStockID) "
        "GROUP BY D.FStockID, D.FItemID ORDER BY D.FStockID, D.FItemID");
    if (!sums)
        return sums.error();
    struct Ic {
        double begQty = 0, receive = 0, send = 0, ytdReceive = 0, ytdSend = 0, endQty = 0;
        Money beg, debit, credit, ytdDebit, ytdCredit, end, diff;
    };
    std::map<std::tuple<int, int, QString>, Ic> rows;
    const int p = m_period;
    // A sum has no declared type: read it in the column's own storage.
    const auto begBal = m_db.columnInfo("ICInitData", "FBegBal");
    const bool moneySum = begBal && begBal->baseType == QLatin1String("MONEY");
    auto r = sums->forEach([&] {
        // Cancelling does not stop the statement, it only makes the remaining rows pass without
        // work. Nothing half-built survives: run() looks at the cancel request again before it
        // accepts the result, and leaves without committing.
        if (m_rep.cancelRequested())
            return;
        tick();
        const int stock = int(sums->getInt(0));
        const QString item = sums->getText(1);
        const double q = sums->getDouble(2), rec = sums->getDouble(4), send = sums->getDouble(6);
        const Money b = moneySum ? sums->getMoney(3) : AmountOf(*sums, 3), deb = AmountOf(*sums, 5), cre = AmountOf(*sums, 7),
                    diff = AmountOf(*sums, 8);
        if (q == 0 && b == Money() && rec == 0 && send == 0 && deb == Money() && cre == Money())
            return;
        // Each location's figures are added twice, under the location itself and under location 0,
        // the sum of all locations. This is why the query leaves out the stored rows of location
        // 0: they would double the total.
        for (int loc : {stock, 0}) {
            Ic& one = rows[{1, loc, item}];
            // The entered figures are those at the enabling period, so the year's opening is found
            // by undoing the movement. With 100 on hand in period 5, 30 received and 10 sent,
            // period 1 begins at 100 - 30 + 10 = 80 and ends at 100; the period 5 row below begins
            // at 100 with 30 and 10 as year-to-date. Amounts work the same way with debit and
            // credit.
            if (p != 1) {
                one.begQty += q - rec + send;
                one.receive += rec;
                one.send += send;
                one.ytdReceive += rec;
                one.ytdSend += send;
                one.endQty += q;
                one.beg += b - deb + cre;
                one.debit += deb;
                one.credit += cre;
                one.ytdDebit += deb;
                one.ytdCredit += cre;
                one.end += b;
            } else {
                // Enabled in period 1, there is no earlier part of the year, so the row gets an
                // opening and no movement. The end is set again after each add because the
                // location 0 row grows with every location.
                one.begQty += q;
                one.endQty = one.begQty;
                one.beg += b;
                one.end = one.beg;
            }
            one.diff += diff;
            if (p > 1) {
                Ic& pr = rows[{p, loc, item}];
                pr.begQty += q;
                pr.ytdReceive += rec;
                pr.ytdSend += send;
                pr.endQty = pr.begQty;
                pr.beg += b;
                pr.ytdDebit += deb;
                pr.ytdCredit += cre;
                pr.end = pr.beg;
                pr.diff += diff;
            }
        }
    });
    if (!r)
        return r;
    // A plain insert is enough: run() has emptied ICBal, and the map holds each period, location
    // and item once.
    auto ins = m_db.prepare(
        "INSERT INTO ICBal (FPeriod, FStockID, FItemID, FBegQty, FReceive, FSend, FYtdReceive, FYtdSend, FEndQty, "
        "FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal, FBegDiff) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!ins)
        return ins.error();
    for (const auto& [k, v] : rows) {
        ins->reset();
        ins->bindAll({std::get<0>(k), std::get<1>(k), std::get<2>(k), v.begQty, v.receive, v.send, v.ytdReceive,
                      v.ytdSend, v.endQty, v.beg, v.debit, v.credit, v.ytdDebit, v.ytdCredit, v.end, v.diff});
        if (auto e = ins->exec(); !e)
            return e.error();
    }
    return {};
}

// Carries the stock into the accounts and compares it with the account figures. A new set has its
// GLInitBal rows replaced, and what they held before is compared with the stock. An upgraded set
// keeps GLInitBal and gets the sums in GLInitBalTemp, used only for the comparison. The result is
// an error for a database failure, false when a difference was shown, and true otherwise.
Result<bool> EnableRun::inventoryAccounts(bool upgraded) {
    const QString target = upgraded ? QStringLiteral("GLInitBalTemp") : QStringLiteral("GLInitBal");
    // The inventory accounts that items are kept on open with the items'
    // balances; one without items keeps what was entered into it (a
    // provision, goods in transit, the planned-cost variance), which the
    // trial balance checked above counts.
    const char* clear = upgraded ? "DELETE FROM GLInitBalTemp"
                                 : "DELETE FROM GLInitBal WHERE FAcctID IN (SELECT FAcctID FROM GLAcct WHERE FInventory <> 0) "
                                   "AND FAcctID IN (SELECT FAcctID FROM ICItem)";
    // What those accounts hold now, over every currency: the trial balance
    // was checked with it.
    InitRows entered;
    if (!upgraded) {
        // Must be read before the delete below, which removes these very rows. The account
        // conditions are the same as in the delete, so the comparison covers the accounts that are
        // cleared.
        auto held = LoadInitRows(m_db, QStringLiteral("GLInitBal"),
                                 QStringLiteral("FClsID = 0 AND FObjID = '*' AND FCyID = '*' AND FAcctID IN "
                                                "(SELECT FAcctID FROM GLAcct WHERE FInventory <> 0) AND FAcctID IN "
                                                "(SELECT FAcctID FROM ICItem)"));
        if (!held)
            return held.error();
        entered = std::move(*held);
    }
    if (auto r = m_db.exec(QString::fromUtf8(clear)); !r)
        return r.error();
    // The enabling period's all-locations balances into the inventory
    // accounts' base-currency rows.
    auto n = m_db.prepare("SELECT B.FItemID, I.FAcctID, I.FTrack, B.FYtdDebit, B.FYtdCredit, B.FBegBal, "
                          "B.FYtdReceive, B.FYtdSend, B.FBegQty FROM ICBal B "
                          "LEFT JOIN ICItem I ON I.FItemID = B.FItemID WHERE B.FPeriod = ? AND B.FStockID = 0 "
                          "ORDER BY B.FItemID");
    if (!n)
        return n.error();
    n->bindAll({m_period});
    struct Item {
        QString id, acct;
        int track = 0;
        Money debit, credit, bal;
        bool known = false;
        double receive = 0, send = 0, begQty = 0;
    };
    std::vector<Item> items;
    auto r = n->forEach([&] {
        items.push_back({n->getText(0), n->getText(1), int(n->getInt(2)), AmountOf(*n, 3), AmountOf(*n, 4),
                         AmountOf(*n, 5), !n->isNull(1), n->getDouble(6), n->getDouble(7), n->getDouble(8)});
    });
    if (!r)
        return r.error();
    // The items were not part of the count made in run(), so the range grows before the loop ticks
    // for them.
    m_max += int(items.size());
    m_rep.setRange(m_max);
    InitRows sums;
    bool layersCopied = false;
    const int year = int(db::GetPrefOfDatabase(m_db, 5).toInt());
    for (const Item& it : items) {
        // True here only means that no difference was found. run() sees the cancel request itself
        // and does not commit.
        if (m_rep.cancelRequested())
            return true;
        tick();
        // The LEFT JOIN above keeps a balance whose item is missing from ICItem, with a null
        // account, so that it ends in an error naming the item and is not silently left out of the
        // account sums.
        if (!it.known)
            return Error{Error::DataError, u("存货") + it.id + u("不存在")};
        // Several items may share an account, so their figures are added up. For the amounts the
        // base-currency row is enough, because ledger() makes the all-currency balance from the
        // single-currency rows.
        InitRow& row = sums[{it.acct, 0, kAll, m_chart.baseCy}];
        row.v[kDebit] += it.debit;
        row.v[kCredit] += it.credit;
        row.v[kBal] += it.bal;
        // An account kept with quantities opens with its items' quantities
        // too: its all-currency row carries them to the quantity books.
        const InitAccount* acct = m_chart.account(it.acct);
        if (!upgraded && acct && acct->qtyAux) {
            InitRow& all = sums[{it.acct, 0, kAll, kAll}];
            all.qty = true;
            all.v[kDebit] += it.debit;
            all.v[kCredit] += it.credit;
            all.v[kBal] += it.bal;
            // An InitRow holds all its figures as Money, so the quantities are converted here and
            // turned back into doubles in ledger(). The received, sent and opening quantities take
            // the places of the debit, credit and balance in foreign currency.
            all.v[kDebitFor] += Money::fromDouble(it.receive).value_or(Money());
            all.v[kCreditFor] += Money::fromDouble(it.send).value_or(Money());
            all.v[kBalFor] += Money::fromDouble(it.begQty).value_or(Money());
        }
        if (it.track != 2 && it.track != 3)
            continue;
        // First-in-first-out and last-in-first-out items open with their
        // cost layers: the opening layers of every item become the queue.
        if (!layersCopied) {
            // A layer's unit cost goes with it where both tables keep one.
            const bool unitCost = m_db.columnExists("ICQueue", "FUnitCost") &&
                                  m_db.columnExists("ICQueueInit", "FUnitCost");
            const QString columns = QStringLiteral("FItemID, FSerial, FRsvVchPeriod, FRsvVchNum, FRsvQty, FRsvAmount, "
                                                   "FQty, FAmount") +
                                    (unitCost ? QStringLiteral(", FUnitCost") : QString());
            // The first statement empties the queue and the second fills it. arg() replaces both
            // places of %1, so the insert and the select name the same columns in the same order.
            for (const QString& sql : {QStringLiteral("DELETE FROM ICQueue"),
                                       QStringLiteral("INSERT INTO ICQueue (%1) SELECT %1 FROM ICQueueInit ORDER BY "
                                                      "FItemID, FSerial")
                                           .arg(columns)}) {
                if (auto e = m_db.exec(sql); !e)
                    return e.error();
            }
            // The copy covers every item at once, so it is made at the first such item only. The
            // history and track rows after it are written item by item and read the finished
            // queue.
            layersCopied = true;
        }
        // The opening layers are also kept as history under the year from preference 5 and the
        // enabling period. OR REPLACE lets rows already there under the same key be overwritten.
        auto h = m_db.exec("INSERT OR REPLACE INTO ICQueueHist (FYear, FPeriod, FItemID, FSerial, FRsvQty, FRsvAmount, FQty, "
                           "FAmount) SELECT ?, ?, FItemID, FSerial, FRsvQty, FRsvAmount, FQty, FAmount FROM ICQueue "
                           "WHERE FItemID = ? ORDER BY FSerial",
                           {year, m_period, it.id});
        if (!h)
            return h.error();
        // Records the first and last layer serial of the item, once as current state and once for
        // the period. MIN and MAX without grouping give one row even when the item has no layers;
        // both serials are then null.
        for (const char* sql :
             {"INSERT OR REPLACE INTO ICTrack (FItemID, ffirst, FLast) SELECT ?, MIN(FSerial), MAX(FSerial) FROM ICQueue "
              "WHERE FItemID = ?",
              "INSERT OR REPLACE INTO ICTrackHist (FPeriod, FItemID, ffirst, FLast) SELECT ?, ?, MIN(FSerial), "
              "MAX(FSerial) FROM ICQueue WHERE FItemID = ?"}) {
            const bool hist = QString::fromUtf8(sql).contains(QLatin1String("ICTrackHist"));
            // The history statement has one more parameter, the period, in front. The item number
            // is bound twice, once as the value to store and once for the WHERE.
            auto e = hist ? m_db.exec(QString::fromUtf8(sql), {m_period, it.id, it.id})
                          : m_db.exec(QString::fromUtf8(sql), {it.id, it.id});
            if (!e)
                return e.error();
        }
    }
    const bool money = HasMoneyColumns(m_db, target);
    // The work copy of an upgraded set has no year-to-date columns.
    const bool ytd = m_db.columnExists(target, "FFcyYTD");
    for (const auto& [key, row] : sums) {
        // Makes a zero row where none exists, so that the update below always has one to add to. A
        // row that is already there is kept and added to, which means the delete at the start
        // decides which accounts begin from zero.
        auto e = m_db.exec(QStringLiteral("INSERT OR IGNORE INTO %1 (FAcctID, FClsID, FObjID, FCyID, FQty, FDebit, "
                                          "FDebitFor, FCredit, FCreditFor, FBal, FBalFor%2) VALUES (?, 0, "
                                          "'*', ?, ?, 0, 0, 0, 0, 0, 0%3)")
                               .arg(target, ytd ? QStringLiteral(", FFcyYTD, FYTD") : QString(),
                                    ytd ? QStringLiteral(", 0, 0") : QString()),
                           {key.acct, key.cy, row.qty});
        if (!e)
            return e.error();
        // The quantities ride in the For columns of the all-currency row.
        const QString quantities = row.qty ? QStringLiteral(", FDebitFor = ?, FCreditFor = ?, FBalFor = ?") : QString();
        // The values must follow the order of the question marks: three amounts, the three
        // quantities when the row has them, then the account and currency of the WHERE.
        Params p{AmountValue(row.v[kDebit], money), AmountValue(row.v[kCredit], money), AmountValue(row.v[kBal], money)};
        if (row.qty)
            p.insert(p.end(), {AmountValue(row.v[kDebitFor], money), AmountValue(row.v[kCreditFor], money),
                               AmountValue(row.v[kBalFor], money)});
        p.insert(p.end(), {key.acct, key.cy});
        e = m_db.exec(QStringLiteral("UPDATE %1 SET FDebit = FDebit + ?, FCredit = FCredit + ?, FBal = FBal + ?%2 "
                                     "WHERE FAcctID = ? AND FClsID = 0 AND FObjID = '*' AND FCyID = ?")
                          .arg(target, quantities),
                      p);
        if (!e)
            return e.error();
    }
    if (!upgraded) {
        // An account whose figures were entered otherwise than through its
        // items' stock (typed on the base page, another currency) would open
        // at its stock and leave the books out of balance: it is named and
        // nothing is enabled.
        std::map<QString, std::pair<InitRow, InitRow>> accounts;  // upper-cased code -> (entered, stock)
        // Either side may be missing. The map then leaves that half at zero, so an account with an
        // entered balance but no stock is caught as well as one with stock but no entry. Codes are
        // upper-cased so that different spellings of one account meet in one entry.
        for (const auto& [key, row] : entered)
            accounts[key.acct.toUpper()].first = row;
        for (const auto& [key, row] : sums)
            if (same(key.cy, m_chart.baseCy))
                accounts[key.acct.toUpper()].second = row;
        for (const auto& [code, figures] : accounts) {
            const InitAccount* a = m_chart.account(code);
            if (!a || !a->detail)
                continue;
            const auto& [was, stock] = figures;
            // Debit, credit and balance must each match exactly. An account entered with 500 whose
            // items come to 480 is named and refused, and the rollback in run() also brings back
            // the rows deleted above.
            if (was.v[kDebit] != stock.v[kDebit] || was.v[kCredit] != stock.v[kCredit] || was.v[kBal] != stock.v[kBal]) {
                m_rep.setMessage(u("科目") + a->code + u("的存货项目初始数据与科目初始数据不吻合！"), kAlarm);
                return false;
            }
        }
        return true;
    }
    // An upgraded set keeps its account balances: they must agree with the
    // inventory data.
    auto init = LoadInitRows(m_db, QStringLiteral("GLInitBal"),
                             QStringLiteral("FAcctID IN (SELECT FAcctID FROM GLAcct WHERE FInventory <> 0)"));
    if (!init)
        return init.error();
    auto temp = LoadInitRows(m_db, QStringLiteral("GLInitBalTemp"));
    if (!temp)
        return temp.error();
    // The account's own rows (base currency and all currencies) hold its
    // total: their amounts must be the items' sums.  Item rows and class
    // totals break that total down and are not held against it, and the
    // quantity flag is the account's property, not a figure.
    for (const auto& [key, row] : *init) {
        const InitAccount* a = m_chart.account(key.acct);
        if (!a || !a->detail)
            continue;
        const bool other = key.cy != kAll && !same(key.cy, m_chart.baseCy);
        // Only rows in the base currency or in all currencies are passed over here as breakdowns.
        // A row in another currency goes on to the test below even if it belongs to an item.
        if (!other && (key.cls != 0 || key.obj != kAll))
            continue;
        // Both kinds of total row are held against the same base-currency sum, since the work copy
        // holds the stock under the base currency.
        const auto t = temp->find({key.acct, 0, kAll, m_chart.baseCy});
        bool agrees;
        // Stock is valued in the base currency only, so a row in another currency must be zero. So
        // must the total of an inventory account that no item balance points to.
        if (other || t == temp->end())
            agrees = row.v[kBal].isZero() && row.v[kCredit].isZero() && row.v[kDebit].isZero();
        else
            agrees = row.v[kDebit] == t->second.v[kDebit] && row.v[kCredit] == t->second.v[kCredit] &&
                     row.v[kBal] == t->second.v[kBal];
        if (!agrees) {
            m_rep.setMessage(u("科目") + key.acct + u("的存货项目初始数据与科目初始数据不吻合！"), kAlarm);
            return false;
        }
    }
    return true;
}

// Spreads the opening rows over three maps and then writes them out. A row in a single currency
// feeds balances and profit and loss, for its account and every parent. The all-currency row feeds
// only quantities; its amounts are not read, because the all-currency balances are summed from the
// single currencies.
Result<void> EnableRun::ledger() {
    auto rows = LoadInitRows(m_db, "GLInitBal");
    if (!rows)
        return rows.error();
    std::map<BalKey, BalRow> bal;
    std::map<BalKey, PnLRow> pnl;
    std::map<QtyKey, QtyRow> qty;
    const int p = m_period;
    for (const auto& [k, row] : *rows) {
        if (m_rep.cancelRequested())
            break;
        tick();
        if (row.isZero())
            continue;
        const InitAccount* a = m_chart.account(k.acct);
        // Only detail accounts are read. Parents get their figures from the loop over account
        // codes below, and reading their stored rows too would count the amounts twice.
        if (!a || !a->detail)
            continue;
        bool carriesQty = a->qtyAux;
        if (k.cls != 0) {
            if (!m_chart.obj(k.cls, k.obj))
                continue;
            carriesQty = carriesQty || m_chart.clsQty.value(k.cls);
        }
        // The chart's currency list has to contain "*" as well, or the all-currency rows with the
        // quantities would never get past this line.
        if (!m_chart.currencies.contains(k.cy, Qt::CaseInsensitive))
            continue;
        const bool income = isIncomeGroup(a->group);
        if (k.cy != kAll) {
            struct Target {
                QString cy;
                bool base;
                Money d, c, b, y;
            };
            // One row becomes two or three targets. A foreign row with 100 in its own currency and
            // 700 in the base currency gives 700 under "*", 700 under its currency marked as base
            // amount, and 100 under its currency without the mark. A base-currency row gives only
            // "*" and its own currency, both unmarked.
            std::vector<Target> targets{{kAll, false, row.v[kDebit], row.v[kCredit], row.v[kBal], row.v[kYTD]}};
            const bool foreign = !same(k.cy, m_chart.baseCy);
            targets.push_back({k.cy, foreign, row.v[kDebit], row.v[kCredit], row.v[kBal], row.v[kYTD]});
            if (foreign)
                targets.push_back({k.cy, false, row.v[kDebitFor], row.v[kCreditFor], row.v[kBalFor], row.v[kFcyYTD]});
            QString t = k.acct;
            while (!t.isEmpty()) {
                const InitAccount* ta = m_chart.account(t);
                // Asked anew for each level, since the groups are set per account. A parent code
                // without an account in the chart still gets its balance rows, but no
                // profit-and-loss row.
                const bool pl = ta && ta->group >= 500 && ta->group <= 599;
                for (const Target& g : targets) {
                    // The balance at the start of the year: 1000 now, with 300 debited and 100
                    // credited since, gives 1000 - (300 - 100) = 800.
                    const Money e = g.b - (g.d - g.c);
                    BalRow& one = bal[{1, t, k.cls, k.obj, g.cy, g.base}];
                    if (p != 1) {
                        one.beg += e;
                        one.debit += g.d;
                        one.credit += g.c;
                        one.ytdDebit += g.d;
                        one.ytdCredit += g.c;
                        one.end += g.b;
                    } else {
                        one.beg += e;
                        one.end = one.beg;
                    }
                    if (pl) {
                        PnLRow& pr = pnl[{1, t, k.cls, k.obj, g.cy, g.base}];
                        if (p != 1) {
                            // Income arises on the credit side and is stored as a negative amount,
                            // in line with debit being positive: a credit of 300 on an income
                            // account gives -300, a debit of 300 on an expense account gives 300.
                            // The year-to-date figure is taken as entered and not worked out from
                            // these.
                            if (income)
                                pr.amt -= g.c;
                            else
                                pr.amt += g.d;
                        }
                        pr.ytd += g.y;
                    }
                    if (p > 1) {
                        BalRow& pb = bal[{p, t, k.cls, k.obj, g.cy, g.base}];
                        pb.beg += g.b;
                        pb.ytdDebit += g.d;
                        pb.ytdCredit += g.c;
                        pb.end = pb.beg;
                        if (pl)
                            pnl[{p, t, k.cls, k.obj, g.cy, g.base}].ytd += g.y;
                    }
                }
                // Item rows and class totals stay on the detail account.
                t = k.cls == 0 ? db::ParentAccountCode(t) : QString();
            }
        } else if (carriesQty) {
            m_rep.setStatus(u("分析余额表项") + k.acct + QString::number(k.cls) + k.obj + u("..."));
            const double q = row.v[kBalFor].toDouble(), qd = row.v[kDebitFor].toDouble(),
                         qc = row.v[kCreditFor].toDouble();
            QtyRow& one = qty[{1, k.acct, k.cls, k.obj}];
            if (p != 1) {
                one.beg += q - qd + qc;
                one.debit += qd;
                one.credit += qc;
                one.ytdDebit += qd;
                one.ytdCredit += qc;
                one.end += q;
            } else {
                one.beg += q;
                one.setEnd = true;
            }
            if (p > 1) {
                std::vector<QtyKey> keys{{p, k.acct, k.cls, k.obj}};
                // An account with a single item class also collects its item rows in its own row
                // of the enabling period. Where item rows are left, cleanup() later sets that row
                // to their sum again, so an account row that was entered as well does not add to
                // it.
                if (!a->multiClass && a->clsId != 0 && k.cls != 0 && k.obj != kAll)
                    keys.push_back({p, k.acct, 0, kAll});
                for (const QtyKey& qk : keys) {
                    QtyRow& pr = qty[qk];
                    pr.beg += q;
                    pr.ytdDebit += qd;
                    pr.ytdCredit += qc;
                    pr.setEnd = true;
                }
            }
        }
    }
    // run() has emptied GLBal, so a plain insert does not meet older rows. GLPnL and GLQtyBal are
    // not emptied there, and their inserts below add to a row that already exists.
    auto b = m_db.prepare("INSERT INTO GLBal (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBegBal, FDebit, FCredit, "
                          "FYtdDebit, FYtdCredit, FEndBal) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!b)
        return b.error();
    for (const auto& [k, v] : bal) {
        b->reset();
        b->bindAll({std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k), std::get<4>(k), std::get<5>(k),
                    v.beg, v.debit, v.credit, v.ytdDebit, v.ytdCredit, v.end});
        if (auto e = b->exec(); !e)
            return e.error();
    }
    auto n = m_db.prepare("INSERT INTO GLPnL (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, fAmt, FYTD) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase) "
                          "DO UPDATE SET fAmt = COALESCE(fAmt, 0) + excluded.fAmt, "
                          "FYTD = COALESCE(FYTD, 0) + excluded.FYTD");
    if (!n)
        return n.error();
    for (const auto& [k, v] : pnl) {
        n->reset();
        n->bindAll({std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k), std::get<4>(k), std::get<5>(k),
                    v.amt, v.ytd});
        if (auto e = n->exec(); !e)
            return e.error();
    }
    auto qi = m_db.prepare(
        "INSERT INTO GLQtyBal (FPeriod, FAcctID, FClsID, FObjID, FBegQty, FDebit, FCredit, FYTDDebit, FYTDCredit, "
        "FEndQty) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (FPeriod, FAcctID, FClsID, FObjID) DO UPDATE SET "
        "FBegQty = COALESCE(FBegQty, 0) + excluded.FBegQty, FDebit = COALESCE(FDebit, 0) + excluded.FDebit, "
        "FCredit = COALESCE(FCredit, 0) + excluded.FCredit, FYTDDebit = COALESCE(FYTDDebit, 0) + excluded.FYTDDebit, "
        "FYTDCredit = COALESCE(FYTDCredit, 0) + excluded.FYTDCredit, "
        "FEndQty = CASE WHEN ? THEN COALESCE(FBegQty, 0) + excluded.FBegQty ELSE COALESCE(FEndQty, 0) + excluded.FEndQty END");
    if (!qi)
        return qi.error();
    for (const auto& [k, v] : qty) {
        qi->reset();
        // The last value answers the CASE in the update part. With an existing opening of 10 and 5
        // to add, a row with setEnd ends at 15, the new opening, because the right-hand sides of
        // an upsert still see the old column values. A row without it adds the ends. On a first
        // insert the end is chosen here.
        qi->bindAll({std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k), v.beg, v.debit, v.credit,
                     v.ytdDebit, v.ytdCredit, v.setEnd ? v.beg : v.end, v.setEnd});
        if (auto e = qi->exec(); !e)
            return e.error();
    }
    return {};
}

// Expects the enabling period's FABal row of each card to exist already. When that period is later
// than 1, a period 1 row is worked out from it and its own movement is moved to the year-to-date
// columns. In every case the row is then copied to period 0.
Result<void> EnableRun::assets() {
    QStringList cards;
    auto q = m_db.prepare("SELECT FAssetID FROM FACard ORDER BY FAssetID");
    if (!q)
        return q.error();
    if (auto r = q->forEach([&] { cards << q->getText(0); }); !r)
        return r;
    const int p = m_period;
    QStringList cols;
    // The column list comes from the table itself, so the copy to period 0 carries every column
    // except the period, which is replaced.
    for (const ColumnInfo& c : m_db.columns("FABal")) {
        if (c.name.compare(QStringLiteral("FPeriod"), Qt::CaseInsensitive) != 0)
            cols << Db::quoteName(c.name);
    }
    for (const QString& id : cards) {
        if (m_rep.cancelRequested())
            break;
        tick();
        m_rep.setStatus(u("处理期间资产") + QString::number(p) + id + u("..."));
        if (p != 1) {
            auto init = m_db.prepare("SELECT I.FDebitOrg, I.FCreditOrg, I.FDebitDepr, I.FCreditDepr, I.FYtdDepr, "
                                     "I.FYtdDevalue, C.FServiceDate, C.FOrgValService, C.FDeprService, "
                                     "C.FDevalueService, B.FOrgVal, B.FAccumDepr, B.FAccumDevalue FROM FACard C "
                                     "JOIN FAInitBal I ON I.FAssetID = C.FAssetID JOIN FABal B ON B.FAssetID = "
                                     "C.FAssetID AND B.FPeriod = ? WHERE C.FAssetID = ?");
            if (!init)
                return init.error();
            init->bindAll({p, id});
            auto has = init->next();
            if (!has)
                return has.error();
            // All three tables are joined, so a card without its FAInitBal row or its FABal row of
            // the enabling period ends up here and stops the run.
            if (!*has)
                return Error{Error::DataError, u("固定资产") + id + u("缺少初始数据")};
            Money dOrg = AmountOf(*init, 0), cOrg = AmountOf(*init, 1), dDepr = AmountOf(*init, 2),
                  cDepr = AmountOf(*init, 3), yDepr = AmountOf(*init, 4), yDev = AmountOf(*init, 5), dDev, cDev;
            const QDate service = init->getDate(6);
            // An asset put into service within the set's periods did not exist at the start of the
            // year. Its value, depreciation and devaluation at service are counted as increases of
            // the year, and its opening stays zero: a value of 1200 gives an opening of 0 and an
            // increase of 1200.
            const bool newThisYear = service.isValid() && db::PeriodOfDate(m_db, service) > 0;
            if (newThisYear) {
                dOrg += AmountOf(*init, 7);
                dDepr += AmountOf(*init, 8);
                dDev += AmountOf(*init, 9);
            }
            // The year's opening: the start period's figures less what the
            // year added before it.  The accumulated depreciation's debit
            // column is its raise and the credit column its decrease (the
            // card's 本年累计折旧调增 and 减少), as the asset books read them.
            Money org, depr, dev;
            if (!newThisYear) {
                // For an older asset the movement is undone. A value of 1000 with 200 added and 50
                // taken off opens at 1000 - 200 + 50 = 850. Accumulated depreciation of 500 with a
                // raise of 20, a decrease of 5 and 60 charged this year opens at 500 - 20 + 5 - 60
                // = 425.
                org = AmountOf(*init, 10) - dOrg + cOrg;
                depr = AmountOf(*init, 11) - dDepr + cDepr - yDepr;
                dev = AmountOf(*init, 12) - cDev + dDev - yDev;
            }
            // Ends the read on FABal before the statements below write to that table. All columns
            // have to be fetched before this point.
            init->reset();
            auto r = m_db.exec(
                "INSERT INTO FABal (FPeriod, FAssetID) VALUES (1, ?) ON CONFLICT (FPeriod, FAssetID) DO NOTHING", {id});
            if (!r)
                return r.error();
            // Everything that happened before the enabling period is booked in period 1, so the
            // period columns and the year-to-date columns get the same values.
            r = m_db.exec("UPDATE FABal SET FOrgVal = ?, FAccumDepr = ?, FAccumDevalue = ?, FDebitOrg = ?, "
                          "FCreditOrg = ?, FDebitDepr = ?, FCreditDepr = ?, FDepr = ?, FDebitDevalue = ?, "
                          "FCreditDevalue = ?, FDevalue = ?, FYtdDebitOrg = ?, FYtdCreditOrg = ?, FYtdDebitDepr = ?, "
                          "FYtdCreditDepr = ?, FYtdDepr = ?, FYtdDebitDevalue = ?, FYtdCreditDevalue = ?, "
                          "FYtdDevalue = ? WHERE FPeriod = 1 AND FAssetID = ?",
                          {org, depr, dev, dOrg, cOrg, dDepr, cDepr, yDepr, dDev, cDev, yDev, dOrg, cOrg, dDepr, cDepr,
                           yDepr, dDev, cDev, yDev, id});
            if (!r)
                return r.error();
            // The enabling period starts without value or depreciation movement of its own and
            // shows the earlier part of the year as year-to-date only. The original value and the
            // accumulated figures are left as entered.
            r = m_db.exec("UPDATE FABal SET FDebitOrg = 0, FCreditOrg = 0, FDebitDepr = 0, FCreditDepr = 0, FDepr = 0, "
                          "FDevalue = 0, FYtdDebitOrg = ?, FYtdCreditOrg = ?, FYtdDebitDepr = ?, FYtdCreditDepr = ?, "
                          "FYtdDepr = ?, FYtdDebitDevalue = ?, FYtdCreditDevalue = ?, FYtdDevalue = ? "
                          "WHERE FPeriod = ? AND FAssetID = ?",
                          {dOrg, cOrg, dDepr, cDepr, yDepr, dDev, cDev, yDev, p, id});
            if (!r)
                return r.error();
        }
        // Period 0 mirrors the asset's current state.
        auto r = m_db.exec(QStringLiteral("INSERT OR REPLACE INTO FABal (FPeriod, %1) SELECT 0, %1 FROM FABal "
                                          "WHERE FPeriod = ? AND FAssetID = ?")
                               .arg(cols.join(QStringLiteral(", "))),
                           {p, id});
        if (!r)
            return r.error();
        for (const char* table : {"FABalFor", "FABalDept", "FABalExpense", "FABalDevalue"}) {
            const QString t = QString::fromUtf8(table);
            if (!m_db.tableExists(t))
                continue;
            QStringList tc;
            for (const ColumnInfo& c : m_db.columns(t)) {
                if (c.name.compare(QStringLiteral("FPeriod"), Qt::CaseInsensitive) != 0)
                    tc << Db::quoteName(c.name);
            }
            // The old period 0 rows are deleted first, because an asset may have several rows in
            // these tables. Overwriting by key would leave behind rows that the enabling period
            // does not have.
            r = m_db.exec(QStringLiteral("DELETE FROM %1 WHERE FPeriod = 0 AND FAssetID = ?").arg(t), {id});
            if (!r)
                return r.error();
            r = m_db.exec(QStringLiteral("INSERT INTO %1 (FPeriod, %2) SELECT 0, %2 FROM %1 WHERE FPeriod = ? AND "
                                         "FAssetID = ?")
                              .arg(t, tc.join(QStringLiteral(", "))),
                          {p, id});
            if (!r)
                return r.error();
        }
    }
    return {};
}

// Removes item rows that belong to non-detail items. This has to come before the quantities are
// summed to the accounts, or such an item's figure would be added on top of those of its detail
// items.
Result<void> EnableRun::cleanup() {
    for (const char* sql :
         {"DELETE FROM GLQtyBal WHERE FClsID <> 0 AND EXISTS (SELECT 1 FROM GLObj WHERE GLQtyBal.FClsID = GLObj.FClsID "
          "AND GLQtyBal.FObjID = GLObj.FObjID AND GLObj.FDetail = 0)",
          "DELETE FROM GLBal WHERE FClsID <> 0 AND FObjID <> '*' AND EXISTS (SELECT 1 FROM GLObj WHERE "
          "GLBal.FClsID = GLObj.FClsID AND GLBal.FObjID = GLObj.FObjID AND GLObj.FDetail = 0)",
          "DELETE FROM GLPnL WHERE FClsID <> 0 AND FObjID <> '*' AND EXISTS (SELECT 1 FROM GLObj WHERE "
          "GLPnL.FClsID = GLObj.FClsID AND GLPnL.FObjID = GLObj.FObjID AND GLObj.FDetail = 0)"}) {
        if (auto r = m_db.exec(QString::fromUtf8(sql)); !r)
            return r.error();
    }
    return SumItemQuantitiesToAccounts(m_db);
}

// Called only once the checks have passed. The deletes are part of the transaction, so a failure
// after them brings the opening data back. Tables that this set does not have are passed over.
Result<void> EnableRun::clearInitialTables() {
    for (const char* t : {"GLInitBal", "GLInitData", "ICInitData", "FAInitBal", "GLInitBalTemp", "GLInitObjBal"}) {
        if (!m_db.tableExists(QString::fromUtf8(t)))
            continue;
        if (auto r = m_db.exec(QStringLiteral("DELETE FROM %1").arg(QString::fromUtf8(t))); !r)
            return r.error();
    }
    return {};
}

bool EnableRun::run() {
    // Shared exit for database failures, with the general text both in the window and as an error.
    // Refusals with a reason of their own set their message and return false directly. Either way
    // the transaction is left uncommitted.
    auto failed = [&] {
        m_rep.setStatus(QString());
        m_rep.setMessage(u(kEnableFailedText), kAlarm);
        common::ReportError(u(kEnableFailedText));
        return false;
    };
    m_period = std::max(1, int(db::GetPrefOfDatabase(m_db, 6).toInt()));
    const bool upgraded = db::GetPrefOfDatabase(m_db, 44).toBool();
    const int useMode = m_db.columnExists("GLPref", "FUseMode")
                            ? int(m_db.scalar("SELECT FUseMode FROM GLPref")->toInt())
                            : 0;
    // Opened before the check below, so that the check, the reads and all writes belong together.
    // Every return before tx.commit() undoes the whole run.
    WriteTransaction tx(m_db);
    if (!tx.active())
        return failed();
    // Enabled by another workstation while this one's dialog was open: its
    // opening tables are empty now and its balances live; nothing here may
    // touch them.
    if (auto open = RequireSetNotEnabled(m_db); !open) {
        // Only the case of a set enabled in the meantime has a text meant for the user. Any other
        // error of this check is treated as a database failure.
        if (open.error().code != kSetEnabledMeanwhile)
            return failed();
        m_rep.setStatus(QString());
        m_rep.setMessage(open.error().text, kAlarm);
        common::ShowInfo(open.error().text);
        return false;
    }
    auto chart = LoadInitChart(m_db);
    if (!chart)
        return failed();
    m_chart = std::move(*chart);
    if (!multiClassCheck())
        return false;
    // Has to run before inventoryAccounts(), which deletes and rewrites GLInitBal rows, so that
    // the totals are those of the figures as entered.
    if (!trialSums())
        return failed();
    for (const char* sql : {"DELETE FROM ICBal", "DELETE FROM GLBal"}) {
        if (!m_db.exec(QString::fromUtf8(sql)))
            return failed();
    }
    auto countOf = [&](const char* sql) { return int(m_db.scalar(QString::fromUtf8(sql))->toInt()); };
    m_max = countOf("SELECT COUNT(*) FROM GLInitBal") + countOf("SELECT COUNT(*) FROM ICInitData") +
            countOf("SELECT COUNT(*) FROM FACard");
    m_rep.setRange(m_max);
    if (!inventory())
        return failed();
    // Must come after inventory(), whose ICBal rows it sums, and before ledger(), which reads the
    // GLInitBal rows it writes.
    if (useMode > 1) {
        auto agreed = inventoryAccounts(upgraded);
        if (!agreed)
            return failed();
        if (!*agreed) {
            m_rep.setStatus(QString());
            return false;  // the guard rolls back
        }
    }
    if (!upgraded) {
        if (!ledger())
            return failed();
        if (!assets())
            return failed();
    } else {
        m_rep.setStatus(u("正在汇总数据项..."));
    }
    bool result = false;
    if (!m_rep.cancelRequested()) {
        result = true;
        // The balance may be off by less than 100 raw Money units in either direction: 99 passes,
        // 100 and -100 do not. Debit and credit have to be equal to the last unit. After a cancel
        // this test is skipped and the result stays false.
        if ((m_totalBal < Money() ? -m_totalBal : m_totalBal) >= Money::fromRaw(100) || m_totalDebit != m_totalCredit) {
            m_rep.setMessage(u(kTrialBalanceText), kAlarm);
            result = false;
        }
    }
    if (!cleanup())
        return failed();
    m_rep.setStatus(QString());
    if (!result)
        return false;  // the guard rolls back
    if (!clearInitialTables())
        return failed();
    // The flag is set in the same transaction that fills the books and empties the opening tables,
    // so no one finds the set marked as enabled with only part of this done.
    if (!m_db.exec("UPDATE GLPref SET FClosed = 1"))
        return failed();
    if (useMode > 1 && m_db.columnExists("GLPref", "FICClosed") && !m_db.exec("UPDATE GLPref SET FICClosed = 1"))
        return failed();
    if (!tx.commit())
        return failed();
    return true;
}

}  // namespace

Result<void> SumItemQuantitiesToAccounts(Db& db) {
    // The current period's item-"*" rows (account rows and class totals)
    // take the sums of the item rows of the first class of their account;
    // accounts without item rows keep theirs.
    const int period = std::max(1, int(db::GetPrefOfDatabase(db, 6).toInt()));
    // One class only, because each class breaks down the same quantity: with 30 and 20 in class 1
    // and 50 in class 2 the account gets 50, not 100. The EXISTS keeps rows without item rows from
    // being set to null. Only item rows are read and only "*" rows written, so running it twice
    // gives the same result.
    auto r = db.exec(
        "UPDATE GLQtyBal AS T SET (FBegQty, FDebit, FCredit, FYTDDebit, FYTDCredit, FEndQty) = "
        "(SELECT SUM(S.FBegQty), SUM(S.FDebit), SUM(S.FCredit), SUM(S.FYTDDebit), SUM(S.FYTDCredit), SUM(S.FEndQty) "
        "FROM GLQtyBal S WHERE S.FPeriod = T.FPeriod AND S.FAcctID = T.FAcctID AND S.FClsID <> 0 AND S.FObjID <> '*' "
        "AND S.FClsID = (SELECT MIN(X.FClsID) FROM GLQtyBal X WHERE X.FPeriod = T.FPeriod AND X.FAcctID = T.FAcctID "
        "AND X.FClsID <> 0 AND X.FObjID <> '*')) "
        "WHERE T.FPeriod = ? AND T.FObjID = '*' AND EXISTS (SELECT 1 FROM GLQtyBal S WHERE S.FPeriod = T.FPeriod "
        "AND S.FAcctID = T.FAcctID AND S.FClsID <> 0 AND S.FObjID <> '*')",
        {period});
    if (!r)
        return r.error();
    return {};
}

// Returns 0 to carry on and 1 when the user declines. It is a warning only, so a query that cannot
// be prepared also lets the enabling go on. In period 1 there is no earlier part of the year to
// compare.
int CheckInitProfitAndLoss(Db& db) {
    if (int(db::GetPrefOfDatabase(db, 6).toInt()) <= 1)
        return 0;
    const QString earn = db::GetPrefOfDatabase(db, 30).toText();
    Money balance;
    if (auto rows = LoadInitRows(db, "GLInitBal", "FAcctID = ? AND FClsID = 0 AND FObjID = '*' AND FCyID = '*'", {earn});
        rows && !rows->empty())
        balance = rows->begin()->second.v[kBal];
    Money dc, ytd;
    auto q = db.prepare("SELECT I.FDebit, I.FCredit, I.FYTD FROM GLInitBal I JOIN GLAcct A ON I.FAcctID = A.FAcctID "
                        "WHERE LENGTH(I.FAcctID) = ? AND A.FGroup > 500 AND A.FGroup < 600 AND I.FClsID = 0 AND "
                        "I.FObjID = '*' AND I.FCyID = '*'");
    if (!q)
        return 0;
    q->bind(1, int(db::GetPrefOfDatabase(db, 13).toInt()));
    (void)q->forEach([&] {
        dc += AmountOf(*q, 0) - AmountOf(*q, 1);
        ytd += AmountOf(*q, 2);
    });
    // The year-to-date result must equal what still stands on the profit-and-loss accounts plus
    // what was moved to the account in preference 30. With credits negative, -1000 = -200 + -800
    // agrees; with only -700 on that account the question appears.
    if (ytd == dc + balance)
        return 0;
    // The three figures are shown with their sign turned, so that a profit, which is a credit,
    // reads as a positive number.
    const QString text = u("损益类科目的本年实际发生额(") + (-ytd).toString(2) + u(")") + u(" <> 损益类科目的本年累计发生额(") +
                         (-dc).toString(2) + u(")") + u(" + 本年利润科目余额(") + (-balance).toString(2) + u(")，") +
                         u("以后“损益表”的数据可能不正确，是否继续？");
    // No is the default: Enter does not carry on past the warning.
    return common::AskYesNo(text, 0) ? 0 : 1;
}

// The profit-and-loss check and the run both read GLInitBal, so the rebuild and the posting of
// open items come before them. Those two steps lie outside the transaction of run() and are not
// undone by its rollback.
bool EnableAccountSet(Db& db, EnableReporter& reporter) {
    // Held until the function returns, so it covers the preparation and the run alike. Without the
    // lock nothing is touched and the reporter gets no message from here.
    admin::KeyLockGuard lock(true);
    if (!lock)
        return false;
    // Before the rebuild writes the opening totals; read again inside the run.
    if (auto open = RequireSetNotEnabled(db); !open) {
        reporter.setMessage(open.error().text, kAlarm);
        common::ShowInfo(open.error().text);
        return false;
    }
    // Cell stores, item saves and open-item sums leave the totals that the
    // checks read stale until a rebuild.
    if (!RebuildInitBalances(db, &reporter))
        return false;
    if (!PostOpenItemsToInitBalances(db)) {
        reporter.setMessage(u(kEnableFailedText), kAlarm);
        common::ReportError(u(kEnableFailedText));
        return false;
    }
    if (CheckInitProfitAndLoss(db) != 0)
        return false;
    EnableRun run(db, reporter);
    const bool ok = run.run();
    // Whatever went wrong in the run has been shown by now, so the current error is dropped on
    // success and failure alike and only the result is handed back.
    ClearCurrentError();
    return ok;
}

}  // namespace qb::opening
