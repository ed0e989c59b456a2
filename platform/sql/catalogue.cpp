// Db's catalogue questions and changes.

#include "platform/sql/db.h"
#include "platform/sql/sql_internal.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QRegularExpression>

namespace qb {

using namespace sqlinternal;

namespace {

// The DEFAULT clause as PRAGMA table_info gives it ("0", "'abc'", "NULL",
// "CURRENT_TIMESTAMP"): literals become values, anything else stays its text.
Value defaultFromSql(QString sql) {
    sql = sql.trimmed();
    // Peels nested brackets one pair at a time: "((5))" becomes "5".
    while (sql.size() >= 2 && sql.startsWith(QLatin1Char('(')) && sql.endsWith(QLatin1Char(')')))
        sql = sql.mid(1, sql.size() - 2).trimmed();
    if (sql.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return Value::null();
    // Tested before the numbers, so '0' in quotes stays text. Doubled quotes inside become single
    // ones: 'it''s' reads as it's.
    if (sql.size() >= 2 && sql.startsWith(QLatin1Char('\'')) && sql.endsWith(QLatin1Char('\'')))
        return sql.mid(1, sql.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    bool ok = false;
    // Whole numbers are tried first, so "5" gives an integer and "1.5" a double. A whole number
    // too large for 64 bits also ends up as a double.
    const qlonglong n = sql.toLongLong(&ok);
    if (ok) return std::int64_t(n);
    const double d = sql.toDouble(&ok);
    if (ok) return d;
    return sql;
}

// Reads by position, so the SELECT in columns() must keep its order: name, type, notnull,
// dflt_value, pk.
ColumnInfo makeColumnInfo(const RawStatement& row) {
    ColumnInfo c;
    c.name = row.text(0);
    c.declaredType = row.text(1);
    QString base = c.declaredType;
    const int paren = base.indexOf(QLatin1Char('('));
    // "varchar(50)" gives the base type VARCHAR here and the width 50 below; a character type
    // without a width counts as 255.
    if (paren >= 0) base.truncate(paren);
    c.baseType = base.simplified().toUpper();
    if (c.baseType == QLatin1String("TEXT") || c.baseType.contains(QLatin1String("CHAR"))) {
        static const QRegularExpression width(QStringLiteral("\\(\\s*(\\d+)"));
        const QRegularExpressionMatch m = width.match(c.declaredType);
        c.textWidth = m.hasMatch() ? m.captured(1).toInt() : 255;
    }
    c.notNull = row.integer(2) != 0;
    // SQL null here means the column has no DEFAULT clause; an explicit DEFAULT NULL arrives as
    // the text "NULL".
    if (!row.isNull(3)) c.defaultValue = defaultFromSql(row.text(3));
    // pk is the column's place in the key, counted from 1, so each column of a composite key is
    // marked.
    c.primaryKey = row.integer(4) != 0;
    return c;
}

// Only the name is quoted. The type and the default go in as they stand, so a text default must
// bring its own quotes, as in 'abc'.
QString columnSql(const ColumnDef& col) {
    QString sql = Db::quoteName(col.name);
    if (!col.type.isEmpty()) sql += QLatin1Char(' ') + col.type;
    if (col.notNull) sql += QStringLiteral(" NOT NULL");
    if (!col.defaultSql.isEmpty()) sql += QStringLiteral(" DEFAULT ") + col.defaultSql;
    return sql;
}

QString quotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& n : names) quoted << Db::quoteName(n);
    return quoted.join(QStringLiteral(", "));
}

// Drops the row count of exec() and keeps the error, for statements where the count has no
// meaning.
Result<void> done(const Result<int>& r) {
    if (!r) return r.error();
    return {};
}

}  // namespace

QString Db::quoteName(const QString& name) {
    QString inner = name;
    // A quote inside the name is doubled, so a"b becomes "a""b" and still reads as one name.
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Temporary tables count too, and NOCASE ignores the case of ASCII letters only. A statement that
// cannot be prepared yields no row, so that failure also reads as false.
bool Db::tableExists(const QString& table) {
    return RawStatement(m_db->getHandle(),
                        QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE "
                                       "UNION ALL SELECT 1 FROM sqlite_temp_schema "
                                       "WHERE type = 'table' AND name = ?1 COLLATE NOCASE"),
                        {table})
        .next();
}

bool Db::viewExists(const QString& view) {
    return RawStatement(m_db->getHandle(),
                        QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'view' AND name = ?1 COLLATE NOCASE "
                                       "UNION ALL SELECT 1 FROM sqlite_temp_schema "
                                       "WHERE type = 'view' AND name = ?1 COLLATE NOCASE"),
                        {view})
        .next();
}

bool Db::columnExists(const QString& table, const QString& column) {
    // An unknown table has no columns to list, so the answer is false rather than an error.
    return columnInfo(table, column).has_value();
}

bool Db::indexExists(const QString& index) {
    return RawStatement(m_db->getHandle(),
                        QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?1 COLLATE NOCASE"),
                        {index})
        .next();
}

bool Db::indexExists(const QString& table, const QString& index) {
    // ?1 is the index and ?2 the table, the reverse of the parameter order.
    return RawStatement(m_db->getHandle(),
                        QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?1 COLLATE NOCASE "
                                       "AND tbl_name = ?2 COLLATE NOCASE"),
                        {index, table})
        .next();
}

bool Db::relationExists(const QString& name) {
    // SQLite keeps no catalogue of constraint names: look for the clause in
    // the tables' DDL, the name bare or quoted in any of SQLite's styles.
    const QString n = QRegularExpression::escape(name);
    // The blank required after a bare name keeps fk_a from matching fk_ab, and the FOREIGN KEY at
    // the end leaves out CHECK or UNIQUE constraints of the same name.
    const QRegularExpression clause(QStringLiteral("\\bCONSTRAINT\\s+(?:\"") + n + QStringLiteral("\"|\\[") + n
                                        + QStringLiteral("\\]|`") + n + QStringLiteral("`|'") + n
                                        + QStringLiteral("'|") + n + QStringLiteral(")\\s+FOREIGN\\s+KEY\\b"),
                                    QRegularExpression::CaseInsensitiveOption);
    RawStatement tables(m_db->getHandle(),
                        QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'table' AND sql IS NOT NULL"));
    while (tables.next())
        if (clause.match(tables.text(0)).hasMatch()) return true;
    return false;
}

std::vector<ColumnInfo> Db::columns(const QString& table) {
    std::vector<ColumnInfo> result;
    RawStatement rows(m_db->getHandle(),
                      QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)"),
                      {table});
    while (rows.next()) result.push_back(makeColumnInfo(rows));
    return result;
}

std::optional<ColumnInfo> Db::columnInfo(const QString& table, const QString& column) {
    // Moving out of c is fine because the vector is a temporary that lives until the loop ends.
    for (ColumnInfo& c : columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) return std::move(c);
    return std::nullopt;
}

QStringList Db::tables() {
    QStringList names;
    // The underscore is escaped since LIKE would otherwise take it for any character and hide a
    // table called "sqlitex". Temporary tables are not listed, though tableExists() finds them.
    RawStatement rows(m_db->getHandle(),
                      QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' "
                                     "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    while (rows.next()) names << rows.text(0);
    return names;
}

Result<void> Db::createTable(const QString& table, const std::vector<ColumnDef>& cols,
                             const QStringList& primaryKey) {
    QStringList parts;
    for (const ColumnDef& c : cols) parts << columnSql(c);
    // The key is written as a table clause so that it can span several columns. An existing table
    // of that name makes the statement fail.
    if (!primaryKey.isEmpty()) parts << QStringLiteral("PRIMARY KEY (") + quotedList(primaryKey) + QLatin1Char(')');
    return done(exec(QStringLiteral("CREATE TABLE ") + quoteName(table) + QStringLiteral(" (")
                     + parts.join(QStringLiteral(", ")) + QLatin1Char(')')));
}

Result<void> Db::dropTable(const QString& table) {
    // Opening turns foreign keys on, so SQLite deletes the rows first, and rows still referenced
    // from other tables can make the drop fail.
    return done(exec(QStringLiteral("DROP TABLE ") + quoteName(table)));
}

Result<void> Db::addColumn(const QString& table, const ColumnDef& col) {
    // On a table that already has rows, SQLite accepts a NOT NULL column only with a default other
    // than NULL.
    return done(exec(QStringLiteral("ALTER TABLE ") + quoteName(table) + QStringLiteral(" ADD COLUMN ")
                     + columnSql(col)));
}

Result<void> Db::dropColumn(const QString& table, const QString& column) {
    // The index drops and the ALTER belong together: commit() is reached only after all of them
    // succeed.
    WriteTransaction tx(*this);
    if (!tx.active()) return tx.beginError();
    // ALTER TABLE DROP COLUMN refuses a column an index names.  Indexes made
    // by CREATE INDEX go first; those behind a UNIQUE or PRIMARY KEY clause
    // cannot be dropped, and the ALTER reports them.
    QStringList indexes;
    {
        // The names are collected and the statement closed before anything is dropped, as SQLite
        // refuses DROP INDEX while a read is open. An index over several columns goes as a whole
        // if one of them is the dropped column; it is not rebuilt.
        RawStatement rows(m_db->getHandle(),
                          QStringLiteral("SELECT DISTINCT il.name FROM pragma_index_list(?1) AS il, "
                                         "pragma_index_info(il.name) AS ii "
                                         "WHERE il.origin = 'c' AND ii.name = ?2 COLLATE NOCASE"),
                          {table, column});
        while (rows.next()) indexes << rows.text(0);
    }
    for (const QString& index : indexes)
        if (Result<void> r = dropIndex(index); !r) return r;
    if (Result<void> r = done(exec(QStringLiteral("ALTER TABLE ") + quoteName(table) + QStringLiteral(" DROP COLUMN ")
                                   + quoteName(column)));
        !r)
        return r;
    return tx.commit();
}

Result<void> Db::createIndex(const QString& index, const QString& table, const QStringList& cols, bool unique) {
    // Each entry of cols is quoted as one name, so expressions or "name DESC" do not work here. A
    // unique index fails if the rows already hold duplicates.
    return done(exec((unique ? QStringLiteral("CREATE UNIQUE INDEX ") : QStringLiteral("CREATE INDEX "))
                     + quoteName(index) + QStringLiteral(" ON ") + quoteName(table) + QStringLiteral(" (")
                     + quotedList(cols) + QLatin1Char(')')));
}

Result<void> Db::dropIndex(const QString& index) {
    // Index names are unique within an SQLite database, so no table is needed; a missing index
    // comes back as an error.
    return done(exec(QStringLiteral("DROP INDEX ") + quoteName(index)));
}

}  // namespace qb
