/*
 * Edits the items of a custom report in place and keeps baseItem on the right row. Rows count from
 * 1, so row n is items[n - 1], and a baseItem of 0 means that no row is the base. Inserting and
 * deleting shift only the items and baseItem, while AddChildAccountRows and SetStructureBase can
 * also write formulas and move the base to a total row.
 */
#include "reports/analysis/analysis_design.h"

namespace qb::reports::analysis {

AnalysisReport EmptyAnalysisReport(int rows) {
    AnalysisReport r;
    r.items.resize(std::size_t(std::max(0, rows)));
    return r;
}

void InsertDesignRows(AnalysisReport& report, int row, int count) {
    if (count <= 0)
        return;
    // A row past the end is pulled back to itemCount() + 1, which appends.
    row = std::clamp(row, 1, report.itemCount() + 1);
    report.items.insert(report.items.begin() + (row - 1), std::size_t(count), AnalysisItem{});
    if (report.baseItem >= row)
        report.baseItem += count;
}

void DeleteDesignRows(AnalysisReport& report, int r1, int r2) {
    r1 = std::max(r1, 1);
    r2 = std::min(r2, report.itemCount());
    if (r1 > r2)
        return;
    // The end of erase is exclusive: r1 = 2 and r2 = 4 remove the indexes 1 to 3, three rows.
    report.items.erase(report.items.begin() + (r1 - 1), report.items.begin() + r2);
    if (report.baseItem >= r1 && report.baseItem <= r2)
        report.baseItem = 0;
    else if (report.baseItem > r2)
        report.baseItem -= r2 - r1 + 1;
}

QString AddChildAccountRows(AnalysisReport& report, const AccountChart& chart, const QString& code, int activeRow) {
    const ChartAccount* parent = chart.find(code);
    if (!parent || chart.isDetail(parent->code))
        return QString::fromUtf8(kNotParentAccountText);
    activeRow = std::max(activeRow, 1);
    // Replaces a row that already exists instead of pushing it down, so the rows from activeRow on
    // lose their old content.
    auto put = [&report](int row, const QString& name, const QString& formula) {
        if (row > report.itemCount())
            report.items.resize(std::size_t(row));
        AnalysisItem& item = report.items[std::size_t(row - 1)];
        item = AnalysisItem{};
        item.ItemName = name;
        item.Formula = formula;
    };
    int row = activeRow;
    const auto& accounts = chart.accounts();
    // The accounts are sorted by code, so the descendants follow their parent directly and the
    // first code without its prefix ends them. Deeper levels are skipped because their parents
    // already carry them.
    for (std::size_t i = chart.lowerBound(parent->code) + 1; i < accounts.size(); ++i) {
        const ChartAccount& a = accounts[i];
        if (!a.code.startsWith(parent->code))
            break;
        if (a.level != parent->level + 1)
            continue;
        put(row++, a.name, u'<' + a.code + u'>');
    }
    const int last = row - 1;
    put(row, QStringLiteral("  ") + parent->name + QStringLiteral("合计"),
        QStringLiteral("[%1:%2]").arg(activeRow).arg(std::max(last, activeRow)));
    report.baseItem = row;
    return QString();
}

bool SetStructureBase(AnalysisReport& report, int r1, int r2, bool block) {
    if (block || r2 > r1) {
        // The row after the block is r2 + 1, at index r2, and it must already exist.
        if (r2 >= report.itemCount())
            return false;
        report.items[std::size_t(r2)].Formula = QStringLiteral("[%1:%2]").arg(r1).arg(r2);
        report.baseItem = r2 + 1;
        return true;
    }
    if (r1 < 1 || r1 > report.itemCount())
        return false;
    report.baseItem = r1;
    return true;
}

}  // namespace qb::reports::analysis
