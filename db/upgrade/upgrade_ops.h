#pragma once
// Schema changes the upgrade steps share.  Each one tests before it acts, so
// a step can run again on a partly upgraded file, and each multi-statement
// change runs inside one transaction (a savepoint when one is open) so that a
// failure leaves the table as it was, rows included.

#include "platform/result.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qb {
class Db;
struct ColumnDef;
}

namespace qb::db {

// Adds the column when the table exists and lacks it.  True when added;
// false when the table is missing or already has the column.
Result<bool> AddColumnIfMissing(Db& db, const QString& table, const QString& column,
                                const QString& type, const QString& defaultSql = QString());

// Adds the columns the table lacks in one rebuild of the table, in the order
// given, each where ADD COLUMN would have put it: for many columns at once,
// where every ADD COLUMN would reload the catalogue.  Must run outside a
// transaction when other tables refer to this one (table_rebuild.h).
Result<void> AddColumnsByRebuild(Db& db, const QString& table, const std::vector<ColumnDef>& columns);

// True when the column's declared base type (upper case, no width) is the one
// given; false when the table or column is missing.
bool ColumnHasType(Db& db, const QString& table, const QString& column, const QString& baseType);
// The text width of the column, 0 when it is missing or not text.
int ColumnWidth(Db& db, const QString& table, const QString& column);

// The six-move column rebuild: a temporary column of the new type receives
// the values, the old column is dropped (with the indexes that name it), the
// column is added again under its own name with the new type, the values
// come back and the temporary column goes.  The rebuilt column ends up last
// in the table.  `indexDdl` re-creates the indexes the caller knows of.
Result<void> ReplaceColumnByCopy(Db& db, const QString& table, const QString& column,
                                 const QString& newType, const QString& tempName,
                                 const QStringList& indexDdl = {});

// One column's new declared type; `tempName` is the scratch column of the
// six-move rebuild that an interrupted older run may have left behind.
struct ColumnRetype {
    QString column;
    QString newType;
    QString tempName = {};
};

// ReplaceColumnByCopy of several columns of one table in a single table
// rebuild: the same columns, types and order as replacing them one after
// another in the order given (each moved to the end), at the cost of one
// rebuild instead of six schema changes per column.  Leftover scratch
// columns go.  The indexes that name a moved column are kept.
Result<void> ReplaceColumnsByCopy(Db& db, const QString& table, const std::vector<ColumnRetype>& columns);

// Rebuilds a table whose column set changes (a column added in the middle,
// a new row key): the new table is made from the changed CREATE TABLE text
// beside the old one, the columns both share are copied row by row, a new
// column receives the expression `fill` gives for it (our own SQL over the
// old columns), the old table is replaced and its indexes re-created.
// Foreign keys are switched off meanwhile, so dropping the old table fires no
// cascade on its children; the copied rows are checked against the table's
// relations before the change is committed.  Must not run inside a
// transaction.  A table with an unchanged column set goes through
// table_rebuild.h instead.
Result<void> RebuildTableWithColumns(
    Db& db, const QString& table, const std::function<QString(const QString& createSql)>& transform,
    const QHash<QString, QString>& fill = {});

// Changes one column's declared type in place (the column keeps its
// position), for the changes that old files made by ALTER COLUMN.
Result<void> ChangeColumnType(Db& db, const QString& table, const QString& column,
                              const QString& newType);
// Several columns of one table at once, in one rebuild: every rebuild copies
// the whole table and reloads the catalogue, so a table is rebuilt once with
// all its changes rather than once per column.  All or none change.
Result<void> ChangeColumnTypes(Db& db, const QString& table, const std::vector<ColumnRetype>& columns);

// The CREATE TABLE text of a table as stored, empty when missing.
QString TableSql(Db& db, const QString& table);

}  // namespace qb::db
