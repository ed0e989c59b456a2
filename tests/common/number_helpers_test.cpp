/*
 * Checks the rounding, sign, bit and number-reading helpers with literal values, and the key
 * filter with a table of key strokes. Amounts are mostly built from decimal text, so that a half
 * such as 2.345 is exact and not a binary approximation. A filter case passes in a text, a caret,
 * a selection and a key, and compares the verdict together with the text and caret that come back.
 * The tests share no state.
 */
#include "common/number_helpers.h"

#include <gtest/gtest.h>

namespace qb::common {
namespace {

// Dereferences the parse result unchecked, so text must be a valid amount.
Money money(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

TEST(NumberHelpers, RoundMoneyHalvesAwayFromZero) {
    EXPECT_EQ(RoundMoney(money("2.345")), money("2.35"));
    EXPECT_EQ(RoundMoney(money("-2.345")), money("-2.35"));
    EXPECT_EQ(RoundMoney(money("2.3449")), money("2.34"));
    EXPECT_EQ(RoundMoney(*Money::fromDouble(2.345)), money("2.35"));  // not 2.34499...
    EXPECT_EQ(RoundMoney(money("0.005")), money("0.01"));
}

// Halves away from zero: a negative amount rounds to the negative of its
// positive, as the voucher writer stores it.
TEST(NumberHelpers, RoundToWholeHalvesAwayFromZero) {
    EXPECT_EQ(RoundToWhole(money("2.5")), money("3"));
    EXPECT_EQ(RoundToWhole(money("-2.5")), money("-3"));
    EXPECT_EQ(RoundToWhole(money("-10.50")), money("-11"));
    // -2.4999 and -2.5001 lie on either side of the half and go to -2 and -3. Rounding towards
    // minus infinity would give -3 for both.
    EXPECT_EQ(RoundToWhole(money("-2.4999")), money("-2"));
    EXPECT_EQ(RoundToWhole(money("-2.5001")), money("-3"));
    EXPECT_EQ(RoundToWhole(money("2.4999")), money("2"));
    EXPECT_EQ(RoundToWhole(money("-0.4")), money("0"));
}

TEST(NumberHelpers, BitsAndSigns) {
    EXPECT_TRUE(IsBitSet(0, 1));
    EXPECT_FALSE(IsBitSet(1, 1));
    // Bit 15 is the sign bit of a 16-bit value and the one bit set in -32768. Bit 16 is out of
    // range and reads as clear even for -1.
    EXPECT_TRUE(IsBitSet(15, std::int16_t(-32768)));
    EXPECT_FALSE(IsBitSet(16, -1));
    EXPECT_TRUE(IsPositiveInt(1));
    EXPECT_TRUE(IsNegativeInt(-1));
    EXPECT_TRUE(IsZeroInt(0));
    EXPECT_FALSE(IsZeroInt(-1));
}

TEST(NumberHelpers, ReadsAsNumber) {
    EXPECT_TRUE(ReadsAsNumber(" -1,234.50 "));
    EXPECT_TRUE(ReadsAsNumber("0"));
    EXPECT_FALSE(ReadsAsNumber(""));
    EXPECT_FALSE(ReadsAsNumber("12a"));
    EXPECT_FALSE(ReadsAsNumber("inf"));
}

// One key stroke. When typed is true the key is left for the editor to insert, so textAfter still
// equals text. A refused key gives false, and so does an allowed minus, which the filter applies
// to the text itself.
struct KeyCase {
    const char* name;
    const char* text;
    int cursor;
    // Length of the selection to the right of cursor: cursor 4 with selection 1 in 12.34 covers
    // the 4.
    int selection;
    char16_t key;
    bool minusAllowed;
    int maxDecimals;  // -1: no limit
    bool typed;
    const char* textAfter;
    int cursorAfter;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class NumberKey : public testing::TestWithParam<KeyCase> {};

TEST_P(NumberKey, Filters) {
    const KeyCase& c = GetParam();
    // The table's -1 becomes an empty optional, meaning no limit; 0 would remain a real limit.
    const std::optional<int> maxDecimals =
        c.maxDecimals < 0 ? std::nullopt : std::optional<int>(c.maxDecimals);
    const NumberKeyOutcome out = FilterNumberKey(QString::fromLatin1(c.text), c.cursor, c.selection,
                                                 QChar(c.key), c.minusAllowed, maxDecimals);
    EXPECT_EQ(out.typed, c.typed);
    EXPECT_EQ(out.text, QString::fromLatin1(c.textAfter));
    EXPECT_EQ(out.cursor, c.cursorAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, NumberKey,
    testing::Values(
        KeyCase{"digit", "12", 2, 0, u'3', false, -1, true, "12", 2},
        KeyCase{"minus_adds_sign", "12", 2, 0, u'-', true, -1, false, "-12", 3},
        KeyCase{"minus_removes_sign", "-12", 3, 0, u'-', true, -1, false, "12", 2},
        KeyCase{"minus_removes_sign_caret_at_start", "-12", 0, 0, u'-', true, -1, false, "12", 0},
        KeyCase{"minus_not_allowed", "12", 2, 0, u'-', false, -1, false, "12", 2},
        KeyCase{"letter", "12", 2, 0, u'a', true, -1, false, "12", 2},
        KeyCase{"blank", "12", 2, 0, u' ', true, -1, false, "12", 2},
        KeyCase{"first_point", "12", 2, 0, u'.', false, -1, true, "12", 2},
        KeyCase{"second_point", "1.2", 3, 0, u'.', false, -1, false, "1.2", 3},
        KeyCase{"point_before_minus", "-12", 0, 0, u'.', true, -1, false, "-12", 0},
        KeyCase{"point_over_selection_at_start", "-12", 0, 3, u'.', true, -1, true, "-12", 0},
        KeyCase{"backspace_always", "12.34", 5, 0, u'\b', false, 2, true, "12.34", 5},
        KeyCase{"decimals_full_at_end", "12.34", 5, 0, u'5', false, 2, false, "12.34", 5},
        KeyCase{"decimals_full_anywhere", "12.34", 0, 0, u'5', false, 2, false, "12.34", 0},
        KeyCase{"decimals_room_left", "12.3", 4, 0, u'5', false, 2, true, "12.3", 4},
        KeyCase{"no_limit", "12.3456", 7, 0, u'7', false, -1, true, "12.3456", 7},
        KeyCase{"digit_before_minus_lands_after", "-12", 0, 0, u'7', true, -1, true, "-12", 1},
        // A key typed over a selection replaces it.
        KeyCase{"digit_over_all_with_decimals_full", "12.34", 0, 5, u'5', false, 2, true, "12.34", 0},
        KeyCase{"digit_over_last_decimal", "12.34", 4, 1, u'5', false, 2, true, "12.34", 4},
        KeyCase{"digit_over_integer_part_decimals_full", "12.34", 0, 2, u'5', false, 2, true, "12.34", 0},
        KeyCase{"digit_over_integer_digit_keeps_decimals", "12.34", 1, 1, u'5', false, 2, true, "12.34", 1},
        KeyCase{"digit_over_a_decimal_others_full", "12.345", 3, 1, u'5', false, 2, false, "12.345", 3},
        KeyCase{"point_over_the_point", "12.34", 2, 1, u'.', false, -1, true, "12.34", 2},
        KeyCase{"point_over_digits_keeps_other_point", "12.34", 0, 2, u'.', false, -1, false, "12.34", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qb::common
