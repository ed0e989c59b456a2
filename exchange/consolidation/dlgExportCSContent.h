#pragma once
// 上报内容浏览: the custom reports with named cells on the left, and the
// cells of the chosen one with their report items and the values a data
// file holds for them on the right, a movable bar between.

#include "common/ledger_layouts.h"
#include "platform/money.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <vector>

namespace qb {
class Db;
class LedgerGrid;
}

namespace qb::exchange {

class dlgExportCSContent : public QDialog {
    Q_OBJECT
public:
    // `data`: the written data file, open while the window is shown;
    // `period`: the ledger period it was written for.
    dlgExportCSContent(Db& db, Db& data, int period, QWidget* parent = nullptr);
    ~dlgExportCSContent() override;

    QListWidget* reportList() const { return m_reports; }
    LedgerGrid* grid() const { return m_grid; }
    // The text of a data row of the grid (rows counted from 1, headings
    // first), as the grid asks for it.
    QString rowText(int row) const;

protected:
    void done(int result) override;

private:
    struct CellRow {
        int rptId = 0, row = 0, col = 0, cellYear = 0, cellPeriod = 0;
        QString itemId, itemName;
        bool accu = false;
        int realPeriod = 0;
        Money value;
    };
    void fillRows();

    Db& m_db;
    Db& m_data;
    int m_period;
    int m_currentYear = 0, m_currentPeriod = 0, m_periodsInYear = 12, m_perYear = 0;
    QListWidget* m_reports;
    QSplitter* m_splitter;
    LedgerGrid* m_grid;
    QString m_head1, m_head2;
    std::vector<CellRow> m_rows;
    int m_shownReport = -1;
    common::LedgerPageSettings m_page;
};

}  // namespace qb::exchange
