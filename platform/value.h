#pragma once
// Value: the dynamic value of a parameter, an option or a database cell.
// Empty (nothing was found: a missing option, a missing column) and Null (a
// stored null) are two different states; callers that read a missing setting
// treat Empty as false, 0 or "".

#include "platform/money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <type_traits>
#include <variant>

namespace qb {

class Value {
public:
    enum class Type { Empty, Null, Bool, Int, Double, Money, Text, Date, DateTime, Blob };
    struct NullTag {};

    Value() = default;  // Empty
    static Value null() { return Value(NullTag{}); }
    Value(NullTag) : m_v(NullTag{}) {}
    Value(bool v) : m_v(v) {}
    Value(int v) : m_v(std::int64_t(v)) {}
    Value(std::int64_t v) : m_v(v) {}
    // qint64 (long long) is not std::int64_t (long) on 64-bit Linux, and would
    // otherwise be ambiguous between the constructors above.
    template <typename T, std::enable_if_t<std::is_same_v<T, long long> &&
                                               !std::is_same_v<long long, std::int64_t>, int> = 0>
    Value(T v) : m_v(std::int64_t(v)) {}
    Value(double v) : m_v(v) {}
    Value(qb::Money v) : m_v(v) {}
    Value(const QString& v) : m_v(v) {}
    Value(const char* utf8) : m_v(QString::fromUtf8(utf8)) {}
    Value(const QDate& v) : m_v(v) {}
    Value(const QDateTime& v) : m_v(v) {}
    Value(const QByteArray& v) : m_v(v) {}

    // Copy and move live in value.cpp, not inline: inlined into a caller,
    // the variant's copy of its QString/QByteArray storage makes GCC warn
    // -Wmaybe-uninitialized about alternatives the index rules out.
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;

    Type type() const { return Type(m_v.index()); }
    bool isEmpty() const { return type() == Type::Empty; }
    bool isNull() const { return type() == Type::Null; }
    // Empty or Null.
    bool isMissing() const { return isEmpty() || isNull(); }
    bool isNumeric() const;

    // Conversions never fail: what cannot be converted gives false, 0, ""
    // or an invalid date.  Texts convert when they read as numbers or as ISO
    // dates; dates convert to text as ISO; Money converts to its decimal value
    // (toInt truncates, toDouble is exact to the double's precision).
    bool toBool() const;
    std::int64_t toInt() const;
    double toDouble() const;
    // Money from a Money, a number (rounded half away from zero to four
    // decimals) or a decimal text.
    qb::Money toMoney() const;
    QString toText() const;
    QDate toDate() const;
    QDateTime toDateTime() const;
    QByteArray toBlob() const;

    // Same type and same content; Empty equals only Empty, Null only Null.
    bool operator==(const Value& other) const;

private:
    std::variant<std::monostate, NullTag, bool, std::int64_t, double, qb::Money, QString, QDate,
                 QDateTime, QByteArray>
        m_v;
    friend bool operator==(NullTag, NullTag) { return true; }
};

}  // namespace qb
