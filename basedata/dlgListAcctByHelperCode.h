#pragma once
// The popup list of accounts by helper code: when it shows, it lists the
// accounts whose helper code begins with the text typed into the account
// picker (AccountPickerTypedText).

#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::basedata {

class dlgListAcctByHelperCode : public QDialog {
    Q_OBJECT
public:
    explicit dlgListAcctByHelperCode(Db& db, QWidget* parent = nullptr);
    QListWidget* lstAcct() const { return m_list; }
    // Lists the accounts for the typed text now (also done on showing).
    void refresh();
    // The code of the selected account; "" when none.
    QString selectedCode() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Db& m_db;
    QListWidget* m_list = nullptr;
};

}  // namespace qb::basedata
