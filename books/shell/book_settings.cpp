/*
 * Reads one setting at a time from the database passed in, giving an empty value or the caller's
 * fallback when it cannot be read.
 */
#include "books/shell/book_settings.h"

#include "db/column_values.h"
#include "platform/sql/db.h"

namespace qb::books {

Value PrefColumn(Db& db, const char* column) {
    db::KeepCurrentError keep;
    const QString name = QString::fromLatin1(column);
    if (!db.columnExists(QStringLiteral("GLPref"), name))
        return Value();
    // A column name cannot be bound, so it is quoted into the text.
    auto v = db.scalar(QStringLiteral("SELECT %1 FROM GLPref LIMIT 1").arg(Db::quoteName(name)));
    return v ? *v : Value();
}

Value OptionValue(Db& db, const char* name, const Value& fallback) {
    db::KeepCurrentError keep;
    auto q = db.prepare(QStringLiteral(
        "SELECT ValType, LongNumVal, DoubleVal, YesNoVal, CurrencyVal, DateTimeVal, TextVal FROM GLOptions "
        "WHERE OptionName = ?"));
    if (!q)
        return fallback;
    q->bind(1, QString::fromLatin1(name));
    if (!q->next().valueOr(false))
        return fallback;
    const int type = int(q->getInt(0));
    if (type < 1 || type > 6)
        return fallback;
    // ValType doubles as the column index: 3 reads YesNoVal. Keep the SELECT order.
    return q->value(type);
}

}  // namespace qb::books
