#pragma once
// dlgLogon: the logon dialog "系统登录".  It asks for the account-set file,
// the user and the password and verifies them (LogonAttempts); it does not
// open the set.  Shown by the start road (FirstLogon -1) and by
// ChangeOperator (the set box then holds the open set and is locked).
//
// Results: okTag() is "OK" after a verified user or a granted New; tag() is
// the verified user's name; verifiedUser() his row; the globals
// PendingAccountSetPath and NewAccountSetRequested (admin_globals.h).

#include "admin/logon.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::admin {

class dlgLogon : public QDialog {
    Q_OBJECT
public:
    explicit dlgLogon(QWidget* parent = nullptr);

    QString okTag() const { return m_okTag; }
    QString tag() const { return m_tag; }
    const VerifiedUser& verifiedUser() const { return m_attempts.user(); }
    // ChangeOperator disables the New button.
    void disableNew();
    // The box that asks a user for his password of a set being opened:
    // set and user shown and locked, no New; OK only takes the password,
    // which the caller checks.
    void askPasswordOf(const QString& path, const QString& userName);
    // The box that asks for an administrator of the manager database (the
    // new-set command of the File menu): no set, no New; OK verifies.
    void askManagerAdministrator();
    QString typedPassword() const { return m_typedPassword; }

    QLineEdit* txtAis() const { return m_txtAis; }
    QComboBox* txtUser() const { return m_txtUser; }
    QLineEdit* txtPassword() const { return m_txtPassword; }
    QPushButton* imgSelect() const { return m_imgSelect; }
    QPushButton* imgNew() const { return m_imgNew; }
    QPushButton* imgOK() const { return m_imgOK; }
    QPushButton* imgCancel() const { return m_imgCancel; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void lockAisBox();
    void fillUserList();
    void onSelect();
    void onOk();
    void onNew();
    void onCancel();

    QLabel* m_lblAccount = nullptr;
    QLineEdit* m_txtAis = nullptr;
    QComboBox* m_txtUser = nullptr;
    QLineEdit* m_txtPassword = nullptr;
    QPushButton* m_imgSelect = nullptr;
    QPushButton* m_imgNew = nullptr;
    QPushButton* m_imgOK = nullptr;
    QPushButton* m_imgCancel = nullptr;
    LogonAttempts m_attempts;
    QString m_okTag;
    QString m_tag;
    bool m_registerKnown = false;
    enum class Mode { Logon, SetPassword, ManagerAdministrator };
    Mode m_mode = Mode::Logon;
    QString m_typedPassword;
};

// The command "更换操作员(&U)...": another user takes over the open set.
// CurrentSession changes only when every check has passed.
void ChangeOperator();

// The checks and changes of a change of operator once the dialog has
// verified `user` on the open set.  True when the user now works.
bool ApplyOperatorChange(const VerifiedUser& user);

}  // namespace qb::admin
