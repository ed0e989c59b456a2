/*
 * Shows a balance-sheet analysis, a profit analysis or a custom report in one window, as a table,
 * a graph or, for a custom report, an editable design. OpenAnalysis checks the right, clears away
 * a window of another kind and launches the new one. BuildAnalysisReport turns the report layout
 * (m_report) and the filter's conditions into m_table, which the screen grid, print grid, export
 * and graph then read, so a change of either shows only after a rebuild. SwitchView moves m_view
 * between 0 (design), 1 (table) and 2 (graph), and the command methods branch on it. The filter,
 * refresh and leave-design paths save the column layout before rebuilding, because a build loads
 * the stored layout again.
 */
#include "reports/analysis/frmAnaRpt.h"

#include "admin/rights.h"
#include "books/shell/book_launcher.h"
#include "books/shell/ledger_helpers.h"
#include "common/coded_list.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/print_settings.h"
#include "common/progress.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/chart/chart_view.h"
#include "platform/command_bar/command_bar.h"
#include "platform/formula/formula.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/lookups.h"
#include "platform/sql/db.h"
#include "reports/analysis/analysis_design.h"
#include "reports/analysis/analysis_graphs.h"
#include "reports/analysis/analysis_store.h"
#include "reports/analysis/dlgAnaRptFilter.h"
#include "reports/analysis/dlgGraphSelect.h"
#include "reports/analysis/dlgListAnaRpt.h"
#include "reports/analysis/frmIndex.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qb::reports::analysis {

namespace {

// A QPointer turns null by itself when the window is destroyed, so OpenAnalysis can test it
// without being told of the close.
QPointer<frmAnaRpt> g_window;

bool IsBalanceSheet(const QString& kind) {
    return kind == QLatin1String(kBalanceSheetKind);
}

bool IsCustom(const QString& kind) {
    return kind == QLatin1String(kCustomKind);
}

// The log id of a command: the balance-sheet analysis J001<n>, the profit
// analysis J003<n>, a custom report J004<n + 4>.
QString LogIdOf(const QString& kind, int suffix) {
    // The number is padded to three digits after the shift by 4: suffix 1 gives J004005 and suffix
    // 9 gives J004013. Without the shift, a custom report's first ids would run into J004004,
    // which SwitchView logs for the design view.
    if (IsCustom(kind))
        return QStringLiteral("J004%1").arg(suffix + 4, 3, 10, QLatin1Char('0'));
    return (IsBalanceSheet(kind) ? QStringLiteral("J001") : QStringLiteral("J003")) +
           QStringLiteral("%1").arg(suffix, 3, 10, QLatin1Char('0'));
}

// Runs inside the base-class initializer of the constructor, before the window's own members
// exist, so it may work from the kind alone.
books::BookWindowSetup SetupOf(const QString& kind) {
    const bool bs = IsBalanceSheet(kind);
    books::BookWindowSetup s;
    s.windowName = QStringLiteral("frmAnaRpt");
    // A custom report's right is its own (set by the window).
    s.printRight = books::BookPrintRight::access(115, bs ? 4 : 6, 256);
    books::BookLogIds log;
    log.print = LogIdOf(kind, 5);
    // Empty ids go with the cover tools, which are switched off below.
    log.coverPrint = log.coverPreview = QString();
    log.pageSetup = LogIdOf(kind, 2);
    log.titleFont = LogIdOf(kind, 3);
    log.font = LogIdOf(kind, 4);
    log.coverTitleFont = log.coverFont = QString();
    s.log = log;
    s.tools.cover = false;
    s.tools.currentPage = false;
    s.tools.notePrint = false;
    s.exportCaption = QStringLiteral("引出(&E)");
    // F1: the window's name followed by the kind's help key.
    s.helpTopic = QStringLiteral("frmAnaRpt") + (bs                ? QStringLiteral("Asset")
                                                 : IsCustom(kind) ? QStringLiteral("UserDefine")
                                                                  : QStringLiteral("Profit"));
    return s;
}

inline constexpr char kEditBand[] = "mnuEdit";
inline constexpr char kToolBand[] = "anaToolbar";

QString MethodSuffix(int method) {
    switch (method) {
    case MethodComparison: return QStringLiteral("(比较分析)");
    case MethodTrend: return QStringLiteral("(趋势分析)");
    default: return QStringLiteral("(结构分析)");
    }
}

// A grid width unit: twelve times the grid font's size, in twips.
constexpr int kWidthUnit = 12 * 9;

// Opens the window of one kind. An open window of the same kind only comes forward and keeps its
// state; for a custom report this means that the choice list does not appear. An open window of
// another kind must close first, and its refusal ends the whole request.
void OpenAnalysis(const QString& kind) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // The entry asked for is 4 for the balance sheet, 7 for a custom report and 6 for profit. The
    // last argument lets the check tell the user of a refusal.
    if (!admin::HasAccess(115, IsBalanceSheet(kind) ? 4 : IsCustom(kind) ? 7 : 6, 2, true))
        return;
    if (frmAnaRpt* open = g_window.data()) {
        if (open->kind() == kind) {
            books::BringBookWindowForward(open);
            return;
        }
        // One analysis window at a time: the other kind goes first.
        QPointer<QWidget> holder = qobject_cast<QMdiSubWindow*>(open->parentWidget())
                                       ? open->parentWidget()
                                       : static_cast<QWidget*>(open);
        // close() gives false when closeEvent ignores the event, that is when the user backs out
        // of the question about unsaved changes. The old window then stays and no new one is
        // opened.
        if (!holder->close())
            return;
        // Closing may leave the widget alive or only marked for later deletion. Deleting it here
        // makes it go at once and clears g_window before the new window is made; if it is already
        // gone, the QPointer is null and the delete does nothing.
        delete holder.data();
    }
    // A custom report is chosen first: new, or one of the list.
    QString choice;
    std::int32_t reportId = 0;
    int typeId = 0;
    if (IsCustom(kind)) {
        // An empty tag means the list was left without a choice. "Open" takes the selected
        // report's id, while another tag leaves the id at 0, so the window starts as a new report
        // of the list's type.
        dlgListAnaRpt list(*db, false);
        list.run();
        choice = list.tag();
        if (choice.isEmpty())
            return;
        reportId = choice == QLatin1String("Open") ? list.selectedId() : 0;
        typeId = list.typeId();
    }
    common::LaunchPlan plan;
    plan.windowName = QStringLiteral("frmAnaRpt");
    // The values are captured by copy, so the lambda does not depend on this function's locals.
    // g_window is set here, at creation, and so stays null if no window gets made.
    plan.create = [db, kind, reportId, typeId]() -> QWidget* {
        auto* w = new frmAnaRpt(*db, kind, nullptr, typeId);
        if (reportId > 0)
            w->openReport(reportId, typeId);
        g_window = w;
        return w;
    };
    common::LaunchWindow(plan);
}

}  // namespace

void OpenFinancialAnalysis() {
    OpenAnalysis(QLatin1String(kBalanceSheetKind));
}

void OpenProfitLossAnalysis() {
    OpenAnalysis(QLatin1String(kProfitKind));
}

void OpenSimpleReport() {
    OpenAnalysis(QLatin1String(kCustomKind));
}

void RegisterAnalysisCommands() {
    common::RegisterNavigatorCommand(
        {QStringLiteral("RPT"), QStringLiteral("mnuWAnaBalSheet"), QStringLiteral("财务分析(&B)"), [] { OpenFinancialAnalysis(); }});
    common::RegisterNavigatorCommand(
        {QStringLiteral("RPT"), QStringLiteral("mnuWAnaPLStmt"), QStringLiteral("损益分析(&P)"), [] { OpenProfitLossAnalysis(); }});
    common::RegisterNavigatorCommand(
        {QStringLiteral("RPT"), QStringLiteral("mnuWAnaCustRpt"), QStringLiteral("简易报表(&C)"), [] { OpenSimpleReport(); }});
    common::RegisterNavigatorCommand(
        {QStringLiteral("RPT"), QStringLiteral("mnuWAnaIndex"), QStringLiteral("财务指标(&I)"), [] { OpenFinancialIndices(); }});
}

// ---------------------------------------------------------------------------

frmAnaRpt::frmAnaRpt(Db& db, const QString& kind, QWidget* parent, int typeId)
    : BookWindow(db, SetupOf(kind), parent),
      m_kind(kind),
      m_typeId(IsBalanceSheet(kind) ? kBalanceSheetTypeId
               : IsCustom(kind)     ? std::max(typeId, kFirstCustomTypeId)
                                    : kProfitTypeId),
      m_custom(IsCustom(kind)) {
    // The order below matters: tools first, then the graph widgets, then the accounts, on which
    // the layout, books and calendar are built, and last the first build and the first view.
    const bool bs = IsBalanceSheet(kind);
    setWindowTitle(bs ? QStringLiteral("资产负债分析") : QStringLiteral("利润分析"));
    const QString file = QLatin1String(books::kFileBand);
    const QString view = QLatin1String(books::kViewBand);
    if (m_custom) {
        addSeparator(file);
        addContentTool(file, QStringLiteral("New"), QStringLiteral("新建(&N)"));
        addContentTool(file, QStringLiteral("Open"), QStringLiteral("打开(&O)..."));
        addContentTool(file, QStringLiteral("Save"), QStringLiteral("保存(&S)"));
        addContentTool(file, QStringLiteral("SaveAs"), QStringLiteral("另存为(&A)"));
    }
    addContentTool(file, QStringLiteral("Export"), setup().exportCaption);
    addSeparator(view);
    if (m_custom)
        addContentTool(view, QStringLiteral("ModeAnaRpt"), QStringLiteral("报表设计(&D)"));
    addContentTool(view, QStringLiteral("ModeRpt"), QStringLiteral("报表(&P)"));
    addContentTool(view, QStringLiteral("ModeGrap"), QStringLiteral("图形(&H)"));
    // A custom report copies from its 编辑 menu (the design grid, or the graph).
    if (!m_custom)
        addContentTool(view, QStringLiteral("Copy"), QStringLiteral("复制(&C)"));
    addContentTool(view, QStringLiteral("ColWidth"), QStringLiteral("恢复预设列宽(&W)"));
    if (m_custom) {
        m_bar->addBand(QLatin1String(kEditBand), QStringLiteral("编辑(&E)"), CommandBar::BandKind::Menu);
        addContentTool(QLatin1String(kEditBand), QStringLiteral("Cut"), QStringLiteral("剪切(&T)"));
        addContentTool(QLatin1String(kEditBand), QStringLiteral("Copy"), QStringLiteral("复制(&C)"));
        addContentTool(QLatin1String(kEditBand), QStringLiteral("Paste"), QStringLiteral("粘贴(&P)"));
        addContentTool(QLatin1String(kEditBand), QStringLiteral("InsertRow"), QStringLiteral("插入行(&I)"));
        addContentTool(QLatin1String(kEditBand), QStringLiteral("DeleteRow"), QStringLiteral("删除行(&D)"));
        // The design tools also from the menu, for the keyboard.
        addSeparator(QLatin1String(kEditBand));
        addContentTool(QLatin1String(kEditBand), QStringLiteral("AnaList"), QStringLiteral("分析非明细科目(&L)"));
        addContentTool(QLatin1String(kEditBand), QStringLiteral("StruBase"), QStringLiteral("结构基数(&B)"));
        m_bar->addBand(QLatin1String(kToolBand), QStringLiteral("工具栏"), CommandBar::BandKind::ToolBar);
        const QString tools = QLatin1String(kToolBand);
        addContentTool(tools, QStringLiteral("ModeAnaRpt"), QStringLiteral("设计"));
        addContentTool(tools, QStringLiteral("ModeRpt"), QStringLiteral("报表"));
        addContentTool(tools, QStringLiteral("ModeGrap"), QStringLiteral("图形"));
        addContentTool(tools, QStringLiteral("New"), QStringLiteral("新建"));
        addContentTool(tools, QStringLiteral("Open"), QStringLiteral("打开"));
        addContentTool(tools, QStringLiteral("Save"), QStringLiteral("保存"));
        addContentTool(tools, QStringLiteral("Cut"), QStringLiteral("剪切"));
        addContentTool(tools, QStringLiteral("Copy"), QStringLiteral("复制"));
        addContentTool(tools, QStringLiteral("Paste"), QStringLiteral("粘贴"));
        addContentTool(tools, QStringLiteral("AnaList"), QStringLiteral("分析"));
        addContentTool(tools, QStringLiteral("StruBase"), QStringLiteral("结构"));
        // tool() is tested for null before use, so a tool missing from the band costs only its
        // tooltip.
        if (QAction* a = m_bar->tool(tools, QStringLiteral("AnaList")))
            a->setToolTip(QStringLiteral("分析非明细科目"));
        if (QAction* a = m_bar->tool(tools, QStringLiteral("StruBase")))
            a->setToolTip(QStringLiteral("结构基数"));
        // Replaces the fixed right from SetupOf by a test that calls outputRight(), which reads
        // m_chosenId at that moment. The answer therefore follows the report now loaded instead of
        // the one present at construction.
        setPrintRight(books::BookPrintRight::test([this] { return outputRight(); }));
    }

    // The graph view and its group buttons share the grid's place.
    auto* column = static_cast<QVBoxLayout*>(layout());
    m_groupRow = new QWidget(this);
    auto* groupLayout = new QHBoxLayout(m_groupRow);
    groupLayout->setContentsMargins(4, 2, 4, 2);
    groupLayout->addStretch(1);
    m_groups = new QButtonGroup(this);
    m_groups->setExclusive(true);
    const QStringList captions = bs ? QStringList{QStringLiteral("资产"), QStringLiteral("负债"), QStringLiteral("所有者权益")}
                                    : QStringList{QStringLiteral("收入"), QStringLiteral("支出")};
    // A custom report gets no group buttons. checkedId() is then -1, which is why DrawGraph and
    // structureKey raise it to 0.
    for (int i = 0; i < (m_custom ? 0 : captions.size()); ++i) {
        auto* b = new QPushButton(captions[i], m_groupRow);
        b->setObjectName((bs ? QStringLiteral("btnBSGroup") : QStringLiteral("btnPLGroup")) + QString::number(i));
        b->setCheckable(true);
        b->setChecked(i == 0);
        m_groups->addButton(b, i);
        groupLayout->addWidget(b);
    }
    // idClicked comes from a user's click and not from setChecked, so preparing the buttons draws
    // nothing. The key must change before LoadGraphSettings, which looks the settings up under
    // m_graphKey.
    connect(m_groups, &QButtonGroup::idClicked, this, [this](int) {
        m_graphKey = structureKey();
        LoadGraphSettings();
        DrawGraph();
    });
    column->addWidget(m_groupRow);
    m_chart = new ChartView(this);
    m_chart->setObjectName(QStringLiteral("Graph"));
    column->addWidget(m_chart, 1);
    m_groupRow->hide();
    m_chart->hide();

    // Supplies the text and colour of one grid row on request. It reads m_table at the time of the
    // call, so the table must be replaced before the grids are reloaded.
    auto rowRequest = [this](int row, QString& text, QColor& back) {
        text = rowText(row);
        // Grid rows count from 1 and the headings come first: with two heading rows, row 3 is item
        // 0. Heading rows give a negative item, for which value() returns an empty caption.
        const int item = row - m_table.headingRows - 1;
        const QString caption = m_table.captions.value(item);
        // A caption containing either word for a total gets the light yellow; other rows, headings
        // included, take the common row colour.
        if (item >= 0 && (caption.contains(QStringLiteral("合计")) || caption.contains(QStringLiteral("总计")))) {
            back = QColor(255, 255, 192);
            return;
        }
        back = books::RowColor(row);
    };
    ldg->setRowRequest(rowRequest);
    ldgPrint->setRowRequest(rowRequest);
    // A row's graph: double click or Enter.
    onRowDrill([this] { enterGraph(); }, [] {});

    if (m_custom)
        buildDesignView();

    // The account chart comes first because the layouts, the books and the row commands of the
    // design all take it.
    m_accounts = AccountChart::load(db);
    m_report = m_custom ? EmptyAnalysisReport(20)
               : bs     ? BuildBalanceSheetLayout(m_accounts, db::GetPref(30).toText().trimmed())
                        : BuildProfitLayout(m_accounts);
    m_books = std::make_unique<AnalysisBooks>(db, m_accounts);
    m_calendar = std::make_unique<AnalysisCalendar>(db, *m_books);
    // The filter takes its current year and period from the calendar, so it can be made only after
    // it.
    m_filter = new dlgAnaRptFilter(m_calendar->currentYear(), m_calendar->currentPeriod(), m_calendar->periodsInYear(), this);
    m_filter->setFlowData(m_report.dataSource != SourceBalance);
    m_filter->mModuleIndex = m_custom ? 2 : bs ? 0 : 1;
    // The default title goes in first; loadSavedConditions then replaces it only when a non-empty
    // title was stored.
    m_printTitle = DefaultAnalysisTitle();
    loadSavedConditions();
    const QString company = db::GetPref(2).toText();
    for (LedgerGrid* g : {ldg, ldgPrint})
        g->setTextLineText(3, QStringLiteral("单位名称：") + company + u'|');
    if (m_custom) {
        // Filling the grid from the report is no edit by the user, so the changed flag is cleared
        // after it.
        FillDesignGrid();
        m_changed = false;
    }
    // The build must precede the switch, because SwitchView reads m_table.method to decide on the
    // group buttons.
    BuildAnalysisReport();
    SwitchView(m_custom ? 0 : 1);
}

frmAnaRpt::~frmAnaRpt() = default;

QString frmAnaRpt::logId(int suffix) const {
    return LogIdOf(m_kind, suffix);
}

// Recomputes m_table from the current layout and conditions and brings everything that shows it up
// to date: both grids, titles, period label, tools and, in the graph view, the chart.
void frmAnaRpt::BuildAnalysisReport() {
    common::WaitScope wait;
    // The books are read afresh at every build.
    m_books = std::make_unique<AnalysisBooks>(db(), m_accounts);
    // The calendar is constructed on *m_books, so the two are replaced together and in this order;
    // a calendar kept from the previous build would have been made on books that no longer exist.
    m_calendar = std::make_unique<AnalysisCalendar>(db(), *m_books);
    const AnalysisConditions c = m_filter->conditions();
    m_table = BuildAnalysis(m_report, *m_books, *m_calendar, c);
    // Every build starts the graph from its method's pair; the graph view
    // takes its stored choice again.
    m_graphType = m_table.method == MethodStructure ? 2 : 4;
    // A structure analysis starts with type 2 and style 1, the other methods with type 4 and style
    // 0. These values remain wherever LoadGraphSettings finds no stored choice.
    m_graphStyle = m_table.method == MethodStructure ? 1 : 0;
    if (m_view == 2)
        LoadGraphSettings();
    // The screen grid gets the table's default widths, and applyLayout then puts the stored ones
    // over them. Only after that are widths and hidden flags copied to the print grid, so that
    // paper follows the screen.
    showTable(*ldg);
    applyLayout();
    showTable(*ldgPrint);
    for (int col = 1; col <= m_table.columns; ++col) {
        ldgPrint->setColWidth(col, ldg->colWidth(col));
        ldgPrint->setColHidden(col, ldg->colHidden(col));
    }
    applyPrintTitle();
    // The report period the analysis shows.
    const QStringList& heads = m_table.headings[0];
    // The period text comes from the first heading row, counted from 0. A trend joins its first
    // and last period: with 7 columns these are entries 1 and 6. value() gives an empty text when
    // an entry is absent.
    switch (m_table.method) {
    case MethodComparison: periodLabel()->setText(heads.value(2)); break;
    case MethodTrend: periodLabel()->setText(heads.value(1) + QStringLiteral(" - ") + heads.value(m_table.columns - 1)); break;
    default: periodLabel()->setText(heads.value(3)); break;
    }
    // Drawn last, since the chart needs the new table as well as the type and style chosen above.
    if (m_view == 2)
        DrawGraph();
    updateTools();
}

// Gives one grid the shape of m_table: counts, formats, widths, hidden columns and merges. The
// cell texts are not set here; the grid asks for them through the row request.
void frmAnaRpt::showTable(LedgerGrid& g) {
    const AnalysisTable& t = m_table;
    // Merges of the previous table go first, because the new one may have other rows and columns.
    g.unmergeAll();
    g.setCols(t.columns);
    g.setFixedRows(t.headingRows);
    g.setRows(t.headingRows + int(t.cells.size()));
    // Grid columns count from 1 and the table's vectors from 0, hence c - 1 here and + 1 on each
    // corner of a merge below.
    for (int c = 1; c <= t.columns; ++c) {
        const int f = t.formats[std::size_t(c - 1)];
        g.setColFormat(c, f == FormatPercent ? PercentFormat() : f == FormatAmount ? AmountFormat() : QString());
        g.setColAlignment(c, c == 1 ? 0 : 1);
        // One unit is 108 twips, so a column of 20 units becomes 2160 twips wide.
        g.setColWidth(c, t.widthUnits[std::size_t(c - 1)] * kWidthUnit);
        g.setColHidden(c, t.hidden[std::size_t(c - 1)]);
    }
    maskLongNumbers(g);
    for (const AnalysisTable::Merge& m : t.merges)
        g.merge(m.row1 + 1, m.col1 + 1, m.row2 + 1, m.col2 + 1);
    // The reload comes last, when counts, formats and merges already describe the new table.
    g.reloadRows();
}

// Builds the text of a grid row with each cell followed by a bar. Rows below 1 or past the last
// item give an empty text instead of reading outside the table.
QString frmAnaRpt::rowText(int row) const {
    const AnalysisTable& t = m_table;
    if (row < 1)
        return {};
    if (row <= t.headingRows)
        return t.headings[std::size_t(row - 1)].join(u'|') + u'|';
    const int item = row - t.headingRows - 1;
    if (item >= int(t.cells.size()))
        return {};
    QStringList cells{t.captions.value(item)};
    // Starts at 1 because column 0 is the caption, already placed at the head of the list. A cell
    // without a value stays empty, except in an amount column, which shows the row's error text if
    // it has one.
    for (int c = 1; c < t.columns; ++c) {
        const auto& v = t.cells[std::size_t(item)][std::size_t(c)];
        // A refused formula says so in the amount columns.
        cells << (v ? formula::NumberText(*v) : t.formats[std::size_t(c)] == FormatAmount ? t.rowErrors.value(item) : QString());
    }
    return cells.join(u'|') + u'|';
}

// With two heading rows, grid row 5 is item 2. A heading row, or no current row, gives 0, so
// callers must still allow for a table without items.
int frmAnaRpt::currentItem() const {
    return std::max(0, ldg->currentRow() - m_table.headingRows - 1);
}

// Changes the view. Leaving the design is the one switch that also rebuilds the table; the graph
// is redrawn on each entry, and the report view shows the grid as the last build left it.
void frmAnaRpt::SwitchView(int view) {
    if (!m_custom && view == 0)
        return;
    // Leaving the design view shows the rows as edited.
    if (m_custom && m_view == 0 && view != 0) {
        // The cell still being typed in must be committed before ReadDesignGrid reads the rows, or
        // its text would be missing. The layout is saved before the build, which loads the stored
        // widths over the grid.
        m_design->endEdit(true);
        ReadDesignGrid();
        saveLayout();
        BuildAnalysisReport();
    }
    // The design view has a fixed id. For a custom report, logId gives J004005 for the table and
    // J004010 for the graph; the same id is written with 1 before the switch and with 3 after it.
    const QString log = view == 0 ? QStringLiteral("J004004") : logId(view == 2 ? 6 : 1);
    db::WriteLog(db(), log, 1);
    // Set before anything is drawn, because DrawGraph and the tool states read m_view.
    m_view = view;
    ldg->setVisible(view == 1);
    m_chart->setVisible(view == 2);
    // m_design and m_sourceRow are tested because they are not present in every kind of window.
    if (m_design)
        m_design->setVisible(view == 0);
    if (m_sourceRow)
        m_sourceRow->setVisible(view != 2);
    m_groupRow->setVisible(view == 2 && m_table.method == MethodStructure && !m_custom);
    if (view == 2) {
        DrawGraph();
        m_chart->setFocus();
    } else if (view == 0) {
        m_design->setFocus();
    } else {
        ldg->setFocus();
    }
    showViewTools();
    updateTools();
    db::WriteLog(db(), log, 3);
}

// Fits the tools of a custom report to the view. The built-in analyses have neither the edit menu
// nor the toolbar, so there is nothing to do for them.
void frmAnaRpt::showViewTools() {
    if (!m_custom)
        return;
    const QString tools = QLatin1String(kToolBand);
    const QString edit = QLatin1String(kEditBand);
    const bool design = m_view == 0;
    // The graph view keeps Copy (of the graph) alone of the edit tools.
    const bool copy = design || m_view == 2;
    for (const char* t : {"Cut", "Paste", "AnaList", "StruBase"})
        m_bar->setVisible(tools, QLatin1String(t), design);
    // Copy is handled apart from the loops because it also works in the graph view, while the
    // other edit tools need the design grid.
    m_bar->setVisible(tools, QStringLiteral("Copy"), copy);
    for (const char* t : {"Cut", "Paste", "InsertRow", "DeleteRow", "AnaList", "StruBase"})
        m_bar->setVisible(edit, QLatin1String(t), design);
    m_bar->setVisible(edit, QStringLiteral("Copy"), copy);
    // In the report view no edit tool remains, so the whole menu goes rather than standing empty.
    m_bar->setBandVisible(edit, copy);
    // The same three mode tools exist in the view menu and on the toolbar, and both must show the
    // same one checked.
    for (const char* band : {books::kViewBand, kToolBand}) {
        m_bar->setChecked(QLatin1String(band), QStringLiteral("ModeAnaRpt"), m_view == 0);
        m_bar->setChecked(QLatin1String(band), QStringLiteral("ModeRpt"), m_view == 1);
        m_bar->setChecked(QLatin1String(band), QStringLiteral("ModeGrap"), m_view == 2);
    }
}

// Draws the graph of m_table for the checked group and for the row kept in m_graphRow, using the
// current type and style.
void frmAnaRpt::DrawGraph() {
    common::WaitScope wait;
    // Decided again here and not only in SwitchView: new conditions can change the method while
    // the graph is already showing.
    m_groupRow->setVisible(m_view == 2 && m_table.method == MethodStructure && !m_custom);
    // Cleared before the data is examined, so that a table yielding no points leaves an empty
    // chart instead of the previous graph.
    m_chart->clear();
    const int group = std::max(0, m_groups->checkedId());
    ChartData data = AnalysisGraph(m_report, m_table, m_typeId, group, m_graphRow);
    if (data.points.empty())
        return;
    data.type = m_graphType;
    data.style = m_graphStyle;
    m_chart->setData(data);
    m_chart->draw();
    // Copy and Print in this view depend on isDrawn(), so the tools are refreshed once the chart
    // has been drawn.
    updateTools();
}

void frmAnaRpt::askConditions() {
    // Editing a custom report can change its data source, so the dialog is told afresh whether the
    // figures are flows or balances.
    m_filter->setFlowData(m_report.dataSource != SourceBalance);
    m_filter->setTag(QString());
    // The dialog object lives as long as the window and holds the conditions itself. Unless it
    // closes with "OK", the copy is put back, or the next build would use the abandoned entries.
    const AnalysisConditions before = m_filter->conditions();
    m_filter->exec();
    if (m_filter->tag() != QLatin1String("OK")) {
        m_filter->setConditions(before);
        return;
    }
    // Kept for the next opening of this analysis; a failed write only
    // loses that.
    (void)SaveAnalysisConditions(db(), m_typeId, {m_printTitle, m_filter->conditions()});
    maskLongNumbers(*ldg);
    // The user's widths are stored first, because the build loads the stored layout over the grid.
    saveLayout();
    BuildAnalysisReport();
}

// The log gets 1 before the attempt and 3 only when the copy succeeded; a failed copy leaves the
// first entry alone.
void frmAnaRpt::copyGraph() {
    db::WriteLog(db(), logId(8), 1);
    if (m_chart->copyToClipboard())
        db::WriteLog(db(), logId(8), 3);
}

void frmAnaRpt::exportTable() {
    const AnalysisTable& t = m_table;
    // The columns the report view shows.
    std::vector<int> columns;
    for (int c = 1; c <= t.columns; ++c)
        if (!ldg->colHidden(c) && ldg->colWidth(c) != 0)
            columns.push_back(c);
    // The first callback describes the columns and the row count, the second fills one row. Both
    // hold references to locals of this method, so they may run only while this call lasts.
    exportBook(
        QStringLiteral("分析报表"), logId(9),
        [&](common::ExpData& exp) {
            // Shown columns are numbered anew without gaps: if grid columns 1, 4 and 5 are
            // visible, they become export columns 1, 2 and 3.
            exp.SetColumnCount(std::int32_t(columns.size()));
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const int c = columns[i];
                exp.SetColumnCaption(std::int32_t(i + 1), columnCaption(c));
                if (c == 1)
                    exp.SetColumnWidth(std::int32_t(i + 1), 80);
                else
                    exp.SetColumnType(std::int32_t(i + 1), common::ExportType::Double);
            }
            exp.SetRowCount(std::int32_t(t.cells.size()));
        },
        [&](std::int32_t row, common::ColData& data) {
            // Export rows count from 1 and have no heading rows among them, so row 1 is item 0,
            // unlike in rowText.
            const std::size_t item = std::size_t(row - 1);
            if (item >= t.cells.size())
                return;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const int c = columns[i];
                if (c == 1) {
                    data.setValue(int(i + 1), t.captions.value(int(item)));
                    continue;
                }
                // A cell without a value is left unset rather than written as zero. A present
                // value becomes Money with two decimals, or a default Money when it cannot be
                // converted.
                const auto& v = t.cells[item][std::size_t(c - 1)];
                if (v)
                    data.setValue(int(i + 1), Money::fromDouble(*v, 2).value_or(Money()));
            }
        });
}

// Returns true when the tool was recognised, even if a right was missing or the user cancelled;
// false means the name is unknown here. The custom report's commands come first because some
// names, such as Copy, mean something else in the design view.
bool frmAnaRpt::runContentCommand(const QString& tool) {
    if (m_custom) {
        if (tool == QLatin1String("New")) {
            NewAnalysisReport();
            return true;
        }
        if (tool == QLatin1String("Open")) {
            OpenAnalysisReport();
            return true;
        }
        if (tool == QLatin1String("Save") || tool == QLatin1String("SaveAs")) {
            SaveAnalysisReport(tool == QLatin1String("SaveAs"));
            return true;
        }
        if (tool == QLatin1String("ModeAnaRpt")) {
            if (designRight(true))
                SwitchView(0);
            return true;
        }
        // Only the design view takes these names here. In the graph view Copy falls through to
        // copyGraph below.
        if (m_view == 0 && (tool == QLatin1String("Cut") || tool == QLatin1String("Copy") ||
                            tool == QLatin1String("Paste"))) {
            designClipboard(tool);
            return true;
        }
        if (tool == QLatin1String("InsertRow")) {
            designCommand([](AnalysisReport& r, int r1, int r2) {
                // As many rows are inserted as are selected: a selection of 3 to 5 inserts three
                // at row 3. The two lower bounds turn a selection on the heading row, or an empty
                // one, into at least one row at row 1.
                InsertDesignRows(r, std::max(r1, 1), std::max(r2 - r1 + 1, 1));
                return true;
            });
            return true;
        }
        if (tool == QLatin1String("DeleteRow")) {
            designCommand([](AnalysisReport& r, int r1, int r2) {
                // A selection that begins on the heading row deletes nothing, whereas insertion
                // moves it down to row 1.
                if (r1 < 1)
                    return false;
                DeleteDesignRows(r, r1, r2);
                return true;
            });
            return true;
        }
        if (tool == QLatin1String("StruBase")) {
            // The last argument tells whether more than one row is selected.
            designCommand([](AnalysisReport& r, int r1, int r2) { return SetStructureBase(r, r1, r2, r2 > r1); });
            return true;
        }
        if (tool == QLatin1String("AnaList")) {
            QString code;
            bool detailOnly = false;
            // Leaving the account picker is not a failure, so the command still counts as handled.
            if (!db::PickAccount(db(), code, detailOnly))
                return true;
            designCommand([this, code](AnalysisReport& r, int r1, int) {
                // An empty text means the child accounts were added. Otherwise the text is the
                // reason, shown to the user, and false is returned for the edit.
                const QString refusal = AddChildAccountRows(r, m_accounts, code, std::max(r1, 1));
                if (!refusal.isEmpty()) {
                    common::ShowInfo(refusal);
                    return false;
                }
                return true;
            });
            return true;
        }
    }
    if (tool == QLatin1String("ModeRpt")) {
        SwitchView(1);
    } else if (tool == QLatin1String("ModeGrap")) {
        // Goes through enterGraph rather than straight to SwitchView(2), since the graph row and
        // the settings key must be set from the current row first.
        enterGraph();
    } else if (tool == QLatin1String("Filter")) {
        // One Filter tool serves two views: it chooses the graph's type over the chart and the
        // conditions over the table.
        if (m_view == 2)
            chooseGraph();
        else
            askConditions();
    } else if (tool == QLatin1String("Refresh")) {
        saveLayout();
        BuildAnalysisReport();
    } else if (tool == QLatin1String("ColWidth")) {
        // The default widths are stored at once; otherwise the next build would bring the old
        // stored widths back.
        defaultColumnWidths();
        common::SaveLedgerLayout(db(), layoutId(), m_page, *ldg);
    } else if (tool == QLatin1String("Copy")) {
        copyGraph();
    } else if (tool == QLatin1String("Export")) {
        exportTable();
    } else {
        return false;
    }
    return true;
}

// The order of the tests matters for Copy: in the design view of a custom report it is enabled
// outright, and otherwise it falls to the later test, which asks for a drawn graph. A name matched
// nowhere is disabled.
bool frmAnaRpt::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("ModeRpt") || tool == QLatin1String("ModeGrap"))
        return true;
    if (tool == QLatin1String("Refresh"))
        return m_view != 0;
    if (m_custom) {
        if (tool == QLatin1String("New") || tool == QLatin1String("Open") || tool == QLatin1String("Save") ||
            tool == QLatin1String("SaveAs") || tool == QLatin1String("ModeAnaRpt"))
            return true;
        if (tool == QLatin1String("InsertRow") || tool == QLatin1String("AnaList") || tool == QLatin1String("StruBase") ||
            tool == QLatin1String("Cut") || tool == QLatin1String("Paste"))
            return m_view == 0;
        if (tool == QLatin1String("Copy") && m_view == 0)
            return true;
        // Needs more than one row in the design grid, so the tool is off when a single row is
        // left.
        if (tool == QLatin1String("DeleteRow"))
            return m_view == 0 && m_design->rows() > 1;
    }
    if (tool == QLatin1String("Filter"))
        return m_view == 1 || m_view == 2;
    if (tool == QLatin1String("Copy"))
        return m_view == 2 && m_chart->isDrawn();
    if (tool == QLatin1String("Export") || tool == QLatin1String("ColWidth"))
        return m_view == 1;
    return false;
}

bool frmAnaRpt::childCommandEnabled(const QString& command) const {
    // The design view holds no table to print or refresh.
    if (m_view == 0 && (command == QLatin1String(common::ChildCommand::Print) ||
                        command == QLatin1String(common::ChildCommand::PrintPreview) ||
                        command == QLatin1String(common::ChildCommand::Refresh)))
        return false;
    // The chart can be printed but not previewed. Printing needs both the print right and a graph
    // actually drawn; commands not decided here are left to the base class.
    if (m_view == 2) {
        if (command == QLatin1String(common::ChildCommand::PrintPreview))
            return false;
        if (command == QLatin1String(common::ChildCommand::Print))
            return printRight() && m_chart->isDrawn();
    }
    return BookWindow::childCommandEnabled(command);
}

bool frmAnaRpt::runChildCommand(const QString& command) {
    if (m_view == 2 && command == QLatin1String(common::ChildCommand::Print)) {
        // The state is tested again on execution, so a command that arrives without its button
        // still meets the right and the drawn graph.
        if (!childCommandEnabled(command))
            return false;
        // The window's print settings must be loaded before the chart prints. The outcome is then
        // logged as 3 when printed and 4 when not.
        common::LoadFormPrintSettings(printKey());
        db::WriteLog(db(), logId(7), 1);
        const bool printed = m_chart->print();
        db::WriteLog(db(), logId(7), printed ? 3 : 4);
        return printed;
    }
    if (m_view == 2 && command == QLatin1String(common::ChildCommand::PrintPreview))
        return false;
    return BookWindow::runChildCommand(command);
}

// Hooks the MDI frame at the first show, because the constructor runs before the window has been
// placed in one. The property on the frame keeps later shows from connecting a second time, which
// would rebuild twice on each activation.
void frmAnaRpt::showEvent(QShowEvent* event) {
    BookWindow::showEvent(event);
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || sub->property("qbAnalysisHooked").toBool())
        return;
    sub->setProperty("qbAnalysisHooked", true);
    // Starts from the frame's present state, so a frame that is already active does not cause a
    // rebuild straight after the constructor's own.
    m_active = sub->windowState() & Qt::WindowActive;
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
        const bool active = now & Qt::WindowActive;
        // The signal also comes for maximising and restoring; only a change of the active bit
        // counts here.
        if (active == m_active)
            return;
        m_active = active;
        // After the event that activated it, and not under a dialog of its own.
        if (active)
            QTimer::singleShot(0, this, [this] { activated(); });
    });
}

// Runs from the event loop some time after the activation, so the state is tested again: the
// window may have lost the focus, been hidden or opened a dialog meanwhile. It then reads the
// stored conditions and the books anew.
void frmAnaRpt::activated() {
    if (!m_active || !isVisible() || QApplication::activeModalWidget())
        return;
    loadSavedConditions();
    BuildAnalysisReport();
}

// ---------------------------------------------------------------------------
// Saved conditions and the column layout

void frmAnaRpt::loadSavedConditions() {
    // Two levels are tested: the outer result says whether the read worked, the inner one whether
    // anything was stored. In either case without a record, the dialog keeps its present
    // conditions.
    auto saved = LoadAnalysisConditions(db(), m_typeId, m_filter->conditions());
    if (!saved || !*saved)
        return;
    m_filter->setConditions((*saved)->conditions);
    // An empty stored title leaves the current one in place.
    if (!(*saved)->title.isEmpty())
        m_printTitle = (*saved)->title;
}

// Puts the table's own widths and hidden flags back on the screen grid, bounded by both column
// counts in case the grid and the table differ.
void frmAnaRpt::defaultColumnWidths() {
    const AnalysisTable& t = m_table;
    for (int c = 1; c <= t.columns && c <= ldg->cols(); ++c) {
        ldg->setColWidth(c, t.widthUnits[std::size_t(c - 1)] * kWidthUnit);
        ldg->setColHidden(c, t.hidden[std::size_t(c - 1)]);
    }
}

// Puts the stored widths and page over the defaults given by showTable. A table without a layout
// id keeps those defaults.
void frmAnaRpt::applyLayout() {
    const QString id = m_table.layoutId;
    if (id.isEmpty())
        return;
    // A trend stored with another number of columns starts again from the
    // default widths and page.
    if (m_table.method == MethodTrend) {
        // Counts stored columns from the left up to the first width that is not above 0: widths of
        // 1200, 900, 0 and 900 count as 2.
        int stored = 0;
        if (auto q = db().prepare(QStringLiteral("SELECT FColWidth FROM GLLdgCol WHERE FLdgID = ? ORDER BY FCol"))) {
            q->bind(1, id);
            while (q->next().valueOr(false) && q->getInt(0) > 0)
                ++stored;
        }
        if (stored > 0 && stored != m_table.columns) {
            // If 13 columns are stored and the trend now has 7, the old layout is dropped. The
            // commit is reached only when both deletes succeed, so widths and page go together.
            WriteTransaction tx(db());
            if (tx.active() && db().exec(QStringLiteral("DELETE FROM GLLdgCol WHERE FLdgID = ?"), {id}) &&
                db().exec(QStringLiteral("DELETE FROM GLLdgPage WHERE FLdgID = ?"), {id}))
                (void)tx.commit();
        }
    }
    if (!common::LoadLedgerLayout(db(), id, m_page, *ldg))
        defaultColumnWidths();
    maskLongNumbers(*ldg);
    // The columns the analysis hides stay hidden whatever was stored.
    for (int c = 1; c <= m_table.columns; ++c)
        if (m_table.hidden[std::size_t(c - 1)])
            ldg->setColHidden(c, true);
}

// Starts at column 2 because column 1 holds the captions and not numbers.
void frmAnaRpt::maskLongNumbers(LedgerGrid& g) {
    const bool mask = db::GetOption(QStringLiteral("GL_MasOverLongNumInLdg")).toInt() != 0;
    for (int c = 2; c <= g.cols(); ++c)
        g.setColMaskOverflow(c, mask);
}

void frmAnaRpt::applyPrintTitle() {
    const QString line = m_printTitle + MethodSuffix(m_table.method);
    for (LedgerGrid* g : {ldg, ldgPrint}) {
        g->setLedgerName(m_printTitle);
        g->setTextLineText(1, line);
    }
}

bool frmAnaRpt::afterPageSetup() {
    // The dialog's title box is the print title of this analysis.
    const QString typed = ldg->ledgerName();
    // A title of blanks only falls back to the default; any other is kept exactly as typed, outer
    // blanks included.
    m_printTitle = typed.trimmed().isEmpty() ? DefaultAnalysisTitle() : typed;
    applyPrintTitle();
    // The first page setup stores the conditions the dialog holds now.
    if (auto r = SaveAnalysisConditions(db(), m_typeId, {m_printTitle, m_filter->conditions()}); !r) {
        // The new title is already on the grids when the write fails; returning false after the
        // message reports that it was not stored.
        common::ReportFileError(QString());
        return false;
    }
    maskLongNumbers(*ldg);
    return true;
}

bool frmAnaRpt::shellToolEnabled(const QString& tool) const {
    // Page setup and the fonts lay the report view out: no output right is
    // asked, only print, preview, print setup and export ask it.
    if (tool == QLatin1String("PageSetup") || tool == QLatin1String("TitleFont") || tool == QLatin1String("Font"))
        return m_view == 1;
    return true;
}

void frmAnaRpt::beforeGridPrint(LedgerGrid& source, bool preview) {
    // A preview takes the title from storage again, with the default for an empty one. A direct
    // print keeps the title the window holds.
    if (preview) {
        auto saved = LoadAnalysisConditions(db(), m_typeId, m_filter->conditions());
        if (saved && *saved)
            m_printTitle = (*saved)->title.isEmpty() ? DefaultAnalysisTitle() : (*saved)->title;
    }
    (void)source;  // the screen or the print grid: both are titled
    applyPrintTitle();
}

// Stores the page and then each column's width and hidden flag. It must run before a rebuild,
// which reads them back through applyLayout.
void frmAnaRpt::saveLayout() {
    const QString id = layoutId();
    if (id.isEmpty())
        return;
    common::SaveLedgerPage(db(), id, m_page, *ldg);
    WriteTransaction tx(db());
    if (!tx.active())
        return;
    for (int c = 1; c <= ldg->cols(); ++c) {
        // When a structure analysis hides columns 2 and 3, their stored width and flag are left as
        // they are instead of being overwritten by the hidden state.
        if (m_table.method == MethodStructure && (c == 2 || c == 3) && ldg->colHidden(c))
            continue;
        // The insert makes sure the row exists and is ignored if it does, and the update then sets
        // just these two fields, leaving others of the row untouched. Stored columns count from 0,
        // so grid column 1 is FCol 0. An error returns before the commit.
        if (!db().exec(QStringLiteral("INSERT OR IGNORE INTO GLLdgCol (FLdgID, FCol) VALUES (?, ?)"), {id, c - 1}) ||
            !db().exec(QStringLiteral("UPDATE GLLdgCol SET FColWidth = ?, FColHidden = ? WHERE FLdgID = ? AND FCol = ?"),
                       {ldg->colWidth(c), ldg->colHidden(c), id, c - 1}))
            return;
    }
    (void)tx.commit();
}

QString frmAnaRpt::columnCaption(int col) {
    const AnalysisTable& t = m_table;
    if (col == 1)
        return QStringLiteral("项目");
    const QString head = t.headings.empty() ? QString() : t.headings[0].value(col - 1);
    // The structure table's first heading row names pairs: columns 2 and 3 take entry 1, columns 4
    // and 5 take entry 3. Even columns are the amounts and odd ones the shares, so column 3 under
    // "本年累计数" becomes "本年累计结构%".
    if (t.method == MethodStructure) {
        // The pair's heading without its last character ("本年累计数" gives
        // "本年累计金额").
        const QString group = t.headings.empty() ? QString() : t.headings[0].value(col <= 3 ? 1 : 3);
        if (col >= 2 && col <= 5)
            return group.left(std::max<qsizetype>(group.size() - 1, 0)) +
                   (col % 2 == 0 ? QStringLiteral("金额") : QStringLiteral("结构%"));
        return QString();
    }
    return head;
}

// ---------------------------------------------------------------------------
// Graph choices

QString frmAnaRpt::structureKey() const {
    // The result is the key under which a composition graph's settings are stored. The lists
    // follow the order of the group buttons, so index 1 of the balance sheet is "负债"; reordering
    // one without the other would mix up the settings.
    const int group = std::max(0, m_groups->checkedId());
    if (m_typeId == kBalanceSheetTypeId)
        return QStringList{QStringLiteral("资产"), QStringLiteral("负债"), QStringLiteral("所有者权益")}.value(group);
    if (m_typeId == kProfitTypeId)
        return QStringList{QStringLiteral("收入"), QStringLiteral("支出")}.value(group);
    return QStringLiteral("构成图");
}

// Fixes the row and the settings key from the current table row before switching, since
// LoadGraphSettings searches by the key and DrawGraph uses the row. A blank caption gets a common
// key.
void frmAnaRpt::enterGraph() {
    m_graphRow = currentItem();
    const QString caption = m_table.captions.value(m_graphRow).trimmed();
    m_graphKey = caption.isEmpty() ? QStringLiteral("科目") : caption;
    // A composition graph keeps its settings under its group's name.
    if (m_table.method == MethodStructure && m_typeId <= kFirstCustomTypeId)
        m_graphKey = structureKey();
    LoadGraphSettings();
    SwitchView(2);
}

// Reads the stored type and style for this report type, key and method, the method being stored
// one higher than its value in the table. If the read fails or nothing is stored, the present type
// and style stay.
void frmAnaRpt::LoadGraphSettings() {
    auto choice = LoadGraphChoice(db(), m_typeId, m_graphKey, m_table.method + 1);
    if (!choice || !*choice)
        return;
    m_graphType = (*choice)->type;
    m_graphStyle = (*choice)->style;
    // Copied to the shared selection as well, so that it agrees with the window's own pair.
    SelectedGraphSettings() = {m_graphType, m_graphStyle};
}

void frmAnaRpt::chooseGraph() {
    QString mode, caption;
    switch (m_table.method) {
    case MethodComparison:
        mode = QStringLiteral("Compare");
        caption = QStringLiteral("比较分析法");
        break;
    case MethodTrend:
        mode = QStringLiteral("Trend");
        caption = QStringLiteral("趋势分析法 - ") + (m_table.trendKind == TrendFixedBase ? QStringLiteral("定基分析")
                                                    : m_table.trendKind == TrendChain  ? QStringLiteral("环比分析")
                                                                                       : QStringLiteral("绝对数分析"));
        break;
    default:
        mode = QStringLiteral("Struct");
        caption = QStringLiteral("结构分析法");
        break;
    }
    // A type of 0 or less means no current choice, and the dialog is then given neither type nor
    // style.
    const bool current = m_graphType > 0;
    dlgGraphSelect dialog(db(), mode, current ? std::optional<int>(m_graphType) : std::nullopt,
                          current ? std::optional<int>(m_graphStyle) : std::nullopt, m_typeId, m_graphKey,
                          m_table.method + 1, this);
    dialog.setWindowTitle(caption);
    dialog.run();
    if (dialog.tag() != QLatin1String("OK"))
        return;
    if (const auto type = dialog.chosenType())
        m_graphType = *type;
    if (const auto style = dialog.chosenStyle())
        m_graphStyle = *style;
    // Read back after the dialog's choice is taken: a choice stored for this key overrides it, and
    // without one the values just picked remain.
    LoadGraphSettings();
    DrawGraph();
}

// ---------------------------------------------------------------------------
// The rights of the custom report's design and output, and the close

bool frmAnaRpt::designRight(bool showMessage) const {
    // A custom report is judged by its own id in m_chosenId, the built-in analyses by the entry of
    // their kind.
    if (m_custom)
        return admin::HasAnalysisReportAccess(m_chosenId, 4, showMessage);
    return admin::HasAccess(115, IsBalanceSheet(m_kind) ? 4 : 6, 8, showMessage);
}

// Asks the same entry and right as the fixed print right in SetupOf, but without a message, so it
// can be used to enable and disable tools.
bool frmAnaRpt::outputRight() const {
    if (m_custom)
        return admin::HasAnalysisReportAccess(m_chosenId, 2, false);
    return admin::HasAccess(115, IsBalanceSheet(m_kind) ? 4 : 6, 256, false);
}

void frmAnaRpt::closeEvent(QCloseEvent* event) {
    // At the program's end the frame may close a window a second time, after
    // the account set has been closed: a window that has closed once asks
    // and stores nothing again.
    if (!m_closed) {
        // Ignoring the event makes close() return false, which OpenAnalysis takes as the sign to
        // leave this window in place. The layout is saved and the flag set only once the close is
        // certain on this side.
        if (!ConfirmSaveChanges()) {
            event->ignore();
            return;
        }
        saveLayout();
        m_closed = true;
    }
    BookWindow::closeEvent(event);
}

}  // namespace qb::reports::analysis
