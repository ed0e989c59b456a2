#pragma once
// Reading one row into the fields of a record in the order the SELECT names
// them:
//
//     ReadColumns(*q, 0, card.id, card.name, card.start, card.value);
//
// reads column 0 into card.id, column 1 into card.name, and so on, each
// through the getter of the field's type: QString getText, bool getBool, a
// whole number getInt (cast to the field's type), a floating number
// getDouble, Money getMoney, QDate getDate.  A field of any other type does
// not compile: read it with its own getter.

#include "platform/sql/db.h"

#include <QDate>
#include <QString>
#include <type_traits>

namespace qb {

template <class T>
void ReadColumn(const Query& q, int col, T& out) {
    if constexpr (std::is_same_v<T, QString>)
        out = q.getText(col);
    else if constexpr (std::is_same_v<T, bool>)
        out = q.getBool(col);
    else if constexpr (std::is_integral_v<T>)
        out = static_cast<T>(q.getInt(col));
    else if constexpr (std::is_floating_point_v<T>)
        out = q.getDouble(col);
    else if constexpr (std::is_same_v<T, Money>)
        out = q.getMoney(col);
    else if constexpr (std::is_same_v<T, QDate>)
        out = q.getDate(col);
    else
        static_assert(!sizeof(T), "ReadColumns reads QString, bool, whole and floating numbers, Money and QDate");
}

template <class... Fields>
void ReadColumns(const Query& q, int first, Fields&... fields) {
    int col = first;
    (ReadColumn(q, col++, fields), ...);
}

}  // namespace qb
