/*
 * Builds the shared journal entry dialog with the cash kind and names it.
 */
#include "cashier/dlgEditCashJnl.h"

namespace qb::cashier {

dlgEditCashJnl::dlgEditCashJnl(Db& db, QWidget* parent) : JournalEntryDialog(db, JournalKind::Cash, parent) {
    setObjectName(QStringLiteral("dlgEditCashJnl"));
}

}  // namespace qb::cashier
