/*
 * Drives the balance sheet window from the confirmed filter to the grid, the drill-down, the
 * export and the printed form. QueryAccountBalance copies the filter into m_settings, picks the
 * layout and calls runQuery, which loads m_book; the grid then asks rowText for its rows. Export,
 * drill-down and form printing also read m_book, so they follow the last query and not the grid's
 * text. The layout id has to be set before a query or a save, since both work under it.
 */
#include "books/balances/frmAcctBal.h"

#include "admin/rights.h"
#include "books/balances/balance_note_print.h"
#include "books/balances/balance_window_helpers.h"
#include "books/balances/book_note_fields.h"
#include "books/balances/general_book_types.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/subledger/frmSubLdg.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/note_print_setup.h"
#include "common/progress.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/lookups.h"
#include "db/oplog.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QLabel>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

BookWindowSetup AccountBalanceSetup() {
    BookWindowSetup s = ReportBookSetup(QStringLiteral("frmAcctBal"), 10, 4017);
    s.fontCaption = QString::fromUtf8("表格字体(&A)...");
    return s;
}

// The position of a currency in the detail-ledger filter's list; "(所有币别)"
// for the composite "*" (and the composite mode's empty code).
int DetailLedgerCurrencyIndex(Db& db, const QString& code) {
    if (code.isEmpty() || code == QLatin1String("*"))
        return kPresetAllCurrencies;
    if (auto entries = db::CurrencyEntries(db, common::CurrentSession.baseCurrency, false, true))
        for (std::size_t i = 0; i < entries->size(); ++i)
            if ((*entries)[i].code.compare(code, Qt::CaseInsensitive) == 0)
                return int(i);
    // A code missing from the list, or a list that cannot be read, falls back to the first entry.
    return 0;
}

BalanceBookTools AccountBalanceTools() {
    BalanceBookTools t;
    t.exportLogId = QStringLiteral("F004046");
    t.drillTool = QStringLiteral("SubLdg");
    t.drillCaption = u("明细账(&S)");
    t.colWidthCaption = u("恢复预设列宽(W)");
    return t;
}

}  // namespace

void OpenAccountBalanceSheet() {
    AccountBalanceLauncher::openOwningFilter({10, QStringLiteral("F004016"), QStringLiteral("frmAcctBal")},
                                 [](frmAcctBal& w) { w.QueryAccountBalance(); });
}

frmAcctBal::frmAcctBal(Db& db, dlgAcctBalFLT* filter, QWidget* parent)
    : BalanceBookWindow(db, AccountBalanceSetup(), u(kAccountBalanceCaption), filter, AccountBalanceTools(), parent),
      m_filter(filter) {
    ldg->setTextLineText(4, u("编制单位|会计期间"));
}

frmAcctBal::~frmAcctBal() = default;

dlgAcctBalFLT* frmAcctBal::makeFilterDialog() {
    // Static because the filter is made without a window at hand. It uses the current database,
    // which must be open, as the pointer is dereferenced unchecked.
    return new dlgAcctBalFLT(*db::CurrentDb());
}

void frmAcctBal::QueryAccountBalance() {
    // The values the user confirmed: refresh, the column reset and the
    // printed forms read this copy, since a cancelled filter run leaves the
    // dialog edited.
    m_settings = m_filter->settings();
    // The id follows the mode, and runQuery loads the column layout under it, so it has to be set
    // first.
    m_layoutId = BalanceLayoutId(int(m_settings.mode));
    ldg->setRows(0);
    ldg->setCols(AccountBalanceBook::kCols);
    for (int c = 1; c <= AccountBalanceBook::kCols; ++c) {
        // Columns 1 to 4 hold text and those from 5 on hold amounts. The export methods below rely
        // on the same split.
        const bool amount = c >= 5;
        ldg->setColAlignment(c, amount ? 1 : 0);
        // The third section of the format applies to zero, and being a single space it shows a
        // zero amount as blank.
        ldg->setColFormat(c, amount ? QStringLiteral("#,##0.00;-#,##0.00; ") : QString());
    }
    runQuery();
    ldg->setCurrentRow(ldg->fixedRows() + 1);
    // The tools are refreshed after the row is selected, because drillDownEnabled looks at the
    // current row.
    updateTools();
}

void frmAcctBal::ApplyDefaultBalanceColumns() {
    ApplyBalanceSheetWidths(*ldg, m_settings.mode == BookCyMode::All);
}

void frmAcctBal::runQuery() {
    common::BeginWait();
    // A stored layout wins; the default widths apply when none could be loaded.
    if (!common::LoadLedgerLayout(db(), m_layoutId, m_page, *ldg))
        ApplyDefaultBalanceColumns();
    db::AccountSetCalendar calendar(db());
    if (m_book.query(db(), calendar, m_settings) != AccountBalanceOutcome::Done) {
        // The wait state ends before the message appears. The labels and m_header1 are left as
        // they were.
        common::EndWait();
        common::ShowInfo(kBadQueryText);
        return;
    }
    // The first heading row is kept because rowText passes it on again each time the grid asks for
    // a row.
    m_header1 = ShowBalanceSheet(*ldg, lblPeriod, lblCy, BalanceSheetOf(m_book, u(kAccountBalanceCaption)));
    common::EndWait();
}

QString frmAcctBal::rowText(int row, QColor* back) {
    const int fixed = ldg->fixedRows();
    // The total is the last grid row, and the test against the fixed rows keeps a heading from
    // being taken for it when the body is empty. With 2 fixed rows and 12 rows in all, row 12 is
    // the total.
    const bool total = m_book.hasTotalRow() && row == ldg->rows() && row > fixed;
    return BalanceSheetRowText(db(), *ldg, row, back, total, m_header1, AccountBalanceBook::headerText(2),
                               row > fixed ? m_book.bodyCells(row - fixed) : QStringList());
}

void frmAcctBal::resetColumns() {
    ApplyDefaultBalanceColumns();
    // Saving must come before the query, which loads the stored layout again and would otherwise
    // bring the old widths back.
    saveLayout();
    runQuery();
}

bool frmAcctBal::drillDownEnabled() const {
    // Body rows count from 1 here, so the headings and anything after the last record give no
    // drill-down.
    const int r = ldg->currentRow() - ldg->fixedRows();
    return r >= 1 && r <= m_book.recordCount();
}

void frmAcctBal::filterAccepted() {
    // The widths are saved while m_layoutId still names the mode they belong to; the query below
    // may switch it to another mode's id.
    saveLayout();
    QueryAccountBalance();
}

void frmAcctBal::drillDown() {
    if (!admin::HasAccess(110, 4, 2, true))
        return;
    // Records count from 0: with 2 fixed rows, grid row 5 is record 2. The range is checked here
    // too, so the method does not depend on the tool being disabled.
    const int pos = ldg->currentRow() - ldg->fixedRows() - 1;
    if (pos < 0 || pos >= m_book.recordCount())
        return;
    // The row's own record, not its cells: repeated codes are blank on screen.
    const BalanceRow& r = m_book.row(pos);
    const AccountBalanceSettings& s = m_book.settings();
    SubLedgerPreset preset;
    preset.startPeriod = preset.endPeriod = r.period;
    // With all currencies on one sheet the currency belongs to the row; in the other modes it
    // comes from the settings, which hold for the whole sheet.
    if (s.mode == BookCyMode::All)
        preset.currencyIndex = r.base ? kPresetAllCurrencies : DetailLedgerCurrencyIndex(db(), r.cy);
    else
        preset.currencyIndex =
            s.mode == BookCyMode::Composite ? kPresetAllCurrencies : DetailLedgerCurrencyIndex(db(), s.cyCode);
    preset.account = r.acct;
    if (s.includeItems) {
        // An account row too: the ledger lists its items under "(全部)".
        preset.includeItems = true;
        preset.clsId = r.cls;
        // An item of "*" marks a row without a single item of its own and is passed on as an empty
        // item.
        preset.item = r.obj == QLatin1String("*") ? QString() : r.obj;
    }
    // The sheet's own choice, so that the ledger shows the row's figures.
    preset.includeUnposted = s.includeUnposted;
    OpenSubLedgerWithPreset(preset, false);
}

void frmAcctBal::describeExport(common::ExpData& exp) {
    exp.SetColumnCount(AccountBalanceBook::kCols);
    for (int c = 1; c <= AccountBalanceBook::kCols; ++c) {
        exp.SetColumnCaption(c, BalanceColumnCaption(c));
        // The types declared here have to agree with the values ExpData_LoadData sets: a whole
        // number in column 1, text to column 4, then amounts.
        exp.SetColumnType(c, c == 1 ? common::ExportType::Integer
                                    : c <= 4 ? common::ExportType::Text : common::ExportType::Double);
    }
    exp.SetColumnWidth(2, 50);
    exp.SetColumnWidth(3, 80);
    exp.SetColumnWidth(4, 30);
    exp.SetRowCount(m_book.bodyRows());
}

void frmAcctBal::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    // Export rows count from 1, as body rows do, so no offset for the fixed rows is needed.
    const QStringList cells = m_book.bodyCells(nRow);
    for (int c = 1; c <= AccountBalanceBook::kCols; ++c) {
        const QString text = cells.value(c - 1);
        if (c == 1 && !text.isEmpty())
            colData.setValue(c, double(text.toInt()));
        else if (c >= 5 && Money::parse(text))
            colData.setValue(c, *Money::parse(text));
        else
            colData.setValue(c, text);
    }
}

QString frmAcctBal::noteDocumentType() const {
    return kAccountBalanceNoteType;
}

bool frmAcctBal::printOnNote(int action, LedgerGrid&) {
    // The note is set up once and kept. Its callbacks read the window's members when they are
    // called, so a later query or filter needs no new set-up.
    if (!m_note) {
        m_note = new BalanceNotePrint(db(), this);
        m_note->blankEarlierTotals = false;
        m_note->bodyRows = [this] { return qMax(0, ldg->rows() - ldg->fixedRows()); };
        m_note->answer = [this](const QString& name, int bodyRow) -> std::optional<QString> {
            if (name.compare(QLatin1String("CY"), Qt::CaseInsensitive) == 0)
                return lblCy->text().mid(3);
            if (name.compare(QLatin1String("CYID"), Qt::CaseInsensitive) == 0)
                return m_settings.cyCode;
            if (name.compare(QLatin1String("DateRange"), Qt::CaseInsensitive) == 0)
                return m_book.periodCaption();
            // Names the sheet does not know print nothing.
            return BalanceNoteFieldValue(name, m_book.bodyCells(bodyRow)).value_or(QString());
        };
    }
    return m_note->run(action == PrintAction::Preview ? common::PrintActionPreview : common::PrintActionMenuPrint);
}

}  // namespace qb::books
