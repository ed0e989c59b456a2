#pragma once
// frmAnaRpt: the financial analysis window (资产负债分析, 利润分析) on the
// book-window shell.  It generates its kind's layout from the chart at every
// opening, builds the analysis the conditions dialog asks for and shows it
// in the report view (the ledger grid) or as a graph (the chart view).  One
// analysis window is open at a time.
//
// Commands: ModeRpt and ModeGrap switch the views (a double click on a row,
// or Enter, shows that row's graph); Filter asks the conditions in the
// report view; Refresh builds again; Copy puts the graph on the clipboard;
// Export writes the table; the shell prints the report grid, and in the
// graph view Print prints the graph.
#include "books/shell/book_window.h"
#include "reports/analysis/analysis_build.h"

#include <memory>

class QButtonGroup;
class QWidget;

namespace qb {
class ChartView;
}

namespace qb::reports::analysis {

class dlgAnaRptFilter;

inline constexpr char kBalanceSheetKind[] = "BalSheet";
inline constexpr char kProfitKind[] = "PLStmt";

// The launchers: the right (115, 4 / 6, 2) with its refusal; an open window
// of the same kind comes to the front, one of the other kind is closed
// first.
void OpenFinancialAnalysis();
void OpenProfitLossAnalysis();
// Registers mnuWAnaBalSheet and mnuWAnaPLStmt (group "RPT").
void RegisterAnalysisCommands();

class frmAnaRpt : public books::BookWindow {
    Q_OBJECT
public:
    // `kind` is kBalanceSheetKind or kProfitKind.
    frmAnaRpt(Db& db, const QString& kind, QWidget* parent = nullptr);
    ~frmAnaRpt() override;

    QString kind() const { return m_kind; }
    int typeId() const { return m_typeId; }
    int viewMode() const { return m_view; }
    // Builds the analysis for the dialog's conditions and shows it.
    void BuildAnalysisReport();
    void SwitchView(int view);
    void DrawGraph();

    dlgAnaRptFilter& conditionsDialog() { return *m_filter; }
    const AnalysisReport& report() const { return m_report; }
    const AnalysisTable& table() const { return m_table; }
    ChartView& graph() { return *m_chart; }
    QButtonGroup* groupButtons() const { return m_groups; }
    // The grid's text of a row (rows from 1, heading rows first).
    QString rowText(int row) const;

    bool runChildCommand(const QString& command) override;
    bool childCommandEnabled(const QString& command) const override;
    bool offersFilter() const override { return m_view == 1; }

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;

private:
    void showTable(LedgerGrid& grid);
    void askConditions();
    void copyGraph();
    void exportTable();
    int currentItem() const;
    QString logId(int suffix) const;

    QString m_kind;
    int m_typeId = 1;
    int m_view = 1;
    int m_graphRow = 0;
    AccountChart m_accounts;
    AnalysisReport m_report;
    AnalysisTable m_table;
    std::unique_ptr<AnalysisBooks> m_books;
    std::unique_ptr<AnalysisCalendar> m_calendar;
    dlgAnaRptFilter* m_filter = nullptr;
    ChartView* m_chart = nullptr;
    QWidget* m_groupRow = nullptr;
    QButtonGroup* m_groups = nullptr;
};

}  // namespace qb::reports::analysis
