/*
 * Builds pieces for the journal's dialogs: a pair of answer buttons added under a layout, and the
 * input boxes of a voucher range filled from the given set. The widgets belong to the dialog
 * passed in, so the returned structs only point at them. Neither function connects signals, and
 * the range boxes are not yet in a layout; both are left to the dialog.
 */
#include "voucher/journal/dialog_buttons.h"

#include "common/date_helpers.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <limits>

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

VoucherRangeBoxes MakeVoucherRangeBoxes(Db& db, QWidget* dialog, const QString& allGroups) {
    const auto make = [dialog](auto* box, const char* name) {
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    // A braced list is evaluated left to right, so the boxes are created in this order, which Qt
    // takes as the tab order.
    VoucherRangeBoxes b{make(new QLineEdit(dialog), "txtStartDate"), make(new QLineEdit(dialog), "txtEndDate"),
                        make(new QComboBox(dialog), "lstVchGroup"),  make(new QSpinBox(dialog), "txtStartNum"),
                        make(new QSpinBox(dialog), "txtEndNum"),     {}, {}};
    for (QSpinBox* box : {b.startNumber, b.endNumber})
        box->setMaximum(std::numeric_limits<std::int16_t>::max());
    const int year = int(db::GetPrefOfDatabase(db, 5).toInt());
    const int period = int(db::GetPrefOfDatabase(db, 6).toInt());
    b.first = db::PeriodDate(db, year, period, 1);
    b.last = db::PeriodDate(db, year, period, 2);
    b.startDate->setText(common::FormatDate(b.first));
    b.endDate->setText(common::FormatDate(b.last));
    b.group->addItem(allGroups);
    // A query that cannot be prepared leaves the list with `allGroups` alone.
    if (auto q = db.prepare(QStringLiteral("SELECT FGroup FROM GLVchGroup ORDER BY rowid")))
        (void)q->forEach([&] { b.group->addItem(q->getText(0)); });
    b.group->setCurrentIndex(0);
    return b;
}

}  // namespace qb::voucher
