#pragma once
// "凭证查询" (go to a voucher): period, group and number.  After the modal
// show tag() is "OK" when the voucher was found (the boxes name it, a blank
// group filled with the found one), "CANCEL" after "取消"; any other value
// means the user chose to enter a new voucher instead, which the dialog
// opened itself (only for a user who may add vouchers).  Only vouchers the
// user may see by preparer are found.

#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::voucher {

class dlgVchGoto : public QDialog {
    Q_OBJECT
public:
    explicit dlgVchGoto(Db& db, QWidget* parent = nullptr);
    QString tag() const { return m_tag; }
    // "确定": looks the voucher up (the question when it is missing).
    void onOk();

    QComboBox* cmbPeriod = nullptr;
    QComboBox* cmbVchGroup = nullptr;
    QLineEdit* txtVchNum = nullptr;

private:
    Db& m_db;
    QString m_tag;
};

}  // namespace qb::voucher
