#pragma once
// dlgAGLFilter (核算项目总账): the choices of the item general ledger, one
// period, the item class, the item and account ranges, the currency and
// "汇总下级项目".  It hides on OK (tag "OK") and on Cancel and stays with its
// window, which reads settings() at every query.

#include "books/balances/balance_filters.h"
#include "books/items/object_general_ledger.h"

namespace qb::books {

class dlgAGLFilter : public BookFilterDialog {
    Q_OBJECT
public:
    explicit dlgAGLFilter(Db& db, QWidget* parent = nullptr);
    ItemLedgerSettings settings() const;

    IntegerBox* periodBox() const { return txtPeriod; }
    QLabel* dateRangeLabel() const { return lblDateRange; }
    QComboBox* classList() const { return lstCls; }
    QLineEdit* startItemBox() const { return txtStartObj; }
    QLineEdit* endItemBox() const { return txtEndObj; }
    QLineEdit* startAccountBox() const { return txtStartAcct; }
    QLineEdit* endAccountBox() const { return txtEndAcct; }
    QComboBox* currencyList() const { return lstCy; }
    QCheckBox* rollUpBox() const { return ChkHierObjs; }
    void ok();

private:
    void UpdateItemLedgerDateRange();

    IntegerBox* txtPeriod = nullptr;
    QLabel* lblDateRange = nullptr;
    QComboBox* lstCls = nullptr;
    QLineEdit* txtStartObj = nullptr;
    QLineEdit* txtEndObj = nullptr;
    QLineEdit* txtStartAcct = nullptr;
    QLineEdit* txtEndAcct = nullptr;
    QComboBox* lstCy = nullptr;
    QCheckBox* ChkHierObjs = nullptr;
    bool m_naturalMonths = true;
};

}  // namespace qb::books
