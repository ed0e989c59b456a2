#pragma once
// The data-exchange commands of the navigator and the work menu (系统维护):
// the standard voucher file's import and exports.

namespace qb::exchange {

void RegisterExchangeCommands();

}  // namespace qb::exchange
