/*
 * Fills the check boxes from LoadSystemSettings while the dialog is built and hands their state to
 * SaveSystemSettings when it is accepted. Cancel goes straight to reject, so it writes nothing.
 * The payroll switch and its text travel from load to save through members, without being shown.
 */
#include "app/options/dlgSysOptions.h"

#include "app/MainFrame.h"
#include "app/options/advanced_sysopt.h"
#include "common/form_helpers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::app {

dlgSysOptions::dlgSysOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgSysOptions"));
    setWindowTitle(QStringLiteral("系统设置"));
    auto* layout = new QVBoxLayout(this);
    auto addBox = [&](const char* name, const char* caption) {
        auto* box = new QCheckBox(QString::fromUtf8(caption), this);
        box->setObjectName(QLatin1String(name));
        layout->addWidget(box);
        return box;
    };
    m_showDetail = addBox("chkShowDetailErr", "在系统发生错误时显示详细的错误信息");
    m_upgradeAis = addBox("chkUpgradeAis", "在打开账套时强行升级账套");
    m_calcAllPay = addBox("chkCalcAllPay", "在升级账套时对离职或禁用员工的工资数据采用全保留方式");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    // QDialog::accept is virtual, so this connection reaches the override below and the settings
    // are saved before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const SystemSettings s = LoadSystemSettings();
    m_showDetail->setChecked(s.showDetailErrors);
    m_upgradeAis->setChecked(s.upgradeAis);
    m_calcAllPay->setChecked(s.calcAllPay);
    // Kept beside the check box because a tick cannot hold the text; accept puts it back into the
    // settings.
    m_calcAllPayText = s.calcAllPayText;
    // Still loaded and written back as it was loaded, never offered.
    m_calcAllPay->hide();

    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Builds the settings from scratch instead of changing the loaded ones. A field added to
// SystemSettings must therefore be copied here too, or its default value is what gets saved.
void dlgSysOptions::accept() {
    SystemSettings s;
    s.showDetailErrors = m_showDetail->isChecked();
    s.upgradeAis = m_upgradeAis->isChecked();
    s.calcAllPay = m_calcAllPay->isChecked();
    s.calcAllPayText = m_calcAllPayText;
    SaveSystemSettings(s);
    QDialog::accept();
}

void ShowSystemSettings() {
    dlgSysOptions dialog(Frame());
    dialog.exec();
}

}  // namespace qb::app
