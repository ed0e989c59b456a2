#pragma once
// frmIndex (财务指标分析): the financial indices of one period of the current
// year on the book-window shell; the period list recomputes, Refresh stores
// the layout ("Index") and recomputes, 恢复预设列宽 goes back to the default
// widths, Export writes the three columns.  The three rows of each index
// read as one block (no rule inside it).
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

    // The default widths: 20, 10 and 30 units of 12 times the font size.
    void SetIndexColumnWidths();

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return QStringLiteral("Index"); }
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void exportIndices();

    QComboBox* lstPeriod = nullptr;
    QLabel* lblDateRange = nullptr;
    IndexTable m_table;
    int m_period = 0;
    bool m_preset = false;
};

}  // namespace qb::reports::analysis
