#pragma once
// Payroll statistics over a range of periods: one row per pay item of a
// statistics definition, one column per period that has data, and totals.
// Kind 1 totals the whole selection; kind 2 gives one page per value of an
// employee attribute; kind 3 one page per employee.

#include "platform/money.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qb {
class Db;
}

namespace qb::payroll {

struct PayStatisticsOptions {
    int definition = 4;
    int kind = 1;       // 1 all, 2 by attribute, 3 by employee
    int attribute = 0;  // 部门, 职员类别, 性别, 文化程度, 职务
    int from = 1;
    int to = 1;
};

class PayStatistics {
public:
    struct Line {
        QString item;                 // the item's name, "未知项目" when gone
        std::vector<Money> values;    // per period column
        Money total;
    };
    struct Page {
        QString key;
        QString caption;  // the label of the page (分类统计-…, 职员工资档案：…)
        std::vector<Line> lines;
        std::vector<Money> totals;  // per period column
        Money total;
    };

    Result<void> build(Db& db, const PayStatisticsOptions& options);

    const PayStatisticsOptions& options() const { return m_options; }
    // The period columns that have data.
    const std::vector<int>& periods() const { return m_periods; }
    // The pages offered on screen: in kind 2 the values held by employees
    // with a department and a category, with data or not.
    const std::vector<Page>& pages() const { return m_pages; }
    // The pages printed, in key order: every key with data, in kind 2 also a
    // value held only by employees without a department or category.
    std::vector<const Page*> printPages() const;
    bool paged() const { return m_options.kind != 1; }
    QString headerText() const;
    // The cells of a line or of a page's total ("合计").
    QStringList lineCells(const Line& line) const;
    QStringList totalCells(const Page& page) const;

    static QString attributeCaption(int attribute);

private:
    PayStatisticsOptions m_options;
    std::vector<int> m_periods;
    std::vector<Page> m_pages;
    std::vector<Page> m_printOnly;  // kind 2: values with data but no screen page
    struct PrintRef {
        bool printOnly;
        size_t index;
    };
    std::vector<PrintRef> m_print;
};

}  // namespace qb::payroll
