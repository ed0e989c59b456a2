#pragma once
// frmPaySummary (工资汇总表): the payroll summary of one period in a book
// window; the period list rebuilds it.

#include "books/shell/book_window.h"
#include "payroll/reports/pay_summary.h"
#include "platform/qt_fwd.h"

namespace qb::common {
class ColData;
class ExpData;
}  // namespace qb::common

namespace qb::payroll {

inline constexpr char kPaySummaryCaption[] = "工资汇总表";

// Opens the summary of a definition (log G004014), or brings the open one
// to the front built from the definition and setting given.
void OpenPaySummary(Db& db, int definition, bool twoDecimals);

class frmPaySummary : public books::BookWindow {
    Q_OBJECT
public:
    frmPaySummary(Db& db, int definition, bool twoDecimals, QWidget* parent = nullptr);

    const PaySummary& summary() const { return m_summary; }
    QComboBox* lstPeriod() const { return m_periods; }
    void BuildSummary();
    // Another definition and two-decimal setting for the period shown (the
    // filter dialog's choice when the report is asked for again).
    void chooseDefinition(int definition, bool twoDecimals);
    void choosePeriod(int period);
    QString pageTitle(int firstRow) const;
    void describeExport(common::ExpData& exp);
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return QStringLiteral("%1PaySum").arg(m_definition); }
    void preparePageSetup(common::dlgPageSetup& dialog) override;
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString rowText(int row, QColor* back);
    void resetWidths();

    int m_definition;
    bool m_twoDecimals;
    int m_period = 1;
    PaySummary m_summary;
    QString m_company;
    QComboBox* m_periods = nullptr;
    QLabel* m_dateRange = nullptr;
};

}  // namespace qb::payroll
