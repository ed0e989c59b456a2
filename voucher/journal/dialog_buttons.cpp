#include "voucher/journal/dialog_buttons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace qb::voucher {

DialogButtons AddOkCancelRow(QWidget* dialog, QBoxLayout* layout, const QString& okName, const QString& cancelName) {
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), dialog);
    auto* cancel = new QPushButton(QStringLiteral("取消"), dialog);
    ok->setObjectName(okName);
    cancel->setObjectName(cancelName);
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    return {ok, cancel};
}

}  // namespace qb::voucher
