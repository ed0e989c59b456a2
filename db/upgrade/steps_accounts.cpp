// Upgrade steps of the chart of accounts, the classes and the items.

#include "db/upgrade/steps_internal.h"

#include "db/db_utils.h"
#include "db/schema/schema.h"

namespace qb::db::steps {

void DropUserClassRelations(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.tableExists("GLCls"))
        return;
    // Old files related each user class's item table under the table's own
    // name; those relations block the item tables' new layout.
    QStringList names;
    auto q = db.prepare(QStringLiteral("SELECT FObjTableName FROM GLCls WHERE FClsID > 3"));
    if (!q)
        return;
    while (q->next().valueOr(false)) {
        if (!q->isNull(0))
            names << q->getText(0);
    }
    for (const QString& name : names) {
        if (!name.trimmed().isEmpty() && db.relationExists(name) && run.leaveBatch())
            DeleteTableRelation(db, name);
    }
}

namespace {

// The column type of an old class property: its kind, overridden by its
// number kind.  Text without a width takes the engine's default of 255.
QString propertyColumnType(const QString& kind, const QString& numberKind, int width) {
    auto u = [](const char* s) { return QString::fromUtf8(s); };
    const QString text = QStringLiteral("TEXT(%1)").arg(width > 0 ? width : 255);
    QString type = text;
    if (kind == u("数值"))
        type = QStringLiteral("SMALLINT");
    else if (kind == u("日期"))
        type = QStringLiteral("DATE");
    else if (kind == u("是/否") || kind == u("逻辑"))
        type = QStringLiteral("YESNO");
    else if (kind == u("货币"))
        type = QStringLiteral("MONEY");
    if (numberKind == u("字节"))
        type = text;  // the engine's fixed-length text
    else if (numberKind == u("长整型"))
        type = QStringLiteral("INTEGER");
    else if (numberKind == u("单精度"))
        type = QStringLiteral("FLOAT");
    else if (numberKind == u("双精度") || numberKind == u("浮点型"))
        type = QStringLiteral("DOUBLE");
    return type;
}

bool isNumberType(const QString& baseType) {
    static const QStringList numbers = {"SMALLINT", "INTEGER", "FLOAT", "DOUBLE", "MONEY", "CURRENCY", "YESNO"};
    return numbers.contains(baseType);
}

struct OldProperty {
    QString name;       // the column of the item table
    QString type;       // its type when it has to be added
    QString valueName;  // the column of the old value table that holds it
};

struct OldClass {
    std::int64_t id = 0;
    QString itemTable;
    QString definitions;
    QString values;
};

// The expression that reads one old value for a column of `targetBase`: a
// blank number becomes 0; an amount held as a plain number becomes
// ten-thousandths; a blank date or text stays empty.
QString oldValueSql(const QString& valueColumn, const QString& sourceBase, const QString& targetBase) {
    const QString v = QStringLiteral("v.") + Db::quoteName(valueColumn);
    const QString blank = QStringLiteral("(%1 IS NULL OR %1 = '')").arg(v);
    if (targetBase == QLatin1String("MONEY") || targetBase == QLatin1String("CURRENCY")) {
        const bool stored = sourceBase == QLatin1String("MONEY") || sourceBase == QLatin1String("CURRENCY");
        const QString amount = stored ? v : QStringLiteral("CAST(round(%1 * 10000) AS INTEGER)").arg(v);
        return QStringLiteral("CASE WHEN %1 THEN 0 ELSE %2 END").arg(blank, amount);
    }
    if (isNumberType(targetBase))
        return QStringLiteral("CASE WHEN %1 THEN 0 ELSE %2 END").arg(blank, v);
    if (targetBase == QLatin1String("DATE"))
        return QStringLiteral("NULLIF(%1, '')").arg(v);
    return v;
}

// One class: the columns its definitions name (when `columns`), then the old
// values copied into the items with the same class and code (when `values`).
Result<void> moveClassProperties(Db& db, const OldClass& c, bool columns, bool values) {
    if (!db.tableExists(c.definitions) || !db.tableExists(c.itemTable))
        return {};
    std::vector<OldProperty> properties;
    {
        auto q = db.prepare(QStringLiteral("SELECT FName, fType, FTypeOfNum, flonger, FClsID FROM %1")
                                .arg(Db::quoteName(c.definitions)));
        if (!q)
            return q.error();
        auto walked = q->forEach([&] {
            const QString name = q->isNull(0) ? QString() : q->getText(0).trimmed();
            if (name.isEmpty())
                return;
            const int width = q->isNull(3) ? 0 : int(q->getInt(3));
            properties.push_back({name, propertyColumnType(q->getText(1).trimmed(), q->getText(2).trimmed(), width),
                                  q->isNull(4) ? QString() : q->getText(4).trimmed()});
        });
        if (!walked)
            return walked;
    }
    if (columns) {
        for (const OldProperty& p : properties) {
            if (auto r = AddColumnIfMissing(db, c.itemTable, p.name, p.type); !r)
                return r.error();
        }
    }
    if (!values || !db.tableExists(c.values))
        return {};
    for (const OldProperty& p : properties) {
        const auto source = db.columnInfo(c.values, p.valueName);
        const auto target = db.columnInfo(c.itemTable, p.name);
        if (p.valueName.isEmpty() || !source || !target)
            continue;
        // Every old value row once; a row without its item changes nothing.
        auto r = db.exec(QStringLiteral("UPDATE %1 SET %2 = (SELECT %3 FROM %4 AS v WHERE v.FClsID = %1.FClsID "
                                        "AND v.FObjID = %1.FObjID ORDER BY v.rowid DESC LIMIT 1) "
                                        "WHERE EXISTS (SELECT 1 FROM %4 AS v WHERE v.FClsID = %1.FClsID "
                                        "AND v.FObjID = %1.FObjID)")
                             .arg(Db::quoteName(c.itemTable), Db::quoteName(target->name),
                                  oldValueSql(source->name, source->baseType, target->baseType),
                                  Db::quoteName(c.values)));
        if (!r)
            return r.error();
    }
    return {};
}

}  // namespace

void ClassPropertiesToItemTables(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.columnExists("GLCls", "FObjProperty") || !db.columnExists("GLCls", "FPropertyName"))
        return;
    std::vector<OldClass> classes;
    {
        auto q = db.prepare(QStringLiteral("SELECT FClsID, FObjTableName, FPropertyName, FObjProperty FROM GLCls "
                                           "ORDER BY FClsID"));
        if (!q)
            return;
        auto text = [&](int col) { return q->isNull(col) ? QString() : q->getText(col).trimmed(); };
        if (!q->forEach([&] { classes.push_back({q->getInt(0), text(1), text(2), text(3)}); }))
            return;
    }
    for (const OldClass& c : classes) {
        const bool columns = (c.id > 3 && !c.definitions.isEmpty()) || !c.values.isEmpty();
        const bool values = c.id > 3 && (!c.definitions.isEmpty() || !c.values.isEmpty());
        if (!columns && !values)
            continue;
        // One class at a time, all of it or nothing.
        Atomic(run, [&] { return moveClassProperties(db, c, columns, values); });
    }
}

void AccountHelperCodeAndBank(UpgradeRun& run) {
    Db& db = run.db();
    const int width = ColumnWidth(db, "GLAcct", "FHelperCode");
    if (width != 0 && width != 15) {
        run.act([&] {
            return ReplaceColumnByCopy(
                db, "GLAcct", "FHelperCode", "TEXT(15)", "FHelperCode1",
                {QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON GLAcct (FHelperCode)")
                     .arg(IndexName("GLAcct", "HelperCode"))});
        });
    }
}

void AccountIsCash(UpgradeRun& run) {
    AddColFilled(run, "GLAcct", "FIsCash", "YESNO",
                 {{QStringLiteral("UPDATE GLAcct SET FIsCash = 1 WHERE FAcctID = '101'")}});
}

void ItemFullPaths(UpgradeRun& run) {
    Db& db = run.db();
    AddCol(run, "GLObj", "FFullPath", "TEXT(255)");
    if (db.columnExists("GLObj", "FFullPath"))
        RecomputeItemFullPaths(db);  // its result is not acted on
}

void ItemPeriodFlags(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.tableExists("GLObj") || db.columnExists("GLObj", "A1"))
        return;
    const int n = run.periodsPerYear > 13 ? run.periodsPerYear : 13;
    // From the current period on, each flag copies the deleted flag; the
    // periods before it stay clear.  All flags come in one savepoint, since
    // A1 is what the next run tests.
    auto items = db.scalar(QStringLiteral("SELECT count(*) FROM GLObj"));
    const Value current = PrefColumn(db, "FCurrPeriod");
    QStringList sets;
    if (items && items->toInt() != 0 && !current.isMissing()) {
        for (int j = qMax(int(current.toInt()), 1); j <= n; ++j)
            sets << QStringLiteral("A%1 = FDeleted").arg(j);
    }
    Atomic(run, [&]() -> Result<void> {
        for (int i = 1; i <= n; ++i) {
            if (auto r = AddColumnIfMissing(db, "GLObj", QStringLiteral("A%1").arg(i), "YESNO"); !r)
                return r.error();
        }
        if (!sets.isEmpty()) {
            if (auto r = db.exec(QStringLiteral("UPDATE GLObj SET ") + sets.join(QStringLiteral(", "))); !r)
                return r.error();
        }
        return {};
    });
}

}  // namespace qb::db::steps
