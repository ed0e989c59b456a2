/*
 * Builds the SQL that finds ledger pages and merges the result with pages worked out in memory.
 * BuildSubLedgerPageList assembles up to two kinds of SELECT, one over GLBal and one or more over
 * GLVch, joins them with UNION and reads account, class and item from the result. candidatePages
 * then supplies accounts and items that have no listed row, and these are merged in under one
 * common order. The SQL is glued from fragments whose "?" parameters bind by position, so text and
 * values must be appended together and in the same order. The detail flags in GLAcctIDList have to
 * be rebuilt before either step reads them.
 */
#include "books/subledger/subledger_pages.h"

#include "admin/admin_globals.h"
#include "books/shell/book_settings.h"
#include "books/shell/ledger_helpers.h"
#include "books/shell/ledger_rows.h"
#include "common/app_session.h"
#include "platform/sql/db.h"

#include <algorithm>

namespace qb::books {

namespace {

using basedata::BoundSql;

// With the accounts bounded, "+" keeps the planner off the period indexes:
// the account index (FAcctID, FPeriod) finds one account's rows, a period
// index would walk the whole year.
BoundSql periodClause(const SubLedgerFilter& f, QString column, bool accountsBounded = false) {
    if (accountsBounded)
        column.prepend(QLatin1Char('+'));
    // This fragment brings the WHERE, so it must be the first condition of a statement, and what
    // follows starts with AND. Periods 3 to 3 give "= ?" with one value; 3 to 5 give ">= ? AND <=
    // ?" with two.
    if (f.startPeriod == f.endPeriod)
        return {QStringLiteral(" WHERE %1 = ? ").arg(column), {Value(f.startPeriod)}};
    return {QStringLiteral(" WHERE %1 >= ? AND %1 <= ? ").arg(column), {Value(f.startPeriod), Value(f.endPeriod)}};
}

// Falls back to 4 when the session holds no first-level length, so that the length tests and
// substr calls built from it never work with zero.
int firstLevelLength() {
    const int n = common::CurrentSession.codeLengths[0];
    return n > 0 ? n : 4;
}

// Ties an item class to the two places that know it: the voucher column holding the item and the
// account flag that says the account carries the class. Both names go into the SQL as text, so
// they must be real column names.
struct ItemColumn {
    std::int32_t cls;
    const char* vchColumn;  // the entry's own item column
    const char* acctFlag;   // the account's flag for the class
};
constexpr ItemColumn kFixedClasses[] = {
    {1, "FCustID", "FCustomer"}, {2, "FDeptID", "FDepartment"}, {3, "FEmplID", "FEmployee"}};

// Null means the class has no column of its own; callers then use the general pair FClsID and
// FObjID.
const ItemColumn* fixedClass(std::int32_t cls) {
    for (const ItemColumn& c : kFixedClasses)
        if (c.cls == cls)
            return &c;
    return nullptr;
}

bool settingOn(const Value& v) {
    return !v.isMissing() && v.toBool();
}

// Pages the zero balance rows of the start period would list: accounts of
// the range that have vouchers in the year (on them or below them), with
// their items when asked.
Result<std::vector<LedgerPage>> candidatePages(Db& db, const PageScope& s, bool itemPages) {
    std::vector<LedgerPage> out;
    // Outside the detail scope a single account can be added at most, the one named by the scope,
    // and only if GLAcct knows it. With no account named the list stays as the queries found it.
    if (!s.detail) {
        if (!s.generalAcct.isEmpty()) {
            auto v = db.scalar(QStringLiteral("SELECT FAcctID FROM GLAcct WHERE FAcctID = ?"), {s.generalAcct});
            if (!v)
                return v.error();
            if (!v->isMissing())
                out.push_back({v->toText(), 0, QStringLiteral("*")});
        }
        return out;
    }
    // The upper bound appends the highest Unicode code point to the account code, so the range
    // takes in the account and whatever lies below it. For 1002 it covers 1002 and 100201 but not
    // 1003. A plain range comparison can use an index on the account, which a substr test could
    // not.
    BoundSql sql{QStringLiteral(
        "SELECT a.FAcctID, a.FClsID, a.FCustomer, a.FDepartment, a.FEmployee FROM GLAcct AS a "
        "WHERE a.FAcctID IN (SELECT FAcctID FROM GLAcctIDList WHERE FDetail <> 0) "
        "AND EXISTS (SELECT 1 FROM GLVch AS v WHERE v.FAcctID >= a.FAcctID AND v.FAcctID < a.FAcctID || char(1114111)) "),
                 {}};
    if (!s.acctFrom.isEmpty())
        AppendSql(sql, QStringLiteral("AND a.FAcctID >= ? "), {s.acctFrom});
    if (!s.acctTo.isEmpty())
        AppendSql(sql, QStringLiteral("AND a.FAcctID <= ? "), {s.acctTo});
    AppendSql(sql, AccountRightsClause(db, QStringLiteral("a.FAcctID")));
    AppendSql(sql, QStringLiteral(" ORDER BY a.FAcctID"));
    auto q = db.prepare(sql.sql);
    if (!q)
        return q.error();
    q->bindAll(sql.params);
    // The numbered parameters let each bound be tested twice while bound once: an empty text
    // switches that bound off. The '*' entry is left out because it stands for "no item", which
    // the account's own page already covers.
    auto items = db.prepare(QStringLiteral(
        "SELECT FObjID FROM GLObj WHERE FClsID = ?1 AND FObjID <> '*' AND (?2 = '' OR FObjID >= ?2) "
        "AND (?3 = '' OR FObjID <= ?3) ORDER BY FObjID"));
    if (!items)
        return items.error();
    // The one prepared statement is bound anew for each account and class, so all three parameters
    // are set on every call; a bound left out would keep its value from the call before.
    auto addItems = [&](const QString& acct, std::int32_t cls, const QString& from, const QString& to) -> Result<void> {
        items->bind(1, cls).bind(2, from).bind(3, to);
        return items->forEach([&] { out.push_back({acct, cls, items->getText(0)}); });
    };
    // The accounts are read completely before any item query runs, which keeps the two statements
    // from being stepped in turn.
    std::vector<std::tuple<QString, std::int32_t, bool, bool, bool>> accounts;
    auto read = q->forEach([&] {
        accounts.emplace_back(q->getText(0), std::int32_t(q->isNull(1) ? 0 : q->getInt(1)), q->getBool(2),
                              q->getBool(3), q->getBool(4));
    });
    if (!read)
        return read.error();
    for (const auto& [acct, ownCls, customer, department, employee] : accounts) {
        if (!s.withItem) {
            out.push_back({acct, 0, QStringLiteral("*")});
            continue;
        }
        const bool flags[] = {customer, department, employee};
        if (s.clsId > 0) {
            // Classes 1 to 3 count when they are the account's own class or their flag is set;
            // flags is indexed from 0, so class 2 reads flags[1], the department. Higher classes
            // have no flag and count only as the account's own class.
            const bool carries = s.clsId <= 3 ? (ownCls == s.clsId || flags[s.clsId - 1]) : ownCls == s.clsId;
            if (carries && itemPages) {
                if (auto r = addItems(acct, s.clsId, s.objFrom, s.objTo); !r)
                    return r.error();
            }
            continue;
        }
        // With no class chosen the account gets its own page first and then the items of the
        // classes it carries. This matches the final order, where class 0 comes before the others.
        out.push_back({acct, 0, QStringLiteral("*")});
        if (!itemPages)
            continue;
        for (int c = 1; c <= 3; ++c) {
            if (flags[c - 1]) {
                if (auto r = addItems(acct, c, {}, {}); !r)
                    return r.error();
            }
        }
        // Starts at 4 because the loop above has already listed classes 1 to 3 by flag; taking
        // them here too would list their items twice.
        if (ownCls >= 4) {
            if (auto r = addItems(acct, ownCls, {}, {}); !r)
                return r.error();
        }
    }
    return out;
}

}  // namespace

BoundSql AccountRightsClause(Db& db, const QString& column) {
    // An empty clause adds neither text nor parameters, so callers can append the result without
    // asking whether rights are on. When it isn't empty it starts with AND and needs a condition
    // before it.
    if (!admin::AcctRightsOn)
        return {};
    // Files whose account rights are keyed by the user's identity are read
    // by it, the others by the user number.
    if (db.columnExists(QStringLiteral("GLAcctRight"), QStringLiteral("FBinUser")))
        return {QStringLiteral(" AND %1 IN (SELECT r.FAcctID FROM GLAcctRight AS r WHERE r.FRight <> 0 AND "
                               "r.FBinUser = ?) ")
                    .arg(column),
                {Value(common::CurrentSession.FbinPID)}};
    return {QStringLiteral(" AND %1 IN (SELECT r.FAcctID FROM GLAcctRight AS r WHERE r.FRight <> 0 AND r.FID = ?) ")
                .arg(column),
            {Value(common::CurrentSession.userNumber)}};
}

BoundSql SubLedgerItemClause(std::int32_t clsId, const QString& objFrom, const QString& objTo) {
    BoundSql c;
    const QString from = objFrom.trimmed();
    const QString to = objTo.trimmed();
    // Two parentheses are opened here, one around the entry's own fields and one around the whole
    // OR. The GLVchDetail fragment closes the first, and the last append closes the rest, so
    // neither branch may close its own.
    if (const ItemColumn* fixed = fixedClass(clsId)) {
        const QString col = QStringLiteral("GLVch.") + QString::fromLatin1(fixed->vchColumn);
        AppendSql(c, QStringLiteral(" AND ((%1 IS NOT NULL ").arg(col));
        // Picks range or equality. C01 to C09 gives both bounds, an empty lower bound gives at
        // most the upper one, and C01 to c01 counts as a single item because the comparison
        // ignores case. Both empty leaves just the IS NOT NULL test, so any item of the class
        // matches.
        if (from.isEmpty() || (!to.isEmpty() && to.compare(from, Qt::CaseInsensitive) != 0)) {
            if (!from.isEmpty())
                AppendSql(c, QStringLiteral("AND %1 >= ? ").arg(col), {from});
            if (!to.isEmpty())
                AppendSql(c, QStringLiteral("AND %1 <= ? ").arg(col), {to});
        } else {
            AppendSql(c, QStringLiteral("AND %1 = ? ").arg(col), {from});
        }
    } else {
        // A NULL class is read as 0, so an entry without a class compares as class 0 instead of
        // dropping out of the comparison as NULL.
        AppendSql(c, QStringLiteral(" AND ((COALESCE(GLVch.FClsID, 0) = ? "), {Value(clsId)});
        if (!from.isEmpty())
            AppendSql(c, QStringLiteral("AND GLVch.FObjID >= ? "), {from});
        if (!to.isEmpty())
            AppendSql(c, QStringLiteral("AND GLVch.FObjID <= ? "), {to});
    }
    // The second way to match: the entry qualifies through its detail rows even when its own
    // fields name another item or none. The class value is bound again because this subquery has
    // its own "?".
    AppendSql(c, QStringLiteral(") OR (GLVch.FID IN (SELECT FID FROM GLVchDetail WHERE FClsID = ? "), {Value(clsId)});
    if (!from.isEmpty())
        AppendSql(c, QStringLiteral("AND FObjID >= ? "), {from});
    if (!to.isEmpty())
        AppendSql(c, QStringLiteral("AND FObjID <= ? "), {to});
    AppendSql(c, QStringLiteral(")) ) "));
    return c;
}

Result<std::vector<LedgerPage>> BuildSubLedgerPageList(Db& db, const SubLedgerFilter& f, const PageScope& s) {
    // The detail flags of this connection, fresh for every list.
    if (s.detail) {
        // Both the balance query and candidatePages filter on FDetail in GLAcctIDList, so stale
        // flags would add or lose accounts. The general scope doesn't read the table and skips the
        // rebuild.
        if (auto r = RebuildAcctIDList(db); !r)
            return r.error();
    }
    const QString cy = f.currencyCode();
    const bool conditioned = !f.condition.isEmpty();
    // Movement together with a condition can be answered only from vouchers, since balance rows
    // don't carry the fields of single entries; the balance part is then dropped. Unposted
    // vouchers without that pair use both parts, and a plain filter uses balances alone. The two
    // flags are never both false.
    const bool balancePart = !(f.onlyWithMovement && conditioned);
    const bool voucherPart = f.includeUnposted || (f.onlyWithMovement && conditioned);
    const bool showZero = settingOn(OptionValue(db, "GL_ShowZeroRecOnLdg", false));
    const int len1 = firstLevelLength();

    std::vector<BoundSql> parts;
    if (balancePart) {
        // Without items the class and item are constants, so DISTINCT folds all balance rows of an
        // account, its item rows included, into one page.
        BoundSql b{s.withItem ? QStringLiteral("SELECT DISTINCT GLBal.FAcctID AS FAcctID, FClsID AS FClsID1, "
                                               "FObjID AS FObjID1 FROM GLBal")
                              : QStringLiteral("SELECT DISTINCT GLBal.FAcctID AS FAcctID, 0 AS FClsID1, "
                                               "'*' AS FObjID1 FROM GLBal"),
                   {}};
        AppendSql(b, periodClause(f, QStringLiteral("FPeriod")));
        if (!s.detail) {
            // With no account named, the general scope lists first-level accounts, recognised by
            // the length of their code: with length 4, 1002 is listed and 100201 is not.
            if (s.generalAcct.isEmpty())
                AppendSql(b, QStringLiteral("AND length(FAcctID) = ? "), {Value(len1)});
            else
                AppendSql(b, QStringLiteral("AND FAcctID = ? "), {s.generalAcct});
        } else {
            if (!s.acctFrom.isEmpty())
                AppendSql(b, QStringLiteral("AND FAcctID >= ? "), {s.acctFrom});
            if (!s.acctTo.isEmpty())
                AppendSql(b, QStringLiteral("AND FAcctID <= ? "), {s.acctTo});
            AppendSql(b, QStringLiteral(" AND FAcctID IN (SELECT FAcctID FROM GLAcctIDList WHERE FDetail <> 0) "));
        }
        AppendSql(b, AccountRightsClause(db, QStringLiteral("FAcctID")));
        // GLBal is compared with the code as it stands, "*" included. The voucher part treats "*"
        // differently and leaves its currency test out.
        AppendSql(b, QStringLiteral(" AND FCyID = ? "), {cy});
        if (s.withItem) {
            if (s.clsId > 0) {
                AppendSql(b, QStringLiteral("AND FClsID = ? "), {Value(s.clsId)});
                if (!s.objFrom.isEmpty())
                    AppendSql(b, QStringLiteral("AND FObjID >= ? "), {s.objFrom});
                if (!s.objTo.isEmpty())
                    AppendSql(b, QStringLiteral("AND FObjID <= ? "), {s.objTo});
            }
            // Keeps the account's own row and true item rows. A row with a class but item '*', or
            // an item without a class, makes no page.
            AppendSql(b, QStringLiteral("AND ((FClsID = 0 AND FObjID = '*') OR (FClsID > 0 AND FObjID <> '*')) "));
        }
        // The order of these tests matters: movement with balance is the stricter filter and wins
        // when both flags are set. The third branch runs only if zero rows are not wanted.
        if (f.movementAndBalance) {
            AppendSql(b, QStringLiteral(" AND ((FDebit <> 0 OR FCredit <> 0) AND FEndBal <> 0) "));
        } else if (f.onlyWithMovement) {
            AppendSql(b, QStringLiteral(" AND (FDebit <> 0 OR FCredit <> 0) "));
        } else if (!showZero) {
            // An item row of zeros counts when a voucher of its period,
            // account, item and currency exists; the item of the three fixed
            // classes stands in the entry's own column.
            AppendSql(b, QStringLiteral(
                       " AND (FClsID = 0 OR FObjID = '*' OR FBegBal <> 0 OR FDebit <> 0 OR FCredit <> 0 OR FEndBal <> 0"
                       " OR EXISTS (SELECT 1 FROM GLVch AS vch WHERE vch.FAcctID = GLBal.FAcctID"
                       " AND vch.FPeriod = GLBal.FPeriod"
                       " AND ((vch.FClsID = GLBal.FClsID AND vch.FObjID = GLBal.FObjID)"
                       " OR (GLBal.FClsID = 1 AND vch.FCustID = GLBal.FObjID)"
                       " OR (GLBal.FClsID = 2 AND vch.FDeptID = GLBal.FObjID)"
                       " OR (GLBal.FClsID = 3 AND vch.FEmplID = GLBal.FObjID))"
                       " AND (GLBal.FCyID = '*' OR vch.FCyID = GLBal.FCyID))) "));
        }
        parts.push_back(b);
    }

    if (voucherPart) {
        // Tells periodClause whether an account condition will follow. One bound is enough in the
        // detail scope; the general scope needs a named account.
        const bool bounded = s.detail ? !(s.acctFrom.isEmpty() && s.acctTo.isEmpty()) : !s.generalAcct.isEmpty();
        BoundSql c = periodClause(f, QStringLiteral("GLVch.FPeriod"), bounded);
        if (s.detail) {
            if (!s.acctFrom.isEmpty())
                AppendSql(c, QStringLiteral("AND GLVch.FAcctID >= ? "), {s.acctFrom});
            if (!s.acctTo.isEmpty())
                AppendSql(c, QStringLiteral("AND GLVch.FAcctID <= ? "), {s.acctTo});
        } else if (!s.generalAcct.isEmpty()) {
            // Compares the leading characters, so vouchers on lower accounts count for the named
            // one: 1002 has length 4 and matches 100201. The length is bound before the code, as
            // the placeholders demand.
            AppendSql(c, QStringLiteral("AND substr(GLVch.FAcctID, 1, ?) = ? "),
                      {Value(int(s.generalAcct.size())), s.generalAcct});
        }
        // Next to the balance part the vouchers need to add only what is not posted, and a NULL
        // mark counts as not posted. Without the balance part, posted entries are required unless
        // unposted ones are included, and then no test on the mark is made.
        if (balancePart)
            AppendSql(c, QStringLiteral(" AND COALESCE(GLVch.FPosted, 0) = 0 "));
        else if (!f.includeUnposted)
            AppendSql(c, QStringLiteral(" AND GLVch.FPosted <> 0 "));
        AppendSql(c, AccountRightsClause(db, QStringLiteral("GLVch.FAcctID")));
        if (cy != QLatin1String("*"))
            AppendSql(c, QStringLiteral(" AND GLVch.FCyID = ? "), {cy});
        // The user's condition goes in unchanged with its parameters, so it must start with its
        // own AND and fit a query over GLVch.
        AppendSql(c, f.condition);
        AppendSql(c, QStringLiteral(" AND NOT COALESCE(GLVch.FDeleted, 0) "));
        if (s.detail && s.withItem) {
            // Each class gets its own SELECT because the column holding the item depends on the
            // class. A chosen class that GLCls doesn't have yields no SELECT at all.
            std::vector<std::int32_t> classes;
            auto q = db.prepare(s.clsId > 0 ? QStringLiteral("SELECT FClsID FROM GLCls WHERE FClsID = ?")
                                            : QStringLiteral("SELECT FClsID FROM GLCls WHERE FClsID <> 0"));
            if (!q)
                return q.error();
            if (s.clsId > 0)
                q->bind(1, s.clsId);
            if (auto r = q->forEach([&] { classes.push_back(std::int32_t(q->getInt(0))); }); !r)
                return r.error();
            for (std::int32_t cls : classes) {
                BoundSql v;
                if (const ItemColumn* fixed = fixedClass(cls)) {
                    AppendSql(v, QStringLiteral("SELECT DISTINCT GLVch.FAcctID AS FAcctID, %1 AS FClsID1, "
                                                "COALESCE(GLVch.%2, '*') AS FObjID1 FROM GLVch")
                                     .arg(cls)
                                     .arg(QString::fromLatin1(fixed->vchColumn)));
                } else {
                    AppendSql(v, QStringLiteral("SELECT DISTINCT GLVch.FAcctID AS FAcctID, COALESCE(GLVch.FClsID, 0) "
                                                "AS FClsID1, COALESCE(GLVch.FObjID, '*') AS FObjID1 FROM GLVch"));
                }
                // The shared conditions in c are copied into each SELECT along with their values.
                // They follow the FROM directly, since c opens with the WHERE.
                AppendSql(v, c);
                AppendSql(v, SubLedgerItemClause(cls, s.objFrom, s.objTo));
                // Limits the class to accounts set up for it, by flag for classes 1 to 3 and by
                // the account's own class for the rest. An entry that merely mentions an item
                // doesn't open an item page on another account.
                if (const ItemColumn* fixed = fixedClass(cls))
                    AppendSql(v, QStringLiteral(" AND GLVch.FAcctID IN (SELECT FAcctID FROM GLAcct WHERE %1 <> 0)")
                                     .arg(QString::fromLatin1(fixed->acctFlag)));
                else
                    AppendSql(v,
                              QStringLiteral(" AND GLVch.FAcctID IN (SELECT FAcctID FROM GLAcct WHERE FClsID = ?)"),
                              {Value(cls)});
                parts.push_back(v);
            }
        } else {
            BoundSql v;
            // The general scope cuts voucher accounts to the length of the page account. With
            // length 4, entries on 100201 and 100202 both become 1002, and DISTINCT leaves one
            // page.
            if (s.detail)
                AppendSql(v, QStringLiteral("SELECT DISTINCT GLVch.FAcctID AS FAcctID, 0 AS FClsID1, '*' AS FObjID1 "
                                            "FROM GLVch"));
            else
                AppendSql(v, QStringLiteral("SELECT DISTINCT substr(GLVch.FAcctID, 1, %1) AS FAcctID, 0 AS FClsID1, "
                                            "'*' AS FObjID1 FROM GLVch")
                                 .arg(s.generalAcct.isEmpty() ? len1 : int(s.generalAcct.size())));
            AppendSql(v, c);
            parts.push_back(v);
        }
    }

    std::vector<LedgerPage> pages;
    // There can be nothing to query when only vouchers count and no class was found; an empty FROM
    // () would not be valid SQL.
    if (!parts.empty()) {
        BoundSql all{QStringLiteral("SELECT FAcctID, FClsID1, FObjID1 FROM ("), {}};
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // UNION, not UNION ALL, so a page found in both balances and vouchers, or through two
            // SELECTs, is listed once.
            if (i > 0)
                AppendSql(all, QStringLiteral(" UNION "));
            AppendSql(all, parts[i]);
        }
        AppendSql(all, s.withItem ? QStringLiteral(") AS t ORDER BY FAcctID, FClsID1, FObjID1")
                                  : QStringLiteral(") AS t ORDER BY FAcctID"));
        auto q = db.prepare(all.sql);
        if (!q)
            return q.error();
        q->bindAll(all.params);
        auto read = q->forEach([&] {
            pages.push_back({q->getText(0), std::int32_t(q->isNull(1) ? 0 : q->getInt(1)),
                             q->isNull(2) ? QStringLiteral("*") : q->getText(2)});
        });
        if (!read)
            return read.error();
    }

    // What the zero balance rows would add: only where the balance part is
    // built and its filters would let an all-zero row through.
    if (balancePart && !f.onlyWithMovement && !f.movementAndBalance && (f.includeUnposted || showZero)) {
        // Item pages are requested only when zero rows are to be shown. When merely unposted
        // vouchers brought us here, the accounts' own pages are enough.
        auto more = candidatePages(db, s, showZero);
        if (!more)
            return more.error();
        // Account, then class, then item, ignoring case. The sort, the search and the final order
        // all use this one comparison; binary_search would miss pages if the list were sorted by
        // another.
        const auto less = [](const LedgerPage& a, const LedgerPage& b) {
            const int c = a.acctId.compare(b.acctId, Qt::CaseInsensitive);
            if (c != 0)
                return c < 0;
            if (a.clsId != b.clsId)
                return a.clsId < b.clsId;
            return a.objId.compare(b.objId, Qt::CaseInsensitive) < 0;
        };
        // The search runs on a sorted copy because pages grows during the loop, and its SQL order
        // may differ from this comparison.
        std::vector<LedgerPage> listed = pages;
        std::sort(listed.begin(), listed.end(), less);
        for (const LedgerPage& p : *more) {
            if (!showZero && p.clsId != 0)
                continue;
            if (!std::binary_search(listed.begin(), listed.end(), p, less))
                pages.push_back(p);
        }
        std::stable_sort(pages.begin(), pages.end(), less);
    }
    return pages;
}

}  // namespace qb::books
