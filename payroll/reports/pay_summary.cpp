/*
 * Sums the pay items of a period by one or two employee attributes and lays the result out as
 * display rows. build() reads the keys and columns of the definition, runs one query for the sums
 * and one for the head counts, and joins the two by their pair of key texts while it fills m_rows.
 * cells() and pageEnds() work from the stored rows and settings, so they follow a successful
 * build().
 */
#include "payroll/reports/pay_summary.h"

#include "payroll/pay_worktables.h"
#include "platform/sql/db.h"

#include <map>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A key as text, "*" when empty.
QString keyExpr(const QString& prefix, const QString& field) {
    // Null, empty and blank values share one key. Both queries in build() use this expression, and
    // the head counts are found again by comparing its text, so the two must produce keys the same
    // way.
    return QStringLiteral("coalesce(nullif(trim(CAST(%1%2 AS TEXT)), ''), '*')").arg(prefix, field);
}

}  // namespace

// The positions here, in keyCaptionOf() and in the switch of groupText() mean the same attribute
// and must change together.
QString PaySummary::keyField(int key) {
    static const char* const fields[] = {"FDeptObjID", "FEmpGroup", "FSex", "FDegree", "FDuty"};
    return key >= 0 && key <= 4 ? QString::fromLatin1(fields[key]) : QString();
}

QString PaySummary::keyCaptionOf(int key) {
    static const char* const captions[] = {"部门", "类别", "性别", "文化", "职务"};
    return key >= 0 && key <= 4 ? u(captions[key]) : QString();
}

QString PaySummary::firstCaption() const {
    return keyCaptionOf(m_first);
}

// The second key is stored one higher, with 0 for none: first 0 and second 3 give "部门\性别".
QString PaySummary::keyCaption() const {
    return m_twoLevels ? keyCaptionOf(m_first) + u("\\") + keyCaptionOf(m_second - 1) : keyCaptionOf(m_first);
}

QString PaySummary::groupText(Db& db, int key, const QString& value) const {
    // A code without a name is shown as the code itself, so its sums stay identifiable.
    auto name = [&db](const char* sql, const QString& code) {
        auto v = db.scalar(QString::fromLatin1(sql), {code});
        return v && !v->isMissing() ? v->toText() : code;
    };
    switch (key) {
    case 0:
        return name("SELECT FObjName FROM GLObj WHERE FClsID = 2 AND FObjID = ?", value);
    case 1:
        return name("SELECT FEmpGroupName FROM GLEmpGroup WHERE CAST(FEmpGroupID AS TEXT) = ?", value);
    case 2:
        return value == u("0") || value.compare(u("false"), Qt::CaseInsensitive) == 0 ? u("女性") : u("男性");
    case 3:
        return value == u("*") ? u("无学历者") : name("SELECT FDegreeName FROM GLDegree WHERE CAST(FDegree AS TEXT) = ?", value);
    case 4:
        return value == u("*") ? u("无职务者") : name("SELECT FDutyName FROM GLDuty WHERE CAST(FDuty AS TEXT) = ?", value);
    default:
        return value;
    }
}

// Zero is left blank under the two-decimal switch and written out otherwise.
QString PaySummary::amount(Money m) const {
    return m.isZero() && m_options.twoDecimals ? QString() : m.toString(2);
}

Result<void> PaySummary::build(Db& db, const Options& o) {
    m_options = o;
    m_rows.clear();
    m_first = 0;
    m_second = 0;
    m_pageBreaks = true;
    // The definition's settings sit in a row with a negative FSNO: page breaks, first key and
    // second key, in that order. Without such a row the defaults set above stand.
    if (auto q = db.prepare(QStringLiteral("SELECT FItemType, FItemLen, FPointLen FROM BankPayFile WHERE FSNO < 0 AND "
                                           "FPayItemID = ?"))) {
        q->bind(1, QString::number(o.definition));
        if (q->next().valueOr(false)) {
            m_pageBreaks = q->getInt(0) != 0;
            // Clamping keeps stored values inside the attribute tables, as the keys are used as
            // indexes from here on.
            m_first = std::clamp(int(q->getInt(1)), 0, 4);
            m_second = std::clamp(int(q->getInt(2)), 0, 5);
        }
    }
    // A second key that repeats the first makes one level: first 2 and second 3 both mean FSex.
    m_twoLevels = m_second != 0 && m_second != m_first + 1;
    auto all = ReadReportColumns(db, o.definition);
    if (!all)
        return all.error();
    m_columns.clear();
    for (const PayReportColumn& c : *all)
        if (c.payroll)
            m_columns.push_back(c);
    // keyCaption() reads the keys and m_twoLevels, so the headings can be built only after those
    // are settled.
    m_headings = BuildReportHeadings(db, o.definition, m_columns, {keyCaption(), u("人数")});

    if (auto r = BuildPayrollEmployeeTable(db, false, o.period); !r)
        return r.error();
    const QString f1 = keyField(m_first);
    // With one level the first field fills both key columns, so the queries and the pair lookup
    // need no separate form.
    const QString f2 = m_twoLevels ? keyField(m_second - 1) : f1;

    // The employees the conditions select, pay-item conditions included.
    auto byRows = BuildPayrollFilterSql(db, o.definition, 1);
    if (!byRows)
        return byRows.error();
    // The column carries the period in its name, A3 for period 3. Naming it where it does not
    // exist would make the statement fail, so it is checked first.
    const QString disabled = db.columnExists(QStringLiteral("GLObj"), QStringLiteral("A%1").arg(o.period))
                                 ? QStringLiteral(" AND coalesce(o.A%1, 0) = 0").arg(o.period)
                                 : QString();
    // The order by both keys is what lets the walk below collect a group from neighbouring rows.
    // The filter text goes in with the last arg() call, which replaces its places in one pass, so
    // a percent sign followed by a digit inside it is left alone.
    auto sums = db.prepare(QStringLiteral("SELECT %1, %2, d.FItemID, sum(d.FData) FROM main.GLEmp e JOIN main.GLObj o "
                                          "ON o.FClsID = e.FClsID AND o.FObjID = e.FObjID JOIN main.PAData d ON "
                                          "d.FClsID = e.FClsID AND d.FEmpID = e.FObjID WHERE e.FClsID = 3 AND "
                                          "d.FPeriod = %3%4 AND e.FObjID IN (SELECT PATempEmployee.FObjID FROM %5 AS "
                                          "PATempEmployee%6) GROUP BY 1, 2, 3 ORDER BY 1, 2")
                               .arg(keyExpr(QStringLiteral("e."), f1), keyExpr(QStringLiteral("e."), f2))
                               .arg(o.period)
                               .arg(disabled, PayEmployeeRowsSql(db, o.period), byRows->where));
    if (!sums)
        return sums.error();
    sums->bindAll(byRows->params);
    struct Cell {
        QString k1, k2;
        std::map<int, Money> sums;
    };
    std::vector<Cell> cells;
    auto walk = sums->forEach([&] {
        const QString k1 = sums->getText(0), k2 = sums->getText(1);
        // A change in either key opens a new cell; the rows of one pair differ just by pay item.
        if (cells.empty() || cells.back().k1 != k1 || cells.back().k2 != k2)
            cells.push_back({k1, k2, {}});
        cells.back().sums[int(sums->getInt(2))] += sums->getMoney(3);
    });
    if (!walk)
        return walk.error();

    // Head counts of the payroll employees.
    std::map<std::pair<QString, QString>, std::int64_t> heads;
    // The group condition applies to the heads and not to the sums, so a pair can have money and
    // no count. Its heads then stay unset and print blank.
    auto counts = db.prepare(QStringLiteral("SELECT %1, %2, count(*) FROM temp.PATempEmployee%3 AND "
                                            "coalesce(PATempEmployee.FEmpGroup, 0) <> 0 GROUP BY 1, 2")
                                 .arg(keyExpr(QStringLiteral("PATempEmployee."), f1),
                                      keyExpr(QStringLiteral("PATempEmployee."), f2), byRows->where));
    if (!counts)
        return counts.error();
    counts->bindAll(byRows->params);
    (void)counts->forEach([&] { heads[{counts->getText(0), counts->getText(1)}] = counts->getInt(2); });

    Row total;
    total.kind = RowKind::Total;
    total.caption = u("  总  计");
    total.sums.assign(m_columns.size(), Money());
    // Set to 0 rather than left unset, because the loop adds to it through the optional without a
    // check.
    total.heads = 0;
    int groupRow = -1;
    // Rows come from the sums, so a pair with heads but no pay data gets no row and is missing
    // from the total heads as well.
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& c = cells[i];
        if (m_twoLevels && (i == 0 || cells[i - 1].k1 != c.k1)) {
            Row g;
            g.kind = RowKind::Group;
            g.caption = groupText(db, m_first, c.k1);
            g.groupText = g.caption;
            g.sums.assign(m_columns.size(), Money());
            // The subtotal row is kept by index, since later pushes can move the rows in memory.
            // It starts at zero and fills up as its details follow.
            groupRow = int(m_rows.size());
            m_rows.push_back(g);
        }
        Row r;
        r.kind = RowKind::Detail;
        r.caption = m_twoLevels ? u(" -") + groupText(db, m_second - 1, c.k2) : groupText(db, m_first, c.k1);
        r.groupText = groupText(db, m_first, c.k1);
        auto h = heads.find({c.k1, c.k2});
        if (h != heads.end())
            r.heads = h->second;
        for (const PayReportColumn& col : m_columns) {
            auto s = c.sums.find(col.id);
            Money m = s == c.sums.end() ? Money() : s->second;
            // Under the two-decimal switch sums add as shown.
            if (m_options.twoDecimals)
                m = *Money::parse(m.toString(2));
            r.sums.push_back(m);
        }
        // The totals add the values already reduced to two decimals: two amounts of 1.004 make
        // 2.00, not 2.008.
        for (size_t k = 0; k < m_columns.size(); ++k) {
            total.sums[k] += r.sums[k];
            if (groupRow >= 0)
                m_rows[size_t(groupRow)].sums[k] += r.sums[k];
        }
        if (r.heads) {
            *total.heads += *r.heads;
            if (groupRow >= 0) {
                Row& g = m_rows[size_t(groupRow)];
                g.heads = g.heads.value_or(0) + *r.heads;
            }
        }
        m_rows.push_back(r);
    }
    // Two levels cannot end with one row, as a group row comes with at least one detail.
    if (m_rows.size() == 1 && !m_twoLevels) {
        // One group: it is the total.
        m_rows[0].kind = RowKind::Total;
        if (m_headings.twoRows())
            m_rows[0].caption = total.caption;
        return {};
    }
    if (m_rows.empty() && !m_headings.twoRows())
        total.caption.clear();
    m_rows.push_back(total);
    return {};
}

QStringList PaySummary::cells(int i) const {
    const Row& r = m_rows[size_t(i)];
    QStringList out;
    out << r.caption << (r.heads ? QString::number(*r.heads) : QString());
    for (Money m : r.sums)
        out << amount(m);
    return out;
}

// Rows Group, Detail, Detail, Group, Detail, Total give 3 and 5, so the grand total starts a page
// of its own. The scan begins at 1 because nothing precedes the first group.
std::vector<int> PaySummary::pageEnds() const {
    std::vector<int> out;
    if (!m_twoLevels || !m_pageBreaks)
        return out;
    for (int i = 1; i < int(m_rows.size()); ++i)
        if (m_rows[size_t(i)].kind != RowKind::Detail)
            out.push_back(i);  // the row before it ends a page (0-based i - 1 → 1-based i)
    return out;
}

}  // namespace qb::payroll
