#pragma once
// The viewer's names of the voucher windows' operation-log function ids.

namespace qb::voucher {

void RegisterVoucherLogNames();

}  // namespace qb::voucher
