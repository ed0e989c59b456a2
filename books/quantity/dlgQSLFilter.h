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

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace qb {
class IntegerBox;
}

namespace qb::conditions {
class ConditionRows;
}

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

class dlgQSLFilter : public QDialog {
    Q_OBJECT
public:
    explicit dlgQSLFilter(QWidget* parent = nullptr);

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // The condition rows' text (display form).
    QString SqlWhere() const;
    std::int32_t ClassID = 0;
    QString ObjID = QStringLiteral("*");

    QtySubLedgerFilter filter() const;
    // Fills the controls for a drill-down without showing the dialog; Tag "OK".
    void preset(const QtySubLedgerPreset& values);

    int startPeriod() const;
    int endPeriod() const;
    // The period boxes as the user leaves them (the follow rules run).
    void setStartPeriod(int period);
    void setEndPeriod(int period);
    conditions::ConditionRows* conditionRows() const { return m_rows; }
    int currentTab() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void startPeriodChanged();
    void endPeriodChanged();
    void refreshDateRange();
    void unpostedClicked(bool on);
    void itemRule();
    void ok();

    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_frames = nullptr;
    IntegerBox* m_startPeriod = nullptr;
    IntegerBox* m_endPeriod = nullptr;
    QLabel* m_dateRange = nullptr;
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
    conditions::ConditionRows* m_rows = nullptr;

    QString m_tag;
    int m_currPeriod = 1;
    int m_periods = 12;
    int m_lowest = 1;
};

}  // namespace qb::books
