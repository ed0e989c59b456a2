#pragma once
// frmEmpStruct (人员工资结构分析): the staff structure of the current period
// by age band, degree or sex for one pay item, in a grid with a total row
// and two charts (head count per group as a pie, average pay as bars).
// dlgEmpAgeFilter (人员年龄分组) holds the age bands and the cut-off date.

#include "books/shell/book_window.h"
#include "payroll/reports/pay_structure.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class ChartView;
}

namespace qb::payroll {

inline constexpr char kEmpStructCaption[] = "人员工资结构分析";

class dlgEmpAgeFilter : public QDialog {
    Q_OBJECT
public:
    explicit dlgEmpAgeFilter(QWidget* parent = nullptr);
    QLineEdit* txtAge(int i) const { return m_bounds[size_t(i)]; }
    QLineEdit* txtAgeTitle(int i) const { return m_titles[size_t(i)]; }
    QDateEdit* txtDueDate() const { return m_due; }
    QPushButton* button(const QString& objectName) const;
    // The bands as the boxes stand (an empty list when a bound is missing).
    std::vector<AgeBand> bands() const;
    QDate cutOff() const;
    bool confirm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QLineEdit*> m_bounds, m_titles;
    QDateEdit* m_due = nullptr;
};

// Opens the window (log G004024), or brings the open one to the front.
void OpenEmpStruct(Db& db);

class frmEmpStruct : public books::BookWindow {
    Q_OBJECT
public:
    explicit frmEmpStruct(Db& db, QWidget* parent = nullptr);

    QComboBox* lstGroup() const { return m_group; }
    QComboBox* lstPayItem() const { return m_item; }
    ChartView* graphEmp() const { return m_countChart; }
    ChartView* graphPay() const { return m_payChart; }
    dlgEmpAgeFilter& ageFilter() { return *m_ages; }
    const PayStructure& structure() const { return m_structure; }
    void RefreshStructure();
    // The classification's choice (0 年龄, 1 学历, 2 性别): 年龄 asks for the
    // bands first.
    void chooseGroup(int index);

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return QStringLiteral("EmpStruct"); }
    void preparePageSetup(common::dlgPageSetup& dialog) override;
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString rowText(int row, QColor* back);
    void resetWidths();

    PayStructure m_structure;
    dlgEmpAgeFilter* m_ages = nullptr;
    // The bands and the cut-off date last confirmed: the builds read them,
    // never a cancelled dialog's boxes.
    std::vector<AgeBand> m_bands;
    QDate m_cutOff;
    QComboBox* m_group = nullptr;
    QComboBox* m_item = nullptr;
    ChartView* m_countChart = nullptr;
    ChartView* m_payChart = nullptr;
    QWidget* m_charts = nullptr;
    bool m_built = false;
    int m_shownGroup = -1;  // the classification of the shown structure
};

}  // namespace qb::payroll
