#pragma once
// frmLine (科目日报表): the daily account report in a book window.  The rows
// come from DailyReport; the filter dialog dlgLine stays with the window and
// is read at every build.  No page moves, no drill-down, no cover, no
// pre-printed form.  ESC during a build asks whether to stop; a stopped
// build keeps its rows and shows no totals row.

#include "books/shell/book_launcher.h"
#include "books/shell/book_window.h"
#include "books/daily/daily_report.h"
#include "books/daily/dlgLine.h"

namespace qb::common {
class ColData;
class ExpData;
}

namespace qb::books {

class frmLine;
using DailyReportLauncher = BookLauncher<frmLine, dlgLine>;

// The navigator's 日报表: the right (110, 8, 2), an open window brought to
// the front, else the filter and the window (log F004040).
void OpenDailyAccountReport();
void RegisterDailyReportCommand();

class frmLine : public BookWindow {
    Q_OBJECT
public:
    frmLine(Db& db, dlgLine* filter, QWidget* parent = nullptr);
    static dlgLine* makeFilterDialog();
    ~frmLine() override;

    dlgLine& filterDialog() { return *m_filter; }
    const DailyReport& report() const { return m_report; }

    // Takes the filter dialog's conditions as the window's own (the dialog
    // was left with OK).
    void takeFilter();
    // Prepares the report from the conditions last taken, shapes the grid
    // when the column count changes.
    void ReadDailyReportFilter();
    void SetDailyReportColumns();
    void ResetDailyReportColumnWidths();
    // Builds the rows (asking on ESC) and hands them to the grid.
    void BuildDailyReportRows();
    // The whole first show: the filter taken, columns, rows.
    void firstBuild();
    // The text and colour of grid row r.
    QString ProvideDailyReportRow(int r, QColor* back);
    void describeExport(common::ExpData& exp);
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return m_layoutId; }
    QString columnCaption(int col) override { return m_report.columnCaption(col); }
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void filterCommand();
    void exportCommand();
    bool askStop(int done, int count);

    dlgLine* m_filter = nullptr;
    DailyReport m_report;
    // The conditions the user last confirmed: refresh reads them, never the
    // dialog, which keeps what a cancelled run left typed.
    DailyReportFilter m_taken;
    int m_previousMode = 999;
    QString m_layoutId;
    QString m_header1;
};

}  // namespace qb::books
