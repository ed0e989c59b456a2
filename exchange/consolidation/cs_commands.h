#pragma once
// The consolidation exchange's command: 上报数据, shown while the account set
// takes part in a consolidation.

namespace qb::exchange {

void RegisterConsolidationCommands();

}  // namespace qb::exchange
