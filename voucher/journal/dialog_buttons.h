#pragma once
// What the journal's small dialogs share: the button row, 确定 (the
// default, so Enter answers it) and 取消 at the right, below the dialog's
// contents; and the boxes of a voucher range.

#include "platform/qt_fwd.h"

#include <QDate>

class QString;

namespace qb {
class Db;
}

namespace qb::voucher {

struct DialogButtons {
    QPushButton* ok;
    QPushButton* cancel;
};

DialogButtons AddOkCancelRow(QWidget* dialog, QBoxLayout* layout, const QString& okName, const QString& cancelName);

// The boxes of a voucher range (the summary and the check filters), made in
// their tab order: the dates txtStartDate and txtEndDate, set to the current
// period's first and last day; the group list lstVchGroup, `allGroups` first
// and then the set's groups in their order; the numbers txtStartNum and
// txtEndNum, up to 32767.  The dialog lays them out with its own labels.
struct VoucherRangeBoxes {
    QLineEdit* startDate;
    QLineEdit* endDate;
    QComboBox* group;
    QSpinBox* startNumber;
    QSpinBox* endNumber;
    QDate first, last;  // the current period's
};

VoucherRangeBoxes MakeVoucherRangeBoxes(Db& db, QWidget* dialog, const QString& allGroups);

}  // namespace qb::voucher
