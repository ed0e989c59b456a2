#pragma once

#include <functional>

class QDateEdit;
class QLineEdit;

namespace qb::exchange {

// The checks the voucher range dialogs share, in the order the user meets
// the boxes: each date valid and not refused by refusedDate (which says why
// and takes the focus), then each number box, when enabled and filled, a
// positive whole number.  False when a check stopped the dialog's OK.
bool VoucherRangeBoxesAccepted(QDateEdit* start, QDateEdit* end, QLineEdit* first, QLineEdit* last,
                               const std::function<bool(QDateEdit*)>& refusedDate);

}  // namespace qb::exchange
