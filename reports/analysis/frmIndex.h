#pragma once
// frmIndex (财务指标分析): the financial indices of one period of the current
// year on the book-window shell; the period list recomputes, Refresh
// recomputes, Export writes the three columns.
#include "books/shell/book_window.h"
#include "platform/qt_fwd.h"
#include "reports/analysis/financial_indices.h"

namespace qb::reports::analysis {

// The navigator's 财务指标: the right (115, 5, 2); an open window comes to
// the front.  Registered with the analysis commands.
void OpenFinancialIndices();

class frmIndex : public books::BookWindow {
    Q_OBJECT
public:
    explicit frmIndex(Db& db, QWidget* parent = nullptr);

    // Computes the period chosen in the list (not later than the current one).
    void Compute();
    QComboBox* periodList() const { return lstPeriod; }
    QLabel* dateRangeLabel() const { return lblDateRange; }
    int computedPeriod() const { return m_period; }
    const IndexTable& table() const { return m_table; }
    QString rowText(int row) const;
    bool offersFilter() const override { return false; }

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;

private:
    void exportIndices();

    QComboBox* lstPeriod = nullptr;
    QLabel* lblDateRange = nullptr;
    IndexTable m_table;
    int m_period = 0;
    bool m_preset = false;
};

}  // namespace qb::reports::analysis
