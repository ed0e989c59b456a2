/*
 * Shows an aging analysis as a single ledger grid whose rows are composed on request. The report
 * object does the calculation in the scratch database under this window's key, and rowText() turns
 * it into heading, body, total and share rows for the screen, the print grid and the export alike.
 * build() takes the conditions from the filter dialog and remembers them, while refresh() repeats
 * the remembered ones. The grid's layout is stored before each rebuild started by a command, since
 * a build loads it again. Closing and destruction both end in unload(), which does its work once.
 */
#include "contacts/openitems/frmAging.h"

#include "admin/rights.h"
#include "books/shell/content_commands.h"
#include "common/coded_list.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/progress.h"
#include "contacts/contact_windows.h"
#include "contacts/openitems/dlgAgingFilter.h"
#include "contacts/openitems/grid_units.h"
#include "contacts/openitems/open_item_tables.h"
#include "db/current_db.h"
#include "db/db_utils.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/scratch_db.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const QChar kNul(QChar::Null);
const QColor kSumBack(0xFF, 0xFF, 0xC0);  // &HC0FFFF

// Splits a 0xRRGGBB value: 0xFFFFC0 gives 255, 255 and 192.
QColor rgb(unsigned v) {
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

books::BookWindowSetup AgingSetup() {
    books::BookWindowSetup s = ContactWindowSetup(
        QStringLiteral("frmAging"), books::BookPrintRight::access(113, 1, 256),
        ContactWindowLog(QStringLiteral("F004010"), QStringLiteral("F004007"), QStringLiteral("F004008"),
                         QStringLiteral("F004009")),
        u("引出..."));
    s.tools.currentPage = false;
    return s;
}

}  // namespace

void OpenAgingAnalysis() {
    // The create step below dereferences TempDb(), so nothing is opened without a scratch
    // database.
    if (!db::TempDb())
        return;
    // The aging's own right, asked with its refusal before the launcher
    // looks for an open window.
    if (!admin::HasAccess(113, 1, 2, true))
        return;
    books::BookOpening<frmAging> o;
    o.create = [](Db& db) { return new frmAging(db, *db::TempDb()); };
    o.accepted = [](frmAging& w) {
        books::SettleAfterDialog();
        w.build();
    };
    // Cancel: the window goes and takes the dialog with it.
    AgingLauncher::open({0, QStringLiteral("F004006"), QStringLiteral("frmAging")}, o);
}

// The dialog gets no Qt parent, so the window's destruction does not delete it; unload() releases
// it through the launcher.
dlgAgingFilter* frmAging::makeFilterDialog() {
    return new dlgAgingFilter(nullptr);
}

frmAging::frmAging(Db& db, Db& temp, QWidget* parent) : BookWindow(db, AgingSetup(), parent), m_temp(temp) {
    setWindowTitle(u(kAgingCaption));
    lblAcct = new QLabel(u("会计科目："), this);
    lblAcct->setObjectName(QStringLiteral("lblAcct"));
    topRow()->insertWidget(0, lblAcct);
    lblPeriod->setObjectName(QStringLiteral("lblCloseDate"));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("Export"), setup().exportCaption);
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));
    // The key separates this window's scratch rows from those of others in the same database, and
    // unload() deletes by it.
    m_key = db::NewScratchKey(QStringLiteral("ShowTrans"), m_temp);
    ldg->setFixedRows(1);
    ldg->setRows(1);
    ldg->setLedgerName(u(kAgingCaption));
    ldg->setTextLineText(1, u(kAgingCaption));
    common::SetLedgerFooter(*ldg, 0);
    common::SetLedgerFooter(*ldgPrint, 0);
    auto request = [this](int row, QString& text, QColor& back) {
        QColor b;
        text = rowText(row, &b);
        back = b;
        // Done while the heading is requested, so the option is not read again for every body row.
        // The loop runs to the present column count because that depends on the report.
        if (row <= 1 && db::GetOption(QStringLiteral("GL_MasOverLongNumInLdg")).toInt() != 0)
            for (int c = 11; c <= ldg->cols(); ++c)
                ldg->setColMaskOverflow(c, true);
    };
    ldg->setRowRequest(request);
    ldgPrint->setRowRequest([this](int row, QString& text, QColor& back) {
        QColor b;
        text = rowText(row, &b);
        back = b;
    });
}

frmAging::~frmAging() {
    unload();
}

// Up to column 10 codes and names alternate, so odd columns get 10 units and even ones 14; amounts
// from column 11 on get 14. Column 3 is 10 units wide, columns 4 and 13 are 14.
void frmAging::setDefaultWidths(LedgerGrid& grid) {
    const int unit = GridWidthUnit(grid);
    for (int c = 1; c <= grid.cols(); ++c)
        grid.setColWidth(c, (c <= 10 && c % 2 == 1 ? 10 : 14) * unit);
    grid.setFrozenCols(2);
}

// The column count must be set first, as alignment, widths and hiding address columns by number.
// With applyLayout false, or when no stored layout loads, the default widths are used.
void frmAging::shapeGrid(LedgerGrid& grid, bool applyLayout) {
    grid.setFixedRows(1);
    grid.setCols(m_report.columnCount());
    // The layout's alignment value 1 of columns 2 to the last (0 for the
    // name columns) is the ledger's own: here the amounts are right-aligned
    // and the codes and names left-aligned.
    for (int c = 1; c <= grid.cols(); ++c)
        grid.setColAlignment(c, c >= 11 ? 1 : 0);
    if (!applyLayout || !common::LoadLedgerLayout(db(), layoutId(), m_page, grid))
        setDefaultWidths(grid);
    // Hiding comes after the widths: a stored or default layout may give a width to a column that
    // this report hides, and would bring it back.
    for (int c = 1; c <= 10; ++c)
        if (m_report.columnHidden(c)) {
            grid.setColHidden(c, true);
            grid.setColWidth(c, 0);
        } else {
            grid.setColHidden(c, false);
        }
}

bool frmAging::build() {
    dlgAgingFilter& dialog = AgingLauncher::filter();
    const auto filter = dialog.filter();
    if (!filter) {
        common::SetStatusText(QString());  // ends before anything changes
        return false;
    }
    // Remembered before the build, so Refresh repeats these conditions even if the build fails or
    // the dialog's boxes are changed later.
    m_confirmed = *filter;
    m_cutoffText = dialog.cutoffText();
    return buildFrom(*filter, m_cutoffText);
}

bool frmAging::refresh() {
    if (!m_confirmed)
        return build();
    return buildFrom(*m_confirmed, m_cutoffText);
}

// Calculates first and touches the grid and labels afterwards, so a failed build leaves the grid's
// shape and the labels as they were.
bool frmAging::buildFrom(const AgingFilter& filter, const QString& cutoffText) {
    auto r = m_report.build(db(), m_temp, m_key, filter);
    if (!r) {
        common::ShowInfo(u(kAgingFailedText));
        return false;
    }
    // From here on the grid has a real shape, which allows unload() to store its layout.
    m_built = true;
    shapeGrid(*ldg, true);
    lblAcct->setText(u("会计科目：") + QStringLiteral("(") + filter.acct + QStringLiteral(")") +
                     m_report.accountPath());
    lblPeriod->setText(u("截止日期：") + cutoffText);
    switch (filter.mode) {
    case AgingCurrencyMode::One: lblCy->setText(u("币别：") + m_report.currencyName()); break;
    case AgingCurrencyMode::All: lblCy->setText(u("币别：所有币别")); break;
    case AgingCurrencyMode::Composite: lblCy->setText(u("(综合本位币)")); break;
    }
    ldg->setTextLineText(3, u("单位名称：") + db::GetPrefOfDatabase(db(), 2).toText() + QStringLiteral("|") +
                                lblPeriod->text() + QStringLiteral("|"));
    ldg->setTextLineText(4, lblAcct->text() + QStringLiteral("|") + lblCy->text());
    // The two extra rows are the total and the shares. With one heading row and 5 body rows the
    // grid has 8: heading 1, body 2 to 6, total 7, shares 8. Without body rows the current row is
    // the total.
    ldg->setRows(ldg->fixedRows() + m_report.bodyRows() + 2);
    ldg->setCurrentRow(ldg->fixedRows() + 1);
    ldg->reloadRows();
    updateTools();
    return true;
}

// Rows count from 1. The row's place alone decides its source, so this must agree with the row
// count set in buildFrom(); a row past the shares gives an empty text.
QString frmAging::rowText(int row, QColor* back) const {
    const int h = ldg->fixedRows();
    const int total = h + m_report.bodyRows() + 1;
    if (back)
        *back = row >= total ? kSumBack : rgb(common::RowBackColor(row));
    QStringList cells;
    if (row <= h) {
        return row == 1 ? m_report.heading() : QString();
    } else if (row < total) {
        // Body rows count from 0 in the report: with one heading row, grid row 2 is body row 0.
        cells = m_report.bodyCells(row - h - 1);
    } else if (row == total) {
        cells = m_report.totalCells();
    } else if (row == total + 1) {
        cells = m_report.shareCells();
    }
    QString text;
    // Every cell, the last included, is closed by a null character, whereas the heading comes from
    // the report as one text divided by "|".
    for (const QString& c : cells)
        text += c + kNul;
    return text;
}

void frmAging::buildAllPages() {
    // One table: the print grid takes the screen's columns and rows.
    shapeGrid(*ldgPrint, false);
    CopyScreenToPrintGrid(*ldg, *ldgPrint, u(kAgingCaption), true);
}

int frmAging::exportAging() {
    const std::vector<int> columns = ExportedColumns(*ldg);
    const QStringList heads = m_report.heading().split(QLatin1Char('|'));
    const bool all = m_report.filter().mode == AgingCurrencyMode::All;
    // Takes in everything below the heading, so the total and the shares are exported too.
    const int rows = ldg->rows() - ldg->fixedRows();
    return exportBook(
        u(kAgingCaption), QStringLiteral("F004050"),
        [&](common::ExpData& exp) {
            exp.SetColumnCount(std::int32_t(columns.size()));
            for (std::size_t j = 0; j < columns.size(); ++j) {
                // j counts export columns and c is the grid column behind it. If the list is 1, 2,
                // 11, 12, export column 3 shows grid column 11, found at index 10 of the heads and
                // cells.
                const int c = columns[j];
                const QString head = heads.value(c - 1);
                exp.SetColumnCaption(int(j) + 1, head.isEmpty() ? u("字段") + QString::number(c) : head);
                exp.SetColumnWidth(int(j) + 1, 40);
                // Column 11 holds text in the all-currencies mode and a number otherwise. The row
                // callback repeats this test and must stay in step with it, or values would not
                // fit the declared type.
                const bool number = c >= 12 || (c == 11 && !all);
                exp.SetColumnType(int(j) + 1, number ? common::ExportType::Double : common::ExportType::Text);
            }
            exp.SetRowCount(rows);
        },
        [this, columns, all](std::int32_t row, common::ColData& data) {
            // The exporter's row counts from 1, so adding the heading rows turns row 1 into grid
            // row 2.
            const QStringList cells = SplitRowText(rowText(ldg->fixedRows() + row));
            for (std::size_t j = 0; j < columns.size(); ++j) {
                const int c = columns[j];
                QString t = cells.value(c - 1);
                const bool number = c >= 12 || (c == 11 && !all);
                if (number && t.endsWith(QLatin1Char('%'))) {
                    // The shares export as numbers: the grid keeps its "%".
                    t.chop(1);
                    bool ok = false;
                    // "12.5%" goes out as 12.5, not 0.125. A text that does not parse leaves the
                    // cell unset.
                    const double v = t.toDouble(&ok);
                    if (ok)
                        data.setValue(int(j) + 1, v);
                    continue;
                }
                SetExportCell(data, int(j) + 1, t, number);
            }
        });
}

void frmAging::filterCommand() {
    if (!books::RunBookFilter(AgingLauncher::filter()))
        return;
    // Must come before the build: shapeGrid() loads the stored layout, and widths the user has
    // just dragged would be lost. Refresh follows the same order.
    saveLayout();
    build();
}

bool frmAging::runContentCommand(const QString& tool) {
    return books::RunCommandTable(tool, {
        {"Refresh",
         [this] {
             saveLayout();
             refresh();
         }},
        {"Filter", [this] { filterCommand(); }},
        {"ColWidth",
         [this] {
             setDefaultWidths(*ldg);
             // The default widths cover hidden columns as well, so those are set back to 0 before
             // the layout is stored.
             for (int c = 1; c <= 10; ++c)
                 if (m_report.columnHidden(c))
                     ldg->setColWidth(c, 0);
             saveLayout();
         }},
        {"Export", [this] { exportAging(); }},
    });
}

bool frmAging::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("First") || tool == QLatin1String("Prev") || tool == QLatin1String("Next") ||
        tool == QLatin1String("Last"))
        return false;
    return true;
}

void frmAging::unload() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    AgingLauncher::unloadFilter();
    AgingLauncher::forget(this);
    // A window that was never built has no layout of its own, and saving its bare grid could
    // replace the one the user had stored.
    if (m_built)
        saveLayout();
    DeleteScratchRows(m_temp, m_key);
}

void frmAging::closeEvent(QCloseEvent* event) {
    unload();
    BookWindow::closeEvent(event);
}

}  // namespace qb::contacts
