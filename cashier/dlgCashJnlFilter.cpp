/*
 * Sets the shared journal filter dialog to the cash journal kind.
 */
#include "cashier/dlgCashJnlFilter.h"

namespace qb::cashier {

dlgCashJnlFilter::dlgCashJnlFilter(Db& db, QWidget* parent) : JournalFilterDialog(db, JournalKind::Cash, parent) {
    setObjectName(QStringLiteral("dlgCashJnlFilter"));
}

}  // namespace qb::cashier
