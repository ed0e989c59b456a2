#pragma once
// Number helpers: money rounding, decimal texts and the key filter of number
// boxes.  Pure functions without widgets (the QLineEdit side of the key
// filter and the clipboard paste live in widget_helpers.h).

#include "platform/money.h"

#include <QChar>
#include <QString>
#include <cstdint>
#include <optional>

namespace qb::common {

// Two decimals, halves away from zero: 2.345 -> 2.35, -2.345 -> -2.35.
// 0 when the amount cannot be rounded.
Money RoundMoney(Money amount);
// Whole units, halves away from zero: 2.5 -> 3, -2.5 -> -3, so that a
// negative amount rounds to the negative of its positive (a red-ink reversal
// cancels its original exactly).  For account sets that keep no decimals;
// the voucher writer stores amounts by the same rule.
Money RoundToWhole(Money amount);

// The format of base-currency amounts in books, journals and summaries:
// two decimals with thousands separators and a zero shown blank
// ("#,###,###,##0.00;-#,###,###,##0.00; "), or, for a set whose vouchers
// keep no decimals (db::VchNeedDecimalOf false), whole units
// ("###,###,###,###,###").
QString BaseAmountFormat(bool vchNeedDecimal);
// The two-decimal format of it, for amounts always shown with decimals.
inline constexpr char kAmountFormat[] = "#,###,###,##0.00;-#,###,###,##0.00; ";

// An amount as a plain number: no grouping, at most four decimals, no
// trailing zeros or "." ("500", "-500", "12.5").
QString PlainMoneyText(Money amount);
// With fixed: exactly n decimals, and "" when that text reads as zero.
// Otherwise: at most n decimals, no trailing "." and "" for zero
// (2 -> "2", 2.50 -> "2.5").
QString FormatDecimals(double x, int n, bool fixed);

// What a key typed into a number box does.
struct NumberKeyOutcome {
    bool typed = false;  // false: the key is swallowed
    QString text;        // the box's text afterwards (before the typed key lands)
    int cursor = 0;      // the caret afterwards (where a typed key lands)
};

// The key filter of number boxes:
//  - "-" with minus allowed toggles a leading minus (the caret follows) and
//    is swallowed;
//  - "." is swallowed when the text has one already, or when the caret
//    stands before a leading minus with nothing selected;
//  - Backspace (8) is always typed; any other non-digit is swallowed;
//  - with maxDecimals given and a "." in the text, a digit is swallowed
//    once the text after the "." has that many characters, wherever the
//    caret stands;
//  - a digit typed before a leading minus (caret 0, nothing selected) lands
//    after it.
// A key typed over a selection replaces it, so the "." and decimals tests
// look at the text the selection leaves (cursor: the selection's start),
// and a digit replacing a selection before the "." is typed.
NumberKeyOutcome FilterNumberKey(const QString& text, int cursor, int selectionLength, QChar key,
                                 bool minusAllowed, std::optional<int> maxDecimals = std::nullopt);

// True when bit n (0 = lowest) of the 16-bit value is set.
bool IsBitSet(int n, std::int16_t value);
bool IsPositiveInt(std::int16_t value);
bool IsNegativeInt(std::int16_t value);
bool IsZeroInt(std::int16_t value);

// True when the text reads as a number: blanks around, a sign, digits with an
// optional decimal point and thousands separators.
bool ReadsAsNumber(const QString& text);

}  // namespace qb::common
