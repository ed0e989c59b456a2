#include "books/quantity/quantity_commands.h"

#include "books/quantity/frmQtySubLdg.h"

namespace qb::books {

void RegisterQuantityLedgerCommands() {
    RegisterQtySubLedgerCommands();
}

}  // namespace qb::books
