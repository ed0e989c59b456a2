#pragma once
// frmAnaRpt: the financial analysis window (资产负债分析, 利润分析 and the
// custom analysis reports, 自定义报表分析) on the book-window shell.  The two
// generated kinds make their layout from the chart at every opening; a
// custom report is the user's own rows, edited in the design view (an entry
// grid of captions and formulas) and stored in the account set.  The window
// builds the analysis the conditions dialog asks for and shows it in the
// report view (the ledger grid) or as a graph (the chart view).  One
// analysis window is open at a time.
//
// Commands: ModeAnaRpt (custom reports, with the design right), ModeRpt and
// ModeGrap switch the views (a double click on a row, or Enter, shows that
// row's graph); Filter asks the conditions in the report view; Refresh
// builds again; Copy puts the graph on the clipboard (in the design view
// the grid's cells, with Cut and Paste); Export writes the
// table; the shell prints the report grid, and in the graph view Print
// prints the graph.  Custom reports add New, Open, Save, SaveAs and, in the
// design view, InsertRow, DeleteRow, AnaList (rows for an account's
// children), StruBase (the structure base row) and F7 (an account into the
// active row); a changed report asks to be saved before New, Open and
// closing.
#include "books/shell/book_window.h"
#include "platform/qt_fwd.h"
#include "reports/analysis/analysis_build.h"

#include <functional>
#include <memory>

namespace qb {
class ChartView;
class EntryGrid;
}

namespace qb::reports::analysis {

class dlgAnaRptFilter;

inline constexpr char kBalanceSheetKind[] = "BalSheet";
inline constexpr char kProfitKind[] = "PLStmt";
inline constexpr char kCustomKind[] = "CustomAnaRpt";

// The launchers: the right (115, 4 / 6, 2) with its refusal; an open window
// of the same kind comes to the front, one of the other kind is closed
// first.
void OpenFinancialAnalysis();
void OpenProfitLossAnalysis();
// The custom reports: the right (115, 7, 2), then the report list; 新建
// opens a new report in the design view, 打开 the chosen one in the report
// view, 取消 nothing.
void OpenSimpleReport();
// Registers mnuWAnaBalSheet, mnuWAnaPLStmt, mnuWAnaCustRpt and mnuWAnaIndex
// (group "RPT").
void RegisterAnalysisCommands();

class frmAnaRpt : public books::BookWindow {
    Q_OBJECT
public:
    // `kind` is kBalanceSheetKind, kProfitKind or kCustomKind; a custom
    // window starts with a new report of 20 rows in the design view, and
    // `typeId` is its type id (4 + the report's list position).
    frmAnaRpt(Db& db, const QString& kind, QWidget* parent = nullptr, int typeId = 0);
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

    // Custom reports.
    bool isCustom() const { return m_custom; }
    // Opens the stored report (the list's choice) in the report view.
    bool openReport(std::int32_t id, int typeId);
    bool NewAnalysisReport();
    bool OpenAnalysisReport();
    bool SaveAnalysisReport(bool saveAs);
    // True when the caller may go on: nothing changed, saved, or not wanted.
    bool ConfirmSaveChanges();
    bool changed() const { return m_changed; }
    std::int32_t chosenReportId() const { return m_chosenId; }
    EntryGrid& designGrid() { return *m_design; }
    QComboBox& dataSourceList() { return *m_source; }

    bool runChildCommand(const QString& command) override;
    bool childCommandEnabled(const QString& command) const override;
    // The conditions in the report view, the graph choice in the graph view.
    bool offersFilter() const override { return m_view == 1 || m_view == 2; }
    // The graph's type and style, and the name its choice is kept under.
    int graphType() const { return m_graphType; }
    int graphStyle() const { return m_graphStyle; }
    QString graphKey() const { return m_graphKey; }

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    void closeEvent(QCloseEvent* event) override;
    // In the frame, each time the window becomes the active one again it
    // reads its saved conditions and builds anew from the books.
    void showEvent(QShowEvent* event) override;
    // The report grid's column layout per method (page setup, fonts and the
    // window's own saves): the widths and hidden flags of every column, but
    // a structure analysis by year keeps the stored widths of the two
    // columns it hides.
    QString layoutId() const override { return m_table.layoutId; }
    void saveLayout() override;
    QString columnCaption(int col) override;
    // Page setup edits this analysis's print title, which is stored with its
    // conditions (a blank one as "财务分析报表"); it and the fonts are
    // offered in the report view only, page setup with the output right.
    bool pageSetupEditsTitle() const override { return true; }
    bool afterPageSetup() override;
    bool shellToolEnabled(const QString& tool) const override;
    // A preview reads the stored print title again first.
    void beforeGridPrint(LedgerGrid& source, bool preview) override;

private:
    void buildDesignView();
    void FillDesignGrid();
    void ReadDesignGrid();
    void MarkBaseRow();
    void SetCustomReportCaption();
    bool designRight(bool showMessage) const;
    bool outputRight() const;
    // Reads the grid, applies a row command, shows the rows again.
    void designCommand(const std::function<bool(AnalysisReport&, int r1, int r2)>& command);
    void pickAccountIntoRow();
    // Cut, Copy and Paste in the design grid: the editor's text while a
    // cell is being edited, else the selected cells (tab-separated rows).
    void designClipboard(const QString& tool);
    // The print title into both grids: their title, and the first print
    // line followed by the method.
    void applyPrintTitle();
    // With GL_MasOverLongNumInLdg on, the amount and percentage columns show
    // "###" for a number too wide for them (every build and every save of
    // the conditions).
    void maskLongNumbers(LedgerGrid& grid);
    void dataSourceChosen(int index);
    void showViewTools();
    void applyLayout();
    void defaultColumnWidths();
    void loadSavedConditions();
    // The type id of a custom report: its place in the list after the
    // preset ones; a report not yet saved (id 0) takes the place after the
    // last.
    int customTypeIdOf(std::int32_t id);
    void activated();
    QString structureKey() const;
    void enterGraph();
    void LoadGraphSettings();
    void chooseGraph();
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
    QString m_printTitle;
    int m_graphType = 2;
    int m_graphStyle = 2;
    QString m_graphKey = QStringLiteral("科目");
    bool m_custom = false;
    bool m_changed = false;
    std::int32_t m_chosenId = 0;
    EntryGrid* m_design = nullptr;
    QWidget* m_sourceRow = nullptr;
    QComboBox* m_source = nullptr;
    bool m_presetSource = false;
    bool m_active = false;
    bool m_closed = false;
};

}  // namespace qb::reports::analysis
