#pragma once
// The contract entries a voucher carries lose their link when the voucher
// goes for good: the voucher's number may be given back and taken by the
// next voucher, which would then read as the entry's.  The contract's stored
// balance follows (with vouchers required only linked entries count).

namespace qb {
class Db;
}

namespace qb::voucher {
struct VoucherId;
}

namespace qb::contacts {

// Inside the deletion's transaction; false on a failed write (the deletion
// is then rolled back).
bool UnlinkContractEntriesOfVoucher(Db& db, const voucher::VoucherId& v);

}  // namespace qb::contacts
