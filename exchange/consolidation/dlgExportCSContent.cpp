/*
 * Shows the cells of one report at a time beside the amounts an already written data file holds
 * for them. A change of selection in the report list runs fillRows, which reads the cells from the
 * account set, looks up their amounts in the data file and keeps both in m_rows. The grid then
 * asks rowText for its text row by row, so m_rows has to be complete before reloadRows is called.
 * Closing the window stores the grid's layout, which the constructor loads the next time.
 */
#include "exchange/consolidation/dlgExportCSContent.h"

#include "common/form_helpers.h"
#include "common/ledger_headers.h"
#include "common/progress.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "exchange/consolidation/cs_data_file.h"
#include "exchange/consolidation/cs_template.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QSplitter>
#include <algorithm>

namespace qb::exchange {

namespace {
constexpr char kLayoutId[] = "ExportData";
}

dlgExportCSContent::dlgExportCSContent(Db& db, Db& data, int period, QWidget* parent)
    : QDialog(parent), m_db(db), m_data(data), m_period(period) {
    setObjectName(QStringLiteral("dlgExportCSContent"));
    setWindowTitle(QStringLiteral("上报内容浏览"));
    m_currentYear = int(db::GetPrefOfDatabase(db, 5).toInt());
    m_currentPeriod = int(db::GetPrefOfDatabase(db, 6).toInt());
    int year = 0;
    m_periodsInYear = db::PeriodsInYear(db, year);
    m_perYear = StoredPeriodsPerYear(db);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("picSplitter"));
    m_splitter->setChildrenCollapsible(false);
    m_reports = new QListWidget(m_splitter);
    m_reports->setObjectName(QStringLiteral("lstReport"));
    m_reports->setMinimumWidth(80);
    m_grid = new LedgerGrid(m_splitter);
    m_grid->setObjectName(QStringLiteral("ldg"));
    m_grid->setMinimumWidth(120);
    m_splitter->setStretchFactor(1, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_splitter);

    // The reports that have named cells.
    if (auto q = m_db.prepare(QStringLiteral(
            "SELECT GLRpt.FRptID, GLRpt.FRptName FROM GLRpt WHERE EXISTS (SELECT 1 FROM GLRptCells "
            "WHERE GLRptCells.FRptID = GLRpt.FRptID AND GLRptCells.FCellName <> '' AND "
            "GLRptCells.FCellName IS NOT NULL) ORDER BY GLRpt.FRptID"))) {
        for (auto more = q->next(); more && *more; more = q->next()) {
            auto* item = new QListWidgetItem(q->getText(1), m_reports);
            item->setData(Qt::UserRole, int(q->getInt(0)));
        }
    }

    common::SetLedgerFooter(*m_grid, 0);
    m_grid->setCols(9);
    for (int c = 1; c <= 9; ++c) m_grid->setColAlignment(c, (c == 1 || c == 6 || c == 7 || c == 9) ? 0 : 1);
    m_grid->setColFormat(8, QStringLiteral("0.00;-0.00; "));
    m_head1 = common::FillTwoRowHeader(*m_grid, 1,
                                       QStringLiteral("报表代码|行号|列号|日期+||报表项目+|+||是否$||"));
    m_grid->setCols(9);  // the caption list ends with an empty caption
    m_head2 = QStringLiteral("报表代码|行号|列号|年|月|代码|名称|值|累计|");
    m_grid->setFixedRows(2);
    if (!common::LoadLedgerLayout(m_db, QString::fromLatin1(kLayoutId), m_page, *m_grid)) {
        // pointSize is -1 for a font sized in pixels, hence the floor of 1. With 9 points a unit
        // is 108 twips, and the name column of 30 units becomes 3240 wide.
        const int unit = 12 * std::max(1, m_grid->font().pointSize());  // twips per unit
        const int widths[9] = {4, 4, 4, 5, 3, 6, 30, 16, 4};
        for (int c = 1; c <= 9; ++c) m_grid->setColWidth(c, widths[c - 1] * unit);
        // Report code, row and column stay in the grid but out of sight. This runs only when no
        // stored layout was loaded.
        for (int c = 1; c <= 3; ++c) m_grid->setColHidden(c, true);
    }
    m_grid->setRowRequest([this](int row, QString& text, QColor&) { text = rowText(row); });
    // Connected before the first selection below, which then fills the grid through this signal.
    // With no reports nothing gets selected, so fillRows is called directly and sets up an empty
    // grid.
    connect(m_reports, &QListWidget::currentRowChanged, this, [this] { fillRows(); });
    if (m_reports->count() > 0)
        m_reports->setCurrentRow(0);
    else
        fillRows();
    resize(820, 460);
    m_splitter->setSizes({200, 620});
    common::PrepareForm(this, common::FormFlags::Dialog);
}

dlgExportCSContent::~dlgExportCSContent() = default;

// In Qt, accepting, rejecting and closing the window all end here, so the layout is saved
// whichever way the user leaves.
void dlgExportCSContent::done(int result) {
    common::SaveLedgerLayout(m_db, QString::fromLatin1(kLayoutId), m_page, *m_grid);
    QDialog::done(result);
}

void dlgExportCSContent::fillRows() {
    const QListWidgetItem* current = m_reports->currentItem();
    const int id = current ? current->data(Qt::UserRole).toInt() : 0;
    // Selecting the shown report again keeps its rows. The start value -1 means nothing was shown
    // yet, so the first call goes through even without a report, where id is 0.
    if (id == m_shownReport && m_shownReport != -1)
        return;
    m_shownReport = id;
    common::WaitScope wait;
    m_rows.clear();
    if (current) {
        auto q = m_db.prepare(QStringLiteral(
            "SELECT FRptID, FRow, FCol, FCellYear, FCellPeriod, FCellName, "
            "(SELECT MMRptItem.FItemName FROM MMRptItem WHERE MMRptItem.FItemID = GLRptCells.FCellName), "
            "FIsAccuAmt, FRealPeriod FROM GLRptCells WHERE FRptID = ? ORDER BY FRow, FCol"));
        auto look = m_data.prepare(
            QStringLiteral("SELECT FAmount, FAccuAmt FROM ItemData WHERE FYear = ? AND FCsPeriod = ? AND FItemID = ?"));
        if (q && look) {
            q->bind(1, id);
            for (auto more = q->next(); more && *more; more = q->next()) {
                CellRow r{int(q->getInt(0)), int(q->getInt(1)), int(q->getInt(2)), int(q->getInt(3)),
                          int(q->getInt(4)), q->getText(5), q->getText(6), q->getBool(7), int(q->getInt(8)), {}};
                // A cell with a blank code is still listed, but with the default amount and no
                // lookup.
                if (!r.itemId.trimmed().isEmpty()) {
                    // The value under the key the export wrote it.
                    const CsItemKey key =
                        CsCellKey(m_currentYear, m_periodsInYear, m_perYear, m_period, r.cellYear, r.cellPeriod);
                    look->bind(1, key.year).bind(2, key.csPeriod).bind(3, r.itemId);
                    // The cell's flag picks FAccuAmt over FAmount; if no row matches, the default
                    // amount stays.
                    if (auto found = look->next(); found && *found)
                        r.value = look->getMoney(r.accu ? 1 : 0);
                    // SQLite takes new bindings only on a reset statement, so this must run before
                    // the next cell, whether or not a row was found.
                    look->reset();
                }
                m_rows.push_back(std::move(r));
            }
        }
    }
    m_grid->setRows(2 + int(m_rows.size()));
    // Rows 1 and 2 are headings, so row 3 is the first cell; rowText subtracts the same 3 to index
    // m_rows.
    m_grid->setCurrentRow(3);
    m_grid->reloadRows();
}

QString dlgExportCSContent::rowText(int row) const {
    if (row == 1)
        return m_head1;
    if (row == 2)
        return m_head2;
    const int index = row - 3;
    if (index < 0 || index >= int(m_rows.size()))
        return {};
    const CellRow& r = m_rows[size_t(index)];
    // A positive year is taken as it is; zero or less is an offset from the current year: with
    // 2024 current, -1 shows 2023 and 0 shows 2024.
    const int year = r.cellYear > 0 ? r.cellYear : m_currentYear + r.cellYear;
    // The cell's own period wins, then its FRealPeriod, then the current one: 0 and 7 show 7,
    // while 0 and 0 show the current period.
    const int period = r.cellPeriod != 0 ? r.cellPeriod : (r.realPeriod != 0 ? r.realPeriod : m_currentPeriod);
    QStringList f = {QString::number(r.rptId), QString::number(r.row),  QString::number(r.col),
                     QString::number(year),    QString::number(period), r.itemId,
                     r.itemName,               r.value.toString(4),     r.accu ? QStringLiteral("√") : QString()};
    return f.join(u'\t') + u'\t';
}

}  // namespace qb::exchange
