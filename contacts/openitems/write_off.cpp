/*
 * Marks one open-item line as written off or open again, and finds the items whose written-off
 * lines do not balance. The two halves meet only in the FDue columns of GLVch and GLTrans:
 * SetWrittenOff stores 1 or 0 there, and UnequalWriteOffs later sums the rows where the flag is
 * not 0. The check reads from GLAcct which item classes the account carries, then gathers the sums
 * of each class by item and currency and looks them up while walking that class's items in GLObj.
 */
#include "contacts/openitems/write_off.h"

#include "contacts/openitems/open_item_key.h"
#include "db/lookups.h"
#include "platform/sql/db.h"

#include <QHash>

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// Tries the voucher line first and goes on to GLTrans only when that update hit no row. A sum row
// or a record without a valid date is turned away before any query, since the date takes part in
// finding the row in both tables.
Result<bool> SetWrittenOff(Db& db, const QString& acct, const QString& cy, const OpenItemRecord& r, bool due) {
    if (r.sumRow || !r.date.isValid())
        return false;
    PeriodIndex periods(db);
    auto v = db.exec(QStringLiteral("UPDATE GLVch SET FDue = ? WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND "
                                    "FEntryID = ?"),
                     {due ? 1 : 0, periods.periodOf(r.date), r.group, r.num, r.entry});
    if (!v)
        return v.error();
    if (*v > 0)
        return true;
    // The opening row is matched by the account's class too, so it is read here; an absent or
    // non-numeric result counts as class 0.
    auto cls = db.scalar(QStringLiteral("SELECT COALESCE(FClsID, 0) FROM GLAcct WHERE FAcctID = ?"), {acct});
    if (!cls)
        return cls.error();
    // A record without a serial looks for FSerialNum 0.
    auto t = db.exec(QStringLiteral("UPDATE GLTrans SET FDue = ? WHERE FAcctID = ? AND FClsID = ? AND FObjID = ? AND "
                                    "FCustID = ? AND FDeptID = ? AND FEmplID = ? AND FCyID = ? AND FTransID = ? AND "
                                    "FDate = ? AND FSerialNum = ?"),
                     {due ? 1 : 0, acct, cls->isNumeric() ? cls->toInt() : 0, StarCode(r.key.obj),
                      StarCode(r.key.cust), StarCode(r.key.dept), StarCode(r.key.empl), cy, StarCode(r.transId),
                      r.date, r.serial ? Value(*r.serial) : Value(0)});
    if (!t)
        return t.error();
    return *t > 0;
}

Result<std::vector<QString>> UnequalWriteOffs(Db& db, const QString& acctIn) {
    const QString acct = acctIn.trimmed();
    auto a = db.prepare(QStringLiteral("SELECT COALESCE(FCustomer, 0), COALESCE(FDepartment, 0), "
                                       "COALESCE(FEmployee, 0), COALESCE(FClsID, 0) FROM GLAcct WHERE FAcctID = ?"));
    if (!a)
        return a.error();
    a->bind(1, acct);
    auto found = a->next();
    if (!found)
        return found.error();
    std::vector<QString> out;
    if (!*found)
        return out;
    // One item class to check: id picks its items in GLObj, field is the column with the item code
    // in both GLVch and GLTrans, label starts the returned text.
    struct Class {
        std::int32_t id;
        const char* field;
        QString label;
    };
    std::vector<Class> classes;
    if (a->getInt(0) != 0)
        classes.push_back({1, "FCustID", u("往来单位——")});
    if (a->getInt(1) != 0)
        classes.push_back({2, "FDeptID", u("部门——")});
    if (a->getInt(2) != 0)
        classes.push_back({3, "FEmplID", u("职员——")});
    // Ids 1 to 3 belong to the three columns tested above, so only a greater id adds an entry. The
    // value is taken before reset() gives up the current row.
    const std::int32_t own = std::int32_t(a->getInt(3));
    a->reset();
    if (own > 3)
        classes.push_back({own, "FObjID", ClassCaptionOf(db, acct) + u("——")});

    QStringList currencies;
    {
        auto q = db.prepare(QStringLiteral("SELECT DISTINCT FCyID FROM GLCy WHERE FCyID <> '*' ORDER BY FCyID"));
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] { currencies << q->getText(0); }); !r)
            return r.error();
    }
    for (const Class& c : classes) {
        // The written-off sums of the account by item and currency, in one
        // pass instead of one query per item and currency.
        QHash<QString, std::pair<Money, Money>> sums;
        // The amounts are those the list, the statement and the aging
        // count: the item's currency, and for an opening row holding its
        // business's balance alone, that balance.  A voided voucher's line
        // is no longer an open item: what it was written off against
        // stands alone.
        auto s = db.prepare(QStringLiteral("SELECT item, cy, SUM(d), SUM(c) FROM ("
                                           "SELECT v.%1 AS item, v.FCyID AS cy, %2 AS d, %3 AS c FROM GLVch v "
                                           "WHERE COALESCE(v.FDue, 0) <> 0 AND COALESCE(v.FDeleted, 0) = 0 AND v.FAcctID = :acct UNION ALL "
                                           "SELECT t.%1, t.FCyID, %4, %5 FROM GLTrans t WHERE "
                                           "COALESCE(t.FDue, 0) <> 0 AND t.FAcctID = :acct) "
                                           "GROUP BY item COLLATE NOCASE, cy COLLATE NOCASE")
                                .arg(QLatin1String(c.field), ItemDebitSql(QStringLiteral("v")),
                                     ItemCreditSql(QStringLiteral("v")), OpeningDebitSql(QStringLiteral("t")),
                                     OpeningCreditSql(QStringLiteral("t"))));
        if (!s)
            return s.error();
        s->bind(QStringLiteral(":acct"), acct);
        s->bind(QStringLiteral(":base"), BaseCurrencyOf(db));
        if (auto r = s->forEach([&] {
                // Both parts are case-folded here and in the lookup below, so "a01" on a voucher
                // finds "A01" in GLObj. QChar(1) keeps them apart: without it, item "A1" with
                // currency "2" and item "A" with currency "12" would share a key.
                sums.insert(s->getText(0).toCaseFolded() + QChar(1) + s->getText(1).toCaseFolded(),
                            {s->getMoney(2), s->getMoney(3)});
            });
            !r)
            return r.error();
        if (sums.isEmpty())
            continue;
        // Sums under the code '*' are not looked up, because this query leaves that code out.
        auto items = db.prepare(QStringLiteral("SELECT FObjID, FObjName FROM GLObj WHERE FObjID <> '*' AND FClsID = ? "
                                               "ORDER BY FObjID"));
        if (!items)
            return items.error();
        items->bind(1, c.id);
        if (auto r = items->forEach([&] {
                const QString code = items->getText(0);
                for (const QString& cy : currencies) {
                    auto it = sums.constFind(code.toCaseFolded() + QChar(1) + cy.toCaseFolded());
                    // Debit 500 against credit 300 is reported, 500 against 500 is not, nor is a
                    // pair without written-off lines. The text does not name the currency, so an
                    // item unequal in two currencies is listed twice.
                    if (it != sums.constEnd() && it->first != it->second)
                        out.push_back(c.label + items->getText(1) + QLatin1Char('(') + code + QStringLiteral(") "));
                }
            });
            !r)
            return r.error();
    }
    return out;
}

}  // namespace qb::contacts
