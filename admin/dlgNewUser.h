#pragma once
// dlgNewUser: the name, security code and group of a new user, or the new
// group of a user.  The caller reads the result after a confirmed showing.

#include "platform/qt_fwd.h"

#include <QDialog>

#include <functional>

namespace qb {
class Db;
}

namespace qb::admin {

class dlgNewUser : public QDialog {
    Q_OBJECT
public:
    enum class Mode { AddUser, Edit };
    // `selectedGroup`: the group of the node selected in the users window.
    dlgNewUser(Db& set, Mode mode, const QString& userName, int selectedGroup, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    QString userName() const;
    QString securityCode() const;
    QString groupText() const;
    int groupId() const;  // 0 when none was chosen

    QLineEdit* txtUserName() const { return m_name; }
    QLineEdit* txtPID() const { return m_pid; }
    QComboBox* lstUserGroup() const { return m_groups; }
    QPushButton* btnOK() const { return m_ok; }
    QPushButton* btnCancel() const { return m_cancel; }

private:
    void updateOk();
    void onOk();
    int firstOrdinaryGroup() const;

    Mode m_mode;
    int m_initialGroup = 0;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_pid = nullptr;
    QComboBox* m_groups = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The group of system administrators and the ordinary group a new user is
// proposed.
inline constexpr int kAdministratorsGroup = 0;
inline constexpr int kDefaultGroup = 1;

// Asks before `userName` is put into the administrators' group; No is the
// default.  True when confirmed.
bool ConfirmAdministrator(const QString& userName);

// Tests answer the dialog instead of showing it: the answerer fills it and
// clicks a button.  Returns the previous one.
using NewUserAnswerer = std::function<void(dlgNewUser&)>;
NewUserAnswerer SetNewUserAnswerer(NewUserAnswerer answerer);
// Shows the dialog modally (or hands it to the answerer); true when confirmed.
bool RunNewUserDialog(dlgNewUser& dialog);

}  // namespace qb::admin
