/*
 * Runs the general ledger window: it turns the confirmed filter into columns, queries the book,
 * and serves its rows to the screen, print grid, export, drill-down and printed form.
 * QueryGeneralLedger copies the filter into m_settings, chooses the layout id, sets up the columns
 * and then calls runQuery, in that order. Column positions depend on the currency mode and the
 * number of currencies, and the same arithmetic recurs in the methods on columns, widths and
 * captions, so a change to one must be made in all. Body rows count from 1 and grid rows lie above
 * them by the number of fixed rows. Printing adds page numbers, account headings and carry rows
 * through callbacks set in the constructor.
 */
#include "books/balances/frmGenLdg.h"

#include "admin/rights.h"
#include "books/balances/balance_note_print.h"
#include "books/balances/balance_window_helpers.h"
#include "books/balances/book_note_fields.h"
#include "books/balances/general_book_types.h"
#include "books/shell/ledger_helpers.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/subledger/frmSubLdg.h"
#include "common/app_session.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/input_box.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/note_print_setup.h"
#include "common/number_helpers.h"
#include "common/progress.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/lookups.h"
#include "db/oplog.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QLabel>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

BookWindowSetup GeneralLedgerSetup() {
    BookWindowSetup s;
    s.windowName = QStringLiteral("frmGenLdg");
    s.printRight = BookPrintRight::book(1);
    s.log.print = QStringLiteral("F003005");
    s.log.coverPrint = QStringLiteral("F003031");
    s.log.coverPreview = QStringLiteral("F003005");
    s.log.pageSetup = QStringLiteral("F003002");
    s.log.titleFont = QStringLiteral("F003003");
    s.log.font = QStringLiteral("F003034");
    s.log.coverTitleFont = QStringLiteral("F003033");
    s.log.coverFont = QStringLiteral("F003009");
    // A cancelled table font counts as failed, a cancelled cover table font
    // as cancelled: the other way round from the detail ledger.
    s.log.fontCancelled = db::LogState::Failed;
    s.log.coverFontCancelled = db::LogState::Cancelled;
    s.tools.currentPage = false;  // the screen holds the whole book
    s.coverTitle = u("总  分  类  账");
    s.exportCaption = u("引出...");
    return s;
}

BalanceBookTools GeneralLedgerTools() {
    BalanceBookTools t;
    t.exportLogId = QStringLiteral("F003032");
    t.drillTool = QStringLiteral("SubLedger");
    t.drillCaption = u("明细账(&S)");
    t.pageBase = true;
    return t;
}

// Periods as the query takes them: below 1 the current period, the end at
// least the start.
std::pair<int, int> EffectivePeriods(const GeneralLedgerSettings& s, int current) {
    // With current period 5, a start of 0 and an end of 3 give 5 to 5: the start becomes the
    // current period and the end is raised to meet it.
    const int a = s.startPeriod < 1 ? current : s.startPeriod;
    int b = s.endPeriod < 1 ? current : s.endPeriod;
    return {a, qMax(a, b)};
}

}  // namespace

void OpenGeneralLedger() {
    // The constructor runs no query, so this callback is what puts data in the window.
    GeneralLedgerLauncher::openOwningFilter({1, QStringLiteral("F003001"), QStringLiteral("frmGenLdg")},
                                 [](frmGenLdg& w) { w.QueryGeneralLedger(); });
}

frmGenLdg::frmGenLdg(Db& db, dlgGLFilter* filter, QWidget* parent)
    : BalanceBookWindow(db, GeneralLedgerSetup(), u(kGeneralLedgerCaption), filter, GeneralLedgerTools(), parent),
      m_filter(filter) {
    ldgPrint->setPageStart([this](int page, int firstRow) { printPageStart(page, firstRow); });
    // The book's rows are period totals and years to date: a page's carry
    // rows state the year to date and the balance reached, never the sum of
    // the page's rows.
    for (LedgerGrid* g : {ldg, ldgPrint})
        g->setCarryRowRequest([this, g](int, int firstRow, int lastRow, bool noCarry, QString& in, QString& out) {
            in = noCarry || firstRow <= g->fixedRows() + 1 ? QString() : carryRowText(*g, firstRow - 1, u("承前页"));
            out = noCarry ? QString() : carryRowText(*g, lastRow, u("过次页"));
        });
    ldg->setTextLineText(4, QStringLiteral("A"));
}

frmGenLdg::~frmGenLdg() = default;

dlgGLFilter* frmGenLdg::makeFilterDialog() {
    // Needs an open current database, since the pointer is dereferenced without a check.
    return new dlgGLFilter(*db::CurrentDb());
}

void frmGenLdg::QueryGeneralLedger() {
    // The values the user confirmed: columns, refresh, export and printing
    // read this copy, since a cancelled filter run leaves the dialog edited.
    m_settings = m_filter->settings();
    const GeneralLedgerSettings& s = m_settings;
    const auto [a, b] = EffectivePeriods(s, ReadBookPrefs(db()).currPeriod);
    // Queries over one period and over several keep separate layouts, because HideCol shows the
    // month and day columns in one case and not in the other.
    m_layoutId = GeneralLedgerLayoutId(s.mode, a != b);
    // The columns must exist before runQuery, whose layout loading and hiding work on the grid's
    // present column count.
    setUpColumns();
    runQuery();
    ldg->setCurrentRow(ldg->fixedRows() + 1);
    updateTools();
}

bool frmGenLdg::isAmountColumn(int col) const {
    const GeneralLedgerSettings& s = m_settings;
    if (s.mode == BookCyMode::AllColumns) {
        // The extra one is the base currency, which closes each block. With two currencies n is 3:
        // debits are columns 12 to 14, credits 15 to 17, the direction 18, balances 19 to 21 and
        // the tick column 22.
        const int n = int(s.currencies.size()) + 1;
        return (col >= 12 && col <= 2 * n + 11) || (col >= 2 * n + 13 && col <= 3 * n + 12);
    }
    // Column 16, between the amounts and the balances, holds the debit or credit direction and so
    // is not an amount.
    return (col >= 12 && col <= 15) || col == 17 || col == 18;
}

void frmGenLdg::setUpColumns() {
    const GeneralLedgerSettings& s = m_settings;
    const bool multi = s.mode == BookCyMode::AllColumns;
    const int n = int(s.currencies.size()) + 1;
    const bool whole = !ReadBookPrefs(db()).vchNeedDecimal;
    ldg->setRows(1);
    // For two currencies this makes 3 * 3 + 13 = 22 columns; the other modes have a fixed 19.
    ldg->setCols(multi ? 3 * n + 13 : 19);
    for (int c = 1; c <= ldg->cols(); ++c) {
        ldg->setColAlignment(c, 0);
        ldg->setColFormat(c, QString());
    }
    for (int c : {8, 9, 10})
        ldg->setColAlignment(c, 2);
    ldg->setColAlignment(multi ? 2 * n + 12 : 16, 2);
    // Columns before 12 were reset to text above and stay so; the direction and tick columns are
    // skipped here for the same reason.
    for (int c = 12; c <= ldg->cols(); ++c) {
        if (!isAmountColumn(c))
            continue;
        // The base-currency columns: 13, 15, 18, or the last of each block.
        const bool base = multi ? (c == n + 11 || c == 2 * n + 11 || c == 3 * n + 12) : (c == 13 || c == 15 || c == 18);
        ldg->setColAlignment(c, 1);
        ldg->setColFormat(c, base ? common::BaseAmountFormat(!whole) : kAmountFormat);
    }
    // This leaves just the two heading rows; runQuery adds the body when it knows the row count.
    ldg->setRows(2);
    ldg->setFixedRows(2);
}

void frmGenLdg::HideCol() {
    const GeneralLedgerSettings& s = m_settings;
    // The first four columns carry the keys that drillDown reads from the row: account, item
    // class, item and currency. They stay out of the user's sight.
    for (int c = 1; c <= 4; ++c)
        ldg->setColHidden(c, true);
    // Everything else is shown first, so columns hidden under an earlier mode or period range do
    // not stay hidden.
    for (int c = 5; c <= ldg->cols(); ++c)
        ldg->setColHidden(c, false);
    ldg->setColHidden(7, true);
    const auto [a, b] = EffectivePeriods(s, ReadBookPrefs(db()).currPeriod);
    const bool single = a == b;
    // Month and day are shown when the query spans several periods and hidden when it covers one.
    ldg->setColHidden(8, single);
    ldg->setColHidden(9, single);
    // These modes have one amount for debit, credit and balance, so the original-currency columns,
    // which have no caption here, are hidden.
    if (s.mode == BookCyMode::Base || s.mode == BookCyMode::Composite)
        for (int c : {12, 14, 17})
            ldg->setColHidden(c, true);
}

void frmGenLdg::DefaultGeneralLedgerLayout() {
    const int w = WidthUnit(*ldg);
    const bool multi = m_settings.mode == BookCyMode::AllColumns;
    const int n = int(m_settings.currencies.size()) + 1;
    ldg->setColWidth(5, 10 * w);
    ldg->setColWidth(6, int(23.5 * w));
    ldg->setColWidth(7, 10 * w);
    ldg->setColWidth(8, 3 * w);
    ldg->setColWidth(9, 3 * w);
    ldg->setColWidth(10, 12 * w);
    ldg->setColWidth(11, 12 * w);
    for (int c = 12; c <= ldg->cols(); ++c)
        ldg->setColWidth(c, isAmountColumn(c) ? 14 * w : 2 * w);
    // The direction column takes one character ("借", "贷", "平").
    ldg->setColWidth(multi ? 2 * n + 12 : 16, 3 * w);
    ldg->setFrozenCols(7);
    // Hiding comes last because it depends on the mode and period range, not on the widths.
    HideCol();
}

void frmGenLdg::runQuery() {
    const GeneralLedgerSettings& s = m_settings;
    const bool multi = s.mode == BookCyMode::AllColumns;
    const int n = int(s.currencies.size()) + 1;
    common::BeginWait();
    ldg->setForwardLines(s.forwardLines);
    // The marks are cleared on all columns first, since a column number can mean something else
    // after a change of mode.
    for (int c = 1; c <= ldg->cols(); ++c)
        ldg->setColNoPageSum(c, false);
    ldg->setColNoPageSum(11, true);
    if (multi) {
        for (int c = 2 * n + 11; c <= 3 * n + 11; ++c)
            ldg->setColNoPageSum(c, true);
    } else {
        ldg->setColNoPageSum(17, true);
        ldg->setColNoPageSum(18, true);
    }
    db::AccountSetCalendar calendar(db());
    const GeneralLedgerOutcome outcome = m_book.query(db(), calendar, s);
    if (outcome == GeneralLedgerOutcome::QueryFailed) {
        common::EndWait();
        common::ShowInfo(kBadQueryText);
        return;
    }
    // A stored layout may carry hidden states from another query, so HideCol runs after it. The
    // default layout calls HideCol itself.
    if (common::LoadLedgerLayout(db(), m_layoutId, m_page, *ldg))
        HideCol();
    else
        DefaultGeneralLedgerLayout();

    m_header2 = m_book.headerText(2);
    m_header1 = MergedHeading(*ldg, common::FillTwoRowHeader(*ldg, 1, m_book.headerText(1)), m_header2);
    if (s.mode == BookCyMode::Base || s.mode == BookCyMode::Composite) {
        // The direction and balance captions share one box over both rows.
        std::vector<LedgerMerge> kept;
        for (const LedgerMerge& m : ldg->merges())
            if (!m.contains(1, 17) && !m.contains(1, 18))
                kept.push_back(m);
        // The grid's merges are dropped as a whole and the wanted ones put back, which makes room
        // for the box over columns 16 to 18.
        ldg->unmergeAll();
        for (const LedgerMerge& m : kept)
            ldg->merge(m.row1, m.col1, m.row2, m.col2);
        ldg->merge(1, 16, 2, 18);
        // The box shows its first cell's caption: "余额".
        QStringList cells = m_header1.split(QLatin1Char('|'));
        // List positions count from 0, so index 15 is column 16 and index 17 is column 18. The
        // balance caption moves to the first cell of the box, and the length test guards against a
        // shorter heading.
        if (cells.size() >= 18) {
            cells[15] = cells[17];
            cells[17].clear();
            m_header1 = cells.join(QLatin1Char('|'));
        }
    }
    ldg->setFixedRows(2);

    lblPeriod->setText(m_book.periodLabel());
    // The tag is kept on the label because printOnNote reads it from there as the period text.
    lblPeriod->setProperty("Tag", m_book.periodTag());
    lblCy->setText(m_book.currencyLabel());
    ldg->setTextLineText(1, u(kGeneralLedgerCaption) + m_book.titleSuffix());
    ldg->setTextLineText(3, m_book.printLine3());
    ldg->setTextLineText(4, m_book.printLine4());

    // Headings and labels are already written by now, so the window still names the query while
    // the body is emptied. The wait state ends before the message opens.
    if (outcome == GeneralLedgerOutcome::TooManyRows) {
        ldg->setRows(ldg->fixedRows());
        ldg->reloadRows();
        common::EndWait();
        common::ShowInfo(kTooManyRowsText);
        return;
    }
    const int fixed = ldg->fixedRows();
    const int oldRows = ldg->rows();
    ldg->setRows(fixed + m_book.bodyRows());
    // The loop runs to the longer of the old and new row counts. If 50 rows shrink to 20, rows 21
    // to 50 lose their old page breaks and hidden lines too, and the book is not asked about rows
    // it no longer has.
    for (int r = fixed + 1; r <= qMax(oldRows, ldg->rows()); ++r) {
        ldg->setRowPageBreak(r, false);
        ldg->setRowHideHorzLine(r, r <= ldg->rows() && !m_book.rowLine(r - fixed));
    }
    if (s.printByPage)
        for (int first : m_book.pageFirstRows())
            ldg->setRowPageBreak(fixed + first, true);
    ldg->reloadRows();
    ShowQueryRowCount(m_book.bodyRows());
    common::EndWait();
    common::SetStatusText(QString());
}

QString frmGenLdg::rowText(int row, QColor* back) {
    if (back)
        *back = RowColor(row);
    const int fixed = ldg->fixedRows();
    // Tied to the first body row, so the option is applied when that row is asked for and not for
    // each row.
    if (row == fixed + 1)
        ApplyMaskOption(db(), *ldg, 10);
    if (row == 1)
        return m_header1;
    if (row == 2)
        return m_header2;
    // Rows outside the book give empty text, so the grid may ask for more rows than the body has.
    if (row <= fixed || row - fixed > m_book.bodyRows())
        return QString();
    return JoinCells(m_book.bodyCells(row - fixed), QChar(QChar::Null));
}

QString frmGenLdg::columnCaption(int col) {
    const BookCyMode mode = m_settings.mode;
    if (mode == BookCyMode::AllColumns) {
        const auto& cys = m_settings.currencies;
        const int n = int(cys.size()) + 1;
        // An index past the last currency means the base currency. With two currencies, column 13
        // is the second currency's debit, column 14 the base debit and column 19 the first
        // currency's balance.
        auto name = [&](int i) { return i < int(cys.size()) ? cys[std::size_t(i)].name : u("本位币"); };
        if (col >= 12 && col <= n + 11)
            return name(col - 12) + u("借方");
        if (col >= n + 12 && col <= 2 * n + 11)
            return name(col - n - 12) + u("贷方");
        if (col == 2 * n + 12)
            return u("余额借贷");
        if (col >= 2 * n + 13 && col <= 3 * n + 12)
            return name(col - 2 * n - 13) + u("余额");
        if (col == 3 * n + 13)
            return u("勾对");
    }
    // In the mode with a column per currency, columns from 12 on have returned above, so just the
    // shared columns 5 to 11 can reach this switch.
    const bool foreign = mode == BookCyMode::Foreign;
    switch (col) {
    case 5: return u("科目代码");
    case 6: return u("科目名称");
    case 7: return u("币别");
    case 8: return u("月");
    case 9: return u("日");
    case 10: return u("凭证字号");
    case 11: return u("摘要");
    case 12: return foreign ? u("原币借方") : QString();
    case 13: return foreign ? u("本位币借方") : u("借方");
    case 14: return foreign ? u("原币贷方") : QString();
    case 15: return foreign ? u("本位币贷方") : u("贷方");
    case 16: return u("余额借贷");
    case 17: return foreign ? u("原币余额") : QString();
    case 18: return foreign ? u("本位币余额") : u("余额");
    case 19: return u("勾对");
    default: return QString();
    }
}

bool frmGenLdg::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("PageBeginNo")) {
        pageBaseCommand();
        return true;
    }
    return BalanceBookWindow::runContentCommand(tool);
}

bool frmGenLdg::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("PageBeginNo"))
        return printRight();
    return BalanceBookWindow::contentToolEnabled(tool);
}

bool frmGenLdg::drillDownEnabled() const {
    // A quick test for the tool state; drillDown checks the exact row, the user's right and the
    // periods.
    return ldg->currentRow() > ldg->fixedRows() && m_book.bodyRows() > 0;
}

void frmGenLdg::resetColumns() {
    DefaultGeneralLedgerLayout();
    // The default layout is applied on the spot and then stored, so the data need not be queried
    // again.
    saveLayout();
}

void frmGenLdg::filterAccepted() {
    // Saved before the query, because the new filter may change m_layoutId and the present widths
    // would land under the wrong layout.
    saveLayout();
    QueryGeneralLedger();
}

void frmGenLdg::drillDown() {
    if (!admin::HasAccess(110, 4, 2, true))
        return;
    const int row = ldg->currentRow();
    if (row <= ldg->fixedRows() || row - ldg->fixedRows() > m_book.bodyRows())
        return;
    if (!SubLedgerWindowAvailable())
        return;
    const QStringList cells = m_book.bodyCells(row - ldg->fixedRows());
    const BookPrefs prefs = ReadBookPrefs(db());
    // The row's own period, not the month it falls in: in a year that does
    // not begin in January the month says nothing about the period.
    const int period = m_book.balanceRow(m_book.rowRef(row - ldg->fixedRows()).pos).period;
    // Rows before the period the books were started in have no detail to open. If the start period
    // is 4, then in the starting year a row of period 1 returns silently, periods 2 and 3 give the
    // message below, and period 4 opens the ledger.
    if (prefs.currYear == prefs.startYear && prefs.startPeriod != 1 && period == 1)
        return;
    if (prefs.currYear <= prefs.startYear && period < prefs.startPeriod) {
        common::ShowInfo(u("明细账不能反映启用期间之前的数据. "));
        return;
    }
    SubLedgerPreset preset;
    preset.startPeriod = preset.endPeriod = period;
    const QString cy = cells.value(3);
    // The composite currency asks for all currencies. If a code is not found, or the list cannot
    // be read, the preset keeps its initial index.
    if (cy == QLatin1String("*")) {
        preset.currencyIndex = -1;
    } else if (auto entries = db::CurrencyEntries(db(), common::CurrentSession.baseCurrency, false, true)) {
        for (std::size_t i = 0; i < entries->size(); ++i)
            if ((*entries)[i].code.compare(cy, Qt::CaseInsensitive) == 0)
                preset.currencyIndex = int(i);
    }
    const QString account = cells.value(0);
    const std::int32_t cls = std::int32_t(cells.value(1).toInt());
    preset.account = account;
    // A row on an account that is not a detail account, or without an item class, opens the
    // general form. Item class and item are passed on when both conditions are met.
    if (!db::IsDetailAccount(db(), account) || cls == 0) {
        preset.general = true;
    } else {
        preset.clsId = cls;
        preset.item = cells.value(2);
    }
    OpenSubLedgerWithPreset(preset, false);
}

void frmGenLdg::describeExport(common::ExpData& exp) {
    std::vector<int> cols;
    // Hidden and zero-width columns are left out. ExpData_LoadData applies the same test, and the
    // two must stay alike or values land under the wrong captions.
    for (int c = 1; c <= ldg->cols(); ++c)
        if (!ldg->colHidden(c) && ldg->colWidth(c) > 0)
            cols.push_back(c);
    exp.SetColumnCount(std::int32_t(2 + cols.size()));
    exp.SetColumnCaption(1, u("会计期间"));
    exp.SetColumnType(1, common::ExportType::Double);
    exp.SetColumnWidth(1, 80);
    exp.SetColumnCaption(2, u("核算币别"));
    exp.SetColumnType(2, common::ExportType::Text);
    exp.SetColumnWidth(2, 80);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const int c = cols[i];
        // Fields 1 and 2 are the period and currency, so visible columns 5, 6 and 10 become fields
        // 3, 4 and 5.
        const int field = int(i) + 3;
        // A column with a blank caption still takes its field; it just gets no caption set.
        if (const QString caption = columnCaption(c); !caption.trimmed().isEmpty())
            exp.SetColumnCaption(field, caption);
        const bool number = c == 8 || c == 9 || isAmountColumn(c);
        exp.SetColumnType(field, number ? common::ExportType::Double : common::ExportType::Text);
    }
    exp.SetRowCount(qMax(0, ldg->rows() - ldg->fixedRows()));
}

void frmGenLdg::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    const int row = ldg->fixedRows() + nRow;
    const GeneralLedgerSettings& s = m_settings;
    // Each exported row carries the last period of the query, not the period the row belongs to.
    colData.setValue(1, double(m_book.endPeriod()));
    // In the other two modes the currency is whatever follows the first full-width colon in the
    // label.
    colData.setValue(2, s.mode == BookCyMode::Base || s.mode == BookCyMode::Foreign ? s.cyName
                                                                                      : lblCy->text().section(u("："), 1));
    const QStringList cells = m_book.bodyCells(nRow);
    int field = 3;
    for (int c = 1; c <= ldg->cols(); ++c) {
        if (ldg->colHidden(c) || ldg->colWidth(c) <= 0)
            continue;
        const QString text = cells.value(c - 1);
        if (!text.isEmpty()) {
            const std::optional<Money> amount = isAmountColumn(c) ? Money::parse(text) : std::nullopt;
            if (amount)
                colData.setValue(field, *amount);
            else if ((c == 8 || c == 9) && text.toInt() > 0)
                colData.setValue(field, double(text.toInt()));
            else
                colData.setValue(field, text);
        }
        // Counted for blank cells as well, so that later values stay in their own fields.
        ++field;
    }
    (void)row;
}

void frmGenLdg::pageBaseCommand() {
    // The user sees and types the number of the first page, while m_pageBase holds one less.
    // Entering 5 stores 4, and page 1 then prints as 4 + 1 = 5. Cancelling, or leaving the box
    // blank, keeps the old base.
    const auto text = common::InputText(u("请输入打印页号基准（打印的页号将以此数字为基准向上累加）"), u("基准"), 10,
                                        false, Value(QString::number(m_pageBase + 1)));
    if (!text || text->trimmed().isEmpty())
        return;
    bool ok = false;
    const int n = text->trimmed().toInt(&ok);
    if (!ok) {
        common::ShowInfo(u("输入基准页号不正确。"));
        return;
    }
    m_pageBase = n - 1;
}

void frmGenLdg::buildAllPages() {
    // The base class builds first, so the hiding below has the last word on these two columns.
    BalanceBookWindow::buildAllPages();
    if (m_settings.printByPage) {
        // Each account prints on its own pages, named in line 3.
        ldgPrint->setColHidden(5, true);
        ldgPrint->setColHidden(6, true);
    }
}

void frmGenLdg::printPageStart(int page, int firstRow) {
    // A blank second text line on the screen grid means no page number is wanted, so the print
    // grid's line is not touched.
    const bool numbered = !ldg->textLineText(2).trimmed().isEmpty();
    if (numbered)
        ldgPrint->setTextLineText(2, u("|第 ") + QString::number(m_pageBase + page) + u(" 页"));
    if (!m_settings.printByPage) {
        applyPreviewFontSize();
        return;
    }
    // Column 1 holds the account code as a key and is hidden on screen. The page's first row
    // decides which account is named.
    const QString code = ldgPrint->cellText(firstRow, 1).trimmed();
    const QString name = code.isEmpty() ? QString() : common::AccountNameOf(db(), code);
    // Without a code or a known name, the third line stays as it was.
    if (code.isEmpty() || name.isEmpty())
        return;
    ldgPrint->setTextLineText(3, lblPeriod->text() + u("            会计科目及编号: ") + code + QLatin1Char(' ') + name +
                                     QStringLiteral("||"));
    applyPreviewFontSize();
}

QString frmGenLdg::carryRowText(const LedgerGrid& grid, int row, const QString& label) const {
    const int body = row - grid.fixedRows();
    // A heading row or one past the body gives an empty carry line.
    if (body < 1 || body > m_book.bodyRows())
        return QString();
    // The row that states the year to date reached: a period's total is
    // followed by its year to date, the carry to next year follows the
    // last; an opening states only its balance (its amount cells are blank).
    const GeneralLedgerRowRef& ref = m_book.rowRef(body);
    int source = row;
    // If pageRows is 3, kind 7 takes the row above, kinds 1, 3 and 5 take the row below, and even
    // kinds use the row itself. Kind 7 is odd too, so it has to be tested before the odd case.
    if (ref.kind == 2 * ref.pageRows + 1)
        source = row - 1;
    else if (ref.kind % 2 == 1)
        source = row + 1;
    QString text;
    // The line needs a cell for each column, even an empty one. Ten bare separators come first,
    // then the label in column 11 and the amounts as displayed from column 12 on.
    for (int c = 1; c <= grid.cols(); ++c) {
        if (c == 11)
            text += label;
        else if (c >= 12)
            text += grid.displayText(source, c);
        text += QLatin1Char('|');
    }
    return text;
}

void frmGenLdg::applyPreviewFontSize() {
    // A size of zero or less means there is none to apply, and an equal size is skipped so that
    // the font is not set again on each page.
    if (m_previewFontSize <= 0 || ldgPrint->bodyFont().pointSizeF() == m_previewFontSize)
        return;
    QFont font = ldgPrint->bodyFont();
    font.setPointSizeF(m_previewFontSize);
    ldgPrint->setBodyFont(font);
}

void frmGenLdg::beforeGridPrint(LedgerGrid& source, bool preview) {
    if (!preview)
        return;
    // The preview fixes the size its pages are drawn in; later prints keep
    // it page by page (printPageStart).
    const QFont font = ldg->bodyFont();
    m_previewFontSize = font.pointSizeF();
    common::SetLedgerFont(source, font.family(), float(m_previewFontSize), font.bold(), font.italic(), true);
}

void frmGenLdg::afterGridPrint(LedgerGrid&) {
    // Printing by account hides the code and name columns of the print grid
    // (buildAllPages); on the screen they are shown after any print,
    // whatever they were before.
    ldg->setColHidden(5, false);
    ldg->setColHidden(6, false);
}

QString frmGenLdg::noteDocumentType() const {
    return kGeneralLedgerNoteType;
}

bool frmGenLdg::printOnNote(int action, LedgerGrid&) {
    // The callbacks are set once and read the book and settings when called. The period text and
    // forward lines are plain values, so they are copied afresh before each run below.
    if (!m_note) {
        m_note = new BalanceNotePrint(db(), this);
        m_note->carriedField = QStringLiteral("BALANCE");
        m_note->bodyRows = [this] { return qMax(0, ldg->rows() - ldg->fixedRows()); };
        m_note->recordStarts = [this] {
            // Printed by account: a record starts at each new account code.
            std::vector<int> starts;
            // An empty list means there are no separate records.
            if (!m_settings.printByPage)
                return starts;
            QString last;
            for (int r = 1; r <= m_book.bodyRows(); ++r) {
                // Index 4 is column 5, the displayed code. Blank cells are passed over, so if 1001
                // stands in row 1 and 1002 in row 5, with blanks between, the records start at 1
                // and 5.
                const QString code = m_book.bodyCells(r).value(4).trimmed();
                if (!code.isEmpty() && code != last) {
                    starts.push_back(r);
                    last = code;
                }
            }
            // If the first code appears in row 3, the rows before it would belong to no record, so
            // a start at row 1 is put in front.
            if (!starts.empty() && starts.front() != 1)
                starts.insert(starts.begin(), 1);
            return starts;
        };
        m_note->answer = [this](const QString& name, int bodyRow) -> std::optional<QString> {
            // Built anew for each field, so year and currency label match the book as it stands at
            // that moment.
            GeneralLedgerFieldContext context;
            context.year = m_book.year();
            context.currencyLabel = lblCy->text();
            context.periodDate = [this](int period, bool end) { return m_book.periodDay(period, end); };
            return GeneralLedgerNoteFieldValue(name, m_book.bodyCells(bodyRow), context);
        };
    }
    m_note->periodText = lblPeriod->property("Tag").toString();
    m_note->forwardLines = m_settings.forwardLines;
    return m_note->run(action == PrintAction::Preview ? common::PrintActionPreview : common::PrintActionPrint);
}

}  // namespace qb::books
