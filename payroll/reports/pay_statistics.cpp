/*
 * Sums payroll amounts by item and period into pages: a single page for kind 1, one per attribute
 * value for kind 2 and one per employee for kind 3. build runs one grouped query, takes the
 * periods that occur as the columns shared by all pages, and cuts the ordered cells into pages and
 * lines. Values and totals line up by index with m_periods, which the header and cell functions
 * rely on. Printing uses its own page list, which can differ from the screen pages.
 */
#include "payroll/reports/pay_statistics.h"

#include "payroll/pay_worktables.h"
#include "platform/sql/db.h"

#include <map>
#include <set>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// An attribute outside 0 to 4 is pulled to the nearer end, as in attributeCaption; both arrays
// must keep the same order or captions and figures would part.
QString attributeField(int attribute) {
    static const char* const fields[] = {"FDeptObjID", "FEmpGroup", "FSex", "FDegree", "FDuty"};
    return QString::fromLatin1(fields[std::clamp(attribute, 0, 4)]);
}

// Null, empty and all-space values become the text -1, so employees without the attribute share
// one key.
QString keyExpr(int attribute) {
    return QStringLiteral("coalesce(nullif(trim(CAST(GLEmp.%1 AS TEXT)), ''), '-1')").arg(attributeField(attribute));
}

// A failed query, no row and a null all give an empty text; the callers choose what to show
// instead.
QString lookup(Db& db, const char* sql, const QString& key) {
    auto v = db.scalar(QString::fromLatin1(sql), {key});
    return v && !v->isMissing() ? v->toText() : QString();
}

QString money(Money m) {
    return m.toString(2);
}

}  // namespace

QString PayStatistics::attributeCaption(int attribute) {
    static const char* const captions[] = {"部门", "职员类别", "性别", "文化程度", "职务"};
    return u(captions[std::clamp(attribute, 0, 4)]);
}

// Only periods with data have a column: periods 1 and 3 give 项目|第1期|第3期|合计|.
QString PayStatistics::headerText() const {
    QString out = u("项目|");
    for (int p : m_periods)
        out += u("第") + QString::number(p) + u("期|");
    return out + u("合计|");
}

// The cells follow headerText: the item, one amount per period, then the total.
QStringList PayStatistics::lineCells(const Line& line) const {
    QStringList out{line.item};
    for (Money m : line.values)
        out << money(m);
    out << money(line.total);
    return out;
}

QStringList PayStatistics::totalCells(const Page& page) const {
    QStringList out{u("合计")};
    for (Money m : page.totals)
        out << money(m);
    out << money(page.total);
    return out;
}

Result<void> PayStatistics::build(Db& db, const PayStatisticsOptions& o) {
    m_options = o;
    m_periods.clear();
    m_pages.clear();
    m_printOnly.clear();
    m_print.clear();
    auto cond = BuildPayrollFilterSql(db, o.definition, 0);
    if (!cond)
        return cond.error();
    // This expression is the page key: a constant for kind 1, the attribute for kind 2, the
    // employee otherwise.
    const QString fid = o.kind == 1   ? QStringLiteral("'All'")
                        : o.kind == 2 ? keyExpr(o.attribute)
                                      : QStringLiteral("d.FEmpID");
    // Grouping and ordering by 1, 2, 3 means key, item number, period. The code below depends on
    // that order, since it finds pages and lines by comparing neighbouring rows.
    auto q = db.prepare(QStringLiteral("SELECT %1 AS FID, i.FSNO, d.FPeriod, sum(d.FData) FROM main.PAData d JOIN "
                                       "main.GLEmp GLEmp ON GLEmp.FObjID = d.FEmpID AND GLEmp.FClsID = d.FClsID JOIN "
                                       "main.PAItem i ON i.FItemID = d.FItemID JOIN main.PAFilterItem f ON f.FItemID "
                                       "= d.FItemID AND f.FFilterID = %2%3 AND d.FPeriod BETWEEN %4 AND %5 AND "
                                       "coalesce(i.FDeleted, 0) = 0 AND coalesce(i.FIsPayrollData, 0) <> 0%6 GROUP "
                                       "BY 1, 2, 3 ORDER BY 1, 2, 3")
                            .arg(fid)
                            .arg(o.definition)
                            .arg(cond->where)
                            .arg(o.from)
                            .arg(o.to)
                            .arg(o.kind == 3 ? QStringLiteral(" AND d.FClsID = 3") : QString()));
    if (!q)
        return q.error();
    q->bindAll(cond->params);
    struct Cell {
        QString fid;
        int sno;
        int period;
        Money sum;
    };
    std::vector<Cell> cells;
    std::set<int> periods;
    auto walk = q->forEach([&] {
        cells.push_back({q->getText(0), int(q->getInt(1)), int(q->getInt(2)), q->getMoney(3)});
        periods.insert(cells.back().period);
    });
    if (!walk)
        return walk.error();
    // The set has sorted the periods and dropped repeats. Each page gets all of them as columns,
    // even where it has no amount.
    m_periods.assign(periods.begin(), periods.end());
    // Maps a period to its column: periods 2, 5 and 6 get columns 0, 1 and 2.
    std::map<int, size_t> column;
    for (size_t i = 0; i < m_periods.size(); ++i)
        column[m_periods[i]] = i;

    // Page keys.
    std::vector<QString> keys;
    if (o.kind == 1) {
        keys.push_back(QStringLiteral("All"));
    } else if (o.kind == 2) {
        // Kind 2 takes its screen pages from the employees, not from the amounts, so a value
        // without figures still gets a page. The joins drop employees whose group or department
        // has no row.
        auto k = db.prepare(QStringLiteral("SELECT DISTINCT %1 FROM main.GLEmp GLEmp JOIN main.GLEmpGroup g ON "
                                           "g.FEmpGroupID = GLEmp.FEmpGroup JOIN main.GLObj dp ON dp.FClsID = 2 AND "
                                           "dp.FObjID = GLEmp.FDeptObjID JOIN main.GLObj o ON o.FClsID = GLEmp.FClsID "
                                           "AND o.FObjID = GLEmp.FObjID%2 ORDER BY 1")
                                .arg(keyExpr(o.attribute), cond->where));
        if (!k)
            return k.error();
        k->bindAll(cond->params);
        (void)k->forEach([&] { keys.push_back(k->getText(0)); });
    } else {
        // Equal keys are neighbours, so comparing with the last key is enough to avoid repeats.
        for (const Cell& c : cells)
            if (keys.empty() || keys.back() != c.fid)
                keys.push_back(c.fid);
    }
    // The cells come in key order: each key's run, found once.
    std::map<QString, std::pair<size_t, size_t>> byKey;
    for (size_t k = 0; k < cells.size(); ++k) {
        // try_emplace keeps the start set by the key's first cell, and later cells only move the
        // end: a key in cells 3 to 5 gets the half-open range 3 to 6.
        auto& span = byKey.try_emplace(cells[k].fid, k, k).first->second;
        span.second = k + 1;
    }
    // Shared by all pages of this run, so each item number is looked up only once, including one
    // without a name.
    std::map<QString, QString> names;
    auto makePage = [&](const QString& key) {
        Page page;
        page.key = key;
        page.totals.assign(m_periods.size(), Money());
        if (o.kind == 1) {
            page.caption = u("工资统计总表");
        } else if (o.kind == 3) {
            const QString name = lookup(db, "SELECT FObjName FROM GLObj WHERE FClsID = 3 AND FObjID = ?", key);
            page.caption = name.isEmpty() ? QString() : u("职员工资档案：") + name;
        } else {
            QString value;
            switch (o.attribute) {
            case 0:
                value = lookup(db, "SELECT FObjName FROM GLObj WHERE FClsID = 2 AND FObjID = ?", key);
                break;
            case 1:
                value = lookup(db, "SELECT FEmpGroupName FROM GLEmpGroup WHERE CAST(FEmpGroupID AS TEXT) = ?", key);
                break;
            case 2:
                // Only 0 and false count as 女性; any other key, the -1 for no value included, gives
                // 男性.
                value = key == u("0") || key.compare(u("false"), Qt::CaseInsensitive) == 0 ? u("女性") : u("男性");
                break;
            case 3:
                // -1 is the mark keyExpr sets for no value, so it gets a fixed text instead of a
                // lookup.
                value = key == u("-1") ? u("无学历者")
                                       : lookup(db, "SELECT FDegreeName FROM GLDegree WHERE CAST(FDegree AS TEXT) = ?", key);
                break;
            default:
                value = key == u("-1") ? u("无职务者")
                                       : lookup(db, "SELECT FDutyName FROM GLDuty WHERE CAST(FDuty AS TEXT) = ?", key);
            }
            page.caption = value.isEmpty() ? QString() : u("分类统计-") + attributeCaption(o.attribute) + u("：") + value;
        }
        auto range = byKey.find(key);
        // A key without cells gets an empty range, and so a page without lines.
        const std::pair<size_t, size_t> span = range == byKey.end() ? std::make_pair(size_t(0), size_t(0)) : range->second;
        for (size_t k = span.first; k < span.second; ++k) {
            const Cell& c = cells[k];
            // A new item number starts a new line. Until the names are filled in below, `item`
            // holds that number as text.
            if (page.lines.empty() || page.lines.back().item != QString::number(c.sno)) {
                Line line;
                line.item = QString::number(c.sno);
                line.values.assign(m_periods.size(), Money());
                page.lines.push_back(line);
            }
            Line& line = page.lines.back();
            // Each cell goes into its line, the line total, the period total and the page total,
            // so rows and columns add up to the same sum.
            line.values[column[c.period]] += c.sum;
            line.total += c.sum;
            page.totals[column[c.period]] += c.sum;
            page.total += c.sum;
        }
        // Names replace numbers only after all cells are placed, because the loop above tells
        // lines apart by number and two items may share a name.
        for (Line& line : page.lines) {
            auto known = names.find(line.item);
            if (known == names.end()) {
                // Where several items share a number, the one with the lowest FDeleted gives the
                // name.
                const QString name =
                    lookup(db, "SELECT FItemName FROM PAItem WHERE FSNO = ? ORDER BY FDeleted LIMIT 1", line.item);
                known = names.emplace(line.item, name.isEmpty() ? u("未知项目") : name).first;
            }
            line.item = known->second;
        }
        return page;
    };
    for (const QString& key : keys)
        m_pages.push_back(makePage(key));
    // The print follows the cross-tab's keys: kind 2's screen pages need a
    // department and a category, the figures do not.
    std::map<QString, size_t> screen;
    for (size_t i = 0; i < m_pages.size(); ++i)
        screen.emplace(m_pages[i].key, i);
    // One print page per key that has figures, in key order. A key with a screen page reuses it
    // and any other gets a page of its own; screen pages without figures are not printed.
    for (size_t k = 0; k < cells.size(); ++k) {
        if (k > 0 && cells[k].fid == cells[k - 1].fid)
            continue;
        const QString& key = cells[k].fid;
        if (auto found = screen.find(key); found != screen.end()) {
            m_print.push_back({false, found->second});
        } else {
            m_printOnly.push_back(makePage(key));
            // An index is kept rather than a pointer, because m_printOnly may still grow and move
            // its pages.
            m_print.push_back({true, m_printOnly.size() - 1});
        }
    }
    return {};
}

// The pointers lead into this object's own page lists, so they hold only until the next build or
// the end of the object.
std::vector<const PayStatistics::Page*> PayStatistics::printPages() const {
    std::vector<const Page*> out;
    out.reserve(m_print.size());
    for (const PrintRef& r : m_print)
        out.push_back(r.printOnly ? &m_printOnly[r.index] : &m_pages[r.index]);
    return out;
}

}  // namespace qb::payroll
