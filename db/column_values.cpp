/*
 * Converts values between SQLite's loose storage and the types of the settings columns.
 * NormaliseColumnValue serves reads and hands back unchanged what does not fit the kind, while
 * CoerceToColumn serves writes and answers nullopt for it. Both use the same helpers for numbers
 * and yes/no values. KeepCurrentError stands apart and restores the saved error when its scope
 * ends.
 */
#include "db/column_values.h"

#include "platform/current_error.h"

#include <cmath>
#include <limits>

namespace qb::db {

namespace {

// A text that reads as a number, or a number.
bool numeric(const Value& v) {
    switch (v.type()) {
    case Value::Type::Bool:
    case Value::Type::Int:
    case Value::Type::Double:
    case Value::Type::Money: return true;
    case Value::Type::Text: return v.isNumeric();
    default: return false;
    }
}

// Numbers are tried before words, so a text that reads as a number goes through toBool. Other text
// must be true or false, in any letter case; anything else gives nullopt.
std::optional<bool> yesNo(const Value& v) {
    if (numeric(v)) return v.toBool();
    if (v.type() == Value::Type::Text) {
        const QString t = v.toText().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    }
    return std::nullopt;
}

// Int and Bool skip the double, which holds every whole number exactly only up to 2^53. Other
// numbers are rounded with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
std::optional<std::int64_t> wholeNumber(const Value& v) {
    if (!numeric(v)) return std::nullopt;
    if (v.type() == Value::Type::Int || v.type() == Value::Type::Bool) return v.toInt();
    const double d = v.type() == Value::Type::Money ? v.toMoney().toDouble() : v.toDouble();
    // llround has no defined result for NaN, infinity or a value outside 64 bits; the limit lies
    // just under the largest int64, about 9.22e18.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
    return std::llround(d);
}

}  // namespace

Value NormaliseColumnValue(const Value& value, ColumnKind kind) {
    if (value.isMissing()) return value;
    switch (kind) {
    case ColumnKind::Integer:
        if (auto n = wholeNumber(value)) return *n;
        return value;
    case ColumnKind::Double:
        if (numeric(value)) return value.toDouble();
        return value;
    case ColumnKind::YesNo:
        if (auto b = yesNo(value)) return *b;
        return value;
    case ColumnKind::Money:
        // Must come before the numeric test, which also accepts Int and would send the raw amount
        // through toMoney.
        if (value.type() == Value::Type::Int) return Money::fromRaw(value.toInt());  // stored raw
        if (numeric(value)) return value.toMoney();
        return value;
    case ColumnKind::Date:
        if (const QDate d = value.toDate(); d.isValid()) return d;
        return value;
    case ColumnKind::DateTime:
        if (const QDateTime d = value.toDateTime(); d.isValid()) return d;
        return value;
    case ColumnKind::Text:
        if (value.type() == Value::Type::Blob) return value;
        return value.toText();
    }
    return value;
}

std::optional<Value> CoerceToColumn(const Value& value, ColumnKind kind, int textWidth) {
    if (value.isMissing()) return Value::null();
    switch (kind) {
    case ColumnKind::Integer:
        if (auto n = wholeNumber(value)) return Value(*n);
        return std::nullopt;
    case ColumnKind::Double:
        if (numeric(value)) return Value(value.toDouble());
        return std::nullopt;
    case ColumnKind::YesNo:
        if (auto b = yesNo(value)) return Value(*b);
        return std::nullopt;
    case ColumnKind::Money:
        if (value.type() == Value::Type::Money) return value;
        if (value.type() == Value::Type::Double) {
            if (auto m = Money::fromDouble(value.toDouble())) return Value(*m);
            return std::nullopt;
        }
        if (value.type() == Value::Type::Text) {
            if (auto m = Money::parse(value.toText())) return Value(*m);
            return std::nullopt;
        }
        // Only Int and Bool are left here; an Int goes through toMoney, not through fromRaw as on
        // a read.
        if (numeric(value)) return Value(value.toMoney());
        return std::nullopt;
    case ColumnKind::Date:
        if (const QDate d = value.toDate(); d.isValid()) return Value(d);
        return std::nullopt;
    case ColumnKind::DateTime:
        if (const QDateTime d = value.toDateTime(); d.isValid()) return Value(d);
        return std::nullopt;
    case ColumnKind::Text: {
        if (value.type() == Value::Type::Blob) return std::nullopt;
        QString text = value.toText();
        // size() counts UTF-16 units, so some characters count as two. A width of 0 or less lifts
        // the limit.
        if (textWidth > 0 && text.size() > textWidth) return std::nullopt;
        return Value(text);
    }
    }
    return std::nullopt;
}

QString QuoteColumn(const QString& column) { return u'[' + column + u']'; }

Error RefusedValueError(const QString& table, const QString& column, const Value& value) {
    return Error::data(QStringLiteral("%1.%2 cannot hold the value \"%3\"")
                           .arg(table, column, value.toText().left(60)));
}

KeepCurrentError::KeepCurrentError() : m_saved(CurrentError()) {}

KeepCurrentError::~KeepCurrentError() { SetCurrentError(m_saved); }

}  // namespace qb::db
