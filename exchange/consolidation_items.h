#pragma once
// The parent organisation's report items in the account set: the groups
// (one per consolidated report) and items the template receipt writes, and
// the check that a code names one of them.

#include <QString>

namespace qb {
class Db;
}

namespace qb::exchange {

// Adds MMRptGroup and MMRptItem to the template (the schema repair adds them
// to older sets) and installs the item check into the reports.
void RegisterConsolidationItems();
// True when the code is blank or an FItemID of MMRptItem.
bool IsValidReportItemId(Db& db, const QString& code);

}  // namespace qb::exchange
