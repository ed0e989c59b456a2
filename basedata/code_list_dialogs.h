#pragma once
// The modal lists of the employees' code lists: categories
// (dlgListEmpGroup), education degrees (dlgListDegree) and duties
// (dlgListDuty).  Each shows the rows (number, name); 增加 and 修改 go
// through the single-name editor dlgEditEmpGroup (tags "EmpGroup_Add",
// "Degree_Update", ...), 删除 asks and refuses a row an employee names.
// Changes need the right "基础资料".

#include "basedata/code_lists.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::basedata {

class CodeListDialog : public QDialog {
    Q_OBJECT
public:
    CodeListDialog(Db& db, CodeList list, QWidget* parent);

    void addRow();
    void modifyRow();
    void deleteRow();
    // Reads the rows again and stands on the number (-1: the first row).
    void reload(int code);

    QTreeWidget* lstRows = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    Db& m_db;
    CodeList m_list;
};

class dlgListEmpGroup : public CodeListDialog {
    Q_OBJECT
public:
    explicit dlgListEmpGroup(Db& db, QWidget* parent = nullptr) : CodeListDialog(db, CodeList::EmpGroup, parent) {
        setObjectName(QStringLiteral("dlgListEmpGroup"));
    }
};

class dlgListDegree : public CodeListDialog {
    Q_OBJECT
public:
    explicit dlgListDegree(Db& db, QWidget* parent = nullptr) : CodeListDialog(db, CodeList::Degree, parent) {
        setObjectName(QStringLiteral("dlgListDegree"));
    }
};

class dlgListDuty : public CodeListDialog {
    Q_OBJECT
public:
    explicit dlgListDuty(Db& db, QWidget* parent = nullptr) : CodeListDialog(db, CodeList::Duty, parent) {
        setObjectName(QStringLiteral("dlgListDuty"));
    }
};

// The three lists shown modally.
void ShowEmployeeGroups(Db& db, QWidget* parent);
void ShowEmployeeDegrees(Db& db, QWidget* parent);
void ShowEmployeeDuties(Db& db, QWidget* parent);

}  // namespace qb::basedata
