/*
 * Shows, for one currency and one pay period, how many of each note and coin the departments need.
 * OpenPayPlotTable reads the qualifying currencies, then brings the open window forward or
 * launches a new one, whose first chooseCurrency call builds the table. chooseCurrency and
 * choosePeriod store the new choice and run BuildDenominationTable, which fills m_table through
 * BuildPlotTable and sizes the grid to it. The grid draws its rows through ProvideRow, which takes
 * the data cells from cellsOf, as the export does. m_layoutShown keeps the id under which the
 * grid's layout must be saved before another is loaded or the window closes.
 */
#include "payroll/plot/frmPayPlot.h"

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
#include "payroll/pay_worktables.h"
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

const QString kWindowName = QStringLiteral("frmPayPlot");

books::BookWindowSetup PlotSetup() {
    books::BookWindowSetup s = PayReportWindowSetup(kWindowName, QStringLiteral("G004048"), QStringLiteral("G004009"),
                                                                    QStringLiteral("G004046"), QStringLiteral("G004047"), u("引出..."));
    // The preview is logged under an id of its own.
    s.log.preview = QStringLiteral("G004012");
    return s;
}

// The QPointer turns null by itself when the window is destroyed, so OpenPayPlotTable finds either
// a living window or none.
QPointer<frmPayPlot>& openWindow() {
    static QPointer<frmPayPlot> w;
    return w;
}

QString CountText(std::int64_t n) {
    return n == 0 ? QString() : QString::number(n);
}

}  // namespace

// Builds no table: m_currency stays -1 until the caller runs chooseCurrency, and until then
// layoutId is empty and BuildDenominationTable returns at once.
frmPayPlot::frmPayPlot(Db& db, std::vector<PlotCurrency> currencies, int period, QWidget* parent)
    : BookWindow(db, PlotSetup(), parent), m_currencies(std::move(currencies)), m_period(period) {
    setObjectName(kWindowName);
    setWindowTitle(u("工资配款表"));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("ExportData"), u("引出..."));
    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    for (const PlotCurrency& c : m_currencies)
        lstCy->addItem(c.name);
    lblPayItem = new QLabel(this);
    lblPayItem->setObjectName(QStringLiteral("lblPayItem"));
    lblDateRange = new QLabel(this);
    lblDateRange->setObjectName(QStringLiteral("lblDateRange"));
    int year = 0;
    lstPeriod = MakePayPeriodBox(this, db::PeriodsInYear(db, year), period);
    ClearCurrentError();
    topRow()->addWidget(new QLabel(u("币别："), this));
    topRow()->addWidget(lstCy);
    topRow()->addSpacing(12);
    topRow()->addWidget(lblPayItem);
    topRow()->addStretch();
    topRow()->addWidget(new QLabel(u("会计期间："), this));
    topRow()->addWidget(lstPeriod);
    topRow()->addWidget(lblDateRange);
    // The boxes in the top row take the place of these two labels.
    lblPeriod->hide();
    lblCy->hide();
    // Qt emits activated only for a choice made by the user, so the setCurrentIndex calls in
    // choosePeriod and chooseCurrency do not call back into them. The box counts from 0 and
    // periods from 1: index 2 is period 3.
    connect(lstPeriod, &QComboBox::activated, this, [this](int index) { choosePeriod(index + 1); });
    connect(lstCy, &QComboBox::activated, this, [this](int index) { chooseCurrency(index); });
    // Screen and print grid draw from the same ProvideRow, so a change to the row numbering there
    // reaches both.
    SetPayRowRequests(*ldg, *ldgPrint, [this](int row, QColor* back) { return ProvideRow(row, back); });
    ldg->setLedgerName(u("工资配款表"));
    ldg->setTextLineText(1, u("工资配款表"));
    ldg->setFixedRows(1);
    common::SetLedgerFooter(*ldg, 1);
    showDateRange();
}

// Each currency name has a layout of its own, because the number of note columns differs between
// currencies. A renamed currency therefore gets another id.
QString frmPayPlot::layoutId() const {
    if (m_currency < 0 || m_currency >= int(m_currencies.size()))
        return QString();
    return u("工资配款表_") + m_currencies[std::size_t(m_currency)].name;
}

void frmPayPlot::showDateRange() {
    Db& d = db();
    db::AccountSetCalendar calendar(d);
    const bool natural = db::IsNaturalYearMonthly(d);
    // The dates are spelled out only where the periods are not plain calendar months; otherwise
    // the period number says enough and the label is hidden.
    if (m_period > 0 && !natural) {
        lblDateRange->setText(u("(") + common::PeriodRangeCaption(calendar, PayPrefInt(d, "FCurrYear"), m_period, m_period, true) +
                              u(")"));
        lblDateRange->show();
    } else {
        lblDateRange->clear();
        lblDateRange->hide();
    }
    ClearCurrentError();
}

void frmPayPlot::chooseCurrency(int index) {
    if (index < 0 || index >= int(m_currencies.size()))
        return;
    if (!m_layoutShown.isEmpty())
        common::SaveLedgerLayout(db(), m_layoutShown, m_page, *ldg);
    // The grid still holds the old currency's layout, so it is saved before the switch. Clearing
    // the id keeps BuildDenominationTable from saving the same layout a second time.
    m_layoutShown.clear();
    m_currency = index;
    lstCy->setCurrentIndex(index);
    BuildDenominationTable();
}

void frmPayPlot::choosePeriod(int period) {
    if (period == m_period)
        return;
    Db& d = db();
    // Only the first year of the account set can have periods before its start. With a start in
    // period 4 of the current year, choosing 2 gives the message, while in a later year period 2
    // is accepted.
    if (PayPrefInt(d, "FStartYear") == PayPrefInt(d, "FCurrYear") && period < PayPrefInt(d, "FStartPeriod")) {
        common::ShowInfo(common::WrapText(QString::number(PayPrefInt(d, "FCurrYear")) + u("年") + QString::number(period) +
                                              u("期尚未启用账套，没有工资数据。"),
                                          34));
        // The box already shows the refused period; put it back to the one the table still stands
        // for.
        lstPeriod->setCurrentIndex(m_period - 1);
        return;
    }
    m_period = period;
    lstPeriod->setCurrentIndex(period - 1);
    showDateRange();
    BuildDenominationTable();
}

void frmPayPlot::BuildDenominationTable() {
    if (m_currency < 0)
        return;
    Db& d = db();
    const PlotCurrency& c = m_currencies[std::size_t(m_currency)];
    const common::WaitScope wait;
    // Ends the progress display on leaving the function by any path, so a return added later needs
    // no call of its own.
    struct ProgressScope {
        ProgressScope() { common::BeginProgress(QString::fromUtf8("正在生成工资配款表"), 0, 100); }
        ~ProgressScope() { common::EndProgress(); }
    } bar;
    // Must come before the columns are changed below, or the new defaults would be saved as the
    // user's layout.
    if (!m_layoutShown.isEmpty())
        common::SaveLedgerLayout(d, m_layoutShown, m_page, *ldg);
    lblPayItem->setText(u("工资项目:") + c.payItemName);
    auto built = BuildPlotTable(d, m_period, c, [] {
        return common::AskYesNo(common::WrapText(u(kPlotRemainderQuestion), 34), 1);
    });
    if (!built) {
        common::ReportError(u("生成工资配款表时发生错误。"));
        // After a failure the old figures must not stay under the new captions. An empty table
        // leaves the heading and a blank total row.
        m_table = {};
    } else {
        m_table = std::move(*built);
    }
    // Department, amount and number of employees come first, then a column for each note: 6 notes
    // make 9 columns.
    const int cols = int(c.notes.size()) + 3;
    ldg->setCols(cols);
    // One row for the heading and one for the total: 3 departments give 5 rows. A cut table shows
    // the heading alone, because its total still holds the sums reached before the stop.
    ldg->setRows(m_table.cut ? 1 : int(m_table.rows.size()) + 2);
    for (int col = 1; col <= cols; ++col) {
        ldg->setColAlignment(col, col == 1 ? 0 : 1);
        ldg->setColFormat(col, col == 2 ? books::kAmountFormat : col == 1 ? QString() : QStringLiteral("0;-0; "));
        ldg->setColWidth(col, (col == 1 ? 14 : col == 2 ? 12 : 6) * books::WidthUnit(*ldg));
    }
    books::ApplyMaskOption(d, *ldg, 2);
    ldg->setTextLineText(3, u("币别:") + c.name + u("|") + u("会计期间:") + QString::number(m_period) + u("|") +
                                (lblDateRange->isVisible() ? lblDateRange->text() : QString()));
    (void)common::LoadLedgerLayout(d, layoutId(), m_page, *ldg);
    // Set after loading, so that the next save goes to the id whose settings the grid now holds.
    m_layoutShown = layoutId();
    common::SetProgress(100);
    ClearCurrentError();
    ldg->reloadRows();
}

// Takes a zero-based table row; the index just past the last department is the total. With 3
// departments, 0 to 2 are departments, 3 is the total, and other indexes give no cells. It does
// not look at m_table.cut, so callers must limit the rows themselves.
QStringList frmPayPlot::cellsOf(int r) const {
    const bool total = r == int(m_table.rows.size());
    if (r < 0 || r > int(m_table.rows.size()))
        return {};
    const PlotRow& row = total ? m_table.total : m_table.rows[std::size_t(r)];
    QStringList out{row.department, row.amount.isZero() ? QString() : row.amount.toString(2), CountText(row.employees)};
    for (std::int64_t n : row.counts)
        out << CountText(n);
    return out;
}

// Grid rows count from 1: row 1 is the heading, row 2 the first department. Cells are joined with
// a bar after each one, and the export splits the heading text at the same bars, so both must keep
// that form.
QString frmPayPlot::ProvideRow(int r, QColor* back) {
    if (back)
        *back = books::RowColor(r);
    if (r <= 1) {
        QString text = u("部门|工资项目总额|人数|");
        if (m_currency >= 0)
            for (const NoteDenomination& n : m_currencies[std::size_t(m_currency)].notes)
                text += n.name + QLatin1Char('|');
        return text;
    }
    const int i = r - 2;
    // Overrides the ordinary row colour for the total row.
    if (back && i == int(m_table.rows.size()))
        *back = QColor(255, 255, 192);
    return cellsOf(i).join(QLatin1Char('|')) + QLatin1Char('|');
}

bool frmPayPlot::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Refresh")) {
        BuildDenominationTable();
    } else if (tool == QLatin1String("ExportData")) {
        // Export rows count from 1 without the heading, hence row - 1 for cellsOf and one row more
        // than there are departments, for the total. A cut table exports no rows.
        const PayGridExport e = ExportShownPayColumns(
            *ldg, [this](int c) { return ProvideRow(1, nullptr).split(QLatin1Char('|')).value(c - 1); },
            [](int c) { return std::int32_t(c == 2 ? common::ExportType::Currency : common::ExportType::Text); },
            [this] { return m_table.cut ? 0 : std::int32_t(m_table.rows.size()) + 1; },
            [this](std::int32_t row) { return cellsOf(row - 1); },
            [](common::ColData& data, int n, int c, const QString& text) {
                // The amount goes out as a number. cellsOf leaves a zero amount blank, and text
                // that does not parse becomes zero here.
                if (c == 2)
                    data.setValue(n, Money::parse(text).value_or(Money()));
                else
                    data.setValue(n, text);
            });
        exportBook(u("工资配款表"), QStringLiteral("G004049"), e.describe, e.load);
    } else {
        return false;
    }
    return true;
}

bool frmPayPlot::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("ExportData"))
        return printRight();
    return tool == QLatin1String("Refresh");
}

void frmPayPlot::buildAllPages() {
    books::MirrorGrid(*ldg, *ldgPrint);
}

void frmPayPlot::closeEvent(QCloseEvent* event) {
    // The last layout has no later build to save it, so it is saved on closing.
    if (!m_layoutShown.isEmpty())
        common::SaveLedgerLayout(db(), m_layoutShown, m_page, *ldg);
    BookWindow::closeEvent(event);
}

void OpenPayPlotTable(int period) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    auto all = ReadPlotCurrencies(*db);
    ClearCurrentError();
    std::vector<PlotCurrency> shown = all ? QualifyingPlotCurrencies(*all) : std::vector<PlotCurrency>{};
    if (shown.empty()) {
        common::ShowInfo(u("无工资配款设置。"));
        return;
    }
    // A second call reuses the open window and only changes its period; choosePeriod does nothing
    // when that period is already shown.
    if (frmPayPlot* open = openWindow().data()) {
        books::BringBookWindowForward(open);
        open->choosePeriod(period);
        return;
    }
    common::LaunchPlan plan;
    plan.windowName = kWindowName;
    // Captured by value, so the plan does not depend on this function's locals.
    plan.create = [db, period, shown]() -> QWidget* {
        auto* w = new frmPayPlot(*db, shown, period);
        openWindow() = w;
        // Index 0 is valid because an empty list has returned above.
        w->chooseCurrency(0);
        return w;
    };
    common::LaunchWindow(plan);
}

void frmPayPlot::preparePageSetup(common::dlgPageSetup& dialog) {
    // No groups here: no page per group.
    dialog.chkForcePage->setVisible(false);
    dialog.chkRerangePageNo->setVisible(false);
}

}  // namespace qb::payroll
