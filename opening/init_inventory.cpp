/*
 * Rebuilds the opening stock totals from the rows entered per location. Items, locations and
 * accounts are first read into tables keyed by upper-cased code, the old totals are deleted, and
 * one pass over ICInitData adds up the remaining rows by item and by account. Rows whose item or
 * location is unknown are set aside in that pass and deleted after it, and the sums are written
 * last. SumInitInventoryToBalances puts all this in one write transaction, so an error returned at
 * any step ends in the same rollback and message. NegCheckBitSet stands apart and only reads a
 * preference.
 */
#include "opening/init_inventory.h"

#include "common/messages.h"
#include "common/progress.h"
#include "db/glpref.h"
#include "opening/init_rows.h"
#include "platform/current_error.h"

#include <QHash>
#include <QSet>
#include <map>

namespace qb::opening {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Sums for one item over its locations and batches. Amounts are added as Money, so cents do not
// drift as they would in doubles.
struct ItemSums {
    QString item;  // as ICItem spells it
    double receive = 0, send = 0, begQty = 0;
    Money debit, credit, begBal, begDiff;
};

// Sums for one account over its items. The cost variance (begDiff) is kept per item only and does
// not enter the account's balance.
struct AccountSums {
    QString acct;
    Money debit, credit, bal;
    double receive = 0, send = 0, begQty = 0;
};

// Ends the hourglass and the progress display on every way out.
struct BusySigns {
    BusySigns() { common::BeginWait(); }
    ~BusySigns() {
        common::EndProgress();
        common::EndWait();
    }
};

// Runs inside the caller's transaction and leaves the rollback to it: rows are deleted long before
// the new ones are written, so a return in between must not be committed.
Result<void> rollUp(Db& db) {
    QHash<QString, QString> itemAcct;  // upper-cased item -> its account
    QHash<QString, QString> itemName;  // upper-cased item -> as stored
    {
        auto q = db.prepare("SELECT FItemID, FAcctID FROM ICItem");
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] {
                // Item codes are compared without regard to case but with their blanks, whereas
                // account codes are trimmed on both sides.
                const QString id = q->getText(0);
                itemAcct.insert(id.toUpper(), q->getText(1).trimmed());
                itemName.insert(id.toUpper(), id);
            });
            !r)
            return r;
    }
    QSet<qint64> stocks;
    {
        auto q = db.prepare("SELECT FStockID FROM ICStock");
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] { stocks.insert(q->getInt(0)); }); !r)
            return r;
    }
    QHash<QString, QString> accountName;  // upper-cased code -> as stored
    QHash<QString, bool> accountQty;
    {
        auto q = db.prepare("SELECT FAcctID, FQtyAux FROM GLAcct");
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] {
                accountName.insert(q->getText(0).trimmed().toUpper(), q->getText(0).trimmed());
                accountQty.insert(q->getText(0).trimmed().toUpper(), q->getBool(1));
            });
            !r)
            return r;
    }

    // Has to come before the pass and the inserts: old totals would otherwise be read as entered
    // rows or stand beside the new ones.
    if (auto r = db.exec("DELETE FROM ICInitData WHERE FStockID = 0"); !r)
        return r.error();
    // The inventory accounts that items are kept on take their figures from
    // the items' stock; one without items (a provision, goods in transit,
    // the cost variance the planned-cost dialog writes) keeps what was
    // entered into it.
    if (auto r = db.exec("DELETE FROM GLInitBal WHERE FAcctID IN (SELECT FAcctID FROM GLAcct WHERE FInventory <> 0) "
                         "AND FAcctID IN (SELECT FAcctID FROM ICItem)");
        !r)
        return r.error();

    // Counted after the delete, so the progress bar's end matches the rows the pass will read.
    const auto count = db.scalar("SELECT COUNT(*) FROM ICInitData");
    if (!count)
        return count.error();
    common::BeginProgress(u("处理初始存货数据："), 0, int(count->toInt()));

    std::map<QString, ItemSums> items;       // upper-cased item
    std::map<QString, AccountSums> accounts;  // upper-cased account
    struct Gone {
        qint64 stock;
        QString item, ident;
    };
    std::vector<Gone> gone;
    auto q = db.prepare("SELECT FStockID, FItemID, FIdent, FReceive, FDebit, FSend, FCredit, FBegQty, FBegBal, FBegDiff "
                        "FROM ICInitData ORDER BY FItemID, FStockID");
    if (!q)
        return q.error();
    int n = 0;
    auto r = q->forEach([&] {
        common::SetProgress(++n);
        const qint64 stock = q->getInt(0);
        const QString item = q->getText(1);
        const QString key = item.toUpper();
        // Such a row enters no sum. It is only noted here, as deleting from the table while the
        // query is still reading it could disturb the pass.
        if (!itemAcct.contains(key) || !stocks.contains(stock)) {
            gone.push_back({stock, item, q->getText(2)});
            return;
        }
        ItemSums& s = items[key];
        // Rows that spell an item differently fall together: 5 of ab1 at one location and 3 of AB1
        // at another make a single row of 8, stored under ICItem's spelling.
        s.item = itemName.value(key);
        s.receive += q->getDouble(3);
        s.debit += AmountOf(*q, 4);
        s.send += q->getDouble(5);
        s.credit += AmountOf(*q, 6);
        s.begQty += q->getDouble(7);
        s.begBal += AmountOf(*q, 8);
        s.begDiff += AmountOf(*q, 9);
        const QString acct = itemAcct.value(key);
        // An item without an account still gets its all-locations row but adds to no opening
        // balance.
        if (acct.isEmpty())
            return;
        AccountSums& a = accounts[acct.toUpper()];
        // An account missing from GLAcct keeps the spelling of the item and, having no quantity
        // flag, gets only its base currency row below.
        a.acct = accountName.value(acct.toUpper(), acct);
        a.debit += AmountOf(*q, 4);
        a.credit += AmountOf(*q, 6);
        a.bal += AmountOf(*q, 8);
        a.receive += q->getDouble(3);
        a.send += q->getDouble(5);
        a.begQty += q->getDouble(7);
    });
    if (!r)
        return r;

    auto del = db.prepare("DELETE FROM ICInitData WHERE FStockID = ? AND FItemID = ? AND FIdent = ?");
    if (!del)
        return del.error();
    for (const Gone& g : gone) {
        del->reset();
        del->bindAll({g.stock, g.item, g.ident});
        if (auto e = del->exec(); !e)
            return e.error();
    }
    // The opening layers and batches of a location that is gone go with its
    // rows: enabling would otherwise take them for stock no balance holds.
    // Layers that name no location (older imports) stay.
    for (const char* table : {"ICQueueInit", "ICIdentBal"}) {
        // Either table may be absent from a set; it is then passed over, not taken as a failure.
        const QString name = QString::fromLatin1(table);
        if (!db.tableExists(name))
            continue;
        auto e = db.exec(QStringLiteral("DELETE FROM %1 WHERE FStockID IS NOT NULL AND FStockID <> 0 AND FStockID NOT IN "
                                        "(SELECT FStockID FROM ICStock)")
                             .arg(name));
        if (!e)
            return e.error();
    }

    const bool icMoney = HasMoneyColumns(db, QStringLiteral("ICInitData"));
    // The single blank in FIdent marks a row without a batch; the cell code looks the totals up by
    // the same value.
    auto all = db.prepare("INSERT INTO ICInitData (FStockID, FItemID, FIdent, FReceive, FDebit, FSend, FCredit, FBegQty, "
                          "FBegBal, FBegDiff) VALUES (0, ?, ' ', ?, ?, ?, ?, ?, ?, ?)");
    if (!all)
        return all.error();
    for (const auto& [key, s] : items) {
        all->reset();
        all->bindAll({s.item, s.receive, AmountValue(s.debit, icMoney), s.send, AmountValue(s.credit, icMoney), s.begQty,
                      AmountValue(s.begBal, icMoney), AmountValue(s.begDiff, icMoney)});
        if (auto e = all->exec(); !e)
            return e.error();
    }

    // Preference 19 gives the currency code under which the amounts are stored.
    const QString base = db::GetPrefOfDatabase(db, 19).toText().trimmed();
    for (const auto& [key, a] : accounts) {
        InitRow row;
        row.qty = accountQty.value(key);
        row.v[kDebit] = a.debit;
        row.v[kCredit] = a.credit;
        row.v[kBal] = a.bal;
        if (auto e = StoreInitRow(db, QStringLiteral("GLInitBal"), {a.acct, 0, QStringLiteral("*"), base}, row); !e)
            return e;
        if (!row.qty)
            continue;
        // An account kept with quantities holds its items' quantities as it
        // holds their amounts: in the For columns of its all-currency row.
        InitRow all = row;
        // The copy keeps the amounts, and the quantities go beside them: 10 received, 4 sent and 6
        // on hand become For debit 10, For credit 4 and For balance 6. A quantity that Money
        // cannot hold is stored as zero.
        all.v[kDebitFor] = Money::fromDouble(a.receive).value_or(Money());
        all.v[kCreditFor] = Money::fromDouble(a.send).value_or(Money());
        all.v[kBalFor] = Money::fromDouble(a.begQty).value_or(Money());
        if (auto e = StoreInitRow(db, QStringLiteral("GLInitBal"), {a.acct, 0, QStringLiteral("*"), QStringLiteral("*")}, all);
            !e)
            return e;
    }
    if (auto e = db.exec("UPDATE GLPref SET FICInitChanged = 0"); !e)
        return e.error();
    return {};
}

}  // namespace

bool SumInitInventoryToBalances(Db& db) {
    // Answered before the hourglass and the transaction; nothing is written on this way out, not
    // even FICInitChanged.
    if (db::GetPrefOfDatabase(db, 44).toBool())
        return true;
    // Declared before the transaction, so it is destroyed after it and the busy signs last until
    // the transaction object is gone.
    BusySigns busy;
    WriteTransaction tx(db);
    // A transaction that did not begin hands on its error as the result, so failures of begin,
    // roll-up and commit all meet in the one branch below.
    Result<void> r = tx.active() ? rollUp(db) : Result<void>(tx.beginError());
    if (r)
        r = tx.commit();
    if (!r) {
        tx.rollback();
        common::ReportFileError(QString());
        return false;
    }
    return true;
}

// With flags 9 (binary 1001), bit 3 gives mask 8 and true, while bit 1 gives mask 2 and false.
// Bits outside 0 to 15 are refused before the shift.
bool NegCheckBitSet(Db& db, int bit) {
    if (bit < 0 || bit > 15)
        return false;
    auto v = db.scalar("SELECT FNegCheck FROM GLPref");
    // Cleared before the result is tested, so an unreadable flag means just false and leaves no
    // error for a later message to pick up.
    ClearCurrentError();
    if (!v)
        return false;
    const qint64 flags = v->toInt();
    const qint64 mask = qint64(1) << bit;
    return (flags & mask) == mask;
}

}  // namespace qb::opening
