#pragma once
// The voucher menu's commands of the navigator and the work menu:
// 凭证查询 and 凭证审核 / 成批审核 (the voucher filter, then the journal),
// and the voucher-group list.  凭证录入 shows once a voucher opener is
// installed (the entry window's).

namespace qb::voucher {

// 0 query, 1 checking (the filter presets "未审核").
void OpenVoucherFilter(int mode);
void RegisterVoucherCommands();

}  // namespace qb::voucher
