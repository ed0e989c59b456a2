/*
 * Rounds money, turns amounts and doubles into display text, and decides what a keystroke does to
 * a number box. The functions share no state and don't call one another. Zero is often shown as an
 * empty string here, so a blank result is a display rule and not an error. FilterNumberKey touches
 * no widget: it returns the text, the caret and whether the key may land, and leaves applying them
 * to the caller.
 */
#include "common/number_helpers.h"

#include "platform/text/vb_format.h"

#include <cmath>
#include <stdexcept>

namespace qb::common {

QString BaseAmountFormat(bool vchNeedDecimal) {
    return vchNeedDecimal ? QString::fromLatin1(kAmountFormat) : QStringLiteral("###,###,###,###,###");
}

QString PlainMoneyText(Money amount) {
    QString t = amount.toString(4);
    // Zeros are cut only behind a point, so "500" can't shrink to "5"; "12.5000" becomes "12.5",
    // and "500.0000" becomes "500." and then "500".
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t;
}

Money RoundMoney(Money amount) {
    try {
        return amount.rounded(2, Rounding::HalfAwayFromZero);
    } catch (const std::overflow_error&) {
        return Money();
    }
}

Money RoundToWhole(Money amount) {
    try {
        return amount.rounded(0, Rounding::HalfAwayFromZero);
    } catch (const std::overflow_error&) {
        // An amount whose rounding overflows comes back as zero instead of throwing to the caller.
        return Money();
    }
}

QString FormatDecimals(double x, int n, bool fixed) {
    if (n < 0) n = 0;
    if (fixed) {
        const QString pattern =
            n == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(n, QLatin1Char('0'));
        const QString text = VbFormat(x, pattern);
        bool ok = false;
        // The rounded text is tested, not x: 0.004 with n = 2 gives "0.00" and so returns "".
        const double back = text.toDouble(&ok);
        return ok && back == 0.0 ? QString() : text;
    }
    QString text = VbFormat(x, QStringLiteral("0.") + QString(n, QLatin1Char('#')));
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    // "0" and a "-0" left by a tiny negative value both mean nothing to show.
    if (text == QLatin1String("0") || text == QLatin1String("-0")) return QString();
    return text;
}

NumberKeyOutcome FilterNumberKey(const QString& text, int cursor, int selectionLength, QChar key,
                                 bool minusAllowed, std::optional<int> maxDecimals) {
    NumberKeyOutcome out{false, text, cursor};
    const bool leadingMinus = text.startsWith(QLatin1Char('-'));

    if (key == QLatin1Char('-') && minusAllowed) {
        if (leadingMinus) {
            out.text.remove(0, 1);
            out.cursor = std::max(0, cursor - 1);
        } else {
            out.text.prepend(QLatin1Char('-'));
            out.cursor = cursor + 1;
        }
        return out;
    }
    // A typed key replaces the selection: the tests below look at the text
    // that stays around it.
    QString kept = text;
    // Serves the tests only; out.text still holds the selected characters.
    if (selectionLength > 0 && cursor >= 0 && cursor < text.size()) kept.remove(cursor, selectionLength);
    if (key == QLatin1Char('.')) {
        out.typed = !(kept.contains(QLatin1Char('.')) ||
                      (leadingMinus && cursor == 0 && selectionLength == 0));
        return out;
    }
    if (key == QChar(8)) {
        out.typed = true;
        return out;
    }
    if (key < QLatin1Char('0') || key > QLatin1Char('9')) return out;

    if (maxDecimals) {
        // A digit typed over a selection that lands before the point adds
        // no decimal: 12.34 with "12" selected becomes 5.34.
        const qsizetype point = kept.indexOf(QLatin1Char('.'));
        const bool addsDecimal = selectionLength == 0 || cursor > point;
        // With a limit of 2, "12.34" takes no further digit, but selecting its "3" leaves "12.4",
        // with room for one.
        if (point >= 0 && kept.size() - point - 1 >= *maxDecimals && addsDecimal) return out;
    }
    // Typing 3 before "-5" must give "-35", so the caret steps over the sign.
    if (cursor == 0 && selectionLength == 0 && leadingMinus) out.cursor = 1;
    out.typed = true;
    return out;
}

bool IsBitSet(int n, std::int16_t value) {
    if (n < 0 || n > 15) return false;
    // As an unsigned value the sign is plain bit 15: -32768 is 0x8000, true for n = 15 alone.
    return (static_cast<std::uint16_t>(value) >> n) & 1u;
}

bool IsPositiveInt(std::int16_t value) { return value > 0; }
bool IsNegativeInt(std::int16_t value) { return value < 0; }
bool IsZeroInt(std::int16_t value) { return value == 0; }

bool ReadsAsNumber(const QString& text) {
    QString t = text.trimmed();
    // Commas are dropped wherever they stand; the grouping isn't checked.
    t.remove(QLatin1Char(','));
    if (t.isEmpty()) return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v);  // "inf" and "nan" are no numbers
}

}  // namespace qb::common
