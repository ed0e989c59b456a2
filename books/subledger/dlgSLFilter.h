#pragma once
// dlgSLFilter (过滤条件): the choices a detail ledger is built from, the
// periods, the currency, the accounts, the items, the display and print
// options and the nine condition rows.  It hides on OK (Tag "OK") and on
// Cancel (Tag left as it was) and stays loaded for the windows that use it;
// they take its values as a SubLedgerFilter and write a kept copy back with
// applySnapshot before showing it again.

#include "basedata/condition_builder.h"
#include "books/shell/filter_dialog.h"
#include "books/subledger/subledger_filter.h"
#include "platform/qt_fwd.h"

namespace qb::books {

// The print row distance last loaded or confirmed (RPT_SubldgRowDistance).
extern int SubLedgerRowDistance;
// Detail-ledger windows open now; at most kMaxSubLedgerWindows.
extern int OpenSubLedgerCount;
inline constexpr int kMaxSubLedgerWindows = 4;
// False, with the message of the limit, when no further window may open.
bool SubLedgerWindowAvailable();

// The voucher columns the condition rows offer, "(无)" first.
std::vector<conditions::QueryField> SubLedgerQueryFields();

// The currency entries a drill-in names by meaning rather than position:
// "(所有币别多栏式)", the last entry, and "(所有币别)", the one before it.
// Both exist only with more than one currency; with one the list keeps its
// only entry.
inline constexpr int kPresetAllInColumns = -1;
inline constexpr int kPresetAllCurrencies = -2;

// What a drill-in of another book writes into the dialog.
struct SubLedgerPreset {
    int startPeriod = 0;
    int endPeriod = 0;
    int currencyIndex = 0;  // position in the currency list, or one of the kPreset values above
    bool general = false;   // a non-detail account
    QString account;
    std::int32_t clsId = 0;  // 0: no item
    QString item;
    bool includeUnposted = false;
    // 包括核算项目 ticked also for an account row (class 0, "(全部)").
    bool includeItems = false;
};

class dlgSLFilter : public ConditionFilterDialog {
    Q_OBJECT
public:
    explicit dlgSLFilter(QWidget* parent = nullptr);

    // The condition of the rows over "GLVch." columns (SqlWhere: over plain
    // columns).
    QString SqlWhere_GLVch() const;
    // The dialog's values as the generator takes them.
    SubLedgerFilter filter() const;
    // Writes a window's kept range choices back into the controls.
    void applySnapshot(const SubLedgerFilter& snapshot);
    // Fills the controls for a drill-in without showing the dialog; Tag "OK".
    void preset(const SubLedgerPreset& values);

protected:
    void showEvent(QShowEvent* event) override;
    void startPeriodChanged() override;
    void endPeriodChanged() override;

private:
    void unpostedClicked(bool on);
    void admitPeriodsBeforeStart(int period);
    void enableAccountScope();
    void itemRule();
    void ok();

    QComboBox* m_cy = nullptr;
    CodeRangeRow m_accts;  // 科目代码 of the detail accounts
    CodeRangeRow m_objs;   // 项目代码
    QRadioButton* m_detail = nullptr;
    QRadioButton* m_general = nullptr;
    QLineEdit* m_generalAcct = nullptr;
    QPushButton* m_lookGeneralAcct = nullptr;
    QLabel* m_generalLabel = nullptr;
    QCheckBox* m_includeObj = nullptr;
    QLabel* m_clsLabel = nullptr;
    QComboBox* m_cls = nullptr;
    QCheckBox* m_unposted = nullptr;
    QCheckBox* m_showDCMoney = nullptr;
    QCheckBox* m_onlyShowDC = nullptr;
    QCheckBox* m_displayMoney = nullptr;
    QCheckBox* m_moreSideAc = nullptr;
    QCheckBox* m_forwardNext = nullptr;
    IntegerBox* m_rowDistance = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace qb::books
