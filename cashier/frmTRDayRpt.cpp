/*
 * Builds the daily and the period report on cash and bank accounts, in a filter dialog and a grid
 * window that serve both reports. The dialog turns the user's choice into a settings record; the
 * window keeps a copy, fits the grid to it, has the report built from it and then hands out row
 * text on demand to the screen grid, the print grid and the export. The column count of the screen
 * grid is shared state: it has to be set before columns are classified or rows are read. A
 * launcher creates the window and then calls firstBuild, which does the first full pass.
 */
#include "cashier/frmTRDayRpt.h"

#include "admin/rights.h"
#include "basedata/lookup_lists.h"
#include "books/balances/balance_window_helpers.h"
#include "books/balances/balance_books.h"
#include "books/shell/filter_rows.h"
#include "cashier/cashier_windows.h"
#include "cashier/cashier_lookups.h"
#include "cashier/cashier_prefs.h"
#include "common/coded_list_widgets.h"
#include "common/date_helpers.h"
#include "common/export/export_protocol.h"
#include "common/form_helpers.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "common/widget_helpers.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "platform/current_error.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// If the preferences cannot be read, callers get a default record, and the error is cleared here
// so that a later step does not pick it up as its own. Code using the result therefore has to cope
// with default values.
CashierPrefs prefsOf(Db& db) {
    auto p = ReadCashierPrefs(db);
    ClearCurrentError();
    return p ? *p : CashierPrefs{};
}

// Both reports share one window setup and one print right; the flag picks the form name and the
// four log codes that go with it.
books::BookWindowSetup reportSetup(bool period) {
    books::BookWindowSetup s = CashierBookSetup(period ? "frmTRPeriodRpt" : "frmTRDayRpt",
                                                books::BookPrintRight::access(114, 0, 256), period ? "F006088" : "F006074",
                                                period ? "F006086" : "F006075", period ? "F006087" : "F006076",
                                                period ? "F006085" : "F006077");
    s.exportCaption = u("引出(&E)...");
    return s;
}

}  // namespace

// --- the filter dialogs --------------------------------------------------------

dlgTRDayRptFilter::dlgTRDayRptFilter(Db& db, bool periodReport, QWidget* parent)
    : books::BookFilterDialog(db, parent), m_period(periodReport) {
    setObjectName(QString::fromLatin1(periodReport ? "dlgTRPeriodRptFilter" : "dlgTRDayRptFilter"));
    setWindowTitle(u(periodReport ? "现金、银行月报表" : "现金、银行日报表"));
    auto* grid = new QGridLayout;
    int row = 0;
    QPushButton* lookStart = lookButton("btnLookAcct");
    QPushButton* lookEnd = lookButton("btnLookEndAcct");
    txtStartAcctID = accountBox("txtStartAcctID", lookStart);
    txtEndAcctID = accountBox("txtEndAcctID", lookEnd);
    grid->addWidget(new QLabel(u("科目范围："), this), row, 0);
    grid->addLayout(widgetRow({txtStartAcctID, lookStart, new QLabel(u("至"), this), txtEndAcctID, lookEnd}), row++,
                    1);

    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    basedata::FillCurrencyCombo(lstCy, db, true, false);
    // The item data 4 becomes the report kind in settings(), where it selects the layout with a
    // group of columns for each currency.
    lstCy->addItem(u("(所有币别多栏式)"), 4);
    lstCy->setCurrentIndex(0);
    grid->addWidget(new QLabel(u("币别："), this), row, 0);
    grid->addWidget(lstCy, row++, 1);

    const CashierPrefs prefs = prefsOf(db);
    if (periodReport) {
        txtStartPeriod = books::FilterNumberBox(this, "txtStartPeriod", 50);
        txtEndPeriod = books::FilterNumberBox(this, "txtEndPeriod", 50);
        // In the first year of the books, periods before the starting one are not offered. If the
        // books start in period 4 of the current year, the lowest choice is 4; in a later year it
        // is 1.
        m_lowestPeriod = prefs.startYear == prefs.currentYear ? qMax(1, m_prefs.startPeriod) : 1;
        // At least 1, so that default preferences without a period count do not give an upper
        // limit of zero.
        const int highest = qMax(1, prefs.periodsPerYear);
        for (IntegerBox* b : {txtStartPeriod, txtEndPeriod}) {
            b->setRange(m_lowestPeriod, highest);
            b->setValue(prefs.currentPeriod);
        }
        grid->addWidget(new QLabel(u("会计期间："), this), row, 0);
        grid->addLayout(widgetRow({txtStartPeriod, new QLabel(u("至"), this), txtEndPeriod}), row++, 1);
        lblDateRange = new QLabel(this);
        lblDateRange->setObjectName(QStringLiteral("lblDateRange"));
        grid->addWidget(lblDateRange, row++, 1);
        // The line edit emits editingFinished on Enter or loss of focus, not when code sets a
        // value, so the two handlers can correct each other's box without calling one another.
        connect(txtStartPeriod, &QLineEdit::editingFinished, this, [this] { startPeriodChanged(); });
        connect(txtEndPeriod, &QLineEdit::editingFinished, this, [this] { endPeriodChanged(); });
        updateRangeLabel();
    } else {
        txtDate = new QDateEdit(this);
        txtDate->setObjectName(QStringLiteral("txtDate"));
        txtDate->setCalendarPopup(true);
        txtDate->setDateRange(QDate(1901, 1, 1), QDate(2099, 12, 31));
        common::ApplyDateFormat(txtDate);
        txtDate->setDate(db::PeriodDate(db, prefs.currentYear, prefs.currentPeriod, 2));
        grid->addWidget(new QLabel(u("日期："), this), row, 0);
        grid->addWidget(txtDate, row++, 1);
    }

    // The range proposed: the first cash account to the last bank account.
    QString start = FirstCashAccount(db), end = LastBankAccountId(db);
    // The order is by text, as account codes are strings: a first cash account 1002 and a last
    // bank account 1001.05 are exchanged, giving 1001.05 to 1002.
    if (start.compare(end) > 0)
        std::swap(start, end);
    txtStartAcctID->setText(start);
    txtEndAcctID->setText(end);

    const books::OkCancelRow buttons = books::MakeOkCancelRow(this, [this] { ok(); });
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    connect(btnCancel, &QPushButton::clicked, this, [this] { m_tag = QStringLiteral("Cancel"); });
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons.row);
    common::PrepareForm(this, common::FormFlags::Dialog);
    txtStartAcctID->setFocus();
}

// A blank box is first filled with the same default the dialog opened with, then checked, so a set
// of books without such an account still stops at the message. A failed check puts the focus on
// the box concerned and leaves the dialog open; accepted() is reached only when both accounts
// exist.
void dlgTRDayRptFilter::ok() {
    if (txtStartAcctID->text().trimmed().isEmpty())
        txtStartAcctID->setText(FirstCashAccount(m_db));
    if (!AccountExists(m_db, txtStartAcctID->text().trimmed())) {
        common::ShowInfo(u(kStartAccountMissingText));
        txtStartAcctID->setFocus();
        return;
    }
    if (txtEndAcctID->text().trimmed().isEmpty())
        txtEndAcctID->setText(LastBankAccountId(m_db));
    if (!AccountExists(m_db, txtEndAcctID->text().trimmed())) {
        common::ShowInfo(u(kEndAccountMissingText));
        txtEndAcctID->setFocus();
        return;
    }
    accepted();
}

QString dlgTRDayRptFilter::strSqlAcct() const {
    return QStringLiteral(" And (FAcctID>='") + txtStartAcctID->text().trimmed() + QStringLiteral("' And FAcctID <=  '") +
           txtEndAcctID->text().trimmed() + QStringLiteral("') ");
}

FundReportSettings dlgTRDayRptFilter::settings() const {
    FundReportSettings s;
    s.periodReport = m_period;
    s.startAccount = txtStartAcctID->text().trimmed();
    s.endAccount = txtEndAcctID->text().trimmed();
    s.kind = common::GetComboItemData(lstCy);
    s.currency = common::ComboItemCode(lstCy).trimmed();
    // Kinds 2 and 4 are not tied to a single currency, so whatever code the combo holds is
    // replaced by the wildcard, as is a missing code.
    if (s.currency.isEmpty() || s.kind == 2 || s.kind == 4)
        s.currency = QStringLiteral("*");
    QString name = common::ComboItemName(lstCy).trimmed();
    // The special entries are written in brackets. The first and last characters are dropped, so
    // the nine characters of (所有币别多栏式) become the seven inside, which serve as the caption and as
    // part of the layout id.
    if (name.startsWith(QLatin1Char('(')))
        name = name.mid(1, name.size() - 2);
    s.currencyName = name;
    if (m_period) {
        s.startPeriod = int(txtStartPeriod->value());
        s.endPeriod = int(txtEndPeriod->value());
        // Guards against a reversed range in case the boxes were not corrected beforehand: 5 to 3
        // is reported as 5 to 5.
        if (s.endPeriod < s.startPeriod)
            s.endPeriod = s.startPeriod;
    } else {
        s.date = common::ReadDateEditValue(txtDate);
        // Text that does not read as a valid date falls back to the date the editor itself holds.
        if (!s.date.isValid())
            s.date = txtDate->date();
    }
    return s;
}

// The box just edited wins. With 3 to 5 shown, entering 7 as the start moves the end up too and
// gives 7 to 7.
void dlgTRDayRptFilter::startPeriodChanged() {
    if (txtStartPeriod->value() < m_lowestPeriod)
        txtStartPeriod->setValue(m_lowestPeriod);
    if (txtEndPeriod->value() < txtStartPeriod->value())
        txtEndPeriod->setValue(txtStartPeriod->value());
    updateRangeLabel();
}

// The mirror case: with 3 to 5 shown, entering 2 as the end pulls the start down and gives 2 to 2.
void dlgTRDayRptFilter::endPeriodChanged() {
    if (txtEndPeriod->value() < txtStartPeriod->value())
        txtStartPeriod->setValue(txtEndPeriod->value());
    updateRangeLabel();
}

// The label exists only in the period form of the dialog. Zero stands for the current period and a
// reversed pair is exchanged, both in local copies, so the boxes keep what the user typed.
void dlgTRDayRptFilter::updateRangeLabel() {
    if (!lblDateRange)
        return;
    const CashierPrefs prefs = prefsOf(m_db);
    int a = int(txtStartPeriod->value()), b = int(txtEndPeriod->value());
    if (a <= 0)
        a = prefs.currentPeriod;
    if (b <= 0)
        b = prefs.currentPeriod;
    if (b < a)
        std::swap(a, b);
    // The date range is shown only for books whose periods do not pass the natural month test, and
    // only once both periods are known; otherwise the label is hidden so that it leaves no gap.
    if (db::IsNaturalYearMonthly(m_db) || a <= 0 || b <= 0) {
        lblDateRange->clear();
        lblDateRange->hide();
        return;
    }
    const db::AccountSetCalendar calendar(m_db);
    lblDateRange->setText(u("(") + common::PeriodRangeCaption(calendar, prefs.currentYear, a, b, false) + u(")"));
    lblDateRange->show();
}

// --- the report window ----------------------------------------------------------

dlgTRDayRptFilter* frmTRDayRpt::makeFilterDialog() {
    // Created without a parent; the report window adopts it in init(). The current database is
    // dereferenced unchecked, so the launcher has to test it first.
    return new dlgTRDayRptFilter(*db::CurrentDb(), false);
}

dlgTRDayRptFilter* frmTRPeriodRpt::makeFilterDialog() {
    return new dlgTRPeriodRptFilter(*db::CurrentDb());
}

frmTRDayRpt::frmTRDayRpt(Db& db, dlgTRDayRptFilter* filter, QWidget* parent)
    : books::BookWindow(db, reportSetup(false), parent), m_filter(filter) {
    init();
}

// Lets the period window pass its own setup to the base window while sharing init(). The filter
// member has to be set before init(), which uses it.
frmTRDayRpt::frmTRDayRpt(Db& db, dlgTRDayRptFilter* filter, books::BookWindowSetup setup, QWidget* parent)
    : books::BookWindow(db, std::move(setup), parent), m_filter(filter) {
    init();
}

frmTRPeriodRpt::frmTRPeriodRpt(Db& db, dlgTRDayRptFilter* filter, QWidget* parent)
    : frmTRDayRpt(db, filter, reportSetup(true), parent) {}

void frmTRDayRpt::init() {
    setWindowTitle(u(periodReport() ? kPeriodReportCaption : kDailyReportCaption));
    // Qt resets the window flags when a widget gets a new parent, so they are passed along to keep
    // the filter a separate dialog. From here on the window owns it and deletes it with itself.
    m_filter->setParent(this, m_filter->windowFlags());
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("Export"), u("引出(&E)..."));
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));
    // Both grids ask the same function for their rows, so the printout shows the same text and
    // colours as the screen.
    auto request = [this](int row, QString& text, QColor& back) { text = rowText(row, &back); };
    ldg->setRowRequest(request);
    ldgPrint->setRowRequest(request);
}

frmTRDayRpt::~frmTRDayRpt() = default;

// The order matters: readFilter sets the kind and the column count, setColumns classifies columns
// from these two, and build then loads the stored layout onto the finished columns.
void frmTRDayRpt::firstBuild() {
    common::SetLedgerFooter(*ldg, 0);
    common::SetLedgerFooter(*ldgPrint, 0);
    readFilter();
    setColumns();
    build();
    ldg->setCurrentRow(ldg->fixedRows() + 1);
    updateTools();
}

void frmTRDayRpt::readFilter() {
    m_settings = m_filter->settings();
    shapeGrid();
}

void frmTRDayRpt::shapeGrid() {
    // The currency count decides the shape of kind 4.
    int n = 0;
    // A failed query leaves the count at zero and its error is cleared, so the shape then comes
    // from FundColumnCount with no currencies.
    if (auto v = db().scalar(QStringLiteral("SELECT COUNT(*) FROM GLCy WHERE FCyID <> '*'")); v)
        n = int(v->toInt());
    ClearCurrentError();
    const int cols = FundColumnCount(m_settings.kind, n);
    // Reshaping is limited to a new kind or a new column count, for example after a currency was
    // added. A plain refresh keeps the grid as it is.
    if (m_settings.kind != m_previousKind || ldg->cols() != cols)
        books::ShapeDayReportGrid(*ldg, cols);
    m_previousKind = m_settings.kind;
    m_layoutId = FundLayoutId(periodReport(), m_settings.kind, n, m_settings.currencyName);
}

void frmTRDayRpt::setColumns() {
    // Recovers the number of currency groups from the grid: ten columns are common and a group
    // takes four, so 22 columns give 3. The same formula is used wherever columns are classified,
    // and it has to stay in step with FundColumnCount.
    const int n = (ldg->cols() - 10) / 4;
    books::SetDayReportColumns(*ldg, [this, n](int c) { return FundTextColumn(m_settings.kind, n, c); },
                               [this, n](int c) { return FundCountColumn(m_settings.kind, n, c); });
}

void frmTRDayRpt::resetColumnWidths() {
    const int n = (ldg->cols() - 10) / 4;
    books::SetDayReportColumnWidths(*ldg, [this, n](int c) { return FundTextColumn(m_settings.kind, n, c); },
                                    [this, n](int c) { return FundCountColumn(m_settings.kind, n, c); });
}

// Turns the helper's answer round: the report builder wants true to go on, while the helper
// returns true when the user has stopped.
bool frmTRDayRpt::keepGoing(int done, int total) {
    return !books::DayReportStopped(
        done, total, u(periodReport() ? "生成资金月报表(按ESC中断)... " : "生成资金日报表(按ESC中断)... "),
        u(periodReport() ? "资金月报表没有生成完毕,是否中止?" : "资金日报表没有生成完毕,是否中止?"));
}

void frmTRDayRpt::build() {
    common::BeginWait();
    // The settings last confirmed; the dialog is read only when it is.
    shapeGrid();
    // Without a stored layout for this id the default widths apply.
    if (!common::LoadLedgerLayout(db(), m_layoutId, m_page, *ldg))
        resetColumnWidths();
    // The old rows and the old report go before the long build starts, so a repaint in the
    // meantime finds headings only and no rows of the previous settings.
    ldg->setRows(ldg->fixedRows());
    m_report = FundReport{};
    const int nGuess = (ldg->cols() - 10) / 4;
    m_header1 = common::FillTwoRowHeader(*ldg, 1, FundHeaderRow1(periodReport(), m_settings.kind, nGuess));
    const CashierPrefs prefs = prefsOf(db());
    QString dateCaption;
    if (periodReport()) {
        lblCy->setText(u("币别：") + m_settings.currencyName);
        const db::AccountSetCalendar calendar(db());
        dateCaption = u("会计期间：") + common::PeriodRangeCaption(calendar, prefs.currentYear, m_settings.startPeriod,
                                                                  m_settings.endPeriod, true);
    } else {
        lblCy->setText(u("币别:") + m_settings.currencyName);
        dateCaption = m_settings.date.toString(u("yyyy年MM月dd日"));
    }
    lblPeriod->setText(dateCaption);
    // Shows the new headings and captions before the build, which can take a while and may be
    // interrupted.
    ldg->reloadRows();
    auto built = BuildFundReport(db(), m_settings, [this](int done, int total) { return keepGoing(done, total); });
    // Runs before the result is looked at, so the progress display is closed after a failure as
    // well.
    common::EndProgress();
    if (built) {
        m_report = std::move(*built);
    } else {
        // The message comes from the result itself, so the current error can be cleared first. The
        // report stays empty and the window shows headings alone.
        ClearCurrentError();
        common::ReportError(built.error().text);
    }
    const QString title = u(periodReport() ? kPeriodReportCaption : kDailyReportCaption);
    for (LedgerGrid* grid : {ldg, ldgPrint}) {
        grid->setLedgerName(title);
        grid->setTextLineText(1, title);
        grid->setTextLineText(3, u("|") + dateCaption + u("|"));
        grid->setTextLineText(4, u("单位名称：") + prefs.company + u("||") + lblCy->text());
    }
    // With no rows the grid keeps only its fixed ones. Otherwise the first column after the fixed
    // ones is frozen, to stay in view when scrolling sideways.
    if (!m_report.rows.empty()) {
        ldg->setRows(int(m_report.rows.size()) + ldg->fixedRows());
        ldg->setFrozenCols(ldg->fixedCols() + 1);
    }
    ldg->reloadRows();
    common::EndWait();
}

// Answers for one grid row, counted from 1: the two heading rows, then the data rows. Anything
// past the report gives an empty string, which covers repaints while the report is still being
// built.
QString frmTRDayRpt::rowText(int r, QColor* back) {
    if (back)
        *back = books::RowColor(r);
    const int fixed = ldg->fixedRows();
    const int n = (ldg->cols() - 10) / 4;
    // The mask option is tied to the first data row so that it is not applied again for every row.
    // Text and count columns are exempted afterwards, because the option is applied to the whole
    // grid.
    if (r == fixed + 1) {
        books::ApplyMaskOption(db(), *ldg, 2);
        for (int c = 1; c <= ldg->cols(); ++c)
            if (FundTextColumn(m_settings.kind, n, c) || FundCountColumn(m_settings.kind, n, c))
                ldg->setColMaskOverflow(c, false);
    }
    if (r == 1)
        return m_header1;
    if (r == 2) {
        if (!m_report.currencies.empty())
            return FundHeaderRow2(m_settings.kind, m_report.currencies);
        // Until a report exists there are no currency names, so blank entries hold the places: 22
        // columns give n = 3 and four blanks.
        std::vector<FundCurrency> none(size_t(n + 1));
        return FundHeaderRow2(m_settings.kind, none);
    }
    // With two fixed rows, grid row 3 is report row 0.
    const int k = r - fixed - 1;
    if (k < 0 || k >= int(m_report.rows.size()))
        return QString();
    // Cells are joined with the null character, which ExpData_LoadData splits on again; the two
    // have to change together.
    return books::JoinCells(FundRowCells(m_report, m_settings.kind, m_report.rows[size_t(k)]), QChar(QChar::Null));
}

QString frmTRDayRpt::columnCaption(int col) {
    return FundPageSetupNames(periodReport(), m_settings.kind, m_report.currencies).value(col - 1);
}

bool frmTRDayRpt::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Filter")) {
        filterCommand();
    } else if (tool == QLatin1String("Refresh")) {
        // build() reloads the stored layout, so widths the user has dragged would be lost if they
        // were not saved first.
        saveLayout();
        build();
        updateTools();
    } else if (tool == QLatin1String("ColWidth")) {
        // Saved at once, or the next build would bring the former widths back.
        resetColumnWidths();
        saveLayout();
    } else if (tool == QLatin1String("Export")) {
        exportBook(u(periodReport() ? kPeriodReportCaption : kDailyReportCaption),
                   QString::fromLatin1(periodReport() ? "F006089" : "F006078"),
                   [this](common::ExpData& exp) { describeExport(exp); },
                   [this](std::int32_t nRow, common::ColData& colData) { ExpData_LoadData(nRow, colData); });
    } else {
        return false;
    }
    return true;
}

bool frmTRDayRpt::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("Export"))
        return printRight();
    return tool == QLatin1String("Filter") || tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth");
}

void frmTRDayRpt::filterCommand() {
    m_filter->setTag(QString());
    if (!m_filter->run())
        return;
    // The layout has to be saved while the grid still has its old columns: readFilter reshapes it
    // and changes the layout id. A cancelled dialog returns before this and leaves the report as
    // it was.
    saveLayout();
    readFilter();
    setColumns();
    build();
    ldg->setCurrentRow(ldg->fixedRows() + 1);
    updateTools();
}

void frmTRDayRpt::describeExport(common::ExpData& exp) {
    const int cols = ldg->cols();
    const QStringList names = FundExportNames(periodReport(), m_settings.kind, m_report.currencies);
    const int n = (cols - 10) / 4;
    exp.SetColumnCount(cols);
    for (int c = 1; c <= cols; ++c) {
        exp.SetColumnCaption(c, names.value(c - 1));
        const bool text = FundTextColumn(m_settings.kind, n, c);
        // Count columns are exported as numbers just like amounts; only text columns are typed as
        // text and given a width.
        exp.SetColumnType(c, text ? common::ExportType::Text : common::ExportType::Double);
        if (text)
            exp.SetColumnWidth(c, 40);
    }
    exp.SetRowCount(ldg->rows() - ldg->fixedRows());
}

void frmTRDayRpt::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    // Export rows count from 1 without the headings, so export row 1 is the first grid row after
    // the fixed ones. No colour is wanted, hence the null pointer.
    const QStringList cells = rowText(nRow + ldg->fixedRows(), nullptr).split(QChar(QChar::Null));
    const int n = (ldg->cols() - 10) / 4;
    for (int c = 1; c <= ldg->cols(); ++c) {
        const QString text = cells.value(c - 1);
        if (FundTextColumn(m_settings.kind, n, c)) {
            if (text.trimmed().isEmpty())
                colData.setValue(c, 0.0);
            else
                colData.setValue(c, text);
        } else if (auto m = Money::parse(text)) {
            colData.setValue(c, *m);
        } else {
            // A cell that does not parse as an amount goes out as zero, so the column stays
            // numeric.
            colData.setValue(c, Money());
        }
    }
}

void frmTRDayRpt::buildAllPages() {
    // The print grid is copied from the screen grid when pages are needed, and so takes over its
    // current state.
    books::MirrorGrid(*ldg, *ldgPrint);
}

void frmTRDayRpt::closeEvent(QCloseEvent* event) {
    saveLayout();
    books::BookWindow::closeEvent(event);
}

// --- the launchers ----------------------------------------------------------------

void OpenFundDailyReport() {
    // Without a database the right is not even asked for. This test also covers makeFilterDialog,
    // which relies on a current database.
    if (!db::CurrentDb() || !admin::HasAccess(114, 0, 2, true))
        return;
    FundDailyLauncher::open({0, QStringLiteral("F006073"), QStringLiteral("frmTRDayRpt")},
                            {[](Db& db) { return new frmTRDayRpt(db, &FundDailyLauncher::filter()); },
                             [](frmTRDayRpt& w) { w.firstBuild(); },
                             [] { FundDailyLauncher::unloadFilterLater(); },
                             {}});
}

void OpenFundPeriodReport() {
    if (!db::CurrentDb() || !admin::HasAccess(114, 0, 2, true))
        return;
    // Same course as the daily report with its own launcher, so the two reports keep separate
    // filter dialogs.
    FundPeriodLauncher::open({0, QStringLiteral("F006084"), QStringLiteral("frmTRPeriodRpt")},
                             {[](Db& db) { return new frmTRPeriodRpt(db, &FundPeriodLauncher::filter()); },
                              [](frmTRPeriodRpt& w) { w.firstBuild(); },
                              [] { FundPeriodLauncher::unloadFilterLater(); },
                              {}});
}

}  // namespace qb::cashier
