#pragma once
// Installs the report answers the automatic transfer's formulas use
// (account figures with the current period and simulated posting, item
// properties, the lookup context, the formula wizard in its transfer mode).

namespace qb::reports {

void InstallTransferFormulaAnswers();

}  // namespace qb::reports
