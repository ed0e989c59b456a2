/*
 * Maintains users, user groups and passwords in an account set and carries some of the changes
 * over to the manager database. Input that breaks a rule is answered with a refusal text or a
 * result code. Changes that touch several tables run in one transaction on the set; adding and
 * deleting a user write to the manager database only after that commit and ignore an error there,
 * whereas a password change covers both databases at once. Choosing group 0 gives the
 * administrator role, which is tested by the lowest bit of FRole.
 */
#include "admin/users_groups.h"

#include "admin/password.h"
#include "admin/user_identity.h"
#include "platform/sql/db.h"

#include <QStringList>

namespace qb::admin {

namespace {
Error refusal(const QString& text) {
    return Error{Error::DataError, text};
}
}  // namespace

Result<std::vector<UserGroupRow>> ReadUserTree(Db& set) {
    std::vector<UserGroupRow> groups;
    auto g = set.prepare("SELECT FUserGroupID, FUserGroupName FROM GLUserGroup ORDER BY FUserGroupID");
    if (!g)
        return g.error();
    auto walked = g->forEach([&] {
        groups.push_back({int(g->getInt(0)), g->getText(1), {}});
    });
    if (!walked)
        return walked.error();
    // Groups without users stay in the result with an empty list, and a user whose group number
    // has no row in GLUserGroup appears nowhere.
    for (UserGroupRow& row : groups) {
        auto u = set.prepare("SELECT FUser FROM SysUsers WHERE FUserGroupID = ? ORDER BY FUser");
        if (!u)
            return u.error();
        u->bind(1, row.id);
        auto walked = u->forEach([&] {
            row.users << u->getText(0);
        });
        if (!walked)
            return walked.error();
    }
    return groups;
}

namespace {

// A rights row with no old rights words and the given voucher visibility.
// Its number is new to the account rights too: rows a user deleted before
// this program removed them still name his number there.
Result<void> addRightsRow(Db& set, const QString& name, const QByteArray& id, int level) {
    const bool acctRightsByNumber = set.columnExists(QStringLiteral("GLAcctRight"), QStringLiteral("FID"));
    // With 4 as the highest number in GLRight and 7 in GLAcctRight the new row gets 8; with both
    // tables empty it gets 1. Each inner maximum needs its coalesce, because SQLite's max with two
    // arguments gives NULL as soon as one of them is NULL.
    auto next = set.scalar(acctRightsByNumber
                               ? QStringLiteral("SELECT max(coalesce((SELECT max(FID) FROM GLRight), 0), "
                                                "coalesce((SELECT max(FID) FROM GLAcctRight), 0)) + 1")
                               : QStringLiteral("SELECT coalesce(max(FID), 0) + 1 FROM GLRight"));
    if (!next)
        return next.error();
    QStringList cols = {"FID", "FbinUser", "FRight", "FRight2", "FLevel"};
    Params values = {*next, id, 0, 0, level};
    if (set.columnExists("GLRight", "FUser")) {
        cols << "FUser";
        values.push_back(name);
    }
    // Five columns are always written; the sixth placeholder comes only with FUser, so cols and
    // values must grow together.
    if (auto r = set.exec(QStringLiteral("INSERT INTO GLRight (%1) VALUES (?, ?, ?, ?, ?%2)")
                              .arg(cols.join(QLatin1Char(',')), cols.size() > 5 ? QStringLiteral(", ?") : QString()),
                          values);
        !r)
        return r.error();
    return {};
}

}  // namespace

Result<void> SetVoucherVisibility(Db& set, const QString& user, const QByteArray& identity, int level) {
    auto changed = set.exec("UPDATE GLRight SET FLevel = ? WHERE FbinUser = ?", {level, identity});
    if (!changed)
        return changed.error();
    // SQLite counts matched rows even when the value stays the same, so setting the same level
    // twice does not add a second row.
    if (*changed > 0)
        return {};
    return addRightsRow(set, user, identity, level);
}

Result<void> AddUser(Db& set, Db* manager, const NewUser& user) {
    auto exists = set.scalar("SELECT count(*) FROM SysUsers WHERE FUser = ?", {user.name});
    if (!exists)
        return exists.error();
    if (exists->toInt() > 0)
        return refusal(QStringLiteral("用户“") + user.name + QStringLiteral("”已经存在。"));
    // Without a chosen group the user is filed under 0 but gets no administrator role; only an
    // explicit choice of group 0 gives it. The role is then written as -1, in which the lowest bit
    // is set, so it passes the same FRole & 1 test as the 1 written by ChangeUserGroup.
    const int group = user.hasGroup ? user.group : 0;
    const bool admin = user.hasGroup && user.group == 0;
    const QByteArray id = UserIdentity(user.name, user.securityCode);
    WriteTransaction tx(set);
    if (!tx.active())
        return tx.beginError();
    if (auto r = set.exec("INSERT INTO SysUsers (FUser, FUID, FbinPID, FbinPWD, FRole, FCashFlow, FUserGroupID, "
                          "FLastDb, FShowToolbar, FShowStatusBar) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          {user.name, kNewUserNumber, id, QByteArray(), admin ? -1 : 0, admin ? 1 : 0, group,
                           user.lastDb, user.showToolbar, user.showStatusBar});
        !r)
        return r.error();
    // The identity follows from name and security code alone, so a rights row may already exist
    // under it; it is then kept as it is.
    auto right = set.scalar("SELECT count(*) FROM GLRight WHERE FbinUser = ?", {id});
    if (right && right->toInt() == 0)
        if (auto r = addRightsRow(set, user.name, id, 2); !r)
            return r;
    if (auto r = tx.commit(); !r)
        return r;
    if (manager) {
        auto there = manager->scalar("SELECT count(*) FROM SysUsers WHERE FUser = ?", {user.name});
        if (there && there->toInt() == 0)
            (void)manager->exec("INSERT INTO SysUsers (FUser, FUID, FbinPID, FbinPWD, FRole, FUserGroupID, FLastDb, "
                                "FShowToolbar, FShowStatusBar) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                {user.name, kNewUserNumber, id, QByteArray(), admin ? -1 : 0, group, user.lastDb,
                                 user.showToolbar, user.showStatusBar});
    }
    return {};
}

// A failed count answers false, so ChangeUserGroup refuses rather than risk leaving no
// administrator.
bool AnotherAdministratorExists(Db& set, const QString& user) {
    auto n = set.scalar("SELECT count(*) FROM SysUsers WHERE FUser <> ? AND (FRole & 1) <> 0", {user});
    return n && n->toInt() > 0;
}

Result<int> ChangeUserGroup(Db& set, const QString& user, int group) {
    // The count leaves out the user himself: if he is the sole administrator it is 0, and a move
    // to group 3 is refused before anything is written.
    if (group != 0 && !AnotherAdministratorExists(set, user))
        return refusal(QStringLiteral("系统中必须至少有一个系统管理员。"));
    const int role = group == 0 ? 1 : 0;
    auto n = set.exec("UPDATE SysUsers SET FUserGroupID = ?, FRole = ? WHERE FUser = ?", {group, role, user});
    if (!n)
        return n.error();
    if (*n == 0)
        return refusal(QStringLiteral("用户“") + user + QStringLiteral("”不存在。"));
    return role;
}

Result<void> DeleteUser(Db& set, Db* manager, const QString& user, const QString& loggedOnUser) {
    if (user.compare(loggedOnUser, Qt::CaseInsensitive) == 0)
        return refusal(QStringLiteral("不能删除您自己。"));
    auto q = set.prepare("SELECT FRole, FbinPID FROM SysUsers WHERE FUser = ?");
    if (!q)
        return q.error();
    q->bind(1, user);
    auto found = q->next();
    if (!found)
        return found.error();
    if (!*found)
        return refusal(QStringLiteral("用户“") + user + QStringLiteral("”不存在。"));
    // An administrator must first be moved to another group, where ChangeUserGroup sees to it that
    // another one remains.
    if ((q->getInt(0) & 1) != 0)
        return refusal(QStringLiteral("不能删除具有系统管理员身份的用户。"));
    // The identity is taken before the reset, which gives up the current row and ends the read
    // before the write transaction begins.
    const QByteArray id = q->getBlob(1);
    q->reset();
    WriteTransaction tx(set);
    if (!tx.active())
        return tx.beginError();
    // Every rights row of the user goes with him: the account rights hang on
    // his rights row's number, which a later new user may be given, and the
    // report rights on his identity, which the same name and security code
    // give again.
    if (set.columnExists(QStringLiteral("GLAcctRight"), QStringLiteral("FBinUser"))) {
        if (auto r = set.exec("DELETE FROM GLAcctRight WHERE FBinUser = ?", {id}); !r)
            return r.error();
    } else if (set.columnExists(QStringLiteral("GLAcctRight"), QStringLiteral("FID"))) {
        // The numbers come from GLRight, so this has to run before the user's row there is deleted
        // below.
        if (auto r = set.exec("DELETE FROM GLAcctRight WHERE FID IN (SELECT FID FROM GLRight WHERE FbinUser = ?)", {id});
            !r)
            return r.error();
    }
    for (const char* table : {"GLRptRight", "GLAnaRptRight"}) {
        if (!set.columnExists(QLatin1String(table), QStringLiteral("FBinUser")))
            continue;
        if (auto r = set.exec(QStringLiteral("DELETE FROM %1 WHERE FBinUser = ?").arg(QLatin1String(table)), {id}); !r)
            return r.error();
    }
    for (const char* sql : {"DELETE FROM GLRight WHERE FbinUser = ?", "DELETE FROM GLUserAccess WHERE FBinUser = ?"}) {
        if (auto r = set.exec(QString::fromUtf8(sql), {id}); !r)
            return r.error();
    }
    if (auto r = set.exec("DELETE FROM SysUsers WHERE FUser = ?", {user}); !r)
        return r.error();
    if (auto r = tx.commit(); !r)
        return r;
    // The built-in user keeps his row in the manager database even when he is deleted from a set;
    // CreateAccountSetAsManager looks him up there.
    if (manager && user.compare(QStringLiteral("Manager"), Qt::CaseInsensitive) != 0)
        (void)manager->exec("DELETE FROM SysUsers WHERE FUser = ?", {user});
    return {};
}

Result<int> AddUserGroup(Db& set, const QString& name) {
    // COLLATE BINARY makes the comparison exact, so names that differ only in case count as
    // different groups.
    auto same = set.scalar("SELECT count(*) FROM GLUserGroup WHERE FUserGroupName = ? COLLATE BINARY", {name});
    if (!same)
        return same.error();
    if (same->toInt() > 0)
        return refusal(QStringLiteral("用户组“") + name + QStringLiteral("”已经存在。"));
    // Groups 0, 1 and 5 give 6 as the next number; an empty table gives 0, because NULL + 1 is
    // NULL and coalesce replaces it.
    auto next = set.scalar("SELECT coalesce(max(FUserGroupID) + 1, 0) FROM GLUserGroup");
    if (!next)
        return next.error();
    const int id = int(next->toInt());
    if (auto r = set.exec("INSERT INTO GLUserGroup (FUserGroupID, FUserGroupName) VALUES (?, ?)", {id, name}); !r)
        return r.error();
    return id;
}

Result<void> RenameUserGroup(Db& set, int id, const QString& name) {
    if (auto r = set.exec("UPDATE GLUserGroup SET FUserGroupName = ? WHERE FUserGroupID = ?", {name, id}); !r)
        return r.error();
    return {};
}

Result<void> DeleteUserGroup(Db& set, int id) {
    if (id == 0 || id == 1)
        return refusal(QStringLiteral("系统管理员组和缺省组不能删除。"));
    // Users left behind would point to a missing group and drop out of ReadUserTree.
    auto users = set.scalar("SELECT count(*) FROM SysUsers WHERE FUserGroupID = ?", {id});
    if (!users)
        return users.error();
    if (users->toInt() > 0)
        return refusal(QStringLiteral("该组中有用户，不能删除！"));
    if (auto r = set.exec("DELETE FROM GLUserGroup WHERE FUserGroupID = ?", {id}); !r)
        return r.error();
    return {};
}

Result<void> RenumberUserGroups(Db& set) {
    WriteTransaction tx(set);
    if (!tx.active())
        return tx.beginError();
    auto readIds = [&set]() -> Result<std::vector<int>> {
        auto q = set.prepare("SELECT DISTINCT FUserGroupID FROM GLUserGroup WHERE FUserGroupID > 1 ORDER BY FUserGroupID");
        if (!q)
            return q.error();
        std::vector<int> ids;
        auto walked = q->forEach([&] {
            ids.push_back(int(q->getInt(0)));
        });
        if (!walked)
            return walked.error();
        return ids;
    };
    // Two passes: first above every old id, then down to 2, 3, ... so no
    // step ever collides with a group not yet moved.
    for (int pass = 0; pass < 2; ++pass) {
        // The numbers are read again in each pass, because the second has to find those the first
        // one gave.
        auto ids = readIds();
        if (!ids)
            return ids.error();
        // Groups 2, 5 and 9 become 10, 11 and 12 in the first pass and 2, 3 and 4 in the second.
        // Groups 0 and 1 are not read and keep their numbers.
        const int base = pass == 0 ? (ids->empty() ? 0 : ids->back()) : 1;
        int k = 0;
        for (int old : *ids) {
            const int fresh = base + ++k;
            if (auto r = set.exec("UPDATE GLUserGroup SET FUserGroupID = ? WHERE FUserGroupID = ?", {fresh, old}); !r)
                return r.error();
            if (auto r = set.exec("UPDATE SysUsers SET FUserGroupID = ? WHERE FUserGroupID = ?", {fresh, old}); !r)
                return r.error();
        }
    }
    return tx.commit();
}

PasswordChange ChangePassword(Db& set, Db* manager, const QString& user, const QString& oldPassword,
                              const QString& newPassword, const QString& confirmation, QByteArray* newDigest) {
    auto q = set.prepare("SELECT FbinPWD FROM SysUsers WHERE FUser = ?");
    if (!q)
        return PasswordChange::Failed;
    q->bind(1, user);
    auto found = q->next();
    // An unknown user gets the same answer as a wrong password.
    if (!found || !*found)
        return PasswordChange::WrongOldPassword;
    const Value stored = q->value(0);
    q->reset();
    if (!VerifyPassword(stored, oldPassword))
        return PasswordChange::WrongOldPassword;
    if (newPassword != confirmation)
        return PasswordChange::Mismatch;
    const QByteArray digest = PasswordForDigest(newPassword).isEmpty() ? QByteArray() : HashPassword(newPassword);
    // An empty password is stored as an empty blob, so an empty digest for a password that is not
    // empty means that hashing failed; storing it would leave the user without a password.
    if (!PasswordForDigest(newPassword).isEmpty() && digest.isEmpty())
        return PasswordChange::Failed;

    // The user's row in the manager database (where the logon's New and the
    // new-set command check an administrator) takes the same digest, in the
    // same transaction as the set's row.
    bool inManager = false;
    if (manager) {
        auto there = manager->scalar("SELECT count(*) FROM SysUsers WHERE FUser = ?", {user});
        if (!there)
            return PasswordChange::Failed;
        inManager = there->toInt() > 0;
    }
    if (inManager && !set.exec("ATTACH DATABASE ? AS qbmanager", {manager->path()}))
        return PasswordChange::Failed;
    bool changed = false;
    {
        // The enclosing block ends the transaction before the DETACH below, which SQLite refuses
        // in the middle of a transaction.
        WriteTransaction tx(set);
        auto r = tx.active() ? set.exec("UPDATE main.SysUsers SET FbinPWD = ? WHERE FUser = ?", {digest, user})
                             : Result<int>(tx.beginError());
        // Exactly one row has to change in each database that holds the user; otherwise changed
        // ends up false and the commit is skipped.
        changed = r && *r == 1;
        if (changed && inManager) {
            auto m = set.exec("UPDATE qbmanager.SysUsers SET FbinPWD = ? WHERE FUser = ?", {digest, user});
            changed = m && *m == 1;
        }
        changed = changed && tx.commit().ok();
    }
    if (inManager)
        (void)set.exec("DETACH DATABASE qbmanager");
    if (!changed)
        return PasswordChange::Failed;
    // The caller's digest is touched only on success, and a null pointer means it is not wanted.
    if (newDigest)
        *newDigest = digest;
    return PasswordChange::Changed;
}

}  // namespace qb::admin
