/*
 * Runs a query to its end and flattens each row into one string, cells in column order.
 */
#include "tests/support/query_rows.h"

#include <gtest/gtest.h>

namespace qb::test {

QStringList QueryRows(Db& db, const QString& sql, const Params& params, const QString& cellSeparator) {
    QStringList out;
    auto q = db.prepare(sql);
    EXPECT_TRUE(q.ok()) << sql.toStdString();
    if (!q)
        return out;
    q->bindAll(params);
    // A step that fails ends the loop just as the last row does.
    while (q->next().valueOr(false)) {
        QStringList cells;
        for (int i = 0; i < q->columnCount(); ++i)
            cells << q->value(i).toText();
        out << cells.join(cellSeparator);
    }
    return out;
}

}  // namespace qb::test
