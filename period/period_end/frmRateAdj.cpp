/*
 * Shows the rows of GLRateAdj as a table with balances before and after the rate adjustment, their
 * difference and a total line. The constructor sets up the grid, then LoadRateAdjustmentRows()
 * reads the query into m_lines and the two totals. The grids hold no text of their own: they ask
 * ProvideRateAdjustmentRow() for each row, and the screen and print grids share it.
 * OpenRateAdjustmentTable() is the way in and can replace a window that is already open.
 */
#include "period/period_end/frmRateAdj.h"

#include "books/balances/balance_window_helpers.h"
#include "common/commands/launch_plan.h"
#include "common/date_helpers.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/number_helpers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "period/closing_support.h"
#include "period/period_end/frmRateAdjHist.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <QCloseEvent>
#include <QHash>
#include <QLabel>
#include <QPointer>

namespace qb::period {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Serves as setup name, object name and launch plan name alike; the three must agree for the
// launcher to recognise an open window.
const QString kWindowName = QStringLiteral("frmRateAdj");
constexpr int kCols = 8;

books::BookWindowSetup TableSetup() {
    books::BookWindowSetup s;
    s.windowName = kWindowName;
    s.printRight = books::BookPrintRight::none();
    s.log = {QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString()};
    s.tools.cover = false;
    s.tools.currentPage = false;
    s.tools.notePrint = false;
    return s;
}

// The QPointer turns null by itself when the window is destroyed, so a window the user closed
// leaves no dangling pointer here.
QPointer<frmRateAdj>& openWindow() {
    static QPointer<frmRateAdj> w;
    return w;
}

}  // namespace

frmRateAdj::frmRateAdj(Db& db, QWidget* parent) : BookWindow(db, TableSetup(), parent) {
    setObjectName(kWindowName);
    setWindowTitle(u("汇率调整表"));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("RateAdjHist"), u("调汇历史记录(&H)"));
    ldg->setCols(kCols);
    ldg->setRows(1);
    // Has to be set before LoadRateAdjustmentRows(), which sizes the grid from fixedRows().
    ldg->setFixedRows(1);
    ldg->setRowRequest([this](int row, QString& text, QColor& back) { text = ProvideRateAdjustmentRow(row, &back); });
    ldgPrint->setRowRequest([this](int row, QString& text, QColor& back) { text = ProvideRateAdjustmentRow(row, &back); });
    ldg->setLedgerName(u("汇率调整表"));
    ldg->setTextLineText(1, u("汇率调整表"));
    common::SetLedgerFooter(*ldg, 1);
    db::AccountSetCalendar calendar(db);
    const int year = int(PrefColumn(db, "FCurrYear").toInt());
    const int period = int(PrefColumn(db, "FCurrPeriod").toInt());
    const QString caption = common::PeriodRangeCaption(calendar, year, period, period, true);
    ldg->setTextLineText(3, u("单位名称：") + PrefColumn(db, "FCompany").toText() + u("|会计期间：") + caption + u("|"));
    periodLabel()->setText(u("会计期间：") + caption);
    ldg->setColAlignment(4, 1);
    // Rates show at least two and at most eight decimals: 7 appears as 7.00 and 6.8765 in full.
    ldg->setColFormat(4, QStringLiteral("######0.00######"));
    for (int c = 5; c <= kCols; ++c) {
        ldg->setColAlignment(c, 1);
        ldg->setColFormat(c, books::kAmountFormat);
    }
    // A layout saved earlier wins; the preset widths apply when there is none to load.
    if (!common::LoadLedgerLayout(db, layoutId(), m_page, *ldg))
        SetRateAdjustmentColumnWidths();
    ClearCurrentError();
    LoadRateAdjustmentRows();
    updateTools();
}

// Widths are multiples of one unit, 110 units in all. Columns are also made visible again, so the
// reset brings back any that were hidden.
void frmRateAdj::SetRateAdjustmentColumnWidths() {
    const int w = books::WidthUnit(*ldg);
    const int units[kCols] = {10, 20, 8, 8, 16, 16, 16, 16};
    for (int c = 1; c <= kCols; ++c) {
        ldg->setColHidden(c, false);
        ldg->setColWidth(c, units[c - 1] * w);
    }
}

void frmRateAdj::LoadRateAdjustmentRows() {
    Db& d = db();
    const bool keep = db::VchNeedDecimalOf(d);
    m_lines.clear();
    m_totalBefore = m_totalAfter = Money();
    // Keys are stored and looked up in upper case, so codes that differ in case still match; an
    // unknown code gives a blank name.
    QHash<QString, QString> currencyNames;
    if (auto q = d.prepare("SELECT FCyID, FCyName FROM GLCy"))
        (void)q->forEach([&] { currencyNames.insert(q->getText(0).toUpper(), q->getText(1)); });
    if (auto q = d.prepare("SELECT FAcctID, FClsID, FObjID, FCyID, FExchRate, FBalFor, FBalBase, FBalAdj FROM GLRateAdj "
                           "ORDER BY FAcctID, FClsID, FObjID, FCyID")) {
        (void)q->forEach([&] {
            Line l;
            const QString account = q->getText(0), item = q->getText(2);
            // An item of "*" stands for no item. Account 1002 with "*" shows as 1002, and with
            // item 01 as 100201.
            l.code = item == u("*") ? account : account + item;
            l.name = db::AccountFullName(d, account, std::int32_t(q->getInt(1)), item, false, false);
            l.currency = currencyNames.value(q->getText(3).toUpper());
            // Reads four columns starting at index 4, so the order rate, foreign, before, after
            // must follow the SELECT list.
            ReadColumns(*q, 4, l.rate, l.foreign, l.before, l.after);
            // Without decimals each amount is rounded before it is added, so the total matches the
            // rounded lines: 10.4 and 10.4 give 20, while rounding their sum would give 21. The
            // lines themselves keep their full values.
            m_totalBefore += keep ? l.before : common::RoundToWhole(l.before);
            m_totalAfter += keep ? l.after : common::RoundToWhole(l.after);
            m_lines.push_back(std::move(l));
        });
    }
    ClearCurrentError();
    const int h = ldg->fixedRows();
    // One extra row holds the total. With one heading row, three lines make five rows; with no
    // lines the heading stands alone and there is no total.
    ldg->setRows(m_lines.empty() ? h : h + int(m_lines.size()) + 1);
    ldg->reloadRows();
}

// Returns the cells of row r as one separated string: headings first, then the lines, then the
// total. With one heading row, r = 2 is m_lines[0]. A row past the total gives an empty string.
QString frmRateAdj::ProvideRateAdjustmentRow(int r, QColor* back) {
    if (back)
        *back = books::RowColor(r);
    const int h = ldg->fixedRows();
    if (r <= h)
        return u("科目代码|科目名称|币别|汇率|原币余额|调整前本位币余额|调整后本位币余额|调整前后本位币差额|");
    const int n = r - h - 1;
    if (n == int(m_lines.size())) {
        if (back)
            *back = books::TotalRowColor();
        // The empty cells cover currency, rate and foreign balance, since amounts in different
        // currencies cannot be added up; the first total falls in column 6.
        return u("|　　　　合计||||") + m_totalBefore.toString(4) + u("|") + m_totalAfter.toString(4) + u("|") +
               (m_totalAfter - m_totalBefore).toString(4) + u("|");
    }
    if (n < 0 || n > int(m_lines.size()))
        return QString();
    if (n == 0)
        books::ApplyMaskOption(db(), *ldg, 4);
    const Line& l = m_lines[std::size_t(n)];
    // Lines are separated by a null character instead of a bar, so a bar inside an account name
    // cannot push the later cells out of place.
    const QChar nul(QChar::Null);
    // Fifteen significant digits keep the rate intact; the default of six would cut it.
    return l.code + nul + l.name + nul + l.currency + nul + QString::number(l.rate, 'g', 15) + nul +
           l.foreign.toString(4) + nul + l.before.toString(4) + nul + l.after.toString(4) + nul +
           (l.after - l.before).toString(4) + nul;
}

bool frmRateAdj::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("ColWidth")) {
        SetRateAdjustmentColumnWidths();
        // Saved at once, so the preset widths also hold the next time the window opens.
        saveLayout();
    } else if (tool == QLatin1String("RateAdjHist")) {
        OpenRateAdjustmentHistory(true);
    } else {
        // Tells the caller that the command is not one of this window's own.
        return false;
    }
    return true;
}

bool frmRateAdj::contentToolEnabled(const QString& tool) const {
    return tool == QLatin1String("ColWidth") || tool == QLatin1String("RateAdjHist");
}

void frmRateAdj::buildAllPages() {
    // Copies the grid's setup for printing; the row texts come from the provider given to ldgPrint
    // in the constructor.
    books::MirrorGrid(*ldg, *ldgPrint);
}

void frmRateAdj::closeEvent(QCloseEvent* event) {
    saveLayout();
    BookWindow::closeEvent(event);
}

// Without `rebuild` the launcher decides whether a window has to be made; with it, an open window
// is closed first so that the new one reads the table afresh.
void OpenRateAdjustmentTable(bool rebuild) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    if (rebuild && openWindow()) {
        // Gone before the new one is made: the launcher must not find it.
        frmRateAdj* old = openWindow().data();
        old->setObjectName(QString());
        // Inside an MDI area the subwindow frame must be closed, or an empty frame would stay
        // behind. Closing also runs closeEvent(), which saves the layout before the new window
        // loads it.
        QWidget* frame = old->parentWidget() && old->parentWidget()->inherits("QMdiSubWindow") ? old->parentWidget() : old;
        frame->close();
        frame->deleteLater();
        // deleteLater() destroys the old window only once control is back in the event loop, so
        // the pointer is cleared by hand now.
        openWindow() = nullptr;
    }
    common::LaunchPlan plan;
    plan.windowName = kWindowName;
    plan.create = [db]() -> QWidget* {
        auto* w = new frmRateAdj(*db);
        openWindow() = w;
        return w;
    };
    common::LaunchWindow(plan);
}

}  // namespace qb::period
