#pragma once
// dlgSysOptions "系统设置": the workstation switches of VxwinStd.ini
// (detail in error reports, forced upgrade on opening, and the hidden
// payroll switch CalcAllPay).  Needs no open account set and no right.

#include "platform/qt_fwd.h"

#include <QDialog>
#include <QString>

namespace qb::app {

class dlgSysOptions : public QDialog {
    Q_OBJECT
public:
    explicit dlgSysOptions(QWidget* parent = nullptr);

    QCheckBox* chkShowDetailErr() const { return m_showDetail; }
    QCheckBox* chkUpgradeAis() const { return m_upgradeAis; }
    QCheckBox* chkCalcAllPay() const { return m_calcAllPay; }

    // "确定": stores the three switches and closes.
    void accept() override;

private:
    QCheckBox* m_showDetail = nullptr;
    QCheckBox* m_upgradeAis = nullptr;
    QCheckBox* m_calcAllPay = nullptr;
    QString m_calcAllPayText;  // as loaded
};

// Shows the dialog modally over the frame; errors are ignored.
void ShowSystemSettings();

}  // namespace qb::app
