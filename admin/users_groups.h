#pragma once
// Users and user groups of an account set (SysUsers, GLUserGroup, GLRight),
// the rules behind the users window.  Group 0 is the group of system
// administrators: a user placed in it gets role bit 1, a user taken out loses
// it, and at least one administrator must remain.

#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qb {
class Db;
}

namespace qb::admin {

// Every user added gets this user number, and his identity is digested with
// the second number in place of it.
constexpr int kNewUserNumber = 1;
constexpr int kNewUserIdentityNumber = 9;

struct UserGroupRow {
    int id = 0;
    QString name;
    QStringList users;  // in name order
};
// Groups in id order with their users; users of a missing group are left out.
Result<std::vector<UserGroupRow>> ReadUserTree(Db& set);

struct NewUser {
    QString name;
    QString securityCode;
    int group = 0;
    bool hasGroup = true;  // false: no group chosen -> group 0 without the role
    QString lastDb{};
    bool showToolbar = true;
    bool showStatusBar = true;
};
// Adds the user to the set (empty password), copies him into the manager
// database when it lacks him, and gives him a rights row that sees his own
// vouchers only.  Refused with "用户“name”已经存在。" when he exists.
Result<void> AddUser(Db& set, Db* manager, const NewUser& user);

// Sets the user's voucher visibility (GLRight.FLevel), adding his rights row
// when he has none.  Runs inside the caller's transaction.
Result<void> SetVoucherVisibility(Db& set, const QString& user, const QByteArray& identity, int level);

// Moves a user to group g; out of group 0 only when another administrator
// remains ("系统中必须至少有一个系统管理员。").  The new role bits.
Result<int> ChangeUserGroup(Db& set, const QString& user, int group);
// True when a user other than `user` has the administrator bit.
bool AnotherAdministratorExists(Db& set, const QString& user);

// Deletes a user: never oneself, never an administrator.  The manager
// database's row goes too, except for "Manager".
Result<void> DeleteUser(Db& set, Db* manager, const QString& user, const QString& loggedOnUser);

// A group named `name` with the highest id + 1 (0 in an empty table).
Result<int> AddUserGroup(Db& set, const QString& name);
Result<void> RenameUserGroup(Db& set, int id, const QString& name);
// Groups 0 and 1 and groups with users stay.
Result<void> DeleteUserGroup(Db& set, int id);

// Groups above 1 renumbered 2, 3, 4 ... in the order of their ids, their
// users following them; groups 0 and 1 keep theirs.  One transaction.
Result<void> RenumberUserGroups(Db& set);

// A change of the logged-on user's own password: the old password must
// match the stored digest; the new and confirmation must agree.  The new
// digest, also for the session.  A user who also has a row in the manager
// database (may be nullptr) gets the same digest there, in one transaction
// over both files.
enum class PasswordChange { Changed, WrongOldPassword, Mismatch, Failed };
PasswordChange ChangePassword(Db& set, Db* manager, const QString& user, const QString& oldPassword,
                              const QString& newPassword, const QString& confirmation, QByteArray* newDigest);

}  // namespace qb::admin
