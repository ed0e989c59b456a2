#pragma once
// The advanced options dialog "高级配置选项".  Its boxes edit the typed
// options of the open account set (the table in advanced_options.h), it shows
// the version marks and holds the key-lock panel, whose button acts at once.
// OK saves without a transaction; the card upgrade of the impairment panel is
// the only transactional part.

#include "app/options/advanced_options.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::app {

class dlgAdvance : public QDialog {
    Q_OBJECT
public:
    explicit dlgAdvance(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    // The box of the option's control name (AdvancedOptionField::control).
    QCheckBox* box(const char* control) const;
    QSpinBox* intNo() const { return m_qtyDecimals; }
    QRadioButton* yearEndOption(int number) const;  // 1 to 3
    QCheckBox* chkCalcAllMayBeEmp() const { return m_calcAllPay; }
    QCheckBox* chkFANoCalcDepr() const { return m_noDepreciation; }
    QLineEdit* txtDevalueAc() const { return m_devalueAc; }
    QLineEdit* txtDevalueAc2() const { return m_devalueAc2; }
    QCheckBox* chkAutoUpdate() const { return m_autoUpdate; }
    QLineEdit* keyLockState() const { return m_lockState; }
    QPushButton* btnCritcal() const { return m_lockButton; }
    QLabel* accountSetMark() const { return m_setMark; }

    // "确定": notes, the no-depreciation question, then every option and the
    // card upgrade; a No to the question keeps the dialog open.
    void accept() override;

private:
    QWidget* page(int tab);
    QCheckBox* addBox(int tab, const char* control, const char* caption);
    void buildSystemTab();
    void buildImpairmentPanel();
    void load();
    AdvancedOptions edited() const;
    void showKeyLock(KeyLockShown shown);
    void onKeyLockButton();
    void checkImpairmentAccounts();
    void pickAccount(QLineEdit* box);

    QTabWidget* m_tabs = nullptr;
    QSpinBox* m_qtyDecimals = nullptr;
    QRadioButton* m_yearEnd[3] = {};
    QCheckBox* m_calcAllPay = nullptr;
    QString m_calcAllPayText;  // as loaded
    QCheckBox* m_noDepreciation = nullptr;
    QWidget* m_impairmentPanel = nullptr;
    QLineEdit* m_devalueAc = nullptr;
    QLabel* m_devalueAc2Label = nullptr;
    QLineEdit* m_devalueAc2 = nullptr;
    QToolButton* m_devalueAc2Pick = nullptr;
    QCheckBox* m_autoUpdate = nullptr;
    QLineEdit* m_lockState = nullptr;
    QPushButton* m_lockButton = nullptr;
    QLabel* m_setMark = nullptr;
    KeyLockShown m_lockShown = KeyLockShown::Free;
    bool m_smallEnterprise = false;
};

// Shows the advanced options dialog modally over the parent.
void ShowAdvancedOptions(QWidget* parent);

}  // namespace qb::app
