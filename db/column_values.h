#pragma once
// Values of typed settings columns (GLPref, GLOptions): what a read gives
// back and what a write may store.  SQLite stores whatever it is handed, so
// the writers check here what the column can hold, as a typed engine would:
// a text that is no number for a number column, a text longer than the
// column, a date that does not parse are refused instead of being stored.

#include "platform/result.h"
#include "platform/value.h"

#include <optional>

namespace qb::db {

enum class ColumnKind { Integer, Double, YesNo, Money, Date, DateTime, Text };

// The stored value in the kind's own value type (Int, Double, Bool, Money,
// Date, DateTime, Text), whatever storage class the file used.  Empty and Null
// stay as they are; a value that cannot be read as the kind is returned as is.
Value NormaliseColumnValue(const Value& value, ColumnKind kind);

// The value to store in a column of that kind: Empty and Null store Null; a
// Text column takes at most `textWidth` characters.  nullopt when the column
// cannot hold the value.
std::optional<Value> CoerceToColumn(const Value& value, ColumnKind kind, int textWidth = 255);

// A column name of our own, quoted for use in an expression.  SQLite reads a
// double-quoted name that matches no column as a text literal, so
// `SELECT "FNewColumn" FROM GLPref` on a file without that column would
// answer "FNewColumn" instead of failing; a bracketed name has no such
// fallback.
QString QuoteColumn(const QString& column);

// The description of a refused value, for the current error.
Error RefusedValueError(const QString& table, const QString& column, const Value& value);

// Helpers that ignore failures must not leave their own failure behind as
// the current error, nor wipe out the caller's: this puts back on scope exit
// the current error found on entry.
class KeepCurrentError {
public:
    KeepCurrentError();
    ~KeepCurrentError();
    KeepCurrentError(const KeepCurrentError&) = delete;
    KeepCurrentError& operator=(const KeepCurrentError&) = delete;

private:
    Error m_saved;
};

}  // namespace qb::db
