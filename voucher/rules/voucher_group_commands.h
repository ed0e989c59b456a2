#pragma once
// The navigator command of the voucher-group list (group "账务处理", menu
// item mnuWAdminVoucherGroup): the list shown modally over the frame, with
// no right asked and nothing logged at opening (its edits log themselves).
// Kept apart from the voucher module's other commands so that their
// registration can call it.

namespace qb::voucher {

void RegisterVoucherGroupCommand();

}  // namespace qb::voucher
