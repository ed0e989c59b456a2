/*
 * Shows the wage cost distribution of one period in a ledger grid with two header rows, one row
 * per category, a total row and a total column. BuildDistributionTable reads the report, then lays
 * out columns and header texts to match it. The grid asks ProvideRow for its text, and ProvideRow
 * reads the members the build left behind, so a build has to come before the rows can be shown. A
 * new period and Refresh save the layout first, because the build loads the stored one again.
 * OpenPayDistributionTable keeps a single window and reuses it.
 */
#include "payroll/distribution/frmPayDistrb.h"

#include "payroll/pay_report_window.h"

#include "books/balances/balance_window_helpers.h"
#include "books/shell/book_launcher.h"
#include "common/commands/launch_plan.h"
#include "common/page_setup.h"
#include "common/date_helpers.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const QString kWindowName = QStringLiteral("frmPayDistrb");
// The third section is a lone blank, so a zero amount shows as nothing.
const QString kAmountFormat = QStringLiteral("#,##0.00;-#,##0.00; ");
// The total row and the total column.
const QColor kTotalColor(255, 255, 192);

books::BookWindowSetup DistributionSetup() {
    return PayReportWindowSetup(kWindowName, QStringLiteral("G004023"), QStringLiteral("G004020"),
                                                    QStringLiteral("G004021"), QStringLiteral("G004022"), u("引出..."));
}

// The QPointer turns null by itself once the window is destroyed, so a closed and deleted window
// is not taken for an open one.
QPointer<frmPayDistrb>& openWindow() {
    static QPointer<frmPayDistrb> w;
    return w;
}

// Zero gives empty text; the grid and the export both take their amounts from here.
QString AmountText(Money m) {
    return m.isZero() ? QString() : m.toString(2);
}

}  // namespace

// Sets up the tools, the period box and the row callback but reads no report; whoever creates the
// window calls BuildDistributionTable next.
frmPayDistrb::frmPayDistrb(Db& db, int period, QWidget* parent)
    : BookWindow(db, DistributionSetup(), parent), m_period(period) {
    setObjectName(kWindowName);
    setWindowTitle(u("工资费用分配表"));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("Export"), u("引出..."));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("UserRptExport"), u("引出为自定义报表"));
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));
    auto* periodLabel = new QLabel(u("会计期间："), this);
    lstPeriod = new QComboBox(this);
    lstPeriod->setObjectName(QStringLiteral("lstPeriod"));
    int year = 0;
    // At least one period keeps the box from being empty, and keeps the upper bound of the clamp
    // below from falling under 1.
    const int periods = std::max(1, db::PeriodsInYear(db, year));
    for (int p = 1; p <= periods; ++p)
        lstPeriod->addItem(QString::number(p), p);
    lstPeriod->setCurrentIndex(std::clamp(period, 1, periods) - 1);
    ClearCurrentError();
    topRow()->addStretch();
    topRow()->addWidget(periodLabel);
    topRow()->addWidget(lstPeriod);
    lblPeriod->hide();
    lblCy->hide();
    // The activated signal comes from a user's choice only, so the setCurrentIndex in choosePeriod
    // does not lead back here. Index 0 is period 1.
    connect(lstPeriod, &QComboBox::activated, this, [this](int index) {
        ldg->setFocus();
        choosePeriod(index + 1);
    });
    SetPayRowRequests(*ldg, *ldgPrint, [this](int row, QColor* back) { return ProvideRow(row, back); });
    ldg->setLedgerName(u("工资费用分配表"));
    ldg->setTextLineText(1, u("工资费用分配表"));
    common::SetLedgerFooter(*ldg, 1);
}

// The period already shown returns at once without a new read; Refresh is the way to read the same
// period again.
void frmPayDistrb::choosePeriod(int period) {
    if (period == m_period)
        return;
    m_period = period;
    lstPeriod->setCurrentIndex(period - 1);
    // Widths the user dragged must be stored before the build, which loads the stored layout over
    // the grid.
    saveLayout();
    BuildDistributionTable();
}

// The first four columns have widths of their own and the rest take 14 units. With three columns
// per item that gives category 20, first code 10, first name 20, first amount 14, and 14 for each
// column of the later items.
void frmPayDistrb::SetDefaultWidths() {
    const int w = books::WidthUnit(*ldg);
    const int units[] = {20, 10, 20, 14};
    for (int c = 1; c <= ldg->cols(); ++c)
        ldg->setColWidth(c, (c <= 4 ? units[c - 1] : 14) * w);
}

// A failed read or a refused state returns before m_report is replaced, so the earlier report and
// its headers stay together.
bool frmPayDistrb::BuildDistributionTable() {
    Db& d = db();
    const common::WaitScope wait;
    // Ends the progress display on every way out of the build, but only if the read reported a
    // step and so began it.
    struct ProgressScope {
        bool on = false;
        ~ProgressScope() {
            if (on)
                common::EndProgress();
        }
    } bar;
    auto read = ReadDistributionReport(d, m_period, [&bar](int done, int steps) {
        if (!bar.on) {
            bar.on = true;
            common::BeginProgress(u("正在生成工资费用分配表 "), 0, steps);
        }
        common::SetProgress(done);
    });
    if (!read) {
        common::ReportError(u("生成工资费用分配表时发生错误。"));
        return false;
    }
    if (read->state != DistributionReport::State::Ok) {
        common::ShowInfo(common::WrapText(DistributionReportRefusal(read->state), 34));
        return false;
    }
    m_report = std::move(*read);
    // An item takes one column (amount), two (code, amount) or three (code, name, amount); the
    // category and the total add two more. Three items at three columns each make 11 columns.
    const int per = m_report.columnsPerItem();
    const int cols = int(m_report.items.size()) * per + 2;
    QString top = u("职员类别$|");
    m_bottom = QStringList{QString()};
    for (const auto& item : m_report.items) {
        // The name is followed by as many bars as the item has columns, so the top row keeps the
        // same number of cells as m_bottom.
        top += item.name + (per == 3 ? u("+|+||") : per == 2 ? u("+||") : u("|"));
        if (per >= 2)
            m_bottom << u("费用科目代码");
        if (per == 3)
            m_bottom << u("费用科目名称");
        m_bottom << u("金额");
    }
    top += u("合计$|");
    m_bottom << QString();
    ldg->setCols(cols);
    // Two header rows, the body rows and the total row.
    ldg->setRows(2 + int(m_report.rows.size()) + 1);
    m_top = common::FillTwoRowHeader(*ldg, 1, top).split(QLatin1Char('|'));
    ldg->setCols(cols);
    ldg->setFixedRows(2);
    if (!common::LoadLedgerLayout(d, layoutId(), m_page, *ldg))
        SetDefaultWidths();
    for (int c = 1; c <= cols; ++c) {
        // The amount is the last column of each item. At three columns per item these are columns
        // 4, 7, 10 and so on; columns 2 and 3 hold code and name and stay unformatted text.
        const bool amount = c == cols || (c > 1 && (c - 1) % per == 0);
        ldg->setColFormat(c, amount ? kAmountFormat : QString());
        ldg->setColAlignment(c, amount ? 1 : 0);
        // The total column is coloured as the total row is.
        ldg->setColBackColor(c, c == cols ? kTotalColor : QColor());
    }
    books::ApplyMaskOption(d, *ldg, 2);
    db::AccountSetCalendar calendar(d);
    auto company = d.scalar(QStringLiteral("SELECT FCompany FROM GLPref LIMIT 1"));
    auto year = d.scalar(QStringLiteral("SELECT FCurrYear FROM GLPref LIMIT 1"));
    const QString caption =
        common::PeriodRangeCaption(calendar, year ? int(year->toInt()) : 0, m_period, m_period, true);
    ldg->setTextLineText(3, u("单位名称：") + (company ? company->toText() : QString()) + u("|会计期间：") + caption + u("|"));
    ClearCurrentError();
    // Comes last, since the row callback reads the report and header texts and the columns must
    // already be set for them.
    ldg->reloadRows();
    return true;
}

// Gives one text per grid column for a body row. The index just past the last row is the total
// row; any other index out of range gives an empty list.
QStringList frmPayDistrb::cellsOf(int r) const {
    QStringList out;
    const int per = m_report.columnsPerItem();
    const bool total = r == int(m_report.rows.size());
    if (total) {
        out << u("　　合　　计");
        for (std::size_t i = 0; i < m_report.items.size(); ++i) {
            // Blanks stand under code and name, so the item total falls under its amount column.
            for (int k = 1; k < per; ++k)
                out << QString();
            out << AmountText(m_report.itemTotals[i]);
        }
        out << AmountText(m_report.total);
        return out;
    }
    if (r < 0 || r > int(m_report.rows.size()))
        return out;
    const DistributionReportRow& row = m_report.rows[std::size_t(r)];
    out << row.category;
    for (const DistributionReportCell& c : row.cells) {
        // An unmapped cell still adds its blanks; leaving them out would shift the later items to
        // the left.
        if (per >= 2)
            out << (c.mapped ? c.code : QString());
        if (per == 3)
            out << (c.mapped ? c.name : QString());
        out << (c.mapped ? AmountText(c.amount) : QString());
    }
    out << AmountText(row.total);
    return out;
}

// Grid rows count from 1 and the first two are headers, so row 3 is body row 0. With five body
// rows, grid row 8 gives index 5, the total row. The colour is set only when the caller passes a
// place for it.
QString frmPayDistrb::ProvideRow(int r, QColor* back) {
    if (back)
        *back = books::RowColor(r);
    if (r <= 2) {
        const QStringList& caps = r == 1 ? m_top : m_bottom;
        QString text;
        for (int c = 0; c < ldg->cols(); ++c)
            text += caps.value(c) + QLatin1Char('|');
        return text;
    }
    const int i = r - 3;
    if (back && i == int(m_report.rows.size()))
        *back = kTotalColor;
    return cellsOf(i).join(QLatin1Char('|')) + QLatin1Char('|');
}

// Returns false for a tool it does not handle.
bool frmPayDistrb::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Refresh")) {
        saveLayout();
        BuildDistributionTable();
    } else if (tool == QLatin1String("ColWidth")) {
        SetDefaultWidths();
        // Stored at once, so the next build loads the default widths and not the earlier ones.
        saveLayout();
    } else if (tool == QLatin1String("Export")) {
        // The export counts rows from 1 and includes the total row: five body rows give six, and
        // row 6 asks cellsOf for index 5. Every column goes out as text because cellsOf has
        // already formatted the amounts.
        const PayGridExport e = ExportShownPayColumns(
            *ldg, [this](int c) { return common::GetColumnCaption(*ldg, c); },
            [](int) { return std::int32_t(common::ExportType::Text); },
            [this] { return std::int32_t(m_report.rows.size()) + 1; },
            [this](std::int32_t row) { return cellsOf(row - 1); },
            [](common::ColData& data, int n, int, const QString& text) { data.setValue(n, text); });
        exportBook(u("工资费用分配表"), QStringLiteral("G004034"), e.describe, e.load);
    } else if (tool == QLatin1String("UserRptExport")) {
        saveAsCustomReport(QStringLiteral("G004034"));
    } else {
        return false;
    }
    return true;
}

// Both exports need the print right; Refresh and the column widths do not.
bool frmPayDistrb::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("Export") || tool == QLatin1String("UserRptExport"))
        return printRight();
    return tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth");
}

void frmPayDistrb::buildAllPages() {
    books::MirrorGrid(*ldg, *ldgPrint);
}

void frmPayDistrb::closeEvent(QCloseEvent* event) {
    // Saved while the grid still exists, before the base class handles the close.
    saveLayout();
    BookWindow::closeEvent(event);
}

void OpenPayDistributionTable(int period) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // An open window is reused. If it already shows this period, choosePeriod returns early and
    // its figures stay as last read.
    if (frmPayDistrb* open = openWindow().data()) {
        books::BringBookWindowForward(open);
        open->choosePeriod(period);
        return;
    }
    common::LaunchPlan plan;
    plan.windowName = kWindowName;
    plan.functionId = QStringLiteral("G004019");
    plan.create = [db, period]() -> QWidget* {
        auto* w = new frmPayDistrb(*db, period);
        // The build has already told the user why it failed, so the window is only dropped here.
        // It is registered after a successful build, so a refused one is not found as open later.
        if (!w->BuildDistributionTable()) {
            delete w;
            return nullptr;
        }
        openWindow() = w;
        return w;
    };
    common::LaunchWindow(plan);
}

void frmPayDistrb::preparePageSetup(common::dlgPageSetup& dialog) {
    // No groups here: no page per group.
    dialog.chkForcePage->setVisible(false);
    dialog.chkRerangePageNo->setVisible(false);
}

}  // namespace qb::payroll
