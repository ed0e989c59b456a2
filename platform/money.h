#pragma once
// Money: a fixed-point amount with four decimals, held as int64
// ten-thousandths.  Adding, subtracting and comparing are exact; a double
// enters only through a call that names its rounding; overflow throws
// std::overflow_error instead of wrapping (an amount near 9.2e14 is garbage
// input, and silently wrapping it would corrupt a book).

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace qb {

enum class Rounding {
    HalfAwayFromZero,  // 2.345 -> 2.35, -2.345 -> -2.35 (the money rounding)
    HalfUp,            // towards +infinity at the half: -2.5 -> -2, 2.5 -> 3
    HalfEven,          // banker's rounding
    TowardZero,        // truncation
};

class Money {
public:
    static constexpr int Decimals = 4;
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(std::int64_t tenThousandths) { return Money(tenThousandths); }
    // Whole units: Money::units(5) is 5.0000.
    static Money units(std::int64_t whole);
    // A double enters here only.  The double is first read as the shortest
    // decimal text that round-trips (so 2.345 is 2.345, not 2.34499...), then
    // rounded to `decimals` (0..4) by `mode`.  NaN and values out of range
    // give std::nullopt.
    static std::optional<Money> fromDouble(double value, int decimals = Decimals,
                                           Rounding mode = Rounding::HalfAwayFromZero);
    // Exact decimal text: optional sign, digits, optional "." and digits,
    // thousands separators "," allowed; blanks around are ignored.  More than
    // four decimals are rounded half away from zero.  Anything else, or a value
    // out of range, gives std::nullopt.
    static std::optional<Money> parse(const QString& text);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / double(Scale); }
    constexpr bool isZero() const { return m_raw == 0; }
    constexpr bool isNegative() const { return m_raw < 0; }

    // A new amount rounded to `decimals` (0..4).
    Money rounded(int decimals, Rounding mode = Rounding::HalfAwayFromZero) const;
    // This amount times a factor (a rate, a quantity, a percentage), rounded to
    // `decimals`.  The product is computed in long double and then rounded.
    Money scaled(double factor, Rounding mode, int decimals = Decimals) const;

    // Plain text with exactly `decimals` decimals (rounded half away from zero),
    // "-" for negatives, no thousands separators: "1234.50".
    QString toString(int decimals = 2) const;

    Money operator-() const;
    Money& operator+=(Money other);
    Money& operator-=(Money other);
    friend Money operator+(Money a, Money b) { return a += b; }
    friend Money operator-(Money a, Money b) { return a -= b; }
    friend constexpr auto operator<=>(Money, Money) = default;
    friend constexpr bool operator==(Money, Money) = default;

private:
    constexpr explicit Money(std::int64_t raw) : m_raw(raw) {}
    std::int64_t m_raw = 0;
};

}  // namespace qb
