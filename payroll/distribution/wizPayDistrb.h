#pragma once
// 工资分配向导: the pay-cost distribution wizard.  Page 0 offers a
// recalculation of the payroll; page 2 maps each (pay item, employee
// category) to an expense account and a wages-payable account with their
// items; page 3 takes the voucher's group, date and summary, and its 完成
// makes the distribution voucher.  The wizard collects input only; the run
// is MakeDistributionVoucher's.

#include "payroll/distribution/pay_distribution.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::payroll {

class wizPayDistrb : public QDialog {
    Q_OBJECT
public:
    explicit wizPayDistrb(Db& db, QWidget* parent = nullptr);

    // 0, 2 or 3.
    int page() const { return m_page; }
    const DistributionMap& map() const { return m_map; }
    const DistributionOutcome& outcome() const { return m_outcome; }

    QTreeWidget* lstPAItem = nullptr;
    QTreeWidget* lstEmpGroup = nullptr;
    QPushButton* btnEditGroup = nullptr;
    QCheckBox* optRecalc = nullptr;
    QLineEdit* txtDebitAcct = nullptr;
    QLineEdit* txtDebitObjID = nullptr;
    QLineEdit* txtCreditAcct = nullptr;
    QLineEdit* txtCreditObjID = nullptr;
    QLabel* lblDebitClsID = nullptr;
    QLabel* lblCreditClsID = nullptr;
    QLabel* lblDebitAcctName = nullptr;
    QLabel* lblCreditAcctName = nullptr;
    QPushButton* btnLookDebitAcct = nullptr;
    QPushButton* btnLookDebitObj = nullptr;
    QPushButton* btnLookCreditAcct = nullptr;
    QPushButton* btnLookCreditObj = nullptr;
    QLabel* lblVchGroup = nullptr;
    QComboBox* lstVchGroup = nullptr;
    QDateEdit* txtVchDate = nullptr;
    QLineEdit* txtVchExp = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnCancel = nullptr;

    void next();
    void previous();
    void cancel();

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPage(int page);
    void applyEnabling();
    void fillCategories();
    // The boxes as a cell, and a cell into the boxes.
    DistributionCell boxes() const;
    void showCell(int category, int item);
    // The row check on the boxes; with messages, the focus goes to the box
    // at fault.  True when it passes (the boxes take the stored codes).
    bool checkBoxes(bool withMessages);
    void storeBoxes();
    void selectionChanged(QTreeWidget* list);
    void accountChanged(bool credit);
    void itemChanged(bool credit);
    void lookUpAccount(bool credit);
    void lookUpItem(bool credit);
    void editCategories();
    void run();
    int selectedId(QTreeWidget* list) const;
    void selectId(QTreeWidget* list, int id);

    Db& m_db;
    DistributionMap m_map;
    DistributionOutcome m_outcome;
    QStackedWidget* m_pages = nullptr;
    int m_page = 0;
    int m_category = -1, m_item = -1;  // the cell the boxes show (ids)
    bool m_busy = false;               // a selection being put back, a message open
    QWidget* m_accountFrame = nullptr;
};

// 费用分配: the right (1, 0, 8), then the wizard, modally.
void OpenPayDistribution();

}  // namespace qb::payroll
