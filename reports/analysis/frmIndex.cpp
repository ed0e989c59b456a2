/*
 * Shows the main financial indices of one accounting period as a three-column table that can be
 * printed and exported. Compute reads the period's figures, turns them into m_table and reloads
 * the screen and print grids. The grids fetch each row through a callback to rowText, and the
 * export reads m_table too, so all of them show the same texts. A change to the data therefore
 * takes effect only once m_table is replaced and the rows are reloaded.
 */
#include "reports/analysis/frmIndex.h"

#include "admin/rights.h"
#include "books/balances/balance_window_helpers.h"
#include "books/shell/book_launcher.h"
#include "books/shell/ledger_helpers.h"
#include "common/commands/launch_plan.h"
#include "common/date_helpers.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/progress.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace qb::reports::analysis {

namespace {

books::BookWindowSetup IndexSetup() {
    books::BookWindowSetup s;
    s.windowName = QStringLiteral("frmIndex");
    s.printRight = books::BookPrintRight::access(115, 5, 256);
    books::BookLogIds log;
    log.print = QStringLiteral("J002005");
    log.pageSetup = QStringLiteral("J002002");
    log.titleFont = QStringLiteral("J002003");
    log.font = QStringLiteral("J002004");
    log.coverPrint = log.coverPreview = log.coverTitleFont = log.coverFont = QString();
    s.log = log;
    s.tools.cover = false;
    s.tools.currentPage = false;
    s.tools.notePrint = false;
    s.exportCaption = QStringLiteral("引出...");
    return s;
}

}  // namespace

void OpenFinancialIndices() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(115, 5, 2, true))
        return;
    common::LaunchPlan plan;
    plan.windowName = QStringLiteral("frmIndex");
    plan.create = [db]() -> QWidget* { return new frmIndex(*db); };
    common::LaunchWindow(plan);
}

frmIndex::frmIndex(Db& db, QWidget* parent) : BookWindow(db, IndexSetup(), parent) {
    setWindowTitle(QStringLiteral("财务指标分析"));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("Export"), setup().exportCaption);
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), QStringLiteral("恢复预设列宽(&W)"));
    lblDateRange = new QLabel(this);
    lblDateRange->setObjectName(QStringLiteral("lblDateRange"));
    auto* label = new QLabel(QStringLiteral("会计期间："), this);
    label->setObjectName(QStringLiteral("lblPeriod"));
    lstPeriod = new QComboBox(this);
    lstPeriod->setObjectName(QStringLiteral("lstPeriod"));
    topRow()->addWidget(lblDateRange);
    topRow()->addWidget(label);
    topRow()->addWidget(lstPeriod);
    periodLabel()->hide();
    currencyLabel()->hide();

    // The screen grid and the print grid are set up alike. The 58 rows are one heading row and 19
    // blocks of three.
    for (LedgerGrid* g : {ldg, ldgPrint}) {
        g->setCols(3);
        g->setFixedRows(1);
        g->setRows(58);
        g->setColAlignment(2, 1);
        g->setColAlignment(3, 2);
        g->setLedgerName(windowTitle());
        g->setTextLineText(1, QStringLiteral("主要财务指标一览表"));
        // Each index is one block of three rows: its first two rows are
        // joined to the row below them.
        for (int block = 0; block < 19; ++block) {
            // For block 0 this hides the lines of rows 2 and 3 and keeps the one of row 4; for
            // block 18 it hides those of rows 56 and 57 and keeps that of row 58.
            g->setRowHideHorzLine(2 + 3 * block, true);
            g->setRowHideHorzLine(3 + 3 * block, true);
        }
        g->setRowRequest([this](int row, QString& text, QColor& back) {
            text = rowText(row);
            // Grid row 2 is entry 0 of banded. The size is tested before the entry is read, so a
            // row the table doesn't have gets the ordinary row colour.
            if (row >= 2 && m_table.banded.size() > std::size_t(row - 2) && m_table.banded[std::size_t(row - 2)])
                back = QColor(0xF1, 0xF2, 0xFD);
            else
                back = books::RowColor(row);
        });
    }
    common::SetLedgerFooter(*ldg, 0);
    if (!common::LoadLedgerLayout(db, layoutId(), pageSettings(), *ldg))
        SetIndexColumnWidths();

    int year = 0;
    const int periods = db::PeriodsInYear(db, year);
    m_preset = true;
    for (int p = 1; p <= periods; ++p)
        lstPeriod->addItem(QString::number(p));
    // The preference counts periods from 1 and the list from 0, so period 3 selects index 2. A
    // missing value reads as 0 and is raised to the first entry.
    lstPeriod->setCurrentIndex(std::max(0, int(db::GetPref(6).toInt()) - 1));
    m_preset = false;
    // activated reports only choices made by the user, so filling the list computes nothing and
    // the constructor calls Compute itself at the end.
    connect(lstPeriod, &QComboBox::activated, this, [this](int) {
        if (m_preset)
            return;
        ldg->setFocus();
        Compute();
    });
    Compute();
}

// Row 1 is the heading, with its cells separated by a bar; the rows below separate theirs by tabs.
// Grid row 2 is table row 0, and a row outside the table gives an empty text, as happens while
// m_table is still empty.
QString frmIndex::rowText(int row) const {
    if (row == 1)
        return QStringLiteral("指标名称|指标值|计算公式|");
    const int body = row - 2;
    if (body < 0 || body >= int(m_table.rows.size()))
        return {};
    const auto& r = m_table.rows[std::size_t(body)];
    // Values are texts as they are shown ("150.00% ", "- ").
    return r[0] + u'\t' + r[1] + u'\t' + r[2] + u'\t';
}

// Widths are multiples of the grid's own unit: a unit of 100 gives 2000, 1000 and 3000. Hidden
// columns are shown again as well.
void frmIndex::SetIndexColumnWidths() {
    const int unit = books::WidthUnit(*ldg);
    const int widths[3] = {20, 10, 30};
    for (int c = 1; c <= 3; ++c) {
        ldg->setColHidden(c, false);
        ldg->setColWidth(c, widths[c - 1] * unit);
    }
}

// ReadIndexFigures receives the chosen period and sets m_period, which may differ from it. The
// captions below must use m_period, so they are built after that call.
void frmIndex::Compute() {
    common::WaitScope wait;
    const int chosen = lstPeriod->currentIndex() + 1;
    const IndexFigures f = ReadIndexFigures(db(), chosen, &m_period);
    m_table = BuildIndexTable(f);
    books::ApplyMaskOption(db(), *ldg, 2);
    // The heading and the date range name the period whose figures are
    // shown: a period after the current one has none yet, so the current
    // period's figures come under its own name, never under the later one.
    const int shown = m_period;
    db::AccountSetCalendar calendar(db());
    const int year = int(db::GetPref(5).toInt());
    const bool natural = db::IsNaturalYearMonthly(db());
    // The range label appears only when the periods are not natural months; otherwise it is
    // emptied and hidden.
    if (shown > 0 && !natural) {
        lblDateRange->setText(u'(' + common::PeriodRangeCaption(calendar, year, shown, 0, false) + u')');
        lblDateRange->show();
    } else {
        lblDateRange->clear();
        lblDateRange->hide();
    }
    // The last argument of PeriodRangeCaption is the opposite of natural here but a fixed false
    // for the label above, so the two captions are not interchangeable.
    const QString line3 = QStringLiteral("单位名称：") + db::GetPref(2).toText() + QStringLiteral("|会计期间：") +
                          common::PeriodRangeCaption(calendar, year, shown, 0, !natural) + u'|';
    for (LedgerGrid* g : {ldg, ldgPrint}) {
        g->setTextLineText(3, line3);
        g->reloadRows();
    }
    updateTools();
}

void frmIndex::buildAllPages() {
    books::MirrorGrid(*ldg, *ldgPrint);
}

void frmIndex::closeEvent(QCloseEvent* event) {
    saveLayout();
    BookWindow::closeEvent(event);
}

bool frmIndex::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Refresh")) {
        // The layout is saved before the rows are reloaded, so the widths on screen are the ones
        // stored.
        saveLayout();
        Compute();
        return true;
    }
    if (tool == QLatin1String("ColWidth")) {
        SetIndexColumnWidths();
        saveLayout();
        return true;
    }
    if (tool == QLatin1String("Export")) {
        exportIndices();
        return true;
    }
    // False tells the caller that the tool was not handled here.
    return false;
}

bool frmIndex::contentToolEnabled(const QString& tool) const {
    return tool == QLatin1String("Refresh") || tool == QLatin1String("Export") || tool == QLatin1String("ColWidth");
}

void frmIndex::exportIndices() {
    exportBook(
        windowTitle(), QStringLiteral("J002006"),
        [](common::ExpData& exp) {
            exp.SetColumnCount(3);
            const QStringList captions{QStringLiteral("指标名称"), QStringLiteral("指标值"), QStringLiteral("计算公式")};
            for (int c = 1; c <= 3; ++c) {
                exp.SetColumnCaption(c, captions[c - 1]);
                exp.SetColumnWidth(c, 80);
            }
            // The 57 rows are the grid's 58 without the heading, whose texts go out as column
            // captions. Export rows count from 1, so row 1 is table row 0 and grid row 2; a row
            // beyond the table is left without values.
            exp.SetRowCount(57);
        },
        [this](std::int32_t row, common::ColData& data) {
            const int body = row - 1;
            if (body < 0 || body >= int(m_table.rows.size()))
                return;
            for (int c = 0; c < 3; ++c)
                data.setValue(c + 1, m_table.rows[std::size_t(body)][std::size_t(c)]);
        });
}

}  // namespace qb::reports::analysis
