#include "period/wizard_widgets.h"

#include "common/messages.h"
#include "period/closing_support.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace qb::period {

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

void TellCurrentPeriod(Db& db, const QString& done) {
    const QString year = PrefColumn(db, "FCurrYear").toText(), period = PrefColumn(db, "FCurrPeriod").toText();
    common::ShowNotice(done + QString::fromUtf8("，当前会计期间为") + year + QString::fromUtf8("年第") + period +
                     QString::fromUtf8("期。"));
}

OkCancelButtons AddOkCancelRow(QBoxLayout* layout, QWidget* parent, const QString& okText) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    OkCancelButtons b;
    b.ok = new QPushButton(okText, parent);
    b.ok->setObjectName(QStringLiteral("btnOK"));
    b.ok->setDefault(true);
    b.cancel = new QPushButton(QString::fromUtf8("取消"), parent);
    b.cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(b.ok);
    row->addWidget(b.cancel);
    layout->addLayout(row);
    return b;
}

InterruptibleDialog::InterruptibleDialog(QString question, int defaultButton, QWidget* parent)
    : QDialog(parent), m_question(std::move(question)), m_defaultButton(defaultButton) {}

void InterruptibleDialog::cancel() {
    if (!m_running) {
        QDialog::reject();
        return;
    }
    if (common::AskYesNo(m_question, m_defaultButton))
        m_cancelFlag = true;
}

void InterruptibleDialog::reject() {
    cancel();
}

void InterruptibleDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    reject();
}

}  // namespace qb::period
