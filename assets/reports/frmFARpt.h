#pragma once
// The fixed-asset report window: one of the fifteen reports, chosen in the
// shared chooser dlgFARptFilter, on the book-window shell.  RefreshReport
// switches a new window to the chooser's report (caption, columns, visible
// controls), logs the run, applies the stored or default layout and runs
// the report's builder with the options the window keeps (those confirmed
// in the chooser for it); the grids then ask the window for each row they
// paint or print.  Several report windows may be open, one
// per title; each keeps its working rows in the scratch database under its
// own key and deletes them when it closes (which also unloads the chooser).
//
// OpenFAReport(index) is the navigator's command: the right (112, 0, 2),
// the chooser with that report selected, then the open window of the
// chosen title brought forward unrefreshed, or a new window.

#include "assets/reports/asset_list.h"
#include "assets/reports/dlgFARptFilter.h"
#include "assets/reports/fa_report_options.h"
#include "assets/reports/fa_table_report.h"
#include "books/shell/book_launcher.h"
#include "books/shell/book_window.h"
#include "platform/qt_fwd.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace qb {
class ChartView;
}

namespace qb::assets {

class SubLedgerReader;
class frmFARpt;
class dlgFilterFA;
using FAReportLauncher = books::BookLauncher<frmFARpt, dlgFARptFilter>;

// The navigator's and the work menu's command.
void OpenFAReport(int report);
// What the drill-down calls to show the voucher VoucherToOpen names (the
// entry window by default); tests put their own in its place.  Returns the
// one installed before.
using FAReportVoucherOpener = std::function<void()>;
FAReportVoucherOpener InstallFAReportVoucherOpener(FAReportVoucherOpener opener);
// The report windows open now, in opening order.
std::vector<frmFARpt*> OpenFAReportWindows();

class frmFARpt : public books::BookWindow {
    Q_OBJECT
public:
    frmFARpt(Db& db, Db& scratch, QWidget* parent = nullptr);
    ~frmFARpt() override;
    static dlgFARptFilter* makeFilterDialog();

    // Builds the report with the options the window keeps; `fromChooser`
    // takes the chooser's first (it was just confirmed for this window).
    void RefreshReport(bool fromChooser = false);
    // The chooser's options become the window's, for its next refresh.
    void TakeChooserOptions();
    const FAReportOptions& options() const { return m_options; }
    // The report's amount columns mask numbers too long for them, when the
    // option asks it.
    void applyNumberMasking();
    // The help topic F1 opens: the report's own.
    QString helpTopic() const { return m_helpTopic; }
    void Form_Activate();
    // The filter command: the chooser again (the condition grid on the
    // asset list).
    void FilterCommand();
    void ExportReport();
    void ExportAllSubLedgerPages();
    // The drill-down of the cursor row: a change statement row opens the
    // asset and depreciation sub-ledger of its scope in this window; a
    // sub-ledger row its change document (view) or its voucher.
    void DrillDown();
    // 打印固定资产卡片: the card printing dialog, modally.
    void PrintAssetCards();

    int report() const { return m_report; }
    int pageKind() const { return m_pageKind; }
    std::int32_t scratchKey() const { return m_key; }
    const std::vector<FAReportPage>& pages() const { return m_pages; }
    int currentPage() const { return m_currentPage; }
    void movePage(const QString& step);
    const AssetList& assetList() const { return m_list; }
    const ReportConditions& conditions() const { return m_conditions; }
    void setConditions(ReportConditions conditions) { m_conditions = std::move(conditions); }
    bool keepDecimals() const { return m_keepDecimals; }
    const FATableReport* table() const { return m_table.get(); }

    QString rowText(int row, QColor* back);
    QString printRowText(int row, QColor* back);
    // The page title of a printed page that begins at `firstRow`.
    QString printPageTitle(int firstRow);

    QComboBox* lstPeriod = nullptr;
    QLabel* lblAcctName = nullptr;
    QLabel* lblDateRange = nullptr;
    QLabel* lblPeriodCaption = nullptr;
    // The use analysis's two graphs (original value and accumulated
    // depreciation by state of use), shown for that report only.
    ChartView* graph1 = nullptr;
    ChartView* graph2 = nullptr;

    // What the export writes to instead of asking for a file (tests).
    QString exportMode() const { return m_exportMode; }

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override;
    QString columnCaption(int col) override;
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void switchReport(int report);
    // The columns of both grids for the report and the chooser's currency
    // choice (the asset list and the due reminder have a column per
    // currency with all currencies).
    void setUpColumns(const FAReportOptions& options);
    void showReportPage();
    void showPeriodDateRange();
    // The period caption and the head lines of a paged report; no page yet.
    void startPages(const QString& caption);
    void buildAssetList();
    void buildSubLedger();
    void buildTable();
    void applyTableLines(LedgerGrid& grid);
    void drawUseGraphs();
    void preparePrintGrid(int lines);
    QString subLedgerPageTitle(const QString& navId) const;
    void updatePageTools();
    void unload();
    int exportColumnsAndRun(bool all);

    Db& m_scratch;
    std::int32_t m_key = 0;
    int m_report = -1;
    QString m_helpTopic = QStringLiteral("frmFARpt");
    int m_scope = -1;
    int m_pageKind = 0;
    int m_extraCy = -1;  // the currency columns the grids are set up with
    FAReportOptions m_options;
    bool m_keepDecimals = true;
    bool m_deprPosted = true;
    ReportConditions m_conditions;
    AssetList m_list;
    std::vector<FAReportPage> m_pages;
    int m_currentPage = -1;
    std::unique_ptr<SubLedgerReader> m_reader;
    std::unique_ptr<FATableReport> m_table;
    UseAnalysisFigures m_useFigures;
    QWidget* m_graphs = nullptr;
    QString m_exportMode;
    bool m_unloaded = false;
    QPointer<dlgFilterFA> m_conditionGrid;
};

}  // namespace qb::assets
