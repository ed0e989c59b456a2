#pragma once
// dlgBankCheck (银行存款对账): the bank journal of one bank account beside the
// bank's statement lines, and the commands that reconcile them (手工对账,
// 自动对账, 取消对账), the sorter that orders both lists, the save (确定)
// and the cancel (取消).  The rules are BankReconciliation's
// (reconciliation.h); the dialog shows its lists and asks its questions.
//
// Lists: read-only entry grids that read the rows they paint; a double click
// on a data row toggles its mark; Ctrl and Shift select several rows for
// 取消所选记录.  A marked row is painted light yellow.

#include "cashier/reconciliation.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace qb {
class DateBox;
class Db;
class EntryGrid;
}  // namespace qb

namespace qb::cashier {

// 自动对账: the conditions of the automatic match; they last while the
// reconciliation dialog is open.
class dlgAutoCheckingFilter : public QDialog {
    Q_OBJECT
public:
    explicit dlgAutoCheckingFilter(Db& db, QWidget* parent = nullptr);
    AutoMatchSettings settings() const;
    QString tag() const { return m_tag; }
    bool run();

    QCheckBox* chkSettleDate = nullptr;
    QCheckBox* chkDate = nullptr;
    QSpinBox* txtDeffDays = nullptr;
    QCheckBox* chkSettleCode = nullptr;
    QCheckBox* chkSettleNo = nullptr;
    QCheckBox* chkAmt = nullptr;
    DateBox* txtEndDate = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    QString m_tag;
};

// 取消对账: erase by reconciliation date or the selected rows.
class dlgEraseCheckFilter : public QDialog {
    Q_OBJECT
public:
    explicit dlgEraseCheckFilter(QWidget* parent = nullptr);
    QString tag() const { return m_tag; }
    bool run();

    QRadioButton* optEraseCheckByDate = nullptr;
    DateBox* txtStartDate = nullptr;
    DateBox* txtEndDate = nullptr;
    QRadioButton* optEraseCheckBySel = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    QString m_tag;
};

class dlgBankCheck : public QDialog {
    Q_OBJECT
public:
    explicit dlgBankCheck(Db& db, QWidget* parent = nullptr);
    ~dlgBankCheck() override;

    // The first activation: accounts, sorters, the lists, the date asked.
    void activate();
    BankReconciliation& reconciliation() { return m_recon; }
    QDate checkDate() const;

    // The commands.
    void toggleRow(int list, int row);  // grid row from 1
    void manualMatch();
    void autoMatch();
    void eraseMarks();
    void editSorter();
    void okClicked();
    void cancelClicked();
    void accountChosen();
    // A bank account typed into the account box (Enter, or the box left).
    void accountTyped();
    void includeToggled();
    void sorterChosen();

    // How the dialog shows its sub-dialogs (tests answer them).
    using SubDialogRunner = std::function<bool(QDialog& dialog)>;
    static SubDialogRunner InstallSubDialogRunner(SubDialogRunner runner);

    QComboBox* lstAcctID = nullptr;
    DateBox* txtCheckDate = nullptr;
    QCheckBox* chkIncludeCheck = nullptr;
    EntryGrid* lst[2] = {nullptr, nullptr};
    QComboBox* lstSorter = nullptr;
    QPushButton* btnEditSort = nullptr;
    QPushButton* btnCheck = nullptr;
    QPushButton* btnAutoCheck = nullptr;
    QPushButton* btnEraseCheck = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    dlgAutoCheckingFilter* autoFilter = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void loadLists();
    void showLists();
    void fillRow(int list, int row);  // grid row from 1
    bool runSub(QDialog& dialog);
    ReconOrders currentOrders();
    void report(const Result<void>& r);

    Db& m_db;
    BankReconciliation m_recon;
    bool m_firstActivation = true;
    bool m_loading = true;
    bool m_closing = false;
    bool m_accountTyped = false;  // the box's text was edited since the last account taken
    QString m_loadedAccount;
};

}  // namespace qb::cashier
