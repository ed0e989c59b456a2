#include "app/options/dlgOptions.h"

namespace qb::app {

void OpenAccountSetOptions() {}

}  // namespace qb::app
