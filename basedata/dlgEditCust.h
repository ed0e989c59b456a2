#pragma once
// The customer editor (class 1, customers and suppliers): the item's code,
// name and parent with its GLCust row (address, phone, fax, contact, tax
// number, bank account) and the internal company code, which must be blank
// or a company of the group's consolidation template.

#include "basedata/item_editor_base.h"

namespace qb::basedata {

class dlgEditCust : public ItemEditorBase {
    Q_OBJECT
public:
    explicit dlgEditCust(Db& db, QWidget* parent = nullptr);

    QLineEdit* txtAddress = nullptr;
    QLineEdit* txtPhone = nullptr;
    QLineEdit* txtFax = nullptr;
    QLineEdit* txtContact = nullptr;
    QLineEdit* txtTaxID = nullptr;
    QLineEdit* txtBank = nullptr;
    QLineEdit* txtCompanyID = nullptr;

protected:
    void fillOwn(const ItemRecord& r) override;
    void readOwn(ItemRecord& r) const override;
    QWidget* ownField(ItemField field) const override;
};

}  // namespace qb::basedata
