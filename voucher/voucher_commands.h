#pragma once
// The voucher menu's commands of the navigator and the work menu:
// 凭证录入 (a new voucher in the entry window), 凭证查询 and 凭证审核 /
// 成批审核 (the voucher filter, then the journal), and the voucher-group
// list.  It also makes the journal open its vouchers in the entry window.

#include "common/commands/launch_plan.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace qb::voucher {

// The plan of a window under the vouchers' right (object type 0, object 1)
// with `accessMask`, logged under `functionId` (empty: not logged).
common::LaunchPlan VoucherLaunchPlan(std::int32_t accessMask, const QString& functionId, const QString& windowName);

// 0 query, 1 checking (the filter presets "未审核").
void OpenVoucherFilter(int mode);
void RegisterVoucherCommands();

// Brings a loaded voucher journal whose Tag is `tag` to the front and lists
// afresh, or opens a new one listing with the filter's defaults (unposted
// vouchers: Tag "VchEntry").
void ShowVoucherJournal(const QString& tag);

// The import of vouchers from another account set, run by the journal's
// 引入凭证 (for an administrator); installed by the data exchange.  Without
// one the journal does not show the command.
void SetVoucherImportHook(std::function<bool()> hook);
bool HasVoucherImportHook();
bool RunVoucherImportHook();

}  // namespace qb::voucher
