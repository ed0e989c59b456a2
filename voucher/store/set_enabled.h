#pragma once

#include "platform/qt_fwd.h"
// Kept apart from the lookups so that rule files need no widgets header.

namespace qb::voucher {

// Writes the control's own enabled state only when it differs, so windows
// that refresh their commands on every change cause no repaint (and no
// change event) for a state that stays.  A control disabled through its
// parent keeps its own state.
void SetEnabled(QWidget* control, bool enabled);

}  // namespace qb::voucher
