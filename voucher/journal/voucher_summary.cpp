/*
 * Turns a filter into one WHERE text with its bound values, and every ledger read of the build
 * reuses that text. The per-account sums are collected in memory first, then replace the key's old
 * rows in `temp` inside one transaction. After that commit come the reads behind the caption: the
 * group list, the voucher count and the attachment count. The caption is then worded from those
 * counts, the number span seen during the first read and the filter itself.
 */
#include "voucher/journal/voucher_summary.h"

#include "admin/rights.h"
#include "db/calendar.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <algorithm>
#include <optional>

namespace qb::voucher {

namespace {

// Numbers carry no leading zeros, so 5 March 2003 reads 2003年3月5日.
QString DayText(const QDate& d) {
    return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
}

// The voucher condition and its values, shared by every query of the build.
// Yes/no columns are read through IFNULL: a NULL flag is a cleared one.
struct Condition {
    QString sql;
    Params params;
};

// The question marks are positional, so each block must push its value in the same step as its
// text. A new condition inserted between two others needs its value at the matching place in
// `params`.
Condition BuildCondition(const VoucherSummaryFilter& f) {
    Condition c;
    c.sql = QStringLiteral(" WHERE GLVch.FDate >= ? AND GLVch.FDate <= ?");
    c.params = {f.start, f.end};
    const admin::SqlCondition preparer = admin::PreparerFilterClause(QStringLiteral("GLVch"));
    if (!preparer.sql.isEmpty()) {
        c.sql += QLatin1Char(' ') + preparer.sql;
        c.params.insert(c.params.end(), preparer.params.begin(), preparer.params.end());
    }
    // A group left in the filter has no effect while the set does not use groups.
    if (f.groupsInUse && !f.group.isEmpty()) {
        c.sql += QStringLiteral(" AND GLVch.FGroup = ?");
        c.params.push_back(f.group);
    }
    // Each bound stands alone: start 5 with end 0 gives only FNum >= 5, and bounds below 1 add
    // nothing.
    if (f.startNumber >= 1) {
        c.sql += QStringLiteral(" AND GLVch.FNum >= ?");
        c.params.push_back(f.startNumber);
    }
    if (f.endNumber >= 1) {
        c.sql += QStringLiteral(" AND GLVch.FNum <= ?");
        c.params.push_back(f.endNumber);
    }
    // A range other than these two, such as All, adds no condition, so posted and unposted
    // vouchers both count.
    if (f.range == SummaryRange::Unposted)
        c.sql += QStringLiteral(" AND IFNULL(GLVch.FPosted, 0) = 0");
    else if (f.range == SummaryRange::Posted)
        c.sql += QStringLiteral(" AND IFNULL(GLVch.FPosted, 0) <> 0");
    c.sql += QStringLiteral(" AND IFNULL(GLVch.FDeleted, 0) = 0");
    return c;
}

}  // namespace

QString SummaryDateRangeText(const QDate& start, const QDate& end) {
    QString text = DayText(start);
    // An invalid end date is treated like a one-day range instead of printing broken numbers.
    if (end == start || !end.isValid())
        return text;
    text += QStringLiteral("至");
    // The end date names only what differs from the start, but a change of year always brings the
    // month along, even when both months are the same.
    if (end.year() != start.year())
        text += QStringLiteral("%1年%2月").arg(end.year()).arg(end.month());
    else if (end.month() != start.month())
        text += QStringLiteral("%1月").arg(end.month());
    return text + QStringLiteral("%1日").arg(end.day());
}

// The result of the delete is dropped, so closing a window reports no failure. BuildVoucherSummary
// does its own delete and does not depend on this call.
void ClearVoucherSummary(Db& temp, std::int32_t key) {
    (void)temp.exec(QStringLiteral("DELETE FROM GLVchSum WHERE FUID = ?"), {key});
}

Result<VoucherSummary> BuildVoucherSummary(Db& db, Db& temp, std::int32_t key, const VoucherSummaryFilter& f,
                                           int firstLevelLength) {
    VoucherSummary out;
    out.dateRangeText = SummaryDateRangeText(f.start, f.end);
    const Condition cond = BuildCondition(f);
    const bool excluding = f.offBalanceEnabled && !f.offBalanceIncluded;
    // Off-balance accounts (class 600) are left out by joining the chart.
    const QString from = excluding ? QStringLiteral(" FROM GLVch JOIN GLAcct a ON a.FAcctID = GLVch.FAcctID "
                                                    "AND IFNULL(a.FGroup, 0) <> 600")
                                   : QStringLiteral(" FROM GLVch");
    // The period comparison only decides the wording of the caption; the sums run across periods.
    const int periodStart = db::PeriodOfDate(db, f.start);
    const bool onePeriod = periodStart == db::PeriodOfDate(db, f.end);
    // With the fallback of 4, an account code 10010203 is added up under 1001.
    const int len = firstLevelLength > 0 ? firstLevelLength : 4;

    // One row per first-level code, in code order (the order in which the
    // walk over the entries sorted by account meets them).
    auto sums = db.prepare(QStringLiteral("SELECT substr(GLVch.FAcctID, 1, %1) AS code, "
                                          "SUM(IFNULL(GLVch.FDebit, 0)), SUM(IFNULL(GLVch.FCredit, 0)), "
                                          "MIN(GLVch.FNum), MAX(GLVch.FNum), COUNT(*)")
                               .arg(len) +
                           from + cond.sql +
                           QStringLiteral(" GROUP BY code COLLATE NOCASE ORDER BY code COLLATE NOCASE"));
    if (!sums)
        return sums.error();
    sums->bindAll(cond.params);
    // Prepared once and rebound for each code in the walk below.
    auto name = db.prepare(QStringLiteral("SELECT FAcctName FROM GLAcct WHERE FAcctID = ?"));
    if (!name)
        return name.error();

    struct Row {
        QString code;
        Value name;
        Money debit, credit;
    };
    std::vector<Row> rows;
    int lowest = 0, highest = 0;
    std::int64_t entries = 0;
    auto walked = sums->forEach([&] {
        Row r;
        ReadColumns(*sums, 0, r.code, r.debit, r.credit);
        const int lo = int(sums->getInt(3)), hi = int(sums->getInt(4));
        // An empty `rows` marks the first code, so this must run before the push_back below.
        // Starting from the initial 0 instead would hold `lowest` at 0 for good.
        lowest = rows.empty() ? lo : std::min(lowest, lo);
        highest = rows.empty() ? hi : std::max(highest, hi);
        // Counts ledger entries, not vouchers; later it only tells whether anything matched.
        entries += sums->getInt(5);
        name->reset();
        name->bind(1, r.code);
        auto found = name->next();
        // A code without an account of its own, or a failed lookup, gets a null name and the walk
        // goes on.
        r.name = found && *found ? name->value(0) : Value::null();
        out.totalDebit += r.debit;
        out.totalCredit += r.credit;
        rows.push_back(std::move(r));
    });
    name->reset();
    if (!walked)
        return walked.error();

    {
        // The delete and the inserts belong to one transaction, and the early returns in this
        // block leave it without a commit.
        WriteTransaction tx(temp);
        if (!tx.active())
            return tx.beginError();
        if (auto r = temp.exec(QStringLiteral("DELETE FROM GLVchSum WHERE FUID = ?"), {key}); !r)
            return r.error();
        auto insert = temp.prepare(QStringLiteral(
            "INSERT INTO GLVchSum (FUID, FRID, FAcctID, FAcctName, FDebit, FCredit) VALUES (?, ?, ?, ?, ?, ?)"));
        if (!insert)
            return insert.error();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            insert->reset();
            // The row number is the index in `rows`, so the code order of the query becomes the
            // FRID order.
            insert->bindAll({key, int(i), rows[i].code, rows[i].name, rows[i].debit, rows[i].credit});
            if (auto r = insert->exec(); !r)
                return r.error();
        }
        if (auto r = tx.commit(); !r)
            return r.error();
    }
    out.rows = int(rows.size());

    // The group list: "记:12张(1-12); " per group, "范围" for a blank one.
    QString groups;
    // FEntryID = 0 takes one row for a voucher, so one with five entries counts once.
    auto list = db.prepare(QStringLiteral("SELECT GLVch.FGroup, COUNT(GLVch.FNum), MIN(GLVch.FNum), MAX(GLVch.FNum)") +
                           from + cond.sql +
                           QStringLiteral(" AND GLVch.FEntryID = 0 GROUP BY GLVch.FGroup ORDER BY GLVch.FGroup"));
    if (!list)
        return list.error();
    list->bindAll(cond.params);
    if (auto r = list->forEach([&] {
            const QString g = list->getText(0);
            groups += (g.trimmed().isEmpty() ? QStringLiteral("范围") : g) +
                      QStringLiteral(":%1张(%2-%3); ").arg(list->getInt(1)).arg(list->getInt(2)).arg(list->getInt(3));
        });
        !r)
        return r.error();

    // The period is part of the distinct key: number 5 of the same group in two periods makes two
    // vouchers.
    auto count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT GLVch.FGroup, GLVch.FNum, "
                                          "GLVch.FPeriod") + from + cond.sql + QStringLiteral(")"),
                           cond.params);
    if (!count)
        return count.error();
    // Read from entry 0 alone, so a voucher's attachments are not added once per entry.
    auto attachments = db.scalar(QStringLiteral("SELECT SUM(IFNULL(GLVch.FAttachment, 0))") + from + cond.sql +
                                     QStringLiteral(" AND GLVch.FEntryID = 0"),
                                 cond.params);
    if (!attachments)
        return attachments.error();
    // SUM over no rows gives no number, which is shown as 0.
    const QString counted = QStringLiteral("  共%1张").arg(count->toInt()) +
                            QStringLiteral(" 附件共%1张 ").arg(attachments->isMissing() ? 0 : attachments->toInt());

    const bool single = f.groupsInUse && !f.group.isEmpty();
    // A single span of numbers is worded only for one chosen group within one period. In the other
    // cases with entries, the caption falls back to the group list.
    if (single && onePeriod && entries > 0 && lowest >= 1 && highest >= 1) {
        QString text = f.group + QStringLiteral("字第 %1 号").arg(lowest);
        if (highest != lowest)
            text += QStringLiteral("至 %1 号").arg(highest);
        if (f.range == SummaryRange::Unposted)
            text += QStringLiteral("未过账");
        else if (f.range == SummaryRange::Posted)
            text += QStringLiteral("已过账");
        out.voucherRangeText = text + QStringLiteral("凭证") + counted;
    } else if (entries > 0) {
        out.voucherRangeText = groups + counted;
    } else if (f.range == SummaryRange::Unposted) {
        out.voucherRangeText = QStringLiteral(" (没有指定的未过账凭证)");
    } else if (f.range == SummaryRange::Posted) {
        out.voucherRangeText = QStringLiteral(" (没有指定的已过账凭证)");
    } else {
        out.voucherRangeText = QStringLiteral(" (没有指定的凭证)");
    }
    return out;
}

}  // namespace qb::voucher
