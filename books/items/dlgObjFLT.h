#pragma once
// dlgObjFLT (核算项目明细表): the filter of the item detail report.  It stays
// loaded, hidden, while the report window lives; the window reads its
// settings at every query and every page build.

#include "books/balances/balance_filters.h"
#include "books/items/item_detail_report.h"

namespace qb::books {

class dlgObjFLT : public BookFilterDialog {
    Q_OBJECT
public:
    explicit dlgObjFLT(Db& db, QWidget* parent = nullptr);
    ItemDetailSettings settings() const;

    IntegerBox* periodBox(int i) const { return txtPeriod[i]; }
    QLabel* dateRangeLabel() const { return lblDateRange; }
    QLineEdit* startAccountBox() const { return txtStartAcct; }
    QLineEdit* endAccountBox() const { return txtEndAcct; }
    QComboBox* classList() const { return lstCls; }
    QLineEdit* startItemBox() const { return txtStartObj; }
    QLineEdit* endItemBox() const { return txtEndObj; }
    QComboBox* currencyList() const { return lstCy; }
    QComboBox* orderList() const { return lstOrder; }
    QCheckBox* sumAccountsBox() const { return chkSumGenAcct; }
    IntegerBox* levelBox() const { return txtAcctLevel; }
    QCheckBox* unpostedBox() const { return chkIncludeUnPostedVch; }
    QCheckBox* rollUpBox() const { return ChkHierObjs; }
    // The start period as the user leaves it: the end period follows.
    void setStartPeriod(int period);
    void ok();
    // Refreshes lblDateRange from the period boxes.
    void UpdateItemDetailDateRange();

private:
    void currencyChanged();

    IntegerBox* txtPeriod[2] = {nullptr, nullptr};
    QLabel* lblDateRange = nullptr;
    QLineEdit* txtStartAcct = nullptr;
    QLineEdit* txtEndAcct = nullptr;
    QComboBox* lstCls = nullptr;
    QLineEdit* txtStartObj = nullptr;
    QLineEdit* txtEndObj = nullptr;
    QComboBox* lstCy = nullptr;
    QComboBox* lstOrder = nullptr;
    QCheckBox* chkSumGenAcct = nullptr;
    IntegerBox* txtAcctLevel = nullptr;
    QCheckBox* chkIncludeUnPostedVch = nullptr;
    QCheckBox* ChkHierObjs = nullptr;
};

}  // namespace qb::books
