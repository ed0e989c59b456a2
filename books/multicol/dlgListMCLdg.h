#pragma once
// dlgListMCLdg (多栏式明细账): the list of multi-column ledger definitions
// (add, change, delete) and the query of the ledger: periods, currency,
// unposted vouchers, an item range, quantities, the voucher condition rows,
// the display options and the options of MCLdgParam.  It hides on OK (Tag
// "OK") and stays loaded while its window is open; the window takes its
// values as McLedgerSettings at every run.

#include "books/multicol/mc_ledger.h"
#include "books/shell/filter_dialog.h"
#include "platform/qt_fwd.h"

namespace qb {
class IntegerBox;
}

namespace qb::conditions {
class ConditionRows;
}

namespace qb::books {

class dlgListMCLdg : public FilterDialog {
    Q_OBJECT
public:
    explicit dlgListMCLdg(QWidget* parent = nullptr);

    // The condition rows' text (display form).
    QString SqlWhere() const;
    McLedgerSettings settings() const;
    // The definition chosen, 0 without one.
    std::int32_t selectedId() const;
    void selectDefinition(std::int32_t id);
    // The ledger window shows the dialog again for a new query: the
    // definition buttons stay off.
    void disableDefinitionButtons();
    // The item range is turned off (a run found both bounds empty).
    void clearItemRange();

    QListWidget* definitions() const { return m_list; }
    conditions::ConditionRows* conditionRows() const { return m_rows; }
    QTabWidget* tabs() const { return m_tabs; }

    void addDefinition();
    void modifyDefinition();
    void deleteDefinition();
    void ok();

private:
    void selectionChanged();
    void refreshDateRange();
    void currencyChanged();
    void itemRangeRule();
    void readParam();
    QString param() const;
    void lookUpItem(int index);

    QTabWidget* m_tabs = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_ok = nullptr;
    QRadioButton* m_showType[2] = {nullptr, nullptr};
    QCheckBox* m_single = nullptr;
    QCheckBox* m_displayMoney = nullptr;
    QCheckBox* m_negShow = nullptr;
    QCheckBox* m_monNegShow = nullptr;
    QCheckBox* m_showPlus = nullptr;
    IntegerBox* m_rowDistance = nullptr;
    IntegerBox* m_startPeriod = nullptr;
    IntegerBox* m_endPeriod = nullptr;
    QLabel* m_dateRange = nullptr;
    QComboBox* m_cy = nullptr;
    QCheckBox* m_unposted = nullptr;
    QCheckBox* m_forwardNext = nullptr;
    QCheckBox* m_qty = nullptr;
    QCheckBox* m_cls = nullptr;
    QComboBox* m_clsList = nullptr;
    QLineEdit* m_obj[2] = {nullptr, nullptr};
    QPushButton* m_lookObj[2] = {nullptr, nullptr};
    conditions::ConditionRows* m_rows = nullptr;
    QCheckBox* m_showNeg[3] = {nullptr, nullptr, nullptr};
    QCheckBox* m_sum[2] = {nullptr, nullptr};
    QRadioButton* m_setYtd[2] = {nullptr, nullptr};

    int m_currPeriod = 1;
    int m_periods = 12;
};

}  // namespace qb::books
