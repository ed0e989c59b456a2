/*
 * Takes a date, reverses the cashier closes made after it and shows the progress. The last closed
 * date, read at construction, caps the choice; finish() checks the date and then calls
 * ReverseCashierClose with two hooks. Those hooks process events, so cancel() can set m_interrupt
 * in the middle of a run, and m_running tells the handlers that one is under way.
 * OpenCashierReverseClose is the entry point and demands role 1.
 */
#include "cashier/dlgListAcctCopy.h"

#include "admin/rights.h"
#include "cashier/day_close.h"
#include "cashier/journal_helpers.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "platform/current_error.h"
#include "platform/entry_form/date_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

void infoBox(const QString& text) {
    common::ShowMessageBox(text, common::MsgStyle::Information, u("信息提示"));
}

}  // namespace

dlgListAcctCopy::dlgListAcctCopy(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgListAcctCopy"));
    setWindowTitle(u("出纳反轧账"));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    picTRUnclosing = new QWidget(this);
    picTRUnclosing->setObjectName(QStringLiteral("picTRUnclosing"));
    outer->addWidget(picTRUnclosing);
    auto* layout = new QVBoxLayout(picTRUnclosing);
    auto* text = new QLabel(u("利用“反轧账”功能可将指定日期以后（不包括指定日期）的所有出纳记账数据都恢复成扎账前的状态。"
                              "请慎重使用此功能，限制此功能只允许系统管理员使用。"),
                            picTRUnclosing);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u("反轧账到："), picTRUnclosing));
    txtDateBefore = new DateBox(picTRUnclosing);
    txtDateBefore->setObjectName(QStringLiteral("txtDateBefore"));
    row->addWidget(txtDateBefore);
    row->addStretch();
    layout->addLayout(row);
    lblStatus = new QLabel(u("按完成按钮开始反轧账。"), picTRUnclosing);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(lblStatus);
    Progress = new QProgressBar(picTRUnclosing);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->hide();
    layout->addWidget(Progress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnTROK = new QPushButton(u("完成"), picTRUnclosing);
    btnTROK->setObjectName(QStringLiteral("btnTROK"));
    btnTROK->setDefault(true);
    btnTRCancel = new QPushButton(u("取消"), picTRUnclosing);
    btnTRCancel->setObjectName(QStringLiteral("btnTRCancel"));
    buttons->addWidget(btnTROK);
    buttons->addWidget(btnTRCancel);
    layout->addLayout(buttons);

    auto closed = CashierClosedDate(db);
    // Without a valid closed date the box gets no upper limit, and dateChanged skips its
    // comparison because m_lastClosed stays invalid.
    if (closed && closed->isValid()) {
        m_lastClosed = *closed;
        txtDateBefore->setMaximum(m_lastClosed);
        txtDateBefore->setDate(m_lastClosed);
    } else {
        ClearCurrentError();
    }
    connect(txtDateBefore, &QLineEdit::editingFinished, this, &dlgListAcctCopy::dateChanged);
    connect(btnTROK, &QPushButton::clicked, this, [this] { finish(); });
    connect(btnTRCancel, &QPushButton::clicked, this, &dlgListAcctCopy::cancel);
    common::PrepareForm(this, common::FormFlags::Dialog);
    resize(442, 285);  // 6630 x 4275 twips
}

// Brings a date after the last close back to it. With 2024-03-31 as the last close, 2024-04-05
// becomes 2024-03-31 with a message, and 2024-03-31 itself passes. Text that is no date is left
// for finish() to refuse.
void dlgListAcctCopy::dateChanged() {
    const QDate date = txtDateBefore->readDate(txtDateBefore->text());
    if (date.isValid() && m_lastClosed.isValid() && date > m_lastClosed) {
        txtDateBefore->setDate(m_lastClosed);
        common::ShowInfo(u("反轧账指定日期不能大于上次轧账日期[") + m_lastClosed.toString(Qt::ISODate) + u("]"));
    }
}

bool dlgListAcctCopy::finish() {
    if (m_running)
        return false;
    // Applies the limit again for text that has not been through editingFinished. The box is read
    // after this call, so a corrected date is the one used.
    dateChanged();
    const QDate date = txtDateBefore->readDate(txtDateBefore->text());
    if (!date.isValid()) {
        txtDateBefore->setFocus();
        return false;
    }
    // Ends the dialog as rejected. A plain refusal further down returns false without it, so the
    // user can try another date.
    const auto fail = [this] {
        hide();
        infoBox(u(kReverseFailedText));
        done(QDialog::Rejected);
        return false;
    };
    auto check = CheckReverseClose(m_db, date);
    if (!check) {
        ClearCurrentError();
        return fail();
    }
    if (!check->message.isEmpty()) {
        common::ShowInfo(check->message);
        if (check->unreadable)
            return fail();
        return false;
    }
    // Must be set before the run, because the hooks process events and a second start or a close
    // request can arrive in the middle. m_interrupt is reset so that an earlier answer can't stop
    // this run.
    m_running = true;
    m_interrupt = false;
    btnTROK->setEnabled(false);
    Progress->show();
    CloseRunHooks hooks;
    hooks.progress = [this](int doneRows, int total) {
        // QProgressBar shows a busy indicator for a range of 0 to 0, so the maximum is at least 1.
        // With a total of 0 the range is 0 to 1 and the value 0.
        Progress->setRange(0, std::max(1, total));
        Progress->setValue(std::min(doneRows, total));
        QApplication::processEvents();
    };
    hooks.interrupted = [this] {
        // Events are processed before the flag is read, so a Cancel click already waiting, once
        // confirmed, counts in this call.
        QApplication::processEvents();
        return m_interrupt;
    };
    auto r = ReverseCashierClose(m_db, date, hooks);
    m_running = false;
    if (!r && r.error().code == kClosedDateWriteError) {
        // The refused date as a refused parameter write reports itself.
        common::ReportError(QString::fromUtf8(db::kSetPrefErrorText));
        common::ShowInfo(u(kReverseDateWriteFailedText));
    }
    // An error and a false result end the same way; a refused date write has shown its own
    // messages by then.
    if (!r || !*r) {
        ClearCurrentError();
        return fail();
    }
    infoBox(u(kReverseDoneText));
    done(QDialog::Accepted);
    return true;
}

// During a run this raises the flag at most and leaves the dialog open; the run learns of it at
// its next call of the interrupted hook.
void dlgListAcctCopy::cancel() {
    if (m_running) {
        // The run stops and rolls back on Yes.
        if (common::AskYesNo(u("是否中断反轧账？"), 1))
            m_interrupt = true;
        return;
    }
    QDialog::reject();
}

// Escape comes here, so it follows the same rule as the button. cancel() names QDialog::reject
// explicitly; a plain reject() there would call back into this method without end.
void dlgListAcctCopy::reject() {
    cancel();
}

void dlgListAcctCopy::closeEvent(QCloseEvent* event) {
    if (m_running) {
        event->ignore();
        cancel();
        return;
    }
    QDialog::closeEvent(event);
}

void dlgListAcctCopy::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString()) || common::HandleCalculatorKeys(this, event->key())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Does nothing without a current database. The role is tested before the dialog is built, so a
// refused user sees just the message.
void OpenCashierReverseClose() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    if (!admin::HasRole(1)) {
        common::ShowInfo(u(kReverseAdminOnlyText));
        return;
    }
    dlgListAcctCopy dialog(*db, QApplication::activeWindow());
    dialog.exec();
}

}  // namespace qb::cashier
