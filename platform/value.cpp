/*
 * Converts the dynamic value to each concrete type on request. Every conversion switches on
 * type(), reads the matching variant member and falls back to a neutral result for types it does
 * not handle. Since type() is the variant's index cast to the enum, the enum and the variant's
 * list of types must keep the same order; otherwise std::get throws in these switches. The
 * conversions do not change the stored value.
 */
#include "platform/value.h"

#include <cmath>

namespace qb {

Value::Value(const Value& other) = default;
// A moved-from Value keeps its type(), but its content should not be relied on.
Value::Value(Value&& other) noexcept = default;
Value& Value::operator=(const Value& other) = default;
Value& Value::operator=(Value&& other) noexcept = default;

bool Value::isNumeric() const {
    switch (type()) {
    case Type::Bool:
    case Type::Int:
    case Type::Double:
    case Type::Money: return true;
    case Type::Text: {
        bool ok = false;
        // The whole trimmed text must read as a number with a decimal point: " 12.5 " does,
        // "12abc", "1,234" and "" do not.
        std::get<QString>(m_v).trimmed().toDouble(&ok);
        return ok;
    }
    default: return false;
    }
}

bool Value::toBool() const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_v);
    case Type::Int: return std::get<std::int64_t>(m_v) != 0;
    case Type::Double: return std::get<double>(m_v) != 0.0;
    case Type::Money: return !std::get<qb::Money>(m_v).isZero();
    case Type::Text: {
        const QString t = std::get<QString>(m_v).trimmed();
        // This is the only word that counts as true; other texts must be non-zero numbers, so "-1"
        // is true while "0.0" and "yes" are false.
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok && d != 0.0;
    }
    default: return false;
    }
}

std::int64_t Value::toInt() const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_v) ? 1 : 0;
    case Type::Int: return std::get<std::int64_t>(m_v);
    case Type::Double: {
        const double d = std::get<double>(m_v);
        // Casting a double beyond the int64 range is undefined, so the limit lies just below 2^63,
        // about 9.223e18. NaN and larger values give 0, and -2.7 becomes -2.
        return std::isfinite(d) && std::fabs(d) < 9.2e18 ? std::int64_t(d) : 0;
    }
    case Type::Money: return std::get<qb::Money>(m_v).raw() / qb::Money::Scale;
    case Type::Text: {
        const QString t = std::get<QString>(m_v).trimmed();
        bool ok = false;
        // Whole numbers are read as integers first, because a double would turn "9007199254740993"
        // into ...992. The second attempt handles texts such as "12.7", which gives 12.
        const qlonglong n = t.toLongLong(&ok);
        if (ok) return n;
        const double d = t.toDouble(&ok);
        return ok && std::isfinite(d) && std::fabs(d) < 9.2e18 ? std::int64_t(d) : 0;
    }
    default: return 0;
    }
}

double Value::toDouble() const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_v) ? 1.0 : 0.0;
    // Beyond 2^53 neighbouring integers can fall on the same double.
    case Type::Int: return double(std::get<std::int64_t>(m_v));
    case Type::Double: return std::get<double>(m_v);
    case Type::Money: return std::get<qb::Money>(m_v).toDouble();
    case Type::Text: return std::get<QString>(m_v).trimmed().toDouble();
    default: return 0.0;
    }
}

qb::Money Value::toMoney() const {
    switch (type()) {
    case Type::Money: return std::get<qb::Money>(m_v);
    case Type::Bool:
    case Type::Int: {
        // Out of range gives 0 like any other value that cannot convert;
        // Money::units would throw.
        std::int64_t raw = 0;
        // toInt turns true into 1, so a Bool becomes one whole unit or zero.
        return __builtin_mul_overflow(toInt(), qb::Money::Scale, &raw) ? qb::Money() : qb::Money::fromRaw(raw);
    }
    case Type::Double:
        return qb::Money::fromDouble(std::get<double>(m_v)).value_or(qb::Money());
    case Type::Text: return qb::Money::parse(std::get<QString>(m_v)).value_or(qb::Money());
    default: return qb::Money();
    }
}

QString Value::toText() const {
    switch (type()) {
    // Written as digits, which toBool and the number conversions read back.
    case Type::Bool: return std::get<bool>(m_v) ? QStringLiteral("1") : QStringLiteral("0");
    case Type::Int: return QString::number(std::get<std::int64_t>(m_v));
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 shows as "0.3"; the text may
    // therefore not read back as the identical double.
    case Type::Double: return QString::number(std::get<double>(m_v), 'g', 15);
    case Type::Money: return std::get<qb::Money>(m_v).toString(4);
    case Type::Text: return std::get<QString>(m_v);
    case Type::Date: return std::get<QDate>(m_v).toString(Qt::ISODate);
    case Type::DateTime:
        // toDateTime tries this same form first. Milliseconds are dropped.
        return std::get<QDateTime>(m_v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Bytes that are not valid UTF-8 become replacement characters, so such a blob cannot be
    // recovered from its text.
    case Type::Blob: return QString::fromUtf8(std::get<QByteArray>(m_v));
    default: return QString();
    }
}

QDate Value::toDate() const {
    switch (type()) {
    case Type::Date: return std::get<QDate>(m_v);
    case Type::DateTime: return std::get<QDateTime>(m_v).date();
    case Type::Text: {
        const QString t = std::get<QString>(m_v).trimmed();
        // The first ten characters hold the date, so "2005-03-01 08:30:00" converts as well.
        return QDate::fromString(t.left(10), Qt::ISODate);
    }
    default: return QDate();
    }
}

QDateTime Value::toDateTime() const {
    switch (type()) {
    case Type::DateTime: return std::get<QDateTime>(m_v);
    case Type::Date: return std::get<QDate>(m_v).startOfDay();
    case Type::Text: {
        const QString t = std::get<QString>(m_v).trimmed();
        // The form toText writes is tried first, then ISO, and last a bare date, which becomes the
        // start of that day in local time.
        QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) dt = QDateTime::fromString(t, Qt::ISODate);
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(t, Qt::ISODate);
            if (d.isValid()) dt = d.startOfDay();
        }
        return dt;
    }
    default: return QDateTime();
    }
}

QByteArray Value::toBlob() const {
    switch (type()) {
    case Type::Blob: return std::get<QByteArray>(m_v);
    // Text is stored as UTF-8, the encoding toText expects of a blob.
    case Type::Text: return std::get<QString>(m_v).toUtf8();
    default: return QByteArray();
    }
}

// Nothing is converted before comparing, so Int 1 and Double 1.0 differ, and a Double holding NaN
// differs even from itself.
bool Value::operator==(const Value& other) const { return m_v == other.m_v; }

}  // namespace qb
