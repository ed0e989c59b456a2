#pragma once
// The pay sheet of one period: the employees a pay-sheet definition selects
// (its conditions over PATempEmployee), one column per item of the
// definition in item order, ordered by the chosen sorter.  With the
// definition's page break per department, or a sorter that subtotals by its
// main key, the rows are grouped and each group ends with a " 合 计" row;
// the last row holds the " 总 计".  Plain rows and texts; the window lays
// them into its grid.

#include "platform/money.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::payroll {

struct PayReportColumn {
    int id = 0;
    QString name;
    int sno = 0;
    bool payroll = false;  // a numeric pay item
    QString empField;      // attribute items only
};

// The items of a definition that are not deleted, in item order.
Result<std::vector<PayReportColumn>> ReadReportColumns(Db& db, int definition);

// The two-level headings of a definition over its columns: row texts and,
// per column, -1 on a group's last column, 1 inside one, 0 outside.  One
// row (row2 empty) when the definition has no group.  `leading` are the
// report's own first captions.
struct PayReportHeadings {
    QString row1, row2;
    std::vector<int> markers;
    bool twoRows() const { return !row2.isEmpty(); }
    // (first, last) column index pairs (0-based over the item columns).
    std::vector<std::pair<int, int>> groups() const;
};
PayReportHeadings BuildReportHeadings(Db& db, int definition, const std::vector<PayReportColumn>& columns,
                                      const QStringList& leading);

// The cell text of an attribute value as the pay reports show it (sex,
// duty and degree names, "--" for a blank code).
QString PayAttributeText(Db& db, const QString& field, const QVariant& value, bool present);

class PaySheet {
public:
    struct Options {
        int definition = 2;
        int period = 1;
        int sorter = -1;
        bool twoDecimals = true;
    };
    enum class RowKind { Data, Subtotal, Total };

    // Fills the work tables and reads the rows.  An error only when the
    // rows cannot be read.
    Result<void> build(Db& db, const Options& options);

    const std::vector<PayReportColumn>& columns() const { return m_columns; }
    const PayReportHeadings& headings() const { return m_headings; }
    int records() const { return int(m_records.size()); }
    // Body rows: data, subtotal and the total row.
    int bodyRows() const { return int(m_rows.size()); }
    RowKind kind(int bodyRow) const;  // 1-based
    // The cells of a body row (serial column first), numbers as plain
    // decimals (zero left empty).
    QStringList cells(int bodyRow) const;
    bool grouped() const { return m_grouped; }
    bool pageBreaks() const { return m_pageBreaks; }
    QString summaryText() const { return m_summaryText; }
    // Body rows after which a page ends (the subtotal rows of a sheet with
    // page breaks per department).
    std::vector<int> pageEnds() const;
    // The group item's caption and the value of the group of a body row
    // ("" when not grouped).
    QString groupCaption() const { return m_groupCaption; }
    QString groupValue(int bodyRow) const;
    // Whether a column (0-based over the items) is a number column.
    bool numberColumn(int col) const { return m_columns[size_t(col)].payroll; }
    // The value cells of a record (the export of the pay data).
    QStringList recordCells(int record) const { return m_records[size_t(record)].cells; }

private:
    struct Record {
        QStringList cells;          // per column, as shown (blank zero included)
        std::vector<Money> values;  // per column, payroll columns only
        QString group;  // the group's key
        QString label;  // the group's value as shown (a department's name)
    };
    struct Row {
        RowKind kind;
        int index;  // record, or group
        int serial;
    };
    QString money(Money m) const;

    Options m_options;
    std::vector<PayReportColumn> m_columns;
    PayReportHeadings m_headings;
    std::vector<Record> m_records;
    std::vector<Row> m_rows;
    std::vector<std::vector<Money>> m_subtotals;
    std::vector<Money> m_totals;
    std::vector<QString> m_groupValues;
    bool m_grouped = false;
    bool m_pageBreaks = false;
    QString m_summaryText;
    QString m_groupCaption;
};

// The pay data as a text file: a line of the column captions ("--" for a
// column without a name), then a line per employee; mode 0 right-aligns
// each value in 10 bytes (numbers) or 30 bytes (others), mode 1 ends each
// value with a TAB, mode 2 with ","; lines end with CR LF; GBK.  Written
// beside the target and put in place in one step.  `progress`, when given,
// hears the number of cells written so far after each employee's line (of
// records() x the column count).
Result<void> WritePaySheetText(const PaySheet& sheet, const QString& path, int mode,
                               const std::function<void(int cells)>& progress = {});

}  // namespace qb::payroll
