/*
 * Builds the message window and decides how it is run. The text box starts empty, so setMessage
 * comes before ShowCheckMsg, which blocks in exec unless the observer shared by the whole process
 * takes the window instead.
 */
#include "reports/warnings/frmCheckMsg.h"

#include "common/form_helpers.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::reports {

namespace {
// Built on the first call, so an observer can be set even during static initialisation.
CheckMsgObserver& Observer() {
    static CheckMsgObserver o;
    return o;
}
}  // namespace

frmCheckMsg::frmCheckMsg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCheckMsg"));
    setWindowTitle(QStringLiteral("预警信息"));
    auto* label = new QLabel(QStringLiteral("有以下科目、核算项目或预算超过预设范围："), this);
    label->setObjectName(QStringLiteral("Label1"));
    txtMsg = new QPlainTextEdit(this);
    txtMsg->setObjectName(QStringLiteral("txtMsg"));
    common::SetReadOnly(txtMsg, true);
    txtMsg->setTabChangesFocus(true);
    const QFontMetrics metrics(txtMsg->font());
    // Measured in the font in force here: with a line spacing of 20, twelve lines give a minimum
    // height of 240.
    txtMsg->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('M')) * 56, metrics.lineSpacing() * 12);
    Command1 = new QPushButton(QStringLiteral("确定"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(txtMsg, 1);
    layout->addLayout(buttons);
    common::PrepareForm(this, common::FormFlags::Dialog);
    Command1->setFocus();
}

void frmCheckMsg::setMessage(const QString& text) {
    txtMsg->setPlainText(text);
}

void ShowCheckMsg(frmCheckMsg& window) {
    if (Observer())
        Observer()(window);
    else
        window.exec();
}

// Returns the previous observer so the caller can put it back; passing an empty function brings
// the modal exec back.
CheckMsgObserver SetCheckMsgObserver(CheckMsgObserver observer) {
    CheckMsgObserver old = std::move(Observer());
    Observer() = std::move(observer);
    return old;
}

}  // namespace qb::reports
