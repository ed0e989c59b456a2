#include "db/table_rebuild.h"

#include <QSet>

#include "platform/sql/db.h"
#include "platform/sql/schema_statement.h"

#include <utility>
#include <vector>

namespace qb::db {

namespace {

// Index just past the quoted run or comment that starts at i, or i when none
// starts there.
qsizetype skipQuoted(const QString& s, qsizetype i) {
    // The index must lie inside the string. For the six characters 'a''b' starting at 0, the
    // doubled quote at 2 is stepped over and the result is 6.
    const QChar c = s.at(i);
    QChar close;
    if (c == u'\'' || c == u'"' || c == u'`') close = c;
    else if (c == u'[') close = u']';
    else if (c == u'-' && i + 1 < s.size() && s.at(i + 1) == u'-') {
        const qsizetype nl = s.indexOf(u'\n', i);
        return nl < 0 ? s.size() : nl + 1;
    } else if (c == u'/' && i + 1 < s.size() && s.at(i + 1) == u'*') {
        const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? s.size() : end + 2;
    } else
        return i;
    qsizetype j = i + 1;
    while (j < s.size()) {
        if (s.at(j) == close) {
            // A doubled quote stands for itself inside the run.
            if (close != u']' && j + 1 < s.size() && s.at(j + 1) == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    // An unclosed quote takes in the rest of the text, so parse finds no closing bracket and
    // returns nullopt.
    return s.size();
}

// Characters above 127 count as word characters because SQLite accepts them in unquoted
// identifiers.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() > 127; }

// Index of the first character at or after i that is neither a blank nor
// part of a comment.
qsizetype skipBlank(const QString& s, qsizetype i) {
    while (i < s.size()) {
        if (s.at(i).isSpace()) {
            ++i;
            continue;
        }
        // The test for - or / comes first because skipQuoted would also jump over a quoted name,
        // which is not blank. A single minus or slash starts no comment and ends the skipping.
        const bool comment = (s.at(i) == u'-' || s.at(i) == u'/') && skipQuoted(s, i) != i;
        if (!comment) break;
        i = skipQuoted(s, i);
    }
    return i;
}

// These words are reserved in SQLite, so a column can bear one as its name only in quotes. An
// unquoted one at the start of an item therefore marks a table constraint.
constexpr const char* kTableConstraintWords[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"};

bool startsWithConstraintWord(const QString& item) {
    const qsizetype start = skipBlank(item, 0);
    if (start >= item.size() || !isWordChar(item.at(start))) return false;  // a quoted name is a column
    const QString word = FirstIdentifier(item);
    for (const char* w : kTableConstraintWords)
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

// Returns the name without its quotes and leaves in rest what follows it. From "a""b" TEXT it
// returns a"b, with " TEXT" as the rest. If the fragment starts with some other sign, such as a
// bracket, the name is empty.
QString FirstIdentifier(const QString& fragment, QString* rest) {
    const qsizetype i = skipBlank(fragment, 0);
    if (i >= fragment.size()) {
        if (rest) rest->clear();
        return {};
    }
    QString name;
    qsizetype end = i;
    const QChar c = fragment.at(i);
    if (c == u'"' || c == u'`' || c == u'[' || c == u'\'') {
        end = skipQuoted(fragment, i);
        name = fragment.mid(i + 1, end - i - 2);
        if (c != u'[') name.replace(QString(2, c), QString(c));
    } else {
        while (end < fragment.size() && isWordChar(fragment.at(end))) ++end;
        name = fragment.mid(i, end - i);
    }
    if (rest) *rest = fragment.mid(end);
    return name;
}

// For CREATE TABLE "t(1)" (a INTEGER, b DECIMAL(10,2)) WITHOUT ROWID the items are "a INTEGER" and
// "b DECIMAL(10,2)", and the tail is "WITHOUT ROWID". The bracket in the quoted name is skipped,
// and the comma at depth 2 does not split.
std::optional<TableDefinition> TableDefinition::parse(const QString& sql) {
    qsizetype i = 0;
    qsizetype open = -1;
    while (i < sql.size()) {
        const qsizetype skipped = skipQuoted(sql, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (sql.at(i) == u'(') {
            open = i;
            break;
        }
        ++i;
    }
    if (open < 0) return std::nullopt;
    const QString head = sql.left(open).simplified();
    if (!head.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive)
        || !head.contains(QLatin1String("TABLE"), Qt::CaseInsensitive))
        return std::nullopt;

    TableDefinition def;
    // The opening bracket is already behind the scan, so the matching closing one brings the depth
    // to 0.
    int depth = 1;
    qsizetype itemStart = open + 1;
    i = open + 1;
    while (i < sql.size()) {
        const qsizetype skipped = skipQuoted(sql, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const QChar c = sql.at(i);
        if (c == u'(') ++depth;
        else if (c == u')') {
            if (--depth == 0) {
                def.items << sql.mid(itemStart, i - itemStart).trimmed();
                def.tail = sql.mid(i + 1).trimmed();
                return def;
            }
        } else if (c == u',' && depth == 1) {
            def.items << sql.mid(itemStart, i - itemStart).trimmed();
            itemStart = i + 1;
        }
        ++i;
    }
    return std::nullopt;  // unbalanced
}

// The head is written anew and not taken from the parsed text, so the same definition can create
// the table under a temporary name.
QString TableDefinition::createSql(const QString& name) const {
    QString sql = QStringLiteral("CREATE TABLE ") + Db::quoteName(name) + QStringLiteral(" (")
                  + items.join(QStringLiteral(", ")) + u')';
    if (!tail.isEmpty()) sql += u' ' + tail;
    return sql;
}

// The result indexes items and goes stale once items are inserted or removed before it.
int TableDefinition::columnItem(const QString& column) const {
    for (int k = 0; k < items.size(); ++k)
        if (!startsWithConstraintWord(items.at(k))
            && FirstIdentifier(items.at(k)).compare(column, Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

// Finds a constraint that is an item of its own, such as CONSTRAINT fk FOREIGN KEY (...). One
// named inside a column definition is not found.
int TableDefinition::constraintItem(const QString& name) const {
    for (int k = 0; k < items.size(); ++k) {
        QString rest;
        if (!startsWithConstraintWord(items.at(k))) continue;
        if (FirstIdentifier(items.at(k), &rest).compare(QLatin1String("CONSTRAINT"), Qt::CaseInsensitive) != 0)
            continue;
        if (FirstIdentifier(rest).compare(name, Qt::CaseInsensitive) == 0) return k;
    }
    return -1;
}

// Returns the name as the file spells it. The rebuild depends on that, because its lookups by
// tbl_name and in sqlite_sequence compare case-sensitively. A failed query gives nullopt, just
// like an absent table.
std::optional<StoredTable> FindStoredTable(Db& db, const QString& table) {
    auto q = db.prepare(QStringLiteral(
        "SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    if (!q) return std::nullopt;
    q->bind(1, table);
    auto row = q->next();
    if (!row || !*row || q->isNull(1)) return std::nullopt;
    return StoredTable{q->getText(0), q->getText(1)};
}

namespace {

Result<void> done(const Result<int>& r) {
    if (!r) return r.error();
    return {};
}

// A table's references to itself do not count, since the query leaves out the table's own row.
bool referencedByOthers(Db& db, const QString& table) {
    auto hit = db.scalar(QStringLiteral("SELECT 1 FROM sqlite_schema AS m, pragma_foreign_key_list(m.name) AS f "
                                        "WHERE m.type = 'table' AND m.name <> ?1 COLLATE NOCASE "
                                        "AND f.\"table\" = ?1 COLLATE NOCASE LIMIT 1"),
                         {table});
    return !hit || !hit->isEmpty();  // an unanswered question counts as yes
}

Result<void> rebuildInTransaction(Db& db, const StoredTable& old, const TableDefinition& def) {
    WriteTransaction tx(db);
    if (!tx.active()) return tx.beginError();

    // The file's own CREATE INDEX / CREATE TRIGGER texts, run again after the
    // copy only as the one statement each claims to be.
    std::vector<std::pair<SchemaObjectKind, QString>> dependents;
    {
        // Read before the drop, which deletes the table's indexes and triggers with it. Rows
        // without SQL are the automatic indexes of UNIQUE and PRIMARY KEY, which the new
        // definition creates itself.
        auto q = db.prepare(QStringLiteral("SELECT type, sql FROM sqlite_schema WHERE type IN ('index', 'trigger') "
                                           "AND tbl_name = ? AND sql IS NOT NULL ORDER BY type, name"));
        if (!q) return q.error();
        q->bind(1, old.name);
        if (auto r = q->forEach([&] {
                dependents.emplace_back(q->getText(0) == QLatin1String("index") ? SchemaObjectKind::Index
                                                                                : SchemaObjectKind::Trigger,
                                        q->getText(1));
            });
            !r)
            return r;
    }
    Value sequence;
    // sqlite_sequence exists only once a database has had an AUTOINCREMENT table, and querying it
    // before then is an error. The counter is read now because dropping the table removes its row.
    if (db.tableExists(QStringLiteral("sqlite_sequence"))) {
        auto seq = db.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {old.name});
        if (!seq) return seq.error();
        sequence = *seq;
    }
    auto rowsBefore = db.scalar(QStringLiteral("SELECT count(*) FROM ") + Db::quoteName(old.name));
    if (!rowsBefore) return rowsBefore.error();

    // If a table of this name already exists, the CREATE fails and the rebuild ends before any row
    // is copied.
    const QString temp = old.name + QStringLiteral("__rebuild");
    if (auto r = ExecSchemaStatement(db, def.createSql(temp), SchemaObjectKind::Table); !r) return r;
    // Columns are copied by name, so a definition may also move a column.
    QSet<QString> oldColumns;
    for (const ColumnInfo& col : db.columns(old.name))
        oldColumns.insert(col.name.toLower());
    // With old columns a, b, c and new ones c, a, d the list is c, a: b is lost and d takes its
    // default or NULL. A renamed column counts as new, so its values are not carried over.
    QStringList shared;
    for (const ColumnInfo& col : db.columns(temp)) {
        if (oldColumns.contains(col.name.toLower()))
            shared << Db::quoteName(col.name);
    }
    const QString list = shared.join(QStringLiteral(", "));
    if (auto r = done(db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                                  .arg(Db::quoteName(temp), list, Db::quoteName(old.name))));
        !r)
        return r;
    if (auto r = done(db.exec(QStringLiteral("DROP TABLE ") + Db::quoteName(old.name))); !r) return r;
    if (auto r = done(db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                                  .arg(Db::quoteName(temp), Db::quoteName(old.name))));
        !r)
        return r;
    // The texts name the table by its old name, so they must wait for the rename. An index on a
    // column that is gone fails here and with it the whole rebuild.
    for (const auto& [kind, sql] : dependents)
        if (auto r = ExecSchemaStatement(db, sql, kind); !r) return r;
    if (!sequence.isMissing()) {
        // The counter would otherwise restart after the highest surviving
        // key and hand out numbers of deleted rows again.
        if (auto r = done(db.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {old.name})); !r)
            return r;
        // With a highest key of 5 and a counter of 9, the copy alone would hand out 6 next;
        // restored, it hands out 10. The old entry is deleted first because sqlite_sequence has no
        // unique key and would accept a second row for the name.
        if (auto r = done(db.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                                  {old.name, sequence}));
            !r)
            return r;
    }

    auto rowsAfter = db.scalar(QStringLiteral("SELECT count(*) FROM ") + Db::quoteName(old.name));
    if (!rowsAfter) return rowsAfter.error();
    // A conflict clause in the new definition can drop rows without an error: under UNIQUE ON
    // CONFLICT IGNORE, three rows of which two share a key become two. The counts reveal that
    // before the commit.
    if (rowsAfter->toInt() != rowsBefore->toInt())
        return Error::data(QStringLiteral("rebuilding %1 kept %2 of %3 rows")
                               .arg(old.name)
                               .arg(rowsAfter->toInt())
                               .arg(rowsBefore->toInt()));
    // A parent key without a unique index makes this statement fail
    // ("foreign key mismatch"); rows without their parent are counted.
    auto orphans = db.scalar(QStringLiteral("SELECT count(*) FROM pragma_foreign_key_check(?)"), {old.name});
    if (!orphans) return orphans.error();
    // This covers the references this table makes, not those made to it. Rows that had no parent
    // before the rebuild make it fail as well.
    if (orphans->toInt() != 0)
        return Error::data(QStringLiteral("%1 has %2 rows without their parent row")
                               .arg(old.name)
                               .arg(orphans->toInt()));
    return tx.commit();
}

}  // namespace

Result<void> RebuildTable(Db& db, const QString& table, const TableDefinition& definition) {
    const auto old = FindStoredTable(db, table);
    if (!old) return Error::data(QStringLiteral("no table %1").arg(table));

    auto fk = db.scalar(QStringLiteral("PRAGMA foreign_keys"));
    if (!fk) return fk.error();
    const bool foreignKeysOn = fk->toBool();
    // SQLite ignores a change of foreign_keys inside a transaction, so the switch must come before
    // rebuildInTransaction begins one and is possible only when the caller has none open.
    const bool switchOff = foreignKeysOn && !db.inTransaction();
    // Inside a transaction foreign keys stay on, and dropping the old copy
    // would delete (cascade) or orphan the rows that refer to it.
    if (foreignKeysOn && !switchOff && referencedByOthers(db, old->name))
        return Error::data(QStringLiteral("%1 has dependent tables and cannot be rebuilt inside a transaction")
                               .arg(old->name));

    auto legacy = db.scalar(QStringLiteral("PRAGMA legacy_alter_table"));
    if (!legacy) return legacy.error();
    // With the legacy rename, renaming the copy rewrites no view, trigger or
    // foreign key of another table, and checks no view while the table is
    // briefly missing.
    if (auto r = done(db.exec(QStringLiteral("PRAGMA legacy_alter_table = ON"))); !r) return r;
    if (switchOff) (void)db.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));

    Result<void> result = rebuildInTransaction(db, *old, definition);

    if (switchOff) (void)db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Switched off only if it was off on entry, so a connection that already used the legacy
    // rename keeps it.
    if (!legacy->toBool()) (void)db.exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
    return result;
}

}  // namespace qb::db
