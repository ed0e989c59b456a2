/*
 * Builds the distribution table of one pay period in memory, without writing anything. Three
 * counts first decide whether there is a table at all. Then the mapping rows, the item columns and
 * the summed amounts are read into lookups that share one (category, item) key, and a last pass
 * over the categories joins them into rows and adds up the totals. A failed query ends the read at
 * once and its error goes back to the caller.
 */
#include "payroll/distribution/pay_distribution_report.h"

#include "db/account_codes.h"
#include "platform/sql/db.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The category fills the high 32 bits and the item the low 32, so category 2 with item 5 gives 2 *
// 4294967296 + 5 = 8589934597. The quint32 cast keeps a negative item id from spreading its sign
// bits over the category half.
qint64 Key(int category, int item) {
    return (qint64(category) << 32) | quint32(item);
}

}  // namespace

QString DistributionReportRefusal(DistributionReport::State state) {
    switch (state) {
    case DistributionReport::State::NoMapping:
        return u("您还没有对工资费用进行分配，不能输出工资费用分配表。");
    case DistributionReport::State::NoItems:
        return u("您还没有设置工资项目，不能输出工资费用分配表。");
    case DistributionReport::State::NoCategories:
        return u("您还没有设置职员类别，不能输出工资费用分配表。");
    case DistributionReport::State::Ok:
        break;
    }
    return QString();
}

Result<DistributionReport> ReadDistributionReport(Db& db, int period,
                                                  const std::function<void(int done, int steps)>& progress) {
    DistributionReport report;
    // Runs a query that yields one number; a database error is handed on rather than counted as 0,
    // which would look like a missing setup.
    auto count = [&](const char* sql) -> Result<std::int64_t> {
        auto v = db.scalar(QString::fromUtf8(sql));
        if (!v)
            return v.error();
        return v->toInt();
    };
    auto mapping = count("SELECT count(*) FROM PADistribute");
    if (!mapping)
        return mapping.error();
    // The order of the three checks decides which refusal is shown: a set with neither mapping
    // rows nor items reports NoMapping. A refused report returns with its lists still empty.
    if (*mapping == 0) {
        report.state = DistributionReport::State::NoMapping;
        return report;
    }
    auto items = count("SELECT count(*) FROM PAItem WHERE coalesce(FIsPayrollData, 0) <> 0 AND coalesce(FDeleted, 0) = 0");
    if (!items)
        return items.error();
    if (*items == 0) {
        report.state = DistributionReport::State::NoItems;
        return report;
    }
    auto groups = count("SELECT count(*) FROM GLEmpGroup");
    if (!groups)
        return groups.error();
    if (*groups == 0) {
        report.state = DistributionReport::State::NoCategories;
        return report;
    }

    // The mapping rows.
    QHash<qint64, DistributionReportCell> mapped;
    QSet<int> mappedItems;
    {
        auto q = db.prepare(QStringLiteral("SELECT FEmpGroupID, FPAItemID, coalesce(FDebitAcctID, ''), "
                                           "coalesce(FDebitClsID, 0), coalesce(FDebitObjID, '') FROM PADistribute"));
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] {
                DistributionReportCell c;
                c.mapped = true;
                const QString account = q->getText(2), item = q->getText(4);
                const int cls = int(q->getInt(3));
                // An item of blanks counts as none: account 5502 with item 01 gives 5502-01, with
                // a blank item just 5502.
                c.code = item.trimmed().isEmpty() ? account : account + QLatin1Char('-') + item;
                c.name = db::AccountFullName(db, account, cls, item, false, false);
                mapped.insert(Key(int(q->getInt(0)), int(q->getInt(1))), c);
                mappedItems.insert(int(q->getInt(1)));
            });
            !r)
            return r.error();
    }
    {
        auto q = db.prepare(QStringLiteral("SELECT FItemID, coalesce(FItemName, '') FROM PAItem WHERE "
                                           "coalesce(FIsPayrollData, 0) <> 0 AND coalesce(FDeleted, 0) = 0 "
                                           "ORDER BY FSNO, FItemID"));
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] {
                // Items without a mapping row get no column, so n below can be smaller than the
                // item count taken above.
                if (mappedItems.contains(int(q->getInt(0))))
                    report.items.push_back({int(q->getInt(0)), q->getText(1)});
            });
            !r)
            return r.error();
    }
    const int n = int(report.items.size());
    // The limits are inclusive: 20 columns still give kind 1, 21 give kind 2 and 31 give kind 3.
    report.kind = n <= 20 ? 1 : n <= 30 ? 2 : 3;

    // The sums of every mapped (category, item) at once.
    QHash<qint64, Money> sums;
    {
        // The inner joins drop deleted employees and leave no row for a pair without values; such
        // a pair later takes the default Money from the lookup.
        auto q = db.prepare(QStringLiteral(
            "SELECT d.FEmpGroupID, d.FPAItemID, sum(p.FData) FROM PADistribute d "
            "JOIN GLEmp e ON e.FEmpGroup = d.FEmpGroupID "
            "JOIN GLObj o ON o.FClsID = e.FClsID AND o.FObjID = e.FObjID AND coalesce(o.FDeleted, 0) = 0 "
            "JOIN PAData p ON p.FPeriod = ? AND p.FClsID = e.FClsID AND p.FEmpID = e.FObjID AND p.FItemID = d.FPAItemID "
            "WHERE d.FEmpGroupID <> 0 GROUP BY d.FEmpGroupID, d.FPAItemID"));
        if (!q)
            return q.error();
        q->bind(1, period);
        if (auto r = q->forEach([&] { sums.insert(Key(int(q->getInt(0)), int(q->getInt(1))), q->getMoney(2)); }); !r)
            return r.error();
    }
    report.itemTotals.assign(std::size_t(n), Money());
    // One group is taken off for category 0, which gets no row. With 4 groups and 12 payroll items
    // there are 36 steps, and each category adds 12, however many columns are shown.
    const int steps = int(std::max<std::int64_t>(0, *groups - 1) * *items);
    int done = 0;
    if (progress)
        progress(0, steps);
    auto q = db.prepare(QStringLiteral("SELECT FEmpGroupID, coalesce(FEmpGroupName, '') FROM GLEmpGroup "
                                       "WHERE FEmpGroupID <> 0 ORDER BY FEmpGroupID"));
    if (!q)
        return q.error();
    if (auto r = q->forEach([&] {
            const int category = int(q->getInt(0));
            DistributionReportRow row;
            row.category = q->getText(1);
            for (int i = 0; i < n; ++i) {
                const qint64 k = Key(category, report.items[std::size_t(i)].id);
                DistributionReportCell c = mapped.value(k);
                // An unmapped pair stays a default cell but is still added, because cells[i] must
                // line up with items[i] and itemTotals[i].
                if (c.mapped) {
                    c.amount = sums.value(k);
                    row.total += c.amount;
                    report.itemTotals[std::size_t(i)] += c.amount;
                }
                row.cells.push_back(c);
            }
            report.total += row.total;
            report.rows.push_back(std::move(row));
            done += int(*items);
            // Without a stored category 0 the rows would count one category more than steps allows
            // for, so done is capped.
            if (progress)
                progress(std::min(done, steps), steps);
        });
        !r)
        return r.error();
    return report;
}

}  // namespace qb::payroll
