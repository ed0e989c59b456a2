#pragma once
// The account validity dialog: the counter-account restrictions, one grid
// row each (accounts, allowed and forbidden counter accounts), and when they
// are checked.  Its OK checks the rows and saves them with the switches in
// one transaction.

#include "basedata/acct_check.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::basedata {

class dlgAcctCheck : public QDialog {
    Q_OBJECT
public:
    explicit dlgAcctCheck(Db& db, QWidget* parent = nullptr);

    QTableWidget* grid() const { return m_grid; }
    QCheckBox* chkInVoucher() const { return m_inVoucher; }
    QCheckBox* chkInPosting() const { return m_inPosting; }
    QPushButton* btnOK() const { return m_ok; }
    QPushButton* btnCancel() const { return m_cancel; }

private:
    void onOk();

    Db& m_db;
    QTableWidget* m_grid = nullptr;
    QCheckBox* m_inVoucher = nullptr;
    QCheckBox* m_inPosting = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The operation-log id of the account validity dialog.
inline constexpr char kAcctCheckLogId[] = "D003012";

// Opens the dialog modally on the open set, as the navigator's command and
// the chart list do: it needs the right "基础资料" and logs its use
// (started, then succeeded when saved or cancelled).
void OpenAcctCheck(QWidget* parent);

}  // namespace qb::basedata
