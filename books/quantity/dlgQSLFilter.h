#pragma once
// dlgQSLFilter (数量金额明细账过滤): the choices of the quantity-amount
// detail ledger: periods, an account range, items, the display options,
// the decimals of the quantity and price columns, the print separator
// interval and nine condition rows.  It hides on OK (Tag "OK") and on
// Cancel (Tag left as it was) and stays loaded while its window is open;
// the window takes its values as a QtySubLedgerFilter at every refresh.
//
// ClassID and ObjID narrow the ledger to one item; only the general
// ledger's drill-down sets them, and they stay until the dialog goes.

#include "basedata/condition_builder.h"
#include "books/quantity/qty_subledger.h"
#include "books/shell/filter_dialog.h"
#include "platform/qt_fwd.h"

namespace qb::books {

// The separator interval of the printed quantity ledgers
// (RPT_QtySubldgRowDistance), as last loaded or confirmed.
extern int QtyLedgerLineInterval;

// The voucher columns the condition rows offer, "(无)" first.
std::vector<conditions::QueryField> QtySubLedgerQueryFields();

// What the general ledger's drill-down writes into the dialog.
struct QtySubLedgerPreset {
    int startPeriod = 0, endPeriod = 0;
    QString account;
    bool includeItems = false;
    std::int32_t clsId = 0;
    QString obj = QStringLiteral("*");
};

class dlgQSLFilter : public ConditionFilterDialog {
    Q_OBJECT
public:
    explicit dlgQSLFilter(QWidget* parent = nullptr);

    std::int32_t ClassID = 0;
    QString ObjID = QStringLiteral("*");

    QtySubLedgerFilter filter() const;
    // Fills the controls for a drill-down without showing the dialog; Tag "OK".
    void preset(const QtySubLedgerPreset& values);

    int currentTab() const;

protected:
    void showEvent(QShowEvent* event) override;
    // The other bound follows.
    void startPeriodChanged() override;
    void endPeriodChanged() override;

private:
    void unpostedClicked(bool on);
    void itemRule();
    void ok();

    QLineEdit* m_acct[2] = {nullptr, nullptr};
    QPushButton* m_lookAcct[2] = {nullptr, nullptr};
    QCheckBox* m_unObj = nullptr;
    QComboBox* m_cls = nullptr;
    QLineEdit* m_startObj = nullptr;
    QLineEdit* m_endObj = nullptr;
    QPushButton* m_lookStartObj = nullptr;
    QPushButton* m_lookEndObj = nullptr;
    QCheckBox* m_unposted = nullptr;
    QCheckBox* m_onlyShowDC = nullptr;
    QCheckBox* m_displayMoney = nullptr;
    QCheckBox* m_forwardNext = nullptr;
    IntegerBox* m_qtyDecimals = nullptr;
    IntegerBox* m_priceDecimals = nullptr;
    IntegerBox* m_rowDistance = nullptr;
};

}  // namespace qb::books
