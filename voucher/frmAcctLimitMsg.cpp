#include "voucher/frmAcctLimitMsg.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::voucher {

namespace {

AcctLimitMsgAnswerer& Answerer() {
    static AcctLimitMsgAnswerer a;
    return a;
}

}  // namespace

frmAcctLimitMsg::frmAcctLimitMsg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAcctLimitMsg"));
    setWindowTitle(QString::fromUtf8("信息提示"));
    txtMsg = new QPlainTextEdit(this);
    txtMsg->setObjectName(QStringLiteral("txtMsg"));
    txtMsg->setReadOnly(true);
    // Tab leaves the box for the buttons instead of being typed into it.
    txtMsg->setTabChangesFocus(true);
    const QFontMetrics metrics(txtMsg->font());
    txtMsg->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('M')) * 48, metrics.lineSpacing() * 8);

    cmdYes = new QPushButton(QString::fromUtf8("是"), this);
    cmdYes->setObjectName(QStringLiteral("cmdYes"));
    cmdNo = new QPushButton(QString::fromUtf8("否"), this);
    cmdNo->setObjectName(QStringLiteral("cmdNo"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(cmdYes, QDialogButtonBox::YesRole);
    buttons->addButton(cmdNo, QDialogButtonBox::NoRole);
    cmdYes->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtMsg);
    layout->addWidget(buttons);

    connect(cmdYes, &QPushButton::clicked, this, [this] {
        m_tag = QStringLiteral("OK");
        accept();
    });
    connect(cmdNo, &QPushButton::clicked, this, [this] {
        m_tag.clear();
        reject();
    });
    cmdYes->setFocus();
}

void frmAcctLimitMsg::setMessage(const QString& text) { txtMsg->setPlainText(text); }

bool ContinueAfterAccountWarning(QWidget* parent, const QString& text) {
    frmAcctLimitMsg dlg(parent);
    dlg.setMessage(text);
    if (Answerer()) Answerer()(dlg);
    else dlg.exec();
    return dlg.tag() == QLatin1String("OK");
}

AcctLimitMsgAnswerer SetAcctLimitMsgAnswerer(AcctLimitMsgAnswerer answerer) {
    AcctLimitMsgAnswerer old = std::move(Answerer());
    Answerer() = std::move(answerer);
    return old;
}

}  // namespace qb::voucher
