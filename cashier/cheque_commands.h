#pragma once
// The cashier's cheque and fund commands in the navigator's group TR (and
// the frame's work menu): cheque-book purchases, the cheque register (支票
// 领用登记 and 领用与报销), the fund daily and period reports and the cash
// count.

namespace qb::cashier {

void RegisterChequeCommands();

}  // namespace qb::cashier
