#pragma once
// The rows of a query as text, for tests that compare what a run wrote.

#include "platform/sql/db.h"

#include <QStringList>

namespace qb::test {

// The rows `sql` gives on `db` (with `params` bound), in its order: each
// row's cells as text joined by `cellSeparator`.  A query that does not
// prepare fails the test and gives no rows.
QStringList QueryRows(Db& db, const QString& sql, const Params& params = {},
                      const QString& cellSeparator = QStringLiteral("|"));

}  // namespace qb::test
