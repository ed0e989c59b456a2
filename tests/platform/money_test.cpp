/*
 * Checks that Money holds an amount as a whole number of ten-thousandths in 64 bits, so that 1.0
 * is raw 10000. Two tables of named cases drive the conversions from double, and the single tests
 * after them cover refused input, parsing and printing, long sums, scaling and overflow. Most
 * checks compare raw counts rather than printed text, because printing rounds again and could hide
 * an error in the last places.
 */
#include "platform/money.h"
#include "platform/value.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

struct RoundCase {
    // Becomes the suffix of the test's name, so it must be unique in its table and use only ASCII
    // letters, digits and underscores, as googletest requires.
    const char* name;
    double in;
    int decimals;
    Rounding mode;
    // The scale stays the same whatever decimals says: 2.35 rounded to 2 places is still 23500.
    std::int64_t want;  // ten-thousandths
};

class MoneyFromDouble : public testing::TestWithParam<RoundCase> {};

TEST_P(MoneyFromDouble, RoundsTheDecimalTheDoubleStandsFor) {
    const RoundCase& c = GetParam();
    const auto m = Money::fromDouble(c.in, c.decimals, c.mode);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->raw(), c.want);
}

// The signed halves tell the modes apart: HalfUp moves towards positive infinity, so -2.5 gives -2
// but 2.5 gives 3, while HalfEven takes 2.5 to 2.
INSTANTIATE_TEST_SUITE_P(
    Edges, MoneyFromDouble,
    testing::Values(
        RoundCase{"binary_half", 2.345, 2, Rounding::HalfAwayFromZero, 23500},  // 2.34499.. as double
        RoundCase{"negative_half", -2.345, 2, Rounding::HalfAwayFromZero, -23500},
        RoundCase{"below_half", 2.3449, 2, Rounding::HalfAwayFromZero, 23400},
        RoundCase{"whole_half_up_negative", -2.5, 0, Rounding::HalfUp, -20000},
        RoundCase{"whole_half_up_positive", 2.5, 0, Rounding::HalfUp, 30000},
        RoundCase{"half_even", 2.5, 0, Rounding::HalfEven, 20000},
        RoundCase{"truncate", -1.99999, 2, Rounding::TowardZero, -19900},
        RoundCase{"tiny", 1e-9, 4, Rounding::HalfAwayFromZero, 0},
        RoundCase{"four_decimals", 0.00005, 4, Rounding::HalfAwayFromZero, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The shortest text of a round double has a signed exponent ("1e+05"); a
// reader that refused the "+" turned every round amount into nothing (and a
// Value holding it into 0).
struct WholeCase {
    const char* name;
    double in;
    std::int64_t want;  // ten-thousandths
};

class MoneyFromRoundDouble : public testing::TestWithParam<WholeCase> {};

// With no decimals or mode given, fromDouble keeps four places: 5e-05 is half a ten-thousandth and
// becomes 1, while 1e-05 becomes 0.
TEST_P(MoneyFromRoundDouble, FromDoubleAndValueAgree) {
    const WholeCase& c = GetParam();
    const auto m = Money::fromDouble(c.in);
    ASSERT_TRUE(m.has_value()) << c.in;
    EXPECT_EQ(m->raw(), c.want);
    EXPECT_EQ(Value(c.in).toMoney().raw(), c.want);
}

// The largest case, 1e14, is raw 1e18, which still fits below the 64-bit limit of about 9.22e18.
INSTANTIATE_TEST_SUITE_P(
    ScientificTexts, MoneyFromRoundDouble,
    testing::Values(WholeCase{"cent", 0.01, 100},
                    WholeCase{"one", 1.0, 10000},
                    WholeCase{"below_exponent_form", 99999.0, 999990000},
                    WholeCase{"hundred_thousand", 100000.0, 1000000000},
                    WholeCase{"two_hundred_thousand", 200000.0, 2000000000},
                    WholeCase{"million", 1e6, 10000000000},
                    WholeCase{"thirty_million", 3e7, 300000000000},
                    WholeCase{"hundred_trillion", 1e14, 1000000000000000000},
                    WholeCase{"negative_round", -100000.0, -1000000000},
                    WholeCase{"small_negative_exponent", 1e-05, 0},
                    WholeCase{"small_exponent_rounds_up", 5e-05, 1},
                    WholeCase{"round_with_cents", 1.5e6, 15000000000}),
    [](const auto& info) { return std::string(info.param.name); });

// Too large gives no value, but too small is a valid zero: 1e20 would need raw 1e24, while
// 1.2345e-4 is 1.2345 ten-thousandths and rounds to 1.
TEST(Money, ExtremeExponentsAreOutOfRangeOrZero) {
    EXPECT_FALSE(Money::fromDouble(1e20).has_value());  // "1e+20": out of range, not zero
    EXPECT_EQ(Money::fromDouble(-1e-300)->raw(), 0);
    EXPECT_EQ(Money::fromDouble(1.2345e-4)->raw(), 1);
}

TEST(Money, RefusesWhatIsNotANumberOrOutOfRange) {
    EXPECT_FALSE(Money::fromDouble(std::nan("")).has_value());
    EXPECT_FALSE(Money::fromDouble(1e300).has_value());
    EXPECT_FALSE(Money::parse(QStringLiteral("12a")).has_value());
    EXPECT_FALSE(Money::parse(QStringLiteral("")).has_value());
    EXPECT_FALSE(Money::parse(QStringLiteral("99999999999999999999")).has_value());
}

TEST(Money, ParsesAndPrintsExactDecimals) {
    // Surrounding spaces and the grouping comma are accepted.
    EXPECT_EQ(Money::parse(QStringLiteral(" 1,234.5 "))->raw(), 12345000);
    EXPECT_EQ(Money::parse(QStringLiteral("-0.00005"))->raw(), -1);
    EXPECT_EQ(Money::parse(QStringLiteral("-0.00005"))->toString(4), QStringLiteral("-0.0001"));
    EXPECT_EQ(Money::fromRaw(12345).toString(2), QStringLiteral("1.23"));
    EXPECT_EQ(Money::fromRaw(-12350).toString(2), QStringLiteral("-1.24"));
    // Raw -49 is -0.0049; once rounded to zero it prints without a minus sign.
    EXPECT_EQ(Money::fromRaw(-49).toString(2), QStringLiteral("0.00"));
    EXPECT_EQ(Money::units(7).toString(0), QStringLiteral("7"));
}

TEST(Money, SumOfAMillionAmountsIsExact) {
    // 0.01 and 0.07 drift as doubles; as ten-thousandths they cannot.
    Money sum;
    double drifting = 0.0;
    for (int i = 0; i < 1'000'000; ++i) {
        const Money m = (i % 2) ? *Money::parse(QStringLiteral("0.07")) : *Money::parse(QStringLiteral("0.01"));
        sum += m;
        drifting += (i % 2) ? 0.07 : 0.01;
    }
    // Half a million of each amount: 5,000 + 35,000 = 40,000.
    EXPECT_EQ(sum, Money::units(40000));
    EXPECT_NE(drifting, 40000.0);  // the double sum does drift: the test would catch a double
}

TEST(Money, ScaledRoundsTheProductByTheNamedMode) {
    const Money net = *Money::parse(QStringLiteral("100.50"));
    // The exact product is 13.065, a half at the third place, so it goes up to 13.07.
    EXPECT_EQ(net.scaled(0.13, Rounding::HalfAwayFromZero, 2).toString(2), QStringLiteral("13.07"));
    EXPECT_EQ(Money::units(1).scaled(1.0 / 3.0, Rounding::HalfAwayFromZero, 4).raw(), 3333);
    EXPECT_EQ((-*Money::parse(QStringLiteral("0.125"))).rounded(2).raw(), -1300);
}

TEST(Money, OverflowThrowsAndLeavesTheValue) {
    Money big = Money::fromRaw(INT64_MAX);
    EXPECT_THROW(big += Money::fromRaw(1), std::overflow_error);
    EXPECT_EQ(big.raw(), INT64_MAX);
    // The lowest 64-bit value has no positive counterpart, so negating it must throw.
    EXPECT_THROW(-Money::fromRaw(INT64_MIN), std::overflow_error);
}

}  // namespace
}  // namespace qb
