#include "voucher/print/dlgPrintVch.h"

#include "platform/ledger_grid/ledger_grid.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::voucher {

dlgPrintVch::dlgPrintVch(Db& db, std::int32_t journalKey, QWidget* parent)
    : QDialog(parent), m_db(db), m_key(journalKey) {
    setObjectName(QStringLiteral("dlgPrintVch"));
    setWindowTitle(QString::fromUtf8("打印记账凭证"));
    btnPrint = new QPushButton(QString::fromUtf8("打印(&P)..."), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrintPreview = new QPushButton(QString::fromUtf8("打印预览"), this);
    btnPrintPreview->setObjectName(QStringLiteral("btnPrintPreview"));
    btnFormatSetup = new QPushButton(QString::fromUtf8("打印设置..."), this);
    btnFormatSetup->setObjectName(QStringLiteral("btnFormatSetup"));
    btnCancel = new QPushButton(QString::fromUtf8("退出(&X)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    chkUseNotePrint = new QCheckBox(QString::fromUtf8("套打凭证(&T)"), this);
    chkUseNotePrint->setObjectName(QStringLiteral("chkUseNotePrint"));
    Frame3D1 = new QGroupBox(this);
    optBaseCy = new QRadioButton(QString::fromUtf8("本位币格式(&B)"), Frame3D1);
    optForCy = new QRadioButton(QString::fromUtf8("外币格式(&W)"), Frame3D1);
    optAuto = new QRadioButton(QString::fromUtf8("自动识别(&A)"), Frame3D1);
    optAuto->setChecked(true);
    auto* frameLayout = new QVBoxLayout(Frame3D1);
    frameLayout->addWidget(optBaseCy);
    frameLayout->addWidget(optForCy);
    frameLayout->addWidget(optAuto);

    auto* grid = new QGridLayout(this);
    grid->addWidget(btnPrint, 0, 0);
    grid->addWidget(btnPrintPreview, 1, 0);
    grid->addWidget(btnFormatSetup, 2, 0);
    grid->addWidget(btnCancel, 3, 0);
    grid->addWidget(chkUseNotePrint, 0, 1);
    grid->addWidget(Frame3D1, 1, 1, 3, 1);

    // Printing onto pre-printed forms and the format editor come with their
    // own engines; until then their controls are not offered.
    chkUseNotePrint->setVisible(false);
    Frame3D1->setVisible(false);
    btnFormatSetup->setVisible(false);

    setMinimumWidth(280);  // room for the caption
    btnPrint->setDefault(true);
    connect(btnPrint, &QPushButton::clicked, this, [this] { printJob(PrintAction::MenuPrint); });
    connect(btnPrintPreview, &QPushButton::clicked, this, [this] { printJob(PrintAction::Preview); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool dlgPrintVch::printJob(int action) {
    BatchVoucherPrint batch(m_db);
    if (!batch.prepare(m_key))
        return false;
    return batch.run(action, this);
}

}  // namespace qb::voucher
