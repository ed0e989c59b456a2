/*
 * Totals pay over a range of periods, for the whole staff, by an attribute or by employee, and
 * shows the result in a book window. dlgEditStaticFilter collects the options; frmPayStatics keeps
 * the confirmed set in m_options and Build() computes m_stats from it. The screen grid shows one
 * statistics page at a time through m_current, while the print grid runs through all print pages
 * by way of m_printRows. Those print rows refer to pages owned by m_stats, so they have to be made
 * anew after each build. In both grids row 1 is the heading and data starts at row 2.
 */
#include "payroll/reports/frmPayStatics.h"

#include "payroll/pay_report_window.h"

#include "books/balances/balance_window_helpers.h"
#include "books/shell/book_launcher.h"
#include "books/shell/filter_rows.h"
#include "books/shell/page_moves.h"
#include "common/form_helpers.h"
#include "common/commands/launch_plan.h"
#include "common/page_setup.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/product.h"
#include "common/progress.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "payroll/pay_worktables.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

books::BookWindowSetup StaticsSetup() {
    books::BookWindowSetup s = PayReportWindowSetup(QStringLiteral("frmPayStatics"), QStringLiteral("G004038"), QString(),
                                                                    QStringLiteral("G004036"), QStringLiteral("G004037"), u("引出..."));
    // The preview is logged under an id of its own.
    s.log.preview = QStringLiteral("F003010");
    return s;
}

}  // namespace

// ------------------------------------------------------------ options

dlgEditStaticFilter::dlgEditStaticFilter(Db&, int definition, QWidget* parent)
    : QDialog(parent), m_definition(definition) {
    setObjectName(QStringLiteral("dlgEditStaticFilter"));
    setWindowTitle(u(kPayStaticsCaption));
    m_all = new QRadioButton(u("工资统计总表"), this);
    m_all->setObjectName(QStringLiteral("OptAll"));
    m_by = new QRadioButton(u("分类统计表："), this);
    m_by->setObjectName(QStringLiteral("OptStBy"));
    m_emp = new QRadioButton(u("职员工资档案"), this);
    m_emp->setObjectName(QStringLiteral("OptEmp"));
    m_attr = new QComboBox(this);
    m_attr->setObjectName(QStringLiteral("cmbStBy"));
    // The list index is the attribute number itself, since options() passes currentIndex() on
    // unchanged, so the order must not be altered.
    for (int a = 0; a < 5; ++a)
        m_attr->addItem(PayStatistics::attributeCaption(a));
    m_attr->setEnabled(false);
    // At least one period, so the range below stays valid even when the setting reads as zero.
    const int periods = std::max(1, int(db::GetPref(9).toInt()));
    // In the year the books were started, the range begins at the starting period. A start in
    // period 4 of a year of 12 periods allows 4 to 12; a start in an earlier year allows 1 to 12.
    const int low = db::GetPref(3).toInt() == db::GetPref(5).toInt() ? std::max(1, int(db::GetPref(4).toInt())) : 1;
    m_from = new QSpinBox(this);
    m_from->setObjectName(QStringLiteral("txtStartPeriod"));
    m_to = new QSpinBox(this);
    m_to->setObjectName(QStringLiteral("txtEndPeriod"));
    for (QSpinBox* b : {m_from, m_to})
        b->setRange(low, std::max(low, periods));
    m_from->setValue(low);
    // The clamp pulls a current period outside the range back in: 2 becomes 4 when the range
    // starts at 4. Its upper bound is never below low, which std::clamp requires.
    m_to->setValue(std::clamp(int(db::GetPref(6).toInt()), low, std::max(low, periods)));
    auto* item = new QRadioButton(u("每个项目一行"), this);
    item->setObjectName(QStringLiteral("optItem"));
    auto* period = new QRadioButton(u("每个期间一行"), this);
    period->setObjectName(QStringLiteral("optPeriod"));
    period->setEnabled(false);
    // Adding the radio buttons to these layouts moves them into their group boxes. Radio buttons
    // exclude one another within one parent, so the statistics kind and the output format become
    // separate choices.
    auto* kinds = new QGroupBox(u("统计方式"), this);
    auto* kl = new QGridLayout(kinds);
    kl->addWidget(m_all, 0, 0);
    kl->addWidget(m_by, 1, 0);
    kl->addWidget(m_attr, 1, 1);
    kl->addWidget(m_emp, 2, 0);
    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(u("会计期间：从"), this));
    range->addWidget(m_from);
    range->addWidget(new QLabel(u("至"), this));
    range->addWidget(m_to);
    range->addStretch();
    auto* layout = new QGroupBox(u("输出格式"), this);
    auto* ll = new QHBoxLayout(layout);
    ll->addWidget(item);
    ll->addWidget(period);
    const books::OkCancelRow buttons =
        books::MakeOkCancelRow(this, [this] { accept(); }, books::OkCancelNames::enterPressesOk());
    auto* root = new QVBoxLayout(this);
    root->addWidget(kinds);
    root->addLayout(range);
    root->addWidget(layout);
    root->addLayout(buttons.row);
    // Checked once each group holds its own buttons.
    m_all->setChecked(true);
    item->setChecked(true);
    // The attribute list can be used only while the classified statistics are selected.
    connect(m_by, &QRadioButton::toggled, m_attr, &QWidget::setEnabled);
    for (QRadioButton* kind : {m_all, m_by, m_emp})
        kind->installEventFilter(this);
    // The two boxes push each other so that from never exceeds to: raising from to 8 while to is 6
    // moves to up to 8. The push ends there, because the values are then equal and the other
    // handler's test fails.
    connect(m_from, &QSpinBox::valueChanged, this, [this](int v) {
        if (v > m_to->value())
            m_to->setValue(v);
    });
    connect(m_to, &QSpinBox::valueChanged, this, [this](int v) {
        if (v < m_from->value())
            m_from->setValue(v);
    });
    // F1 help, F11 calculator, F12 number paste; centred.
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// A double click on a statistics kind selects it and confirms the dialog in one go. The button is
// checked before accept(), so that options() reads the kind that was clicked.
bool dlgEditStaticFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick && (watched == m_all || watched == m_by || watched == m_emp)) {
        static_cast<QRadioButton*>(watched)->setChecked(true);
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

PayStatisticsOptions dlgEditStaticFilter::options() const {
    PayStatisticsOptions o;
    o.definition = m_definition;
    // 1 is the overall table, 2 the classified one and 3 the employee pay record; 1 is also the
    // fallback.
    o.kind = m_by->isChecked() ? 2 : m_emp->isChecked() ? 3 : 1;
    o.attribute = m_attr->currentIndex();
    o.from = m_from->value();
    o.to = m_to->value();
    return o;
}

// ------------------------------------------------------------ window

namespace {

// Turns null when the window is deleted on close, so OpenPayStatics() then launches a new one.
QPointer<frmPayStatics>& openStatics() {
    static QPointer<frmPayStatics> window;
    return window;
}

}  // namespace

void OpenPayStatics(Db& db, int definition) {
    // Logged here, not by the runner: a confirmed and a cancelled options
    // dialog both end the command with state 3.
    const QString logId = QStringLiteral("G004014");
    db::WriteLog(db, logId, 1);
    if (frmPayStatics* open = openStatics()) {
        // The open window takes the definition chosen now, once its options
        // are confirmed, and comes forward built anew.
        if (open->chooseDefinition(definition))
            books::BringBookWindowForward(open);
        // Reached after a cancelled dialog too; the open window then keeps its former statistics
        // and is not brought forward.
        db::WriteLog(db, logId, 3);
        return;
    }
    common::LaunchPlan plan;
    plan.windowName = QStringLiteral("frmPayStatics");
    plan.create = [&db, definition]() -> QWidget* { return new frmPayStatics(db, definition); };
    // Runs on the window made by create, which is why the cast holds. Nothing is computed until
    // the options are confirmed, and false tells the launcher that the user cancelled.
    plan.filter = [](QWidget* window) {
        auto* w = static_cast<frmPayStatics*>(window);
        if (!w->askOptions())
            return false;
        w->Build();
        return true;
    };
    const common::LaunchOutcome outcome = common::LaunchWindow(plan);
    // A cancelled launch counts as finished; only a failed one is logged as state 4.
    db::WriteLog(db, logId, outcome == common::LaunchOutcome::Failed ? 4 : 3);
}

frmPayStatics::frmPayStatics(Db& db, int definition, QWidget* parent)
    : BookWindow(db, StaticsSetup(), parent), m_definition(definition) {
    setWindowTitle(u(kPayStaticsCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    openStatics() = this;
    m_filter = new dlgEditStaticFilter(db, definition, QApplication::activeWindow());
    // The dialog was created under the active window and now passes to this one, which deletes it
    // in the end. The flags are handed over because setParent() without them would turn the dialog
    // into an embedded child widget.
    m_filter->setParent(this, m_filter->windowFlags());
    // Gives m_options the dialog's starting values, so it is usable before the first confirmation.
    m_options = m_filter->options();
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("Export"), u("引出..."));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("UserRptExport"), u("引出为自定义报表"));
    // The cover's fonts can be chosen, though the statistics print no cover.
    addContentTool(QLatin1String(books::kViewBand), QLatin1String(kPayCoverTitleFontTool), u(kPayCoverTitleFontCaption));
    addContentTool(QLatin1String(books::kViewBand), QLatin1String(kPayCoverFontTool), u(kPayCoverFontCaption));
    m_company = db::GetPref(2).toText();
    m_caption = new QLabel(u("无数据!"), this);
    m_caption->setObjectName(QStringLiteral("lblID"));
    topRow()->addStretch();
    topRow()->addWidget(m_caption);
    // The screen rows come from the current page, the print rows from the list of all pages.
    ldg->setRowRequest([this](int row, QString& text, QColor& back) { text = screenRow(row, &back); });
    ldgPrint->setRowRequest([this](int row, QString& text, QColor& back) { text = printRow(row, &back); });
    // Names the page at the top of each printed sheet. Print row 1 is the heading, so firstRow - 2
    // is the index into m_printRows; the bounds test covers a grid without data rows. A page
    // without a caption is titled as the overall table.
    ldgPrint->setPageStart([this](int, int firstRow) {
        QString caption;
        if (firstRow - 2 >= 0 && firstRow - 2 < int(m_printRows.size()) && m_stats.paged()) {
            caption = m_printPages[size_t(m_printRows[size_t(firstRow - 2)].first)]->caption;
            if (caption.isEmpty())
                caption = u("总表");
        }
        ldgPrint->setTextLineText(4, u("单位：") + m_company + u("|") + caption);
    });
    common::SetLedgerFooter(*ldg, 1);
    common::SetLedgerFooter(*ldgPrint, 1);
    ldg->setTextLineText(1, u(kPayStaticsCaption));
    ldgPrint->setTextLineText(1, u(kPayStaticsCaption));
}

// m_options changes only on confirmation, so a refresh after a cancelled dialog still uses the
// options last accepted.
bool frmPayStatics::askOptions() {
    if (m_filter->exec() != QDialog::Accepted)
        return false;
    m_options = m_filter->options();
    return true;
}

bool frmPayStatics::chooseDefinition(int definition) {
    const int before = m_filter->definition();
    // The dialog must know the new definition before it opens, because options() takes the
    // definition from there. On cancel the former one is put back, so dialog and window still
    // agree.
    m_filter->setDefinition(definition);
    if (!askOptions()) {
        m_filter->setDefinition(before);
        return false;
    }
    // The widths stay with the definition they were set for.
    saveLayout();
    m_definition = definition;
    Build();
    return true;
}

// Gives a grid a text column, an amount column for each period and one more amount column: three
// periods make five columns. The rows argument leaves out the heading row, which is added here.
void frmPayStatics::shapeGrid(LedgerGrid& grid, int rows) {
    grid.setRows(0);
    grid.setCols(int(m_stats.periods().size()) + 2);
    grid.setFixedRows(1);
    grid.setColAlignment(1, 0);
    for (int c = 2; c <= grid.cols(); ++c) {
        grid.setColAlignment(c, 1);
        grid.setColFormat(c, books::kAmountFormat);
    }
    grid.setRows(1 + rows);
}

// Recomputes the statistics from m_options, renews what refers to them and shows the first page.
// After a failure the error is reported and no page is laid out.
void frmPayStatics::Build() {
    common::BeginWait();
    common::SetStatusText(u("正在统计..."));
    const PayStatisticsOptions options = m_options;
    auto r = m_stats.build(db(), options);
    // The page moves name the pages: items, the attribute's values or employees.
    setPageMoves(options.kind == 2   ? books::BookPageMoves(books::PageMoveKind::PayAttribute,
                                                            PayStatistics::attributeCaption(options.attribute))
                 : options.kind == 3 ? books::BookPageMoves(books::PageMoveKind::Employee)
                                     : books::BookPageMoves(books::PageMoveKind::PayAccount));
    common::SetStatusText(u("就绪"));
    common::EndWait();
    // The print rows point into the statistics just rebuilt.
    m_printRows.clear();
    // Fetched before the result is tested, so no pointer to an earlier build's pages is kept.
    // After a failed build m_printRows stays empty and printRow() returns empty data rows.
    m_printPages = m_stats.printPages();
    if (!r) {
        common::ReportError(QString::fromUtf8("由于机器资源原因，无法计算生成工资数据，请检查机器的空间和内存资源，或与" QB_PRODUCT_NAME
                                            "的技术支持机构联系。"));
        return;
    }
    ldgPrint->setTextLineText(4, u("单位：") + m_company + u("|"));
    // Flattens the pages into pairs of page and line, where line -1 stands for the page's total
    // row. Pages of 3 and 2 lines give 4 + 3 = 7 print rows, and the second page starts at index
    // 4.
    for (int p = 0; p < int(m_printPages.size()); ++p) {
        const auto& page = *m_printPages[size_t(p)];
        for (int l = 0; l < int(page.lines.size()); ++l)
            m_printRows.emplace_back(p, l);
        m_printRows.emplace_back(p, -1);
    }
    m_current = 0;
    showPage(0);
}

// Puts one page into the screen grid, with a row for the total below its lines. The page number is
// clamped, so callers may ask for one before the first or after the last. A page without lines
// gets the heading row alone, without a total.
void frmPayStatics::showPage(int page) {
    const int pages = int(m_stats.pages().size());
    m_current = pages == 0 ? 0 : std::clamp(page, 0, pages - 1);
    const int lines = pages == 0 ? 0 : int(m_stats.pages()[size_t(m_current)].lines.size());
    shapeGrid(*ldg, lines == 0 ? 0 : lines + 1);
    // Without a stored layout the first column gets 10 width units and the amount columns 14 each.
    // The columns must already be in place, so shapeGrid() comes first.
    if (!common::LoadLedgerLayout(db(), layoutId(), m_page, *ldg)) {
        const int w = books::WidthUnit(*ldg);
        for (int c = 1; c <= ldg->cols(); ++c)
            ldg->setColWidth(c, c == 1 ? 10 * w : 14 * w);
    }
    m_caption->setText(pages == 0 ? u("无数据!") : m_stats.pages()[size_t(m_current)].caption);
    ldg->reloadRows();
    // Row 2 is the first row below the heading.
    ldg->setCurrentRow(2);
    updateTools();
}

// Text and colour of one screen row, read from the current page when the grid asks.
QString frmPayStatics::screenRow(int row, QColor* back) {
    if (back)
        *back = books::RowColor(row);
    if (row == 1)
        return m_stats.headerText();
    if (row == 2)
        books::ApplyMaskOption(db(), *ldg, 2);
    if (m_stats.pages().empty())
        return {};
    const auto& page = m_stats.pages()[size_t(m_current)];
    // On a page of 4 lines, grid rows 2 to 5 are the lines and row 6, past the last line, falls
    // through to the total.
    const int l = row - 2;
    if (l < int(page.lines.size()))
        return m_stats.lineCells(page.lines[size_t(l)]).join(QLatin1Char('|')) + u("|");
    if (back)
        *back = books::TotalRowColor();
    return m_stats.totalCells(page).join(QLatin1Char('|')) + u("|");
}

// Like screenRow(), but looks the row up in m_printRows, so one grid can run through all pages,
// each ending with its total.
QString frmPayStatics::printRow(int row, QColor* back) {
    if (back)
        *back = books::RowColor(row);
    if (row == 1)
        return m_stats.headerText();
    const int i = row - 2;
    if (i < 0 || i >= int(m_printRows.size()))
        return {};
    const auto [p, l] = m_printRows[size_t(i)];
    const auto& page = *m_printPages[size_t(p)];
    if (l >= 0)
        return m_stats.lineCells(page.lines[size_t(l)]).join(QLatin1Char('|')) + u("|");
    if (back)
        *back = books::TotalRowColor();
    return m_stats.totalCells(page).join(QLatin1Char('|')) + u("|");
}

void frmPayStatics::buildAllPages() {
    books::MirrorGrid(*ldg, *ldgPrint);
    // The mirrored screen grid holds a single page, so the print grid is shaped again for the rows
    // of all pages, and the screen's widths are copied after that. The page breaks follow once the
    // rows exist: a page starting at index 4 breaks before print row 6.
    shapeGrid(*ldgPrint, int(m_printRows.size()));
    for (int c = 1; c <= ldg->cols() && c <= ldgPrint->cols(); ++c)
        ldgPrint->setColWidth(c, ldg->colWidth(c));
    // Each page after the first starts a printed page.
    for (int i = 1; i < int(m_printRows.size()); ++i)
        if (m_printRows[size_t(i)].first != m_printRows[size_t(i - 1)].first)
            ldgPrint->setRowPageBreak(i + 2, true);
    ldgPrint->reloadRows();
}

// Carries out this window's own tools and returns false for a name it does not know.
bool frmPayStatics::runContentCommand(const QString& tool) {
    const int pages = int(m_stats.pages().size());
    if (tool == QLatin1String("Refresh")) {
        Build();
    } else if (tool == QLatin1String("Filter")) {
        if (askOptions()) {
            // Build() ends in showPage(), which loads the stored layout, so the present widths are
            // saved first.
            saveLayout();
            Build();
        }
    } else if (tool == QLatin1String("First")) {
        if (m_stats.paged() && pages > 0)
            showPage(0);
    } else if (tool == QLatin1String("Prev")) {
        if (m_stats.paged() && pages > 0)
            showPage(m_current - 1);
    } else if (tool == QLatin1String("Next")) {
        if (m_stats.paged() && pages > 0)
            showPage(m_current + 1);
    } else if (tool == QLatin1String("Last")) {
        if (m_stats.paged() && pages > 0)
            showPage(pages - 1);
    } else if (tool == QLatin1String("Export")) {
        exportBook(u(kPayStaticsCaption), QStringLiteral("G004039"),
                   [this](common::ExpData& exp) { describeExport(exp); },
                   [this](std::int32_t nRow, common::ColData& colData) { ExpData_LoadData(nRow, colData); });
    } else if (tool == QLatin1String(kPayCoverTitleFontTool)) {
        ChoosePayCoverFont(db(), coverGrid(), true, QStringLiteral("F003008"));
    } else if (tool == QLatin1String(kPayCoverFontTool)) {
        ChoosePayCoverFont(db(), coverGrid(), false, QStringLiteral("F003009"));
    } else if (tool == QLatin1String("UserRptExport")) {
        // Unlike the plain export, which hands this id to exportBook(), the custom report has its
        // start and end logged here.
        db::WriteLog(db(), QStringLiteral("G004039"), 1);
        saveAsCustomReport();
        db::WriteLog(db(), QStringLiteral("G004039"), 3);
    } else {
        return false;
    }
    return true;
}

// Page moves need paged statistics with more than one page, and are off in the direction where no
// page is left. Taking data out needs the print right.
bool frmPayStatics::contentToolEnabled(const QString& tool) const {
    const int pages = int(m_stats.pages().size());
    const bool paged = m_stats.paged() && pages > 1;
    if (tool == QLatin1String("First") || tool == QLatin1String("Prev"))
        return paged && m_current > 0;
    if (tool == QLatin1String("Next") || tool == QLatin1String("Last"))
        return paged && m_current < pages - 1;
    if (tool == QLatin1String("Export") || tool == QLatin1String("UserRptExport"))
        return printRight();
    return tool == QLatin1String("Refresh") || tool == QLatin1String("Filter") ||
           tool == QLatin1String(kPayCoverTitleFontTool) || tool == QLatin1String(kPayCoverFontTool);
}

// Describes the screen grid, so the export covers the page shown and not all pages. The heading
// row is left out of the row count.
void frmPayStatics::describeExport(common::ExpData& exp) {
    const int cols = ldg->cols();
    exp.SetColumnCount(cols);
    const QStringList head = m_stats.headerText().split(QLatin1Char('|'));
    for (int c = 1; c <= cols; ++c) {
        exp.SetColumnCaption(c, head.value(c - 1));
        exp.SetColumnWidth(c, 80);
        exp.SetColumnType(c, c > 1 ? common::ExportType::Double : common::ExportType::Text);
    }
    exp.SetRowCount(ldg->rows() - 1);
}

void frmPayStatics::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    // Export rows start at 1 below the heading, so row 1 is grid row 2; the last one is the total.
    // No colour is wanted, hence the null pointer.
    const QStringList cells = screenRow(nRow + 1, nullptr).split(QLatin1Char('|'));
    for (int c = 1; c <= ldg->cols(); ++c) {
        const QString text = cells.value(c - 1);
        if (c > 1)
            colData.setValue(c, Money::parse(text).value_or(Money()));
        else
            colData.setValue(c, text);
    }
}

void frmPayStatics::closeEvent(QCloseEvent* event) {
    // Stores the widths before the base class handles the close, after which the window is
    // deleted.
    saveLayout();
    BookWindow::closeEvent(event);
}

void frmPayStatics::preparePageSetup(common::dlgPageSetup& dialog) {
    // No groups here: no page per group.
    dialog.chkForcePage->setVisible(false);
    dialog.chkRerangePageNo->setVisible(false);
}

}  // namespace qb::payroll
