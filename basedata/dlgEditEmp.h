#pragma once
// The employee editor (class 3): the item's code, name and parent with its
// GLEmp row: department, category, sex, birthday, education degree,
// address, phone, identity number, duty, hire and leave dates, bank
// account.  The buttons beside category, degree and duty open their lists;
// the boxes are filled again when a list closes.

#include "basedata/item_editor_base.h"
#include "platform/qt_fwd.h"

namespace qb {
class DateBox;
}

namespace qb::basedata {

class dlgEditEmp : public ItemEditorBase {
    Q_OBJECT
public:
    explicit dlgEditEmp(Db& db, QWidget* parent = nullptr);

    QComboBox* lstDept = nullptr;
    QComboBox* lstEmpGroup = nullptr;
    QComboBox* lstSex = nullptr;
    DateBox* txtBirthday = nullptr;
    QComboBox* lstDegree = nullptr;
    QLineEdit* txtAddress = nullptr;
    QLineEdit* txtPhone = nullptr;
    QLineEdit* txtID = nullptr;
    QComboBox* txtDuty = nullptr;
    DateBox* txtHireDate = nullptr;
    DateBox* txtLeaveDate = nullptr;
    QLineEdit* txtBankAccount = nullptr;
    QPushButton* btnEmpGroup = nullptr;
    QPushButton* btnDegree = nullptr;
    QPushButton* btnDuty = nullptr;

    // Fills the category, degree and duty boxes again from their tables,
    // keeping what is chosen while it is still there.
    void refillCodeLists();

protected:
    void fillOwn(const ItemRecord& r) override;
    void readOwn(ItemRecord& r) const override;
    QWidget* ownField(ItemField field) const override;
    QWidget* unreadableBox(QString& why) const override;

private:
    void fillDepartments();
};

}  // namespace qb::basedata
