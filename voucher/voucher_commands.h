#pragma once
// The voucher menu's commands of the navigator and the work menu:
// 凭证录入 (a new voucher in the entry window), 凭证查询 and 凭证审核 /
// 成批审核 (the voucher filter, then the journal), and the voucher-group
// list.  It also makes the journal open its vouchers in the entry window.

namespace qb::voucher {

// 0 query, 1 checking (the filter presets "未审核").
void OpenVoucherFilter(int mode);
void RegisterVoucherCommands();

}  // namespace qb::voucher
