/*
 * Adds the customer fields to the common item editor for class 1. The constructor places the boxes
 * below the rows of the base class, fillOwn() copies a record into them and readOwn() copies them
 * back, while ownField() tells the base which box belongs to a field.
 */
#include "basedata/dlgEditCust.h"

#include "basedata/maintenance_common.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace qb::basedata {

dlgEditCust::dlgEditCust(Db& db, QWidget* parent) : ItemEditorBase(db, 1, parent) {
    setObjectName(QStringLiteral("dlgEditCust"));
    struct Box {
        QLineEdit** box;
        const char* name;
        const char* caption;
        int width;
    };
    // Each entry points at the member pointer itself, so the loop can create the box and store it
    // in the class. The number is the maximum text length.
    const Box boxes[] = {
        {&txtAddress, "txtAddress", "地址(&A)：", 80}, {&txtPhone, "txtPhone", "电话(&T)：", 30},
        {&txtFax, "txtFax", "传真(&F)：", 20},         {&txtContact, "txtContact", "联系人(&C)：", 20},
        {&txtTaxID, "txtTaxID", "税号(&X)：", 30},     {&txtBank, "txtBank", "开户银行及账号(&B)：", 80},
        {&txtCompanyID, "txtCompanyID", "内部单位代码(&I)：", 20},
    };
    int row = nextRow();
    int col = 0;
    for (const Box& b : boxes) {
        *b.box = new QLineEdit(this);
        (*b.box)->setObjectName(QString::fromLatin1(b.name));
        (*b.box)->setMaxLength(b.width);
        auto* l = new QLabel(u8(b.caption), this);
        l->setBuddy(*b.box);
        grid()->addWidget(l, row, col);
        grid()->addWidget(*b.box, row, col + 1);
        // A label and its box take two columns, so two pairs fill a line and column 4 starts the
        // next; the seven boxes need four lines.
        col += 2;
        if (col == 4) {
            col = 0;
            ++row;
        }
    }
    finish();
}

void dlgEditCust::fillOwn(const ItemRecord& r) {
    txtAddress->setText(r.customer.address);
    txtPhone->setText(r.customer.phone);
    txtFax->setText(r.customer.fax);
    txtContact->setText(r.customer.contact);
    txtTaxID->setText(r.customer.taxId);
    txtBank->setText(r.customer.bank);
    txtCompanyID->setText(r.companyId);
}

void dlgEditCust::readOwn(ItemRecord& r) const {
    // The values are assigned by position, so their order has to match the fields of the customer
    // structure.
    r.customer = {txtAddress->text(), txtPhone->text(), txtFax->text(),
                  txtContact->text(), txtTaxID->text(), txtBank->text()};
    r.companyId = txtCompanyID->text().trimmed();
}

QWidget* dlgEditCust::ownField(ItemField field) const {
    return field == ItemField::Company ? txtCompanyID : nullptr;
}

}  // namespace qb::basedata
