#pragma once
// The consolidation tables of the account set: the parent organisation's
// companies, reports (MMRptGroup), report items (MMRptItem) and relations
// the template receipt writes, the cycle (MMVersion) and the equity data the
// data export remembers (MMInvestment); and the check that a code names a
// report item.

#include <QString>

namespace qb {
class Db;
}

namespace qb::exchange {

// Adds MMRptGroup, MMRptItem, MMRelation and MMInvestment to the template
// (the schema repair adds them to older sets) and installs the item check
// into the reports.
void RegisterConsolidationItems();
// True when the code is blank or an FItemID of MMRptItem.
bool IsValidReportItemId(Db& db, const QString& code);

}  // namespace qb::exchange
