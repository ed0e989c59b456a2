#include "reports/analysis/frmAnaRpt.h"

#include "admin/rights.h"
#include "books/shell/book_launcher.h"
#include "common/coded_list.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/print_settings.h"
#include "common/progress.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/chart/chart_view.h"
#include "platform/formula/formula.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "reports/analysis/analysis_graphs.h"
#include "reports/analysis/dlgAnaRptFilter.h"
#include "reports/analysis/frmIndex.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::reports::analysis {

namespace {

QPointer<frmAnaRpt> g_window;

bool IsBalanceSheet(const QString& kind) {
    return kind == QLatin1String(kBalanceSheetKind);
}

books::BookWindowSetup SetupOf(const QString& kind) {
    const bool bs = IsBalanceSheet(kind);
    books::BookWindowSetup s;
    s.windowName = QStringLiteral("frmAnaRpt");
    s.printRight = books::BookPrintRight::access(115, bs ? 4 : 6, 256);
    books::BookLogIds log;
    log.print = bs ? QStringLiteral("J001005") : QStringLiteral("J003005");
    log.coverPrint = log.coverPreview = QString();
    log.pageSetup = bs ? QStringLiteral("J001002") : QStringLiteral("J003002");
    log.titleFont = bs ? QStringLiteral("J001003") : QStringLiteral("J003003");
    log.font = bs ? QStringLiteral("J001004") : QStringLiteral("J003004");
    log.coverTitleFont = log.coverFont = QString();
    s.log = log;
    s.tools.cover = false;
    s.tools.currentPage = false;
    s.tools.notePrint = false;
    s.exportCaption = QStringLiteral("引出(&E)");
    s.helpTopic = bs ? QStringLiteral("Asset") : QStringLiteral("Profit");
    return s;
}

QString MethodSuffix(int method) {
    switch (method) {
    case MethodComparison: return QStringLiteral("(比较分析)");
    case MethodTrend: return QStringLiteral("(趋势分析)");
    default: return QStringLiteral("(结构分析)");
    }
}

// A grid width unit: twelve times the grid font's size, in twips.
constexpr int kWidthUnit = 12 * 9;

void OpenAnalysis(const QString& kind) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    if (!admin::HasAccess(115, IsBalanceSheet(kind) ? 4 : 6, 2, true))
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
        if (!holder->close())
            return;
        delete holder.data();
    }
    common::LaunchPlan plan;
    plan.windowName = QStringLiteral("frmAnaRpt");
    plan.create = [db, kind]() -> QWidget* {
        auto* w = new frmAnaRpt(*db, kind);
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

void RegisterAnalysisCommands() {
    common::RegisterNavigatorCommand(
        {QStringLiteral("RPT"), QStringLiteral("mnuWAnaBalSheet"), QStringLiteral("财务分析(&B)"), [] { OpenFinancialAnalysis(); }});
    common::RegisterNavigatorCommand(
        {QStringLiteral("RPT"), QStringLiteral("mnuWAnaPLStmt"), QStringLiteral("损益分析(&P)"), [] { OpenProfitLossAnalysis(); }});
    common::RegisterNavigatorCommand(
        {QStringLiteral("RPT"), QStringLiteral("mnuWAnaIndex"), QStringLiteral("财务指标(&I)"), [] { OpenFinancialIndices(); }});
}

// ---------------------------------------------------------------------------

frmAnaRpt::frmAnaRpt(Db& db, const QString& kind, QWidget* parent)
    : BookWindow(db, SetupOf(kind), parent), m_kind(kind), m_typeId(IsBalanceSheet(kind) ? kBalanceSheetTypeId : kProfitTypeId) {
    const bool bs = IsBalanceSheet(kind);
    setWindowTitle(bs ? QStringLiteral("资产负债分析") : QStringLiteral("利润分析"));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("Export"), setup().exportCaption);
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ModeRpt"), QStringLiteral("报表(&P)"));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ModeGrap"), QStringLiteral("图形(&H)"));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("Copy"), QStringLiteral("复制(&C)"));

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
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QPushButton(captions[i], m_groupRow);
        b->setObjectName((bs ? QStringLiteral("btnBSGroup") : QStringLiteral("btnPLGroup")) + QString::number(i));
        b->setCheckable(true);
        b->setChecked(i == 0);
        m_groups->addButton(b, i);
        groupLayout->addWidget(b);
    }
    connect(m_groups, &QButtonGroup::idClicked, this, [this](int) { DrawGraph(); });
    column->addWidget(m_groupRow);
    m_chart = new ChartView(this);
    m_chart->setObjectName(QStringLiteral("Graph"));
    column->addWidget(m_chart, 1);
    m_groupRow->hide();
    m_chart->hide();

    auto rowRequest = [this](int row, QString& text, QColor& back) {
        text = rowText(row);
        const int item = row - m_table.headingRows - 1;
        const QString caption = m_table.captions.value(item);
        if (item >= 0 && (caption.contains(QStringLiteral("合计")) || caption.contains(QStringLiteral("总计")))) {
            back = QColor(255, 255, 192);
            return;
        }
        const unsigned rgb = common::RowBackColor(row);
        back = QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    };
    ldg->setRowRequest(rowRequest);
    ldgPrint->setRowRequest(rowRequest);
    // A row's graph: double click or Enter.
    onRowDrill(
        [this] {
            m_graphRow = currentItem();
            SwitchView(2);
        },
        [] {});

    m_accounts = AccountChart::load(db);
    m_report = bs ? BuildBalanceSheetLayout(m_accounts, db::GetPref(30).toText().trimmed())
                  : BuildProfitLayout(m_accounts);
    m_books = std::make_unique<AnalysisBooks>(db, m_accounts);
    m_calendar = std::make_unique<AnalysisCalendar>(db, *m_books);
    m_filter = new dlgAnaRptFilter(m_calendar->currentYear(), m_calendar->currentPeriod(), m_calendar->periodsInYear(), this);
    m_filter->setFlowData(m_report.dataSource != SourceBalance);
    const QString company = db::GetPref(2).toText();
    for (LedgerGrid* g : {ldg, ldgPrint}) {
        g->setLedgerName(windowTitle());
        g->setTextLineText(3, QStringLiteral("单位名称：") + company + u'|');
    }
    BuildAnalysisReport();
    SwitchView(1);
}

frmAnaRpt::~frmAnaRpt() = default;

QString frmAnaRpt::logId(int suffix) const {
    return (IsBalanceSheet(m_kind) ? QStringLiteral("J001") : QStringLiteral("J003")) +
           QStringLiteral("%1").arg(suffix, 3, 10, QLatin1Char('0'));
}

void frmAnaRpt::BuildAnalysisReport() {
    common::WaitScope wait;
    // The books are read afresh at every build.
    m_books = std::make_unique<AnalysisBooks>(db(), m_accounts);
    m_calendar = std::make_unique<AnalysisCalendar>(db(), *m_books);
    const AnalysisConditions c = m_filter->conditions();
    m_table = BuildAnalysis(m_report, *m_books, *m_calendar, c);
    const QString title = QStringLiteral("财务分析报表");
    for (LedgerGrid* g : {ldg, ldgPrint}) {
        g->setTextLineText(1, title + MethodSuffix(c.method));
        showTable(*g);
    }
    // The report period the analysis shows.
    const QStringList& heads = m_table.headings[0];
    switch (m_table.method) {
    case MethodComparison: periodLabel()->setText(heads.value(2)); break;
    case MethodTrend: periodLabel()->setText(heads.value(1) + QStringLiteral(" - ") + heads.value(m_table.columns - 1)); break;
    default: periodLabel()->setText(heads.value(3)); break;
    }
    if (m_view == 2)
        DrawGraph();
    updateTools();
}

void frmAnaRpt::showTable(LedgerGrid& g) {
    const AnalysisTable& t = m_table;
    g.unmergeAll();
    g.setCols(t.columns);
    g.setFixedRows(t.headingRows);
    g.setRows(t.headingRows + int(t.cells.size()));
    for (int c = 1; c <= t.columns; ++c) {
        const int f = t.formats[std::size_t(c - 1)];
        g.setColFormat(c, f == FormatPercent ? PercentFormat() : f == FormatAmount ? AmountFormat() : QString());
        g.setColAlignment(c, c == 1 ? 0 : 1);
        g.setColWidth(c, t.widthUnits[std::size_t(c - 1)] * kWidthUnit);
        g.setColHidden(c, t.hidden[std::size_t(c - 1)]);
    }
    for (const AnalysisTable::Merge& m : t.merges)
        g.merge(m.row1 + 1, m.col1 + 1, m.row2 + 1, m.col2 + 1);
    g.reloadRows();
}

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
    for (int c = 1; c < t.columns; ++c) {
        const auto& v = t.cells[std::size_t(item)][std::size_t(c)];
        cells << (v ? formula::NumberText(*v) : QString());
    }
    return cells.join(u'|') + u'|';
}

int frmAnaRpt::currentItem() const {
    return std::max(0, ldg->currentRow() - m_table.headingRows - 1);
}

void frmAnaRpt::SwitchView(int view) {
    const int log = view == 2 ? 6 : 1;
    db::WriteLog(db(), logId(log), 1);
    m_view = view;
    ldg->setVisible(view == 1);
    m_chart->setVisible(view == 2);
    m_groupRow->setVisible(view == 2 && m_table.method == MethodStructure);
    if (view == 2) {
        DrawGraph();
        m_chart->setFocus();
    } else {
        ldg->setFocus();
    }
    updateTools();
    db::WriteLog(db(), logId(log), 3);
}

void frmAnaRpt::DrawGraph() {
    common::WaitScope wait;
    m_groupRow->setVisible(m_view == 2 && m_table.method == MethodStructure);
    m_chart->clear();
    const int group = std::max(0, m_groups->checkedId());
    const ChartData data = AnalysisGraph(m_report, m_table, m_typeId, group, m_graphRow);
    if (data.points.empty())
        return;
    m_chart->setData(data);
    m_chart->draw();
    updateTools();
}

void frmAnaRpt::askConditions() {
    m_filter->setFlowData(m_report.dataSource != SourceBalance);
    m_filter->setTag(QString());
    const AnalysisConditions before = m_filter->conditions();
    m_filter->exec();
    if (m_filter->tag() != QLatin1String("OK")) {
        m_filter->setConditions(before);
        return;
    }
    BuildAnalysisReport();
}

void frmAnaRpt::copyGraph() {
    db::WriteLog(db(), logId(8), 1);
    if (m_chart->copyToClipboard())
        db::WriteLog(db(), logId(8), 3);
}

void frmAnaRpt::exportTable() {
    const AnalysisTable& t = m_table;
    std::vector<int> columns;
    for (int c = 1; c <= t.columns; ++c)
        if (!t.hidden[std::size_t(c - 1)])
            columns.push_back(c);
    exportBook(
        windowTitle(), logId(9),
        [&](common::ExpData& exp) {
            exp.SetColumnCount(std::int32_t(columns.size()));
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const int c = columns[i];
                QString caption;
                for (int h = 0; h < t.headingRows; ++h) {
                    const QString part = t.headings[std::size_t(h)].value(c - 1).trimmed();
                    if (!part.isEmpty() && !caption.contains(part))
                        caption += part;
                }
                exp.SetColumnCaption(std::int32_t(i + 1), caption);
                exp.SetColumnWidth(std::int32_t(i + 1), c == 1 ? 30 : 16);
                if (c > 1)
                    exp.SetColumnType(std::int32_t(i + 1), common::ExportType::Currency);
            }
            exp.SetRowCount(std::int32_t(t.cells.size()));
        },
        [&](std::int32_t row, common::ColData& data) {
            const std::size_t item = std::size_t(row - 1);
            if (item >= t.cells.size())
                return;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const int c = columns[i];
                if (c == 1) {
                    data.setValue(int(i + 1), t.captions.value(int(item)));
                    continue;
                }
                const auto& v = t.cells[item][std::size_t(c - 1)];
                if (v)
                    data.setValue(int(i + 1), Money::fromDouble(*v, 2).value_or(Money()));
            }
        });
}

bool frmAnaRpt::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("ModeRpt")) {
        SwitchView(1);
    } else if (tool == QLatin1String("ModeGrap")) {
        m_graphRow = currentItem();
        SwitchView(2);
    } else if (tool == QLatin1String("Filter")) {
        askConditions();
    } else if (tool == QLatin1String("Refresh")) {
        BuildAnalysisReport();
    } else if (tool == QLatin1String("Copy")) {
        copyGraph();
    } else if (tool == QLatin1String("Export")) {
        exportTable();
    } else {
        return false;
    }
    return true;
}

bool frmAnaRpt::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("ModeRpt") || tool == QLatin1String("ModeGrap") || tool == QLatin1String("Refresh"))
        return true;
    if (tool == QLatin1String("Filter"))
        return m_view == 1;
    if (tool == QLatin1String("Copy"))
        return m_view == 2 && m_chart->isDrawn();
    if (tool == QLatin1String("Export"))
        return m_view == 1;
    return false;
}

bool frmAnaRpt::childCommandEnabled(const QString& command) const {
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
        if (!childCommandEnabled(command))
            return false;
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

}  // namespace qb::reports::analysis
