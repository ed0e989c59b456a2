/*
 * Reads a query completely into memory and moves a cursor over the copied rows, and runs small
 * view and table-copy statements. After open returns, the snapshot no longer uses the database.
 * SetRecordPosition jumps straight to a row, while MoveToRecord walks there in single steps from
 * the nearest starting point.
 */
#include "common/recordset_helpers.h"

#include "platform/sql/db.h"

#include <cstdlib>

namespace qb::common {

Result<SnapshotRecordset> SnapshotRecordset::open(Db& db, const QString& sql, const std::vector<Value>& params) {
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    SnapshotRecordset rs;
    for (int i = 0; i < q->columnCount(); ++i)
        rs.m_names << q->columnName(i);
    if (auto r = q->forEach([&] {
            std::vector<Value> row;
            row.reserve(std::size_t(q->columnCount()));
            for (int i = 0; i < q->columnCount(); ++i)
                row.push_back(q->value(i));
            rs.m_rows.push_back(std::move(row));
        });
        !r)
        return r.error();
    return rs;
}

bool SnapshotRecordset::setAbsolutePosition(int position) {
    if (position < 0 || position >= recordCount())
        return false;
    m_pos = position;
    ++m_moves;
    return true;
}

Value SnapshotRecordset::value(int field) const {
    // An empty snapshot stands at position 0 but counts as both bof and eof, so the row index
    // below stays valid.
    if (bof() || eof() || field < 0 || field >= m_names.size())
        return Value();
    return m_rows[std::size_t(m_pos)][std::size_t(field)];
}

Value SnapshotRecordset::value(const QString& name) const {
    // An unknown name gives index -1, which the numbered overload answers with Empty.
    return value(int(m_names.indexOf(name, 0)));
}

bool SetRecordPosition(Recordset& rs, std::int32_t position) {
    if (position < 0 || position > rs.recordCount() - 1)
        return false;
    return rs.setAbsolutePosition(position);
}

// c must match the record set's real position, because the steps are counted from it. With 100
// records, c = 10 and t = 90, the current record is 80 steps away and the last only 9, so it goes
// to 99 and steps back nine times.
bool MoveToRecord(Recordset& rs, std::int32_t t, std::int32_t& c) {
    const std::int32_t count = rs.recordCount();
    if (t < 0 || t > count - 1)
        return false;
    std::int32_t n;
    if (t < std::abs(t - c)) {
        rs.moveFirst();
        c = 0;
        n = t;
    } else {
        n = t - c;
    }
    if (count - 1 - t < std::abs(n)) {
        rs.moveLast();
        c = count - 1;
        n = t - (count - 1);
    }
    while (n < 0 && !rs.bof()) {
        rs.movePrevious();
        --c;
        ++n;
    }
    while (n > 0 && !rs.eof()) {
        rs.moveNext();
        ++c;
        --n;
    }
    return !rs.bof() && !rs.eof();
}

bool EnsureQueryDef(Db& db, const QString& name, const QString& sql) {
    // An existing view keeps its definition, even when sql differs from it.
    if (db.viewExists(name))
        return false;
    return db.execScript(QStringLiteral("CREATE VIEW %1 AS %2").arg(Db::quoteName(name), sql)).ok();
}

bool DropQueryDef(Db& db, const QString& name) {
    if (!db.viewExists(name))
        return false;
    return db.execScript(QStringLiteral("DROP VIEW %1").arg(Db::quoteName(name))).ok();
}

Result<void> AppendTableRows(Db& db, const QString& source, const QString& target) {
    auto r = db.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(Db::quoteName(target), Db::quoteName(source)));
    if (!r)
        return r.error();
    return {};
}

}  // namespace qb::common
