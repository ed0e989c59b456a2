#pragma once
// Changes SQLite's ALTER TABLE cannot make (a named relation added or
// removed, a column declared wider) are made by rebuilding the table: a copy
// with the new definition is filled with every row of the old one, which is
// then replaced; indexes, triggers and the AUTOINCREMENT counter come along.
//
// Used by the relation and column helpers of db_utils.h and by the upgrade.

#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qb {
class Db;
}

namespace qb::db {

// A CREATE TABLE statement split at its top level: the items between the
// outer parentheses (column definitions and table constraints, each as
// written) and what follows the closing parenthesis ("WITHOUT ROWID").
struct TableDefinition {
    QStringList items;
    QString tail;

    // nullopt when the text is not a CREATE TABLE with a parenthesised body.
    static std::optional<TableDefinition> parse(const QString& createSql);
    // The statement creating the table under `name`.
    QString createSql(const QString& name) const;

    // Index of the column definition of that column, -1 when absent.
    int columnItem(const QString& column) const;
    // Index of the table constraint "CONSTRAINT <name> ...", -1 when absent.
    int constraintItem(const QString& name) const;
};

// The stored CREATE TABLE text of the table, and its name as stored.
struct StoredTable {
    QString name;
    QString sql;
};
std::optional<StoredTable> FindStoredTable(qb::Db& db, const QString& table);

// First identifier of an SQL fragment (quotes removed), "" when none; with
// `rest`, what follows it.
QString FirstIdentifier(const QString& fragment, QString* rest = nullptr);

// Replaces the table by one made from `definition`, keeping every row, its
// indexes and triggers, inside a transaction of its own (a savepoint inside
// the caller's).  The rows must satisfy the new definition's foreign keys.
//
// Outside a transaction foreign keys are switched off for the rebuild, so
// that dropping the old copy cascades into no other table.  Inside a
// caller's transaction they cannot be, and a table that other tables refer to
// is refused.
Result<void> RebuildTable(qb::Db& db, const QString& table, const TableDefinition& definition);

}  // namespace qb::db
