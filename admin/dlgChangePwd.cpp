/*
 * Lets the logged-on user replace his password and keeps the session and the operation log in step
 * with the result. The constructor logs the start; onOk passes the three boxes to ChangePassword
 * and acts on its outcome, and Changed is the one outcome that closes the dialog as accepted.
 * After the others it stays open for another try. OfferPasswordChange relies on that: an accepted
 * dialog means a changed password.
 */
#include "admin/dlgChangePwd.h"

#include "admin/manager_db.h"
#include "admin/password.h"
#include "admin/users_groups.h"
#include "common/app_session.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/widget_helpers.h"
#include "db/current_db.h"
#include "db/oplog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::admin {

namespace {
const QString kFunction = QStringLiteral("D002001");

// With no account set open there is no log to write to, and the call does nothing.
void log(int state) {
    if (Db* db = db::CurrentDb())
        db::WriteLog(*db, kFunction, state);
}

// maxBytes > 0: the box stops at that many GBK bytes, the part of a
// password that its digest takes, so no typed character is silently left
// out of it.
QLineEdit* passwordBox(QWidget* parent, const char* name, int maxBytes) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setEchoMode(QLineEdit::Password);
    if (maxBytes > 0)
        common::LimitToBytes(box, maxBytes);
    return box;
}
}  // namespace

dlgChangePwd::dlgChangePwd(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgChangePwd"));
    setWindowTitle(QStringLiteral("修改密码"));
    m_lblUser = new QLabel(common::CurrentSession.userName, this);
    m_lblUser->setObjectName(QStringLiteral("lblUser"));
    // The 0 leaves the old password without a length limit; the two boxes for the new one stop at
    // 16 bytes, so 8 Chinese characters of two GBK bytes each fill them.
    m_old = passwordBox(this, "txtOldPwd", 0);
    m_new = passwordBox(this, "txtNewPwd", 16);
    m_verify = passwordBox(this, "txtVerifyPwd", 16);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), m_lblUser);
    form->addRow(QStringLiteral("旧密码："), m_old);
    form->addRow(QStringLiteral("新密码："), m_new);
    form->addRow(QStringLiteral("确认新密码："), m_verify);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &dlgChangePwd::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &dlgChangePwd::onCancel);
    common::PrepareForm(this, 818);
    log(db::LogState::Started);
}

void dlgChangePwd::onOk() {
    Db* db = db::CurrentDb();
    QByteArray digest;
    // With no set open there is no user to check against, and the outcome is taken as
    // WrongOldPassword without calling ChangePassword.
    const PasswordChange outcome =
        db ? ChangePassword(*db, ManagerDb(), common::CurrentSession.userName, m_old->text(), m_new->text(),
                            m_verify->text(), &digest)
           : PasswordChange::WrongOldPassword;
    switch (outcome) {
    case PasswordChange::Changed:
        // The session keeps the digest of the password in use. OfferPasswordChange tests this
        // copy, so with the old digest left here it would still judge by the former password.
        common::CurrentSession.FbinPWD = digest;
        log(db::LogState::Succeeded);
        accept();
        return;
    // A slip in typing is not logged as a failure; the wrong old password and the failed change
    // below are.
    case PasswordChange::Mismatch:
        common::ShowInfo(QStringLiteral("请确认新密码输入是否正确。"));
        m_new->setFocus();
        return;
    case PasswordChange::WrongOldPassword:
        common::ShowInfo(QStringLiteral("输入的旧密码不对，请重新输入。"));
        log(db::LogState::Failed);
        m_old->setFocus();
        return;
    case PasswordChange::Failed:
        // Nothing was changed (a locked file, a digest that could not be
        // made): say so, not that the old password was wrong.
        common::ReportError(QStringLiteral("修改密码时发生错误，密码没有改变。"));
        log(db::LogState::Failed);
        return;
    }
}

void dlgChangePwd::onCancel() {
    log(db::LogState::Cancelled);
    reject();
}

// An empty password is recognised by verifying the empty text against the session's digest, not by
// looking for an empty digest. False covers several cases: no open set, a password already
// present, the question declined, or the dialog left without a change.
bool OfferPasswordChange(QWidget* parent) {
    if (!db::CurrentDb() || !VerifyPassword(common::CurrentSession.FbinPWD, QString()))
        return false;
    if (!common::AskYesNo(QStringLiteral("您的登录密码为空，其他人可以用您的名义登录。") +
                              QStringLiteral("\r\n\r\n是否现在修改密码？"),
                          -1))
        return false;
    dlgChangePwd dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace qb::admin
