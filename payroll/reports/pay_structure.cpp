/*
 * Splits the staff of one period into groups by age, degree or sex and measures one pay item for
 * each group. build() lays out the groups, then walks the employee query and adds each counted
 * employee to one group and to the running totals. cells(), average() and totalCells() just read
 * that state, so build() must run first. The age-band functions stand outside the class: two of
 * them work on typed text, and AgeBandOf() gives build() the group index of an age.
 */
#include "payroll/reports/pay_structure.h"

#include "db/calendar.h"
#include "payroll/pay_worktables.h"
#include "platform/sql/db.h"

#include <QLocale>
#include <map>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The locale is fixed so that the text does not follow the system settings: 1234.5 gives
// "1,234.50".
QString standard(double v) {
    return QLocale(QLocale::English).toString(v, 'f', 2);
}

}  // namespace

std::vector<AgeBand> DefaultAgeBands() {
    return {{20, u("20岁以下")}, {30, u("20岁至29岁")}, {40, u("30岁至39岁")},
            {50, u("40岁至49岁")}, {60, u("50岁至59岁")}, {0, u("59岁以上")}};
}

// Bound "30" after "20" gives "20至29岁", because the bound itself belongs to the next band.
std::optional<QString> AgeBandTitle(int box, const QString& bound, const QString& previousBound) {
    const QString b = bound.trimmed();
    // "..." in box 0 has no earlier bound to build on, so it falls through to the number check and
    // yields no title.
    if (b == u("...") && box > 0)
        return previousBound.trimmed() + u("岁以上");
    bool ok = false;
    const int n = b.toInt(&ok);
    if (!ok || n < 1 || n > 100)
        return std::nullopt;
    if (box == 0)
        return QString::number(n) + u("岁以下");
    bool prevOk = false;
    (void)previousBound.trimmed().toInt(&prevOk);
    if (!prevOk)
        return std::nullopt;
    return previousBound.trimmed() + u("至") + QString::number(n - 1) + u("岁");
}

std::optional<QString> RefuseAgeBands(const QStringList& bounds, const QStringList& titles, int* box) {
    int previous = 0;
    int bands = 0;
    bool closed = false;
    for (int i = 0; i < bounds.size() && i < 8; ++i) {
        if (titles.value(i).trimmed().isEmpty())
            break;
        ++bands;
        const QString b = bounds.value(i).trimmed();
        if (b == u("...")) {
            closed = true;
            break;
        }
        bool ok = false;
        const int n = b.toInt(&ok);
        // Bounds must rise strictly, since AgeBandOf() takes the first bound above the age. After
        // 30 the message asks for 31 to 100.
        if (!ok || n <= 0 || n > 100 || n <= previous) {
            if (box)
                *box = i;
            return u("请输入一个 ") + QString::number(i == 0 ? 1 : previous + 1) + u(" 至100 的正整数值。");
        }
        previous = n;
    }
    if (box)
        *box = std::max(0, bands - 1);
    // "..." in the first box closes the list but leaves a single band, so it is refused here.
    if (bands < 2)
        return u("请输入年龄分组，必须至少包含两个组，最后一个组的年龄应输入 \"...\"。");
    if (!closed)
        return u("最后一个分组的年龄应输入 \"...\"。");
    return std::nullopt;
}

// With bounds 20, 30, 40, 0 an age of 30 passes the first two and lands in index 2. An empty list
// gives -1, which must not be used as an index.
int AgeBandOf(const std::vector<AgeBand>& bands, int age) {
    for (int i = 0; i + 1 < int(bands.size()); ++i)
        if (bands[size_t(i)].bound > age)
            return i;
    return int(bands.size()) - 1;
}

QString PayStructure::headCaption() const {
    return m_by == By::Age ? u("年龄") : m_by == By::Degree ? u("学历") : u("性别");
}

QString PayStructure::countTitle() const {
    return m_by == By::Age ? u("人员年龄结构") : m_by == By::Degree ? u("人员学历结构") : u("人员性别结构");
}

QString PayStructure::payTitle() const {
    return m_by == By::Age      ? u("分年龄人员工资比较")
           : m_by == By::Degree ? u("分学历人员工资比较")
                                : u("分性别人员工资比较");
}

Result<void> PayStructure::build(Db& db, By by, int payItem, int period, const std::vector<AgeBand>& bands,
                                 const QDate& cutOff) {
    m_by = by;
    m_groups.clear();
    m_total = 0;
    m_totalSum = Money();
    std::map<int, int> degreeRows;  // degree code -> its row
    if (by == By::Age) {
        // Without bands AgeBandOf() would return -1 and index outside m_groups, so the result is
        // no groups and no error.
        if (bands.empty())
            return {};
        for (const AgeBand& b : bands)
            m_groups.push_back({b.title, 0, Money(), std::nullopt, std::nullopt});
    } else if (by == By::Degree) {
        auto q = db.prepare(QStringLiteral("SELECT FDegree, FDegreeName FROM GLDegree ORDER BY FDegree"));
        if (!q)
            return q.error();
        (void)q->forEach([&] {
            // The size before the push is the index of the new row: codes 1, 2, 5 map to rows 0,
            // 1, 2.
            degreeRows[int(q->getInt(0))] = int(m_groups.size());
            m_groups.push_back({q->getText(1), 0, Money(), std::nullopt, std::nullopt});
        });
    } else {
        m_groups.push_back({u("男性"), 0, Money(), std::nullopt, std::nullopt});
        m_groups.push_back({u("女性"), 0, Money(), std::nullopt, std::nullopt});
    }
    const QDate periodStart = PayPeriodStart(db, period);
    const QDate periodEnd = PayPeriodEnd(db, period);
    // The period and item tests sit in the ON clause, so an employee without a pay row still comes
    // back, with column 4 false. In WHERE they would drop that employee from the head count.
    auto q = db.prepare(QStringLiteral(
        "SELECT e.FBirthday, e.FDegree, e.FSex, e.FLeaveDate, d.FItemID IS NOT NULL, d.FData, e.FHireDate FROM "
        "main.GLEmp e JOIN "
        "main.GLObj o ON o.FClsID = 3 AND o.FObjID = e.FObjID AND coalesce(o.FDeleted, 0) = 0 LEFT JOIN main.PAData d "
        "ON d.FPeriod = ? AND d.FClsID = 3 AND d.FEmpID = e.FObjID AND d.FItemID = ? WHERE e.FClsID = 3 AND "
        "coalesce(e.FEmpGroup, 0) <> 0 ORDER BY e.FClsID, e.FObjID"));
    if (!q)
        return q.error();
    q->bindAll({period, payItem});
    auto walk = q->forEach([&] {
        // The staff of the period, whatever the classification: one gone
        // before it or hired after it is in no group.
        const QDate leave = q->isNull(3) ? QDate() : q->getDate(3);
        // Someone who leaves on the first day of the period still counts. A missing date on either
        // side skips the test.
        if (leave.isValid() && periodStart.isValid() && leave < periodStart)
            return;
        const QDate hire = q->isNull(6) ? QDate() : q->getDate(6);
        if (hire.isValid() && periodEnd.isValid() && hire > periodEnd)
            return;
        int group = -1;
        if (by == By::Age) {
            if (q->isNull(0) || !q->getDate(0).isValid())
                return;
            // Age is the difference of the calendar years, whatever the month: born in December
            // 1994 with a cut-off in January 2024 gives 30.
            group = AgeBandOf(bands, cutOff.year() - q->getDate(0).year());
        } else if (by == By::Degree) {
            // The employee's degree is its code (held as text): the row of
            // that code, wherever gaps lie in the codes.
            bool ok = false;
            const int code = q->isNull(1) ? 0 : q->getText(1).trimmed().toInt(&ok);
            const auto row = ok ? degreeRows.find(code) : degreeRows.end();
            if (row == degreeRows.end())
                return;  // no degree, or a code outside the degree list: counts nowhere
            group = row->second;
        } else {
            // The indexes follow the order in which the two groups were pushed above; an unset sex
            // falls into group 1.
            group = !q->isNull(2) && q->getBool(2) ? 0 : 1;
        }
        Group& g = m_groups[size_t(group)];
        // Heads rise before the pay row is looked at, so employees without one weigh in the
        // averages. Those who returned earlier are not in m_total either, which keeps the shares
        // relative to the grouped staff.
        ++g.heads;
        ++m_total;
        if (q->getBool(4)) {
            const Money v = q->getMoney(5);
            g.sum += v;
            m_totalSum += v;
            g.lowest = g.lowest ? std::min(*g.lowest, v) : v;
            g.highest = g.highest ? std::max(*g.highest, v) : v;
        }
    });
    if (!walk)
        return walk.error();
    return {};
}

// Divides by all heads of the group: 3 heads of whom two have 3000 and 6000 average 3000.
double PayStructure::average(int i) const {
    const Group& g = m_groups[size_t(i)];
    return g.heads == 0 ? 0.0 : g.sum.toDouble() / g.heads;
}

QStringList PayStructure::cells(int i) const {
    const Group& g = m_groups[size_t(i)];
    // An empty group leaves its pay cells blank, while a group with heads but no pay rows shows
    // 0.00 in them.
    if (g.heads == 0)
        return {g.title, u("0"), u("0.00"), QString(), QString(), QString()};
    const double share = m_total == 0 ? 0.0 : 100.0 * g.heads / m_total;
    return {g.title,
            QString::number(g.heads),
            QString::number(share, 'f', 2),
            standard(average(i)),
            standard(g.lowest ? g.lowest->toDouble() : 0.0),
            standard(g.highest ? g.highest->toDouble() : 0.0)};
}

QStringList PayStructure::totalCells() const {
    if (m_total == 0)
        return {u("  合  计"), QString(), QString(), QString(), QString(), QString()};
    // A group without pay rows shows 0 as its lowest value but takes no part
    // in the total's (it would pull the total down to 0); its highest value
    // is 0, where every group's starts.
    std::optional<Money> low, high;
    for (const Group& g : m_groups) {
        if (g.heads == 0)
            continue;
        if (g.lowest)
            low = low ? std::min(*low, *g.lowest) : *g.lowest;
        // The 0 shows in the total when the other groups are negative: a highest of -50 beside a
        // group without pay rows gives 0.
        const Money h = g.highest.value_or(Money());
        high = high ? std::max(*high, h) : h;
    }
    // The average is the whole sum over all heads, not the mean of the group averages, which would
    // ignore group sizes.
    return {u("  合  计"),
            QString::number(m_total),
            QString::number(100.0, 'f', 2),
            standard(m_totalSum.toDouble() / m_total),
            standard(low.value_or(Money()).toDouble()),
            standard(high.value_or(Money()).toDouble())};
}

}  // namespace qb::payroll
