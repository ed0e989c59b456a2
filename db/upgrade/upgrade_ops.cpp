/*
 * Changes the columns of existing SQLite tables while keeping their rows: by a plain ADD COLUMN,
 * by copying values through a scratch column, or by rebuilding the table from an edited CREATE
 * TABLE text. Most rebuilds parse the stored definition, edit its item list and hand it to
 * RebuildTable. RebuildTableWithColumns instead edits the raw text through a callback and does the
 * create, copy, drop and rename itself. Failures come back as a Result, and a return before commit
 * leaves the change uncommitted.
 */
#include "db/upgrade/upgrade_ops.h"

#include "db/table_rebuild.h"
#include "platform/sql/db.h"
#include "platform/sql/schema_statement.h"

#include <QRegularExpression>

namespace qb::db {

namespace {

const QString kRebuildName = QStringLiteral("_qb_rebuild");

// Drops the int and keeps only success or the error, so that an exec can be returned where
// Result<void> is expected.
Result<void> ok(const Result<int>& r) {
    if (!r)
        return r.error();
    return {};
}

// Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY have a null sql and are left out;
// the new CREATE TABLE brings those back. The list must be read before the old table is dropped,
// because its indexes go with it.
QStringList indexSql(Db& db, const QString& table) {
    QStringList list;
    auto q = db.prepare(QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'index' "
                                       "AND tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL"));
    if (!q)
        return list;
    q->bind(1, table);
    while (q->next().valueOr(false))
        list << q->getText(0);
    return list;
}

// Restores the foreign-key switch on every way out of a rebuild.
class ForeignKeysOff {
public:
    explicit ForeignKeysOff(Db& db) : m_db(db) {
        auto v = db.scalar(QStringLiteral("PRAGMA foreign_keys"));
        // Remembered so that a connection which ran with foreign keys off is not switched on by
        // the destructor.
        m_wasOn = v && v->toInt() != 0;
        if (m_wasOn)
            (void)db.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }
    ~ForeignKeysOff() {
        if (m_wasOn)
            (void)m_db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    }

private:
    Db& m_db;
    bool m_wasOn = false;
};

}  // namespace

Result<bool> AddColumnIfMissing(Db& db, const QString& table, const QString& column,
                                const QString& type, const QString& defaultSql) {
    if (!db.tableExists(table) || db.columnExists(table, column))
        return false;
    if (auto r = db.addColumn(table, ColumnDef{column, type, false, defaultSql}); !r)
        return r.error();
    return true;
}

bool ColumnHasType(Db& db, const QString& table, const QString& column, const QString& baseType) {
    const auto info = db.columnInfo(table, column);
    return info && info->baseType.compare(baseType, Qt::CaseInsensitive) == 0;
}

int ColumnWidth(Db& db, const QString& table, const QString& column) {
    const auto info = db.columnInfo(table, column);
    return info ? info->textWidth : 0;
}

QString TableSql(Db& db, const QString& table) {
    auto v = db.scalar(QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'table' "
                                      "AND name = ? COLLATE NOCASE"),
                       {table});
    return v ? v->toText() : QString();
}

Result<void> ReplaceColumnByCopy(Db& db, const QString& table, const QString& column,
                                 const QString& newType, const QString& tempName,
                                 const QStringList& indexDdl) {
    const QString t = Db::quoteName(table);
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // The scratch name must be free, or the first move could not add its column.
    if (db.columnExists(table, tempName)) {
        if (auto r = db.dropColumn(table, tempName); !r)
            return r;
    }
    // The values move into a new column of the type and back.
    const auto move = [&](const QString& from, const QString& to) -> Result<void> {
        if (auto r = db.addColumn(table, ColumnDef{to, newType, false, {}}); !r)
            return r;
        if (auto r = ok(db.exec(QStringLiteral("UPDATE %1 SET %2 = %3").arg(t, Db::quoteName(to), Db::quoteName(from))));
            !r)
            return r;
        return db.dropColumn(table, from);
    };
    if (auto r = move(column, tempName); !r)
        return r;
    if (auto r = move(tempName, column); !r)
        return r;
    // The caller's indexes name the column, which exists under its own name again only after the
    // second move.
    for (const QString& ddl : indexDdl) {
        if (auto r = db.execScript(ddl); !r)
            return r;
    }
    return tx.commit();
}

Result<void> RebuildTableWithColumns(Db& db, const QString& table,
                                     const std::function<QString(const QString&)>& transform,
                                     const QHash<QString, QString>& fill) {
    // SQLite ignores a change of foreign_keys while a transaction is open, so dropping the old
    // table could then still cascade to its children.
    if (db.inTransaction())
        return Error{Error::SetupError,
                     QStringLiteral("table %1 cannot be rebuilt inside a transaction").arg(table)};
    const QString oldSql = TableSql(db, table);
    if (oldSql.isEmpty())
        return Error{Error::SetupError, QStringLiteral("no table %1").arg(table)};
    QString newSql = transform(oldSql);
    // The new table is made under a scratch name first.
    static const QRegularExpression head(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(\"[^\"]+\"|\\[[^\\]]+\\]|`[^`]+`|[A-Za-z0-9_]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(newSql);
    if (!m.hasMatch())
        return Error{Error::SetupError, QStringLiteral("unreadable layout of %1").arg(table)};
    // Only the captured name is replaced, by position: in CREATE TABLE [Bill] (id INTEGER) just
    // [Bill] gives way to the scratch name, and the same word elsewhere in the text stays.
    newSql.replace(m.capturedStart(1), m.capturedLength(1), Db::quoteName(kRebuildName));
    const QStringList indexes = indexSql(db, table);

    // The order of these two locals matters. The switch must go off before the transaction begins,
    // and as locals are destroyed in reverse order, it comes back on only after the transaction
    // has ended.
    ForeignKeysOff fkOff(db);
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (db.tableExists(kRebuildName)) {
        if (auto r = db.dropTable(kRebuildName); !r)
            return r;
    }
    // The definition is the file's own text, changed: it must stay the one
    // CREATE TABLE it claims to be.
    if (auto r = ExecSchemaStatement(db, newSql, SchemaObjectKind::Table); !r)
        return r;
    // Both lists grow in step, so each target takes the source at its own position. With old
    // columns a, b, new columns a, c, b and a fill of 0 for c, the statement inserts (a, c, b)
    // from SELECT a, 0, b. A new column without a fill is left out and takes its default. The fill
    // is looked up by exact spelling, case included.
    QStringList targets;
    QStringList sources;
    for (const ColumnInfo& col : db.columns(kRebuildName)) {
        if (db.columnExists(table, col.name)) {
            targets << Db::quoteName(col.name);
            sources << Db::quoteName(col.name);
        } else if (fill.contains(col.name)) {
            targets << Db::quoteName(col.name);
            sources << fill.value(col.name);
        }
    }
    if (auto r = ok(db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                                .arg(Db::quoteName(kRebuildName), targets.join(QStringLiteral(", ")),
                                     sources.join(QStringLiteral(", ")), Db::quoteName(table))));
        !r)
        return r;
    if (auto r = db.dropTable(table); !r)
        return r;
    // Legacy renaming leaves views and the relations of other tables alone:
    // they name the table, which exists again once the rename is done.
    if (auto r = ok(db.exec(QStringLiteral("PRAGMA legacy_alter_table = ON"))); !r)
        return r;
    auto renamed = db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                               .arg(Db::quoteName(kRebuildName), Db::quoteName(table)));
    (void)db.exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
    if (!renamed)
        return renamed.error();
    // The stored index texts name the table by its real name, so they can run only after the
    // rename; the drop of the old table has freed the index names.
    for (const QString& ddl : indexes) {
        if (auto r = ExecSchemaStatement(db, ddl, SchemaObjectKind::Index); !r)
            return r;
    }
    // Nothing enforced the relations during the copy. This check covers the references this table
    // makes to its parents, not those other tables make to it.
    auto bad = db.scalar(
        QStringLiteral("SELECT count(*) FROM pragma_foreign_key_check(?)"), {table});
    if (!bad)
        return bad.error();
    if (bad->toInt() != 0)
        return Error{Error::DataError,
                     QStringLiteral("%1: %2 rows break a relation").arg(table).arg(bad->toInt())};
    return tx.commit();
}

namespace {

bool isMoneyType(const QString& baseType) {
    return baseType == QLatin1String("MONEY") || baseType == QLatin1String("CURRENCY");
}

// Cuts at the first space, then at the first bracket: "Decimal(10, 2)" becomes "Decimal(10,", then
// "Decimal", then DECIMAL.
QString baseTypeOf(const QString& declared) {
    return declared.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('('), 0, 0).toUpper();
}

// The index after the last column definition: where ADD COLUMN puts a column
// as far as the column order goes.
int afterLastColumn(const TableDefinition& definition) {
    // Walks back over trailing table constraints. An item is a column when looking up its first
    // identifier leads back to its own index. With the items id, name, PRIMARY KEY (id) the result
    // is 2, just before the constraint.
    for (int k = int(definition.items.size()); k > 0; --k) {
        if (definition.columnItem(FirstIdentifier(definition.items[k - 1])) == k - 1)
            return k;
    }
    return 0;
}

}  // namespace

Result<void> AddColumnsByRebuild(Db& db, const QString& table, const std::vector<ColumnDef>& columns) {
    const auto stored = FindStoredTable(db, table);
    if (!stored)
        return Error{Error::SetupError, QStringLiteral("no table %1").arg(table)};
    auto definition = TableDefinition::parse(stored->sql);
    if (!definition)
        return Error{Error::SetupError, QStringLiteral("unreadable layout of %1").arg(table)};
    bool added = false;
    int at = afterLastColumn(*definition);
    for (const ColumnDef& c : columns) {
        // The lookup sees columns inserted by earlier passes too, so a name listed twice is added
        // once.
        if (definition->columnItem(c.name) >= 0)
            continue;
        QString item = Db::quoteName(c.name) + QLatin1Char(' ') + c.type;
        if (c.notNull)
            item += QStringLiteral(" NOT NULL");
        if (!c.defaultSql.isEmpty())
            item += QStringLiteral(" DEFAULT ") + c.defaultSql;
        // The position moves on with each insert, which keeps the given order: starting at 2, the
        // first new column goes to 2 and the next to 3.
        definition->items.insert(at++, item);
        added = true;
    }
    // A repeated run finds every column present and skips the costly copy of the table.
    if (!added)
        return {};
    return RebuildTable(db, stored->name, *definition);
}

Result<void> ReplaceColumnsByCopy(Db& db, const QString& table, const std::vector<ColumnRetype>& columns) {
    const auto stored = FindStoredTable(db, table);
    if (!stored)
        return Error{Error::SetupError, QStringLiteral("no table %1").arg(table)};
    auto definition = TableDefinition::parse(stored->sql);
    if (!definition)
        return Error{Error::SetupError, QStringLiteral("unreadable layout of %1").arg(table)};
    // Each pass works on the list the previous one left, so positions are looked up afresh.
    // Retyping a, then b, in a table a, b, c gives b, c, a and then c, a, b.
    for (const ColumnRetype& c : columns) {
        if (!c.tempName.isEmpty()) {
            if (const int temp = definition->columnItem(c.tempName); temp >= 0)
                definition->items.removeAt(temp);
        }
        const int item = definition->columnItem(c.column);
        if (item < 0)
            return Error{Error::SetupError, QStringLiteral("no column %1 in %2").arg(c.column, table)};
        // The name is taken from the stored item, so the table keeps its own spelling whatever
        // case the request used.
        const QString name = FirstIdentifier(definition->items[item]);
        definition->items.removeAt(item);
        // Only the name and new type are written, so a NOT NULL or DEFAULT of the old column is
        // not carried over, matching what ReplaceColumnByCopy does.
        definition->items.insert(afterLastColumn(*definition), Db::quoteName(name) + QLatin1Char(' ') + c.newType);
    }
    return RebuildTable(db, stored->name, *definition);
}

Result<void> ChangeColumnType(Db& db, const QString& table, const QString& column,
                              const QString& newType) {
    return ChangeColumnTypes(db, table, {ColumnRetype{column, newType}});
}

Result<void> ChangeColumnTypes(Db& db, const QString& table, const std::vector<ColumnRetype>& columns) {
    const auto stored = FindStoredTable(db, table);
    if (!stored)
        return Error{Error::SetupError, QStringLiteral("no table %1").arg(table)};
    auto definition = TableDefinition::parse(stored->sql);
    if (!definition)
        return Error{Error::SetupError, QStringLiteral("unreadable layout of %1").arg(table)};
    // Money is stored in ten-thousandths; a plain number holds the amount.
    QStringList unscale;
    for (const ColumnRetype& c : columns) {
        const int item = definition->columnItem(c.column);
        if (item < 0)
            return Error{Error::SetupError, QStringLiteral("no column %1 in %2").arg(c.column, table)};
        // The item is the name, the type and the column's constraints: keep
        // the constraints from the first word that cannot belong to a type
        // name.
        QString rest;
        const QString name = FirstIdentifier(definition->items[item], &rest);
        static const QRegularExpression type(
            QStringLiteral("^\\s*[A-Za-z]+(\\s*\\(\\s*\\d+(\\s*,\\s*\\d+)?\\s*\\))?"));
        // For an item "price" MONEY NOT NULL DEFAULT 0, the rest after the name loses MONEY and
        // keeps NOT NULL DEFAULT 0, which then follows the new type. A width such as (20) or (10,
        // 2) goes with the old type.
        rest.remove(type);
        definition->items[item] = Db::quoteName(name) + QLatin1Char(' ') + c.newType + rest;
        // Reads the live table, which still has the old type because the rebuild has not run yet.
        const auto info = db.columnInfo(table, c.column);
        const QString newBase = baseTypeOf(c.newType);
        // A stored 123456 stands for 12.3456. Dividing by 10000.0 rather than 10000 keeps the
        // fraction, which integer division would cut to 12.
        if (info && isMoneyType(info->baseType) &&
            (newBase == QLatin1String("DOUBLE") || newBase == QLatin1String("FLOAT")))
            unscale << QStringLiteral("%1 = %1 / 10000.0").arg(Db::quoteName(name));
    }
    if (unscale.isEmpty())
        return RebuildTable(db, stored->name, *definition);
    // The new type and the division must be committed together. If only the type were kept, the
    // next run would find a DOUBLE column, skip the division and leave amounts ten thousand times
    // too large.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto r = RebuildTable(db, stored->name, *definition); !r)
        return r;
    if (auto r = db.exec(QStringLiteral("UPDATE %1 SET %2")
                             .arg(Db::quoteName(stored->name), unscale.join(QStringLiteral(", "))));
        !r)
        return r.error();
    return tx.commit();
}

}  // namespace qb::db
