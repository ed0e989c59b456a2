/*
 * Answers questions about the catalogue of an account set, hands out and clears scratch keys, and
 * changes tables that already hold data. The schema changes share one path: FindStoredTable gives
 * the stored SQL, TableDefinition parses it, one item is added, removed or rewritten, and
 * RebuildTable applies the result. Functions that answer with a plain bool or nothing mostly hold
 * a KeepCurrentError, so their own failures do not replace the caller's current error. Multi-row
 * rewrites run in a WriteTransaction and count only once commit succeeds.
 */
#include "db/db_utils.h"

#include "common/progress.h"
#include "common/text_helpers.h"
#include "db/column_values.h"
#include "db/table_rebuild.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <cmath>

namespace qb::db {

namespace {

// Tables probed for a free scratch key, per kind.
constexpr ScratchKind kScratchKinds[] = {
    {"ShowTrans", {"GLShowTrans", nullptr}},
    {"SubLdg", {"GLSLNav", "GLSubLdg"}},
    {"QtySL", {"GLQtySLNav", "GLQtySubLdg"}},
    {"FASubLdg", {"FASLNav", "FASubLdg"}},
    {"MclLdg", {"GLMclData", nullptr}},
    {"VchSum", {"GLVchSum", nullptr}},
    {"VctFilter", {"ContractShow", nullptr}},
    {"PADataTemp", {"PADataTemp", nullptr}},
    {"BankJnl", {"TRCashBankJnlTemp", nullptr}},
    {"AcctBal", {"TRCashBankJnlTemp", nullptr}},
};

constexpr int kScratchKeyRange = 1000000;

// Pairs BeginWait with EndWait by scope, so each return out of the key search also ends the wait.
class WaitCursor {
public:
    WaitCursor() { common::BeginWait(); }
    ~WaitCursor() { common::EndWait(); }
};

}  // namespace

bool TableExists(Db& db, const QString& table) {
    if (table.isEmpty()) return false;
    KeepCurrentError keep;
    return db.tableExists(table);
}

bool FieldExists(const Query& query, const QString& field) {
    return !field.isEmpty() && query.columnIndex(field) >= 0;
}

// The table is checked first, so a missing table answers false without its columns being asked
// for.
bool TableHasField(Db& db, const QString& table, const QString& field) {
    if (table.isEmpty() || field.isEmpty()) return false;
    KeepCurrentError keep;
    return db.tableExists(table) && db.columnExists(table, field);
}

bool CollectionHasName(Db& db, Catalogue collection, const QString& name, const QString& table) {
    if (name.isEmpty()) return false;
    KeepCurrentError keep;
    switch (collection) {
    case Catalogue::Tables: return db.tableExists(name);
    case Catalogue::Fields: return TableHasField(db, table, name);
    case Catalogue::Indexes: {
        // Without a table the index name is looked up in the whole database; with one it must
        // belong to that table.
        if (table.isEmpty()) return db.indexExists(name);
        if (db.indexExists(table, name)) return true;
        // The name PrimaryKey also stands for the table's key itself: when no index is called
        // that, one column marked as primary key is enough for true.
        if (name.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) != 0) return false;
        for (const ColumnInfo& c : db.columns(table))
            if (c.primaryKey) return true;
        return false;
    }
    case Catalogue::Relations: return db.relationExists(name);
    case Catalogue::Queries: return db.viewExists(name);
    }
    return false;
}

// A failed query gives an error, a query without rows a default Value, and otherwise the first
// column of the first row comes back. selectList and fromPart become part of the SQL text as they
// are; only params are bound as values.
Result<Value> LookupValue(Db& db, const QString& selectList, const QString& fromPart, const Params& params) {
    auto q = db.prepare(QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + fromPart);
    if (!q) return q.error();
    q->bindAll(params);
    auto row = q->next();
    if (!row) return row.error();
    if (!*row) return Value();
    return q->value(0);
}

// A failed query gives empty text, so a caller that must tell failure from an empty result needs
// LookupValue.
QString LookupFirstValue(Db& db, const QString& selectList, const QString& fromPart, const Params& params) {
    const auto v = LookupValue(db, selectList, fromPart, params);
    return v ? v->toText() : QString();
}

std::span<const ScratchKind> ScratchKinds() { return kScratchKinds; }

std::int32_t NewScratchKey(const QString& kind, Db& db) {
    // generateDouble stays below 1, and after rounding the start lies between 0 and 1000000, both
    // included. A random start makes it unlikely that the search begins among keys already in use.
    const double r = QRandomGenerator::global()->generateDouble();
    return NewScratchKeyFrom(kind, db, std::int32_t(std::lround(r * kScratchKeyRange)));
}

// Counts up from start until no table of the kind has a row with that FUID: with 41 and 42 in use,
// a start of 41 gives 43. An unknown kind gets start back unchecked. Nothing is inserted here, so
// the key counts as taken only once the caller has stored rows under it.
std::int32_t NewScratchKeyFrom(const QString& kind, Db& db, std::int32_t start) {
    const ScratchKind* known = nullptr;
    for (const ScratchKind& k : kScratchKinds)
        if (kind == QLatin1String(k.kind)) known = &k;
    if (!known) return start;

    WaitCursor wait;
    KeepCurrentError keep;
    std::vector<Query> probes;  // a table that cannot be queried holds no key
    for (const char* table : known->tables) {
        // A null entry fills the second place of kinds that have a single table.
        if (!table) continue;
        auto q = db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE FUID = ? LIMIT 1")
                                .arg(Db::quoteName(QString::fromLatin1(table))));
        if (q) probes.push_back(std::move(*q));
    }

    std::int32_t key = start;
    bool restarted = false;
    for (;;) {
        bool taken = false;
        bool failed = false;
        for (Query& probe : probes) {
            // SQLite refuses to bind a statement that is still being stepped, so the probe is
            // reset before it gets the next key.
            probe.reset();
            probe.bind(1, key);
            auto row = probe.next();
            if (!row) {
                failed = true;
                break;
            }
            if (*row) {
                taken = true;
                break;
            }
        }
        if (failed) {
            // An engine failure (a lock, a damaged page) starts the count
            // once more from 0; a second one settles for the key reached.
            if (restarted) return key;
            restarted = true;
            key = 0;
            continue;
        }
        if (!taken) return key;
        // One table holding the key is enough to move on, and the next key is tested against all
        // probes again.
        ++key;
    }
}

void ClearScratchTables(Db& db) {
    KeepCurrentError keep;
    QStringList listed;
    // Without a readable _TempTable the list stays empty and nothing is deleted. The query ends
    // with this block, so it is no longer open when the listed tables are emptied.
    if (auto q = db.prepare(QStringLiteral("SELECT FName FROM _TempTable"))) {
        for (;;) {
            auto row = q->next();
            if (!row || !*row) break;
            listed << q->getText(0).trimmed();
        }
    }
    if (listed.isEmpty()) return;
    // The names come from the file: only a name the catalogue knows is used,
    // in the catalogue's own spelling.
    const QStringList tables = db.tables();
    // Each table is emptied by its own statement with the result ignored, so one failure does not
    // keep the others from being cleared.
    for (const QString& name : listed)
        for (const QString& table : tables)
            if (table.compare(name, Qt::CaseInsensitive) == 0)
                (void)db.exec(QStringLiteral("DELETE FROM ") + Db::quoteName(table));
}

// Deletes the rows of one key, and takes the shorter way of a DELETE without WHERE when the table
// holds no other key; SQLite can then often drop the content without visiting each row.
Result<void> DeleteKeyRows(Db& db, const QString& table, std::int32_t key) {
    const QString name = Db::quoteName(table);
    // The smallest and largest key, each read from the primary key's start.
    auto keys = db.prepare(QStringLiteral("SELECT min(FUID), max(FUID) FROM ") + name);
    if (!keys) return keys.error();
    auto row = keys->next();
    if (!row) return row.error();
    // min and max are null on an empty table. With key 7, a range of 7 to 7 means no other key is
    // present, while 5 to 7 needs the WHERE clause.
    const bool alone = !*row || keys->isNull(0) || (keys->getInt(0) == key && keys->getInt(1) == key);
    // Ends the read before the write transaction begins.
    keys->reset();
    WriteTransaction tx(db);
    if (!tx.active()) return tx.beginError();
    const auto deleted = alone ? db.exec(QStringLiteral("DELETE FROM ") + name)
                               : db.exec(QStringLiteral("DELETE FROM ") + name + QStringLiteral(" WHERE FUID = ?"), {key});
    if (!deleted) return deleted.error();
    return tx.commit();
}

// SQLite has no statement that adds a foreign key to an existing table, so the child table is
// rebuilt with the extra constraint. A blank or used name, an unknown table or column, SQL that
// does not parse and a failed rebuild all give false.
bool CreateTableRelation(Db& db, const QString& name, const QString& primaryTable, const QString& primaryColumn,
                         const QString& foreignTable, const QString& foreignColumn, int flags,
                         const QString& primaryColumn2, const QString& foreignColumn2) {
    KeepCurrentError keep;
    if (common::IsBlank(name) || db.relationExists(name)) return false;
    const auto parent = FindStoredTable(db, primaryTable);
    const auto child = FindStoredTable(db, foreignTable);
    if (!parent || !child) return false;

    QStringList parentCols{primaryColumn};
    QStringList childCols{foreignColumn};
    // foreignColumn2 counts only when primaryColumn2 is given. The two lists grow together because
    // the clause pairs their columns by position.
    if (!common::IsBlank(primaryColumn2)) {
        parentCols << primaryColumn2;
        childCols << foreignColumn2;
    }
    // Replaces each name in place by the catalogue's spelling, already quoted, since the lists are
    // joined straight into the SQL.
    for (QString& c : parentCols) {
        const auto info = db.columnInfo(parent->name, c);
        if (!info) return false;
        c = Db::quoteName(info->name);
    }
    for (QString& c : childCols) {
        const auto info = db.columnInfo(child->name, c);
        if (!info) return false;
        c = Db::quoteName(info->name);
    }

    auto def = TableDefinition::parse(child->sql);
    if (!def) return false;
    QString clause = QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)")
                         .arg(Db::quoteName(name), childCols.join(QStringLiteral(", ")),
                              Db::quoteName(parent->name), parentCols.join(QStringLiteral(", ")));
    // The flags are separate bits and may both be set; with neither, SQLite's default of no action
    // applies.
    if (flags & RelationFlag::CascadeDelete) clause += QStringLiteral(" ON DELETE CASCADE");
    if (flags & RelationFlag::CascadeUpdate) clause += QStringLiteral(" ON UPDATE CASCADE");
    // Goes to the end because SQLite accepts table constraints only after the column definitions.
    def->items << clause;
    return RebuildTable(db, child->name, *def).ok();
}

// Constraints live inside the SQL of their child table, so the tables are searched one by one. The
// first one holding the name is rebuilt without it and the search stops there, whether or not the
// rebuild succeeds.
bool DeleteTableRelation(Db& db, const QString& name) {
    KeepCurrentError keep;
    if (common::IsBlank(name)) return false;
    for (const QString& table : db.tables()) {
        const auto stored = FindStoredTable(db, table);
        if (!stored) continue;
        auto def = TableDefinition::parse(stored->sql);
        // SQL that does not parse only rules out this table, not the rest of the search.
        if (!def) continue;
        const int item = def->constraintItem(name);
        if (item < 0) continue;
        def->items.removeAt(item);
        return RebuildTable(db, stored->name, *def).ok();
    }
    return false;
}

void PruneAccessCatalogue(Db& db) {
    KeepCurrentError keep;
    // A column that cannot be read, or is blank, counts as 0.
    const auto number = [&db](const char* column) {
        const QString text = LookupFirstValue(db, QString::fromLatin1(column), QStringLiteral("GLPref"));
        return common::IsBlank(text) ? 0 : text.trimmed().toInt();
    };
    const int programVersion = number("FProgramVersion");
    const int useMode = number("FUseMode");
    // Version 1 passes whatever the use mode, version 15 unless the mode is 3: (15, 3) returns
    // here, (15, 0) goes on. A version read as 0 deletes nothing.
    if (!(programVersion == 1 || (programVersion == 15 && useMode != 3))) return;
    (void)db.exec(QStringLiteral(
        "DELETE FROM GLAccessObject WHERE ((FMainVersion = 1 OR FMainVersion = 15) "
        "AND (FObjectTypeID >= 200 OR (FObjectTypeID >= 20 AND FObjectTypeID < 30)))"));
    (void)db.exec(QStringLiteral(
        "DELETE FROM GLAccessType WHERE ((FMainVersion = 1 OR FMainVersion = 15) "
        "AND (FObjectTypeID = 90 AND FObjectID = 0 AND (FIndex <= 12 AND FIndex >= 10)))"));
}

// Rebuilds FFullPath level by level in one transaction. An item without a parent gets class plus
// code, a child its parent's path plus its own code: in class 1, item 01 becomes 101 and its child
// 02 becomes 10102.
bool RecomputeItemFullPaths(Db& db) {
    WriteTransaction tx(db);
    if (!tx.active()) return false;
    auto top = db.scalar(QStringLiteral("SELECT max(FLevel) FROM GLObj"));
    if (!top) return false;
    if (top->isMissing()) return true;  // no items
    struct Item {
        Value cls;
        QString code;
        QString parent;
    };
    // Parents are one level above their children, so each parent path read
    // below has already been rebuilt.
    for (std::int64_t level = 0; level <= top->toInt(); ++level) {
        std::vector<Item> items;
        {
            // The level is read in full and the query closed before GLObj is updated, because
            // SQLite leaves open whether a running SELECT sees rows changed under it.
            auto q = db.prepare(QStringLiteral("SELECT FClsID, FObjID, FParentID FROM GLObj WHERE FLevel = ?"));
            if (!q) return false;
            q->bind(1, level);
            for (;;) {
                auto row = q->next();
                if (!row) return false;
                if (!*row) break;
                items.push_back({q->value(0), q->getText(1), q->isNull(2) ? QString() : q->getText(2)});
            }
        }
        for (const Item& item : items) {
            QString path = item.cls.toText() + item.code;
            if (!common::IsBlank(item.parent)) {
                auto parentPath = db.scalar(QStringLiteral("SELECT FFullPath FROM GLObj WHERE FClsID = ? AND FObjID = ?"),
                                            {item.cls, item.parent});
                if (!parentPath) return false;
                // When the parent has no path, the item keeps class plus code as if it stood at
                // the top.
                if (!parentPath->isEmpty()) path = parentPath->toText() + item.code;
            }
            auto updated = db.exec(QStringLiteral("UPDATE GLObj SET FFullPath = ? WHERE FClsID = ? AND FObjID = ?"),
                                   {path, item.cls, item.code});
            if (!updated) return false;
        }
    }
    return tx.commit().ok();
}

// Only ever widens: a column whose width is 0 or already at least newSize is left alone, so false
// can also mean that nothing had to be done.
bool WidenTextColumn(Db& db, const QString& table, const QString& column, int newSize) {
    KeepCurrentError keep;
    const auto stored = FindStoredTable(db, table);
    if (!stored) return false;
    const auto info = db.columnInfo(stored->name, column);
    if (!info || info->textWidth == 0 || info->textWidth >= newSize) return false;
    auto def = TableDefinition::parse(stored->sql);
    if (!def) return false;
    const int item = def->columnItem(column);
    if (item < 0) return false;

    QString rest;
    // rest receives everything after the column name, so constraints behind the type survive the
    // change.
    const QString name = FirstIdentifier(def->items.at(item), &rest);
    static const QRegularExpression withWidth(QStringLiteral("^(\\s*[A-Za-z_]+(?:\\s+VARYING)?)\\s*\\(\\s*\\d+\\s*\\)"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bare(QStringLiteral("^(\\s*[A-Za-z_]+)"));
    const QString width = QStringLiteral("\\1(%1)").arg(newSize);
    // With newSize 100, VARCHAR(50) NOT NULL becomes VARCHAR(100) NOT NULL, and a bare TEXT
    // becomes TEXT(100). The form with a width must be tried first, as the bare pattern matches it
    // too and would leave VARCHAR(100)(50).
    if (withWidth.match(rest).hasMatch()) rest.replace(withWidth, width);
    else if (bare.match(rest).hasMatch()) rest.replace(bare, width);
    else return false;
    def->items[item] = Db::quoteName(name) + rest;
    return RebuildTable(db, stored->name, *def).ok();
}

bool EmptyAllTables(Db& db) {
    WriteTransaction tx(db);
    if (!tx.active()) return false;
    // Every table ends empty, so the order of the deletions does not matter
    // to the foreign keys: they are checked once, at the end.
    if (!db.exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"))) return false;
    for (const QString& table : db.tables())
        if (!db.exec(QStringLiteral("DELETE FROM ") + Db::quoteName(table))) return false;
    return tx.commit().ok();
}

}  // namespace qb::db
