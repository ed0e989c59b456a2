#pragma once
// dlgChangePwd: the logged-on user changes his own password in the open
// account set.  The rule is ChangePassword (users_groups.h).

#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::admin {

class dlgChangePwd : public QDialog {
    Q_OBJECT
public:
    explicit dlgChangePwd(QWidget* parent = nullptr);

    QLabel* lblUser() const { return m_lblUser; }
    QLineEdit* txtOldPwd() const { return m_old; }
    QLineEdit* txtNewPwd() const { return m_new; }
    QLineEdit* txtVerifyPwd() const { return m_verify; }
    QPushButton* btnOK() const { return m_ok; }
    QPushButton* btnCancel() const { return m_cancel; }

private:
    void onOk();
    void onCancel();

    QLabel* m_lblUser = nullptr;
    QLineEdit* m_old = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_verify = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// After a logon to an open set: when the user's password is empty (a new
// user's, or the built-in user's), asks whether to set one now (Yes is the
// default) and shows the dialog on Yes.  True when the password was changed.
bool OfferPasswordChange(QWidget* parent);

}  // namespace qb::admin
