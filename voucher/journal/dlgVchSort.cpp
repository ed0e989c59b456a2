#include "voucher/journal/dlgVchSort.h"

#include "voucher/journal/journal_selection.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::voucher {

dlgVchSort::dlgVchSort(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgVchSort"));
    setWindowTitle(QStringLiteral("凭证排序"));
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("凭证排序"), this);
    auto* options = new QVBoxLayout(frame);
    optNoSort = new QRadioButton(QStringLiteral("不排序"), frame);
    optSortByNum = new QRadioButton(QStringLiteral("按凭证字号排序"), frame);
    optSortBySerialNum = new QRadioButton(QStringLiteral("按日期和顺序号排序"), frame);
    for (QRadioButton* b : {optNoSort, optSortByNum, optSortBySerialNum})
        options->addWidget(b);
    layout->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        m_tag = QStringLiteral("OK");
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void dlgVchSort::setOrder(int order) {
    (order == SortOrder::ByDateAndSerial ? optSortBySerialNum
     : order == SortOrder::ByGroupAndNumber ? optSortByNum
                                            : optNoSort)
        ->setChecked(true);
}

int dlgVchSort::order() const {
    return optSortBySerialNum->isChecked() ? SortOrder::ByDateAndSerial
           : optSortByNum->isChecked()     ? SortOrder::ByGroupAndNumber
                                           : SortOrder::None;
}

}  // namespace qb::voucher
