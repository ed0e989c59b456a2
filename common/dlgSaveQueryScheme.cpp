/*
 * Asks for a scheme name and reports back through two members: m_strSchemeName carries the
 * proposal in and the answer out, and m_tag tells whether the answer counts. Both type and name
 * are set before showing, because showEvent copies them into the widgets. AskSchemeName follows
 * that order and turns the outcome into an optional.
 */
#include "common/dlgSaveQueryScheme.h"

#include "common/form_helpers.h"
#include "common/line_prompt.h"
#include "common/messages.h"
#include "common/text_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qb::common {

dlgSaveQueryScheme::dlgSaveQueryScheme(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgSaveQueryScheme"));
    setWindowTitle(QStringLiteral("保存方案"));
    m_label = new QLabel(QStringLiteral("另存为："), this);
    m_label->setObjectName(QStringLiteral("lblName"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtName"));
    m_label->setBuddy(m_name);
    const LinePromptButtons buttons = LayOutLinePrompt(this, m_label, m_name);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    connect(m_ok, &QPushButton::clicked, this, [this] { onOk(); });
    // Only reject() is called here; the rejected signal it emits runs onCancel, so every way of
    // cancelling clears the members in one place.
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
    // A blank name keeps the dialog open and leaves the members as they were.
    if (IsBlank(m_name->text())) {
        ShowInfo(QString::fromUtf8(kSchemeNameRequiredText));
        m_name->setFocus();
        return;
    }
    m_strSchemeName = m_name->text();
    // Name and tag are stored before accept() because that ends exec(), after which the caller
    // reads them.
    m_tag = QStringLiteral("OK");
    accept();
}

void dlgSaveQueryScheme::onCancel() {
    m_strSchemeName.clear();
    m_tag.clear();
}

std::optional<QString> AskSchemeName(QWidget* parent, const QString& type, const QString& proposed) {
    dlgSaveQueryScheme ask(parent);
    ask.setSchemeType(type);
    ask.setSchemeName(proposed);
    ask.exec();
    if (ask.tag() != QLatin1String("OK"))
        return std::nullopt;
    return ask.schemeName();
}

}  // namespace qb::common
