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
// of the row added last.

#include "platform/sql/db.h"

#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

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

    QLabel* Label1 = nullptr;
    QLineEdit* txtGroupName = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    Db& m_db;
    bool m_changed = false;
};

}  // namespace qb::basedata
