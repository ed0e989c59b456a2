#pragma once
// 工资配款表: per department the amount of the currency's pay item, the
// number of employees and the notes and coins to draw, with a total row.

#include "books/shell/book_window.h"
#include "payroll/plot/pay_plot.h"
#include "platform/qt_fwd.h"

namespace qb::payroll {

class frmPayPlot : public books::BookWindow {
    Q_OBJECT
public:
    frmPayPlot(Db& db, std::vector<PlotCurrency> currencies, int period, QWidget* parent = nullptr);

    void BuildDenominationTable();
    QString ProvideRow(int r, QColor* back);
    void choosePeriod(int period);
    void chooseCurrency(int index);
    int period() const { return m_period; }
    const PlotTable& table() const { return m_table; }

    QComboBox* lstCy = nullptr;
    QComboBox* lstPeriod = nullptr;
    QLabel* lblPayItem = nullptr;
    QLabel* lblDateRange = nullptr;

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override;
    void preparePageSetup(common::dlgPageSetup& dialog) override;
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QStringList cellsOf(int r) const;
    void showDateRange();

    std::vector<PlotCurrency> m_currencies;
    int m_currency = -1;
    int m_period = 0;
    PlotTable m_table;
    QString m_layoutShown;  // the ledger id whose settings the grid holds
};

// Opens the table (the currencies that have a pay item and notes); "无工资
// 配款设置。" when none has.
void OpenPayPlotTable(int period);

}  // namespace qb::payroll
