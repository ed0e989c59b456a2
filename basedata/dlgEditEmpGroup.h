#pragma once
// The single-name editor: one name box under a label, shown modally by a
// list that sets the tag (what is edited and how), the caption, the label,
// the button captions and, for a rename, the name and the row.  Tags:
// "ICStock_Add" adds inventory locations one after another (the box is
// emptied after each); "ICStock_Update" renames the location `rowId`.
// A blank name or one another location has is refused.  The employees'
// code lists work the same way: "EmpGroup_Add" / "EmpGroup_Update"
// (categories), "Degree_Add" / "Degree_Update" (education degrees),
// "Duty_Add" / "Duty_Update" (duties); after an add `rowId` is the number
// of the row added last.  The contract types: "CtType_Add" adds types one
// after another, "CtType_Update" changes the type `rowId`; both need the
// account row (showAccountRow), whose code must be a chart account (F7 or
// the look-up button picks one), and OK is enabled only while a name is
// typed.

#include "platform/qt_fwd.h"
#include "platform/sql/db.h"

#include <QDialog>
#include <cstdint>

namespace qb::basedata {

class dlgEditEmpGroup : public QDialog {
    Q_OBJECT
public:
    explicit dlgEditEmpGroup(Db& db, QWidget* parent = nullptr);

    QString tag;
    std::int64_t rowId = 0;
    // True once something was written (the caller reads its list again).
    bool changed() const { return m_changed; }
    // 确定 / 增加: true when the name was stored.
    bool ok();

    // The account row of the contract-type modes (hidden until asked for).
    void showAccountRow(const QString& caption);
    // F7 / btnLookAcct: the account picker on the box's code.
    void lookUpAccount();

    QLabel* Label1 = nullptr;
    QLineEdit* txtGroupName = nullptr;
    QLabel* lblAcct = nullptr;
    QLineEdit* txtAcctID = nullptr;
    QPushButton* btnLookAcct = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool saveContractType();

    Db& m_db;
    bool m_changed = false;
};

}  // namespace qb::basedata
