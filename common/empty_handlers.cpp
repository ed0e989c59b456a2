/*
 * Holds empty functions that can be called without any effect.
 */
#include "common/empty_handlers.h"

namespace qb::common {

void FAImpairmentStub() {}
void FAChangeEntryStub() {}
void FAChangeQueryStub() {}
void EmptyVoucherStub() {}

}  // namespace qb::common
