/*
 * Offers three exclusive orders as radio buttons and translates between them and the SortOrder
 * values. The caller sets the present order with setOrder(), shows the dialog modally and reads
 * order() only when tag() is "OK". The tag is set by the OK button and is not cleared here, so one
 * instance serves for one question.
 */
#include "voucher/journal/dlgVchSort.h"

#include "common/form_helpers.h"
#include "voucher/journal/dialog_buttons.h"
#include "voucher/journal/journal_selection.h"

#include <QGroupBox>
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
    const auto [ok, cancel] = AddOkCancelRow(this, layout, QStringLiteral("btnOK"), QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, [this] {
        m_tag = QStringLiteral("OK");
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// A value that is neither of the two named orders falls to the unsorted option, so one button is
// checked whatever is passed. Buttons of one parent exclude each other, which clears the earlier
// choice.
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
