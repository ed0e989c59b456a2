#pragma once
// dlgListContract (合同): the contracts of the set by code, to pick one.
// The contract filter opens it with F7 in the value box of a 合同代码
// condition; Enter, a double click or "确定" takes the selected code.

#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::contacts {

class dlgListContract : public QDialog {
    Q_OBJECT
public:
    // `code`: the row selected first (the first row when none matches).
    dlgListContract(Db& db, const QString& code, QWidget* parent = nullptr);

    // The code of the selected row; "" when the list is empty.
    QString selectedCode() const;

    QTreeWidget* lstContract = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

// Opens the list on `code`; true and the chosen code when confirmed.
bool PickContract(Db& db, QString& code, QWidget* parent = nullptr);

}  // namespace qb::contacts
