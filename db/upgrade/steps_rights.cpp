// Upgrade steps of the users and the old rights words.

#include "db/upgrade/steps_internal.h"

#include "common/app_session.h"
#include "db/schema/schema.h"
#include "db/table_rebuild.h"

#include <QRegularExpression>

namespace qb::db::steps {

void SysUsersTable(UpgradeRun& run) {
    // The opening copies the user "Manager" into a table it finds new.
    CreateIfMissing(run, "SysUsers");
}

void CashierRightsWord(UpgradeRun& run) {
    Db& db = run.db();
    if (!AddCol(run, "GLRight", "FRightTR", "INTEGER"))
        return;
    // The user who runs the upgrade gets every right; a user who already has
    // a row keeps it.
    const QString user = common::CurrentSession.userName;
    if (user.isEmpty())
        return;
    auto next = db.scalar(QStringLiteral("SELECT coalesce(max(FID), 0) + 1 FROM GLRight"));
    const std::int64_t id = next ? next->toInt() : 1;
    run.act([&] {
        return db.exec(QStringLiteral("INSERT OR IGNORE INTO GLRight (FID, FUser, FRight, FRight2, FRightTR) "
                                      "VALUES (?, ?, 2147483647, 2147483647, 127)"),
                       {id, user});
    });
}

void RightsBinaryUser(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.tableExists("GLRight") || db.columnExists("GLRight", "FbinUser"))
        return;
    run.setStep(MainUpgradeSteps()[34].names.value(0));
    // The binary user key takes FUser's place and becomes the row key; it is
    // first filled with the bytes of the name.
    if (!run.leaveBatch())  // a rebuild switches foreign keys off
        return;
    run.act([&] {
        return RebuildTableWithColumns(
            db, "GLRight",
            [](const QString& sql) {
                auto def = TableDefinition::parse(sql);
                if (!def)
                    return sql;
                static const QRegularExpression pk(QStringLiteral("\\bPRIMARY\\s+KEY\\s*\\([^)]*\\)"),
                                                   QRegularExpression::CaseInsensitiveOption);
                for (QString& item : def->items)
                    item.replace(pk, QStringLiteral("PRIMARY KEY (FbinUser)"));
                const int user = def->columnItem(QStringLiteral("FUser"));
                def->items.insert(user < 0 ? 0 : user, QStringLiteral("FbinUser BINARY(16) NOT NULL"));
                return def->createSql(QStringLiteral("GLRight"));
            },
            {{QStringLiteral("FbinUser"), QStringLiteral("CAST(FUser AS BLOB)")}});
    });
}

void ReportRightsBinaryUser(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.tableExists("GLRptRight") || db.columnExists("GLRptRight", "FbinUser") ||
        !db.columnExists("GLRptRight", "FUser"))
        return;
    run.setStep(MainUpgradeSteps()[34].names.value(1));
    // As for GLRight: the binary user key goes in front of FUser, is filled
    // with the bytes of the name (the opening re-keys those rows by the
    // user's identity) and, with the report, becomes the row key.
    if (!run.leaveBatch())  // a rebuild switches foreign keys off
        return;
    run.act([&] {
        return RebuildTableWithColumns(
            db, "GLRptRight",
            [](const QString& sql) {
                auto def = TableDefinition::parse(sql);
                if (!def)
                    return sql;
                static const QRegularExpression pk(QStringLiteral("\\bPRIMARY\\s+KEY\\s*(\\([^)]*\\))?"),
                                                   QRegularExpression::CaseInsensitiveOption);
                static const QRegularExpression named(QStringLiteral("^\\s*CONSTRAINT\\s+\\S+\\s+PRIMARY\\s+KEY"),
                                                      QRegularExpression::CaseInsensitiveOption);
                // The old key, on a column or as a constraint, gives way to
                // the new one.
                for (qsizetype i = def->items.size() - 1; i >= 0; --i) {
                    QString& item = def->items[i];
                    if (named.match(item).hasMatch() || item.trimmed().startsWith(QLatin1String("PRIMARY"), Qt::CaseInsensitive))
                        def->items.removeAt(i);
                    else
                        item.remove(pk);
                }
                const int user = def->columnItem(QStringLiteral("FUser"));
                def->items.insert(user < 0 ? 0 : user, QStringLiteral("FbinUser BINARY(16) NOT NULL"));
                def->items << QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY (FRptID, FbinUser)");
                return def->createSql(QStringLiteral("GLRptRight"));
            },
            {{QStringLiteral("FbinUser"), QStringLiteral("CAST(FUser AS BLOB)")}});
    });
}

}  // namespace qb::db::steps
