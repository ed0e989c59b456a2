#pragma once
// Plugs the detail ledger's printing (carry rows and page titles), its
// pre-printed forms and its export into the detail-ledger window.  Each
// window gets its own state, kept as a child object of the window.

namespace qb::books {

// Installs the print, pre-printed and export hooks of frmSubLdg (start-up
// and the window tests; installing again changes nothing).
void InstallSubLedgerPrinting();

}  // namespace qb::books
