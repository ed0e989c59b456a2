/*
 * Gathers the registration of three ledgers' commands behind one call, so the caller needs none of
 * their window headers.
 */
#include "books/quantity/quantity_commands.h"

#include "books/multicol/frmMCLdg.h"
#include "books/quantity/frmQtyGenLdg.h"
#include "books/quantity/frmQtySubLdg.h"

namespace qb::books {

void RegisterQuantityLedgerCommands() {
    RegisterQtySubLedgerCommands();
    RegisterQtyGeneralLedgerCommands();
    RegisterMultiColumnLedgerCommands();
}

}  // namespace qb::books
