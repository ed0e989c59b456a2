/*
 * Shows the trial balance in a grid window. The filter's values are copied into m_settings,
 * TrialBalanceBook runs the query with them, and the grid then gets its text row by row through
 * rowText. A confirmed filter goes through QueryTrialBalance, which takes new values, while a
 * refresh calls runQuery alone and repeats the last confirmed ones. Export and printing on a form
 * read the same m_book, so they follow the last query too.
 */
#include "books/balances/frmTrialBal.h"

#include "books/balances/balance_note_print.h"
#include "books/balances/balance_window_helpers.h"
#include "books/balances/book_note_fields.h"
#include "books/balances/general_book_types.h"
#include "books/shell/ledger_helpers.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/note_print_setup.h"
#include "common/progress.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QLabel>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

BookWindowSetup TrialBalanceSetup() {
    return ReportBookSetup(QStringLiteral("frmTrialBal"), 9, 4002);
}

BalanceBookTools TrialBalanceTools() {
    BalanceBookTools t;
    t.exportLogId = QStringLiteral("F004039");
    return t;
}

}  // namespace

void OpenTrialBalance() {
    TrialBalanceLauncher::openOwningFilter({9, QStringLiteral("F004001"), QStringLiteral("frmTrialBal")},
                                 [](frmTrialBal& w) { w.QueryTrialBalance(); });
}

frmTrialBal::frmTrialBal(Db& db, dlgTBFilter* filter, QWidget* parent)
    : BalanceBookWindow(db, TrialBalanceSetup(), u(kTrialBalanceCaption), filter, TrialBalanceTools(), parent),
      m_filter(filter) {
    ldg->setTextLineText(2, QStringLiteral("A"));
    ldg->setCols(TrialBalanceBook::kCols);
    // The first two columns hold text; amounts start at column 3.
    for (int c = 3; c <= TrialBalanceBook::kCols; ++c) {
        ldg->setColAlignment(c, 1);
        ldg->setColFormat(c, kAmountFormat);
    }
}

frmTrialBal::~frmTrialBal() = default;

dlgTBFilter* frmTrialBal::makeFilterDialog() {
    return new dlgTBFilter(*db::CurrentDb());
}

void frmTrialBal::QueryTrialBalance() {
    m_settings = m_filter->settings();
    runQuery();
}

// A failed query returns before the labels, the grid and its layout are touched. EndWait must run
// on both ways out, and here it comes before the message.
void frmTrialBal::runQuery() {
    common::BeginWait();
    db::AccountSetCalendar calendar(db());
    if (!m_book.query(db(), calendar, m_settings)) {
        common::EndWait();
        common::ShowInfo(kBadQueryText);
        return;
    }
    lblPeriod->setText(m_book.periodLabel());
    lblCy->setText(m_book.currencyLabel());
    // The grid is cut down to its two heading rows before the heading is filled, so no old body
    // row is there at that time; the new body rows are added afterwards.
    ldg->setRows(2);
    m_header1 = common::FillTwoRowHeader(*ldg, 1, TrialBalanceBook::headerText(1));
    ldg->setFixedRows(2);
    ldg->setRows(2 + m_book.bodyRows());
    common::GroupRowLines(*ldg, 0, 0, 3);
    if (!common::LoadLedgerLayout(db(), layoutId(), m_page, *ldg))
        ApplyDefaultTrialBalanceColumns();
    ldg->setTextLineText(1, u(kTrialBalanceCaption) + m_book.titleSuffix());
    ldg->setTextLineText(3, m_book.printLine3());
    ldg->reloadRows();
    ldg->setCurrentRow(ldg->fixedRows() + 1);
    ShowQueryRowCount(m_book.bodyRows());
    common::EndWait();
    updateTools();
}

void frmTrialBal::ApplyDefaultTrialBalanceColumns() {
    const int w = WidthUnit(*ldg);
    ldg->setFixedCols(2);
    // Hidden columns are shown again as well, so a reset brings back all columns and not just
    // their widths.
    for (int c = 1; c <= ldg->cols(); ++c) {
        ldg->setColHidden(c, false);
        ldg->setColWidth(c, c == 1 ? 10 * w : c == 2 ? 20 * w : 14 * w);
    }
}

QString frmTrialBal::rowText(int row, QColor* back) {
    const int fixed = ldg->fixedRows();
    // The second test matters for an empty book: with 2 rows in the grid, heading row 2 is also
    // the last row and must not take the total colour.
    if (back)
        *back = row == ldg->rows() && row > fixed ? TotalRowColor() : RowColor(row);
    if (row == fixed + 1)
        ApplyMaskOption(db(), *ldg, 3);
    if (row == 1)
        return m_header1;
    if (row == 2)
        return TrialBalanceBook::headerText(2);
    // Body rows count from 1 below the heading, so grid row 3 is body row 1.
    const QStringList cells = m_book.bodyCells(row - fixed);
    return cells.isEmpty() ? QString() : JoinCells(cells, QChar(QChar::Null));
}

void frmTrialBal::resetColumns() {
    ApplyDefaultTrialBalanceColumns();
    // Saved at once, because runQuery loads the stored layout at each query and would otherwise
    // not find the defaults there.
    saveLayout();
}

void frmTrialBal::describeExport(common::ExpData& exp) {
    exp.SetColumnCount(10);
    exp.SetColumnCaption(1, u("期间"));
    exp.SetColumnType(1, common::ExportType::Integer);
    exp.SetColumnCaption(2, u("币别"));
    exp.SetColumnType(2, common::ExportType::Text);
    exp.SetColumnWidth(2, 20);
    // Period and currency take export columns 1 and 2, so book column c moves to c + 2: the first
    // amount, column 3, is exported as column 5. ExpData_LoadData must keep to the same order.
    for (int c = 1; c <= TrialBalanceBook::kCols; ++c) {
        exp.SetColumnCaption(c + 2, TrialBalanceColumnCaption(c));
        exp.SetColumnType(c + 2, c <= 2 ? common::ExportType::Text : common::ExportType::Double);
        if (c <= 2)
            exp.SetColumnWidth(c + 2, 40);
    }
    exp.SetRowCount(m_book.bodyRows());
}

void frmTrialBal::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    const QStringList fields = m_book.exportFields(nRow);
    // Field i belongs to export column i + 1. Fields from index 4 on are amounts; one that does
    // not parse as money is handed over as text.
    for (int i = 0; i < fields.size(); ++i) {
        if (i == 0)
            colData.setValue(1, double(fields[0].toInt()));
        else if (i >= 4 && Money::parse(fields[i]))
            colData.setValue(i + 1, *Money::parse(fields[i]));
        else
            colData.setValue(i + 1, fields[i]);
    }
}

QString frmTrialBal::noteDocumentType() const {
    return kTrialBalanceNoteType;
}

bool frmTrialBal::printOnNote(int action, LedgerGrid&) {
    // Made once and kept for later prints. The callbacks read the grid, the book and the period
    // label when they are called, so a new query needs no new object.
    if (!m_note) {
        m_note = new BalanceNotePrint(db(), this);
        m_note->bodyRows = [this] { return qMax(0, ldg->rows() - ldg->fixedRows()); };
        m_note->answer = [this](const QString& name, int bodyRow) {
            return TrialBalanceNoteFieldValue(name, m_book.bodyCells(bodyRow), lblPeriod->text(),
                                              m_book.settings().cyName);
        };
    }
    return m_note->run(action == PrintAction::Preview ? common::PrintActionPreview : common::PrintActionPrint);
}

}  // namespace qb::books
