/*
 * Runs the cashier's close as a two-page wizard: a reminder, then the close date, the period-end
 * and year-end boxes and the password. The constructor reads m_state once, and the rule functions
 * use it to decide which date and boxes are allowed; the handlers write their answers back into
 * the widgets. finish checks the password, settles the date, asks CheckCashierClose, and then
 * closes the journals directly or goes through runPeriodEnd. During a period-end run m_running
 * bars a second start and turns cancelling into a request kept in m_interrupt.
 */
#include "cashier/dlgTRClose.h"

#include "admin/password.h"
#include "admin/rights.h"
#include "cashier/journal_helpers.h"
#include "cashier/window_launch.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "common/wizard_frame.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/entry_form/date_box.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The wrapping label of the program's wizards.
constexpr auto wrapped = &common::WizardFrame::wrappedLabel;

QPointer<dlgTRClose>& openDialog() {
    static QPointer<dlgTRClose> d;
    return d;
}

void warn(const QString& text) {
    common::ShowMessageBox(text, common::MsgStyle::Exclamation, u("信息提示"));
}

// A close that failed: a refused close date as a refused parameter write
// reports itself, then the close's own words; the marks in theirs (also
// inside a period-end close, whose marks are the plain close's); anything
// else of a period-end close in one message.
void reportCloseFailure(const Error& e, bool periodEnd) {
    // Only the error code and the kind of close decide. A date write error reads the same for both
    // kinds; a plain close uses the marks text for every other code.
    if (e.code == kClosedDateWriteError) {
        common::ReportError(QString::fromUtf8(db::kSetPrefErrorText));
        common::ShowInfo(u(kClosedDateWriteFailedText));
    } else if (e.code == kClosingMarksWriteError || !periodEnd) {
        common::ReportError(u(kClosingMarksFailedText));
    } else {
        common::ReportError(u(kClosePeriodFailedText));
    }
    // The failure has been reported, so it must not linger as the current error for a later
    // message to show.
    ClearCurrentError();
}

}  // namespace

dlgTRClose::dlgTRClose(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgTRClose"));
    setWindowTitle(u("出纳轧账"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    pages = new QStackedWidget(this);
    layout->addWidget(pages);

    auto* start = new QWidget(pages);
    start->setObjectName(QStringLiteral("pageStart"));
    auto* startLayout = new QVBoxLayout(start);
    startLayout->addWidget(wrapped(u("在出纳系统轧账之前，应先检查本期发生的各种出纳业务是否都已经正确输入。"), start));
    startLayout->addStretch();
    pages->addWidget(start);

    auto* page = new QWidget(pages);
    page->setObjectName(QStringLiteral("pagePerodicEnd"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(wrapped(u("出纳轧账之后，不能再输入轧账日期以前的出纳业务资料，所有的出纳业务资料都无法再修改。"
                                    "为了慎重起见，请在下面的方框中输入你的用户口令和轧账日期。"),
                                  page));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(u("轧账日期："), page), 0, 0);
    txtDateNow = new DateBox(page);
    txtDateNow->setObjectName(QStringLiteral("txtDateNow"));
    grid->addWidget(txtDateNow, 0, 1);
    chkMonthEnd = new QCheckBox(u("期末轧账"), page);
    chkMonthEnd->setObjectName(QStringLiteral("chkMonthEnd"));
    grid->addWidget(chkMonthEnd, 0, 2);
    chkYearEnd = new QCheckBox(u("年末轧账"), page);
    chkYearEnd->setObjectName(QStringLiteral("chkYearEnd"));
    grid->addWidget(chkYearEnd, 0, 3);
    grid->addWidget(new QLabel(u("用户口令："), page), 1, 0);
    txtPwd = new QLineEdit(page);
    txtPwd->setObjectName(QStringLiteral("txtPwd"));
    txtPwd->setEchoMode(QLineEdit::Password);
    grid->addWidget(txtPwd, 1, 1);
    pageLayout->addLayout(grid);
    lblStartPerodicEnd = wrapped(u("按完成按钮开始轧账。"), page);
    lblStartPerodicEnd->setObjectName(QStringLiteral("lblStartPerodicEnd"));
    pageLayout->addWidget(lblStartPerodicEnd);
    pageLayout->addStretch();
    pages->addWidget(page);

    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->hide();
    layout->addWidget(Progress);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(u("前进 >"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(u("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &dlgTRClose::forward);
    connect(btnCancel, &QPushButton::clicked, this, &dlgTRClose::cancel);

    auto state = ReadCloseState(db);
    if (state)
        m_state = *state;
    else
        ClearCurrentError();
    // Without a valid first date the box gets no lower limit. Where there is one, it is set before
    // the starting date.
    const QDate first = FirstCloseDate(m_state);
    if (first.isValid())
        txtDateNow->setMinimum(first);
    txtDateNow->setDate(StartCloseDate(m_state, QDate::currentDate()));
    chkMonthEnd->setChecked(false);
    connect(txtDateNow, &QLineEdit::editingFinished, this, &dlgTRClose::dateChanged);
    // clicked comes from the user and not from setChecked, so the handlers can correct the boxes
    // without calling themselves.
    connect(chkMonthEnd, &QCheckBox::clicked, this, &dlgTRClose::monthEndClicked);
    connect(chkYearEnd, &QCheckBox::clicked, this, &dlgTRClose::yearEndClicked);
    // The starting date was set by code, which does not finish an edit; this call puts it through
    // the rules and gives m_appliedDate its first value.
    dateChanged();
    common::PrepareForm(this, common::FormFlags::Dialog);
    resize(520, 300);
}

void dlgTRClose::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events can come more than once in a dialog's life, but the balance rows need preparing
    // only at the first.
    if (m_activated)
        return;
    m_activated = true;
    auto any = HasBankJournalBalances(m_db);
    // Rows are made only when the query worked and found none. A failure of either step is cleared
    // and the dialog opens all the same.
    if (any && !*any) {
        if (auto r = InitJournalBalanceRows(m_db); !r)
            ClearCurrentError();
    } else if (!any) {
        ClearCurrentError();
    }
    btnOK->setFocus();
}

// The notice can take the focus from the date box, which then reports editingFinished again;
// m_inRules stops that second pass. An unreadable date leaves the boxes and m_appliedDate as they
// were.
void dlgTRClose::dateChanged() {
    if (m_inRules)
        return;
    m_inRules = true;
    QDate date = txtDateNow->readDate(txtDateNow->text());
    if (date.isValid()) {
        const CloseOptions o = CloseDateRules(m_db, m_state, date);
        if (o.date != date)
            txtDateNow->setDate(o.date);
        chkMonthEnd->setChecked(o.monthEnd);
        chkYearEnd->setVisible(o.yearEndShown);
        chkYearEnd->setChecked(o.yearEnd);
        // Keeps the date after correction, not as typed, so that finish can tell whether the text
        // has changed since the rules last ran.
        m_appliedDate = o.date;
        if (!o.notice.isEmpty())
            common::ShowInfo(o.notice);
    }
    m_inRules = false;
}

// The box has already flipped when clicked arrives, so isChecked is the state the user wants, and
// the rule's answer replaces it. A hidden year-end box counts as off even if checked.
void dlgTRClose::monthEndClicked() {
    const QDate date = txtDateNow->readDate(txtDateNow->text());
    chkMonthEnd->setChecked(
        MonthEndAfterClick(m_db, m_state, date, chkMonthEnd->isChecked(), chkYearEnd->isVisible() && chkYearEnd->isChecked()));
}

void dlgTRClose::yearEndClicked() {
    const QDate date = txtDateNow->readDate(txtDateNow->text());
    QString notice;
    const bool on = YearEndAfterClick(m_state, date, chkYearEnd->isChecked(), &notice);
    chkYearEnd->setChecked(on);
    if (!notice.isEmpty())
        common::ShowInfo(notice);
    // A year end is also a period end, so accepting it checks the other box as well.
    if (on)
        chkMonthEnd->setChecked(true);
}

// The first press only turns the page and renames the button; from then on a press starts the
// close, and the dialog is accepted only if that succeeds.
void dlgTRClose::forward() {
    if (pages->currentIndex() == 0) {
        pages->setCurrentIndex(1);
        lblStartPerodicEnd->show();
        btnOK->setText(u("完成"));
        txtPwd->setFocus();
        return;
    }
    if (finish())
        accept();
}

bool dlgTRClose::finish() {
    if (m_running)
        return false;
    if (!admin::CheckUserPassword(m_db, txtPwd->text())) {
        common::ShowInfo(u("口令输入错误。"));
        txtPwd->setFocus();
        txtPwd->selectAll();
        return false;
    }
    // A date typed but not yet put through the rules gets them now. It is read again below because
    // they may have moved it.
    if (txtDateNow->readDate(txtDateNow->text()) != m_appliedDate)
        dateChanged();
    const QDate date = txtDateNow->readDate(txtDateNow->text());
    const bool yearEnd = chkYearEnd->isVisible() && chkYearEnd->isChecked();
    auto check = CheckCashierClose(m_db, m_state, date, chkMonthEnd->isChecked(), yearEnd);
    if (!check) {
        common::ShowCurrentError();
        return false;
    }
    if (check->outcome != CloseCheck::Outcome::Go) {
        if (check->warning)
            warn(check->message);
        else
            common::ShowInfo(check->message);
        if (check->outcome == CloseCheck::Outcome::Reset) {
            txtDateNow->setMinimum(FirstCloseDate(m_state));
        }
        return false;
    }
    bool closed = false;
    // Only the period end has the question, the progress bar and the interruption; the plain close
    // is a single call.
    if (check->periodEnd) {
        closed = runPeriodEnd(date);
    } else {
        auto r = CloseJournals(m_db, date);
        if (!r)
            reportCloseFailure(r.error(), false);
        closed = r.ok();
    }
    if (closed)
        common::ShowInfo(u("轧账到") + date.toString(Qt::ISODate) + u("成功。"));
    return closed;
}

// Returns true only for a completed run. The flag is cleared first, so a request left from an
// earlier run can't stop this one.
bool dlgTRClose::runPeriodEnd(const QDate& date) {
    db::WriteLog(m_db, QString::fromLatin1(kCloseLogId), 1);
    m_interrupt = false;
    if (ClosePeriodBeforeCurrent(m_db, m_state, date) && !common::AskYesNo(u(kClosePeriodQuestion), 0))
        return false;
    // Raised before the run because the hooks process events, and a click on 取消 or the close box
    // can arrive in the middle of it.
    m_running = true;
    btnOK->setEnabled(false);
    common::BeginWait();
    CloseRunHooks hooks;
    hooks.status = [this](const QString& text) {
        lblStartPerodicEnd->setText(text);
        QApplication::processEvents();
    };
    hooks.progress = [this](int done, int total) {
        Progress->show();
        // A range of 0 to 0 would turn the bar into a busy indicator, so total 0 becomes 0 to 1.
        // The value is capped too: 5 of 4 shows as 4.
        Progress->setRange(0, std::max(1, total));
        Progress->setValue(std::min(done, total));
        QApplication::processEvents();
    };
    hooks.interrupted = [this] {
        // Handles waiting clicks before the flag is read, so an interruption just confirmed counts
        // at this very check.
        QApplication::processEvents();
        return m_interrupt;
    };
    auto r = ClosePeriodEnd(m_db, date, hooks);
    common::EndWait();
    Progress->hide();
    // Lowered before a failure is reported, so the dialog can be closed normally again.
    m_running = false;
    btnOK->setEnabled(true);
    if (!r)
        reportCloseFailure(r.error(), true);
    // The call can work and still return false; that and an error both count as not done and are
    // logged as 2.
    const bool done = r && *r;
    db::WriteLog(m_db, QString::fromLatin1(kCloseLogId), done ? 3 : 2);
    // The status hook wrote over the prompt, which is needed again for another try.
    if (!done)
        lblStartPerodicEnd->setText(u("按完成按钮开始轧账。"));
    return done;
}

// During a run this only records the request; the window stays until the run sees it through the
// interrupted hook and ends.
void dlgTRClose::cancel() {
    if (m_running) {
        if (common::AskYesNo(u("是否中断结账过程？"), 0))
            m_interrupt = true;
        return;
    }
    // Must name the base class: the override below calls cancel, and a plain reject() would
    // recurse without end.
    QDialog::reject();
}

// Escape reaches the dialog through reject, so it gets the same question as the button.
void dlgTRClose::reject() {
    cancel();
}

// Ignoring the event keeps the dialog alive while the run still uses its widgets.
void dlgTRClose::closeEvent(QCloseEvent* event) {
    if (m_running) {
        event->ignore();
        cancel();
        return;
    }
    QDialog::closeEvent(event);
}

void dlgTRClose::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString()) || common::HandleCalculatorKeys(this, event->key())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void OpenCashierClose() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(4, 0, 512, true))
        return;
    if (openDialog()) {
        openDialog()->raise();
        openDialog()->activateWindow();
        return;
    }
    if (!CashierEnabledOrSay(*db))
        return;
    db::WriteLog(*db, QString::fromLatin1(kCloseLauncherLogId), 1);
    dlgTRClose dialog(*db, QApplication::activeWindow());
    // Set before exec, which returns only after the dialog is finished; a launch in the meantime
    // then finds it and raises it.
    openDialog() = &dialog;
    const int result = dialog.exec();
    db::WriteLog(*db, QString::fromLatin1(kCloseLauncherLogId), result == QDialog::Accepted ? 3 : 2);
}

}  // namespace qb::cashier
