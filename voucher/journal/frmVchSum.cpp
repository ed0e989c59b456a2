/*
 * Sums the vouchers chosen in a filter dialog into one row per account plus a totals row, shown in
 * a grid that asks for each row's text when it needs it. A build stores the account rows in the
 * scratch database under this window's key and keeps the totals and range texts in m_summary;
 * rowText and the form print draw on both. The first show runs the first build, and 过滤 or 刷新
 * replace the rows later. Menu tools, F9, Esc and frame commands meet in runCommand, and the
 * shared ledger commands reach the grid through the Ledger adapter.
 */
#include "voucher/journal/frmVchSum.h"

#include "admin/rights.h"
#include "common/app_session.h"
#include "common/coded_list.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/form_helpers.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/note_print_setup.h"
#include "common/print_settings.h"
#include "common/progress.h"
#include "common/number_helpers.h"
#include "db/current_db.h"
#include "db/db_utils.h"
#include "db/glpref.h"
#include "db/gloptions.h"
#include "db/scratch_db.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "voucher/journal/dlgVchSum.h"
#include "voucher/journal/journal_tools.h"
#include "voucher/journal/summary_note_print.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QVBoxLayout>

namespace qb::voucher {

namespace {

constexpr int kCols = 4;
// Ends each cell in the body rows that rowText returns; the heading text uses "|" instead.
const QChar kNul(QChar::Null);
// describeExport compares a column's format with this text exactly; a column whose format matches
// neither this nor kAmountFormat is exported as text.
constexpr char kWholeFormat[] = "###,###,###,###,###";

// Asked afresh on each call, so a command checks the current right and not the state the tools had
// when the window was last shown.
bool PrintRight() { return admin::HasAccess(110, 7, 256, false); }

// The print-right tools and the rest, in the window's menu bands.
const char* const kFileTools[][2] = {
    {"Print", "打印(&P)..."},         {"PrintPre", "打印预览(&V)"}, {"PrintSetup", "打印设置(&S)..."},
    {"Export", "引出..."},            {"Close", "关闭(&C)"},
};
const char* const kViewTools[][2] = {
    {"Filter", "过滤(&F)..."},         {"Refresh", "刷新(&R)"},      {"PageSetup", "页面设置(&G)..."},
    {"TitleFont", "标题字体(&T)..."}, {"Font", "表格字体(&F)..."}, {"ColWidth", "恢复预设列宽(&W)"},
};
// Each name must also stand in kFileTools, because updateTools looks for them in the mnuFile band.
// 关闭 is left out and so stays enabled without the print right.
const char* const kPrintTools[] = {"Print", "PrintPre", "PrintSetup", "Export"};

}  // namespace

// The shared ledger commands (page setup, print setting, fonts, widths,
// export) reach the window through this adapter.  The window is not itself
// a ledger window: the frame would then offer its own export and print
// setting tools, which the print right could not disable.
class frmVchSum::Ledger : public common::LedgerWindow {
public:
    // The window creates the adapter before its grid exists, so only the reference is kept here;
    // ldg is read when a command calls in.
    explicit Ledger(frmVchSum& w) : m_w(w) {}
    LedgerGrid& ledgerGrid() override { return *m_w.ldg; }
    common::LedgerPageSettings& ledgerPageSettings() override { return m_w.m_page; }
    QString printKey() const override { return QStringLiteral("frmVchSum") + QString::fromUtf8(kSummaryCaption); }
    QString exportTitle() const override { return QString::fromUtf8(kSummaryCaption); }
    void resetColumnWidths() override { m_w.defaultWidths(); }
    void saveLedgerLayout() override { m_w.saveLayout(); }
    void describeExport(common::ExpData& exp) override { m_w.describeExport(exp); }
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData) override { m_w.ExpData_LoadData(nRow, colData); }

private:
    frmVchSum& m_w;
};

// Does nothing unless both the ledger and the scratch database are open. The window gets the
// filter dialog at creation, and the plan's filter step runs that same dialog, so the first build
// can take its choices from there.
void OpenVoucherSummary() {
    Db* db = db::CurrentDb();
    Db* temp = db::TempDb();
    if (!db || !temp)
        return;
    common::LaunchPlan plan;
    plan.objectType = 110;
    plan.object = 7;
    plan.accessMask = 2;
    plan.functionId = QStringLiteral("F001017");
    plan.windowName = QStringLiteral("frmVchSum");
    plan.create = [db, temp] { return new frmVchSum(*db, *temp, new dlgVchSum(*db)); };
    // The cast holds because this plan's create step makes nothing but a frmVchSum.
    plan.filter = [](QWidget* window) { return static_cast<frmVchSum*>(window)->filterDialog().run(); };
    common::LaunchWindow(plan);
}

frmVchSum::frmVchSum(Db& db, Db& temp, dlgVchSum* filter, QWidget* parent)
    : QWidget(parent), m_db(db), m_temp(temp), m_filter(filter), m_ledger(std::make_unique<Ledger>(*this)) {
    setObjectName(QStringLiteral("frmVchSum"));
    setWindowTitle(QString::fromUtf8(kSummaryCaption));
    // setParent with one argument would clear the window flags and embed the dialog in the window
    // as a plain child. Passing its own flags keeps it a dialog, while the parent now owns and
    // deletes it.
    m_filter->setParent(this, m_filter->windowFlags());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    lblVchRange = new QLabel(this);
    lblVchRange->setObjectName(QStringLiteral("lblVchRange"));
    lblDateRange = new QLabel(this);
    lblDateRange->setObjectName(QStringLiteral("lblDateRange"));
    top->addStretch();
    top->addWidget(lblVchRange);
    top->addSpacing(12);
    top->addWidget(lblDateRange);
    ldg = AddJournalGrid(this, *layout, top);
    ldg->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, &back); });

    m_bar = new CommandBar(nullptr, this);
    m_bar->addBand(QStringLiteral("mnuFile"), QStringLiteral("文件(&F)"), CommandBar::BandKind::Menu);
    m_bar->addBand(QStringLiteral("mnuView"), QStringLiteral("查看(&V)"), CommandBar::BandKind::Menu);
    for (const auto& t : kFileTools)
        m_bar->addTool(QStringLiteral("mnuFile"), QString::fromLatin1(t[0]), QString::fromUtf8(t[1]),
                       QStringLiteral("File"));
    for (const auto& t : kViewTools)
        m_bar->addTool(QStringLiteral("mnuView"), QString::fromLatin1(t[0]), QString::fromUtf8(t[1]),
                       QStringLiteral("View"));
    connect(m_bar, &CommandBar::toolClicked, this, [this](const QString&, const QString& name) { runCommand(name); });

    // This key marks the window's rows in GLVchSum: the build, rowText and the clean-up all use
    // it, so they touch no rows stored under other keys.
    m_key = db::NewScratchKey(QStringLiteral("VchSum"), m_temp);
    // The columns must exist before a stored layout is applied to them; the default widths are
    // used only when no layout could be loaded.
    setColumnFormats();
    common::SetLedgerFooter(*ldg, 0);
    if (!common::LoadLedgerLayout(m_db, QString::fromUtf8(kSummaryLayoutId), m_page, *ldg))
        defaultWidths();
    ldg->setLedgerName(QString::fromUtf8(kSummaryCaption));
    if (ldg->textLineText(1).isEmpty())
        ldg->setTextLineText(1, ldg->ledgerName());
    ldg->setFixedRows(1);
    // Heading and totals row only. Until the first build row 2 is the last row, so rowText answers
    // it from the empty m_summary and runs no query.
    ldg->setRows(2);
    updateTools();
}

// The row query is released before the rows it reads are deleted. The layout is saved here only if
// closeEvent has not done so; the grid is still alive, since child widgets are deleted after this
// body.
frmVchSum::~frmVchSum() {
    m_rowQuery.reset();
    ClearVoucherSummary(m_temp, m_key);
    if (!m_closed)
        saveLayout();
}

void frmVchSum::setColumnFormats() {
    ldg->setCols(kCols);
    ldg->setFixedCols(0);
    const QString amount = common::BaseAmountFormat(db::VchNeedDecimalOf(m_db));
    // The debit and credit columns; grid columns count from 1.
    for (int c : {3, 4}) {
        ldg->setColFormat(c, amount);
        ldg->setColAlignment(c, 1);
    }
}

void frmVchSum::defaultWidths() {
    // Widths scale with the body font: at 9 points u is 108, so the code column becomes 10 * 108 =
    // 1080 and the name column 3024.
    const double u = 12 * ldg->bodyFont().pointSizeF();
    const double widths[kCols] = {10, 28, 17, 17};
    ldg->setFrozenCols(0);
    for (int c = 1; c <= kCols; ++c) {
        ldg->setColHidden(c, false);
        ldg->setColWidth(c, int(widths[c - 1] * u));
    }
}

void frmVchSum::saveLayout() {
    common::SaveLedgerLayout(m_db, QString::fromUtf8(kSummaryLayoutId), m_page, *ldg);
}

// Only the first build reads the dialog. Later ones reuse m_confirmed, which 过滤 replaces before it
// calls here, so a cancelled dialog changes nothing.
void frmVchSum::BuildVoucherSummary() {
    common::BeginWait();
    common::SetStatusText(QStringLiteral("正在汇总 ...  "));
    // The prepared query is dropped before its rows are replaced; rowText prepares a new one on
    // the next request.
    m_rowQuery.reset();
    if (!m_confirmed)
        m_confirmed = m_filter->filter();
    // The qualified name is needed, as the member function of the same name hides the free one.
    const auto built = voucher::BuildVoucherSummary(m_db, m_temp, m_key, *m_confirmed,
                                                    common::CurrentSession.codeLengths[0]);
    if (built) {
        m_summary = *built;
    } else {
        // Nothing half-summed is shown: the failed build leaves no rows.
        common::ReportError(QStringLiteral("汇总凭证时发生错误。"));
        ClearVoucherSummary(m_temp, m_key);
        m_summary = VoucherSummary{};
        // The emptied summary gets its date range back, so the captions still name the period
        // asked for. showEvent also takes an empty text to mean that nothing was built yet.
        m_summary.dateRangeText = SummaryDateRangeText(m_confirmed->start, m_confirmed->end);
    }
    lblDateRange->setText(m_summary.dateRangeText);
    lblVchRange->setText(m_summary.voucherRangeText);
    ldg->setTextLineText(3, QStringLiteral("单位名称：") + db::GetPrefOfDatabase(m_db, 2).toText() +
                                QStringLiteral("|"));
    ldg->setTextLineText(4, QStringLiteral("凭证范围：") + m_summary.dateRangeText + QLatin1Char(' ') +
                                m_summary.voucherRangeText + QStringLiteral("|"));
    ldg->setRows(1);
    ldg->setFixedRows(0);
    ldg->setFixedRows(1);
    // Heading, accounts and totals: 5 accounts give 7 rows, with the accounts in rows 2 to 6. With
    // no accounts the totals row directly follows the heading.
    ldg->setRows(1 + m_summary.rows + 1);
    ldg->setCurrentRow(2);
    ldg->reloadRows();
    common::SetStatusText(QString());
    common::EndWait();
}

// Called by the grid for each row it needs. The heading and totals come from memory and only
// account rows reach the scratch database; a failed or empty read gives an empty text.
QString frmVchSum::rowText(int row, QColor* back) {
    if (back) {
        // The colour is packed as 0xRRGGBB, so red is taken from the third byte and blue from the
        // lowest.
        const unsigned rgb = common::RowBackColor(row);
        *back = QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    }
    // Tied to the first body row so that the option is not looked up for every row.
    if (row == 2 && db::GetOption(QStringLiteral("GL_MasOverLongNumInLdg")).toBool())
        for (int c : {3, 4})
            ldg->setColMaskOverflow(c, true);
    if (row <= 1)
        return QString::fromUtf8(kSummaryHeading);
    // This test must come before the query, because the totals have no row in GLVchSum. With 5
    // accounts row 7 would ask for FRID 5, while the stored ones end at 4.
    if (row == ldg->rows()) {
        if (back)
            *back = QColor(0xFF, 0xFF, 0xC0);  // &HC0FFFF
        return QString() + kNul + QString::fromUtf8(kSummaryTotalText) + kNul + m_summary.totalDebit.toString(4) +
               kNul + m_summary.totalCredit.toString(4) + kNul;
    }
    // Prepared on the first account row and kept for the following ones. If preparing fails,
    // m_rowQuery stays empty and the next request tries again.
    if (!m_rowQuery) {
        auto q = m_temp.prepare(QStringLiteral(
            "SELECT FAcctID, FAcctName, FDebit, FCredit FROM GLVchSum WHERE FUID = ? AND FRID = ?"));
        if (!q)
            return QString();
        m_rowQuery = std::make_unique<Query>(std::move(*q));
    }
    Query& q = *m_rowQuery;
    q.reset();
    // FRID counts from 0 and the first account stands in grid row 2, hence row - 2.
    q.bindAll({m_key, row - 2});
    auto found = q.next();
    if (!found || !*found) {
        q.reset();
        return QString();
    }
    // Read out before the reset below, which ends the query's hold on the current record.
    const QString text = q.getText(0) + kNul + q.getText(1) + kNul + q.getMoney(2).toString(4) + kNul +
                         q.getMoney(3).toString(4) + kNul;
    q.reset();
    return text;
}

// Puts the two range texts before the four grid columns, so export column i shows grid column i -
// 2. Heading parts count from 0: column 5 takes part 2, 借方金额, and the format of grid column 3.
void frmVchSum::describeExport(common::ExpData& exp) {
    exp.SetColumnCount(6);
    exp.SetColumnCaption(1, QStringLiteral("凭证范围"));
    exp.SetColumnCaption(2, QStringLiteral("日期范围"));
    const QStringList heading = QString::fromUtf8(kSummaryHeading).split(QLatin1Char('|'));
    for (int i = 1; i <= 6; ++i) {
        if (i >= 3)
            exp.SetColumnCaption(i, heading.value(i - 3));
        exp.SetColumnWidth(i, 80);
        const QString format = i >= 3 ? ldg->colFormat(i - 2) : QString();
        const bool amount = format == QLatin1String(common::kAmountFormat) || format == QLatin1String(kWholeFormat);
        exp.SetColumnType(i, amount ? common::ExportType::Currency : common::ExportType::Text);
    }
    // Only the heading is taken off, so the totals row is exported too: 7 grid rows give 6.
    exp.SetRowCount(qMax(0, ldg->rows() - ldg->fixedRows()));
}

// Export row 1 is grid row 2, below the fixed heading. The grid's current row moves along with the
// export.
void frmVchSum::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    const int row = nRow + ldg->fixedRows();
    ldg->setCurrentRow(row);
    const QString range = m_summary.voucherRangeText;
    colData.setValue(1, range.isEmpty() ? QStringLiteral("全部") : range);
    colData.setValue(2, m_summary.dateRangeText);
    for (int i = 3; i <= colData.count(); ++i) {
        const QString text = ldg->cellText(row, i - 2);
        // Only the two amount columns are parsed. An account code such as 1001 would parse as a
        // number too, but has to stay text; an amount that does not parse is passed on as text.
        const std::optional<Money> amount = i >= 5 ? Money::parse(text) : std::nullopt;
        if (amount)
            colData.setValue(i, *amount);
        else
            colData.setValue(i, text);
    }
}

// The first band that holds the tool decides. A name found in no band, such as ButtonPrint, counts
// as disabled.
bool frmVchSum::toolEnabled(const QString& tool) const {
    for (const QString& band : m_bar->bandNames())
        if (m_bar->tool(band, tool))
            return m_bar->isVisible(band, tool) && m_bar->isEnabled(band, tool);
    return false;
}

// Runs in the constructor and at each show, so a changed print right reaches the menu when the
// window is next shown.
void frmVchSum::updateTools() {
    const bool right = PrintRight();
    for (const char* t : kPrintTools)
        m_bar->setEnabled(QStringLiteral("mnuFile"), QString::fromLatin1(t), right);
    notifyChildCommandsChanged();
}

// The settings and the footer must be in place before the action is set, since the grid prints
// with what it holds then.
void frmVchSum::print(int action) {
    common::LoadFormPrintSettings(m_ledger->printKey());
    common::ApplyPrintFooter(*ldg);
    ldg->setPrintAction(action);
}

// The order of the branches matters. ButtonPrint and ButtonPrintPre are in no menu band, so they
// check the right themselves ahead of the toolEnabled test, which would refuse them. Filter,
// Refresh and Close also stand before it and need no right; the names after it run only while
// their tool is visible and enabled.
bool frmVchSum::runCommand(const QString& tool) {
    if (tool == QLatin1String("ButtonPrint") || tool == QLatin1String("ButtonPrintPre")) {
        if (!PrintRight())
            return false;
        print(tool == QLatin1String("ButtonPrint") ? PrintAction::ButtonPrint : PrintAction::Preview);
    } else if (tool == QLatin1String("Filter")) {
        // A cancelled dialog leaves both m_confirmed and the rows shown as they were.
        if (m_filter->run()) {
            m_confirmed = m_filter->filter();
            BuildVoucherSummary();
        }
    } else if (tool == QLatin1String("Refresh")) {
        saveLayout();
        BuildVoucherSummary();
    } else if (tool == QLatin1String("Close")) {
        auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
        // Inside the frame the surrounding subwindow is closed, as closing only this widget would
        // leave its empty shell behind.
        sub ? sub->close() : close();
    } else if (!toolEnabled(tool)) {
        return false;
    } else if (tool == QLatin1String("Print")) {
        print(PrintAction::MenuPrint);
    } else if (tool == QLatin1String("PrintPre")) {
        // The menu's preview goes to the summary's form when that is in use.
        if (common::PrepareNotePrint(m_db, QString::fromLatin1(kSummaryNoteType), false)) {
            common::LoadFormPrintSettings(m_ledger->printKey());
            common::ApplyPrintFooter(*ldg);
            // The form is filled from the scratch rows and m_summary, not from the grid, so it
            // shows the last build.
            SummaryNotePrint(m_db, m_temp, m_key, m_summary).run(common::PrintActionPreview);
        } else {
            print(PrintAction::Preview);
        }
    } else if (tool == QLatin1String("Export")) {
        common::ExportLedger(*m_ledger);
    } else if (common::IsLedgerCommand(tool)) {
        return common::RunLedgerCommand(*m_ledger, tool);
    } else {
        return false;
    }
    return true;
}

// Print and preview follow the right itself and not the menu's state; filter and refresh are
// offered at any time, and other frame commands are refused.
bool frmVchSum::childCommandEnabled(const QString& command) const {
    using namespace common::ChildCommand;
    if (command == QLatin1String(Print) || command == QLatin1String(PrintPreview))
        return PrintRight();
    return command == QLatin1String(Filter) || command == QLatin1String(Refresh);
}

bool frmVchSum::runChildCommand(const QString& command) {
    if (!childCommandEnabled(command))
        return false;
    return runCommand(FrameCommandTool(command));
}

// The first build waits for the first show, by which time the launcher's filter has been
// confirmed. Later shows find a date range and only renew the tools.
void frmVchSum::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTools();
    if (m_summary.dateRangeText.isEmpty())
        BuildVoucherSummary();
}

// m_closed tells the destructor that the layout is already stored.
void frmVchSum::closeEvent(QCloseEvent* event) {
    saveLayout();
    m_closed = true;
    QWidget::closeEvent(event);
}

// Help and the calculator get the key first. A key handled here is not passed on to the base
// class; all others are.
void frmVchSum::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString()))
        return;
    if (common::HandleCalculatorKeys(this, event->key()))
        return;
    if (event->key() == Qt::Key_F9) {
        runCommand(QStringLiteral("Refresh"));
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // The summary holds nothing typed: Esc closes it, as it closes the
        // journal.
        runCommand(QStringLiteral("Close"));
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace qb::voucher
