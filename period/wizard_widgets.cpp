#include "period/wizard_widgets.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace qb::period {

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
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

}  // namespace qb::period
