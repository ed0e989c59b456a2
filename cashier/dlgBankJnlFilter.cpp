/*
 * Sets the shared journal filter dialog to the bank journal kind.
 */
#include "cashier/dlgBankJnlFilter.h"

namespace qb::cashier {

dlgBankJnlFilter::dlgBankJnlFilter(Db& db, QWidget* parent) : JournalFilterDialog(db, JournalKind::Bank, parent) {
    setObjectName(QStringLiteral("dlgBankJnlFilter"));
}

}  // namespace qb::cashier
