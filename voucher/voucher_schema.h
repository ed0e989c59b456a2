#pragma once
// The tables of the voucher store that the template account set carries.

namespace qb::voucher {

// Adds the voucher store's tables to the template (the serial-number counter
// GLVchSerialNum, the counter-account rules GLAcctCheck, the journal's
// selection GLVchFilter) and the voucher summary's GLVchSum to the scratch
// database.  Registering twice changes nothing.
void RegisterVoucherTables();

}  // namespace qb::voucher
