#pragma once
// frmNoAcctRight "无权限科目": the accounts a user may not use, listed when a
// multi-column ledger cannot open because of them.  The ledger adds one line
// per account and shows the window modally when it added any.

#include "platform/qt_fwd.h"

#include <QDialog>
#include <QString>
#include <vector>

namespace qb::admin {

class frmNoAcctRight : public QDialog {
    Q_OBJECT
public:
    explicit frmNoAcctRight(QWidget* parent = nullptr);

    // One line: the code padded with blanks to 17 characters, then the name.
    void addAccount(const QString& code, const QString& name);
    int accountCount() const;

    QListWidget* lstbxAcct() const { return m_list; }
    QPushButton* cmdExit() const { return m_exit; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QListWidget* m_list = nullptr;
    QPushButton* m_exit = nullptr;
};

struct AccountLine {
    QString code;
    QString name;
};
// Shows the window modally with the given accounts; nothing when the list is
// empty.  True when it was shown.
bool ShowAccountsWithoutRight(const std::vector<AccountLine>& accounts, QWidget* parent);

}  // namespace qb::admin
