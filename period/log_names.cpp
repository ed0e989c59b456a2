/*
 * Registers Chinese names for the log codes of posting, closing, their reversals and a failed
 * profit-and-loss check.
 */
#include "period/posting_run.h"

#include "db/schema/rights_catalogue.h"

namespace qb::period {

void RegisterPeriodLogNames() {
    db::RegisterLogFunctionNames({
        {"F001016", "过账"},
        {"F005004", "期末结账"},
        {"F005005", "反过账"},
        {"F005006", "反结账"},
        {"D003001", "结账时损益检查未通过"},
    });
}

}  // namespace qb::period
