#pragma once
// Positioning of record sets by row number, for windows whose ledger grid asks
// for rows by number, and saved-query and table-copy helpers.  They report
// success as a flag and show no messages.
#include "platform/result.h"
#include "platform/value.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::common {

// A record set that moves one record at a time, as book windows read them.
class Recordset {
public:
    virtual ~Recordset() = default;
    virtual int recordCount() const = 0;
    // 0-based; -1 before the first or after the last record.
    virtual int absolutePosition() const = 0;
    virtual bool setAbsolutePosition(int position) = 0;
    virtual void moveFirst() = 0;
    virtual void moveLast() = 0;
    virtual void moveNext() = 0;
    virtual void movePrevious() = 0;
    virtual bool bof() const = 0;
    virtual bool eof() const = 0;
};

// A read-only, point-in-time copy of a query's rows.  Later writes by others
// show only after the query is run again.
class SnapshotRecordset : public Recordset {
public:
    static Result<SnapshotRecordset> open(Db& db, const QString& sql, const std::vector<Value>& params = {});
    SnapshotRecordset() = default;

    int recordCount() const override { return int(m_rows.size()); }
    int absolutePosition() const override { return bof() || eof() ? -1 : m_pos; }
    bool setAbsolutePosition(int position) override;
    void moveFirst() override { m_pos = 0; ++m_moves; }
    void moveLast() override { m_pos = recordCount() - 1; ++m_moves; }
    void moveNext() override { if (m_pos < recordCount()) ++m_pos; ++m_moves; }
    void movePrevious() override { if (m_pos >= 0) --m_pos; ++m_moves; }
    bool bof() const override { return m_pos < 0 || m_rows.empty(); }
    bool eof() const override { return m_pos >= recordCount() || m_rows.empty(); }

    // The current record's field (Empty when not on a record or no such field).
    Value value(int field) const;
    Value value(const QString& name) const;
    const QStringList& fieldNames() const { return m_names; }
    // Single moves made so far (the cost that MoveToRecord keeps small).
    std::uint64_t moves() const { return m_moves; }

private:
    QStringList m_names;
    std::vector<std::vector<Value>> m_rows;
    int m_pos = 0;
    std::uint64_t m_moves = 0;
};

// True when position lies in 0..count-1 and the record set now stands there.
bool SetRecordPosition(Recordset& rs, std::int32_t position);
// Moves to `target` by the fewest single steps from the first, the current
// (`current`, kept by the caller between calls) or the last record.
bool MoveToRecord(Recordset& rs, std::int32_t target, std::int32_t& current);

// Saved queries are views.  True when created (dropped); false when it
// already existed (did not exist) or failed.
bool EnsureQueryDef(Db& db, const QString& name, const QString& sql);
bool DropQueryDef(Db& db, const QString& name);
// Appends every row of `source` to `target`, fields by position.
Result<void> AppendTableRows(Db& db, const QString& source, const QString& target);

}  // namespace qb::common
