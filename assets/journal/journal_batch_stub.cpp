/*
 * Reports the batch change as unavailable; running its wizard does nothing.
 */
#include "assets/journal/journal_batch.h"

namespace qb::assets {

bool BatchChangeAvailable() {
    return false;
}

void RunBatchChangeWizard(Db&, int, QWidget*) {}

}  // namespace qb::assets
