#pragma once
// The batch change wizard "批量变动向导": page 1 selects the assets (code
// range, category, use status, department) and ticks what changes; page 2
// takes the new category, use status, departments and expense accounts;
// "完成" writes one other-change document per selected asset
// (ApplyBatchChange).  Nothing is written before that step.

#include "assets/journal/journal_batch.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <array>

namespace qb {
class DateBox;
}

namespace qb::assets {

class frmFABatchChange : public QDialog {
public:
    frmFABatchChange(Db& db, int period, QWidget* parent = nullptr);

    int step() const { return m_step; }
    const std::vector<BatchAsset>& selected() const { return m_selected; }
    // The buttons of the bottom bar.
    void stepForward();  // CmdStep
    void stepBack();     // CmdBack
    void showDetail();   // CmdDetail
    // The checks of page 2; false with the message shown.
    bool validateChangeInfo();
    // What the wizard would write.
    BatchChange change() const;

    std::array<QCheckBox*, 4> chkItem{};
    QLineEdit *txtStartAsset = nullptr, *txtEndAsset = nullptr;
    QComboBox *CmbGroupSelect = nullptr, *CmbStatusSelect = nullptr, *CmbDeptSelect = nullptr;
    DateBox* txtDate = nullptr;
    QWidget *fraSelect = nullptr, *fraBatchchange = nullptr;
    std::array<QGroupBox*, 4> fraItem{};
    QComboBox *lstGroupAlter = nullptr, *lstStatusAlter = nullptr, *lstDeptAlter = nullptr;
    QRadioButton *optOneDeptAlter = nullptr, *optMoreDeptAlter = nullptr, *optOneExpenseAlter = nullptr,
                 *optMoreExpenseAlter = nullptr;
    QPushButton *btnEditGroupAlter = nullptr, *btnEditDeptAlter = nullptr, *btnSetDeptAlter = nullptr,
                *btnSetExpenseAlter = nullptr, *btnLookExpenseAcctAlter = nullptr, *btnLookExpenseObjAlter = nullptr;
    QLineEdit *txtExpenseAcctIDAlter = nullptr, *txtExpenseObjIDAlter = nullptr;
    QLabel *lblExpenseAcctNameAlter = nullptr, *lblExpenseObjAlter = nullptr, *lblStep = nullptr;
    QProgressBar* ProgressBarChange = nullptr;
    QPushButton *CmdBack = nullptr, *CmdStep = nullptr, *CmdCancel = nullptr, *CmdDetail = nullptr;
    // The splits of 多个.
    std::vector<DeptShare> deptSplit;
    std::vector<AccountShare> expenseSplit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSelectPage();
    QWidget* buildChangePage();
    void fillCategories();
    void fillDepartments();
    void optionToggled();
    void enableItems();
    void showSelectPage();
    void showChangePage();
    bool select();
    void setDeptMode(bool many);
    void setExpenseMode(bool many);
    void expenseAccountTyped();
    void editDeptSplit();
    void editExpenseSplit();
    int currentPeriod() const;

    Db& m_db;
    int m_period;
    int m_step = 0;
    QString m_adjustAc;  // GLPref FPLAdjAc when the wizard opened
    int m_expenseClass = 0;
    std::vector<BatchAsset> m_selected;
    QString m_rememberedDept, m_rememberedAcct, m_rememberedItem;
};

}  // namespace qb::assets
