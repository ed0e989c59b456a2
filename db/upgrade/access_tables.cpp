/*
 * Brings the rights tables of an account set up to date: it makes the missing ones, fills the
 * catalogue tables from a template file and turns each user's old rights words into GLUserAccess
 * rows. CreateAccessTables sets the order, and the conversion needs it, because it grants rights
 * by walking the catalogue that the copy has just written. Emptying, copying and converting each
 * commit in a transaction of their own, so a failure leaves the stages before it in place.
 */
#include "db/upgrade/access_tables.h"

#include "db/db_utils.h"
#include "db/schema/schema.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"
#include "platform/sql/read_columns.h"

#include <QFileInfo>

namespace qb::db {

namespace {

// If even one of these has to be created, all of them are emptied, the rights already granted in
// GLUserAccess included.
const QStringList kAccessTables = {"GLAccessObject", "GLAccessType", "GLUserAccess",
                                   "GLAccessTypeRpt", "GLAnaRptRight"};

// A count that fails reads as "not empty", so an unreadable table does not by itself start a
// refill.
bool isEmptyTable(Db& db, const QString& table) {
    auto n = db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(Db::quoteName(table)));
    return n && n->toInt() == 0;
}

// Drops the value of a successful result, so that a plain exec can be passed on as a Result<void>.
Result<void> ok(const Result<int>& r) {
    if (!r)
        return r.error();
    return {};
}

// Copies the catalogue rows from the template, replacing what is there.
Result<void> copyCatalogue(Db& db, const QString& templatePath) {
    // ATTACH would create a missing file: refuse first.
    if (!QFileInfo::exists(templatePath))
        return Error{DbErrc::FileNotFound, QStringLiteral("找不到模板账套 %1").arg(templatePath)};
    if (auto r = ok(db.exec(QStringLiteral("ATTACH DATABASE ? AS qbtemplate"), {templatePath})); !r)
        return r;
    // Failures are kept here instead of returned, so that every path after the ATTACH reaches the
    // DETACH.
    Result<void> result;
    {
        // The inner block ends the transaction before the DETACH, which SQLite refuses while a
        // transaction still uses the attached file.
        WriteTransaction tx(db);
        if (!tx.active()) {
            result = tx.beginError();
        } else {
            for (const QString& table : AccessCatalogueTables()) {
                QStringList cols;
                // The target's own columns name both sides of the INSERT, so values match by name
                // even when the template orders its columns differently.
                for (const ColumnInfo& c : db.columns(table))
                    cols << Db::quoteName(c.name);
                const QString list = cols.join(QStringLiteral(", "));
                const QString t = Db::quoteName(table);
                // Shares the transaction with the INSERT: the old rows go only if the new ones are
                // committed.
                result = ok(db.exec(QStringLiteral("DELETE FROM %1").arg(t)));
                if (result)
                    result = ok(db.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM qbtemplate.%1")
                                            .arg(t, list)));
                if (!result)
                    break;
            }
            if (result)
                result = tx.commit();
        }
    }
    (void)db.exec(QStringLiteral("DETACH DATABASE qbtemplate"));
    return result;
}

struct UserRow {
    QByteArray binUser;
    OldRights rights;
};

// Tests each GLRight user against each catalogue row of main version 1 and writes a GLUserAccess
// row where OldRightGranted says yes. A set without GLRight has nothing to convert, which counts
// as success. Users and catalogue are read into memory first, so no read is open while the rows
// are written.
Result<void> convertOldRights(Db& db) {
    if (!db.tableExists("GLRight"))
        return {};
    const bool hasTR = db.columnExists("GLRight", "FRightTR");
    const bool hasBin = db.columnExists("GLRight", "FbinUser");
    const bool hasUsers = db.columnExists("SysUsers", "FCashFlow");
    const bool hasReportRights = db.tableExists("GLRptRight");

    std::vector<UserRow> users;
    {
        // Constants stand in for absent columns, so the column positions used below hold for every
        // table layout.
        auto q = db.prepare(QStringLiteral("SELECT FUser, FRight, FRight2, %1, %2 FROM GLRight")
                                .arg(hasTR ? QStringLiteral("FRightTR") : QStringLiteral("0"),
                                     hasBin ? QStringLiteral("FbinUser") : QStringLiteral("NULL")));
        if (!q)
            return q.error();
        auto walked = q->forEach([&] {
            UserRow u;
            // Before the binary user key, a user is known by the bytes of
            // the name, which is what that key is first filled with.
            u.binUser = q->isNull(4) ? q->getText(0).toUtf8() : q->getBlob(4);
            ReadColumns(*q, 1, u.rights.right, u.rights.right2, u.rights.rightTR);
            users.push_back(u);
        });
        if (!walked)
            return walked.error();
    }
    for (UserRow& u : users) {
        if (!hasUsers)
            continue;
        auto flag = db.scalar(QStringLiteral("SELECT FCashFlow FROM SysUsers WHERE FbinPID = ?"),
                              {u.binUser});
        // No row, a NULL or a failed query all leave the flag off, and then catalogue rows with
        // old index -888 are not granted.
        u.rights.cashFlow = flag && !flag->isMissing() && flag->toInt() != 0;
    }

    struct CatalogueRow {
        std::int64_t objectType, object, mask, oldIndex;
    };
    std::vector<CatalogueRow> catalogue;
    {
        auto q = db.prepare(QStringLiteral("SELECT FObjectTypeID, FObjectID, FAccessMask, FOldRightIndex "
                                           "FROM GLAccessType WHERE FMainVersion = 1"));
        if (!q)
            return q.error();
        while (q->next().valueOr(false))
            catalogue.push_back({q->getInt(0), q->getInt(1), q->getInt(2), q->getInt(3)});
    }

    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // OR IGNORE skips a row that would break a uniqueness rule, so a repeated right does not end
    // the conversion.
    auto insert = db.prepare(QStringLiteral("INSERT OR IGNORE INTO GLUserAccess "
                                            "(FBinUser, FObjectTypeID, FObjectID, FAccessMask) "
                                            "VALUES (?, ?, ?, ?)"));
    if (!insert)
        return insert.error();
    for (const UserRow& u : users) {
        // Called only for negative positions other than -999 and -888; the position itself is the
        // report's id.
        auto reportRight = [&](std::int64_t reportId) {
            if (!hasReportRights)
                return false;
            auto r = db.scalar(QStringLiteral("SELECT FRight FROM GLRptRight WHERE FBinUser = ? AND FRptID = ?"),
                               {u.binUser, reportId});
            return r && !r->isMissing() && r->toInt() > 0;
        };
        for (const CatalogueRow& c : catalogue) {
            if (!OldRightGranted(u.rights, c.oldIndex, reportRight))
                continue;
            insert->reset();
            insert->bindAll({u.binUser, c.objectType, c.object, c.mask});
            if (auto r = insert->exec(); !r)
                return r.error();
        }
    }
    return tx.commit();
}

}  // namespace

// The tests run in rising order, each relying on those before it. Position 35 reads bit 4 of
// right2 (35 - 31), so right2 = 16 grants it. Position 57 reads bit 26 inverted, so right2 = 0
// grants it and 67108864 refuses it.
bool OldRightGranted(const OldRights& user, std::int64_t d,
                     const std::function<bool(std::int64_t)>& hasReportRight) {
    auto bit = [](std::int64_t word, std::int64_t n) { return ((word >> n) & 1) != 0; };
    if (d == -999)
        return true;
    if (d == -888)
        return user.cashFlow;
    if (d < 0)
        return hasReportRight && hasReportRight(d);
    if (d <= 30)
        return bit(user.right, d);
    if (d <= 60)
        return d == 57 ? !bit(user.right2, d - 31) : bit(user.right2, d - 31);
    // The bound keeps the shift within the 64-bit word: positions 61 to 123 read bits 0 to 62, and
    // 124 and up are refused.
    return d - 61 < 63 && bit(user.rightTR, d - 61);
}

Result<void> CreateAccessTables(Db& db, const QString& templatePath) {
    bool created = false;
    for (const QString& table : kAccessTables) {
        auto r = CreateCurrentTableIfMissing(db, table);
        if (!r)
            return r.error();
        created = created || *r;
    }
    bool emptyCatalogue = false;
    for (const QString& table : AccessCatalogueTables())
        emptyCatalogue = emptyCatalogue || isEmptyTable(db, table);

    // Rows in the tables that did exist go too, so that the copy and the conversion start from
    // nothing.
    if (created) {
        WriteTransaction tx(db);
        if (!tx.active())
            return tx.beginError();
        for (const QString& table : kAccessTables) {
            if (auto r = ok(db.exec(QStringLiteral("DELETE FROM %1").arg(Db::quoteName(table)))); !r)
                return r;
        }
        if (auto r = tx.commit(); !r)
            return r;
    }
    if (created || emptyCatalogue) {
        // The conversion runs once: in the run that made the tables, or in
        // the run that completes one a failure had left with no catalogue
        // and no granted right.
        const bool convert = created || isEmptyTable(db, "GLUserAccess");
        // If the template is missing on the run that made the tables, the step fails here. The
        // next run creates nothing, but finds the catalogue and GLUserAccess still empty, and so
        // copies and converts then.
        if (auto r = copyCatalogue(db, templatePath); !r)
            return r;
        if (convert) {
            if (auto r = convertOldRights(db); !r)
                return r;
        }
    }
    // Runs on each successful pass, even when nothing was created or copied.
    PruneAccessCatalogue(db);
    return {};
}

}  // namespace qb::db
