#pragma once
// The account sets the tests make, the way the program makes them (defined
// in admin_fixture.cpp, which every fixture-using test executable builds).

#include "admin/access_manager.h"
#include "admin/create_account_set.h"

#include <optional>
#include <set>
#include <vector>

namespace qb::test {

// The plan the test sets are made with: 测试公司, RMB, codes 4/2/2, 2024 from
// period 1; `presetChart` as the plan takes it (-1: the enterprise chart
// with 1001, 1002, 5501 ...; 0: special accounts only).
admin::NewAccountSetPlan TestSetPlan(int presetChart = 0);

// The wizard's road: the manager database's "Manager" creates `file` with
// `plan` (and, when `periods` is not empty, the calendar of period mode 1);
// the session is given back as it was; a set of the company type
// 小企业会计制度 follows the small-enterprise regime.  True when the set is
// made.
bool CreateSetAsManager(const QString& file, const admin::NewAccountSetPlan& plan,
                        const std::vector<admin::PeriodDef>& periods = {});

// An ordinary user, "clerk" with the security code "code-clerk" unless
// named, added to the open set as the users window adds one: into group 1
// (缺省组) unless another group is given (a group added with
// admin::AddUserGroup, as the window's 新增... adds one; group 0 makes him
// an administrator).  He sees his own vouchers only.  True when added.
bool AddClerk(Db& set, const QString& name = QStringLiteral("clerk"),
              const QString& securityCode = QStringLiteral("code-clerk"), int group = 1);
// The user's rights saved as the rights window saves them; with
// `visibility` (admin::VoucherVisibility::All, Group or Own) also the
// vouchers he sees by their preparer, as the window's box above the list
// sets it.  The logged-on user must be an administrator, as in the window.
// True when saved.
bool SaveUserAccess(Db& set, const QString& user, const std::set<admin::AccessTriple>& granted,
                    const std::set<admin::AccessTriple>& denied = {},
                    std::optional<int> visibility = std::nullopt);

}  // namespace qb::test
