#pragma once
// The rules of the rights manager: the catalogue of the open set listed by
// object, the triples a user (or every user of a group) holds, and the save
// of a changed grant.  Only an administrator (role bit 1) may change
// anything, and the last administrator keeps every right.

#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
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

// True when `userName` is the only user with the administrator bit.
bool IsLastAdministrator(Db& set, const QString& userName);

namespace AccessText {
inline constexpr char NotAdministrator[] = "您没有修改用户权限的权力。";
inline constexpr char LastAdministrator[] = "系统中必须至少有一个系统管理员，最后一个系统管理员必须保留全部权限。";
}  // namespace AccessText

// Grants `grant` and revokes `revoke` for every user of the subject, in one
// transaction with its operation-log entry "D002008" (state 3).  Refused
// (nothing written) when the logged-on user is no administrator, or when
// it would take a right from the last administrator.
Result<void> SaveAccess(Db& set, const AccessSubject& subject, const std::set<AccessTriple>& grant,
                        const std::set<AccessTriple>& revoke);

inline constexpr char kAccessFunctionId[] = "D002008";

}  // namespace qb::admin
