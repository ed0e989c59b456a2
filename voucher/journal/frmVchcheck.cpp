/*
 * Presents the result of a voucher check as a printable grid, with the raw text as an alternative
 * view. OpenVoucherCheck gives a launch plan the window and its filter dialog; the first show, or
 * a confirmed Filter command, runs RefreshVoucherCheck, which fills m_report, m_lines and
 * m_heading. The grid asks rowText for its rows, so those members have to be set before the rows
 * are reloaded. Menu tools, runChildCommand and the Esc key all lead to runCommand.
 */
#include "voucher/journal/frmVchcheck.h"

#include "common/form_helpers.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/print_settings.h"
#include "common/progress.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "voucher/journal/dlgVchcheckFilter.h"
#include "voucher/journal/frmJournal.h"
#include "voucher/journal/journal_tools.h"
#include "voucher/journal/voucher_check.h"
#include "voucher/voucher_commands.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace qb::voucher {

void OpenVoucherCheck() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    common::LaunchPlan plan = VoucherLaunchPlan(64, QStringLiteral("F004018"), QStringLiteral("frmVchcheck"));
    // The dialog is created on its own here; the window's constructor makes it a child, so Qt
    // destroys it together with the window.
    plan.create = [db] { return new frmVchcheck(*db, new dlgVchcheckFilter(*db)); };
    // The cast holds because the create step of this same plan makes a frmVchcheck.
    plan.filter = [](QWidget* window) { return static_cast<frmVchcheck*>(window)->filterDialog().run(); };
    common::LaunchWindow(plan);
}

frmVchcheck::frmVchcheck(Db& db, dlgVchcheckFilter* filter, QWidget* parent)
    : QWidget(parent), m_db(db), m_filter(filter) {
    setObjectName(QStringLiteral("frmVchcheck"));
    setWindowTitle(QString::fromUtf8(kCheckCaption));
    // The flags are passed along because QWidget::setParent with a parent alone drops the window
    // type, which would embed the dialog in the window as a plain child.
    m_filter->setParent(this, m_filter->windowFlags());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    lblDateRange = new QLabel(this);
    lblDateRange->setObjectName(QStringLiteral("lblDateRange"));
    lblNumRange = new QLabel(this);
    lblNumRange->setObjectName(QStringLiteral("lblNumRange"));
    lblNumRange->setToolTip(QStringLiteral("双击切换报告原文"));
    // QLabel has no double-click signal, so eventFilter watches the label's events instead.
    lblNumRange->installEventFilter(this);
    top->addStretch();
    top->addWidget(lblDateRange);
    top->addSpacing(12);
    top->addWidget(lblNumRange);
    ldg = AddJournalGrid(this, *layout, top);
    txtErrMsg = new QPlainTextEdit(this);
    txtErrMsg->setObjectName(QStringLiteral("txtErrMsg"));
    txtErrMsg->setReadOnly(true);
    txtErrMsg->hide();
    layout->addWidget(txtErrMsg, 1);
    ldg->setRowRequest([this](int row, QString& text, QColor&) { text = rowText(row); });
    ldg->setCols(1);
    ldg->setFixedRows(1);
    ldg->setRows(1);
    ldg->setLedgerName(QString::fromUtf8(kCheckCaption));
    ldg->setTextLineText(1, QString::fromUtf8(kCheckCaption));
    QFont title(QStringLiteral("黑体"));
    title.setPointSize(20);
    ldg->setTextLineFont(1, title);
    ldg->setTextLineText(2, QStringLiteral("   "));
    ldg->setTextLineText(3, QStringLiteral("   "));
    common::SetLedgerFooter(*ldg, 0);

    m_bar = new CommandBar(nullptr, this);
    m_bar->addBand(QStringLiteral("mnuFile"), QStringLiteral("文件(&F)"), CommandBar::BandKind::Menu);
    m_bar->addBand(QStringLiteral("mnuView"), QStringLiteral("查看(&V)"), CommandBar::BandKind::Menu);
    // The first string of a pair is the key runCommand compares, so it must match there exactly;
    // the second is the caption, which needs UTF-8 decoding.
    const char* const fileTools[][2] = {{"Print", "打印(&P)..."},
                                        {"PrintPre", "打印预览(&V)"},
                                        {"PrintSetup", "打印设置(&S)..."},
                                        {"Close", "关闭(&C)"}};
    for (const auto& t : fileTools)
        m_bar->addTool(QStringLiteral("mnuFile"), QString::fromLatin1(t[0]), QString::fromUtf8(t[1]),
                       QStringLiteral("File"));
    m_bar->addTool(QStringLiteral("mnuView"), QStringLiteral("Filter"), QStringLiteral("过滤(&F)..."),
                   QStringLiteral("View"));
    connect(m_bar, &CommandBar::toolClicked, this, [this](const QString&, const QString& name) { runCommand(name); });
}

// Printing and PrintSetup share this key, so settings saved by the one are found by the other. It
// contains the caption, so a changed window title means a different key.
QString frmVchcheck::printKey() const { return objectName() + windowTitle(); }

void frmVchcheck::RefreshVoucherCheck() {
    common::BeginWait();
    db::WriteLog(m_db, QStringLiteral("F001016"), db::LogState::Started);
    lblDateRange->setText(m_filter->dateRangeText());
    lblNumRange->setText(m_filter->numberRangeText());
    const auto report = RunVoucherCheck(m_db, m_filter->filter());
    db::WriteLog(m_db, QStringLiteral("F001016"), db::LogState::Cancelled);
    // A failed check returns before m_report, m_lines and m_heading change, so the grid keeps its
    // earlier rows. m_built is not set either, so a window without a report tries again at its
    // next show. The wait state ends before the message appears.
    if (!report) {
        common::EndWait();
        common::ShowInfo(QString::fromUtf8(kBadQueryText));
        return;
    }
    m_report = *report;
    m_lines = ReportLines(m_report);
    m_heading = m_filter->txtPreparer->text() + QStringLiteral(" 凭证检查结果|");
    txtErrMsg->setPlainText(m_report);
    ldg->setTextLineText(4, QStringLiteral("单位：") + db::GetPrefOfDatabase(m_db, 2).toText() + QStringLiteral("|") +
                                lblDateRange->text() + QStringLiteral("|") + lblNumRange->text());
    ldg->setRows(1);
    ldg->setFixedRows(0);
    ldg->setFixedRows(1);
    // One heading row plus the report: 3 lines give 4 rows.
    ldg->setRows(1 + int(m_lines.size()));
    // The report column takes 1.2 x half the grid's width (in twips, 15 a
    // pixel), at least the width of a long line.
    ldg->setColWidth(1, qMax(ldg->width(), 800) * 15 * 6 / 10);
    // Row 1 is the heading and row 2 the first report line; an empty report leaves the heading as
    // the current row.
    ldg->setCurrentRow(m_lines.isEmpty() ? 1 : 2);
    ldg->reloadRows();
    m_built = true;
    common::EndWait();
}

// Grid rows count from 1 with the heading first, so row 2 reads m_lines[0]. QStringList::value
// gives an empty string past the end, so a request beyond the report is harmless.
QString frmVchcheck::rowText(int row) {
    if (row <= 1)
        return m_heading;
    return m_lines.value(row - 2) + QStringLiteral("|");
}

void frmVchcheck::toggleRawText() {
    const bool raw = !txtErrMsg->isVisible();
    txtErrMsg->setVisible(raw);
    ldg->setVisible(!raw);
}

// Menu print, button print and preview differ just in the action number handed to the grid.
void frmVchcheck::print(int action) {
    common::LoadFormPrintSettings(printKey());
    db::WriteLog(m_db, QStringLiteral("F004020"), db::LogState::Started);
    common::ApplyPrintFooter(*ldg);
    ldg->setPrintAction(action);
    db::WriteLog(m_db, QStringLiteral("F004020"), db::LogState::Succeeded);
}

// True means that the name was known, not that something happened: a cancelled filter also returns
// true and keeps the present report.
bool frmVchcheck::runCommand(const QString& tool) {
    if (tool == QLatin1String("Print"))
        print(PrintAction::MenuPrint);
    else if (tool == QLatin1String("ButtonPrint"))
        print(PrintAction::ButtonPrint);
    else if (tool == QLatin1String("PrintPre"))
        print(PrintAction::Preview);
    else if (tool == QLatin1String("PrintSetup"))
        common::SaveFormPrintSettings(printKey());
    else if (tool == QLatin1String("Filter")) {
        if (m_filter->run())
            RefreshVoucherCheck();
    } else if (tool == QLatin1String("Close")) {
        // Within an MDI area the parent is the subwindow, which must be closed itself or its empty
        // frame would remain.
        auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
        sub ? sub->close() : close();
    } else {
        return false;
    }
    return true;
}

// This list also gates runChildCommand, so a new command must be added here as well as in
// runCommand.
bool frmVchcheck::childCommandEnabled(const QString& command) const {
    using namespace common::ChildCommand;
    for (const char* c : {Print, PrintPreview, Filter})
        if (command == QLatin1String(c))
            return true;
    return false;
}

bool frmVchcheck::runChildCommand(const QString& command) {
    if (!childCommandEnabled(command))
        return false;
    // Names other than Print pass through unchanged and therefore have to equal the tool names
    // runCommand tests.
    return runCommand(command == QLatin1String(common::ChildCommand::Print) ? QStringLiteral("ButtonPrint") : command);
}

bool frmVchcheck::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblNumRange && event->type() == QEvent::MouseButtonDblClick) {
        toggleRawText();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Show events come again when a hidden window reappears; m_built keeps the check from being
// repeated then.
void frmVchcheck::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_built)
        RefreshVoucherCheck();
}

void frmVchcheck::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString()))
        return;
    if (common::HandleCalculatorKeys(this, event->key()))
        return;
    // The report holds nothing typed: Esc closes it, as the book windows do.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Going through runCommand closes the surrounding MDI subwindow too.
        runCommand(QStringLiteral("Close"));
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace qb::voucher
