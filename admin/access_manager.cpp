/*
 * Reads and changes the access rights held by one user or by the users of a group. A caller first
 * builds an AccessSubject, whose names and identities are filled in step, so one index means the
 * same user in both lists. The catalogue reader lists the rights that exist, while the held-access
 * and visibility readers sum up what the subject's users have, so a group can show full, partial
 * or differing settings. SaveAccess takes the wanted change as a grant set and a revoke set and
 * writes both for the subject's identities inside one transaction.
 */
#include "admin/access_manager.h"

#include "admin/rights.h"
#include "admin/users_groups.h"
#include "db/oplog.h"
#include "platform/sql/db.h"

#include <map>

namespace qb::admin {

namespace {

Error refusal(const char* text) {
    return Error{Error::DataError, QString::fromUtf8(text)};
}

// `where` becomes part of the SQL text, so callers pass a fixed condition and hand its values over
// in `params`. Finding no user is no error here; each caller decides what that means.
Result<void> addUsers(Db& set, AccessSubject& subject, const QString& where, const Params& params) {
    auto q = set.prepare(QStringLiteral("SELECT FUser, FbinPID FROM SysUsers WHERE ") + where +
                         QStringLiteral(" ORDER BY FUser"));
    if (!q)
        return q.error();
    q->bindAll(params);
    return q->forEach([&] {
        // Both lists grow in the same step, even for an empty identity, because SaveAccess pairs
        // them by index.
        subject.userNames.push_back(q->getText(0));
        subject.identities.push_back(q->getBlob(1));
    });
}

}  // namespace

// Works in two passes: the objects first, then the types of each object through one prepared
// statement that is bound anew per object.
Result<std::vector<AccessObjectEntry>> ReadAccessCatalogue(Db& set) {
    std::vector<AccessObjectEntry> objects;
    auto o = set.prepare(QStringLiteral("SELECT FObjectTypeID, FObjectID, FName FROM GLAccessObject "
                                        "WHERE FMainVersion = 1 ORDER BY FObjectTypeID, FObjectID"));
    if (!o)
        return o.error();
    if (auto walked = o->forEach([&] {
            objects.push_back({std::int32_t(o->getInt(0)), std::int32_t(o->getInt(1)), o->getText(2).trimmed(), {}});
        });
        !walked)
        return walked.error();
    auto t = set.prepare(QStringLiteral("SELECT FAccessMask, FName FROM GLAccessType WHERE FMainVersion = 1 "
                                        "AND FObjectTypeID = ? AND FObjectID = ? ORDER BY FIndex"));
    if (!t)
        return t.error();
    for (AccessObjectEntry& entry : objects) {
        // The statement still stands at the end of the previous object's rows and must be reset
        // before it takes new values.
        t->reset();
        t->bindAll({entry.objectType, entry.object});
        if (auto walked = t->forEach([&] {
                entry.types.push_back({{entry.objectType, entry.object, std::int32_t(t->getInt(0))},
                                       t->getText(1).trimmed()});
            });
            !walked)
            return walked.error();
    }
    // An object without types offers nothing to grant, so it is dropped once the second pass has
    // shown which lists stayed empty.
    std::erase_if(objects, [](const AccessObjectEntry& e) { return e.types.empty(); });
    return objects;
}

Result<AccessSubject> UserSubject(Db& set, const QString& userName) {
    AccessSubject subject;
    subject.caption = userName;
    if (auto r = addUsers(set, subject, QStringLiteral("FUser = ?"), {userName}); !r)
        return r.error();
    // Unlike an empty group, an unknown user is an error, so a subject returned from here has at
    // least one name and identity.
    if (subject.userNames.empty())
        return Error{Error::DataError, QStringLiteral("用户“") + userName + QStringLiteral("”不存在。")};
    return subject;
}

Result<AccessSubject> GroupSubject(Db& set, int groupId) {
    AccessSubject subject;
    subject.isGroup = true;
    auto name = set.scalar(QStringLiteral("SELECT FUserGroupName FROM GLUserGroup WHERE FUserGroupID = ?"), {groupId});
    if (!name)
        return name.error();
    subject.caption = name->toText();
    // A group without users still succeeds, with both lists empty; ReadHeldAccess then returns two
    // empty sets and ReadVoucherVisibility returns nullopt.
    if (auto r = addUsers(set, subject, QStringLiteral("FUserGroupID = ?"), {groupId}); !r)
        return r.error();
    return subject;
}

Result<HeldAccess> ReadHeldAccess(Db& set, const AccessSubject& subject) {
    // Counts the rows found per triple over all identities; a triple that nobody holds gets no
    // entry and so appears in neither result set.
    std::map<AccessTriple, std::size_t> counts;
    auto q = set.prepare(QStringLiteral("SELECT FObjectTypeID, FObjectID, FAccessMask FROM GLUserAccess "
                                        "WHERE FBinUser = ?"));
    if (!q)
        return q.error();
    for (const QByteArray& id : subject.identities) {
        q->reset();
        q->bind(1, id);
        if (auto walked = q->forEach([&] {
                ++counts[{std::int32_t(q->getInt(0)), std::int32_t(q->getInt(1)), std::int32_t(q->getInt(2))}];
            });
            !walked)
            return walked.error();
    }
    HeldAccess held;
    // With three users, a triple counted three times goes to byAll and one counted once or twice
    // goes to bySome.
    for (const auto& [triple, n] : counts)
        (n == subject.identities.size() ? held.byAll : held.bySome).insert(triple);
    return held;
}

Result<std::optional<int>> ReadVoucherVisibility(Db& set, const AccessSubject& subject) {
    // The inner SELECT yields NULL when the user has no rights row, so the outer row with his role
    // is still returned.
    auto q = set.prepare(QStringLiteral("SELECT (SELECT FLevel FROM GLRight WHERE FbinUser = u.FbinPID), "
                                        "coalesce(u.FRole, 0) FROM SysUsers u WHERE u.FUser = ?"));
    if (!q)
        return q.error();
    std::optional<int> common;
    bool first = true;
    for (const QString& user : subject.userNames) {
        q->reset();
        q->bind(1, user);
        auto row = q->next();
        if (!row)
            return row.error();
        // A name that is no longer in SysUsers has no say in the common level.
        if (!*row)
            continue;
        const Value stored = q->value(0);
        // The -1 stands for "no usable level" and lies below All, so the range check below
        // replaces it by the default for the role.
        int level = stored.isMissing() || !stored.isNumeric() ? -1 : int(std::int16_t(stored.toInt()));
        if (level < VoucherVisibility::All || level > VoucherVisibility::Own)
            level = (q->getInt(1) & kAdministratorRole) ? VoucherVisibility::All : VoucherVisibility::Own;
        // Levels 0, 0 and 2 end the loop at the third user with nullopt, while 2 and 2 give 2.
        if (first)
            common = level;
        else if (common != level)
            return std::optional<int>();
        first = false;
    }
    return common;
}

// The user must have the bit himself: with roles A = 1 and B = 0 the answer is true for A and
// false for B, though B sees no second administrator either.
bool IsLastAdministrator(Db& set, const QString& userName) {
    auto me = set.scalar(QStringLiteral("SELECT count(*) FROM SysUsers WHERE FUser = ? AND (FRole & 1) <> 0"),
                         {userName});
    return me && me->toInt() > 0 && !AnotherAdministratorExists(set, userName);
}

Result<void> SaveAccess(Db& set, const AccessSubject& subject, const std::set<AccessTriple>& grant,
                        const std::set<AccessTriple>& revoke, std::optional<int> visibility) {
    if (!HasRole(kAdministratorRole))
        return refusal(AccessText::NotAdministrator);
    // Only a revoke can take a right away, so a pure grant or a visibility change skips this
    // check. It runs before the transaction begins, so a refusal has written nothing.
    if (!revoke.empty()) {
        for (const QString& user : subject.userNames) {
            if (IsLastAdministrator(set, user))
                return refusal(AccessText::LastAdministrator);
        }
    }
    WriteTransaction tx(set);
    if (!tx.active())
        return tx.beginError();
    // In a group some users may already hold a granted triple; OR IGNORE passes over such a row
    // instead of failing the whole save.
    auto add = set.prepare(QStringLiteral("INSERT OR IGNORE INTO GLUserAccess (FBinUser, FObjectTypeID, FObjectID, "
                                          "FAccessMask) VALUES (?, ?, ?, ?)"));
    if (!add)
        return add.error();
    auto remove = set.prepare(QStringLiteral("DELETE FROM GLUserAccess WHERE FBinUser = ? AND FObjectTypeID = ? "
                                             "AND FObjectID = ? AND FAccessMask = ?"));
    if (!remove)
        return remove.error();
    for (const QByteArray& id : subject.identities) {
        if (id.isEmpty())
            continue;  // a user without identity holds nothing to key
        for (const auto& [type, object, mask] : grant) {
            add->reset();
            add->bindAll({id, type, object, mask});
            if (auto r = add->exec(); !r)
                return r.error();
        }
        // Revokes run after the grants, so a triple present in both sets ends up revoked.
        for (const auto& [type, object, mask] : revoke) {
            remove->reset();
            remove->bindAll({id, type, object, mask});
            if (auto r = remove->exec(); !r)
                return r.error();
        }
    }
    if (visibility) {
        // Checked after the grants and revokes were executed, but this return leaves before the
        // commit.
        if (*visibility < VoucherVisibility::All || *visibility > VoucherVisibility::Own)
            return Error::data(QStringLiteral("voucher visibility %1 is no level").arg(*visibility));
        for (std::size_t i = 0; i < subject.identities.size(); ++i) {
            if (subject.identities[i].isEmpty())
                continue;
            if (auto r = SetVoucherVisibility(set, subject.userNames[i], subject.identities[i], *visibility); !r)
                return r;
        }
    }
    // Logged before the commit, so that the entry belongs to the same transaction as the changes.
    db::WriteLog(set, QString::fromLatin1(kAccessFunctionId), db::LogState::Succeeded);
    return tx.commit();
}

}  // namespace qb::admin
