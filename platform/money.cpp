/*
 * Does fixed-point arithmetic on 64-bit raw values, with 128-bit intermediates for rounding and
 * rescaling. Doubles, texts and scaled products pass through decimalToScaled, which turns decimal
 * text into whole units of the wanted precision, and then fromScaled, which brings these to
 * ten-thousandths and checks the range. divRound does the rounding for these and for rounded and
 * toString. Bad input to fromDouble and parse gives nullopt, while overflow in arithmetic throws.
 */
#include "platform/money.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace qb {
namespace {

using i128 = __int128;

// Indexed by a count of decimals from 0 to 4; kPow10[Decimals - decimals] is one unit of that
// precision in raw terms, so 100 for two decimals.
constexpr std::int64_t kPow10[] = {1, 10, 100, 1000, 10000};

[[noreturn]] void overflow() { throw std::overflow_error("Money overflow"); }

// Divides n by d (> 0) and rounds the quotient by `mode`.
i128 divRound(i128 n, i128 d, Rounding mode) {
    // C++ division truncates, so q is already the TowardZero answer and the other modes only
    // decide whether to move it by one. For -25 / 10, q is -2 and twice equals d, an exact half:
    // HalfAwayFromZero gives -3, HalfUp and HalfEven give -2.
    i128 q = n / d;
    const i128 r = n % d;  // same sign as n
    if (r == 0) return q;
    const i128 twice = (r < 0 ? -r : r) * 2;
    const int sign = n < 0 ? -1 : 1;
    switch (mode) {
    case Rounding::TowardZero: return q;
    case Rounding::HalfAwayFromZero:
        if (twice >= d) q += sign;
        return q;
    case Rounding::HalfUp:
        // floor(n/d + 1/2)
        if (sign > 0) { if (twice >= d) q += 1; }
        else if (twice > d) q -= 1;
        return q;
    case Rounding::HalfEven:
        if (twice > d || (twice == d && (q % 2 != 0))) q += sign;
        return q;
    }
    return q;
}

// Reads a plain decimal text ("-12.345", "1.5e-3") exactly and returns it
// in units of 10^-decimals, rounded by `mode`.
std::optional<i128> decimalToScaled(std::string_view s, int decimals, Rounding mode) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    i128 mantissa = 0;
    int exp = 0, digits = 0;
    bool seenDot = false, any = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            any = true;
            // Leading zeros use up none of the 36 digits, but after the point they still lower the
            // exponent: "0.05" ends as mantissa 5, exp -2.
            if (mantissa == 0 && c == '0') { if (seenDot) --exp; continue; }
            if (++digits > 36) return std::nullopt;
            mantissa = mantissa * 10 + (c - '0');
            if (seenDot) --exp;
        } else if (c == '.' && !seenDot) {
            seenDot = true;
        } else {
            break;
        }
    }
    if (!any) return std::nullopt;
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'E') return std::nullopt;
        // The shortest text of a round double carries a signed exponent
        // ("1e+05"); std::from_chars takes a "-" but not a "+".
        size_t j = i + 1;
        bool negativeExp = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) negativeExp = s[j++] == '-';
        if (j == s.size() || s[j] < '0' || s[j] > '9') return std::nullopt;
        int e = 0;
        auto [ptr, ec] = std::from_chars(s.data() + j, s.data() + s.size(), e);
        if (ptr != s.data() + s.size()) return std::nullopt;
        // A huge exponent only says "far out of range" or "far below a unit".
        if (ec == std::errc::result_out_of_range || e > 1000) e = 1000;
        else if (ec != std::errc()) return std::nullopt;
        exp += negativeExp ? -e : e;
    }
    // Zero leaves before the shift tests, so "0e50" is 0 rather than out of range.
    if (mantissa == 0) return i128(0);
    int shift = exp + decimals;  // value = mantissa * 10^shift units
    i128 v = negative ? -mantissa : mantissa;
    if (shift >= 0) {
        // Even a mantissa of 1 shifted by 20 places is beyond ten times the int64 range. What
        // passes the loop may still exceed int64; fromScaled makes the final check.
        if (shift > 19) return std::nullopt;
        for (int k = 0; k < shift; ++k) {
            v *= 10;
            if (v > i128(INT64_MAX) * 10 || v < i128(INT64_MIN) * 10) return std::nullopt;
        }
        return v;
    }
    // 10^38 is the largest power of ten a signed 128-bit integer holds; with at most 36 digits in
    // the mantissa, anything smaller is far below half a unit.
    if (-shift > 38) return i128(0);
    i128 d = 1;
    for (int k = 0; k < -shift; ++k) d *= 10;
    return divRound(v, d, mode);
}

std::optional<Money> fromScaled(std::optional<i128> scaled, int decimals) {
    if (!scaled) return std::nullopt;
    const i128 raw = *scaled * kPow10[Money::Decimals - decimals];
    if (raw > INT64_MAX || raw < INT64_MIN) return std::nullopt;
    return Money::fromRaw(std::int64_t(raw));
}

int clampDecimals(int decimals) { return decimals < 0 ? 0 : decimals > 4 ? 4 : decimals; }

}  // namespace

Money Money::units(std::int64_t whole) {
    std::int64_t raw;
    if (__builtin_mul_overflow(whole, Scale, &raw)) overflow();
    return Money(raw);
}

std::optional<Money> Money::fromDouble(double value, int decimals, Rounding mode) {
    if (!std::isfinite(value)) return std::nullopt;
    decimals = clampDecimals(decimals);
    char buf[64];
    // Shortest text that reads back as the same double.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return std::nullopt;
    return fromScaled(decimalToScaled(std::string_view(buf, end - buf), decimals, mode), decimals);
}

std::optional<Money> Money::parse(const QString& text) {
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty()) return std::nullopt;
    for (QChar c : t)
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+')))
            return std::nullopt;
    // Signs pass the loop above in any position; decimalToScaled refuses those not at the front,
    // and a second point too.
    const QByteArray bytes = t.toLatin1();
    return fromScaled(decimalToScaled(std::string_view(bytes.constData(), bytes.size()), Decimals,
                                      Rounding::HalfAwayFromZero),
                      Decimals);
}

Money Money::rounded(int decimals, Rounding mode) const {
    decimals = clampDecimals(decimals);
    const std::int64_t unit = kPow10[Decimals - decimals];
    const i128 r = divRound(m_raw, unit, mode) * unit;
    // Rounding away from zero near the limit can leave the int64 range, hence the 128-bit product
    // and this check.
    if (r > INT64_MAX || r < INT64_MIN) overflow();
    return Money(std::int64_t(r));
}

Money Money::scaled(double factor, Rounding mode, int decimals) const {
    decimals = clampDecimals(decimals);
    const long double product = static_cast<long double>(m_raw) * factor;
    if (!std::isfinite(product)) overflow();
    // Read the product (in ten-thousandths) back as 18 significant digits so
    // that the binary noise of the factor does not decide a half.
    char buf[80];
    const int n = std::snprintf(buf, sizeof buf, "%.18Lg", product);
    // The product is already in ten-thousandths, so the precision is given relative to that: for
    // 0.25 x 0.5 at two decimals, 1250 with -2 becomes 12.5, and HalfAwayFromZero gives 13, or
    // 0.13.
    auto scaledUnits = decimalToScaled(std::string_view(buf, n), decimals - Decimals, mode);
    if (!scaledUnits) overflow();
    const auto m = fromScaled(scaledUnits, decimals);
    if (!m) overflow();
    return *m;
}

QString Money::toString(int decimals) const {
    decimals = clampDecimals(decimals);
    const std::int64_t unit = kPow10[Decimals - decimals];
    const i128 units = divRound(m_raw, unit, Rounding::HalfAwayFromZero);
    // The sign is taken after rounding, so -0.004 at two decimals prints "0.00" with no minus.
    // Rounding before the split also carries into the whole part: 1.999 gives "2.00".
    const bool negative = units < 0;
    const unsigned __int128 mag = negative ? -units : units;
    const std::uint64_t whole = std::uint64_t(mag / kPow10[decimals]);
    const std::uint64_t frac = std::uint64_t(mag % kPow10[decimals]);
    QString s = QString::number(whole);
    if (negative) s.prepend(QLatin1Char('-'));
    if (decimals > 0)
        s += QLatin1Char('.') + QString::number(frac).rightJustified(decimals, QLatin1Char('0'));
    return s;
}

Money Money::operator-() const {
    // INT64_MIN has no positive counterpart in int64.
    if (m_raw == INT64_MIN) overflow();
    return Money(-m_raw);
}

Money& Money::operator+=(Money other) {
    std::int64_t sum;  // left untouched on overflow
    if (__builtin_add_overflow(m_raw, other.m_raw, &sum)) overflow();
    m_raw = sum;
    return *this;
}

Money& Money::operator-=(Money other) {
    // The result is checked before it is stored, so the amount keeps its value when this throws.
    std::int64_t difference;
    if (__builtin_sub_overflow(m_raw, other.m_raw, &difference)) overflow();
    m_raw = difference;
    return *this;
}

}  // namespace qb
