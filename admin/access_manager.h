#pragma once
// The rules of the rights manager: the catalogue of the open set listed by
// object, the triples a user (or every user of a group) holds, and the save
// of a changed grant.  Only an administrator (role bit 1) may change
// anything, and the last administrator keeps every right.

#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace qb {
class Db;
}

namespace qb::admin {

using AccessTriple = std::tuple<std::int32_t, std::int32_t, std::int32_t>;  // type, object, mask

struct AccessTypeEntry {
    AccessTriple triple;
    QString name;
};
struct AccessObjectEntry {
    std::int32_t objectType = 0;
    std::int32_t object = 0;
    QString name;
    std::vector<AccessTypeEntry> types;  // in catalogue order
};
// The catalogue of the set (main version 1), objects in type and id order.
Result<std::vector<AccessObjectEntry>> ReadAccessCatalogue(Db& set);

// Whose rights the manager shows: one user, or every user of a group.
struct AccessSubject {
    QString caption;                   // the user's or the group's name
    bool isGroup = false;
    std::vector<QString> userNames;    // the user, or the group's users
    std::vector<QByteArray> identities;
};
Result<AccessSubject> UserSubject(Db& set, const QString& userName);
Result<AccessSubject> GroupSubject(Db& set, int groupId);

// Per triple: how many of the subject's users hold it.
struct HeldAccess {
    std::set<AccessTriple> byAll;   // every user holds it
    std::set<AccessTriple> bySome;  // some, not all
};
Result<HeldAccess> ReadHeldAccess(Db& set, const AccessSubject& subject);

// Which vouchers a user sees by their preparer (GLRight.FLevel, read by
// PreparerFilterClause): every user's, his group's, or his own.  A new user
// sees his own only; whoever checks others' vouchers needs "all" or "group".
namespace VoucherVisibility {
constexpr int All = 0;
constexpr int Group = 1;
constexpr int Own = 2;
}  // namespace VoucherVisibility
// The choices in level order, as the rights manager lists them.
inline constexpr const char* kVoucherVisibilityNames[] = {"所有用户制作的凭证", "本组用户制作的凭证",
                                                         "本用户制作的凭证"};
// The level that rules the subject's users: the stored level where it is 0,
// 1 or 2; without one (no rights row, an empty or other value) what the
// preparer filter then applies: all for an administrator, own for anybody
// else.  nullopt when the users of a group differ (or the group is empty).
Result<std::optional<int>> ReadVoucherVisibility(Db& set, const AccessSubject& subject);

// True when `userName` is the only user with the administrator bit.
bool IsLastAdministrator(Db& set, const QString& userName);

namespace AccessText {
inline constexpr char NotAdministrator[] = "您没有修改用户权限的权力。";
inline constexpr char LastAdministrator[] = "系统中必须至少有一个系统管理员，最后一个系统管理员必须保留全部权限。";
}  // namespace AccessText

// Grants `grant` and revokes `revoke` for every user of the subject and,
// with `visibility`, sets every user's voucher visibility (a user without a
// rights row gets one), in one transaction with its operation-log entry
// "D002008" (state 3).  Refused (nothing written) when the logged-on user is
// no administrator, or when it would take a right from the last
// administrator; the visibility is no right and limits an administrator too.
Result<void> SaveAccess(Db& set, const AccessSubject& subject, const std::set<AccessTriple>& grant,
                        const std::set<AccessTriple>& revoke, std::optional<int> visibility = std::nullopt);

inline constexpr char kAccessFunctionId[] = "D002008";

}  // namespace qb::admin
