#pragma once
// dlgBudget (科目预算): the budget of one account for every period of the
// current year, one currency and one item choice at a time, beside last
// year's actual figure and budget and this year's actual figure.  The
// chart-of-accounts list opens it for its selected account.
//
// Grid columns: 1 the period, 2 上年实际, 3 上年预算, 4 本年实际, 5 本年预算
// and 6 调整数 (edited); one row per period and the row 合计.

#include "platform/qt_fwd.h"
#include "reports/budget/budget_store.h"

#include <QDialog>
#include <vector>

namespace qb {
class Db;
class EntryGrid;
}

namespace qb::reports {

namespace BudgetCol {
constexpr int Period = 1, LastActual = 2, LastBudget = 3, Actual = 4, Budget = 5, Adjust = 6;
}

class dlgBudget : public QDialog {
    Q_OBJECT
public:
    dlgBudget(Db& db, const QString& account, QWidget* parent = nullptr);

    // Whether the typed budget differs from the table.
    bool gridChanged() const;
    // Saves the grid; false when refused (read-only "*", the children's
    // question answered No, a bad rate, a failure).
    bool saveBudget();
    // "汇总下级科目" / "汇总核算项目".
    void summarise();
    // "自动编制预算...": column 5 from a source column at a percentage over
    // the grid rows first..last.
    void autoBudget(int sourceCol, int percent, int firstRow, int lastRow);

    int periods() const { return m_periods; }
    QString currency() const { return m_scope.currency; }

    EntryGrid* grid = nullptr;
    QComboBox* lstCy = nullptr;
    QComboBox* lstObj = nullptr;
    QLabel* lblRate = nullptr;
    QLineEdit* txtRate = nullptr;
    QPushButton* btnSummary = nullptr;
    QPushButton* btnAuto = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void currencyChanged();
    void itemChanged();
    void fill();
    // The 合计 row from the period rows as they stand ("----" for a balance
    // account).
    void showTotals();
    void updateSummaryButton();
    std::vector<BudgetPeriod> typed() const;
    void runAuto();

    Db& m_db;
    std::optional<BudgetAccount> m_account;
    BudgetScope m_scope;
    int m_periods = 12;
    bool m_loaded = false;
    int m_cyIndex = -1;
    int m_objIndex = -1;
    std::vector<double> m_rates;
    bool m_switching = false;
};

// Opens the window modally (the chart list's budget button).
void ShowBudgetWindow(Db& db, const QString& account, QWidget* parent);

// dlgAutoBudget (自动编制预算): the source column and the percentage.
class dlgAutoBudget : public QDialog {
    Q_OBJECT
public:
    explicit dlgAutoBudget(QWidget* parent = nullptr);
    int sourceCol() const;  // BudgetCol::LastActual, LastBudget or Actual
    int percent() const;
    QRadioButton* optSource[3] = {};
    QSpinBox* txtAdjRate = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

}  // namespace qb::reports
