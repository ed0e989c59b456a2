#include "app/options/dlgAdvance.h"

namespace qb::app {

void ShowAdvancedOptions(QWidget*) {}

}  // namespace qb::app
