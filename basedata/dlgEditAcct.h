#pragma once
// The account editor (caption "新增科目" / "修改科目"): code, name, helper
// code, group, direction, item classes, currency, quantities and the
// journal, bank, inventory and open-item marks.  A new account takes the
// group of its parent (fixed) and its direction and marks as a proposal,
// once its code names an existing parent.  确定 stores through the rules of
// account_maintenance.h and logs "D003002" (new) or "D003003" (change).

#include "basedata/account_maintenance.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <vector>

namespace qb {
class Db;
}

namespace qb::basedata {

class dlgEditAcct : public QDialog {
    Q_OBJECT
public:
    explicit dlgEditAcct(Db& db, QWidget* parent = nullptr);

    // A new account whose code starts as `codeStart` (the selected account
    // of the list, to be completed).
    void setNew(const QString& codeStart);
    // The stored account `code`; false when it is gone.
    bool setExisting(const QString& code);
    // The code stored by 确定 ("" before).
    QString savedCode() const { return m_saved; }

    // The record the boxes hold.
    AccountRecord record() const;

    QLineEdit* txtAcctID = nullptr;
    QLineEdit* txtAcctName = nullptr;
    QLineEdit* txtHelperCode = nullptr;
    QComboBox* lstGroup = nullptr;
    QRadioButton* optDebit = nullptr;
    QRadioButton* optCredit = nullptr;
    QComboBox* lstCls = nullptr;      // 无, the classes, then 多核算项目
    QCheckBox* chkCustomer = nullptr; // several classes
    QCheckBox* chkDepartment = nullptr;
    QCheckBox* chkEmployee = nullptr;
    QComboBox* lstUserCls = nullptr;  // several classes: the user class
    QComboBox* lstCy = nullptr;       // 不核算, 所有币别, the currencies
    QCheckBox* chkRateAdj = nullptr;
    QCheckBox* chkQtyAux = nullptr;
    QLineEdit* txtUnit = nullptr;
    QCheckBox* chkTrans = nullptr;
    QCheckBox* chkJrnl = nullptr;
    QCheckBox* chkBank = nullptr;
    QCheckBox* chkInventory = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // 确定: true when the account was stored (the dialog then closes).
    bool ok();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(const AccountRecord& r);
    void proposeFromParent();
    void updateEnabled();
    void focusField(AccountField field);

    Db& m_db;
    QString m_oldCode;     // "" for a new account
    QString m_proposedFor; // the parent whose proposal the boxes hold
    QString m_saved;
    QWidget* m_multiBox = nullptr;
    int m_multiIndex = -1;  // the entry 多核算项目 of lstCls
    bool m_caretAtEnd = false;  // the code box's next focus keeps the start
};

// Shows the editor modally.  `code` empty: a new account starting as
// `codeStart`; otherwise that account.  The stored code, or "" when nothing
// was stored.
QString EditAccount(QWidget* parent, Db& db, const QString& code, const QString& codeStart = QString());

}  // namespace qb::basedata
