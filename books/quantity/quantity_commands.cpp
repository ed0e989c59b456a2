#include "books/quantity/quantity_commands.h"

#include "books/quantity/frmQtyGenLdg.h"
#include "books/quantity/frmQtySubLdg.h"

namespace qb::books {

void RegisterQuantityLedgerCommands() {
    RegisterQtySubLedgerCommands();
    RegisterQtyGeneralLedgerCommands();
}

}  // namespace qb::books
