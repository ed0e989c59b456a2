/*
 * Holds the two-row column headings of a report while they are edited, letting neighbouring
 * columns share an upper caption. Loading fills the columns and their groups, clicks and renaming
 * change them in memory, and saving writes the groups back to LdgDblHead. A column's marker is 0
 * when it stands alone, 1 when its group goes on to the right and -1 when it ends the group. The
 * caption, with a trailing "+", sits in the group's first column, so it must move whenever that
 * column changes. The current group is the one that edits apply to.
 */
#include "payroll/reports/pay_headings.h"

#include "payroll/reports/pay_sheet.h"
#include "platform/sql/db.h"

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

Result<void> PayHeadingGroups::load(Db& db, int definition, bool* truncated) {
    // Earlier state is dropped before reading, so a failed read does not leave another
    // definition's columns here.
    m_cols.clear();
    m_current.reset();
    m_building = false;
    m_cutEnd.reset();
    auto cols = ReadReportColumns(db, definition);
    if (!cols)
        return cols.error();
    if (truncated)
        *truncated = cols->size() >= size_t(kMaxHeadingColumns);
    for (const PayReportColumn& c : *cols) {
        if (int(m_cols.size()) >= kMaxHeadingColumns)
            break;
        m_cols.push_back({c.id, c.name, c.sno, c.name + u("$"), QString(), 0});
    }
    // The headings are built from the full column list, not the kept part, so a group crossing the
    // limit still shows marker 1 on the last kept column.
    const PayReportHeadings h = BuildReportHeadings(db, definition, *cols, {});
    if (h.twoRows()) {
        const QStringList upper = h.row1.split(u'|');
        for (size_t i = 0; i < m_cols.size(); ++i) {
            m_cols[i].marker = h.markers[i];
            if (h.markers[i] != 0) {
                m_cols[i].upper = upper.value(int(i));
                m_cols[i].lower = m_cols[i].name;
            }
        }
        // A group cut by the 50-column limit ends on the last column shown;
        // its stored end, past that column, is kept for saving.
        if (!m_cols.empty() && m_cols.back().marker == 1) {
            m_cols.back().marker = -1;
            // Finds the stored group that covers the last column shown. If that column has number
            // 50 and the group ends at 53, m_cutEnd becomes 53.
            auto end = db.scalar(QStringLiteral("SELECT FEndFSNO FROM LdgDblHead WHERE FFilterID = ?1 AND "
                                                "FBegFSNO <= ?2 AND FEndFSNO >= ?2 ORDER BY FBegFSNO LIMIT 1"),
                                 {definition, m_cols.back().sno});
            if (!end)
                return end.error();
            if (!end->isMissing() && end->toInt() > m_cols.back().sno)
                m_cutEnd = int(end->toInt());
        }
    }
    makeFirstGroupCurrent();
    return {};
}

Result<void> PayHeadingGroups::save(Db& db, int definition) const {
    // Groups of the items not shown (past the 50 columns) are kept.
    const int lastShown = m_cols.empty() ? -1 : m_cols.back().sno;
    // Deleting and inserting share one transaction, committed only after the last group is
    // written.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto r = db.exec(QStringLiteral("DELETE FROM LdgDblHead WHERE FFilterID = ? AND FBegFSNO <= ?"),
                         {definition, lastShown});
        !r)
        return r.error();
    for (int i = 0; i < int(m_cols.size()); ++i) {
        // Skips columns standing alone and those that are not the first of their group.
        if (m_cols[size_t(i)].marker == 0 || (i > 0 && m_cols[size_t(i - 1)].marker == 1))
            continue;
        int last = i;
        // Runs to the column ending the group: markers 1, 1, -1 from column 2 give last = 4.
        while (last < int(m_cols.size()) && m_cols[size_t(last)].marker == 1)
            ++last;
        last = std::min(last, int(m_cols.size()) - 1);
        QString name = m_cols[size_t(i)].upper;
        // The "+" is a mark in memory and is not stored with the name.
        if (name.endsWith(QLatin1Char('+')))
            name.chop(1);
        // The group cut at the last column shown still runs on to its end.
        const bool cut = m_cutEnd && last == int(m_cols.size()) - 1;
        if (auto r = db.exec(QStringLiteral("INSERT INTO LdgDblHead (FFilterID, FSecName, FBegFSNO, FEndFSNO) "
                                            "VALUES (?, ?, ?, ?)"),
                             {definition, name, m_cols[size_t(i)].sno, cut ? *m_cutEnd : m_cols[size_t(last)].sno});
            !r)
            return r.error();
        i = last;
    }
    return tx.commit();
}

// Widens from col in both directions while a marker 1 links the neighbours. With markers 1, -1, 1,
// -1, column 2 gives (2, 3), because the -1 before it closes the other group.
std::optional<std::pair<int, int>> PayHeadingGroups::groupAt(int col) const {
    if (col < 0 || col >= int(m_cols.size()) || m_cols[size_t(col)].marker == 0)
        return std::nullopt;
    int first = col;
    while (first > 0 && m_cols[size_t(first - 1)].marker == 1)
        --first;
    int last = col;
    while (last < int(m_cols.size()) - 1 && m_cols[size_t(last)].marker == 1)
        ++last;
    return std::make_pair(first, last);
}

// Changes this column alone; the caller has to mend the neighbour's marker, the caption and
// m_current.
void PayHeadingGroups::standAlone(int col) {
    // The last column shown leaving its group ends the cut group there.
    if (col == int(m_cols.size()) - 1)
        m_cutEnd.reset();
    Column& c = m_cols[size_t(col)];
    c.upper = c.name + u("$");
    c.lower.clear();
    c.marker = 0;
}

void PayHeadingGroups::remark(int first, int last) {
    for (int i = first; i <= last; ++i)
        m_cols[size_t(i)].marker = i == last ? -1 : 1;
}

void PayHeadingGroups::makeFirstGroupCurrent() {
    m_current.reset();
    for (int i = 0; i < int(m_cols.size()); ++i)
        if (m_cols[size_t(i)].marker != 0) {
            m_current = groupAt(i);
            return;
        }
}

// Adds a column to the current group or takes one out. Only an end column can leave, and only a
// free column right beside the group can join, which keeps groups contiguous; a column in the
// middle is left as it is.
void PayHeadingGroups::ctrlClick(int col) {
    if (col < 0 || col >= int(m_cols.size()))
        return;
    const auto group = groupAt(col);
    if (m_current && group && *group == *m_current) {
        auto [first, last] = *m_current;
        if (first == last) {
            clear();
            return;
        }
        if (col == first) {
            // The caption is read before standAlone overwrites it, then given to the column that
            // is now first.
            const QString caption = m_cols[size_t(first)].upper;
            standAlone(first);
            m_cols[size_t(first + 1)].upper = caption;
            m_current = std::make_pair(first + 1, last);
        } else if (col == last) {
            standAlone(last);
            m_cols[size_t(last - 1)].marker = -1;
            m_current = std::make_pair(first, last - 1);
        }
        return;
    }
    if (group)
        return;  // a column of another group
    // The first free column clicked starts a group of one with the placeholder caption "*"; later
    // clicks extend it until building ends.
    if (!m_building) {
        Column& c = m_cols[size_t(col)];
        c.upper = u("*+");
        c.lower = c.name;
        c.marker = -1;
        m_current = std::make_pair(col, col);
        m_building = true;
        return;
    }
    if (!m_current)
        return;
    auto [first, last] = *m_current;
    // Growing to the left moves the caption to the new first column: group (3, 4) with column 2
    // added becomes (2, 4) with markers 1, 1, -1.
    if (col == first - 1) {
        Column& c = m_cols[size_t(col)];
        c.upper = m_cols[size_t(first)].upper;
        c.lower = c.name;
        m_cols[size_t(first)].upper = u("+");
        m_current = std::make_pair(col, last);
        remark(col, last);
    } else if (col == last + 1) {
        Column& c = m_cols[size_t(col)];
        c.upper = u("+");
        c.lower = c.name;
        m_current = std::make_pair(first, col);
        remark(first, col);
    }
}

void PayHeadingGroups::click(int col) {
    // A group of one column is given up when another column is clicked; clear() then picks the
    // first remaining group.
    if (m_current && m_current->first == m_current->second) {
        if (!(col >= m_current->first && col <= m_current->second)) {
            clear();
            return;
        }
    }
    const auto group = groupAt(col);
    if (group)
        m_current = group;
    else
        m_current.reset();
}

QString PayHeadingGroups::currentName() const {
    if (!m_current)
        return {};
    QString name = m_cols[size_t(m_current->first)].upper;
    if (name.endsWith(QLatin1Char('+')))
        name.chop(1);
    return name;
}

void PayHeadingGroups::setCurrentName(const QString& name) {
    // A filled lower caption is the sign of a grouped column; without it there is no group to
    // name.
    if (!m_current || m_cols[size_t(m_current->first)].lower.isEmpty())
        return;
    m_cols[size_t(m_current->first)].upper = name + u("+");
}

// Ends building, and undoes a current group that still has a single column.
void PayHeadingGroups::complete() {
    if (m_current && m_current->first == m_current->second && !m_cols[size_t(m_current->first)].lower.isEmpty())
        clear();
    m_building = false;
}

void PayHeadingGroups::clear() {
    if (m_current && !m_cols[size_t(m_current->first)].lower.isEmpty())
        for (int i = m_current->first; i <= m_current->second; ++i)
            standAlone(i);
    m_building = false;
    // Chosen after the columns stand alone, so the group just dissolved cannot be picked again.
    makeFirstGroupCurrent();
}

QString PayHeadingGroups::row1() const {
    QString out;
    for (const Column& c : m_cols)
        out += c.upper + u("|");
    return out;
}

QString PayHeadingGroups::row2() const {
    QString out;
    // A column standing alone adds an empty cell, which keeps this row in step with row1().
    for (const Column& c : m_cols)
        out += c.lower + u("|");
    return out;
}

}  // namespace qb::payroll
