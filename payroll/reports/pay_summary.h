#pragma once
// The payroll summary of one period: the pay values of the employees a
// summary definition selects, summed by one or two employee attributes
// (部门, 类别, 性别, 文化, 职务), with each group's head count (payroll
// employees only), a light-yellow subtotal row above each first-level group
// of a two-level summary, and the grand total last.

#include "payroll/reports/pay_sheet.h"

namespace qb::payroll {

class PaySummary {
public:
    struct Options {
        int definition = 3;
        int period = 1;
        bool twoDecimals = true;
    };
    enum class RowKind { Group, Detail, Total };
    struct Row {
        RowKind kind = RowKind::Detail;
        QString caption;
        std::optional<std::int64_t> heads;  // empty: no payroll employee in the group
        std::vector<Money> sums;
        QString groupText;  // the first-level group of the row
    };

    Result<void> build(Db& db, const Options& options);

    int firstKey() const { return m_first; }
    int secondKey() const { return m_second; }  // 0 none, else key + 1
    bool twoLevels() const { return m_twoLevels; }
    bool pageBreaks() const { return m_pageBreaks; }
    QString firstCaption() const;
    // Column 1's caption ("部门", or "部门\性别").
    QString keyCaption() const;
    const std::vector<PayReportColumn>& columns() const { return m_columns; }
    const PayReportHeadings& headings() const { return m_headings; }
    const std::vector<Row>& rows() const { return m_rows; }
    // The cells of row i (0-based): caption, head count, the sums.
    QStringList cells(int i) const;
    // Rows after which a printed page ends.
    std::vector<int> pageEnds() const;

    static QString keyField(int key);
    static QString keyCaptionOf(int key);

private:
    QString groupText(Db& db, int key, const QString& value) const;
    QString amount(Money m) const;

    Options m_options;
    int m_first = 0;
    int m_second = 0;
    bool m_twoLevels = false;
    bool m_pageBreaks = true;
    std::vector<PayReportColumn> m_columns;
    PayReportHeadings m_headings;
    std::vector<Row> m_rows;
};

}  // namespace qb::payroll
