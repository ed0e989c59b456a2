#include "voucher/frmVoucher.h"

namespace qb::voucher {

VoucherHeader SharedVoucherHeader;
std::vector<VoucherEntry> SharedVoucherEntries;
std::int16_t FAChangeMode = 0;
ContactVoucherLinkRecord ContactVoucherLink;

void ShowVoucher() {}
void EnterNewVoucher() {}
void OpenVoucherAudit() {}

}  // namespace qb::voucher
