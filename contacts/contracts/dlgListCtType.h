#pragma once
// dlgListCtType (合同类别): the contract types with their execution accounts.
// Adding and changing go through the name-and-account editor
// (basedata::dlgEditEmpGroup, modes "CtType_Add" and "CtType_Update"); a
// type that a contract uses cannot be deleted.

#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::contacts {

inline constexpr char kContractTypeUsedText[] = "合同类别已经被使用，不能删除!";

class dlgListCtType : public QDialog {
    Q_OBJECT
public:
    explicit dlgListCtType(Db& db, QWidget* parent = nullptr);

    void LoadTypeList();
    void EnableTypeButtons();
    void addType();
    void updateType();
    void deleteType();
    // The id of the selected row; 0 when none.
    int selectedId() const;
    void selectId(int id);

    QTreeWidget* lstDuty = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnUpdate = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Db& m_db;
};

}  // namespace qb::contacts
