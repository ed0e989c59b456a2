/*
 * Defines the shared state of the open account set and logon, with its start values.
 */
#include "admin/admin_globals.h"

namespace qb::admin {

bool AcctRightsOn = false;
bool DriftRegime = false;
std::int16_t RegionalVoucherPrint = 0;
bool VchNeedDecimal = true;
std::int16_t FirstLogon = 0;
QString PendingAccountSetPath;
std::int16_t NewAccountSetRequested = 0;
QString ProposedAccountSetPath;

}  // namespace qb::admin
