#include "common/dlgSaveQueryScheme.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/text_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::common {

dlgSaveQueryScheme::dlgSaveQueryScheme(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgSaveQueryScheme"));
    setWindowTitle(QStringLiteral("保存方案"));
    m_label = new QLabel(QStringLiteral("另存为："), this);
    m_label->setObjectName(QStringLiteral("lblName"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtName"));
    m_label->setBuddy(m_name);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_name);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    // Escape and the close button cancel too.
    connect(this, &QDialog::rejected, this, [this] { onCancel(); });
    PrepareForm(this, FormFlags::Dialog);
}

void dlgSaveQueryScheme::showEvent(QShowEvent* event) {
    m_label->setText(m_strSchemeType + QStringLiteral("另存为："));
    m_name->setText(m_strSchemeName);
    if (!m_strSchemeName.isEmpty()) m_name->selectAll();
    m_name->setFocus();
    QDialog::showEvent(event);
}

void dlgSaveQueryScheme::onOk() {
    if (IsBlank(m_name->text())) {
        ShowInfo(QString::fromUtf8(kSchemeNameRequiredText));
        m_name->setFocus();
        return;
    }
    m_strSchemeName = m_name->text();
    m_tag = QStringLiteral("OK");
    accept();
}

void dlgSaveQueryScheme::onCancel() {
    m_strSchemeName.clear();
    m_tag.clear();
}

}  // namespace qb::common
