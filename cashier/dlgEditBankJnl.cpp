/*
 * Builds the shared journal entry dialog with the bank kind and names it.
 */
#include "cashier/dlgEditBankJnl.h"

namespace qb::cashier {

dlgEditBankJnl::dlgEditBankJnl(Db& db, QWidget* parent) : JournalEntryDialog(db, JournalKind::Bank, parent) {
    setObjectName(QStringLiteral("dlgEditBankJnl"));
}

}  // namespace qb::cashier
