#pragma once
// Settings of an account set that the books read, from the database they are
// given (not only the open set): GLPref columns by name and typed options.

#include "platform/value.h"

#include <QString>

namespace qb {
class Db;
}

namespace qb::books {

// A currency of a book's currency list (the blocks of a book in columns).
struct BookCurrency {
    QString code, name;
};

// The GLPref column's value; Empty when the column or the row is missing.
Value PrefColumn(Db& db, const char* column);
// The option's value by its type; `fallback` when the row is missing.
Value OptionValue(Db& db, const char* name, const Value& fallback);

}  // namespace qb::books
