#pragma once
// The values of custom report cells for the consolidation exchange: the
// reports are loaded into hidden sheets of their own and calculated for the
// chosen ledger period, their requests answered like a report window's; the
// relations of the template are evaluated over the cells named with report
// item codes, and checked with their questions.

#include "platform/money.h"
#include "reports/report_requests.h"

#include <QString>
#include <memory>
#include <set>
#include <vector>

namespace qb {
class Db;
}
namespace qb::spreadsheet {
class Sheet;
}

namespace qb::exchange {

class CsReportValues : public reports::ReportSheetHost {
public:
    explicit CsReportValues(Db& db);
    ~CsReportValues() override;

    // The chosen ledger period; 0 or less is the set's current period.  A
    // change forgets the reports calculated for the former one.
    void setPeriod(int period);
    int period() const { return m_period; }

    // The value of a cell of a stored report: a number as calculated, the
    // leading number of a text, 0 for anything else or a report that
    // cannot be loaded.
    Money cellValue(int reportId, int row, int col);
    // The sum of the cells of the current year and period named fromCode to
    // toCode (in code order, letter case ignored).
    Money CellValueSum(const QString& fromCode, const QString& toCode);
    // The value of one side of a relation.
    Money EvaluateRelationSide(const QString& text);
    // The sheet holding the report, loaded and calculated for the period;
    // nullptr when it cannot be loaded.
    spreadsheet::Sheet* reportSheet(int reportId);

    // ReportSheetHost
    Db& db() override { return m_db; }
    int reportPeriod() const override { return m_period; }
    spreadsheet::Sheet& visibleSheet() override;
    int hiddenSheetCount() const override { return int(m_hidden.size()); }
    spreadsheet::Sheet& hiddenSheet(int index) override { return *m_hidden.at(size_t(index)); }
    spreadsheet::Sheet& addHiddenSheet() override;
    bool progressDisplay() const override { return false; }
    void setProgressDisplay(bool) override {}

private:
    Db& m_db;
    int m_period = 0;
    reports::ReportRequestDispatcher m_dispatch;
    std::unique_ptr<spreadsheet::Sheet> m_visible;
    std::vector<std::unique_ptr<spreadsheet::Sheet>> m_hidden;
    std::set<int> m_calculated;  // report ids calculated whole for m_period
};

// The relation check of the template's relations (MMRelation, table order):
// a relation whose sides differ by more than 0.50 after rounding to cents
// asks whether to check the next one; No ends the check.  True when every
// relation balanced.
bool CheckReportRelations(Db& db, CsReportValues& values);

inline constexpr char kRelationsBalancedText[] = "报表勾稽关系式检查完毕，结果正确。";
inline constexpr char kRelationsFailedText[] = "报表勾稽关系式检查过程中发现错误，请打开相应的报表检查报表数据。";

}  // namespace qb::exchange
