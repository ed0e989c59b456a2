#include "voucher/store/set_enabled.h"

#include <QWidget>

namespace qb::voucher {

void SetEnabled(QWidget* control, bool enabled) {
    if (!control) return;
    // The own state: WA_ForceDisabled is set only by disabling the control
    // itself, while isEnabled() also answers false under a disabled parent.
    const bool ownEnabled = !control->testAttribute(Qt::WA_ForceDisabled);
    if (ownEnabled != enabled) control->setEnabled(enabled);
}

}  // namespace qb::voucher
