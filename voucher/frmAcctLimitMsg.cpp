/*
 * Builds the warning question with its folded text box and turns the user's answer into a bool.
 * Each answer button stores a tag before it closes the dialog, and ContinueAfterAccountWarning
 * reads that tag once the dialog is done. An installed answerer takes the place of the modal loop
 * and works on the same prepared dialog.
 */
#include "voucher/frmAcctLimitMsg.h"

#include "common/form_helpers.h"
#include "common/product.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace qb::voucher {

namespace {

// A static inside a function is created on first use, so it does not depend on the order in which
// globals are initialised.
AcctLimitMsgAnswerer& Answerer() {
    static AcctLimitMsgAnswerer a;
    return a;
}

}  // namespace

frmAcctLimitMsg::frmAcctLimitMsg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAcctLimitMsg"));
    setWindowTitle(common::ProductName() + QStringLiteral("软件"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize));
    Label1 = new QLabel(QStringLiteral("凭证中有些科目、核算项目或预算的金额超过预警范围！是否继续？"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    txtMsg = new QPlainTextEdit(this);
    txtMsg->setObjectName(QStringLiteral("txtMsg"));
    txtMsg->setReadOnly(true);
    // Tab leaves the box for the buttons instead of being typed into it.
    txtMsg->setTabChangesFocus(true);
    const QFontMetrics metrics(txtMsg->font());
    txtMsg->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('M')) * 48, metrics.lineSpacing() * 8);
    // The lines stay folded away until the user asks for them.
    txtMsg->hide();

    cmdYes = new QPushButton(QStringLiteral("是"), this);
    cmdYes->setObjectName(QStringLiteral("Command1"));
    cmdNo = new QPushButton(QStringLiteral("否"), this);
    cmdNo->setObjectName(QStringLiteral("Command2"));
    cmdDetail = new QPushButton(QStringLiteral("详细资料"), this);
    cmdDetail->setObjectName(QStringLiteral("Command3"));
    // Push buttons in a dialog are auto-default: with the focus on this one, Enter would press it
    // instead of "是".
    cmdDetail->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(cmdYes, QDialogButtonBox::YesRole);
    buttons->addButton(cmdNo, QDialogButtonBox::NoRole);
    buttons->addButton(cmdDetail, QDialogButtonBox::ActionRole);
    cmdYes->setDefault(true);

    auto* question = new QHBoxLayout;
    question->addWidget(Image1, 0, Qt::AlignTop);
    question->addWidget(Label1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(question);
    layout->addWidget(buttons);
    layout->addWidget(txtMsg, 1);
    // The dialog stays at its layout's size hint, so it grows when txtMsg is shown and shrinks
    // when it is hidden; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdYes, &QPushButton::clicked, this, [this] {
        m_tag = QStringLiteral("OK");
        accept();
    });
    connect(cmdNo, &QPushButton::clicked, this, [this] {
        m_tag = QStringLiteral("Cancel");
        reject();
    });
    connect(cmdDetail, &QPushButton::clicked, this, [this] {
        txtMsg->setVisible(!txtMsg->isVisible());
        // Centring waits for the next turn of the event loop, when the layout has taken its new
        // size. A dialog not yet on screen needs no centring.
        if (isVisible())
            QTimer::singleShot(0, this, [this] { common::CentreForm(this); });
    });
    common::PrepareForm(this, common::FormFlags::TrimSystemMenu | common::FormFlags::Centre);
    cmdYes->setFocus();
}

void frmAcctLimitMsg::setMessage(const QString& text) { txtMsg->setPlainText(text); }

bool ContinueAfterAccountWarning(QWidget* parent, const QString& text) {
    frmAcctLimitMsg dlg(parent);
    dlg.setMessage(text);
    if (Answerer()) Answerer()(dlg);
    else dlg.exec();
    // Esc and the close box leave the tag empty, which counts as a refusal.
    return dlg.tag() == QLatin1String("OK");
}

AcctLimitMsgAnswerer SetAcctLimitMsgAnswerer(AcctLimitMsgAnswerer answerer) {
    // The previous function is handed back so that the caller can install it again afterwards.
    AcctLimitMsgAnswerer old = std::move(Answerer());
    Answerer() = std::move(answerer);
    return old;
}

}  // namespace qb::voucher
