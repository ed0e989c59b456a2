#pragma once
// 工资费用分配表: the distribution table of a period in a book window
// (period box, print, export, export as a custom report).

#include "books/shell/book_window.h"
#include "payroll/distribution/pay_distribution_report.h"
#include "platform/qt_fwd.h"

namespace qb::payroll {

class frmPayDistrb : public books::BookWindow {
    Q_OBJECT
public:
    frmPayDistrb(Db& db, int period, QWidget* parent = nullptr);

    // Reads the table; false (after its message) when there is nothing to
    // show and the window is to close.
    bool BuildDistributionTable();
    QString ProvideRow(int r, QColor* back);
    void choosePeriod(int period);
    int period() const { return m_period; }
    const DistributionReport& report() const { return m_report; }
    void SetDefaultWidths();

    QComboBox* lstPeriod = nullptr;

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return QStringLiteral("PayDstrb"); }
    void preparePageSetup(common::dlgPageSetup& dialog) override;
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QStringList cellsOf(int r) const;  // body row r (0-based; rows().size() is the total row)

    int m_period = 0;
    DistributionReport m_report;
    QStringList m_top, m_bottom;
};

// Opens the table for the period (an open one comes to the front).
void OpenPayDistributionTable(int period);

}  // namespace qb::payroll
