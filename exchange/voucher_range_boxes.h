#pragma once

#include "platform/qt_fwd.h"

#include <functional>

namespace qb {
class Db;
}

namespace qb::exchange {

// The checks the voucher range dialogs share, in the order the user meets
// the boxes: each date valid and not refused by refusedDate (which says why
// and takes the focus), then each number box, when enabled and filled, a
// positive whole number.  False when a check stopped the dialog's OK.
bool VoucherRangeBoxesAccepted(QDateEdit* start, QDateEdit* end, QLineEdit* first, QLineEdit* last,
                               const std::function<bool(QDateEdit*)>& refusedDate);

// On an import into `db`: true (after saying why and what to do, the focus
// on the box) when the box's date cannot take vouchers: it lies before the
// set was started, or in a period already closed.  `wrap` breaks the
// message at 34 bytes.  With `byCalendar` a closed period is named closed
// only on a calendar of months; on a calendar of its own the date is said
// to be set wrongly.
bool ImportDateRefused(Db& db, QDateEdit* box, bool wrap, bool byCalendar = false);

}  // namespace qb::exchange
