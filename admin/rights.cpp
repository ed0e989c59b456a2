/*
 * Answers what the current user may do by looking up rows in the current account set, keyed mostly
 * by the identity in CurrentSession. A failed query or a missing row counts as no right. Report
 * and account checks have early exits that grant before any database is needed.
 * PreparerFilterClause builds on the level and group lookups to limit voucher queries, and narrows
 * to the user's own vouchers when the group cannot be read.
 */
#include "admin/rights.h"

#include "admin/admin_globals.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "db/column_values.h"
#include "db/current_db.h"
#include "platform/current_error.h"

namespace qb::admin {

namespace {

QString refusal(const QString& name) {
    return QString::fromUtf8("没有权限［") + name + QString::fromUtf8("］！");
}

// Gives nullopt alike for a failed prepare, a failed step and an unknown user, so callers cannot
// tell these apart.
std::optional<QByteArray> pidOf(Db& db, const QString& userName) {
    auto q = db.prepare(QStringLiteral("SELECT FbinPID FROM SysUsers WHERE FUser = ?"));
    if (!q)
        return std::nullopt;
    q->bind(1, userName);
    if (!q->next().valueOr(false))
        return std::nullopt;
    return q->getBlob(0);
}

// The table name is put into the SQL text because identifiers cannot be bound; both callers pass a
// fixed literal.
bool reportAccess(const char* table, std::int32_t reportId, std::int32_t rightId, bool showMessage) {
    if (reportId <= 0)
        return true;
    if (HasRole(kAdministratorRole))
        return true;
    Db* db = db::CurrentDb();
    if (!db)
        return false;
    db::KeepCurrentError keep;
    auto granted = db->scalar(QStringLiteral("SELECT FRight FROM %1 WHERE FBinUser = ? AND FRptID = ?")
                                  .arg(QLatin1String(table)),
                              {common::CurrentSession.FbinPID, reportId});
    const std::int64_t bits = granted && !granted->isMissing() ? granted->toInt() : 0;
    // Without the test for a positive id, a right id of 0 would pass for everyone, as no bits are
    // required. Every bit must be present: FRight 5 against right 6 leaves 4, which is refused.
    const bool allowed = rightId > 0 && (bits & rightId) == rightId;
    if (!allowed && showMessage) {
        auto name = db->scalar(QStringLiteral("SELECT FRightName FROM GLAccessTypeRpt WHERE FRightID = ?"),
                               {rightId});
        common::ShowInfo(refusal(name && !name->isMissing() ? name->toText().trimmed() : QString()));
    }
    return allowed;
}

}  // namespace

// If the query fails or finds nothing, the name stays empty and the refusal is still returned,
// with empty brackets.
QString AccessRefusalText(Db& db, std::int32_t objectType, std::int32_t object, std::int32_t mask) {
    auto q = db.prepare(QStringLiteral(
        "SELECT o.FName, t.FName FROM GLAccessObject o, GLAccessType t "
        "WHERE o.FMainVersion = 1 AND t.FMainVersion = 1 AND t.FObjectTypeID = o.FObjectTypeID "
        "AND t.FObjectID = o.FObjectID AND t.FObjectTypeID = ? AND t.FObjectID = ? AND t.FAccessMask = ?"));
    QString name;
    if (q) {
        q->bindAll({objectType, object, mask});
        if (q->next().valueOr(false)) {
            name = q->getText(0).trimmed() + QStringLiteral(" - ") + q->getText(1).trimmed();
            name.remove(QLatin1Char('\t'));
        }
    }
    return refusal(name);
}

bool HasAccess(std::int32_t objectType, std::int32_t object, std::int32_t mask, bool showMessage) {
    Db* db = db::CurrentDb();
    if (!db)
        return false;
    // The mask is compared for equality, not bit by bit: a row with mask 3 does not grant a
    // request for mask 1. Administrators get no shortcut here, unlike in the report checks.
    auto held = db->scalar(QStringLiteral("SELECT 1 FROM GLUserAccess WHERE FBinUser = ? AND "
                                          "FObjectTypeID = ? AND FObjectID = ? AND FAccessMask = ? LIMIT 1"),
                           {common::CurrentSession.FbinPID, objectType, object, mask});
    if (held && !held->isMissing())
        return true;
    if (showMessage)
        common::ShowInfo(AccessRefusalText(*db, objectType, object, mask));
    return false;
}

bool HasRole(std::int32_t bits) {
    // A role stored as -1 has every bit set and so passes for any bits; asking for 0 is true for
    // everyone.
    return (common::CurrentSession.FRole & bits) == bits;
}

int GetUserRightLevel(const QString& userName) {
    Db* db = db::CurrentDb();
    if (!db)
        return -1;
    db::KeepCurrentError keep;
    const auto pid = pidOf(*db, userName);
    if (!pid)
        return -1;
    auto level = db->scalar(QStringLiteral("SELECT FLevel FROM GLRight WHERE FbinUser = ?"), {*pid});
    // Missing or non-numeric values must give -1 and not 0, because PreparerFilterClause takes
    // level 0 as permission to see all vouchers.
    if (!level || level->isMissing() || !level->isNumeric())
        return -1;
    // Narrowing to 16 bits restores the sign of a level held as unsigned: 65535 becomes -1.
    return int(std::int16_t(level->toInt()));
}

QString UserGroupOf(const QString& userName) {
    Db* db = db::CurrentDb();
    if (!db)
        return {};
    db::KeepCurrentError keep;
    auto q = db->prepare(QStringLiteral("SELECT FUserGroupID FROM SysUsers WHERE FUser = ?"));
    if (!q)
        return {};
    q->bind(1, userName);
    if (!q->next().valueOr(false))
        return {};
    // A Null group gives empty text, not "0", so users without a group are not treated as members
    // of one.
    return q->isNull(0) ? QString() : QString::number(q->getInt(0));
}

SqlCondition PreparerFilterClause(const QString& alias) {
    const QString user = common::CurrentSession.userName;
    const QString column = alias + QStringLiteral(".FPreparer");
    // Starts with AND, so the caller's query must already have a WHERE condition. The alias goes
    // into the SQL as it stands, while the user name is bound.
    const SqlCondition own{QStringLiteral(" AND ") + column + QStringLiteral(" = ? "), {user}};
    // The level is looked at before the role, so an administrator with level 2 still sees only
    // their own vouchers.
    switch (GetUserRightLevel(user)) {
    case 0:
        return {};
    case 1: {
        // For alias v and one colleague the result is " AND (v.FPreparer = ? OR v.FPreparer = ? )
        // ", with the user first and the colleague second in params. Each added placeholder needs
        // its value pushed in the same order.
        SqlCondition group{QStringLiteral(" AND (") + column + QStringLiteral(" = ?"), {user}};
        Db* db = db::CurrentDb();
        const QString groupId = UserGroupOf(user);
        // Without a group the loop is skipped and the brackets hold just the user's own name.
        if (db && !groupId.isEmpty()) {
            db::KeepCurrentError keep;
            auto q = db->prepare(QStringLiteral("SELECT FUser FROM SysUsers WHERE FUserGroupID = ? AND FUser <> ?"));
            if (!q)
                return own;
            q->bindAll({groupId.toInt(), user});
            while (true) {
                auto more = q->next();
                // An error partway drops the names gathered so far and falls back to own vouchers,
                // so a partial group is never returned.
                if (!more)
                    return own;
                if (!*more)
                    break;
                group.sql += QStringLiteral(" OR ") + column + QStringLiteral(" = ?");
                group.params.push_back(q->getText(0));
            }
        }
        group.sql += QStringLiteral(" ) ");
        return group;
    }
    case 2:
        return own;
    default:
        // Reached for -1 too, so a user without a level row sees their own vouchers, or all of
        // them as an administrator.
        return HasRole(kAdministratorRole) ? SqlCondition{} : own;
    }
}

bool HasAccountRight(const QString& accountCode) {
    // Comes before the database check, so with account rights off the answer is true even when no
    // set is open.
    if (!AcctRightsOn)
        return true;
    Db* db = db::CurrentDb();
    if (!db)
        return false;
    db::KeepCurrentError keep;
    // Files whose account rights are keyed by the user number (GLRight.FID)
    // rather than the identity are read by that key.
    std::optional<qb::Result<Value>> right;
    if (db->columnExists(QStringLiteral("GLAcctRight"), QStringLiteral("FBinUser")))
        right = db->scalar(QStringLiteral("SELECT FRight FROM GLAcctRight WHERE FAcctID = ? AND FBinUser = ?"),
                           {accountCode, common::CurrentSession.FbinPID});
    else
        right = db->scalar(QStringLiteral("SELECT FRight FROM GLAcctRight WHERE FAcctID = ? AND FID = ?"),
                           {accountCode, common::CurrentSession.userNumber});
    // Both branches above fill the optional, so it can be dereferenced here. A failed query, a
    // missing row and a false FRight all refuse.
    return right->ok() && !right->value().isMissing() && right->value().toBool();
}

bool UserHasAccountRight(const QString& userName, const QString& accountCode) {
    (void)userName;  // the test is always made for the current user
    return HasAccountRight(accountCode);
}

bool HasReportAccess(std::int32_t reportId, std::int32_t rightId, bool showMessage) {
    return reportAccess("GLRptRight", reportId, rightId, showMessage);
}

bool HasAnalysisReportAccess(std::int32_t reportId, std::int32_t rightId, bool showMessage) {
    return reportAccess("GLAnaRptRight", reportId, rightId, showMessage);
}

}  // namespace qb::admin
