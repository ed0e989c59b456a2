/*
 * Shows the history of exchange-rate adjustments in a ledger window fed by a filter dialog.
 * OpenRateAdjustmentHistory builds the dialog, has the launcher create the window, and loads rows
 * once the dialog is confirmed. The window then owns the dialog and reads its confirmed choice at
 * each reload, whether from the filter, a refresh or an activation. LoadRateHistoryRows fills the
 * report, the captions and the layout, and the grid, the print grid and the export then draw their
 * cells from that report. Widths have to be saved before a reload, because the reload may switch
 * the layout id.
 */
#include "period/period_end/frmRateAdjHist.h"

#include "admin/rights.h"
#include "books/balances/balance_window_helpers.h"
#include "books/shell/book_launcher.h"
#include "common/form_helpers.h"
#include "common/commands/launch_plan.h"
#include "common/date_helpers.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/widget_helpers.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "period/closing_support.h"
#include "platform/current_error.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "voucher/frmVoucher.h"
#include "voucher/store/voucher_record.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::period {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const QString kWindowName = QStringLiteral("frmRateAdjHist");
constexpr int kCols = 13;

books::BookWindowSetup HistorySetup() {
    books::BookWindowSetup s;
    s.windowName = kWindowName;
    s.printRight = books::BookPrintRight::access(110, 13, 256);
    s.log.print = QStringLiteral("F004030");
    s.log.pageSetup = QStringLiteral("F004027");
    s.log.titleFont = QStringLiteral("F004028");
    s.log.font = QStringLiteral("F004029");
    // These stay blank because the cover tool is switched off just below.
    s.log.coverPrint = s.log.coverPreview = s.log.coverTitleFont = s.log.coverFont = QString();
    s.tools.cover = false;
    s.tools.currentPage = false;
    s.tools.notePrint = false;
    s.exportCaption = u("引出...");
    return s;
}

// The QPointer turns null by itself when the window is destroyed, so a closed window never leaves
// a dangling pointer for the next opening to test.
QPointer<frmRateAdjHist>& openWindow() {
    static QPointer<frmRateAdjHist> w;
    return w;
}

}  // namespace

dlgRateAdjHistFilter::dlgRateAdjHistFilter(Db& db, QWidget* parent) : BookFilterDialog(db, parent) {
    setObjectName(QStringLiteral("dlgRateAdjHistFilter"));
    setWindowTitle(u("调汇历史记录"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    int year = 0;
    const int periods = std::max(1, db::PeriodsInYear(db, year));
    const int current = int(PrefColumn(db, "FCurrPeriod").toInt());
    txtPeriodFrom = new IntegerBox(this);
    txtPeriodFrom->setObjectName(QStringLiteral("txtPeriodFrom"));
    txtPeriodTo = new IntegerBox(this);
    txtPeriodTo->setObjectName(QStringLiteral("txtPeriodTo"));
    for (IntegerBox* b : {txtPeriodFrom, txtPeriodTo}) {
        // Zero is allowed because ok() replaces it with the current period. The upper limit
        // includes the current period even where it exceeds the period count: 12 periods with
        // current period 13 give a limit of 13, so the initial value fits.
        b->setRange(0, std::max(periods, current));
        b->setValue(current);
    }
    grid->addWidget(new QLabel(u("会计期间："), this), row, 0);
    grid->addLayout(widgetRow({txtPeriodFrom, new QLabel(u("至"), this), txtPeriodTo}), row++, 1);
    // Raising the first period moves the last one up; lowering the last
    // moves the first one down.
    connect(txtPeriodFrom, &QLineEdit::editingFinished, this, [this] {
        // QLineEdit emits editingFinished on Return or loss of focus, so the pair is evened out
        // when an edit ends and not at each digit typed. With 5 typed here and 3 in the other box,
        // the other becomes 5.
        if (boxValue(txtPeriodFrom) > boxValue(txtPeriodTo))
            txtPeriodTo->setValue(boxValue(txtPeriodFrom));
    });
    connect(txtPeriodTo, &QLineEdit::editingFinished, this, [this] {
        if (boxValue(txtPeriodTo) < boxValue(txtPeriodFrom))
            txtPeriodFrom->setValue(boxValue(txtPeriodTo));
    });
    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    // This entry must stay first with empty data: allCurrencies() recognises it by its index, and
    // filter() passes its empty code on as the currency.
    lstCy->addItem(u("(所有外币)"), QString());
    const QString base = PrefColumn(db, "FBaseCy").toText();
    // The '*' row and the base currency are left out, the latter compared without regard to case.
    // If the query cannot be prepared, the list keeps just the entry for all foreign currencies
    // and the error is cleared below.
    if (auto q = db.prepare("SELECT FCyID, FCyName FROM GLCy WHERE FCyID <> '*' ORDER BY rowid")) {
        (void)q->forEach([&] {
            if (q->getText(0).compare(base, Qt::CaseInsensitive) != 0)
                lstCy->addItem(q->getText(1), q->getText(0));
        });
    }
    ClearCurrentError();
    grid->addWidget(new QLabel(u("币别："), this), row, 0);
    grid->addWidget(lstCy, row++, 1);
    accountRangeRow(grid, row, txtStartAcct, txtEndAcct);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* okButton = new QPushButton(u("确定"), this);
    okButton->setObjectName(QStringLiteral("btnOK"));
    okButton->setDefault(true);
    auto* cancelButton = common::Button(this, "btnCancel", u("取消"));
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &dlgRateAdjHistFilter::ok);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// A period of zero or less means the current one, and the boxes are rewritten so that they show
// what was applied. The choice is stored before accepted() runs, so code that follows the
// acceptance already finds it in confirmed().
void dlgRateAdjHistFilter::ok() {
    const int current = int(PrefColumn(m_db, "FCurrPeriod").toInt());
    for (IntegerBox* b : {txtPeriodFrom, txtPeriodTo}) {
        if (boxValue(b) <= 0)
            b->setValue(current);
    }
    m_confirmed = choice();
    accepted();
}

RateHistoryFilter dlgRateAdjHistFilter::filter() const {
    RateHistoryFilter f;
    f.fromPeriod = boxValue(txtPeriodFrom);
    f.toPeriod = boxValue(txtPeriodTo);
    f.currency = lstCy->currentData().toString();
    f.startAccount = txtStartAcct->text().trimmed();
    f.endAccount = txtEndAcct->text().trimmed();
    return f;
}

bool dlgRateAdjHistFilter::allCurrencies() const {
    // An index of -1, when nothing is selected, counts as all currencies too.
    return lstCy->currentIndex() <= 0;
}

QString dlgRateAdjHistFilter::currencyName() const {
    // The caption for all currencies is written out here because the list entry carries
    // parentheses.
    return allCurrencies() ? u("所有外币") : lstCy->currentText();
}

RateHistoryChoice dlgRateAdjHistFilter::choice() const {
    return {filter(), allCurrencies(), currencyName()};
}

RateHistoryChoice dlgRateAdjHistFilter::confirmed() const {
    return m_confirmed ? *m_confirmed : choice();
}

// Takes over the filter dialog, so the caller must not delete it once the window exists. Rows are
// not loaded here, since the dialog may not have been confirmed yet; the grid starts with its
// header row alone.
frmRateAdjHist::frmRateAdjHist(Db& db, dlgRateAdjHistFilter* filter, QWidget* parent)
    : BookWindow(db, HistorySetup(), parent), m_filter(filter) {
    setObjectName(kWindowName);
    setWindowTitle(u("调汇历史记录表"));
    // Passing the flags matters: QWidget::setParent without them clears the window flags, and the
    // dialog would turn into a plain child widget inside this window.
    m_filter->setParent(this, m_filter->windowFlags());
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("Export"), u("引出..."));
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));
    m_keepDecimals = db::VchNeedDecimalOf(db);
    ldg->setCols(kCols);
    ldg->setRows(1);
    ldg->setFixedRows(1);
    // Both grids use the same provider, so the screen and the printout cannot differ in their
    // text.
    ldg->setRowRequest([this](int row, QString& text, QColor& back) { text = ProvideRateHistoryRow(row, &back); });
    ldgPrint->setRowRequest([this](int row, QString& text, QColor& back) { text = ProvideRateHistoryRow(row, &back); });
    ldg->setLedgerName(u("调汇历史记录表"));
    ldg->setTextLineText(1, u("调汇历史记录表"));
    common::SetLedgerFooter(*ldg, 0);
    SetRateHistoryColumnFormats();
    onRowDrill([this] { drillDown(ldg->currentRow()); }, [this] { drillDown(ldg->currentRow()); });
    ClearCurrentError();
}

// Columns 8, 10, 12 and 13 hold amounts and get the amount format. Columns 9 and 11 hold exchange
// rates and stay unformatted, so the rate is not cut to the digits of an amount.
void frmRateAdjHist::SetRateHistoryColumnFormats() {
    for (int c = 1; c <= kCols; ++c) {
        ldg->setColAlignment(c, c >= 8 ? 1 : (c == 7 ? 2 : 0));
        ldg->setColFormat(c, c == 8 || c == 10 || c == 12 || c == 13 ? books::kAmountFormat : QString());
    }
}

void frmRateAdjHist::SetRateHistoryColumnWidths() {
    const int w = books::WidthUnit(*ldg);
    // Widths are in multiples of the grid's unit, with column c at index c - 1. The two zeros
    // belong to columns 2 and 3, which are hidden and keep their width untouched.
    const int units[kCols] = {5, 0, 0, 5, 8, 8, 16, 16, 16, 16, 16, 16, 16};
    for (int c = 1; c <= kCols; ++c) {
        ldg->setColHidden(c, c == 2 || c == 3);
        if (units[c - 1] > 0)
            ldg->setColWidth(c, units[c - 1] * w);
    }
    // This has to follow the loop, which makes column 7 visible again. With one currency chosen
    // the column would repeat what the caption says.
    if (!m_filter->confirmed().allCurrencies)
        ldg->setColHidden(7, true);
}

// Reloads everything from the confirmed choice. Callers that want to keep the user's widths call
// saveLayout() first, since the layout id is replaced here and the stored widths are then applied
// over the grid.
void frmRateAdjHist::LoadRateHistoryRows() {
    Db& d = db();
    // What the dialog held at its last 确定, not edits a cancelled 过滤 left.
    const RateHistoryChoice chosen = m_filter->confirmed();
    const RateHistoryFilter& f = chosen.filter;
    m_layoutId = RateHistoryLayoutId(chosen.allCurrencies);
    if (auto r = m_report.load(d, f, m_keepDecimals); !r)
        ClearCurrentError();  // the previous rows stay
    db::AccountSetCalendar calendar(d);
    const int year = int(PrefColumn(d, "FCurrYear").toInt());
    // The bounds are put in order because ok() fills in a zero box on its own: with current period
    // 5, a first period of 0 and a last of 3 become 5 and 3, and the caption must still run from 3
    // to 5.
    const QString caption = common::PeriodRangeCaption(calendar, year, std::min(f.fromPeriod, f.toPeriod),
                                                       std::max(f.fromPeriod, f.toPeriod), true);
    lblPeriod->setText(u("会计期间：") + caption);
    lblCy->setText(u("币别：") + chosen.currencyName);
    ldg->setTextLineText(3, u("编制单位：") + PrefColumn(d, "FCompany").toText() + u("|会计期间：") + caption +
                                u("|币别：") + chosen.currencyName + u("|"));
    // Default widths apply when no stored layout is loaded. The visibility of columns 2, 3 and 7
    // is set again afterwards, so neither source decides it.
    if (!common::LoadLedgerLayout(d, m_layoutId, m_page, *ldg))
        SetRateHistoryColumnWidths();
    ldg->setColHidden(2, true);
    ldg->setColHidden(3, true);
    ldg->setColHidden(7, !chosen.allCurrencies);
    ClearCurrentError();
    ldg->setRows(ldg->fixedRows() + m_report.lineCount());
    ldg->reloadRows();
}

// Returns the cells of a row as one string. Rows up to the fixed count give the headings, which
// the export also reads; later rows come from the report, shifted by the fixed rows plus one.
// `back` may be null when just the text is wanted.
QString frmRateAdjHist::ProvideRateHistoryRow(int r, QColor* back) {
    if (back)
        *back = books::RowColor(r);
    const int f = ldg->fixedRows();
    if (r <= f)
        return u("会计期间|||凭证字号|科目代码|科目名称|币别|原币余额|调整前汇率|调整前本位币余额|调整汇率|调整后本位币余额|"
                 "调整前后本位币差额|");
    if (r == f + 1)
        books::ApplyMaskOption(db(), *ldg, 8);
    bool total = false, subtotal = false;
    const QStringList cells = m_report.lineCells(db(), r - f - 1, &total, &subtotal);
    if (total) {
        if (back)
            *back = books::TotalRowColor();
        return cells.join(QLatin1Char('|')) + QLatin1Char('|');
    }
    // Ordinary rows end each cell with a NUL character, unlike the header and total rows, which
    // use '|'. A '|' inside an account name therefore stays distinct from a cell end.
    QString text;
    for (const QString& c : cells)
        text += c + QChar(QChar::Null);
    return text;
}

void frmRateAdjHist::drillDown(int row) {
    int period = 0, number = 0;
    QString group;
    if (!m_report.voucherOf(row - ldg->fixedRows() - 1, &period, &group, &number))
        return;
    // ShowVoucher takes no arguments, so the target has to be in VoucherToOpen before the call.
    voucher::VoucherToOpen = {voucher::VoucherMode::View, period, group, number};
    voucher::ShowVoucher();
}

void frmRateAdjHist::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    const QStringList cells = m_report.lineCells(db(), nRow - 1);
    int n = 0;
    for (int c = 1; c <= kCols; ++c) {
        if (ldg->colHidden(c) || ldg->colWidth(c) == 0)
            continue;
        ++n;
        const QString text = cells.value(c - 1);
        if (!text.isEmpty())
            colData.setValue(n, text);
    }
}

bool frmRateAdjHist::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Filter")) {
        m_filter->setTag(QString());
        // A cancelled dialog still counts as a handled command, and the rows stay as they are.
        if (!m_filter->run())
            return true;
        // Saved before the reload, while layoutId() still names the layout of the rows on screen;
        // afterwards it may name the one for the other currency choice.
        saveLayout();
        LoadRateHistoryRows();
        ldg->setCurrentRow(ldg->fixedRows() + 1);
    } else if (tool == QLatin1String("Refresh")) {
        saveLayout();
        LoadRateHistoryRows();
    } else if (tool == QLatin1String("ColWidth")) {
        SetRateHistoryColumnWidths();
        saveLayout();
    } else if (tool == QLatin1String("Export")) {
        exportBook(
            u("调汇历史记录"), QStringLiteral("F004039"),
            [this](common::ExpData& exp) {
                std::vector<int> shown;
                for (int c = 1; c <= kCols; ++c) {
                    if (!ldg->colHidden(c) && ldg->colWidth(c) != 0)
                        shown.push_back(c);
                }
                // Row 1 is the header, split into headings at index column - 1: column 4 takes the
                // heading at index 3.
                const QStringList heads = ProvideRateHistoryRow(1, nullptr).split(QLatin1Char('|'));
                exp.SetColumnCount(std::int32_t(shown.size()));
                for (int i = 0; i < int(shown.size()); ++i) {
                    exp.SetColumnCaption(i + 1, heads.value(shown[std::size_t(i)] - 1));
                    exp.SetColumnWidth(i + 1, 80);
                    exp.SetColumnType(i + 1, common::ExportType::Text);
                }
                exp.SetRowCount(ldg->rows() - ldg->fixedRows());
            },
            [this](std::int32_t nRow, common::ColData& colData) { ExpData_LoadData(nRow, colData); });
    } else {
        return false;
    }
    return true;
}

bool frmRateAdjHist::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("Export"))
        return printRight();
    return tool == QLatin1String("Filter") || tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth");
}

void frmRateAdjHist::buildAllPages() {
    books::MirrorGrid(*ldg, *ldgPrint);
}

void frmRateAdjHist::showEvent(QShowEvent* event) {
    BookWindow::showEvent(event);
    // The flag takes the result of the call, so the hook is set up once, and a show where it
    // returned false is followed by another try at the next.
    if (!m_activationHooked)
        m_activationHooked = common::NotifyOnActivation(this, [this] { activated(); });
}

void frmRateAdjHist::activated() {
    // Widths the user set since the last store stay.
    saveLayout();
    LoadRateHistoryRows();
    updateTools();
}

void frmRateAdjHist::closeEvent(QCloseEvent* event) {
    saveLayout();
    BookWindow::closeEvent(event);
}

void OpenRateAdjustmentHistory(bool checkRight) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // Asked here, so the rule holds whatever window runner is installed.
    if (checkRight && !admin::HasAccess(110, 13, 2, true))
        return;
    // An open window is brought forward with its present filter; no new dialog is shown.
    if (frmRateAdjHist* open = openWindow().data()) {
        books::BringBookWindowForward(open);
        return;
    }
    auto* filter = new dlgRateAdjHistFilter(*db, QApplication::activeWindow());
    common::LaunchPlan plan;
    if (checkRight)
        plan.functionId = QStringLiteral("F004026");
    plan.windowName = kWindowName;
    plan.create = [db, filter]() -> QWidget* {
        auto* w = new frmRateAdjHist(*db, filter);
        openWindow() = w;
        return w;
    };
    // Runs on the window that `create` returned, which the cast relies on. Returning false reports
    // a cancelled dialog, and no rows are loaded then.
    plan.filter = [filter](QWidget* window) {
        filter->setTag(QString());
        if (!filter->run())
            return false;
        static_cast<frmRateAdjHist*>(window)->LoadRateHistoryRows();
        return true;
    };
    // Guarded, because the window may already be gone when LaunchWindow returns, and the dialog it
    // owned with it.
    QPointer<dlgRateAdjHistFilter> unowned(filter);
    common::LaunchWindow(plan);
    // A window made takes the dialog with it; one never made leaves it.
    if (unowned && !unowned->parent())
        delete unowned.data();
}

}  // namespace qb::period
