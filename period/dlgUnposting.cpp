/*
 * Builds the two modal dialogs that take back posting and period closing, and the functions that
 * open them. An opener first asks mayReverse() and then runs the dialog on its own stack. In
 * either dialog the finish button leads to start(), which checks the input, locks the controls,
 * marks the run as active and hands the work to StartUnposting or UnclosePeriod. The run calls
 * back through feedbackOf(), so progress is shown and the shared m_cancelFlag is seen while
 * start() is still on the stack.
 */
#include "period/dlgUnposting.h"

#include "basedata/condition_rows.h"

#include "period/wizard_widgets.h"
#include "common/form_helpers.h"
#include "common/app_session.h"
#include "common/commands/command_table.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/group_flags.h"
#include "period/dlgClosing.h"
#include "period/reverse_closing.h"
#include "period/unposting.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::period {

namespace {

// The bytes must be UTF-8, so this source has to be stored and compiled as such.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The flag is held by pointer and read at each poll, so it must outlive the run; both callers pass
// a member of the dialog.
RunFeedback feedbackOf(QProgressBar* progress, QLabel* status, const bool* cancel) {
    RunFeedback f = RunFeedbackOn(progress, status);
    f.cancelRequested = [cancel] {
        // The run occupies the GUI thread, so a click on Cancel arrives only here. Events go
        // first, so that a flag they set counts in this same poll.
        QApplication::processEvents();
        return *cancel;
    };
    return f;
}

}  // namespace

dlgUnposting::dlgUnposting(QWidget* parent) : InterruptibleDialog(u("是否中断反过账？"), 1, parent) {
    setObjectName(QStringLiteral("dlgUnposting"));
    setWindowTitle(u("反过账"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* intro = WrappedLabel(u("你可以利用“反过账”工具将本期输入的所有或部分的记账凭证都恢复成过账以前的状态。你应当慎重使用反过账功能，限制此功能只允许系统管理员使用"),
                          this);
    intro->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(intro);
    m_partial = new QCheckBox(u("部分凭证反过账"), this);
    m_partial->setObjectName(QStringLiteral("chkPartialy"));
    layout->addWidget(m_partial);
    m_page = new QWidget(this);
    m_page->setObjectName(QStringLiteral("ExtPage"));
    auto* pageLayout = new QVBoxLayout(m_page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_conditions = new conditions::ConditionRows(conditions::VoucherWizardFields(true), kWizardConditionRows, m_page);
    m_conditions->setValueList(conditions::kWizardGroupField, VoucherGroupNames(), 0);
    pageLayout->addWidget(m_conditions);
    // A hidden page stands for full unposting: start() takes the page's visibility as the choice.
    m_page->hide();
    layout->addWidget(m_page);
    const RunStatus run = AddRunStatus(layout, this, u("按完成按钮开始反过账。"));
    m_status = run.status;
    m_progress = run.progress;
    layout->addStretch();
    const OkCancelButtons buttons = AddOkCancelRow(layout, this, u("完成"));
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    connect(m_partial, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            showConditions();
    });
    connect(m_ok, &QPushButton::clicked, this, &dlgUnposting::start);
    connect(m_cancel, &QPushButton::clicked, this, &dlgUnposting::cancel);
    resize(560, 200);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgUnposting::showConditions() {
    // No way back to the full unposting but closing the dialog.
    m_partial->hide();
    m_page->show();
    m_conditions->focusField(0);
    // Comes after show(), because a layout leaves hidden widgets out of its size.
    adjustSize();
}

void dlgUnposting::start() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // Read before the page is hidden below, or a partial run would turn into a full one.
    // isVisible() also needs the dialog itself to be on screen.
    const bool partial = m_page->isVisible();
    basedata::BoundSql condition;
    if (partial) {
        // A row that cannot be read would drop out and widen the run.
        const auto rows = m_conditions->rows();
        // On a refused row the dialog stays open with its button enabled, so the row can be
        // corrected and the run started again.
        if (!m_conditions->checkRows(rows))
            return;
        condition = conditions::BoundConditionSql(m_conditions->fields(), rows);
    }
    // Disabled before events are processed, here and in the run's polls, so a second click cannot
    // start a nested run.
    m_ok->setEnabled(false);
    m_page->hide();
    QApplication::processEvents();
    m_running = true;
    m_cancelFlag = false;
    m_outcome = StartUnposting(*db, partial, condition, feedbackOf(m_progress, m_status, &m_cancelFlag));
    m_running = false;
    // Closes as accepted whatever the outcome; a caller learns the result from outcome(), which
    // stays Refused if no run took place.
    accept();
}

dlgUnclosing::dlgUnclosing(QWidget* parent) : InterruptibleDialog(u("是否中断反结账？"), 0, parent) {
    setObjectName(QStringLiteral("dlgUnclosing"));
    setWindowTitle(u("反结账"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* intro = WrappedLabel(u("你可以利用“反结账”工具将当前会计期间返回到已结账的期间。你应当慎重使用反结账功能，限制此功能只允许系统管理员使用。"),
                          this);
    intro->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(intro);
    auto* row = new QHBoxLayout;
    auto* ask = new QLabel(u("为慎重起见，请输入你的用户口令："), this);
    ask->setObjectName(QStringLiteral("Label2"));
    row->addWidget(ask);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtPWD"));
    m_password->setEchoMode(QLineEdit::Password);
    row->addWidget(m_password);
    layout->addLayout(row);
    const RunStatus run = AddRunStatus(layout, this, u("按完成按钮开始反结账。"));
    m_status = run.status;
    m_progress = run.progress;
    const OkCancelButtons buttons = AddOkCancelRow(layout, this, u("完成"));
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    connect(m_ok, &QPushButton::clicked, this, &dlgUnclosing::start);
    connect(m_cancel, &QPushButton::clicked, this, &dlgUnclosing::cancel);
    resize(480, 180);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgUnclosing::start() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // Checked before anything is disabled: a wrong password starts nothing, and the selected text
    // is replaced by the next typing.
    if (!CheckUserPassword(*db, m_password->text())) {
        common::ShowInfo(u("口令输入错误。"));
        m_password->setFocus();
        m_password->selectAll();
        return;
    }
    m_ok->setEnabled(false);
    m_password->setEnabled(false);
    QApplication::processEvents();
    m_running = true;
    m_cancelFlag = false;
    const RunOutcome outcome = UnclosePeriod(*db, feedbackOf(m_progress, m_status, &m_cancelFlag));
    m_running = false;
    // Any other outcome closes the dialog with no message from here.
    if (outcome == RunOutcome::Done)
        TellCurrentPeriod(*db, u("反结账完成"), m_progress);
    accept();
}

namespace {

// The menu's own refusals; true when the command may go on.
bool mayReverse(int groupFlag, const char* customCalendar, const char* groupTemplate, const char* noRight) {
    // The checks run in order and the first that fails shows its text. Without an open database
    // the refusal is silent.
    Db* db = db::CurrentDb();
    if (!db)
        return false;
    if (PrefColumn(*db, "FPeriodByMonth").toInt() == 1) {
        common::ShowInfo(u(customCalendar));
        return false;
    }
    // Both flags must be set to refuse: for unposting, flag 2 with flag 8 clear lets the command
    // go on.
    if (db::GetControlFlag(*db, groupFlag) && db::GetControlFlag(*db, 8)) {
        common::ShowInfo(u(groupTemplate));
        return false;
    }
    // Comes last, so the two refusals above hold for administrators too.
    if (!common::CurrentSession.isAdministrator()) {
        common::ShowInfo(u(noRight));
        return false;
    }
    return true;
}

}  // namespace

void OpenUnposting() {
    if (!mayReverse(2, "对于自定义会计期间的账套，系统不支持反过账功能！", "集团应用模板禁止反过账功能",
                    "您没有反过账的权限。"))
        return;
    dlgUnposting dialog(QApplication::activeWindow());
    dialog.exec();
}

// QDialog ends both accept() and reject() here, so the status is refreshed after a cancelled
// dialog as well.
void dlgUnclosing::done(int result) {
    InterruptibleDialog::done(result);
    common::Ui().refreshSessionStatus();
}

void OpenUnclosing() {
    if (!mayReverse(3, "对于自定义会计期间的账套，系统不支持反结账功能！", "集团应用模板禁止反结账功能。",
                    "您没有反结账的权限。"))
        return;
    dlgUnclosing dialog(QApplication::activeWindow());
    dialog.exec();
}

void RegisterClosingCommands() {
    // Goes straight to its opener, while the two reversals below pass mayReverse() on each call.
    common::RegisterNavigatorCommand({"Account", "mnuWClosing", u("结账"), [] { OpenPeriodClosing(); }});
    common::RegisterNavigatorCommand({"Account", "mnuTUnPosting", u("反过账"), [] { OpenUnposting(); }});
    common::RegisterNavigatorCommand({"Account", "mnuTUnClosing", u("反结账"), [] { OpenUnclosing(); }});
}

}  // namespace qb::period
