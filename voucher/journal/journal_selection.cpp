/*
 * Turns the voucher filter into a stored list of vouchers in GLVchFilter and reads that list back
 * for display. A journal first takes a key with ReserveJournalKey; SelectJournalVouchers then
 * replaces the vouchers under that key, the display functions join them to GLVch, and
 * ReleaseJournalKey gives the key up. A selection finds candidates in SQL, drops those that a
 * negative condition or an account right rules out, and only then writes. The reservation row
 * shares the table with the vouchers and is told apart by its period.
 */
#include "voucher/journal/journal_selection.h"

#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"

#include <QHash>
#include <algorithm>
#include <optional>

namespace qb::voucher {

namespace {

using basedata::BoundSql;

// The reservation row of a key carries this period, which no voucher has.
constexpr int kReservationPeriod = -1;

struct Candidate {
    int period;
    QString group;
    int number;
};

// Both named orders end in group, number and entry, so vouchers with the same date and serial
// number, or groups with the same FOrder, do not mix their entries.
QString DisplayOrder(int sortOrder) {
    switch (sortOrder) {
    case SortOrder::ByDateAndSerial:
        return QStringLiteral(" ORDER BY GLVch.FPeriod, GLVch.FDate, GLVch.FSerialNum, GLVch.FGroup, GLVch.FNum, "
                              "GLVch.FEntryID");
    case SortOrder::ByGroupAndNumber:
        return QStringLiteral(" ORDER BY GLVch.FPeriod, GLVchGroup.FOrder, GLVch.FGroup, GLVch.FNum, GLVch.FEntryID");
    default:
        // No order asked: the order of selection, a voucher's entries together.
        return QStringLiteral(" ORDER BY GLVchFilter.rowid, GLVch.FEntryID");
    }
}

// The LEFT JOIN keeps vouchers whose group has no GLVchGroup row. The INNER JOIN drops the
// reservation row, which matches no voucher, and vouchers deleted since the selection. The text
// ends inside its WHERE so that callers can append further AND terms, and its only parameter is
// the key.
const QString kDisplayFrom = QStringLiteral(
    " FROM (GLVchFilter LEFT JOIN GLVchGroup ON GLVchFilter.FGroup = GLVchGroup.FGroup)"
    " INNER JOIN GLVch ON GLVchFilter.FNum = GLVch.FNum AND GLVchFilter.FGroup = GLVch.FGroup"
    " AND GLVchFilter.FPeriod = GLVch.FPeriod WHERE GLVchFilter.FUID = ?");

}  // namespace

// Conditions are tested on single entries, so a voucher with three matching entries would come up
// three times without DISTINCT. The parameters must be appended in the order their clauses appear
// in the text: the condition group's first, then the preparer's.
BoundSql SelectionQuery(const JournalOptions& options, const std::vector<QueryField>& fields) {
    BoundSql q;
    q.sql = QStringLiteral("SELECT DISTINCT GLVch.FPeriod, GLVch.FGroup, GLVch.FNum FROM GLVch WHERE (");
    switch (options.post) {
    case PostFilter::Posted: q.sql += QStringLiteral("coalesce(GLVch.FPosted, 0) <> 0"); break;
    // A condition that is always true, so that the AND clauses that follow have something to
    // attach to.
    case PostFilter::All: q.sql += QStringLiteral("1 = 1"); break;
    default: q.sql += QStringLiteral("coalesce(GLVch.FPosted, 0) = 0"); break;
    }
    if (options.check == CheckFilter::Checked)
        q.sql += QStringLiteral(" AND (GLVch.FChecker IS NOT NULL AND GLVch.FChecker <> '')");
    else if (options.check == CheckFilter::Unchecked)
        q.sql += QStringLiteral(" AND (GLVch.FChecker IS NULL OR GLVch.FChecker = '')");
    const BoundSql group = ConditionGroup(options.conditions, fields);
    q.sql += group.sql + QStringLiteral(")");
    q.params = group.params;
    const admin::SqlCondition preparer = admin::PreparerFilterClause(QStringLiteral("GLVch"));
    q.sql += preparer.sql;
    q.params.insert(q.params.end(), preparer.params.begin(), preparer.params.end());
    // This order carries through to the insertion into GLVchFilter, and so to the rowid order that
    // DisplayOrder falls back on.
    q.sql += QStringLiteral(" ORDER BY GLVch.FPeriod, GLVch.FGroup, GLVch.FNum");
    return q;
}

// Runs in three phases: read all candidates, judge each, then replace the key's stored list in one
// transaction. The writing comes last, so an error while reading entries leaves the former list in
// place.
Result<SelectionOutcome> SelectJournalVouchers(Db& db, std::int32_t key, const JournalOptions& options,
                                               const std::vector<QueryField>& fields,
                                               const std::function<bool()>& escape,
                                               const std::function<void(int, int)>& progress) {
    // Spares the reservation row, so the key stays taken while its list is replaced.
    const auto clear = [&] {
        return db.exec(QStringLiteral("DELETE FROM GLVchFilter WHERE FUID = ? AND FPeriod <> ?"),
                       {key, kReservationPeriod});
    };
    const BoundSql select = SelectionQuery(options, fields);
    std::vector<Candidate> candidates;
    {
        auto q = db.prepare(select.sql);
        Result<void> read = q ? Result<void>() : Result<void>(q.error());
        if (q) {
            q->bindAll(select.params);
            read = q->forEach([&] { candidates.push_back({int(q->getInt(0)), q->getText(1), int(q->getInt(2))}); });
        }
        if (!read) {
            // Only a statement the engine cannot take is the query's fault;
            // a lock or a damaged file is the database's.
            constexpr int kSqliteError = 1;  // SQLITE_ERROR: syntax, unknown name, misuse of a value
            // SQLite keeps the primary code in the low byte of an extended one, hence the mask:
            // OtherBase + 1 and OtherBase + 257 both reduce to 1 and count as a refused query,
            // while OtherBase + 5 is returned unchanged.
            const int code = read.error().code;
            if (code < DbErrc::OtherBase || ((code - DbErrc::OtherBase) & 0xff) != kSqliteError)
                return read.error();
            (void)clear();
            // A refused query ends with the key's former vouchers removed, so the journal does not
            // go on showing the result of an earlier filter.
            return Error{kSelectionRefused, read.error().text};
        }
    }

    // The query has let a voucher in if one entry fits. With 不等于 1001, a voucher with entries on
    // 1001 and 2001 gets in through 2001, and only this second check finds the 1001.
    const std::vector<FilterCondition> negative = NegativeRows(options.conditions, fields);
    const bool rights = admin::AcctRightsOn;
    // Only the columns the negative rows and the account rights look at.
    const QStringList columns = EntryColumnsOf(negative, fields, rights);
    const EntryFactReader reader(columns);
    // The constant keeps the SELECT valid when no column is wanted; it still takes up one result
    // position, which k below allows for.
    const QString selected = columns.isEmpty() ? QStringLiteral("1") : columns.join(QLatin1String(", "));
    // Remembers the answer for each account code during this run, since many entries share the
    // same few accounts.
    QHash<QString, bool> accountRight;
    // True when the entry makes its voucher fail.
    const auto contradicts = [&](const Query& q) {
        EntryFacts f;
        reader.read(q, f);
        for (const FilterCondition& row : negative)
            if (EntryContradicts(row, fields[size_t(row.field)], f))
                return true;
        // One entry on an account the user has no right to is enough to rule out the whole
        // voucher.
        if (rights) {
            auto it = accountRight.find(f.FAcctID);
            if (it == accountRight.end())
                it = accountRight.insert(f.FAcctID, admin::HasAccountRight(f.FAcctID));
            if (!*it)
                return true;
        }
        return false;
    };
    // A voucher passes when it has an entry and none contradicts.  Many
    // vouchers are judged in one pass over the entries of their periods;
    // a few, each by its own entries.
    constexpr std::size_t kOnePassFrom = 64;
    // Stays empty unless the single pass runs, and passes relies on that to tell which way the
    // vouchers were judged.
    std::vector<char> judged;  // per candidate, from the one pass
    std::optional<Query> entries;
    if ((!negative.empty() || rights) && candidates.size() >= kOnePassFrom) {
        // By period and number; the group told apart by its text.
        QMultiHash<qint64, int> byKey;
        // Period in the upper half, number in the lower: period 3, number 7 gives 12884901895. The
        // mask stops the sign bits of a negative number from spilling into the period. Vouchers of
        // different groups can share a key, hence the multi-hash.
        const auto keyOf = [](qint64 period, qint64 number) { return (period << 32) ^ (number & 0xffffffff); };
        int first = candidates.front().period, last = first;
        for (int i = 0; i < int(candidates.size()); ++i) {
            const Candidate& c = candidates[size_t(i)];
            byKey.insert(keyOf(c.period, c.number), i);
            first = std::min(first, c.period);
            last = std::max(last, c.period);
        }
        // Position of FPeriod, after the selected columns; FGroup and FNum follow at k + 1 and k +
        // 2. With two columns selected they are at 2, 3 and 4.
        const int k = int(columns.isEmpty() ? 1 : columns.size());
        // In the order of the unique key, so that a voucher's entries come
        // together: its candidate is looked up once per voucher, not once
        // per entry.
        auto q = db.prepare(QStringLiteral("SELECT %1, FPeriod, FGroup, FNum FROM GLVch WHERE FPeriod BETWEEN ? AND ? "
                                           "ORDER BY FPeriod, FGroup, FNum, FEntryID")
                                .arg(selected));
        if (!q)
            return q.error();
        q->bindAll({first, last});
        std::vector<char> any(candidates.size(), 0), failed(candidates.size(), 0);
        // Forces the lookup on the first entry, whose voucher might otherwise equal the initial
        // zeros and empty group.
        bool started = false;
        qint64 period = 0, number = 0;
        QByteArray group;
        int index = -1;  // the candidate of the voucher being read
        auto walked = q->forEach([&] {
            const qint64 p = q->getInt(k), n = q->getInt(k + 2);
            const QByteArrayView g = q->getUtf8(k + 1);
            // Compares the group as raw UTF-8, so a QString is made only when the voucher changes.
            // The bytes are copied into group because g is a view of the current row only.
            if (!started || p != period || n != number || QByteArrayView(group) != g) {
                started = true;
                period = p, number = n, group = g.toByteArray();
                index = -1;
                const qint64 key = keyOf(p, n);
                const QString text = QString::fromUtf8(group);
                for (auto it = byKey.constFind(key); it != byKey.constEnd() && it.key() == key; ++it)
                    if (candidates[size_t(*it)].group == text) {
                        index = *it;
                        break;
                    }
            }
            // Skips entries of vouchers in the period range that are no candidates, and the
            // remaining entries of one that has already failed.
            if (index < 0 || failed[size_t(index)])
                return;
            any[size_t(index)] = 1;
            if (contradicts(*q))
                failed[size_t(index)] = 1;
        });
        if (!walked)
            return walked.error();
        judged.resize(candidates.size());
        // A candidate whose entries were not met in the pass, for instance because it was deleted
        // in the meantime, does not pass.
        for (std::size_t i = 0; i < candidates.size(); ++i)
            judged[i] = any[i] && !failed[i];
    } else if (!negative.empty() || rights) {
        auto q = db.prepare(QStringLiteral("SELECT %1 FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? "
                                           "ORDER BY FEntryID")
                                .arg(selected));
        if (!q)
            return q.error();
        entries.emplace(std::move(*q));
    }
    // Takes the result of the single pass if there is one, accepts every candidate when there was
    // nothing to check, and otherwise reads the voucher's own entries with the shared statement.
    const auto passes = [&](std::size_t i) -> bool {
        if (!judged.empty())
            return judged[i];
        if (!entries)
            return true;
        const Candidate& c = candidates[i];
        Query& e = *entries;
        e.reset();
        e.bindAll({c.period, c.group, c.number});
        bool failed = false;
        bool any = false;
        auto walked = e.forEach([&] {
            if (failed)
                return;
            any = true;
            failed = contradicts(e);
        });
        return walked.ok() && any && !failed;
    };

    SelectionOutcome outcome;
    // Points into candidates, which must not grow or be reordered from here on.
    std::vector<const Candidate*> chosen;
    chosen.reserve(candidates.size());
    const int total = int(candidates.size());
    // The bar first: it begins the run, and an Escape counts from there.
    if (progress)
        progress(0, total);
    for (int i = 0; i < total; ++i) {
        // Escape stops the judging but not the storing: the vouchers accepted so far still replace
        // the old list, and the outcome is marked as cancelled.
        if (escape && escape()) {
            outcome.cancelled = true;
            break;
        }
        if (passes(size_t(i)))
            chosen.push_back(&candidates[size_t(i)]);
        // Reports on every 256th voucher and on the last one; for 600 vouchers that is 1, 257, 513
        // and 600.
        if (progress && (i % 256 == 0 || i + 1 == total))
            progress(i + 1, total);
    }
    // Resets the optional, not the query: the statement is destroyed, so this read is closed
    // before the write transaction begins.
    entries.reset();

    // The deletion and the insertions take effect together at the commit, so another reader does
    // not see a half-filled list.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto r = clear(); !r)
        return r.error();
    {
        auto ins = db.prepare(
            QStringLiteral("INSERT OR IGNORE INTO GLVchFilter (FUID, FPeriod, FGroup, FNum) VALUES (?, ?, ?, ?)"));
        if (!ins)
            return ins.error();
        // Inserts in candidate order, which gives rising rowids and so the default display order.
        for (const Candidate* c : chosen) {
            ins->reset();
            ins->bindAll({key, c->period, c->group, c->number});
            if (auto r = ins->exec(); !r)
                return r.error();
        }
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    outcome.vouchers = int(chosen.size());
    return outcome;
}

// Lets the insert itself decide whether a key is free: all reservation rows differ only in FUID,
// so a taken key fails as a duplicate and the next is tried. With 5 and 6 taken, a start of 5
// returns 7. Since there is no separate check beforehand, two sessions cannot get the same key.
// Any other error ends the search.
Result<std::int32_t> ReserveJournalKey(Db& db, std::int32_t start) {
    for (std::int32_t key = start < 0 ? 0 : start;; ++key) {
        auto r = db.exec(QStringLiteral("INSERT INTO GLVchFilter (FUID, FPeriod, FGroup, FNum) VALUES (?, ?, '', -1)"),
                         {key, kReservationPeriod});
        if (r)
            return key;
        if (r.error().code != DbErrc::DuplicateKey)
            return r.error();
    }
}

// Has no period condition, unlike the clearing in a selection, so the reservation goes too and the
// key is free for others.
void ReleaseJournalKey(Db& db, std::int32_t key) {
    (void)db.exec(QStringLiteral("DELETE FROM GLVchFilter WHERE FUID = ?"), {key});
}

Result<std::vector<JournalRow>> JournalDisplayRows(Db& db, std::int32_t key, int sortOrder, int limit) {
    auto q = db.prepare(QStringLiteral("SELECT GLVch.FID, GLVch.FEntryID") + kDisplayFrom + DisplayOrder(sortOrder));
    if (!q)
        return q.error();
    q->bind(1, key);
    std::vector<JournalRow> rows;
    while (true) {
        auto more = q->next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        rows.push_back({q->getInt(0), std::int32_t(q->getInt(1))});
        // Stops one row past the limit, so the caller can tell a full list from a cut one: with a
        // limit of 100, a result of 101 rows means there were more than 100.
        if (int(rows.size()) > limit)
            break;
    }
    return rows;
}

// Counts the stored list without joining GLVch, so the reservation row has to be excluded by its
// period here. A failed query also gives 0.
int JournalVoucherCount(Db& db, std::int32_t key) {
    auto v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM GLVchFilter WHERE FUID = ? AND FPeriod <> ?"),
                       {key, kReservationPeriod});
    return v && !v->isMissing() ? int(v->toInt()) : 0;
}

std::vector<JournalVoucherKey> JournalVouchers(Db& db, std::int32_t key, int sortOrder) {
    std::vector<JournalVoucherKey> out;
    // Entry 0 stands for its voucher, which yields one row per voucher in the same order as
    // JournalDisplayRows gives for the same sortOrder.
    auto q = db.prepare(QStringLiteral("SELECT GLVch.FPeriod, GLVch.FGroup, GLVch.FNum") + kDisplayFrom +
                        QStringLiteral(" AND GLVch.FEntryID = 0") + DisplayOrder(sortOrder));
    if (!q)
        return out;
    q->bind(1, key);
    (void)q->forEach([&] { out.push_back({int(q->getInt(0)), q->getText(1), int(q->getInt(2))}); });
    return out;
}

}  // namespace qb::voucher
