/*
 * Leads the user through a period or year-end close in a modal wizard. The forward button runs the
 * step of the page on show: the introduction checks the group's rule, the password page checks the
 * user and closes an ordinary period, and the year-end page archives and closes the year. Both
 * closes run in this thread and report through feedback(), whose event processing lets a click on
 * 取消 set m_cancelRequested, which the run polls. m_running tells cancel() whether it must wait for
 * a run to return or may close the wizard itself.
 */
#include "period/dlgClosing.h"

#include "period/wizard_widgets.h"
#include "admin/account_set.h"
#include "admin/backup_restore.h"
#include "admin/manager_db.h"
#include "admin/password.h"
#include "admin/rights.h"
#include "admin/shell_hooks.h"
#include "common/form_helpers.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/group_flags.h"
#include "db/oplog.h"
#include "period/period_close.h"
#include "period/year_end.h"
#include "platform/current_error.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb::period {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The backup dialog keeps its 取消 also when the backup is compulsory: a
// cancelled backup is a backup not made, and the close does not run.
ClosingBackupRunner& backupRunner() {
    static ClosingBackupRunner runner = [](bool) { return admin::RunBackupDialog(false, false); };
    return runner;
}

}  // namespace

// An empty runner puts the default dialog back. The previous runner is returned so that a caller
// can restore it.
ClosingBackupRunner SetClosingBackupRunner(ClosingBackupRunner runner) {
    ClosingBackupRunner old = backupRunner();
    backupRunner() = runner ? std::move(runner) : ClosingBackupRunner([](bool) { return admin::RunBackupDialog(false, false); });
    return old;
}

dlgClosing::dlgClosing(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgClosing"));
    setWindowTitle(u("期末结账"));
    setModal(true);
    // Read once, here: it decides for the wizard's whole life whether the password page or the
    // year-end page is the last one.
    if (Db* db = db::CurrentDb())
        m_lastPeriod = IsLastPeriod(*db);
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    auto* start = new QWidget(m_pages);
    start->setObjectName(QStringLiteral("pageStart"));
    auto* startLayout = new QVBoxLayout(start);
    startLayout->addWidget(WrappedLabel(
        u("为了总结某一会计期间（年度或月度）的经营活动情况，必须定期进行结账，结账就是把一定时期内发生的经济业务在全部登记入账的基础上，将各种账簿记录结出“本期发生额”和“期末余额”，从而根据账簿记录编制会计报表。"),
        start));
    startLayout->addWidget(WrappedLabel(
        u("在结账之前，应先检查本期发生的各种经济业务是否都已经编制记账凭证并登记入账。对各种成本费用类账户，也应当在结账前对余额进行结转，并登记入账。"),
        start));
    startLayout->addStretch();
    m_pages->addWidget(start);

    auto* password = new QWidget(m_pages);
    password->setObjectName(QStringLiteral("pagePerodicEnd"));
    auto* passwordLayout = new QVBoxLayout(password);
    passwordLayout->addWidget(WrappedLabel(
        u("结账之后不能再输入新的记账凭证，所有的账务资料都无法再修改，所以结账操作一定要慎重，最好在结账之前对数据制作备份。为了慎重起见，请在下面的方框中输入你的用户口令。"),
        password));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u("用户密码："), password));
    m_password = new QLineEdit(password);
    m_password->setObjectName(QStringLiteral("txtPwd"));
    m_password->setEchoMode(QLineEdit::Password);
    row->addWidget(m_password);
    passwordLayout->addLayout(row);
    // Hidden until the introduction finds an ordinary period. During the close the same label
    // shows the stage texts.
    m_periodPrompt = WrappedLabel(u("按完成按钮开始结账。"), password);
    m_periodPrompt->setObjectName(QStringLiteral("lblStartPerodicEnd"));
    m_periodPrompt->hide();
    passwordLayout->addWidget(m_periodPrompt);
    passwordLayout->addStretch();
    m_pages->addWidget(password);

    auto* yearEnd = new QWidget(m_pages);
    yearEnd->setObjectName(QStringLiteral("pageYearEnd"));
    auto* yearLayout = new QVBoxLayout(yearEnd);
    yearLayout->addWidget(WrappedLabel(
        u("现在会计期间已到了年末，系统将要执行年末结账，如果你不对账套数据进行备份，本年内的所有凭证资料将全部被删除，并且无法再恢复。"),
        yearEnd));
    yearLayout->addWidget(WrappedLabel(
        u("年末结账完成后，系统还会在原账套的存放目录下产生一个当前年度账套的副本。（例如：20XX年度账套名称为Sample.AIS，则副本为Sample.AXX）"),
        yearEnd));
    m_yearPrompt = WrappedLabel(u("按完成按钮开始结账。"), yearEnd);
    m_yearPrompt->setObjectName(QStringLiteral("lblStartYearEnd"));
    yearLayout->addWidget(m_yearPrompt);
    yearLayout->addStretch();
    m_pages->addWidget(yearEnd);

    // Outside the stacked pages, so both closes can use the same bar.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->hide();
    layout->addWidget(m_progress);

    const OkCancelButtons buttons = AddOkCancelRow(layout, this, u("前进 >"));
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    connect(m_ok, &QPushButton::clicked, this, &dlgClosing::forward);
    connect(m_cancel, &QPushButton::clicked, this, &dlgClosing::cancel);
    resize(520, 320);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

int dlgClosing::page() const {
    return m_pages->currentIndex();
}

// The callbacks keep pointers to this wizard and its label, so they must not outlive it. They read
// m_cancelRequested afresh at each poll, and processEvents is what lets the click that sets it
// arrive during the run.
RunFeedback dlgClosing::feedback(QLabel* label) {
    RunFeedback f;
    f.cancelRequested = [this] { return m_cancelRequested; };
    f.progress = [this](int value, int maximum) {
        m_progress->show();
        // A range of 0 to 0 would turn the bar into Qt's busy indicator, so an empty job gets 0 to
        // 1.
        m_progress->setRange(0, std::max(1, maximum));
        m_progress->setValue(std::min(value, maximum));
        QApplication::processEvents();
    };
    f.status = [label](const QString& text) {
        label->show();
        label->setText(text);
        QApplication::processEvents();
    };
    return f;
}

void dlgClosing::forward() {
    switch (page()) {
    case 0:
        introDone();
        break;
    case 1:
        passwordDone();
        break;
    default:
        yearEndDone();
        break;
    }
}

// Refuses while an account of groups 500 to 599 still has a closing balance in the current period,
// if the group's rule applies. A refusal leaves the wizard on this page, so the user can cancel,
// clear the balances and start again.
void dlgClosing::introDone() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    if (db::GroupControlApplies(*db, db::kFlagClosePnl)) {
        // The group asks for profit-and-loss accounts without balance, while
        // its template is in use.
        auto left = db->scalar(
            "SELECT EXISTS (SELECT 1 FROM GLAcct a JOIN GLBal b ON a.FAcctID = b.FAcctID WHERE IFNULL(b.FEndBal, 0) <> 0 "
            "AND b.FPeriod = (SELECT FCurrPeriod FROM GLPref) AND a.FGroup >= 500 AND a.FGroup < 600)");
        if (left && left->toInt() != 0) {
            common::ShowInfo(u("集团应用要求结账时损益类科目余额为零,请先结转损益。"));
            // 4 is the log state of a refused run, as in EndRun.
            db::WriteLog(*db, QStringLiteral("D003001"), 4);
            return;
        }
        ClearCurrentError();
    }
    // In an ordinary period the password page is the last one, so its button already reads 完成. At
    // the year's end that caption waits for the third page.
    if (!m_lastPeriod) {
        m_periodPrompt->show();
        m_ok->setText(u("完成"));
    }
    m_pages->setCurrentIndex(1);
    m_password->setFocus();
}

// A wrong password keeps the page and selects the text for retyping. With the right one, the last
// period only moves on to the year-end page, while another period is closed from here.
void dlgClosing::passwordDone() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    if (!CheckUserPassword(*db, m_password->text())) {
        common::ShowInfo(u("密码输入错误。"));
        m_password->setFocus();
        m_password->selectAll();
        return;
    }
    if (m_lastPeriod) {
        m_pages->setCurrentIndex(2);
        m_ok->setText(u("完成"));
        m_ok->setFocus();
        return;
    }
    // Stays disabled to the end of the wizard. It prevents a second start and also makes cancel()
    // ask before it closes.
    m_ok->setEnabled(false);
    m_password->setEnabled(false);
    if (HasUnpostedVouchers(*db)) {
        common::ShowInfo(u("本期还有未过账的凭证，不能结账。"));
        db::WriteLog(*db, QStringLiteral("F005004"), 4);
        accept();
        return;
    }
    // The backup comes after the close's checks and questions (a close
    // refused there needs none), before anything is written.
    const bool compulsory = db::GetOption(QStringLiteral("PeriodEndBack")).toBool();
    // Set from inside the callback, because the outcome of ClosePeriod alone does not tell that
    // the missing backup stopped it.
    bool backupMissing = false;
    auto backup = [&] {
        const bool made = backupRunner()(compulsory);
        QApplication::processEvents();
        // The compulsory backup not made: the close does not run and only
        // 取消 is left.
        backupMissing = compulsory && !made;
        // Only a compulsory backup that was not made gives false; a voluntary one that was
        // declined lets the close go on.
        return !backupMissing;
    };
    m_running = true;
    const RunOutcome outcome = ClosePeriod(*db, feedback(m_periodPrompt), backup);
    m_running = false;
    // The wizard stays open with 完成 disabled. If the user has already confirmed the interruption,
    // cancel() left the closing to this method, so it goes on to accept().
    if (backupMissing && !m_cancelRequested)
        return;
    if (outcome == RunOutcome::Done)
        TellCurrentPeriod(*db, u("结账完成"), m_progress);
    accept();
}

// The checks run from cheap to lasting: unposted vouchers, then the cashier, then the copy of the
// account set, and the close itself last. The first two refusals close the wizard.
void dlgClosing::yearEndDone() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    if (HasUnpostedVouchers(*db)) {
        common::ShowInfo(u("本期还有未过账的凭证，不能结账。"));
        db::WriteLog(*db, QStringLiteral("F005004"), 4);
        accept();
        return;
    }
    // The cashier must have closed up to the year's last day.
    const QDate started = PrefColumn(*db, "FBankStatement").toDate();
    const int year = int(PrefColumn(*db, "FCurrYear").toInt());
    // The cashier is tested only if the bank check is on and its start date is valid, not in a
    // later year and not in a later period than the current one.
    if (PrefColumn(*db, "FBankCheck").toBool() && started.isValid() && started.year() <= year &&
        PrefColumn(*db, "FCurrPeriod").toInt() >= db::PeriodOfDate(*db, started)) {
        // The three counts are added up; a set without a single cashier line has nothing to close
        // and passes.
        auto lines = Count(*db,
                           "SELECT (SELECT COUNT(FDate) FROM TRBankJnl) + (SELECT COUNT(FDate) FROM TRCashJnl) + (SELECT "
                           "COUNT(FDate) FROM TRBankChkNote)");
        const QDate closed = PrefColumn(*db, "FTRClosedDate").toDate();
        const int periods = int(PrefColumn(*db, "FPeriodsPerYear").toInt());
        // Closed up to the last day of the year or beyond it: a cashier that
        // has gone on into the new year has closed the old one.
        const QDate yearEnd = db::PeriodDate(*db, year, periods, db::kPeriodEnd);
        // With a year ending on 31 December, a closed date of 30 November is refused, while 31
        // December or 31 January passes. A closed date or year end that is not valid is refused as
        // well.
        if (lines && *lines > 0 && (!closed.isValid() || !yearEnd.isValid() || closed < yearEnd)) {
            common::ShowMessageBox(u("在进行年结之前必须对出纳系统进行年结轧账！"), common::MsgStyle::Exclamation,
                                   u("信息提示"));
            accept();
            return;
        }
        ClearCurrentError();
    }
    // Fills m_archivePath, which CloseYear needs. A true result ends the step before 完成 is
    // disabled, so the user can press it again.
    if (CopyAccountSetForYearEnd(*db, db->path(), &m_archivePath))
        return;
    m_ok->setEnabled(false);
    // The backup after the year-end's checks and questions.
    auto backup = [] {
        // The runner's answer is not used: at the year's end the backup is voluntary, and
        // declining it does not stop the close.
        backupRunner()(false);
        QApplication::processEvents();
        return true;
    };
    m_running = true;
    const RunOutcome outcome = CloseYear(*db, m_archivePath, feedback(m_yearPrompt), backup);
    m_running = false;
    if (outcome == RunOutcome::Done)
        TellCurrentPeriod(*db, u("年末结账完成"), m_progress);
    accept();
}

// Asks first if a run is under way or 完成 is disabled, and otherwise closes at once. The click is
// handled inside the run's own processEvents call, so the run stands still while the question is
// open.
void dlgClosing::cancel() {
    if (m_running || !m_ok->isEnabled()) {
        if (!common::AskYesNo(u("是否中断结账过程？"), 0))
            return;
        m_cancelRequested = true;
        // A run under way stops at its next test and rolls back; the wizard
        // closes when it returns.
        if (m_running)
            return;
    }
    // The base class is named on purpose: the wizard's own reject() calls cancel() and would never
    // end.
    QDialog::reject();
}

void dlgClosing::reject() {
    // Esc and the close box act as 取消.
    if (m_cancel->isEnabled())
        cancel();
}

void dlgClosing::closeEvent(QCloseEvent* event) {
    // Ignored so that Qt does not close the window by itself; whether it closes is left to
    // cancel().
    event->ignore();
    reject();
}

// accept() and QDialog::reject() both end here, so the status bar is refreshed whichever way the
// wizard closes.
void dlgClosing::done(int result) {
    QDialog::done(result);
    common::Ui().refreshSessionStatus();
}

void OpenPeriodClosing() {
    if (!admin::HasAccess(0, 2, 2, true))
        return;
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // The year-end conditions are tested before the other windows are closed, so a refusal leaves
    // the user's work open.
    if (IsLastPeriod(*db)) {
        QString registerPath;
        if (!admin::GetManagerDbLocation(registerPath)) {
            common::ShowInfo(u("账套管理数据设置不正确，请先进行账套管理数据维护再年结。"));
            return;
        }
        if (RefuseArchiveYearEnd(*db, admin::CurrentAccountSetPath()))
            return;
    }
    // False means that the windows were not all closed; the wizard then does not start.
    if (!admin::Shell().closeOtherWindows(true))
        return;
    dlgClosing dialog(QApplication::activeWindow());
    dialog.exec();
}

}  // namespace qb::period
