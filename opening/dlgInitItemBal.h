#pragma once
// 核算项目余额: the opening balances of one account's items in one currency.
// The caller sets the account and currency, shows it modally and, when
// tag() reads "OK" afterwards, refreshes its page.  The grid shows the
// item-balance model (LoadItemBalanceGrid); 保存 stores every line through
// SaveItemBalances, in one transaction.

#include "platform/qt_fwd.h"
#include "platform/sql/db.h"

#include <QDialog>

namespace qb {
class PropertyGrid;
}

namespace qb::opening {

class dlgInitItemBal : public QDialog {
    Q_OBJECT
public:
    explicit dlgInitItemBal(Db& db, QWidget* parent = nullptr);

    // Setting the account also names it in the caption.
    void setAcctID(const QString& acct);
    QString acctID() const { return m_acct; }
    void setCyID(const QString& cy) { m_cy = cy; }
    QString cyID() const { return m_cy; }
    QString tag() const { return m_tag; }

    // Fills the grid from the stored rows (what the first showing does).
    void LoadItemBalances();
    // 保存: true when stored (or nothing was to be stored).
    bool save();
    // True while there are unsaved changes.
    bool dirty() const;

    PropertyGrid* Grid = nullptr;
    QPushButton* cmdAddRow = nullptr;
    QPushButton* cmdDelRow = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* CmdRefresh = nullptr;
    QPushButton* cmdCheck = nullptr;
    QCheckBox* chkNoShowZero = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Asks "数据已经改变，是否保存？" while there are changes: false when the
    // user chose to save (the caller stops there, as the dialog stays).
    bool settleChanges(bool* saved = nullptr);
    void cellChanged(int row, int col);
    void editFinished(int row, int col);
    void lookup(int row, int col);
    void addRow();
    void deleteRow();
    void refresh();
    void check();
    void close_();
    bool rowIsDuplicate(int row);
    int classIdOf(const QString& name) const;
    void fillItemName(int row);

    Db& m_db;
    QString m_acct, m_cy, m_tag;
    bool m_first = true;
    bool m_loaded = false;
    int m_sign = 1;
};

// Opens the dialog for the account and currency; true when something was
// saved (the caller refreshes its page).
bool EditInitItemBalances(Db& db, const QString& acct, const QString& cy, QWidget* parent);

}  // namespace qb::opening
