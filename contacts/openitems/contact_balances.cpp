/*
 * Sets and clears the written-off flag FDue on voucher lines and opening rows from running
 * balances. One sorted query merges both tables into a stream, which BuildContactBalances cuts
 * into businesses and items by comparing each row with the one before. Each finished business goes
 * to a Marker, which either writes off lines as soon as a balance reaches zero or keeps the "*"
 * lines until the item ends and decides on them there. The Marker must be prepared first, then get
 * the businesses of one item in order, then endItem, as its item state is reset only there.
 * RunAutomaticWriteOff wraps one such run in the key lock and counts the flags before and after.
 */
#include "contacts/openitems/contact_balances.h"

#include "admin/key_lock.h"
#include "common/progress.h"
#include "contacts/openitems/open_item_key.h"
#include "db/glpref.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <optional>
#include <vector>

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// One line of the walk.  Voucher lines of any state are read (the item pass
// clears the flags of every line of its period); only `counts` lines make
// balances, and only they are ever written off.
struct Line {
    bool opening = false;
    // FID for a voucher line, rowid for an opening row; `opening` tells which table it belongs to.
    std::int64_t rid = 0;
    QString date;  // ISO text: compares as the dates do
    std::int64_t serial = 0;
    std::int64_t entry = 0;
    // `bal` is filled only for opening rows; the query gives 0 for voucher lines.
    Money debit, credit, bal;
    bool due = false;
    bool counts = false;    // posted, not deleted, in the period (opening rows: always)
    bool inPeriod = false;  // in the period whatever its state (opening rows: always)
};

struct Cursor {
    ItemKey key;
    QString trans;
};

bool sameBusiness(const Cursor& a, const Cursor& b) {
    return SameItemKey(a.key, b.key) && SameCode(a.trans, b.trans);
}

// The sign picks the form: -3 takes periods 1 to 3, 3 takes period 3 alone. The parameter itself
// must be bound as the positive number in both cases.
QString periodCondition(int period) {
    return period < 0 ? QStringLiteral("(v.FPeriod BETWEEN 1 AND :period)") : QStringLiteral("(v.FPeriod = :period)");
}

// The period is a result column here and no WHERE condition, so lines outside it arrive too, with
// counts and inper 0. The sort must bring together all rows that sameBusiness takes as equal,
// because the walk compares neighbours only; a business split in two would get two separate
// balances. Rows are read by position, so a column added in the middle shifts both the ORDER BY
// numbers and the getters.
QString streamSql(int period) {
    const QString inPeriod = periodCondition(period);
    // The first arg call fills %1 to %9 and leaves %10 to %15 to the second, so the voucher half
    // must use the low numbers and the opening half the high ones.
    return QStringLiteral(
               "SELECT 0 AS src, v.FID, v.FAcctID, %1 AS cls, %2 AS obj, %3 AS cust, %4 AS dept, %5 AS empl, "
               "COALESCE(v.FCyID, '') AS cy, %6 AS trans, v.FDate AS dt, COALESCE(v.FSerialNum, 0) AS ser, "
               "COALESCE(v.FGroup, '') AS grp, COALESCE(v.FNum, 0) AS num, COALESCE(v.FEntryID, 0) AS ent, "
               "%7 AS debit, %8 AS credit, 0 AS bal, COALESCE(v.FDue, 0) AS due, "
               "(COALESCE(v.FPosted, 0) <> 0 AND COALESCE(v.FDeleted, 0) = 0 AND %9) AS counts, %9 AS inper "
               "FROM GLVch v JOIN GLAcct a ON a.FAcctID = v.FAcctID WHERE COALESCE(a.FTrans, 0) <> 0 "
               "UNION ALL "
               "SELECT 1, t.rowid, t.FAcctID, %10, %11, %12, %13, %14, COALESCE(t.FCyID, ''), %15, t.FDate, "
               "COALESCE(t.FSerialNum, 0), '', 0, 0, COALESCE(t.FDebit, 0), COALESCE(t.FCredit, 0), "
               "COALESCE(t.FBal, 0), COALESCE(t.FDue, 0), 1, 1 "
               "FROM GLTrans t JOIN GLAcct a ON a.FAcctID = t.FAcctID WHERE COALESCE(a.FTrans, 0) <> 0 "
               "ORDER BY 3 COLLATE NOCASE, 4, 5 COLLATE NOCASE, 6 COLLATE NOCASE, 7 COLLATE NOCASE, "
               "8 COLLATE NOCASE, 9 COLLATE NOCASE, 10 COLLATE NOCASE, 11, 12, 13, 14, 15")
        .arg(ZeroSql(QStringLiteral("v.FClsID")), StarSql(QStringLiteral("v.FObjID")),
             StarSql(QStringLiteral("v.FCustID")), StarSql(QStringLiteral("v.FDeptID")),
             StarSql(QStringLiteral("v.FEmplID")), StarSql(QStringLiteral("v.FTransID")),
             ItemDebitSql(QStringLiteral("v")), ItemCreditSql(QStringLiteral("v")), inPeriod)
        .arg(ZeroSql(QStringLiteral("t.FClsID")), StarSql(QStringLiteral("t.FObjID")),
             StarSql(QStringLiteral("t.FCustID")), StarSql(QStringLiteral("t.FDeptID")),
             StarSql(QStringLiteral("t.FEmplID")), StarSql(QStringLiteral("t.FTransID")));
}

class Marker {
public:
    // Exactly one of the two ways of working is on: mode 0 marks by running balance unless
    // itemPassOnly is set, and any other call does the item pass.
    Marker(Db& db, int mode, bool itemPassOnly) : m_db(db), m_mode(mode) {
        m_marking = mode == 0 && !itemPassOnly;
        m_itemPass = !m_marking;
    }

    // Must succeed before business() or endItem() is called, since write() dereferences both
    // statements unchecked.
    Result<void> prepare() {
        auto v = m_db.prepare(QStringLiteral("UPDATE GLVch SET FDue = ? WHERE FID = ?"));
        if (!v)
            return v.error();
        m_setVch.emplace(std::move(*v));
        auto t = m_db.prepare(QStringLiteral("UPDATE GLTrans SET FDue = ? WHERE rowid = ?"));
        if (!t)
            return t.error();
        m_setTrans.emplace(std::move(*t));
        return {};
    }

    // One business (item key and business number) in walk order.
    Result<void> business(const Cursor& at, std::vector<Line>& lines) {
        // A flag of its own is needed because a running balance of 0 doesn't mean that no line was
        // seen. Only the first counting line may start from FBal; an opening row coming later adds
        // its debit minus credit like a voucher line.
        bool first = true;
        Money run;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            if (!l.counts)
                continue;
            // Set by a counting line of any business, not only of "*". An item without one is left
            // alone by endItem, even in mode 9.
            m_itemSeen = true;
            if (first) {
                run = l.opening ? l.bal : l.debit - l.credit;
                first = false;
            } else {
                run += l.debit - l.credit;
            }
            // Opening balance 100, then credits of 60 and 40: run goes 100, 40, 0, and the third
            // line writes off all three. A further debit of 30 starts from that 0 and stays open
            // until the balance is 0 again.
            if (m_marking && run.isZero())
                if (auto r = markUpTo(lines, i); !r)
                    return r;
        }
        if (!first && at.trans == QLatin1String("*"))
            m_starBalance = run;
        // Kept rather than handled now, as "*" need not sort last and a later business can still
        // set m_itemSeen.
        if (at.trans == QLatin1String("*")) {
            m_star = std::move(lines);
            lines = {};
        }
        return {};
    }

    // The item's businesses are done: the item pass of its "*" lines.
    Result<void> endItem() {
        // Declared outside the loop so that a failed write ends the loop, yet the item state is
        // still reset before the error is returned.
        Result<void> r;
        if (m_itemPass && m_itemSeen) {
            // Stays zero too when the item has counting lines but none of them under "*"; the set
            // action then finds no line it may set.
            const bool zero = m_starBalance.isZero();
            // For a "*" balance of 50, modes 1 and 2 clear and mode 0 does nothing; for 0, modes 0
            // and 2 set and mode 1 does nothing. An unlisted mode changes no flag.
            int action = 0;  // 1 set, -1 clear
            switch (m_mode) {
            case 0: action = zero ? 1 : 0; break;
            case 1: action = zero ? 0 : -1; break;
            case 2: action = zero ? 1 : -1; break;
            case 9: action = -1; break;
            default: break;
            }
            // A flag is cleared on every line of the period, but set only
            // on the lines the balance was made of.
            if (action != 0)
                for (Line& l : m_star)
                    if (l.inPeriod && l.due != (action > 0) && (action < 0 || l.counts))
                        if (r = write(l, action > 0); !r)
                            break;
        }
        m_itemSeen = false;
        m_starBalance = Money();
        m_star.clear();
        return r;
    }

    bool itemPass() const { return m_itemPass; }

private:
    // Rescans the business from its start at each zero; lines marked at an earlier zero are
    // skipped by their `due`.
    Result<void> markUpTo(std::vector<Line>& lines, std::size_t zero) {
        const Line& z = lines[zero];
        const QString date = z.date;
        const std::int64_t serial = z.serial, entry = z.opening ? 0 : z.entry;
        for (Line& l : lines) {
            if (l.date > date)
                break;  // the walk order is by date first
            // An unposted or voided line is no part of the balance that
            // reached zero: marked now, it would stay hidden once posted.
            if (l.due || !l.counts)
                continue;
            // With a closing voucher line of serial 7, entry 2, a same-day line of serial 6
            // qualifies, as does an opening row of serial 7, but not serial 7, entry 3.
            const bool before = l.date < date || (l.opening ? l.serial <= serial
                                                            : l.serial < serial || (l.serial == serial && l.entry <= entry));
            if (before)
                if (auto r = write(l, true); !r)
                    return r;
        }
        return {};
    }

    Result<void> write(Line& l, bool due) {
        Query& q = l.opening ? *m_setTrans : *m_setVch;
        q.reset();
        q.bind(1, due ? 1 : 0).bind(2, l.rid);
        if (auto r = q.exec(); !r)
            return r.error();
        // Updated only after the write succeeded, so the list in memory matches the table for
        // later passes over the same lines.
        l.due = due;
        return {};
    }

    Db& m_db;
    int m_mode;
    bool m_marking = false;
    bool m_itemPass = false;
    std::optional<Query> m_setVch, m_setTrans;
    bool m_itemSeen = false;  // the item has a line that counts (it is in the item list)
    Money m_starBalance;
    std::vector<Line> m_star;  // the item's lines without business number
};

// Ends the wait state, and the bar if one was shown, on every way out of the function, early error
// returns included.
struct WaitGuard {
    explicit WaitGuard(bool progress) : m_progress(progress) { common::BeginWait(); }
    ~WaitGuard() {
        if (m_progress)
            common::EndProgress();
        common::EndWait();
    }
    bool m_progress;
};

// Joins and filters as streamSql does, so the bar's end equals the number of rows walked; change
// both together. A failed count gives 0, as it serves the display only.
std::int32_t countLines(Db& db) {
    auto n = db.scalar(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM GLVch v JOIN GLAcct a ON a.FAcctID = v.FAcctID WHERE COALESCE(a.FTrans, 0) <> 0) "
        "+ (SELECT COUNT(*) FROM GLTrans t JOIN GLAcct a ON a.FAcctID = t.FAcctID WHERE COALESCE(a.FTrans, 0) <> 0)"));
    return n ? std::int32_t(n->toInt()) : 0;
}

}  // namespace

Result<void> BuildContactBalances(Db& db, int period, int mode, bool itemPassOnly, bool showProgress) {
    WaitGuard wait(showProgress);
    if (showProgress)
        common::BeginProgress(u("处理往来业务资料 "), 0, countLines(db));
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Declared after the transaction, as the reading query is, so on an early return both
    // statements are destroyed before the transaction object.
    Marker marker(db, mode, itemPassOnly);
    if (auto r = marker.prepare(); !r)
        return r;
    // Mode 9 clears without looking at balances, but still walks the lines
    // to find the items and their lines without business number.
    auto q = db.prepare(streamSql(period));
    if (!q)
        return q.error();
    q->bind(QStringLiteral(":base"), BaseCurrencyOf(db));
    q->bind(QStringLiteral(":period"), period < 0 ? -period : period);

    std::vector<Line> lines;
    // `at` names the business whose lines are being collected, `next` the row just read.
    Cursor at, next;
    bool any = false;
    std::int32_t walked = 0;
    auto closeBusiness = [&](bool itemEnds) -> Result<void> {
        if (auto r = marker.business(at, lines); !r)
            return r;
        lines.clear();
        if (itemEnds)
            return marker.endItem();
        return {};
    };
    while (true) {
        auto more = q->next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        next.key.acct = q->getText(2);
        next.key.cls = std::int32_t(q->getInt(3));
        ReadColumns(*q, 4, next.key.obj, next.key.cust, next.key.dept, next.key.empl, next.key.cy);
        next.trans = q->getText(9);
        // The old business must be closed before `at` moves on, since the Marker reads its number
        // from `at`. A new number within the same item closes the business alone; a new item key
        // also ends the item.
        if (any && !sameBusiness(at, next)) {
            if (auto r = closeBusiness(!SameItemKey(at.key, next.key)); !r)
                return r;
        }
        if (!any || !sameBusiness(at, next))
            at = next;
        any = true;
        Line l;
        l.opening = q->getInt(0) == 1;
        l.rid = q->getInt(1);
        l.date = q->getText(10);
        l.serial = q->getInt(11);
        ReadColumns(*q, 14, l.entry, l.debit, l.credit, l.bal);
        l.due = q->getInt(18) != 0;
        l.counts = q->getInt(19) != 0;
        l.inPeriod = q->getInt(20) != 0;
        lines.push_back(std::move(l));
        if (showProgress && ++walked % 200 == 0)
            common::SetProgress(walked);
    }
    // The last business has no following row to close it. With no rows at all the Marker is never
    // called and the commit changes nothing.
    if (any)
        if (auto r = closeBusiness(true); !r)
            return r;
    q->reset();
    return tx.commit();
}

Result<bool> RunAutomaticWriteOff(Db& db, int* writtenOff) {
    admin::KeyLockGuard lock(true);
    if (!lock)
        return false;
    // The marking never clears a mark: the lines it wrote off are the marks
    // it added.
    auto marks = [&db] {
        // Counts over both whole tables, whatever the account or period: 40 flags before and 46
        // after mean 6 lines written off.
        return db.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM GLVch WHERE COALESCE(FDue, 0) <> 0) + "
                                        "(SELECT COUNT(*) FROM GLTrans WHERE COALESCE(FDue, 0) <> 0)"));
    };
    auto before = marks();
    if (!before)
        return before.error();
    const int current = int(db::GetPrefOfDatabase(db, 6).toInt());
    // The negative period takes in everything from period 1 on, and mode 0 without itemPassOnly
    // selects marking.
    if (auto r = BuildContactBalances(db, -current, 0, false, true); !r)
        return r.error();
    if (writtenOff) {
        auto after = marks();
        if (!after)
            return after.error();
        *writtenOff = int(after->toInt() - before->toInt());
    }
    return true;
}

}  // namespace qb::contacts
