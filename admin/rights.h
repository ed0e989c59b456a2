#pragma once
// Rights checks of the current user on the current account set.
//
// A right is a triple (object type, object, access mask) granted to a user
// by a row of GLUserAccess keyed by the user's identity (FbinPID); the
// catalogue GLAccessObject / GLAccessType names it.  Role bit 1 marks a
// system administrator (stored as 1 or -1: only the bit counts).

#include "platform/sql/db.h"

#include <QString>
#include <cstdint>

namespace qb::admin {

inline constexpr std::int32_t kAdministratorRole = 1;

// True when the current user holds the triple.  Otherwise, with
// showMessage, "没有权限［<object> - <right>］！" names it from the catalogue
// (nothing between the brackets when the catalogue lacks it).  False when
// no account set is open.
bool HasAccess(std::int32_t objectType, std::int32_t object, std::int32_t mask, bool showMessage);
// The refusal text for a triple, as HasAccess shows it.
QString AccessRefusalText(qb::Db& db, std::int32_t objectType, std::int32_t object, std::int32_t mask);

// True when every given bit is set in the current user's role bits.
bool HasRole(std::int32_t bits);

// The user's GLRight.FLevel; -1 when the user, the row or the value is missing.
int GetUserRightLevel(const QString& userName);
// The user's SysUsers.FUserGroupID as text; empty when the user is not found.
QString UserGroupOf(const QString& userName);

// A condition to append to a voucher query's WHERE clause, with its bound
// values: which vouchers the current user may see by preparer.
struct SqlCondition {
    QString sql;    // empty: no limit
    Params params;  // the values of its "?" placeholders, in order
};
// Level 0: all; 1: the user's group; 2: own; anything else: all for an
// administrator, own for others.  `alias` is the caller's voucher table alias.
SqlCondition PreparerFilterClause(const QString& alias);

// True when the current user may use the account: always while account
// rights are off; otherwise only with a GLAcctRight row granting it.
bool HasAccountRight(const QString& accountCode);
// The same test, always for the current user (callers pass its name).
bool UserHasAccountRight(const QString& userName, const QString& accountCode);

// Report rights.  Report id 0 or less: allowed.  An administrator may do
// anything.  Otherwise the user's row for the report in GLRptRight (custom
// reports) or GLAnaRptRight (analysis reports) must carry every bit of the
// right id in FRight.  A refusal with showMessage names the right from
// GLAccessTypeRpt: "没有权限［<right>］！".
bool HasReportAccess(std::int32_t reportId, std::int32_t rightId, bool showMessage);
bool HasAnalysisReportAccess(std::int32_t reportId, std::int32_t rightId, bool showMessage);

}  // namespace qb::admin
