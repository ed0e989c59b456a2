#pragma once
// One row of a fixed-asset table, read whole and written back column by
// column.  Every writer of the fixed-asset tables (posting, the roll into
// the next period, the depreciation and impairment runs) goes through it so
// that amounts land in each column's declared storage: ten-thousandths in a
// MONEY column, yuan in the DOUBLE columns the impairment provision added.

#include "platform/money.h"
#include "platform/result.h"
#include "platform/sql/db.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace qb::assets {

class AssetRow {
public:
    bool found() const { return m_found; }
    Money money(const char* c) const { return m_values.value(QString::fromLatin1(c)).toMoney(); }
    double number(const char* c) const { return m_values.value(QString::fromLatin1(c)).toDouble(); }
    int integer(const char* c) const { return int(m_values.value(QString::fromLatin1(c)).toInt()); }
    Value value(const char* c) const { return m_values.value(QString::fromLatin1(c)); }
    bool has(const char* c) const { return m_values.contains(QString::fromLatin1(c)); }

    // A column this set does not have is left alone.
    void set(const char* c, const Value& v);
    void setMoney(const char* c, Money m) { set(c, m); }
    void addMoney(const char* c, Money m) { set(c, money(c) + m); }

    // The first row of `table` matching `where`; found() tells whether there was one.
    Result<void> read(Db& db, const QString& table, const QString& where, const Params& params);
    // The current row of a query that selected every column.
    void take(const Query& q);

    // Writes the changed columns; `types` maps a column (upper case) to its
    // declared base type (DeclaredTypes).
    Result<void> write(Db& db, const QString& table, const QHash<QString, QString>& types, const QString& where,
                       const Params& params);

private:
    bool m_found = false;
    QHash<QString, Value> m_values;
    QSet<QString> m_dirty;
};

// Column name (upper case) -> declared base type of the table's columns.
QHash<QString, QString> DeclaredTypes(Db& db, const QString& table);

// The value to bind for a column of that declared type: a number in yuan
// for a DOUBLE/FLOAT/REAL/SINGLE column, the value unchanged otherwise.
Value StoredAs(const QString& declaredType, const Value& v);

}  // namespace qb::assets
