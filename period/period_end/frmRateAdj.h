#pragma once
// 汇率调整表: the adjustment table of the last exchange-rate adjustment
// (GLRateAdj) in a book window, one line per adjusted balance and a total
// line.  No filter and no refresh: it shows the table as it was when it
// opened.  Its View menu opens the adjustment history.

#include "books/shell/book_window.h"
#include "platform/money.h"

#include <vector>

namespace qb::period {

class frmRateAdj : public books::BookWindow {
    Q_OBJECT
public:
    explicit frmRateAdj(Db& db, QWidget* parent = nullptr);

    // Reads GLRateAdj and sizes the grid (header, rows, total line).
    void LoadRateAdjustmentRows();
    void SetRateAdjustmentColumnWidths();
    // The text and background of grid line r.
    QString ProvideRateAdjustmentRow(int r, QColor* back);

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return QStringLiteral("RateAdj"); }
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Line {
        QString code, name, currency;
        double rate = 0;
        Money foreign, before, after;
    };
    std::vector<Line> m_lines;
    Money m_totalBefore, m_totalAfter;
};

// Opens the table window (an open one is closed first and built afresh).
void OpenRateAdjustmentTable(bool rebuild);

}  // namespace qb::period
