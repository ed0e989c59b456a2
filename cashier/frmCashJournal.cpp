/*
 * Opens the shared journal window in its cash form.
 */
#include "cashier/frmCashJournal.h"

namespace qb::cashier {

frmCashJournal::frmCashJournal(Db& db, Db& scratch, QWidget* parent)
    : JournalWindow(db, scratch, JournalKind::Cash, parent) {}

}  // namespace qb::cashier
