#pragma once
#include "admin/admin_globals.h"

namespace qb::app {

// The product title shown in the frame's caption.
inline QString ProductTitle() { return admin::ProductTitle(); }

}  // namespace qb::app
