/*
 * Builds the pay sheet of a period in memory and exports its data as text. PaySheet::build reads
 * the columns and headings, fills the temporary work tables, settles grouping and sort order, then
 * reads one record per employee and lays out a row list that refers to records and subtotals by
 * index. The accessors only interpret that list, so build must succeed before they are used.
 * WritePaySheetText works from the records instead of the row list, which leaves subtotals and the
 * total out of the file.
 */
#include "payroll/reports/pay_sheet.h"

#include "common/date_helpers.h"
#include "db/calendar.h"
#include "payroll/pay_worktables.h"
#include "payroll/reports/pay_sorters.h"
#include "platform/file_replace.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "platform/text/gbk_text.h"

#include <QFile>
#include <QFileInfo>

#include <QVariant>
#include <set>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A failed query and a missing row both give an empty string, which the caller turns into "--".
QString nameOf(Db& db, const char* sql, const QString& code) {
    auto v = db.scalar(QString::fromLatin1(sql), {code});
    return v && !v->isMissing() ? v->toText() : QString();
}

}  // namespace

// Items that share an FSNO are ordered by FItemID, so the column order is the same on each call.
Result<std::vector<PayReportColumn>> ReadReportColumns(Db& db, int definition) {
    std::vector<PayReportColumn> out;
    auto q = db.prepare(QStringLiteral("SELECT FItemID, FItemName, FSNO, coalesce(FIsPayrollData, 0), FEmpField FROM "
                                       "PAItem WHERE coalesce(FDeleted, 0) = 0 AND FItemID IN (SELECT FItemID FROM "
                                       "PAFilterItem WHERE FFilterID = ?) ORDER BY FSNO, FItemID"));
    if (!q)
        return q.error();
    q->bind(1, definition);
    auto r = q->forEach([&] {
        PayReportColumn c;
        ReadColumns(*q, 0, c.id, c.name, c.sno);
        c.empField = q->isNull(4) ? QString() : q->getText(4).trimmed();
        // An item tied to an employee field is never numeric here, even when flagged as payroll
        // data. This flag later decides whether a column is read as Money and summed.
        c.payroll = q->getBool(3) && c.empField.isEmpty();
        out.push_back(c);
    });
    if (!r)
        return r.error();
    return out;
}

// Opens a range at the first nonzero marker and closes it at the next -1. Markers 0, 1, -1, -1
// give (1, 2) and (3, 3): a group of one column has only its -1.
std::vector<std::pair<int, int>> PayReportHeadings::groups() const {
    std::vector<std::pair<int, int>> out;
    int start = -1;
    for (int i = 0; i < int(markers.size()); ++i) {
        if (markers[size_t(i)] != 0 && start < 0)
            start = i;
        if (markers[size_t(i)] == -1 && start >= 0) {
            out.emplace_back(start, i);
            start = -1;
        }
    }
    return out;
}

// The returned markers match the columns one to one even without groups. If the stored groups
// cannot be read, the result is the plain single row.
PayReportHeadings BuildReportHeadings(Db& db, int definition, const std::vector<PayReportColumn>& columns,
                                      const QStringList& leading) {
    PayReportHeadings h;
    h.markers.assign(columns.size(), 0);
    struct Group {
        QString name;
        int begin, end;
    };
    std::vector<Group> groups;
    if (auto q = db.prepare(QStringLiteral("SELECT FSecName, FBegFSNO, FEndFSNO FROM LdgDblHead WHERE FFilterID = ? "
                                           "ORDER BY FBegFSNO"))) {
        q->bind(1, definition);
        (void)q->forEach([&] { groups.push_back({q->getText(0), int(q->getInt(1)), int(q->getInt(2))}); });
    }
    if (groups.empty()) {
        for (const QString& l : leading)
            h.row1 += l + u("|");
        for (const PayReportColumn& c : columns)
            h.row1 += c.name + u("|");
        // row2 stays empty here, which is what twoRows() tests.
        return h;
    }
    for (const QString& l : leading) {
        // Both rows get one "|" per column, so a column outside a group still needs its empty
        // field in row2.
        h.row1 += l + u("$|");
        h.row2 += u("|");
    }
    // Each item in the first group whose range holds its position; a group
    // ends on its last item present.
    std::vector<int> groupOf(columns.size(), -1);
    // Groups are sorted by their start, so with overlapping ranges the one starting first wins:
    // with 3-5 and 5-7, position 5 belongs to 3-5.
    for (size_t i = 0; i < columns.size(); ++i)
        for (size_t g = 0; g < groups.size(); ++g)
            if (columns[i].sno >= groups[g].begin && columns[i].sno <= groups[g].end) {
                groupOf[i] = int(g);
                break;
            }
    for (size_t i = 0; i < columns.size(); ++i) {
        const int g = groupOf[i];
        if (g < 0) {
            h.row1 += columns[i].name + u("$|");
            h.row2 += u("|");
            continue;
        }
        // First and last are judged by the neighbouring columns, not by the stored range, because
        // the items at the range's ends may be absent. With columns A, B, C at positions 1 to 3, a
        // group G over 2-3 and one leading caption N, row1 is "N$|A$|G+|+|", row2 is "||B|C|" and
        // the markers are 0, 1, -1.
        const bool first = i == 0 || groupOf[i - 1] != g;
        const bool last = i + 1 == columns.size() || groupOf[i + 1] != g;
        h.row1 += (first ? groups[size_t(g)].name : QString()) + u("+|");
        h.row2 += columns[i].name + u("|");
        h.markers[i] = last ? -1 : 1;
    }
    return h;
}

// Null and blank are kept apart: a null sex, duty or degree gives an empty cell, while a blank
// duty or degree code gives "--". Field names are compared without regard to case; other fields
// return their trimmed text.
QString PayAttributeText(Db& db, const QString& field, const QVariant& value, bool present) {
    if (!present)
        return {};
    const bool null = !value.isValid() || value.isNull();
    const QString text = null ? QString() : value.toString().trimmed();
    if (field.compare(u("FSex"), Qt::CaseInsensitive) == 0) {
        if (null)
            return {};
        // Only "0" and "false" read as 女; other non-null values, blank included, read as 男.
        return text.isEmpty() || (text != u("0") && text.compare(u("false"), Qt::CaseInsensitive) != 0) ? u("男")
                                                                                                      : u("女");
    }
    if (field.compare(u("FDuty"), Qt::CaseInsensitive) == 0 || field.compare(u("FDegree"), Qt::CaseInsensitive) == 0) {
        if (null)
            return {};
        if (text.isEmpty())
            return u("--");
        const QString name = field.compare(u("FDuty"), Qt::CaseInsensitive) == 0
                                 ? nameOf(db, "SELECT FDutyName FROM GLDuty WHERE FDuty = ?", text)
                                 : nameOf(db, "SELECT FDegreeName FROM GLDegree WHERE FDegree = ?", text);
        // A code without an entry in its table shows the same "--" as a blank one.
        return name.isEmpty() ? u("--") : name;
    }
    return text;
}

// The caller must pass a row from 1 to bodyRows(); the index is not checked.
PaySheet::RowKind PaySheet::kind(int bodyRow) const {
    return m_rows[size_t(bodyRow - 1)].kind;
}

QString PaySheet::money(Money m) const {
    return m.isZero() ? QString() : m.toString(2);
}

// Clears the previous result first, so one object can be built again with other options. An error
// return can leave the sheet partly filled, so its contents count only after success.
Result<void> PaySheet::build(Db& db, const Options& o) {
    m_options = o;
    m_records.clear();
    m_rows.clear();
    m_subtotals.clear();
    m_groupValues.clear();
    m_grouped = false;
    m_summaryText.clear();
    m_groupCaption.clear();

    auto columns = ReadReportColumns(db, o.definition);
    if (!columns)
        return columns.error();
    m_columns = *columns;
    m_headings = BuildReportHeadings(db, o.definition, m_columns, {u("流水号")});
    m_totals.assign(m_columns.size(), Money());

    // Page break per department: on unless the definition says otherwise.
    m_pageBreaks = true;
    // The page-break setting is looked up in BankPayFile among rows with a negative FSNO, with the
    // definition id bound as text. A stored 0 turns breaks off; a missing value or failed query
    // leaves them on.
    if (auto v = db.scalar(QStringLiteral("SELECT FItemType FROM BankPayFile WHERE FSNO < 0 AND FPayItemID = ?"),
                           {QString::number(o.definition)});
        v && !v->isMissing())
        m_pageBreaks = v->toInt() != 0;

    // The period's list is built in the work tables: printing writes no pay.
    if (auto r = BuildPayrollEmployeeTable(db, false, o.period, PayListing::Printout); !r)
        return r.error();
    if (auto r = BuildPayDataTemp(db, o.period); !r)
        return r.error();

    // A query that returns no rows still reports its column names. The sorter functions receive
    // this set to work with the columns the work table really has.
    std::set<QString> names;
    if (auto q = db.prepare(QStringLiteral("SELECT * FROM temp.PADataTemp WHERE 0"))) {
        for (int c = 0; c < q->columnCount(); ++c)
            names.insert(q->columnName(c));
    }
    auto anyNumber = db.scalar(QStringLiteral("SELECT count(*) FROM PAItem WHERE coalesce(FDeleted, 0) = 0 AND "
                                              "coalesce(FIsPayrollData, 0) <> 0"));
    // Looks at all live items, not just this definition's; without any numeric item there is
    // nothing to subtotal and grouping stays off.
    const bool numbers = anyNumber && anyNumber->toInt() > 0;

    QString order;
    QString groupColumn;
    // The department must be the first sort key, because groups are later detected by comparing
    // neighbouring records.
    if (m_pageBreaks) {
        order = QStringLiteral(" ORDER BY \"FDeptObjID\"");
        groupColumn = QStringLiteral("FDeptObjID");
        m_summaryText = u("按部门汇总并分页打印");
        m_groupCaption = u("部门");
    }
    const QString sortKeys = PaySortClause(db, o.sorter, names, QString(), true);
    // When the department key is already there, mid(10) drops the 10 characters of " ORDER BY "
    // from the sorter's clause and its keys are appended after a comma. This relies on the clause
    // starting with exactly that text.
    if (!sortKeys.isEmpty())
        order = order.isEmpty() ? sortKeys : order + QStringLiteral(", ") + sortKeys.mid(10);
    // The sorter's own summary column is used only without department breaks, so a sheet is never
    // grouped by both.
    if (!m_pageBreaks) {
        int keyItem = -1;
        groupColumn = PaySortSummaryColumn(db, o.sorter, names, &keyItem);
        if (!groupColumn.isEmpty()) {
            const QString name =
                db.scalar(QStringLiteral("SELECT FItemName FROM PAItem WHERE FItemID = ?"), {keyItem}).valueOr(Value())
                    .toText();
            m_summaryText = u("按“") + name + u("”汇总");
            m_groupCaption = name;
        }
    }
    m_grouped = numbers && !groupColumn.isEmpty();
    if (!m_grouped)
        m_summaryText.clear();
    // The employee id comes last in each ordering, so rows with equal keys keep a fixed order from
    // one build to the next.
    order += order.isEmpty() ? QStringLiteral(" ORDER BY \"FEmpID\"") : QStringLiteral(", \"FEmpID\"");

    auto filter = BuildPayrollFilterSql(db, o.definition, 1);
    if (!filter)
        return filter.error();
    // The filter's conditions sit inside the subselect, before its closing parenthesis, and its
    // parameters are the only ones bound. Adding another placeholder to this statement would shift
    // them.
    auto q = db.prepare(QStringLiteral("SELECT * FROM temp.PADataTemp WHERE FEmpID IN (SELECT FObjID FROM "
                                       "temp.PATempEmployee") +
                        filter->where + QStringLiteral(")") + order);
    if (!q)
        return q.error();
    q->bindAll(filter->params);

    // Per column: where its value comes from.
    struct Source {
        int col = -1;  // the record's column
        bool attribute = false;
        bool period = false;
        bool bank = false;
    };
    // Column positions are resolved once here rather than for each employee; -1 means the work
    // table has no such column.
    std::vector<Source> sources(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const PayReportColumn& c = m_columns[i];
        Source& s = sources[i];
        if (c.empField.isEmpty()) {
            // The work table names an item's column by its id, so item 101 is read from column
            // "101".
            s.col = q->columnIndex(QString::number(c.id));
        } else {
            s.attribute = true;
            s.col = q->columnIndex(c.empField);
            // A Period attribute without a column of its own shows the period's caption, which is
            // the same for each employee.
            s.period = s.col < 0 && c.empField.compare(u("Period"), Qt::CaseInsensitive) == 0;
        }
    }
    const int groupCol = m_grouped ? q->columnIndex(groupColumn) : -1;
    const int deptName = q->columnIndex(QStringLiteral("FDeptName"));
    db::AccountSetCalendar calendar(db);
    const QString periodText = common::PeriodRangeCaption(calendar, 0, o.period, o.period, true);

    auto walk = q->forEach([&] {
        Record r;
        r.values.assign(m_columns.size(), Money());
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const PayReportColumn& c = m_columns[i];
            const Source& s = sources[i];
            QString text;
            if (c.payroll) {
                if (s.col >= 0) {
                    // The amount is kept beside its text, since the text is rounded to two
                    // decimals and empty for zero, while the sums need the value itself.
                    r.values[i] = q->getMoney(s.col);
                    text = money(r.values[i]);
                }
            } else if (!s.attribute) {
                // A text item: blank reads empty.
                text = s.col >= 0 && !q->isNull(s.col) ? q->getText(s.col) : QString();
            } else if (s.period) {
                text = periodText;
            } else if (s.col >= 0) {
                // Null is passed as an invalid QVariant so that PayAttributeText can tell it from
                // a blank code.
                const QVariant v = q->isNull(s.col) ? QVariant() : QVariant(q->getText(s.col));
                text = PayAttributeText(db, c.empField, v, true);
            }
            r.cells << text;
        }
        if (groupCol >= 0) {
            // The key decides where a group ends and the label is only shown, so two departments
            // with the same name but different keys stay separate.
            r.group = q->isNull(groupCol) ? QString() : q->getText(groupCol);
            r.label = r.group;
            if (m_pageBreaks && deptName >= 0)
                r.label = q->isNull(deptName) ? QString() : q->getText(deptName);
            else
                for (size_t i = 0; i < m_columns.size(); ++i)
                    if (sources[i].col == groupCol)
                        r.label = r.cells[int(i)];
        }
        m_records.push_back(std::move(r));
    });
    if (!walk)
        return walk.error();

    // Rows, subtotals and totals.
    int serial = 0;
    for (int i = 0; i < int(m_records.size()); ++i) {
        const Record& r = m_records[size_t(i)];
        // A new key closes the previous group before its own subtotal is added, so size() - 1
        // still points to the group just finished. Groups A, A, B give the rows data, data,
        // subtotal 0, data, subtotal 1, total, with serials 1 to 3 running on across groups.
        if (m_grouped && (i == 0 || r.group != m_records[size_t(i - 1)].group)) {
            if (i > 0)
                m_rows.push_back({RowKind::Subtotal, int(m_subtotals.size()) - 1, 0});
            m_subtotals.emplace_back(m_columns.size(), Money());
            m_groupValues.push_back(r.label);
        }
        m_rows.push_back({RowKind::Data, i, ++serial});
        for (size_t c = 0; c < m_columns.size(); ++c) {
            if (!m_columns[c].payroll)
                continue;
            m_totals[c] += r.values[c];
            if (m_grouped)
                m_subtotals.back()[c] += r.values[c];
        }
    }
    // The loop closes a group only when the next one begins, so the last is closed here. Without
    // records the sheet consists of the total row alone.
    if (m_grouped && !m_records.empty())
        m_rows.push_back({RowKind::Subtotal, int(m_subtotals.size()) - 1, 0});
    m_rows.push_back({RowKind::Total, -1, 0});
    return {};
}

QStringList PaySheet::cells(int bodyRow) const {
    const Row& row = m_rows[size_t(bodyRow - 1)];
    QStringList out;
    switch (row.kind) {
    case RowKind::Data: {
        // Serials are padded to the width of the record count: with 120 records the seventh reads
        // " #007".
        const int digits = int(QString::number(records()).size());
        out << u(" #") + QStringLiteral("%1").arg(row.serial, digits, 10, QLatin1Char('0'));
        const Record& r = m_records[size_t(row.index)];
        for (size_t c = 0; c < m_columns.size(); ++c) {
            QString text = r.cells[int(c)];
            // With twoDecimals off, a bare "0" in a non-numeric column is blanked. This happens
            // only here, so recordCells() and the export keep it.
            if (!m_columns[c].payroll && !m_options.twoDecimals && text == u("0"))
                text.clear();
            out << text;
        }
        break;
    }
    case RowKind::Subtotal:
    case RowKind::Total: {
        out << (row.kind == RowKind::Total ? u(" 总 计") : u(" 合 计"));
        const std::vector<Money>& sums = row.kind == RowKind::Total ? m_totals : m_subtotals[size_t(row.index)];
        for (size_t c = 0; c < m_columns.size(); ++c)
            out << (m_columns[c].payroll ? money(sums[c]) : u("--"));
        break;
    }
    }
    return out;
}

// Converts 0-based list positions to 1-based body rows. For groups A, A, B the pages end after
// rows 3 and 5; the total row adds no end of its own.
std::vector<int> PaySheet::pageEnds() const {
    std::vector<int> out;
    if (!m_grouped || !m_pageBreaks)
        return out;
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_rows[size_t(i)].kind == RowKind::Subtotal)
            out.push_back(i + 1);
    return out;
}

// The total row belongs to no group and gives an empty string, as does a row out of range.
QString PaySheet::groupValue(int bodyRow) const {
    if (!m_grouped || bodyRow < 1 || bodyRow > bodyRows())
        return {};
    const Row& row = m_rows[size_t(bodyRow - 1)];
    if (row.kind == RowKind::Data)
        return m_records[size_t(row.index)].label;
    if (row.kind == RowKind::Subtotal)
        return m_groupValues[size_t(row.index)];
    return {};
}

Result<void> WritePaySheetText(const PaySheet& sheet, const QString& path, int mode,
                               const std::function<void(int cells)>& progress) {
    auto field = [mode](const QString& value, bool number) -> QString {
        if (mode == 0) {
            const int width = number ? 10 : 30;
            // The width counts bytes, not characters, so Chinese text takes more of it. "1234.50"
            // gets three spaces in a number field; a value longer than its field is written whole
            // and pushes the rest of the line to the right.
            const int pad = std::max(0, width - ByteLen(value));
            return QString(pad, QLatin1Char(' ')) + value;
        }
        // The separator follows the last value of a line too.
        return value + (mode == 1 ? QStringLiteral("\t") : QStringLiteral(","));
    };
    QString text;
    const auto& cols = sheet.columns();
    for (const PayReportColumn& c : cols)
        text += field(c.name.isEmpty() ? QStringLiteral("--") : c.name, c.payroll);
    text += QStringLiteral("\r\n");
    for (int r = 0; r < sheet.records(); ++r) {
        const QStringList cells = sheet.recordCells(r);
        for (size_t c = 0; c < cols.size(); ++c)
            text += field(cells.value(int(c)), cols[c].payroll);
        text += QStringLiteral("\r\n");
        if (progress)
            progress((r + 1) * int(cols.size()));
    }
    // The text goes to a neighbouring file first, so a failed write does not touch an existing
    // target.
    const QString partial = path + QStringLiteral(".part");
    QFile f(partial);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Error{0, f.errorString()};
    const QByteArray bytes = ToGbk(text);
    // The flush forces buffered data out while an error can still be reported; a short write or
    // failed flush removes the partial file.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        f.close();
        f.remove();
        return Error{0, f.errorString()};
    }
    f.close();
    // The file must be closed before it is moved into place, and a failed replacement must not
    // leave the ".part" file behind.
    if (auto r = ReplaceFileAtomically(partial, path); !r) {
        QFile::remove(partial);
        return r;
    }
    return {};
}

}  // namespace qb::payroll
