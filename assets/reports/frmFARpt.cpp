#include "assets/reports/frmFARpt.h"

#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "assets/cards/dlgPrintFACard.h"
#include "assets/changedoc/dlgFAVch.h"
#include "assets/depreciation_run.h"
#include "assets/reports/asset_subledger.h"
#include "assets/reports/dlgFilterFA.h"
#include "assets/reports/fa_report_defs.h"
#include "assets/reports/fa_scratch.h"
#include "assets/reports/fa_table_report.h"
#include "books/shell/page_moves.h"
#include "common/app_session.h"
#include "common/coded_list.h"
#include "common/commands/launch_plan.h"
#include "common/date_helpers.h"
#include "common/export/export_protocol.h"
#include "common/form_helpers.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/progress.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/db_utils.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "db/scratch_db.h"
#include "platform/chart/chart_view.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "voucher/frmVoucher.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/voucher_handover.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QColor rgb(unsigned v) {
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

std::vector<QPointer<frmFARpt>>& registry() {
    static std::vector<QPointer<frmFARpt>> windows;
    return windows;
}

bool paged(int report) {
    return report == 0 || report == 3 || report == 4;
}

// A header text without its merge markers.
QString plainHeader(const QString& text) {
    QStringList cells = text.split(QLatin1Char('|'));
    for (QString& c : cells)
        while (c.endsWith(QLatin1Char('$')) || c.endsWith(QLatin1Char('+')))
            c.chop(1);
    return cells.join(QLatin1Char('|'));
}

books::BookWindowSetup ReportSetup() {
    books::BookWindowSetup s;
    s.windowName = QStringLiteral("frmFARpt");
    s.printRight = books::BookPrintRight::access(112, 0, 256);
    s.tools.cover = false;
    s.tools.currentPage = false;
    // 使用套打 only switches pre-printing of the asset card.
    s.tools.noteSwitchType = QStringLiteral("026");
    s.log.coverPrint = s.log.coverPreview = s.log.coverTitleFont = s.log.coverFont = QString();
    s.exportCaption = u("引出...");
    s.helpTopic = QStringLiteral("frmFARpt");
    return s;
}

void openNewWindow(Db& db) {
    common::LaunchPlan plan;
    // A name no window carries: a report window of another title may be open.
    plan.windowName = QStringLiteral("frmFARpt:new");
    plan.create = [&db]() -> QWidget* {
        Db* scratch = db::TempDb();
        return scratch ? new frmFARpt(db, *scratch) : nullptr;
    };
    plan.filter = [](QWidget* w) {
        static_cast<frmFARpt*>(w)->RefreshReport(true);
        return true;
    };
    common::LaunchWindow(plan);
}

FAReportVoucherOpener& voucherOpener() {
    static FAReportVoucherOpener opener;
    return opener;
}

}  // namespace

FAReportVoucherOpener InstallFAReportVoucherOpener(FAReportVoucherOpener opener) {
    FAReportVoucherOpener previous = std::move(voucherOpener());
    voucherOpener() = std::move(opener);
    return previous;
}

std::vector<frmFARpt*> OpenFAReportWindows() {
    std::vector<frmFARpt*> out;
    for (const QPointer<frmFARpt>& w : registry())
        if (w)
            out.push_back(w.data());
    return out;
}

void OpenFAReport(int report) {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(112, 0, 2, true))
        return;
    dlgFARptFilter& d = FAReportLauncher::filter();
    d.setTag(QString());
    d.selectReport(report);
    d.exec();
    if (d.tag() != QLatin1String("OK")) {
        FAReportLauncher::unloadFilter();
        return;
    }
    const QString title = d.selectedTitle();
    for (frmFARpt* w : OpenFAReportWindows()) {
        if (w->windowTitle() == title) {
            // Brought forward as it stands; its next refresh shows what was
            // confirmed for it now.
            w->TakeChooserOptions();
            books::BringBookWindowForward(w);
            return;
        }
    }
    openNewWindow(*db);
}

dlgFARptFilter* frmFARpt::makeFilterDialog() {
    return new dlgFARptFilter(*db::CurrentDb(), QApplication::activeWindow());
}

frmFARpt::frmFARpt(Db& db, Db& scratch, QWidget* parent)
    : BookWindow(db, ReportSetup(), parent), m_scratch(scratch) {
    registry().push_back(this);
    m_key = db::NewScratchKey(QStringLiteral("FASubLdg"), m_scratch);
    m_reader = std::make_unique<SubLedgerReader>(db, m_scratch, m_key);
    lblAcctName = new QLabel(this);
    lblAcctName->setObjectName(QStringLiteral("lblAcctName"));
    topRow()->insertWidget(0, lblAcctName);
    lblPeriodCaption = new QLabel(u("会计期间："), this);
    lblPeriodCaption->setObjectName(QStringLiteral("lblPeriodCaption"));
    lstPeriod = new QComboBox(this);
    lstPeriod->setObjectName(QStringLiteral("lstPeriod"));
    lblDateRange = new QLabel(this);
    lblDateRange->setObjectName(QStringLiteral("lblDateRange"));
    topRow()->addWidget(lblPeriodCaption);
    topRow()->addWidget(lstPeriod);
    topRow()->addWidget(lblDateRange);
    lblCy->hide();
    int year = 0;
    const int periods = qMax(1, db::PeriodsInYear(db, year));
    lstPeriod->setProperty("Tag", QStringLiteral("Preset"));
    for (int p = 1; p <= periods; ++p)
        lstPeriod->addItem(QString::number(p));
    const int current = int(db::GetPrefOfDatabase(db, 6).toInt());
    lstPeriod->setCurrentIndex(qBound(0, current - 1, periods - 1));
    lstPeriod->setProperty("Tag", QString());
    connect(lstPeriod, &QComboBox::currentIndexChanged, this, [this] {
        if (!lstPeriod->property("Tag").toString().isEmpty())
            return;
        ldg->setFocus();
        saveLayout();
        RefreshReport();
        showPeriodDateRange();
    });

    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("Export"), setup().exportCaption);
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("ExportAll"), u("引出所有页..."));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("UserRptExport"), u("引出为自定义报表"));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("PrintFACard"), u("打印固定资产卡片(&A)"));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("Voucher"), u("变动资料(&V)..."));
    onRowDrill([this] { DrillDown(); }, [this] { DrillDown(); });
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));

    m_graphs = new QWidget(this);
    m_graphs->setObjectName(QStringLiteral("graphs"));
    auto* graphRow = new QHBoxLayout(m_graphs);
    graphRow->setContentsMargins(0, 0, 0, 0);
    graph1 = new ChartView(m_graphs);
    graph1->setObjectName(QStringLiteral("graph1"));
    graph2 = new ChartView(m_graphs);
    graph2->setObjectName(QStringLiteral("graph2"));
    graphRow->addWidget(graph1);
    graphRow->addWidget(graph2);
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->addWidget(m_graphs, 1);
    m_graphs->hide();

    common::SetLedgerFooter(*ldg, 0);
    common::SetLedgerFooter(*ldgPrint, 0);
    ldg->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, &back); });
    ldgPrint->setRowRequest([this](int row, QString& text, QColor& back) { text = printRowText(row, &back); });
    ldgPrint->setPageStart([this](int, int firstRow) {
        if (paged(m_report))
            ldgPrint->setTextLineText(4, printPageTitle(firstRow) + QLatin1Char('|'));
    });
    showPeriodDateRange();
}

frmFARpt::~frmFARpt() {
    unload();
}

QString frmFARpt::layoutId() const {
    return FAReportLayoutKey(m_report);
}

void frmFARpt::switchReport(int report) {
    m_report = report;
    const QString title = FAReportTitle(report);
    setWindowTitle(title);
    ldg->setLedgerName(title);
    ldgPrint->setLedgerName(title);
    ldg->setTextLineText(1, title);
    ldgPrint->setTextLineText(1, title);
    const bool periodList = report == 1 || report == 2 || (report >= 5 && report <= 9);
    lstPeriod->setVisible(periodList);
    lblPeriodCaption->setVisible(periodList);
    lblAcctName->setVisible(paged(report));
    m_graphs->setVisible(report == 7);
    if (CommandBar* b = bar()) {
        b->setVisible(QLatin1String(books::kFileBand), QStringLiteral("PrintFACard"), report == 0);
        b->setVisible(QLatin1String(books::kViewBand), QStringLiteral("Voucher"), report >= 2 && report <= 4);
        b->setCaption(QLatin1String(books::kViewBand), QStringLiteral("Voucher"),
                      report == 2 ? u("明细账(&S)") : u("变动资料(&V)..."));
    }
    lblDateRange->setVisible(!(paged(report) || report == 10) && !lblDateRange->text().isEmpty());
    books::BookLogIds ids;
    ids.pageSetup = FAReportCommandLogId(report, 0);
    ids.titleFont = FAReportCommandLogId(report, 1);
    ids.font = FAReportCommandLogId(report, 2);
    ids.print = FAReportCommandLogId(report, 3);
    ids.coverPrint = ids.coverPreview = ids.coverTitleFont = ids.coverFont = QString();
    setLogIds(ids);
    Form_Activate();
    setUpColumns(m_options);
}

void frmFARpt::TakeChooserOptions() {
    m_options = FAReportLauncher::filter().options();
}

void frmFARpt::setUpColumns(const FAReportOptions& options) {
    const int q = options.allCurrencies ? qMax(0, GetCyCount(db()) - 1) : 0;
    m_extraCy = q;
    SetUpReportColumns(*ldg, m_report, q);
    SetUpReportColumns(*ldgPrint, m_report, q);
}

void frmFARpt::Form_Activate() {
    if (m_unloaded)
        return;
    m_keepDecimals = db::VchNeedDecimalOf(db());
    m_deprPosted = IsDepreciationVoucherPosted(db(), -1);
    // The help topic of the report; the depreciation summary, the disposal
    // statement and the due reminder keep the one they had.
    static const char* const topics[kFAReportCount] = {"9042", "9044", "9046", "9048", "9050", "9052", "9052", "9054",
                                                       "9056", "9058", "9060", nullptr, nullptr, "9062", nullptr};
    if (m_report >= 0 && m_report < kFAReportCount && topics[m_report])
        m_helpTopic = QString::fromLatin1(topics[m_report]);
    // The page moves of a paged report name its pages by the asset scope.
    const bool pages = ((m_report == 0 && m_scope != 3) || m_report == 3 || m_report == 4) && m_scope >= 1 &&
                       m_scope <= 3;
    setPageMoves(!pages             ? common::PageMoveTexts{}
                 : m_scope == 1     ? books::BookPageMoves(books::PageMoveKind::AssetClass)
                 : m_scope == 2     ? books::BookPageMoves(books::PageMoveKind::AssetDepartment)
                                    : books::BookPageMoves(books::PageMoveKind::Asset));
    updateTools();
}

void frmFARpt::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), m_helpTopic, QString()))
        return;
    BookWindow::keyPressEvent(event);
}

void frmFARpt::changeEvent(QEvent* event) {
    BookWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_report >= 0)
        Form_Activate();
}

void frmFARpt::RefreshReport(bool fromChooser) {
    common::WaitScope wait;
    // A window keeps its report and the options confirmed for it: the
    // chooser is read only when it was confirmed for this window (the first
    // refresh among them).  Other windows, and a chooser cancelled or
    // unloaded since, leave them as they are.
    if (fromChooser || m_report < 0)
        TakeChooserOptions();
    if (m_report < 0)
        switchReport(FAReportLauncher::filter().selectedReport());
    // The currency columns follow the chooser at every refresh: the rows
    // are drawn for the choice made now.
    if ((m_report == 0 || m_report == 14) &&
        (m_options.allCurrencies ? qMax(0, GetCyCount(db()) - 1) : 0) != m_extraCy)
        setUpColumns(m_options);
    db::WriteLog(db(), FAReportLogId(m_report), db::LogState::Started);
    if (!common::LoadLedgerLayout(db(), layoutId(), pageSettings(), *ldg))
        ApplyDefaultLayout(*ldg, m_report, admin::DriftRegime, true);
    if (paged(m_report)) {
        common::LedgerPageSettings printPage = pageSettings();
        if (!common::LoadLedgerLayout(db(), layoutId(), printPage, *ldgPrint))
            ApplyDefaultLayout(*ldgPrint, m_report, admin::DriftRegime, false);
        const int scope = m_options.scope;
        if (scope != m_scope) {
            m_scope = scope;
            Form_Activate();
        }
    }
    // Header merges ("$" down, "+" across), once per refresh.
    if (FAReportRowsFromEvent(m_report)) {
        QColor back;
        QString head;
        if (m_report == 3 || m_report == 4)
            head = SubLedgerHeader(ldg->fixedRows(), 1);
        if (!head.isEmpty()) {
            common::FillTwoRowHeader(*ldg, 1, head);
            common::FillTwoRowHeader(*ldgPrint, 1, head);
        }
    }
    switch (m_report) {
    case 0:
        buildAssetList();
        break;
    case 3:
    case 4:
        buildSubLedger();
        break;
    default:
        buildTable();
        break;
    }
    applyNumberMasking();
    updatePageTools();
    ldg->reloadRows();
    if (ldg->isHidden())
        ldg->show();
    db::WriteLog(db(), FAReportLogId(m_report), db::LogState::Succeeded);
}

void frmFARpt::applyNumberMasking() {
    // With the option on, the amount columns of each report show "###" for
    // a number too long for its cell.
    if (db::GetOption(QStringLiteral("GL_MasOverLongNumInLdg")).toInt() == 0)
        return;
    const int last = ldg->cols();
    std::vector<int> cols;
    auto range = [&](int from, int to) {
        for (int c = from; c <= to; ++c)
            cols.push_back(c);
    };
    switch (m_report) {
    case 0:
    case 14: range(12, last - 1); break;
    case 1: cols = {2, 4}; break;
    case 2:
    case 9: range(4, last); break;
    case 3:
    case 4: range(12, last); break;
    case 5:
    case 6: cols = {last}; break;
    case 7: range(2, 9); break;
    case 8: cols = {4}; break;
    case 10: cols = {4, 10, 11, 12}; break;
    case 11: range(2, 7); break;
    case 12: cols = {4, 9, 10}; break;
    case 13:
        // Assets listed: the amount is column 5 and the codes show; one line
        // per category: column 4, without the code column.
        cols = {m_options.incluFA ? 5 : 4};
        ldg->setColHidden(2, !m_options.incluFA);
        break;
    default: break;
    }
    for (int c : cols)
        if (c >= 1 && c <= last)
            ldg->setColMaskOverflow(c, true);
}

void frmFARpt::showPeriodDateRange() {
    const int p = lstPeriod->currentIndex() + 1;
    if (p > 0 && !db::IsNaturalYearMonthly(db())) {
        db::AccountSetCalendar calendar(db());
        lblDateRange->setText(QLatin1Char('(') + common::PeriodRangeCaption(calendar, 0, p, 0, false) +
                              QLatin1Char(')'));
        lblDateRange->setVisible(!(paged(m_report) || m_report == 10));
    } else {
        lblDateRange->clear();
        lblDateRange->hide();
    }
}

void frmFARpt::startPages(const QString& caption) {
    lblPeriod->setText(caption);
    const QString line3 = u("单位名称：") + db::GetPrefOfDatabase(db(), 2).toText() + QLatin1Char('|') + caption +
                          QLatin1Char('|');
    ldg->setTextLineText(3, line3);
    ldgPrint->setTextLineText(3, line3);
    ldgPrint->setTextLineText(4, u("固定资产|"));
    m_pages.clear();
    m_currentPage = -1;
}

void frmFARpt::buildAssetList() {
    m_pageKind = m_options.scope;
    const int p = m_options.listPeriod;
    db::AccountSetCalendar calendar(db());
    const QString caption = u("会计期间：") + common::PeriodRangeCaption(calendar, 0, p, p, true) +
                            (m_options.listEnd ? u("  (期末状态)") : u("  (期初状态)"));
    startPages(caption);
    if (DeleteFAReportRows(m_scratch, m_key)) {
        AssetListSettings settings;
        settings.currentPeriod = int(db::GetPrefOfDatabase(db(), 6).toInt());
        settings.keepDecimals = m_keepDecimals;
        settings.deprPosted = m_deprPosted;
        QString error;
        if (!m_list.build(db(), m_options, m_conditions, settings, &error)) {
            common::ShowInfo(u("固定资产清单无法生成：") + error);
        } else if (WriteFAReportPages(m_scratch, m_key, m_list.pages())) {
            m_pages = m_list.pages();
        }
    } else {
        m_list = AssetList();
    }
    m_currentPage = m_pages.empty() ? -1 : 0;
    if (m_list.allCurrencies() && ldg->fixedRows() == 2) {
        // The currency block under one "原值" heading.
        const int n = GetCyCount(db());
        for (LedgerGrid* g : {ldg, ldgPrint}) {
            common::FillTwoRowHeader(*g, 1, QString(g->cols(), QLatin1Char('|')));
            for (int c = 1; c <= 15; ++c)
                g->merge(1, c, 2, c);
            if (n > 1)
                g->merge(1, 16, 1, 15 + n);
            for (int c = 16 + n; c <= g->cols(); ++c)
                g->merge(1, c, 2, c);
        }
    }
    showReportPage();
    preparePrintGrid(int(m_list.rows().size()));
}

void frmFARpt::buildSubLedger() {
    m_pageKind = m_options.scope >= 0 && m_options.scope <= 2 ? m_options.scope : 3;
    db::AccountSetCalendar calendar(db());
    const QString caption = u("会计期间：") + common::PeriodRangeCaption(calendar, 0, m_options.startPeriod,
                                                                     m_options.endPeriod, true);
    startPages(caption);
    int lines = 0;
    if (DeleteFAReportRows(m_scratch, m_key)) {
        SubLedgerResult r = BuildAssetSubLedger(db(), m_scratch, m_key, m_report == 4, m_options);
        if (!r.error.isEmpty())
            common::ShowInfo(u("固定资产明细账无法生成：") + r.error);
        m_pages = r.pages;
        lines = r.lines;
    }
    m_currentPage = m_pages.empty() ? -1 : 0;
    showReportPage();
    preparePrintGrid(lines);
}

void frmFARpt::buildTable() {
    m_table.reset();
    m_pages.clear();
    m_currentPage = -1;
    FATableSettings s;
    s.keepDecimals = m_keepDecimals;
    s.drift = admin::DriftRegime;
    int year = 0;
    s.periodsInYear = qMax(1, db::PeriodsInYear(db(), year));
    s.currentPeriod = int(db::GetPrefOfDatabase(db(), 6).toInt());
    s.currentYear = int(db::GetPrefOfDatabase(db(), 5).toInt());
    s.company = db::GetPrefOfDatabase(db(), 2).toText();
    s.depreciationOn = common::CurrentSession.depreciationOn != 0;
    db::AccountSetCalendar calendar(db());
    const int listPeriod = lstPeriod->currentIndex() + 1;
    switch (m_report) {
    case 2:
    case 8:
    case 9: {
        int used = listPeriod;
        m_table = BuildCategoryMovements(db(), m_report, listPeriod, s, &used);
        if (used != listPeriod && used >= 1 && used <= lstPeriod->count()) {
            lstPeriod->setProperty("Tag", QStringLiteral("Preset"));
            lstPeriod->setCurrentIndex(used - 1);
            lstPeriod->setProperty("Tag", QString());
            showPeriodDateRange();
        }
        lblPeriod->clear();
        break;
    }
    case 10:
        m_table = BuildDepreciationTable(db(), m_options, s);
        lblPeriod->setText(u("会计期间：") +
                           common::PeriodRangeCaption(calendar, 0, m_options.deprPeriod, m_options.deprPeriod, true));
        m_table->line3 = u("单位名称：") + s.company + QLatin1Char('|') + lblPeriod->text() + QLatin1Char('|');
        break;
    case 1:
        m_table = BuildIncreaseDecreaseTable(db(), listPeriod, s);
        lblPeriod->clear();
        break;
    case 5:
    case 6:
        m_table = BuildDepreciationAllocation(db(), m_report, listPeriod, s);
        lblPeriod->clear();
        break;
    case 7:
        m_table = BuildUseAnalysis(db(), listPeriod, s, &m_useFigures);
        lblPeriod->clear();
        drawUseGraphs();
        break;
    case 11:
        m_table = BuildDepreciationSummary(db(), m_options, s);
        break;
    case 12: {
        m_table = BuildDisposalStatement(db(), m_options, s);
        const QString method = u("——") + m_options.alterName + u("固定资产");
        setWindowTitle(FAReportTitle(12) + method);
        ldg->setTextLineText(2, method);
        break;
    }
    case 13: {
        int used = m_options.deprPeriod;
        m_table = BuildQuantityStatistics(db(), m_options, s, &used);
        if (used != m_options.deprPeriod) {
            dlgFARptFilter& d = FAReportLauncher::filter();
            d.lstPeriodDepr->setCurrentIndex(used - 1);
            m_options.deprPeriod = used;
        }
        break;
    }
    case 14:
        m_table = BuildDueReminder(db(), m_options, s);
        break;
    default:
        break;
    }
    if (m_table && !m_table->periodCaption.isEmpty())
        lblPeriod->setText(m_table->periodCaption);
    const int h = ldg->fixedRows();
    ldg->setRows(h);
    if (!m_table)
        return;
    if (!m_table->error.isEmpty())
        common::ShowInfo(FAReportTitle(m_report) + u("无法生成：") + m_table->error);
    if (!m_table->line3.isEmpty())
        ldg->setTextLineText(3, m_table->line3);
    if (m_report == 14 && h == 2) {
        // The currency block under one "原值" heading.
        const int n = GetCyCount(db());
        common::FillTwoRowHeader(*ldg, 1, QString(ldg->cols(), QLatin1Char('|')));
        for (int c = 1; c <= 11; ++c)
            ldg->merge(1, c, 2, c);
        if (n > 1)
            ldg->merge(1, 12, 1, 11 + n);
        for (int c = 12 + n; c <= ldg->cols(); ++c)
            ldg->merge(1, c, 2, c);
    } else if (m_table->headerRows() == 2) {
        common::FillTwoRowHeader(*ldg, 1, m_table->headerText(1));
    }
    ldg->setRows(h + m_table->bodyRows());
    applyTableLines(*ldg);
    if (ldg->rows() > h)
        ldg->setCurrentRow(h + 1);
}

void frmFARpt::drawUseGraphs() {
    const struct {
        ChartView* graph;
        const char* title;
        const Money* values;
    } graphs[] = {{graph1, "原值", m_useFigures.org}, {graph2, "累计折旧", m_useFigures.depr}};
    for (const auto& g : graphs) {
        g.graph->clear();
        g.graph->setType(int(ChartType::Bar));
        g.graph->setTitle(u(g.title));
        g.graph->setSeriesName(u(g.title));
        g.graph->setLegendVisible(false);
        for (int j = 0; j < 5; ++j) {
            // A status no asset has shows its label and no bar.
            if (m_useFigures.present[j])
                g.graph->addPoint(g.values[j].toDouble(), AssetStatusText(j + 1));
            else
                g.graph->addPointWithoutValue(AssetStatusText(j + 1));
        }
        g.graph->draw();
    }
}

void frmFARpt::applyTableLines(LedgerGrid& grid) {
    if (!m_table)
        return;
    const int h = grid.fixedRows();
    for (int i = 0; i < m_table->bodyRows(); ++i)
        grid.setRowHideHorzLine(h + 1 + i, m_table->hideLine(i));
}

void frmFARpt::preparePrintGrid(int lines) {
    const int h = ldg->fixedRows();
    for (int r : std::vector<int>(ldgPrint->pageBreakRows().begin(), ldgPrint->pageBreakRows().end()))
        ldgPrint->setRowPageBreak(r, false);
    ldgPrint->setFixedRows(h);
    ldgPrint->setRows(lines + h + (m_report == 0 ? 1 : 0));
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        const FAReportPage& p = m_pages[i];
        if (i > 0)
            ldgPrint->setRowPageBreak(p.start + h + 1, true);
        common::GroupRowLines(*ldgPrint, p.start + h + 1, p.start + h + p.length, 3);
    }
}

QString frmFARpt::subLedgerPageTitle(const QString& navId) const {
    Db& d = const_cast<frmFARpt*>(this)->db();
    if (m_pageKind == 1) {
        auto n = d.scalar(QStringLiteral("SELECT FGroupName FROM FAGroup WHERE FGroupID = ?"), {navId.toInt()});
        return n && !n->isEmpty() ? u("类别名称：") + n->toText() : QString();
    }
    if (m_pageKind == 2) {
        auto n = d.scalar(QStringLiteral("SELECT FObjName FROM GLObj WHERE FClsID = 2 AND FObjID = ?"), {navId});
        return n && !n->isEmpty() ? u("部门名称：") + n->toText() : QString();
    }
    if (m_pageKind == 3) {
        auto n = d.scalar(QStringLiteral("SELECT FAssetID, FAssetName FROM FACard WHERE FAssetID = ?"), {navId});
        auto q = d.prepare(QStringLiteral("SELECT FAssetID, FAssetName FROM FACard WHERE FAssetID = ?"));
        if (q) {
            q->bindAll({navId});
            if (q->next().valueOr(false))
                return u("固定资产：") + QLatin1Char('(') + q->getText(0) + QLatin1Char(')') + q->getText(1);
        }
    }
    return QString();
}

void frmFARpt::showReportPage() {
    int length = 0;
    if (m_currentPage < 0 || m_currentPage >= int(m_pages.size())) {
        lblAcctName->clear();
    } else {
        const FAReportPage& p = m_pages[std::size_t(m_currentPage)];
        length = p.length;
        const QString caption = m_report == 0
                                    ? m_list.pageCaption(p, m_options.startAsset, m_options.endAsset)
                                    : subLedgerPageTitle(p.key);
        if (!caption.isEmpty() || m_pageKind == 0)
            lblAcctName->setText(caption);
    }
    const int h = ldg->fixedRows();
    ldg->setRows(h);
    ldg->setRows(h + length + (m_report == 0 ? 1 : 0));
    if (ldg->rows() > h)
        ldg->setCurrentRow(h + 1);
    if (m_report != 0)
        common::GroupRowLines(*ldg, 0, 0, 3);
    ldg->reloadRows();
}

void frmFARpt::movePage(const QString& step) {
    if (!paged(m_report) || m_currentPage < 0 || m_pages.empty())
        return;
    const int last = int(m_pages.size()) - 1;
    int next = m_currentPage;
    if (step == QLatin1String("First"))
        next = 0;
    else if (step == QLatin1String("Last"))
        next = last;
    else if (step == QLatin1String("Prev"))
        next = qMax(0, m_currentPage - 1);
    else if (step == QLatin1String("Next"))
        next = qMin(last, m_currentPage + 1);
    if (next == m_currentPage)
        return;
    m_currentPage = next;
    showReportPage();
}

void frmFARpt::updatePageTools() {
    updateTools();
}

QString frmFARpt::rowText(int row, QColor* back) {
    const unsigned colour = common::RowBackColor(row);
    if (back)
        *back = rgb(colour);
    const int h = ldg->fixedRows();
    if (m_report == 0) {
        if (row <= h)
            return m_list.headerText(row);
        if (row == ldg->rows()) {
            if (back)
                *back = rgb(kFATotalColor);
            return m_list.totalRowText();
        }
        if (m_currentPage < 0)
            return QString();
        return m_list.rowText(m_pages[std::size_t(m_currentPage)].start + row - h - 1);
    }
    if (m_report == 3 || m_report == 4) {
        if (row <= h)
            return plainHeader(SubLedgerHeader(h, row));
        if (m_currentPage < 0)
            return QString();
        const FAReportPage& p = m_pages[std::size_t(m_currentPage)];
        auto line = m_reader->line(p.start + row - h - 1);
        if (!line || (m_pageKind == 2 && line->navId.compare(p.key, Qt::CaseInsensitive) != 0))
            return QString();
        bool total = false;
        const QString text = m_reader->rowText(*line, m_keepDecimals, false, &total);
        if (total && back)
            *back = rgb(kFATotalColor);
        return text;
    }
    if (m_table) {
        const int th = m_table->headerRows();
        if (row <= th)
            return plainHeader(m_table->headerText(row));
        unsigned colour = 0;
        const QString text = m_table->bodyText(row - th - 1, &colour);
        if (colour && back)
            *back = rgb(colour);
        return text;
    }
    return QString();
}

QString frmFARpt::printRowText(int row, QColor* back) {
    if (!paged(m_report))
        return rowText(row, back);
    if (back)
        *back = rgb(common::RowBackColor(row));
    const int h = ldgPrint->fixedRows();
    if (m_report == 0) {
        if (row <= h)
            return m_list.headerText(row);
        if (row == ldgPrint->rows())
            return m_list.totalRowText();
        return m_list.rowText(row - h - 1);
    }
    if (row <= h)
        return plainHeader(SubLedgerHeader(h, row));
    auto line = m_reader->line(row - h - 1);
    if (!line)
        return QString();
    bool total = false;
    const QString text = m_reader->rowText(*line, m_keepDecimals, m_report == 4, &total);
    if (total && back)
        *back = rgb(kFATotalColor);
    return text;
}

QString frmFARpt::printPageTitle(int firstRow) {
    const int h = ldgPrint->fixedRows();
    const int index = firstRow - h - 1;
    if (m_report == 0) {
        if (index < 0 || index >= int(m_list.rows().size()))
            return QString();
        const AssetListEntry& e = m_list.rows()[std::size_t(index)];
        if (m_pageKind == 1)
            return subLedgerPageTitle(CategoryPageKey(e.groupId));
        if (m_pageKind == 2)
            return subLedgerPageTitle(e.deptId);
        return QString();
    }
    auto line = m_reader->line(index);
    return line ? subLedgerPageTitle(line->navId) : QString();
}

QString frmFARpt::columnCaption(int col) {
    const QString first = plainHeader(rowText(1, nullptr)).split(QLatin1Char('|')).value(col - 1);
    return ReportColumnCaption(m_report, col, first);
}

void frmFARpt::buildAllPages() {
    if (paged(m_report)) {
        saveLayout();
        common::LedgerPageSettings page = pageSettings();
        if (!common::LoadLedgerLayout(db(), layoutId(), page, *ldgPrint))
            ApplyDefaultLayout(*ldgPrint, m_report, admin::DriftRegime, false);
        for (int line = 1; line <= 3; ++line)
            ldgPrint->setTextLineText(line, ldg->textLineText(line));
        return;
    }
    // Every other report prints what the screen shows.
    SetUpReportColumns(*ldgPrint, m_report, ldg->cols() - (m_report == 14 ? 18 : 0) - (m_report == 0 ? 23 : 0));
    for (int c = 1; c <= ldg->cols(); ++c) {
        ldgPrint->setColWidth(c, ldg->colWidth(c));
        ldgPrint->setColHidden(c, ldg->colHidden(c));
    }
    ldgPrint->setBodyFont(ldg->bodyFont());
    for (int line = 1; line <= 5; ++line)
        ldgPrint->setTextLineText(line, ldg->textLineText(line));
    // The due reminder's print names what it lists above the table.
    if (m_report == 14)
        ldgPrint->setTextLineText(4, u("固定资产|"));
    ldgPrint->setTextLineFont(1, ldg->textLineFont(1));
    ldgPrint->setRows(ldg->rows());
    if (m_table && m_table->headerRows() == 2)
        common::FillTwoRowHeader(*ldgPrint, 1, m_table->headerText(1));
    applyTableLines(*ldgPrint);
    ldgPrint->reloadRows();
}

int frmFARpt::exportColumnsAndRun(bool all) {
    const int report = m_report;
    const int h = ldg->fixedRows();
    std::vector<int> columns;  // grid columns, in export order
    QStringList names;
    auto firstHeading = [&](int c) { return plainHeader(rowText(1, nullptr)).split(QLatin1Char('|')).value(c - 1); };
    auto lastHeading = [&](int c) { return plainHeader(rowText(h, nullptr)).split(QLatin1Char('|')).value(c - 1); };
    if (report == 0 || report == 14) {
        for (int c = 1; c <= ldg->cols(); ++c) {
            columns.push_back(c);
            const QString last = lastHeading(c).trimmed();
            names << (last.isEmpty() ? firstHeading(c) : last);
        }
    } else if (report == 3 || report == 4) {
        for (int c = 6; c <= (report == 3 ? 16 : 23); ++c) {
            columns.push_back(c);
            names << (report == 3 ? firstHeading(c) : ReportColumnCaption(report, c, QString()));
        }
    } else {
        static const int counts[kFAReportCount] = {23, 2, 17, 11, 18, 4, 4, 9, 6, 10, 12, 7, 10, 5, 18};
        for (int c = 1; c <= counts[report]; ++c) {
            columns.push_back(c);
            names << ReportColumnCaption(report, c, firstHeading(c));
        }
    }
    const bool pageColumn = all;
    QString pageName;
    if (pageColumn)
        pageName = m_pageKind == 1 ? u("类别名称") : m_pageKind == 2 ? u("部门名称") : m_pageKind == 3 ? u("固定资产") : QString();
    LedgerGrid& source = all ? *ldgPrint : *ldg;
    const int dataRows = source.rows() - source.fixedRows();
    // The increase and decrease table exports its left list, then its right.
    const bool twoLists = report == 1;
    const int rows = twoLists ? 2 * dataRows : dataRows;
    auto isDouble = [&](int c) {
        const QString f = ldg->colFormat(c);
        return f == QLatin1String(kFAAmountFormat) || f == QLatin1String(kFAWholeFormat);
    };
    m_exportMode = all ? u("所有") : QString();
    const QString title = all ? FAReportTitle(report) : (report == 0 || report == 14 ? ldg->ledgerName() : FAReportTitle(report));
    const int result = exportBook(
        title, FAReportExportLogId(report),
        [&](common::ExpData& exp) {
            const int offset = pageColumn ? 1 : 0;
            exp.SetColumnCount(std::int32_t(columns.size()) + offset);
            if (pageColumn) {
                exp.SetColumnCaption(1, pageName);
                exp.SetColumnWidth(1, 80);
                exp.SetColumnType(1, common::ExportType::Text);
            }
            for (std::size_t j = 0; j < columns.size(); ++j) {
                const int col = int(j) + 1 + offset;
                exp.SetColumnCaption(col, names.value(int(j)));
                exp.SetColumnWidth(col, 80);
                exp.SetColumnType(col, isDouble(columns[j]) ? common::ExportType::Double : common::ExportType::Text);
            }
            exp.SetRowCount(rows);
        },
        [&](std::int32_t row, common::ColData& data) {
            const bool right = twoLists && row > dataRows;
            const int gridRow = (right ? row - dataRows : row) + source.fixedRows();
            QStringList cells = (all ? printRowText(gridRow, nullptr) : rowText(gridRow, nullptr)).split(QLatin1Char('|'));
            if (right)
                cells = cells.mid(2);
            const int offset = pageColumn ? 1 : 0;
            if (pageColumn) {
                auto line = m_reader->line(row - 1);
                data.setValue(1, line ? subLedgerPageTitle(line->navId) : QString());
            }
            for (std::size_t j = 0; j < columns.size(); ++j) {
                const QString t = cells.value(columns[j] - 1);
                if (isDouble(columns[j]) && !t.trimmed().isEmpty()) {
                    if (auto m = Money::parse(t)) {
                        data.setValue(int(j) + 1 + offset, *m);
                        continue;
                    }
                }
                data.setValue(int(j) + 1 + offset, t);
            }
        });
    m_exportMode.clear();
    return result;
}

void frmFARpt::ExportReport() {
    exportColumnsAndRun(false);
}

void frmFARpt::ExportAllSubLedgerPages() {
    if ((m_report == 3 || m_report == 4) && m_scope != 0)
        exportColumnsAndRun(true);
    else
        exportColumnsAndRun(false);
}

void frmFARpt::FilterCommand() {
    if (m_report == 0) {
        if (!m_conditionGrid)
            m_conditionGrid = new dlgFilterFA(db(), this);
        m_conditionGrid->prepare();
        m_conditionGrid->setTag(QString());
        m_conditionGrid->exec();
        if (m_conditionGrid->tag() != QLatin1String("OK"))
            return;
        saveLayout();
        m_conditions = m_conditionGrid->conditions();
        RefreshReport();
        return;
    }
    dlgFARptFilter& d = FAReportLauncher::filter();
    d.setTag(QString());
    d.selectReport(m_report);
    d.exec();
    if (d.tag() != QLatin1String("OK"))
        return;
    const QString title = d.selectedTitle();
    for (frmFARpt* w : OpenFAReportWindows()) {
        const bool same = d.selectedReport() == 12 ? w->windowTitle().contains(title) : w->windowTitle() == title;
        if (same) {
            w->saveLayout();
            w->Form_Activate();
            w->RefreshReport(true);
            books::BringBookWindowForward(w);
            return;
        }
    }
    openNewWindow(db());
}

bool frmFARpt::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Refresh")) {
        saveLayout();
        RefreshReport();
    } else if (tool == QLatin1String("Filter")) {
        FilterCommand();
    } else if (tool == QLatin1String("First") || tool == QLatin1String("Prev") || tool == QLatin1String("Next") ||
               tool == QLatin1String("Last")) {
        movePage(tool);
    } else if (tool == QLatin1String("ColWidth")) {
        ApplyDefaultLayout(*ldg, m_report, admin::DriftRegime, true);
        saveLayout();
    } else if (tool == QLatin1String("Export")) {
        ExportReport();
    } else if (tool == QLatin1String("ExportAll")) {
        ExportAllSubLedgerPages();
    } else if (tool == QLatin1String("PrintFACard")) {
        PrintAssetCards();
    } else if (tool == QLatin1String("Voucher")) {
        DrillDown();
    } else if (tool == QLatin1String("UserRptExport")) {
        saveAsCustomReport();
    } else {
        return false;
    }
    return true;
}

bool frmFARpt::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("First") || tool == QLatin1String("Prev") || tool == QLatin1String("Next") ||
        tool == QLatin1String("Last")) {
        if (m_report == 0)
            return (m_scope == 1 || m_scope == 2) && !m_pages.empty();
        return (m_report == 3 || m_report == 4) && m_scope != 0 && !m_pages.empty();
    }
    if (tool == QLatin1String("Export") || tool == QLatin1String("ExportAll") ||
        tool == QLatin1String("UserRptExport"))
        return printRight();
    if (tool == QLatin1String("PrintFACard"))
        return m_report == 0 && printRight();
    if (tool == QLatin1String("Voucher"))
        return m_report >= 2 && m_report <= 4;
    return true;
}

void frmFARpt::PrintAssetCards() {
    if (m_report != 0 || !printRight())
        return;
    ShowCardPrinting(db(), m_options, this);
}

void frmFARpt::DrillDown() {
    const int h = ldg->fixedRows();
    const int row = ldg->currentRow();
    if (ldg->rows() <= h || row <= h)
        return;
    if (m_report == 2) {
        // The asset and depreciation sub-ledger of the row's scope, for the
        // window's period, in this window.
        dlgFARptFilter& d = FAReportLauncher::filter();
        const int period = lstPeriod->currentIndex() + 1;
        d.selectReport(4);
        d.txtStartPeriod->setValue(period);
        d.txtEndPeriod->setValue(period);
        int scope = 3;
        const QString asset = ldg->cellText(row, 2).trimmed();
        if (row == ldg->rows())
            scope = 0;
        else if (asset.isEmpty())
            scope = 1;
        d.optType[scope]->click();
        if (scope == 3) {
            d.txtStartAsset->setText(asset);
            d.txtEndAsset->setText(asset);
        }
        d.txtStartPeriod->setValue(period);
        d.txtEndPeriod->setValue(period);
        saveLayout();
        // The window's own options with the drill's scope and period: what
        // the shared chooser holds besides (a cancelled 过滤, another
        // window's choice) does not come along.
        FAReportOptions o = m_options;
        o.report = 4;
        o.scope = scope;
        o.startPeriod = o.endPeriod = period;
        if (scope == 3)
            o.startAsset = o.endAsset = asset;
        m_options = o;
        switchReport(4);
        RefreshReport(false);
        return;
    }
    if (m_report != 3 && m_report != 4)
        return;
    if (!admin::HasAccess(2, 0, 2, true))
        return;
    const int number = ldg->cellText(row, 3).trimmed().toInt();
    if (number == -1)
        return;
    const int period = ldg->cellText(row, 1).trimmed().toInt();
    const int type = ldg->cellText(row, 2).trimmed().toInt();
    auto found = db().scalar(
        QStringLiteral("SELECT 1 FROM FAVch WHERE FPeriod = ? AND FType = ? AND FTypeNum = ? LIMIT 1"),
        {period, type, number});
    if (found && !found->isEmpty()) {
        voucher::FAChangeMode = ChangeMode::View;
        FAChangeToOpen = FAChangeKey{ChangeMode::View, period, type, number};
        {
            dlgFAVch dialog(db(), admin::DriftRegime, this);
            dialog.exec();
        }
        // Back in the report the user came from.
        books::BringBookWindowForward(this);
        return;
    }
    // A voucher of its own (the period's depreciation, for example).
    const QString group = ldg->cellText(row, 4);
    const int voucherNumber = ldg->cellText(row, 5).trimmed().toInt();
    auto entry = db().scalar(QStringLiteral("SELECT 1 FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? "
                                            "AND FEntryID = 0"),
                             {period, group, voucherNumber});
    if (!entry || entry->isEmpty())
        return;
    // The account rights hold here as on every road to a voucher.
    if (const QString refused = voucher::ForbiddenVoucherText(db(), period, group, voucherNumber); !refused.isEmpty()) {
        common::ShowInfo(refused);
        return;
    }
    const voucher::VoucherKey saved = voucher::VoucherToOpen;
    voucher::VoucherToOpen.mode = voucher::VoucherMode::View;
    voucher::VoucherToOpen.FPeriod = period;
    voucher::VoucherToOpen.FGroup = group;
    voucher::VoucherToOpen.FNum = voucherNumber;
    if (voucherOpener())
        voucherOpener()();
    else
        voucher::ShowVoucher(nullptr);
    voucher::VoucherToOpen = saved;
}

void frmFARpt::unload() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    common::WaitScope wait;
    DeleteFAReportRows(m_scratch, m_key);
    m_conditions.clear();
    FAReportLauncher::unloadFilterLater();
    FAReportLauncher::forget(this);
    if (m_report >= 0)
        saveLayout();
    auto& r = registry();
    r.erase(std::remove_if(r.begin(), r.end(), [this](const QPointer<frmFARpt>& w) { return !w || w == this; }),
            r.end());
}

void frmFARpt::closeEvent(QCloseEvent* event) {
    unload();
    BookWindow::closeEvent(event);
}

}  // namespace qb::assets
