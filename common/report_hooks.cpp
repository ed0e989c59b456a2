/*
 * Keeps one process-wide hook in a function-local static and forwards grids to it, answering false
 * while it is empty.
 */
#include "common/report_hooks.h"

namespace qb::common {

namespace {

SaveGridAsReportHook& hook() {
    static SaveGridAsReportHook h;
    return h;
}

}  // namespace

void SetSaveGridAsCustomReportHook(SaveGridAsReportHook h) {
    hook() = std::move(h);
}

bool SaveGridAsCustomReport(LedgerGrid& grid) {
    return hook() ? hook()(grid) : false;
}

}  // namespace qb::common
