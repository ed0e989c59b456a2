/*
 * Derives user identities and moves rights rows that are keyed by a user's name to that user's
 * identity. RekeyRightsByIdentity first asks needsWork, which only reads, and opens a write
 * transaction when something is to be changed. Both use the condition from ownedByName, so the
 * check and the update agree on which rows count.
 */
#include "admin/user_identity.h"

#include "admin/password.h"
#include "admin/users_groups.h"
#include "db/column_values.h"
#include "platform/sql/db.h"

namespace qb::admin {

namespace {

// The rights tables and their identity column.
struct KeyedTable {
    const char* table;
    const char* column;
};
constexpr KeyedTable kRightsTables[] = {
    {"GLRight", "FbinUser"},
    {"GLUserAccess", "FBinUser"},
    {"GLRptRight", "FBinUser"},
    {"GLAnaRptRight", "FBinUser"},
};

// The name-keyed rows of a table that a user with an identity owns.  The
// table and column names are ours.
QString ownedByName(const KeyedTable& t) {
    // SQLite never finds a text equal to a blob, so the name is cast to its bytes before it is
    // compared with the key. Users without an identity are passed over, since there is no key to
    // give their rows.
    return QStringLiteral("EXISTS (SELECT 1 FROM SysUsers u WHERE CAST(u.FUser AS BLOB) = %1.%2 "
                          "AND length(u.FbinPID) > 0 AND u.FbinPID <> %1.%2)")
        .arg(QLatin1String(t.table), QLatin1String(t.column));
}

bool hasKeyColumn(Db& set, const KeyedTable& t) {
    return set.tableExists(QLatin1String(t.table)) &&
           set.columnExists(QLatin1String(t.table), QLatin1String(t.column));
}

// A count that fails is taken as nothing to do.
bool needsWork(Db& set) {
    auto missing = set.scalar(QStringLiteral("SELECT count(*) FROM SysUsers WHERE FUser = ? AND "
                                             "(FbinPID IS NULL OR length(FbinPID) = 0)"),
                              {QString::fromLatin1(kBuiltInUser)});
    if (missing && missing->toInt() > 0)
        return true;
    for (const KeyedTable& t : kRightsTables) {
        if (!hasKeyColumn(set, t))
            continue;
        auto n = set.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2")
                                .arg(QLatin1String(t.table), ownedByName(t)));
        if (n && n->toInt() > 0)
            return true;
    }
    return false;
}

}  // namespace

QByteArray UserIdentity(const QString& name, const QString& securityCode) {
    return ScramblePassword(kNewUserIdentityNumber, name, securityCode);
}

QByteArray BuiltInUserIdentity() {
    return UserIdentity(QString::fromLatin1(kBuiltInUser), QString());
}

void EnsureManagerIdentity(Db& manager) {
    db::KeepCurrentError keep;
    (void)manager.exec(QStringLiteral("UPDATE SysUsers SET FbinPID = ? WHERE FUser = ? AND "
                                      "(FbinPID IS NULL OR length(FbinPID) = 0)"),
                       {BuiltInUserIdentity(), QString::fromLatin1(kBuiltInUser)});
}

void RekeyRightsByIdentity(Db& set) {
    db::KeepCurrentError keep;
    if (!set.tableExists(QStringLiteral("SysUsers")) || !needsWork(set))
        return;
    WriteTransaction tx(set);
    if (!tx.active())
        return;
    // Must come before the loop: rows keyed by the name Manager can be moved only once his own row
    // has an identity.
    if (!set.exec(QStringLiteral("UPDATE SysUsers SET FbinPID = ? WHERE FUser = ? AND "
                                 "(FbinPID IS NULL OR length(FbinPID) = 0)"),
                  {BuiltInUserIdentity(), QString::fromLatin1(kBuiltInUser)}))
        return;
    for (const KeyedTable& t : kRightsTables) {
        if (!hasKeyColumn(set, t))
            continue;
        // A row the user already holds under his identity stays as it is;
        // its name-keyed twin then stays behind unused.
        const QString sql = QStringLiteral(
            "UPDATE OR IGNORE %1 SET %2 = (SELECT u.FbinPID FROM SysUsers u WHERE CAST(u.FUser AS BLOB) = %1.%2 "
            "AND length(u.FbinPID) > 0) WHERE %3")
                                .arg(QLatin1String(t.table), QLatin1String(t.column), ownedByName(t));
        // OR IGNORE skips a row whose new key would break a uniqueness rule and goes on with the
        // others. An error ends the work before the commit.
        if (!set.exec(sql))
            return;
    }
    (void)tx.commit();
}

}  // namespace qb::admin
