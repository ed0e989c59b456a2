/*
 * Turns a database file into lines of text so that two files can be compared. DumpAccountSet opens
 * the file read-only, has dumpTable write the schema of each table, adds the views, and then has
 * dumpRows write the contents. All of them append to one list of lines, which is joined into the
 * result at the end. Indexes, relations, views and rows are sorted within their section, so
 * creation or storage order does not show as a difference; columns keep the order in which
 * db.columns lists them.
 */
#include "db/schema/schema_dump.h"

#include "platform/sql/db.h"

#include <QRegularExpression>
#include <algorithm>

namespace qb::db {

namespace {

// Folds each run of whitespace into one space and trims the ends, so that DDL laid out over
// several lines compares equal to the same text on one line.
QString simplified(const QString& sql) {
    return sql.simplified();
}

void dumpTable(qb::Db& db, const QString& table, QStringList& lines) {
    lines << QStringLiteral("table %1").arg(table);
    for (const qb::ColumnInfo& c : db.columns(table)) {
        QString line = QStringLiteral("  column %1 %2").arg(c.name, c.declaredType);
        if (c.notNull)
            line += QStringLiteral(" NOT NULL");
        if (c.primaryKey)
            line += QStringLiteral(" KEY");
        if (!c.defaultValue.isEmpty())
            line += QStringLiteral(" DEFAULT ") + (c.defaultValue.isNull() ? QStringLiteral("NULL")
                                                                            : c.defaultValue.toText());
        lines << line;
    }
    QStringList indexes;
    // Joins each index to its columns and groups by index name, so an index over three columns
    // gives one line. The word unique is quoted because it is an SQL keyword.
    auto q = db.prepare(QStringLiteral(
        "SELECT il.name, il.\"unique\", group_concat(ii.name, ', ') FROM pragma_index_list(?1) AS il, "
        "pragma_index_info(il.name) AS ii GROUP BY il.name"));
    if (q) {
        q->bind(1, table);
        while (q->next().valueOr(false)) {
            QString name = q->getText(0);
            // Automatic indexes carry a counter in their name; show the role.
            if (name.startsWith(QLatin1String("sqlite_autoindex_")))
                name = QStringLiteral("(key)");
            indexes << QStringLiteral("  index %1%2 (%3)")
                           .arg(name, q->getInt(1) ? QStringLiteral(" UNIQUE") : QString(), q->getText(2));
        }
    }
    std::sort(indexes.begin(), indexes.end());
    lines << indexes;
    auto sql = db.scalar(QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?"),
                         {table});
    // Matches named relations only. The groups are the name, child columns, parent table, parent
    // columns and the ON clauses, the last of which may be empty.
    static const QRegularExpression relation(
        QStringLiteral("CONSTRAINT\\s+(\\S+)\\s+FOREIGN\\s+KEY\\s*\\(([^)]*)\\)\\s*REFERENCES\\s+([^\\s(]+)\\s*"
                       "\\(([^)]*)\\)((?:\\s+ON\\s+(?:DELETE|UPDATE)\\s+(?:CASCADE|RESTRICT|SET\\s+NULL|"
                       "SET\\s+DEFAULT|NO\\s+ACTION))*)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList relations;
    if (sql) {
        auto it = relation.globalMatch(sql->toText());
        while (it.hasNext()) {
            const auto m = it.next();
            relations << QStringLiteral("  relation %1 (%2) -> %3 (%4)%5")
                             .arg(m.captured(1), simplified(m.captured(2)), m.captured(3),
                                  simplified(m.captured(4)), simplified(m.captured(5)).prepend(
                                                                 m.captured(5).isEmpty() ? "" : " "));
        }
    }
    std::sort(relations.begin(), relations.end());
    lines << relations;
}

void dumpRows(qb::Db& db, const QString& table, QStringList& lines) {
    QStringList cols;
    // quote() keeps values apart that would look alike as plain text: NULL stays bare, an empty
    // text becomes '' and a blob becomes X'...'.
    for (const qb::ColumnInfo& c : db.columns(table))
        cols << QStringLiteral("quote(%1)").arg(qb::Db::quoteName(c.name));
    QStringList rows;
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM %2")
                            .arg(cols.join(QStringLiteral(", ")), qb::Db::quoteName(table)));
    if (q) {
        while (q->next().valueOr(false)) {
            QStringList values;
            for (int i = 0; i < q->columnCount(); ++i)
                values << q->getText(i);
            rows << QStringLiteral("  ") + values.join(QStringLiteral(" | "));
        }
    }
    // This is text order, not number order: a row starting with 10 comes before one starting with
    // 9.
    std::sort(rows.begin(), rows.end());
    lines << QStringLiteral("rows %1 (%2)").arg(table).arg(rows.size());
    lines << rows;
}

}  // namespace

bool DumpAccountSet(const QString& path, QString* out) {
    auto opened = qb::Db::open(path, qb::Db::Options{qb::Db::Mode::ReadOnly});
    if (!opened)
        return false;
    qb::Db& db = **opened;
    QStringList tables = db.tables();
    // SQLite keeps its AUTOINCREMENT counters here. They can differ between files whose rows are
    // the same, after deletions for example.
    tables.removeAll(QStringLiteral("sqlite_sequence"));
    std::sort(tables.begin(), tables.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList lines;
    for (const QString& t : tables)
        dumpTable(db, t, lines);
    QStringList views;
    auto q = db.prepare(QStringLiteral("SELECT name, sql FROM sqlite_schema WHERE type = 'view'"));
    if (q) {
        while (q->next().valueOr(false))
            views << QStringLiteral("view %1 %2").arg(q->getText(0), simplified(q->getText(1)));
    }
    std::sort(views.begin(), views.end());
    lines << views;
    for (const QString& t : tables)
        dumpRows(db, t, lines);
    *out = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    // The output is assigned only on this path, so a file that cannot be opened leaves the
    // caller's string as it was.
    return true;
}

}  // namespace qb::db
