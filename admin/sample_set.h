#pragma once
// The sample account set "Sample.ais" in the data folder, which the logon
// proposes until the user has opened a set of his own.  It is made from the
// template on the program's first start (the start that makes the manager
// database), by the manager database's built-in user "Manager".

#include "admin/create_account_set.h"

namespace qb::admin {

QString SampleAccountSetPath();
// A company "样例公司" on the standard code structure 4-2-2, base currency
// RMB, natural months from period 1 of `year`.
NewAccountSetPlan SampleAccountSetPlan(int year);

// Creates a set as the manager database's user "Manager", as a fresh
// installation or a tool does: the register of account sets is placed in the
// data folder when it has no place yet, and the template is made when
// missing.  Failures are reported through the user-interface service; the
// text is also returned.
Result<void> CreateAccountSetAsManager(Db& manager, const QString& path, const NewAccountSetPlan& plan);

// On a first start: makes the sample set unless a file of that name exists,
// and proposes it to the first logon of the built-in user.  False when it
// was needed and could not be made (already reported).
bool EnsureSampleAccountSet(Db& manager, bool firstStart);

}  // namespace qb::admin
