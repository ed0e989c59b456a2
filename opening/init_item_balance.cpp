/*
 * Stores typed item balances in GLInitBal and keeps the totals above them in step. A whole-account
 * save zeroes the account's rows in one currency, rebuilds the items' all-currency rows from what
 * is left, writes the accepted lines one by one, then rolls every class up again. Writing a line
 * updates the item's currency row and its "*" row before the roll-up, because totals are
 * recomputed from stored rows, not adjusted by differences. The single-line save opens no
 * transaction and inserts no rows; the whole-account save does both.
 */
#include "opening/init_item_balance.h"

#include "admin/key_lock.h"
#include "common/messages.h"
#include "db/account_codes.h"
#include "db/glpref.h"
#include "opening/init_rows.h"
#include "platform/current_error.h"

namespace qb::opening {

namespace {

// As FObjID this marks a total row, as FCyID the row over all currencies; one row can carry it in
// both places.
const QString kAll = QStringLiteral("*");

// The sums of the eight amounts over the rows the condition selects.
Result<InitRow> sumRows(Db& db, bool money, const QString& where, const Params& params) {
    QStringList sums;
    for (const char* c : kInitColumnNames)
        sums << QStringLiteral("SUM(B.%1)").arg(QString::fromUtf8(c));
    // The LEFT JOIN keeps rows without a GLObj entry, so the same query can sum total rows as well
    // as item rows. Conditions must use the aliases B and O.
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM GLInitBal B LEFT JOIN GLObj O ON O.FClsID = B.FClsID AND "
                                       "O.FObjID = B.FObjID WHERE %2")
                            .arg(sums.join(QStringLiteral(", ")), where));
    if (!q)
        return q.error();
    q->bindAll(params);
    auto more = q->next();
    if (!more)
        return more.error();
    InitRow row;
    if (*more) {
        for (int i = 0; i < kInitColumns; ++i)
            row.v[i] = money ? q->getMoney(i) : Money::fromDouble(q->getDouble(i)).value_or(Money());
    }
    return row;
}

// Replaces the eight amounts of an existing row; a missing row is left.
Result<void> setRow(Db& db, bool money, const InitKey& k, const InitRow& row) {
    Params p;
    QStringList sets;
    for (int i = 0; i < kInitColumns; ++i) {
        sets << QStringLiteral("%1 = ?").arg(QString::fromUtf8(kInitColumnNames[i]));
        p.push_back(AmountValue(row.v[i], money));
    }
    // The key values go after the eight amounts because the placeholders of the SET list come
    // before those of the WHERE clause.
    p.insert(p.end(), {k.acct, k.cls, k.obj, k.cy});
    auto r = db.exec(QStringLiteral("UPDATE GLInitBal SET %1 WHERE FAcctID = ? AND FClsID = ? AND FObjID = ? AND "
                                    "FCyID = ?")
                         .arg(sets.join(QStringLiteral(", "))),
                     p);
    if (!r)
        return r.error();
    return {};
}

// The code as a LIKE prefix, its wildcards taken literally.
QString escapedLike(QString code) {
    // The backslash has to be doubled first; done last, it would double the escapes just put
    // before % and _. A code 10_2 becomes 10\_2 and matches only a real underscore.
    return code.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
}

// The join gives NULL for an item missing from GLObj, and NULL <> 0 is not true, so such rows stay
// out of the totals, as do items with sub-items, whose amounts would otherwise count twice.
const QString kDetailItems = QStringLiteral("B.FObjID <> '*' AND O.FDetail <> 0");

// Rolls the item rows of the account up into the class total (one class),
// the account rows and the rows of every ancestor, for the currency and for
// "*".
Result<void> rollUp(Db& db, bool money, const QString& acct, int cls, const QString& cy) {
    // With a class the walk starts at the account itself, whose item rows feed its totals; with
    // class 0 it starts at the parent and takes the account's own row as it stands.
    QString code = cls != 0 ? acct : db::ParentAccountCode(acct);
    QString from = acct;
    bool first = true;
    while (!code.isEmpty()) {
        // The class applies to the starting account only; on later passes the level is 0.
        const int level = first ? cls : 0;
        for (const QString& c : {cy, kAll}) {
            if (db::IsDetailAccount(db, code)) {
                // Here the account row takes the total of this one class, not a sum over classes.
                // When several classes are rolled up in turn, the account row ends up with the
                // total of the last one.
                if (db::IsMultiClassAccount(db, code) == -1) {
                    auto total = sumRows(db, money, QStringLiteral("B.FAcctID = ? AND B.FClsID = ? AND B.FCyID = ? AND ") +
                                                        kDetailItems,
                                         {code, level, c});
                    if (!total)
                        return total.error();
                    if (auto r = setRow(db, money, {code, level, kAll, c}, *total); !r)
                        return r;
                    if (auto r = setRow(db, money, {code, 0, kAll, c}, *total); !r)
                        return r;
                } else {
                    // In this case the items of all classes are summed together and only the
                    // account row is written; a class total row is not touched.
                    auto total = sumRows(db, money, QStringLiteral("B.FAcctID = ? AND B.FClsID <> 0 AND B.FCyID = ? AND ") +
                                                        kDetailItems,
                                         {code, c});
                    if (!total)
                        return total.error();
                    if (auto r = setRow(db, money, {code, 0, kAll, c}, *total); !r)
                        return r;
                }
            } else {
                // An ancestor is the sum of the account rows one level below it, chosen by code
                // length. With code 1002 and from 100201, lengths 5 to 6 qualify: 100201 and
                // 100202 count, 10020101 does not, as it is already inside 100201.
                auto total = sumRows(db, money,
                                     QStringLiteral("B.FAcctID LIKE ? ESCAPE '\\' AND LENGTH(B.FAcctID) > ? AND "
                                                    "LENGTH(B.FAcctID) <= ? AND B.FClsID = 0 AND B.FObjID = '*' AND "
                                                    "B.FCyID = ?"),
                                     {Value(escapedLike(code) + QLatin1Char('%')), Value(int(code.size())),
                                      Value(int(from.size())), Value(c)});
                if (!total)
                    return total.error();
                if (auto r = setRow(db, money, {code, 0, kAll, c}, *total); !r)
                    return r;
            }
        }
        first = false;
        // Remembers the level just finished before stepping up. If this stayed at 10020101 while
        // the walk reached 1002, both 100201 and 10020101 would be summed and the amount counted
        // twice.
        from = code;
        code = db::ParentAccountCode(code);
    }
    return {};
}

}  // namespace

// Turns one line from the user's direction into the stored one, writes the item's currency row,
// derives its "*" row from the stored currency rows and rolls up. An unknown account counts as
// success with nothing written. The caller's transaction has to cover it, since a failure midway
// leaves earlier updates in place.
Result<void> SaveItemBal(Db& db, const ItemBalLine& in) {
    const bool money = HasMoneyColumns(db, QStringLiteral("GLInitBal"));
    auto acct = db.prepare("SELECT FDC, FQtyAux FROM GLAcct WHERE FAcctID = ?");
    if (!acct)
        return acct.error();
    acct->bind(1, in.acct);
    auto found = acct->next();
    if (!found)
        return found.error();
    if (!*found)
        return {};  // no such account: nothing to store
    const bool credit = acct->getText(0).trimmed().compare(QStringLiteral("C"), Qt::CaseInsensitive) == 0;
    const bool qty = acct->getBool(1);
    acct->reset();

    // Works on a copy with balances stored debit-positive, so debit and credit accounts can be
    // added under one ancestor: 500 entered on a credit account is stored as -500. The debit and
    // credit turnovers keep their sign.
    ItemBalLine l = in;
    if (credit) {
        l.balFor = -l.balFor;
        l.fcyYtd = -l.fcyYtd;
        l.bal = -l.bal;
        l.ytd = -l.ytd;
        l.qtyBal = -l.qtyBal;
    }
    const QString baseCy = db::GetPrefOfDatabase(db, 19).toText().trimmed();
    // For the base currency both sets of columns must agree, so the base amounts passed in are
    // replaced by the currency amounts.
    if (l.cy.compare(baseCy, Qt::CaseInsensitive) == 0) {
        l.debit = l.debitFor;
        l.credit = l.creditFor;
        l.bal = l.balFor;
        l.ytd = l.fcyYtd;
    }
    InitRow item;
    // The order must match kInitColumnNames, because rows are read and written by position.
    item.v = {l.debit, l.debitFor, l.credit, l.creditFor, l.bal, l.balFor, l.fcyYtd, l.ytd};
    if (auto r = setRow(db, money, {l.acct, l.cls, l.obj, l.cy}, item); !r)
        return r;
    // The item's all-currency row holds its base amounts over every currency
    // it is kept in, not only the one saved now.
    auto base = sumRows(db, money, QStringLiteral("B.FAcctID = ? AND B.FClsID = ? AND B.FObjID = ? AND B.FCyID <> '*'"),
                        {l.acct, l.cls, l.obj});
    if (!base)
        return base.error();
    InitRow all;
    // The foreign-currency columns start at zero, since amounts of different currencies cannot be
    // added; only the base columns carry a sum.
    all.v = {base->v[kDebit], Money(), base->v[kCredit], Money(), base->v[kBal], Money(), Money(), base->v[kYTD]};
    if (qty) {
        // Quantities ride in the amount columns of the "*" row.
        all.v[kDebitFor] = Money::fromDouble(l.qtyDebit).value_or(Money());
        all.v[kCreditFor] = Money::fromDouble(l.qtyCredit).value_or(Money());
        all.v[kBalFor] = Money::fromDouble(l.qtyBal).value_or(Money());
    }
    if (auto r = setRow(db, money, {l.acct, l.cls, l.obj, kAll}, all); !r)
        return r;

    return rollUp(db, money, l.acct, l.cls, l.cy);
}

ItemBalSaveResult SaveItemBalances(Db& db, const QString& acct, const QString& cy,
                                   const std::vector<ItemBalLine>& lines) {
    ItemBalSaveResult result;
    // The lock is taken before the transaction and the enabled check runs inside it, so the check
    // and the writes see the same state.
    admin::KeyLockGuard lock(true);
    if (!lock)
        return result;
    // Clears the skipped lines too: when nothing is stored, a list of exceptions would mislead the
    // caller.
    auto failed = [&] {
        common::ReportError(QString::fromUtf8("保存核算项目初始余额时发生错误。"));
        result.skipped.clear();
        return result;
    };
    WriteTransaction tx(db);
    if (!tx.active())
        return failed();
    if (auto open = RequireSetNotEnabled(db); !open) {
        if (open.error().code != kSetEnabledMeanwhile)
            return failed();
        // Transaction and lock are given up before the message, so neither is held while the user
        // reads it.
        tx.rollback();
        lock.release();
        common::ShowInfo(open.error().text);
        return result;
    }
    const bool money = HasMoneyColumns(db, QStringLiteral("GLInitBal"));
    QStringList zero;
    for (const char* c : kInitColumnNames)
        zero << QStringLiteral("%1 = %2").arg(QString::fromUtf8(c), money ? QStringLiteral("0") : QStringLiteral("0.0"));
    // Covers item rows and total rows alike. An item without a line in this save therefore ends at
    // zero in the currency, while its row stays.
    if (!db.exec(QStringLiteral("UPDATE GLInitBal SET %1 WHERE FAcctID = ? AND FCyID = ?").arg(zero.join(", ")),
                 {acct, cy}))
        return failed();
    // The dialog shows every item's quantities, in whichever currency it is
    // opened: an item no line names keeps none.  Each item's all-currency
    // row then holds the base amounts of the currencies it is still kept in,
    // so a removed line leaves nothing of the saved currency there.
    auto qtyAccount = db.scalar("SELECT FQtyAux FROM GLAcct WHERE FAcctID = ?", {acct});
    if (!qtyAccount)
        return failed();
    const bool keepsQty = !qtyAccount->isEmpty() && qtyAccount->toBool();
    // The classes the account is kept by: a line of an item of one of them
    // is stored even when the item came after the last rebuild (another
    // workstation's, or one the item picker added) and has no rows yet.
    QList<int> accountClasses;
    {
        auto a = db.prepare("SELECT FMutiCls, FClsID, FCustomer, FDepartment, FEmployee FROM GLAcct WHERE FAcctID = ?");
        if (!a)
            return failed();
        a->bindAll({acct});
        auto has = a->next();
        if (!has)
            return failed();
        if (*has) {
            const int own = a->isNull(1) ? 0 : int(a->getInt(1));
            if (a->getBool(0)) {
                // The flags sit in columns 2 to 4, so class c is read at 1 + c: FCustomer gives
                // class 1, FDepartment 2, FEmployee 3. FClsID adds a class only above 3, which
                // avoids listing one of these twice.
                for (int c = 1; c <= 3; ++c)
                    if (a->getBool(1 + c))
                        accountClasses << c;
                if (own > 3)
                    accountClasses << own;
            } else if (own > 0) {
                accountClasses << own;
            }
        }
    }
    if (keepsQty) {
        const QString none = money ? QStringLiteral("0") : QStringLiteral("0.0");
        if (!db.exec(QStringLiteral("UPDATE GLInitBal SET FDebitFor = %1, FCreditFor = %1, FBalFor = %1 WHERE "
                                    "FAcctID = ? AND FClsID <> 0 AND FCyID = '*'")
                         .arg(none),
                     {acct}))
            return failed();
    }
    QStringList sums;
    for (const char* c : {"FDebit", "FCredit", "FBal", "FYTD"})
        sums << QStringLiteral("%1 = (SELECT COALESCE(SUM(C.%1), 0) FROM GLInitBal C WHERE C.FAcctID = S.FAcctID AND "
                               "C.FClsID = S.FClsID AND C.FObjID = S.FObjID AND C.FCyID <> '*')")
                    .arg(QString::fromLatin1(c));
    // Must run after the zeroing. If an item had 300 in the saved currency and 200 in another, its
    // "*" row drops from 500 to 200 here; a new line of 400 then brings it to 600.
    if (!db.exec(QStringLiteral("UPDATE GLInitBal AS S SET %1 WHERE S.FAcctID = ? AND S.FClsID <> 0 AND "
                                "S.FObjID <> '*' AND S.FCyID = '*'")
                     .arg(sums.join(QStringLiteral(", "))),
                 {acct}))
        return failed();
    for (const ItemBalLine& line : lines) {
        const QString obj = line.obj.trimmed();
        bool detail = false;
        if (!obj.isEmpty() && obj != kAll) {
            auto d = db.scalar("SELECT FDetail FROM GLObj WHERE FClsID = ? AND FObjID = ?", {line.cls, obj});
            if (!d)
                return failed();
            detail = !d->isEmpty() && (d->isNull() || d->toBool());
        }
        if (!detail) {
            result.skipped << QStringLiteral("%1/%2").arg(line.cls).arg(line.obj);
            continue;
        }
        ItemBalLine l = line;
        l.acct = acct;
        l.cy = cy;
        l.obj = obj;
        // The line save only updates, so both its rows must exist first. Existing rows are kept by
        // OR IGNORE. A line of a class outside the list gets no new rows.
        if (accountClasses.contains(line.cls)) {
            for (const QString& rowCy : {cy, kAll}) {
                if (!db.exec("INSERT OR IGNORE INTO GLInitBal (FAcctID, FClsID, FObjID, FCyID, FQty, FDebit, FDebitFor, "
                             "FCredit, FCreditFor, FBal, FBalFor, FFcyYTD, FYTD) VALUES (?, ?, ?, ?, ?, 0, 0, 0, 0, 0, "
                             "0, 0, 0)",
                             {acct, line.cls, obj, rowCy, keepsQty}))
                    return failed();
            }
        }
        if (!SaveItemBal(db, l))
            return failed();
    }
    // The totals again over every class, also those whose lines all went.
    std::vector<int> classes;
    auto q = db.prepare("SELECT DISTINCT FClsID FROM GLInitBal WHERE FAcctID = ? AND FClsID <> 0 ORDER BY FClsID");
    if (!q)
        return failed();
    q->bindAll({acct});
    // The class list is read to its end before the roll-up starts updating the same table.
    if (!q->forEach([&] { classes.push_back(int(q->getInt(0))); }))
        return failed();
    for (int cls : classes)
        if (!rollUp(db, money, acct, cls, cy))
            return failed();
    // Set inside the transaction, so the flag and the balances are committed or dropped together.
    if (!db.exec("UPDATE GLPref SET FInitChanged = 1"))
        return failed();
    if (!tx.commit())
        return failed();
    result.saved = true;
    return result;
}

}  // namespace qb::opening
