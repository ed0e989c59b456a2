/*
 * Checks the formatting of numbers, money and dates by pattern strings. The number and date cases
 * are tables: each row becomes a named test that formats its value and compares the whole text.
 * The Money overload has no table of its own; it is compared with the double overload where both
 * are exact, then with written-out texts where a double runs out of digits. A change in rounding
 * or in the choice of section therefore has to hold for both number overloads.
 */
#include "platform/text/vb_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace qb {
namespace {

// Semicolons part the sections for positive, negative and zero values. The third is a single
// space, so a zero prints as one blank and not as an empty text.
constexpr const char16_t* kAmount = u"#,###,###,##0.00;-#,###,###,##0.00; ";

struct NumberCase {
    const char* name;
    double value;
    const char16_t* pattern;
    const char16_t* want;
};

// GoogleTest finds this by argument lookup and shows the case name in its output instead of the
// bytes of the struct.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class VbFormatNumber : public testing::TestWithParam<NumberCase> {};

// The texts are char16_t literals so that the Chinese and currency characters do not depend on the
// compiler's narrow encoding.
TEST_P(VbFormatNumber, Formats) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(VbFormat(c.value, QString::fromUtf16(c.pattern)), QString::fromUtf16(c.want));
}

// The zero section is chosen after rounding: -0.004 at two decimals is 0 and prints blank. An
// empty negative or zero section falls back to the first. Digits fill placeholders from the right
// and the surplus goes in front, so 1234567 in 000-000 gives 1234-567. A comma at the end of the
// digits divides by 1000: 1234567 becomes 1234.567 and prints 1,235. The lambda at the end makes
// test names from the case names, which must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Patterns, VbFormatNumber,
    testing::Values(
        // The amount pattern of the books: three sections, zero shown blank.
        NumberCase{"amount_grouped", 1234567.891, kAmount, u"1,234,567.89"},
        NumberCase{"amount_small", 5, kAmount, u"5.00"},
        NumberCase{"amount_fraction", 0.5, kAmount, u"0.50"},
        NumberCase{"amount_negative", -1234.5, kAmount, u"-1,234.50"},
        NumberCase{"amount_zero_blank", 0, kAmount, u" "},
        NumberCase{"amount_rounds_to_zero_blank", 0.004, kAmount, u" "},
        NumberCase{"amount_negative_rounds_to_zero_blank", -0.004, kAmount, u" "},
        NumberCase{"amount_1e15_keeps_digits", 1e15, kAmount, u"1,000,000,000,000,000.00"},
        NumberCase{"amount_big_with_cents", 123456789012.34, kAmount, u"123,456,789,012.34"},
        NumberCase{"amount_beyond_placeholders", 98765432109.5, kAmount, u"98,765,432,109.50"},
        NumberCase{"grouped_plain", 1234.5, u"#,##0.00", u"1,234.50"},
        NumberCase{"grouped_below_thousand", 999.999, u"#,##0.00", u"1,000.00"},
        NumberCase{"grouped_negative_one_section", -1234567, u"#,##0.00", u"-1,234,567.00"},
        NumberCase{"grouped_zero", 0, u"#,##0.00", u"0.00"},
        // Halves away from zero on the decimal the double stands for.
        NumberCase{"half_binary_below", 2.345, u"0.00", u"2.35"},
        NumberCase{"half_1005", 1.005, u"0.00", u"1.01"},
        NumberCase{"half_negative", -2.345, u"0.00", u"-2.35"},
        NumberCase{"below_half", 2.3449999, u"0.00", u"2.34"},
        NumberCase{"carry_through_nines", 9.995, u"0.00", u"10.00"},
        NumberCase{"negative_rounds_to_zero_no_sign", -0.001, u"0.00", u"0.00"},
        NumberCase{"fixed_many_decimals", 0.1 + 0.2, u"0.0000", u"0.3000"},
        NumberCase{"optional_decimals", 3.14159, u"0.##", u"3.14"},
        NumberCase{"optional_decimals_trimmed", 2.5, u"0.##", u"2.5"},
        NumberCase{"optional_decimals_whole", 7, u"0.##", u"7."},
        NumberCase{"optional_decimals_zero", 0, u"0.##", u"0."},
        NumberCase{"percent", 0.1234, u"0.00%", u"12.34%"},
        NumberCase{"percent_half", 0.123455, u"0.00%", u"12.35%"},
        NumberCase{"percent_negative", -0.5, u"0.00%", u"-50.00%"},
        NumberCase{"whole", 2.5, u"0", u"3"},
        NumberCase{"whole_negative_half", -2.5, u"0", u"-3"},
        NumberCase{"hash_whole", 42, u"#", u"42"},
        NumberCase{"hash_zero_empty", 0, u"#", u""},
        NumberCase{"hash_rounds_to_zero_empty", 0.4, u"#", u""},
        NumberCase{"min_digits", 5, u"000", u"005"},
        NumberCase{"hash_point_fraction", 0.5, u"#.00", u".50"},
        NumberCase{"named_standard", 1234.567, u"Standard", u"1,234.57"},
        NumberCase{"named_fixed", 1234.567, u"Fixed", u"1234.57"},
        NumberCase{"named_percent", 0.25, u"percent", u"25.00%"},
        NumberCase{"named_currency", 1234.5, u"Currency", u"\u00a51,234.50"},
        NumberCase{"named_currency_negative", -1234.567, u"Currency", u"\u00a5-1,234.57"},
        NumberCase{"general_number", 1234.5, u"General Number", u"1234.5"},
        NumberCase{"general_number_big", 1e20, u"General Number", u"100000000000000000000"},
        NumberCase{"empty_pattern", -0.125, u"", u"-0.125"},
        // Literals quoted, escaped or plain.
        NumberCase{"quoted_literal", 12.5, u"0.00\"元\"", u"12.50元"},
        NumberCase{"escaped_literal", 3, u"\\#0", u"#3"},
        NumberCase{"chinese_suffix", 8, u"0个", u"8个"},
        NumberCase{"quoted_semicolon_not_a_section", 1, u"0\";\"0", u"0;1"},
        NumberCase{"literal_among_digits", 123456, u"000-000", u"123-456"},
        NumberCase{"literal_among_digits_overflow", 1234567, u"000-000", u"1234-567"},
        NumberCase{"thousands_scale", 1234567, u"#,##0,", u"1,235"},
        // Sections of their own.
        NumberCase{"negative_section_parentheses", -1234.5, u"#,##0.00;(#,##0.00)", u"(1,234.50)"},
        NumberCase{"negative_section_rounds_to_zero", -0.001, u"#,##0.00;(#,##0.00)", u"0.00"},
        NumberCase{"empty_negative_section", -5, u"0.00;;\"零\"", u"-5.00"},
        NumberCase{"zero_section_text", 0, u"0.00;-0.00;\"零\"", u"零"},
        NumberCase{"empty_zero_section", 0, u"0.00;-0.00;", u"0.00"},
        NumberCase{"not_a_number", std::nan(""), u"0.00", u""},
        NumberCase{"infinity", std::numeric_limits<double>::infinity(), u"0.00", u""}),
    [](const auto& info) { return std::string(info.param.name); });

// The Money overload must agree with the double one wherever the double is
// exact, and stay exact where a double could not.
TEST(VbFormatMoney, AgreesWithDoubleWhereTheDoubleIsExact) {
    const QString patterns[] = {QString::fromUtf16(kAmount), QStringLiteral("#,##0.00"),
                                QStringLiteral("0.00"),     QStringLiteral("0.##"),
                                QStringLiteral("0.00%"),    QStringLiteral("0"),
                                QStringLiteral("#"),        QStringLiteral("General Number")};
    // In ten-thousandths. 50, 23450, 10050 and 99950 are 0.005, 2.345, 1.005 and 9.995, halves at
    // two decimals that must round away from zero; the last also carries through to 10.00. The
    // largest is 1,000,000,000,000 units, still exact as a double.
    const std::int64_t raws[] = {0, 1, -1, 50, 125, -125, 23450, -23450, 10050, 99950,
                                 12345678, -12345678, 1'000'000'000'000'0000LL};
    for (const QString& pattern : patterns) {
        for (std::int64_t raw : raws) {
            const Money m = Money::fromRaw(raw);
            // The double overload serves as the reference, and its own results are fixed by the
            // table above. The message names pattern and raw value, since one test runs through
            // all pairs.
            EXPECT_EQ(VbFormat(m, pattern), VbFormat(m.toDouble(), pattern))
                << pattern.toStdString() << " raw " << raw;
        }
    }
}

TEST(VbFormatMoney, ExactBeyondDoublePrecision) {
    // 922,337,203,685,477.5807: more digits than a double holds.
    const Money largest = Money::fromRaw(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(VbFormat(largest, QStringLiteral("#,##0.0000")), QStringLiteral("922,337,203,685,477.5807"));
    EXPECT_EQ(VbFormat(largest, QStringLiteral("#,##0.00")), QStringLiteral("922,337,203,685,477.58"));
    // The smallest raw value is -9223372036854775808, whose positive counterpart does not fit in
    // 64 bits. Formatting must not simply negate it to get the digits.
    const Money smallest = Money::fromRaw(std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(VbFormat(smallest, QString::fromUtf16(kAmount)), QStringLiteral("-922,337,203,685,477.58"));
    // -49 is -0.0049, which rounds to zero at two decimals and takes the blank section. -50 is
    // -0.005, a half, and goes away from zero to -0.01. The pair marks the exact border between
    // the two sections.
    EXPECT_EQ(VbFormat(Money::fromRaw(-49), QString::fromUtf16(kAmount)), QStringLiteral(" "));
    EXPECT_EQ(VbFormat(Money::fromRaw(-50), QString::fromUtf16(kAmount)), QStringLiteral("-0.01"));
}

// Holds no date: each case formats the one moment set in the test body.
struct DateCase {
    const char* name;
    const char16_t* pattern;
    const char16_t* want;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class VbFormatDates : public testing::TestWithParam<DateCase> {};

TEST_P(VbFormatDates, Formats) {
    const DateCase& c = GetParam();
    // Month, day, hour, minute and second are different single digits, so a mixed-up part or a
    // missing leading zero changes the text.
    const QDateTime when(QDate(2005, 3, 1), QTime(9, 5, 7));
    EXPECT_EQ(VbFormatDateTime(when, QString::fromUtf16(c.pattern)), QString::fromUtf16(c.want));
}

// The letter m means month unless it follows h or comes before s, where it means minutes: mm:ss
// gives 05:07, while mm/dd gives 03/01. A lone y is the day of the year, here 31 + 28 + 1 = 60.
// Quoted text and a letter after a backslash are copied as they are.
INSTANTIATE_TEST_SUITE_P(
    Patterns, VbFormatDates,
    testing::Values(DateCase{"iso", u"yyyy-mm-dd", u"2005-03-01"},
                    DateCase{"chinese", u"yyyy年m月d日", u"2005年3月1日"},
                    DateCase{"dotted", u"yyyy.mm.dd", u"2005.03.01"},
                    DateCase{"us", u"mm/dd/yyyy", u"03/01/2005"},
                    DateCase{"date_time", u"yyyy-mm-dd hh:nn:ss", u"2005-03-01 09:05:07"},
                    DateCase{"m_after_h_is_minutes", u"h:mm", u"9:05"},
                    DateCase{"m_before_s_is_minutes", u"mm:ss", u"05:07"},
                    DateCase{"upper_case", u"YYYY-MM-DD", u"2005-03-01"},
                    DateCase{"two_digit_year", u"yy/m/d", u"05/3/1"},
                    DateCase{"day_of_year", u"y", u"60"},
                    DateCase{"literals", u"\"d\"d \\y", u"d1 y"}),
    [](const auto& info) { return std::string(info.param.name); });

// An invalid date gives an empty text whatever the pattern. A plain date has no time, so hour and
// minute parts print as midnight.
TEST(VbFormatDate, InvalidDateGivesEmptyText) {
    EXPECT_EQ(VbFormatDate(QDate(), QStringLiteral("yyyy-mm-dd")), QString());
    EXPECT_EQ(VbFormatDate(QDate(1999, 12, 31), QStringLiteral("yyyy-mm-dd hh:nn")),
              QStringLiteral("1999-12-31 00:00"));
}

}  // namespace
}  // namespace qb
