#pragma once
// frmPayDetail (工资发放表): the pay sheet of one period in a book window.
// The definition, sorter and two-decimal setting are those of the filter
// dialog when the window opened or was last asked for; the period list
// rebuilds the sheet.

#include "books/shell/book_window.h"
#include "payroll/reports/pay_sheet.h"
#include "platform/qt_fwd.h"

namespace qb::common {
class ColData;
class ExpData;
}  // namespace qb::common

namespace qb::payroll {

inline constexpr char kPaySheetCaption[] = "工资发放表";

// Opens the pay sheet of a definition (log G004008), or brings the open one
// to the front built from the definition, sorter and setting given.
void OpenPaySheet(Db& db, int definition, int sorter, bool twoDecimals);

class frmPayDetail : public books::BookWindow {
    Q_OBJECT
public:
    frmPayDetail(Db& db, int definition, int sorter, bool twoDecimals, QWidget* parent = nullptr);
    ~frmPayDetail() override;

    const PaySheet& sheet() const { return m_sheet; }
    int period() const { return m_period; }
    QComboBox* lstPeriod() const { return m_periods; }
    QLabel* lblSummary() const { return m_summary; }
    // Builds the sheet of the window's period and lays it into the grid.
    void BuildPaySheet();
    // Another definition, sorter and two-decimal setting for the period shown
    // (the filter dialog's choice when the report is asked for again).
    void chooseDefinition(int definition, int sorter, bool twoDecimals);
    // The period list's choice (1-based period).
    void choosePeriod(int period);
    void describeExport(common::ExpData& exp);
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);
    // The pay data as a text file (mode 0 formatted, 1 TAB, 2 comma), asking
    // for the file.
    void exportText(int mode);
    // The title line of the page starting at a grid row.
    QString pageTitle(int firstRow) const;

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override;
    void preparePageSetup(common::dlgPageSetup& dialog) override;
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString rowText(int row, QColor* back);
    void layIntoGrid(LedgerGrid& grid);
    void setDateRange();

    int m_definition;
    int m_sorter;
    bool m_twoDecimals;
    int m_period = 1;
    PaySheet m_sheet;
    QString m_company;
    QComboBox* m_periods = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_dateRange = nullptr;
};

}  // namespace qb::payroll
