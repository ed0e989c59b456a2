/*
 * Lists the operation log in a ledger grid that asks for the text of its rows while the records
 * stay in a snapshot, m_rs. Menu, tool strip, keys and frame commands all arrive in runCommand. A
 * filter passes from the dialog through applyFilter and BuildLogQuery to runQuery, which replaces
 * the snapshot and sizes the grid. rowText moves through the snapshot from the tracked position
 * m_pos, so code that moves m_rs must set m_pos to match. The constructor reads the whole log, and
 * the first show then loads the saved layout or sets default widths from those records.
 */
#include "admin/frmOperationLog.h"

#include "admin/dlgPrintAcctFilter.h"
#include "common/export/export_protocol.h"
#include "common/form_helpers.h"
#include "common/ledger_headers.h"
#include "common/page_setup.h"
#include "common/print_settings.h"
#include "common/progress.h"
#include "db/glpref.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/text/gbk_text.h"
#include "platform/text/vb_format.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QSet>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace qb::admin {

namespace {

// One static object serves every log window. While it is empty, the Filter command uses the
// window's own dialog.
frmShowLog::FilterDialog& Dialog() {
    static frmShowLog::FilterDialog dialog;
    return dialog;
}

const QChar kNul(QChar::Null);

}  // namespace

// The column name goes into the SQL text, since a name cannot be bound as a parameter, so it must
// come from the program and not from user input. Filter values are bound. Each clause pushes its
// value as it adds its question mark, which keeps the two in the same order.
LogQuery BuildLogQuery(const std::optional<LogFilter>& filter, const QString& stateColumn) {
    LogQuery q;
    // Every entry is listed: one whose function id GLFunction does not name
    // shows the id itself.
    q.sql = QStringLiteral(
        "SELECT GLLog.FDate, GLLog.FUser, COALESCE(GLFunction.FFunctionName, GLLog.FFunctionID), GLLog.%1, "
        "GLLog.FComputer, GLLog.FOS FROM GLLog LEFT JOIN GLFunction ON GLFunction.FFunctionID = GLLog.FFunctionID "
        "WHERE 1 ")
                .arg(stateColumn);
    if (filter) {
        if (filter->start.isValid()) {
            q.sql += QStringLiteral("AND GLLog.FDate >= ? ");
            q.params.push_back(filter->start.toString(Qt::ISODate));
        }
        if (filter->end.isValid()) {
            // The end day counts in full: an end of 2024-03-31 becomes "< 2024-04-01", so an entry
            // of 23:59 on the 31st is still listed.
            q.sql += QStringLiteral("AND GLLog.FDate < ? ");
            q.params.push_back(filter->end.addDays(1).toString(Qt::ISODate));
        }
        if (!filter->user.isEmpty()) {
            q.sql += QStringLiteral("AND GLLog.FUser = ? ");
            q.params.push_back(filter->user);
        }
        if (!filter->groupLetter.isEmpty()) {
            // substr yields one character, so the value is cut to one as well; a longer value
            // would match nothing.
            q.sql += QStringLiteral("AND substr(GLLog.FFunctionID, 1, 1) = ? ");
            q.params.push_back(filter->groupLetter.left(1));
        }
        // State 0 stands for no restriction.
        if (filter->state != 0) {
            q.sql += QStringLiteral("AND GLLog.%1 = ? ").arg(stateColumn);
            q.params.push_back(filter->state);
        }
    }
    // The key is the rowid: among entries of the same time the later-written comes first.
    q.sql += QStringLiteral("ORDER BY GLLog.FDate DESC, GLLog.rowid DESC");
    return q;
}

// A number outside 1 to 4 gives an empty cell.
QString LogStateText(int state) {
    switch (state) {
    case 1: return QStringLiteral("开始");
    case 2: return QStringLiteral("操作被取消");
    case 3: return QStringLiteral("操作成功");
    case 4: return QStringLiteral("操作失败");
    default: return QString();
    }
}

// The first entry of each list, or no selection at all, leaves its field at the default and so
// sets no restriction. The group letter comes from the Tag property of the list widget, not from
// the data of its current item.
LogFilter ReadLogFilter(const dlgPrintAcctFilter& dialog) {
    LogFilter filter;
    filter.start = dialog.txtStartDate->date();
    filter.end = dialog.txtEndDate->date();
    if (dialog.lstUser->currentIndex() > 0)
        filter.user = dialog.lstUser->currentText();
    if (dialog.lstFunction->currentIndex() > 0)
        filter.groupLetter = dialog.lstFunction->property("Tag").toString();
    if (dialog.lstStatus->currentIndex() > 0)
        filter.state = dialog.lstStatus->currentData().toInt();
    return filter;
}

// Hands back the dialog installed before, so that a caller can restore it later. Installing an
// empty one brings back the window's own dialog.
frmShowLog::FilterDialog frmShowLog::InstallFilterDialog(FilterDialog dialog) {
    FilterDialog previous = std::move(Dialog());
    Dialog() = std::move(dialog);
    return previous;
}

frmShowLog::FilterDialog frmShowLog::InstalledFilterDialog() { return Dialog(); }

frmShowLog::frmShowLog(Db& db, QWidget* parent) : QWidget(parent), m_db(db) {
    setObjectName(QStringLiteral("frmShowLog"));
    setProperty("Tag", QStringLiteral("Log"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window's own commands: print, filter and the ledger commands are the frame's.
    m_bar = new CommandBar(nullptr, this);
    m_bar->addBand(QStringLiteral("mnuFile"), QStringLiteral("文件(&F)"), CommandBar::BandKind::Menu);
    m_bar->addTool(QStringLiteral("mnuFile"), QStringLiteral("Close"), QStringLiteral("关闭(&C)"),
                   QStringLiteral("File"));
    m_bar->addBand(QStringLiteral("mnuWindow"), QStringLiteral("窗口(&W)"), CommandBar::BandKind::Menu);
    m_bar->addTool(QStringLiteral("mnuWindow"), QStringLiteral("ToolStrip"), QStringLiteral("工具条(&O)"),
                   QStringLiteral("Window"), true);
    m_bar->setChecked(QStringLiteral("mnuWindow"), QStringLiteral("ToolStrip"), true);
    // The band name is dropped, so a tool name must mean the same command in every menu.
    connect(m_bar, &CommandBar::toolClicked, this, [this](const QString&, const QString& name) { runCommand(name); });

    // The tool strip: 关闭 at its right end.  过滤, 打印 and 预览 are the
    // frame's tool bars' buttons, which run them here; the strip does not
    // repeat them.  Its buttons take no focus, so the keys stay with the list.
    picToolbar = new QFrame(this);
    picToolbar->setObjectName(QStringLiteral("picToolbar"));
    common::StylePageWindow(picToolbar, 8);
    auto* strip = new QHBoxLayout(picToolbar);
    strip->setContentsMargins(4, 2, 4, 2);
    const auto button = [this](const char* name, const char* caption, const char* command) {
        auto* b = new QToolButton(picToolbar);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(caption));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        // The lambda keeps its own copy of the name, because the connection outlives this call.
        const QString tool = QLatin1String(command);
        connect(b, &QToolButton::clicked, this, [this, tool] { runCommand(tool); });
        return b;
    };
    btnClose = button("btnClose", "关闭", "Close");
    strip->addStretch(1);
    strip->addWidget(btnClose);
    layout->addWidget(picToolbar);

    ldg = new LedgerGrid(this);
    ldg->setObjectName(QStringLiteral("ldg"));
    layout->addWidget(ldg);
    ldg->setRowRequest([this](int row, QString& text, QColor&) { text = rowText(row); });

    common::PrepareForm(this, 0x200);
    ldg->setTextLineText(3, QStringLiteral("单位名称：") + db::GetPrefOfDatabase(m_db, 2).toText() +
                                QStringLiteral("|"));
    // Initialisation: the whole log, and the operator's footer.
    SetLdgFormat(*ldg);
    // Must come before the query: runQuery reads the number of fixed rows and adds it to the
    // record count.
    ldg->setFixedRows(1);
    runQuery(std::nullopt);
    common::SetLedgerFooter(*ldg, 0);
}

// Covers a window destroyed without a close event. After closeEvent, m_saved is set and the layout
// is not written twice.
frmShowLog::~frmShowLog() {
    if (!m_saved)
        common::SaveLedgerLayout(m_db, QString::fromUtf8(kLogLayoutId), m_page, *ldg);
}

// Six columns, matching the six fields of the SELECT in BuildLogQuery and the six cells of
// rowText; a change to one needs the others.
void frmShowLog::SetLdgFormat(LedgerGrid& grid) { grid.setCols(6); }

QString frmShowLog::printKey() const { return objectName() + windowTitle(); }

QString frmShowLog::exportTitle() const { return QString::fromUtf8(kLogTitle); }

void frmShowLog::saveLedgerLayout() {
    common::SaveLedgerLayout(m_db, QString::fromUtf8(kLogLayoutId), m_page, *ldg);
}

// Commands outside these four are refused by runChildCommand before they reach runCommand.
bool frmShowLog::childCommandEnabled(const QString& command) const {
    using namespace common::ChildCommand;
    for (const char* c : {Print, PrintPreview, Filter, Refresh})
        if (command == QLatin1String(c))
            return true;
    return false;
}

bool frmShowLog::runChildCommand(const QString& command) {
    return childCommandEnabled(command) && runCommand(command);
}

void frmShowLog::bandOpened(const QString& band) {
    // The tick is set afresh whenever the menu opens. isHidden tells the strip's own state, while
    // isVisible would also be false when the whole window is not shown.
    if (band == QLatin1String("mnuWindow"))
        m_bar->setChecked(band, QStringLiteral("ToolStrip"), !picToolbar->isHidden());
}

QString frmShowLog::rowText(int row) {
    // With one fixed row, rows up to 1 give the heading and row 2 gives record 0 (2 - 1 - 1).
    if (row <= ldg->fixedRows())
        return QString::fromUtf8(kLogHeading);
    if (!common::MoveToRecord(m_rs, row - ldg->fixedRows() - 1, m_pos))
        return QString();
    const QDateTime when = m_rs.value(0).toDateTime();
    // The cells follow the field order of the SELECT. A computer or system name of blanks alone
    // becomes an empty cell; other names keep their blanks.
    const QString cells[] = {
        VbFormatDateTime(when, QStringLiteral("yyyy/mm/dd h:nn:ss")),
        m_rs.value(1).toText(),
        m_rs.value(2).toText(),
        LogStateText(int(m_rs.value(3).toInt())),
        m_rs.value(4).toText().trimmed().isEmpty() ? QString() : m_rs.value(4).toText(),
        m_rs.value(5).toText().trimmed().isEmpty() ? QString() : m_rs.value(5).toText(),
    };
    QString text;
    // Each cell is followed by the separator, the last one too.
    for (const QString& cell : cells)
        text += cell + kNul;
    return text;
}

void frmShowLog::runQuery(const std::optional<LogFilter>& filter) {
    common::BeginWait();
    // Older files name the state column FStatus.
    const QString state = m_db.columnExists(QStringLiteral("GLLog"), QStringLiteral("FStatus")) &&
                                  !m_db.columnExists(QStringLiteral("GLLog"), QStringLiteral("FStatement"))
                              ? QStringLiteral("FStatus")
                              : QStringLiteral("FStatement");
    // Until the first show is done, a filter passed in is set aside and the whole log is read.
    const LogQuery q = BuildLogQuery(m_firstActivation ? std::nullopt : filter, state);
    auto rs = common::SnapshotRecordset::open(m_db, q.sql, q.params);
    // When the query fails, an empty recordset replaces the old one, so entries of an earlier
    // query do not stay in the list.
    m_rs = rs ? std::move(*rs) : common::SnapshotRecordset();
    // Read before the grid is reset, because the fixed rows are set to 0 and back below. The old
    // rows are dropped first, then the grid grows to the new size: 12 records and one fixed row
    // make 13 rows.
    const int fixed = ldg->fixedRows();
    ldg->setRows(fixed);
    ldg->setFixedRows(0);
    ldg->setFixedRows(fixed);
    ldg->setRows(m_rs.recordCount() + fixed);
    // Position and recordset go back to the start together, before the rows are fetched again;
    // otherwise rowText would count from a wrong place.
    m_pos = 0;
    m_rs.moveFirst();
    ldg->setCurrentRow(fixed + 1);
    ldg->reloadRows();
    common::EndWait();
}

void frmShowLog::applyFilter(const LogFilter& filter) {
    // Kept so that Refresh can repeat the query with the same filter.
    m_filter = filter;
    runQuery(m_filter);
}

bool frmShowLog::runLogFilterDialog(LogFilter& filter) {
    // Made at the first use and then reused; as a child of this window it is destroyed with it.
    // The title, hidden fields and page are set again before each run.
    if (!m_filterDialog)
        m_filterDialog = new dlgPrintAcctFilter(m_db, this);
    dlgPrintAcctFilter& dialog = *m_filterDialog;
    dialog.setWindowTitle(QString::fromUtf8(kLogTitle));
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.lblPrompt, dialog.lblPrompt2,
                                                      dialog.txtAcctID, dialog.lblMsg})
        w->hide();
    dialog.showPage(QStringLiteral("pageLog"));
    dialog.setTag(QStringLiteral("Log"));
    // On cancel the caller's filter is left untouched.
    if (!dialog.run())
        return false;
    filter = ReadLogFilter(dialog);
    return true;
}

// Takes a field number counted from 0 and returns a width in twips, 1440 to the inch. It walks the
// whole snapshot, but the set lets each distinct text be measured only once.
int frmShowLog::widestText(int field) {
    QSet<QString> texts;
    for (m_rs.moveFirst(); !m_rs.eof(); m_rs.moveNext())
        texts.insert(m_rs.value(field).toText().trimmed());
    // The rows are fetched by their distance from the tracked position.
    m_rs.moveFirst();
    m_pos = 0;
    const QFontMetricsF metrics(ldg->bodyFont(), ldg);
    double px = 0;
    for (const QString& text : texts)
        px = std::max(px, std::ceil(metrics.horizontalAdvance(text)));
    // The grid's 3 px inset on either side and its rule.
    return int(std::ceil((px + 7) * 1440.0 / std::max(1, ldg->logicalDpiX())));
}

void frmShowLog::defaultWidths() {
    // The widths grow with the font: at 9 points u is 108, and the first column is 20 * 108 = 2160
    // wide.
    const int u = int(12 * ldg->bodyFont().pointSizeF());
    const int widths[] = {20 * u, 10 * u, 20 * u, 10 * u, 16 * u, 22 * u};
    for (int c = 1; c <= 6; ++c) {
        ldg->setColWidth(c, widths[c - 1]);
        ldg->setColHidden(c, false);
    }
    // The computer and system names this program writes ("Debian GNU/Linux
    // 12 (bookworm)") are longer than the ones those widths were made for:
    // their columns are widened to show the longest listed in full.
    for (const int c : {5, 6})
        ldg->setColWidth(c, std::max(widths[c - 1], widestText(c - 1)));
}

void frmShowLog::firstActivation() {
    SetLdgFormat(*ldg);
    // A stored layout wins; default widths and title are set only when none could be loaded. The
    // column count is set beforehand, and the default widths rely on the records the constructor
    // has read.
    if (!common::LoadLedgerLayout(m_db, QString::fromUtf8(kLogLayoutId), m_page, *ldg)) {
        defaultWidths();
        ldg->setLedgerName(QString::fromUtf8(kLogTitle));
        ldg->setTextLineText(1, ldg->ledgerName());
    }
    // printKey contains the window title, so the key of the print settings has its final form only
    // from here on.
    setWindowTitle(QString::fromUtf8(kLogTitle));
    common::SetFormHelpTopic(this, QStringLiteral("200508"));
    m_firstActivation = false;
}

void frmShowLog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again whenever the window is shown anew; the flag limits the set-up to the
    // first, so later ones keep the user's widths.
    if (m_firstActivation)
        firstActivation();
}

void frmShowLog::closeEvent(QCloseEvent* event) {
    common::SaveLedgerLayout(m_db, QString::fromUtf8(kLogLayoutId), m_page, *ldg);
    m_saved = true;
    QWidget::closeEvent(event);
}

void frmShowLog::keyPressEvent(QKeyEvent* event) {
    // F1, F11 and F12 are the standard keys' (PrepareForm).
    if (event->key() == Qt::Key_F9) {
        runCommand(QStringLiteral("Refresh"));
        return;
    }
    // A read-only list: Esc closes it, as the book windows do.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Only a plain Esc closes the window; with a modifier the key goes on to QWidget.
        runCommand(QStringLiteral("Close"));
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmShowLog::print(int action) {
    // Settings and footer are put in place before the grid receives the print action.
    common::LoadFormPrintSettings(printKey());
    common::ApplyPrintFooter(*ldg);
    ldg->setPrintAction(action);
}

void frmShowLog::describeExport(common::ExpData& exp) {
    // The base class describes the export first; the loop then overrides its widths and types. The
    // width of 40 matches the cut in ExpData_LoadData, so the two should change together.
    common::LedgerWindow::describeExport(exp);
    for (int i = 1; i <= exp.ColumnCount(); ++i) {
        exp.SetColumnWidth(i, 40);
        exp.SetColumnType(i, common::ExportType::Text);
    }
}

// Every cell as text, even a number: the log has none, and the export has
// always handed each cell over trimmed and cut to 40 bytes.
void frmShowLog::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    // Export rows count from 1: with one fixed row, export row 1 is grid row 2, the first entry.
    const int row = nRow + ldg->fixedRows();
    for (int i = 1; i <= colData.count(); ++i)
        colData.setValue(i, LeftBytes(ldg->cellText(row, i).trimmed(), 40));
}

// Returns true for a command known here, even when the user cancels the filter dialog.
bool frmShowLog::runCommand(const QString& tool) {
    if (tool == QLatin1String("Print"))
        print(PrintAction::MenuPrint);
    else if (tool == QLatin1String("ButtonPrint"))
        print(PrintAction::ButtonPrint);
    else if (tool == QLatin1String("PrintPre"))
        print(PrintAction::Preview);
    else if (tool == QLatin1String("Close")) {
        // In the frame the window lives in a sub-window, which must go with
        // it (it asks this window first).
        auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
        // Outside the frame the cast gives null and the window closes itself.
        sub ? sub->close() : close();
    }
    else if (tool == QLatin1String("Filter")) {
        LogFilter filter;
        // An installed dialog takes precedence over the window's own. Both fill a fresh filter,
        // and on cancel the list and the stored filter stay as they were.
        if (Dialog() ? Dialog()(filter) : runLogFilterDialog(filter))
            applyFilter(filter);
    } else if (tool == QLatin1String("Refresh")) {
        saveLedgerLayout();
        runQuery(m_filter);
    } else if (tool == QLatin1String("ToolStrip")) {
        // A hidden strip is shown and a shown one hidden; the tick is then taken from the
        // resulting state.
        picToolbar->setVisible(picToolbar->isHidden());
        m_bar->setChecked(QStringLiteral("mnuWindow"), QStringLiteral("ToolStrip"), !picToolbar->isHidden());
    } else if (tool == QLatin1String("SubLdg")) {
        // accepted, nothing to do
    } else {
        // Other names go to the commands shared by ledger windows, whose result tells whether the
        // command was handled.
        return common::RunLedgerCommand(*this, tool);
    }
    return true;
}

}  // namespace qb::admin
