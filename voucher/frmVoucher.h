#pragma once
// The voucher entry window ("记账凭证"): one voucher at a time, modal.
// Every road to a single voucher goes through ShowVoucher after the caller
// has filled VoucherToOpen (mode and key); when the window closes,
// VoucherToOpen holds the mode and key of the voucher last shown or saved.

#include "voucher/store/voucher_record.h"
#include "voucher/voucher_handover.h"

namespace qb::voucher {

// Opens the window on the open account set as VoucherToOpen says and waits
// until it closes.
void ShowVoucher();

// The navigator's "凭证录入(&E)": the right to add vouchers, log F001009,
// a new voucher; VoucherToOpen is given back afterwards.
void EnterNewVoucher();
// The navigator's "单张审核(&S)": the walk over the unchecked vouchers of
// the current period (needs the right to view vouchers).
void OpenVoucherAudit();

}  // namespace qb::voucher
