// Upgrade steps of the vouchers, their numbering and the templates.

#include "db/upgrade/steps_internal.h"

#include "db/schema/schema.h"
#include "db/table_rebuild.h"

#include <QRegularExpression>

namespace qb::db::steps {

void VoucherInternalId(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.tableExists("GLVch") || db.columnExists("GLVch", "FID"))
        return;
    // FID becomes the row key; the voucher's own key stays unique.
    if (!run.leaveBatch())  // a rebuild switches foreign keys off
        return;
    run.act([&] {
        return RebuildTableWithColumns(db, "GLVch", [](const QString& sql) {
            auto def = TableDefinition::parse(sql);
            if (!def)
                return sql;
            static const QRegularExpression pk(QStringLiteral("\\bPRIMARY\\s+KEY\\s*\\("),
                                               QRegularExpression::CaseInsensitiveOption);
            for (QString& item : def->items) {
                const QString first = FirstIdentifier(item).toUpper();
                if ((first == QLatin1String("CONSTRAINT") || first == QLatin1String("PRIMARY")) &&
                    pk.match(item).hasMatch())
                    item.replace(pk, QStringLiteral("UNIQUE ("));
            }
            def->items.prepend(QStringLiteral("FID INTEGER PRIMARY KEY AUTOINCREMENT"));
            return def->createSql(QStringLiteral("GLVch"));
        });
    });
}

void VoucherGroupTypes(UpgradeRun& run) {
    AddColFilled(run, "GLVchGroup", "FGroupType", "SMALLINT",
                 {{QStringLiteral("UPDATE GLVchGroup SET FGroupType = 4")},
                  {QStringLiteral("UPDATE GLVchGroup SET FGroupType = 0 WHERE FGroup = ?"), {"收"}},
                  {QStringLiteral("UPDATE GLVchGroup SET FGroupType = 1 WHERE FGroup = ?"), {"付"}},
                  {QStringLiteral("UPDATE GLVchGroup SET FGroupType = 3 WHERE FGroup = ?"), {"转"}}});
}

void VoucherMaxNumbers(UpgradeRun& run) {
    Db& db = run.db();
    if (db.tableExists("GLVchMaxNum"))
        return;
    // A set already enabled has numbers in use: the table starts from the
    // highest, made and filled together.
    const bool fill = PrefColumn(db, "FClosed").toBool() && db.tableExists("GLVch");
    Atomic(run, [&]() -> Result<void> {
        if (auto r = CreateCurrentTable(db, "GLVchMaxNum"); !r)
            return r;
        if (!fill)
            return {};
        auto r = db.exec(QStringLiteral("INSERT INTO GLVchMaxNum (FPeriod, FGroup, FNum) "
                                        "SELECT FPeriod, FGroup, max(FNum) FROM GLVch GROUP BY FPeriod, FGroup"));
        if (!r)
            return r.error();
        return {};
    });
}

void TemplateColumns(UpgradeRun& run) {
    AddColFilled(run, "GLVchTemplate", "FDaily", "YESNO", {{QStringLiteral("UPDATE GLVchTemplate SET FDaily = 1")}});
    AddColFilled(run, "GLVchTemplate", "FTypeID", "INTEGER", {{QStringLiteral("UPDATE GLVchTemplate SET FTypeID = 0")}});
}

void TemplateTypes(UpgradeRun& run) {
    CreateIfMissing(run, "GLVchTemplateType");
}

void VoucherQuantityToDouble(UpgradeRun& run) {
    Db& db = run.db();
    if (db.columnExists("GLVch", "FQty") && !ColumnHasType(db, "GLVch", "FQty", "DOUBLE"))
        run.act([&] { return ReplaceColumnByCopy(db, "GLVch", "FQty", "DOUBLE", "FQty1"); });
}

void VoucherSettleNoAndClasses(UpgradeRun& run) {
    Db& db = run.db();
    if (db.columnExists("GLAcct", "FClsID"))
        Exec(run, QStringLiteral("UPDATE GLAcct SET FClsID = NULL WHERE FClsID = 0"));
    const int width = ColumnWidth(db, "GLVch", "FSettleNo");
    if (width != 0 && width != 10 && run.leaveBatch())  // a rebuild switches foreign keys off
        run.act([&] { return ChangeColumnType(db, "GLVch", "FSettleNo", "TEXT(10)"); });
    // An account is a bank account when its code begins with the bank
    // deposit account's code; a blank code marks none (every code begins
    // with the empty text).
    const QString bankCode = PrefColumn(db, "FBankAc").toText().trimmed();
    if (bankCode.isEmpty())
        AddCol(run, "GLAcct", "FIsBankAc", "YESNO");
    else
        AddColFilled(run, "GLAcct", "FIsBankAc", "YESNO",
                     {{QStringLiteral("UPDATE GLAcct SET FIsBankAc = 1 WHERE substr(FAcctID, 1, length(?1)) = ?1"),
                       {bankCode}}});
}

void VoucherQueries(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.tableExists("GLVch") || !db.tableExists("GLAcctRight"))
        return;
    // A view takes no parameter: the user number is a column, and the
    // reader selects its own (WHERE FUserID = ?).  Vouchers listed are those
    // whose every entry has an account the user holds the right on.
    if (!db.viewExists("qryValidVch"))
        Exec(run, QStringLiteral(
                      "CREATE VIEW qryValidVch AS SELECT GLAcctRight.FID AS FUserID, GLVch.FPeriod, "
                      "GLVch.FGroup, GLVch.FNum FROM GLAcctRight INNER JOIN GLVch "
                      "ON GLAcctRight.FAcctID = GLVch.FAcctID "
                      "GROUP BY GLAcctRight.FID, GLVch.FPeriod, GLVch.FGroup, GLVch.FNum "
                      "HAVING sum(1 - coalesce(GLAcctRight.FRight, 0)) = 0"));
    if (!db.viewExists("qryValidVoucher"))
        Exec(run, QStringLiteral(
                      "CREATE VIEW qryValidVoucher AS SELECT GLVch.*, qryValidVch.FUserID "
                      "FROM GLVch INNER JOIN qryValidVch ON GLVch.FNum = qryValidVch.FNum "
                      "AND GLVch.FGroup = qryValidVch.FGroup AND GLVch.FPeriod = qryValidVch.FPeriod"));
}

void VoucherCheckTables(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.tableExists("GLVchCheck") && db.tableExists("GLVch")) {
        // An empty copy of the voucher table's columns as they are now; the
        // internal id is a plain number here, filled from the voucher's.
        QStringList cols;
        for (const ColumnInfo& c : db.columns("GLVch")) {
            QString type = c.declaredType;
            if (c.name.compare(QLatin1String("FID"), Qt::CaseInsensitive) == 0)
                type = QStringLiteral("INTEGER");
            else if (type.startsWith(QLatin1String("TEXT"), Qt::CaseInsensitive) &&
                     (c.name == QLatin1String("FGroup") || c.name.endsWith(QLatin1String("ID"))))
                type += QStringLiteral(" COLLATE NOCASE");
            cols << Db::quoteName(c.name) + QLatin1Char(' ') + type;
        }
        const QString ddl =
            QStringLiteral("CREATE TABLE GLVchCheck (%1);"
                           "CREATE INDEX %2 ON GLVchCheck (FID);"
                           "CREATE INDEX %3 ON GLVchCheck (FPeriod, FModule, FEntryID, FDeleted);"
                           "CREATE UNIQUE INDEX %4 ON GLVchCheck (FPeriod, FGroup, FNum, FEntryID);"
                           "CREATE INDEX %5 ON GLVchCheck (FSettleCode, FSettleNo);"
                           "CREATE INDEX %6 ON GLVchCheck (FTransID)")
                .arg(cols.join(QStringLiteral(", ")), IndexName("GLVchCheck", "InternalID"),
                     IndexName("GLVchCheck", "Module"), IndexName("GLVchCheck", "PrimaryKey"),
                     IndexName("GLVchCheck", "Settle"), IndexName("GLVchCheck", "TransID"));
        run.act([&]() -> Result<void> {
            WriteTransaction tx(db);
            if (!tx.active())
                return tx.beginError();
            if (auto r = db.execScript(ddl); !r)
                return r;
            return tx.commit();
        });
    }
    CreateIfMissing(run, "GLVchMaxNumCheck");
}

void VoucherTextWidth(UpgradeRun& run) {
    Db& db = run.db();
    // Each table is tested on its own: a run stopped after the first
    // rebuild still widens the other two next time.
    const char* const tables[] = {"GLVch", "GLVchCheck", "GLVchTemplate1"};
    const QStringList names = MainUpgradeSteps()[43].names;
    for (int i = 0; i < 3; ++i) {
        if (i < names.size())
            run.setStep(names[i]);
        const QString table = QString::fromUtf8(tables[i]);
        const int w = ColumnWidth(db, table, "FExp");
        if (w != 0 && w != 120)
            run.act([&] { return ReplaceColumnByCopy(db, table, "FExp", "TEXT(120)", "FExpBk"); });
    }
}

void VoucherDebitCredit(UpgradeRun& run) {
    AddCol(run, "GLVch", "FDC", "TEXT(1)");
    // Employees without a duty get the general post by its code in the
    // duty list; code 1 is another duty where the old texts were numbered,
    // and without the general post they keep no duty.
    if (run.db().columnExists("GLEmp", "FDuty") && run.db().tableExists("GLDuty"))
        Exec(run,
             QStringLiteral("UPDATE GLEmp SET FDuty = (SELECT CAST(min(FDuty) AS TEXT) FROM GLDuty WHERE "
                            "FDutyName = ?) WHERE (FDuty IS NULL OR trim(FDuty) = '') AND EXISTS "
                            "(SELECT 1 FROM GLDuty WHERE FDutyName = ?)"),
             {QString::fromUtf8(kGeneralDutyName), QString::fromUtf8(kGeneralDutyName)});
}

void BlankVoucherGroups(UpgradeRun& run) {
    if (run.stampW > 20020226)
        return;
    Db& db = run.db();
    const QString fourSpaces = QStringLiteral("    ");
    for (const char* table : {"GLVch", "GLVchMaxNum", "GLVchMaxNumCheck"}) {
        if (db.tableExists(table))
            Exec(run, QStringLiteral("UPDATE %1 SET FGroup = ? WHERE FGroup IS NULL OR FGroup = ''")
                          .arg(QString::fromUtf8(table)),
                 {fourSpaces});
    }
    if (db.columnExists("FAAlter", "FVchGroup"))
        Exec(run, QStringLiteral("UPDATE FAAlter SET FVchGroup = ? WHERE FVchGroup IS NULL OR FVchGroup = ''"),
             {fourSpaces});
}

}  // namespace qb::db::steps
