#pragma once
// frmPayStatics (工资统计表) and its options dialog dlgEditStaticFilter:
// the statistics of a definition over a range of periods, one page at a
// time on screen (First/Prev/Next/Last), every page in the print grid.

#include "books/shell/book_window.h"
#include "payroll/reports/pay_statistics.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::common {
class ColData;
class ExpData;
}  // namespace qb::common

namespace qb::payroll {

inline constexpr char kPayStaticsCaption[] = "工资统计表";

class dlgEditStaticFilter : public QDialog {
    Q_OBJECT
public:
    dlgEditStaticFilter(Db& db, int definition, QWidget* parent = nullptr);
    PayStatisticsOptions options() const;
    // The definition the statistics are made of; the options stay as set.
    int definition() const { return m_definition; }
    void setDefinition(int definition) { m_definition = definition; }
    QRadioButton* OptAll() const { return m_all; }
    QRadioButton* OptStBy() const { return m_by; }
    QRadioButton* OptEmp() const { return m_emp; }
    QComboBox* cmbStBy() const { return m_attr; }
    QSpinBox* txtStartPeriod() const { return m_from; }
    QSpinBox* txtEndPeriod() const { return m_to; }

protected:
    // A double-click on a kind option confirms the dialog.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_definition;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_by = nullptr;
    QRadioButton* m_emp = nullptr;
    QComboBox* m_attr = nullptr;
    QSpinBox* m_from = nullptr;
    QSpinBox* m_to = nullptr;
};

// The options dialog, then the window (log G004014, 1 and then 3 whether
// the options were confirmed or not).  With the window open, the options
// dialog is its own, for the definition chosen now: confirmed, the window
// takes that definition, is built anew and comes forward; cancelled, it
// stays as it was.
void OpenPayStatics(Db& db, int definition);

class frmPayStatics : public books::BookWindow {
    Q_OBJECT
public:
    frmPayStatics(Db& db, int definition, QWidget* parent = nullptr);

    dlgEditStaticFilter& filterDialog() { return *m_filter; }
    // Shows the options dialog; confirmed, its options are the window's
    // (the builds read them, never a cancelled dialog's state).
    bool askOptions();
    // The options dialog for another definition (or the same again): true
    // when it was confirmed and the window was built from that definition.
    bool chooseDefinition(int definition);
    const PayStatistics& statistics() const { return m_stats; }
    int currentPage() const { return m_current; }
    QLabel* lblID() const { return m_caption; }
    void Build();
    void showPage(int page);
    void describeExport(common::ExpData& exp);
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return QStringLiteral("%1PayStatic").arg(m_definition); }
    void preparePageSetup(common::dlgPageSetup& dialog) override;
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString screenRow(int row, QColor* back);
    QString printRow(int row, QColor* back);
    void shapeGrid(LedgerGrid& grid, int rows);

    int m_definition;
    dlgEditStaticFilter* m_filter = nullptr;
    PayStatisticsOptions m_options;  // the options last confirmed
    PayStatistics m_stats;
    int m_current = 0;  // the page shown
    QString m_company;
    QLabel* m_caption = nullptr;
    // Print rows: (page, line) with line -1 for the page's total.
    // The printed pages (every key with data) and their rows: (page, line),
    // line -1 being the page's total row.
    std::vector<const PayStatistics::Page*> m_printPages;
    std::vector<std::pair<int, int>> m_printRows;
};

}  // namespace qb::payroll
