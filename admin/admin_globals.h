#pragma once
// Globals of the open account set and of the logon, beside CurrentSession.
// The opening of an account set and the change of operator set the first
// four; the logon dialog and the start road of the frame use the others.

#include "common/product.h"

#include <QString>
#include <cstdint>

namespace qb::admin {

// The product title, used in captions and in messages that name the program.
inline QString ProductTitle() { return common::ProductTitle(); }

// Account rights (GLAcctRight) apply to the current user: GLRight.FChkAcctRht.
extern bool AcctRightsOn;
// The set keeps the drift variant of the parameters (FIsDriftVer, or
// FProgramVersion 22 in files without that column).
extern bool DriftRegime;
// The option GL_VchPntUseShenZhenFmt of the open set.
extern std::int16_t RegionalVoucherPrint;
// GLPref FVchNeedDecimal of the open set.
extern bool VchNeedDecimal;

// -1 while the start road shows the logon for the first time, 0 afterwards;
// with 0 the logon dialog is locked to the open account set.
extern std::int16_t FirstLogon;
// The account-set path of the last OK or New of the logon dialog.
extern QString PendingAccountSetPath;
// -1 when the logon's New button was used.
extern std::int16_t NewAccountSetRequested;
// The file name the new-set dialog opens on when the logon's New was pressed
// while the account-set box named an existing set (a free name beside it);
// taken, and emptied, by the next new-set dialog.
extern QString ProposedAccountSetPath;

}  // namespace qb::admin
