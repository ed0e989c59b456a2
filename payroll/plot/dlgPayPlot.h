#pragma once
// 工资配款: per currency the pay item paid in it and its notes and coins
// (name, value).  The dialog works on its copies; 确定 checks them and
// rewrites the setup in one transaction.

#include "payroll/plot/pay_plot.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class EntryGrid;
}

namespace qb::payroll {

class dlgPayPlot : public QDialog {
    Q_OBJECT
public:
    explicit dlgPayPlot(Db& db, QWidget* parent = nullptr);

    // False when there was no pay item to offer (after the message).
    bool loaded() const { return m_loaded; }
    const std::vector<PlotCurrency>& currencies() const { return m_currencies; }
    // The grid's rows into the shown currency, sorted, and the grid again.
    void takeGrid();
    void ok();

    QComboBox* lstCy = nullptr;
    QComboBox* lstItem = nullptr;
    EntryGrid* grid = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCurrency(int index);

    Db& m_db;
    bool m_loaded = false;
    std::vector<PlotCurrency> m_currencies;
    std::vector<std::pair<int, QString>> m_items;
    int m_shown = -1;
    bool m_filling = false;
};

}  // namespace qb::payroll
