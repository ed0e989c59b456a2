/*
 * Pins down how Value holds and converts its contents. Values compare equal only when their types
 * agree too, so empty, Null, 0, false and an empty text stay distinct. The conversions do not
 * fail: what cannot be read in the wanted type gives that type's default, such as 0, Money() or an
 * invalid date. The tests go from missing values through integers and money to texts and dates.
 */
#include "platform/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qb {
namespace {

TEST(Value, EmptyAndNullStayApart) {
    const Value empty;
    const Value null = Value::null();
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(null.isNull());
    EXPECT_FALSE(null.isEmpty());
    EXPECT_TRUE(empty.isMissing() && null.isMissing());
    EXPECT_FALSE(empty == null);
    EXPECT_TRUE(null == Value::null());
    EXPECT_FALSE(Value(QString()) == empty);  // an empty text is a value
    EXPECT_FALSE(Value(QString()).isMissing());
    EXPECT_FALSE(Value(0) == null);
    EXPECT_FALSE(Value(0) == Value(false));
    EXPECT_FALSE(Value(1) == Value(Money::units(1)));
    // A missing setting reads as false, 0 or "".
    for (const Value& v : {empty, null}) {
        EXPECT_FALSE(v.toBool());
        EXPECT_EQ(v.toInt(), 0);
        EXPECT_EQ(v.toMoney(), Money());
        EXPECT_EQ(v.toText(), QString());
        EXPECT_FALSE(v.toDate().isValid());
    }
}

// Both 64-bit integer types must land in Int and not in another numeric or bool overload.
// 5,000,000,000 does not fit in 32 bits, so a narrowing on the way would show.
TEST(Value, WideIntegersPickTheIntConstructor) {
    const qint64 fileSize = 5'000'000'000LL;  // long long, not std::int64_t, on this platform
    EXPECT_EQ(Value(fileSize).type(), Value::Type::Int);
    EXPECT_EQ(Value(fileSize).toInt(), 5'000'000'000LL);
    EXPECT_EQ(Value(std::int64_t(-1)).type(), Value::Type::Int);
}

// Money counts ten-thousandths in 64 bits, so INT64_MAX whole units overflow and give zero, as do
// NaN, 1e300 and unreadable text. 2.345 becomes raw 23450, and 0.00005, half the smallest step,
// rounds up to raw 1.
TEST(Value, ToMoneyNeverThrows) {
    EXPECT_EQ(Value(std::int64_t(INT64_MAX)).toMoney(), Money());
    EXPECT_EQ(Value(std::numeric_limits<double>::quiet_NaN()).toMoney(), Money());
    EXPECT_EQ(Value(1e300).toMoney(), Money());
    EXPECT_EQ(Value("12a").toMoney(), Money());
    EXPECT_EQ(Value(std::int64_t(-3)).toMoney(), Money::units(-3));
    EXPECT_EQ(Value(2.345).toMoney().raw(), 23450);  // the decimal the double stands for
    EXPECT_EQ(Value(0.00005).toMoney().raw(), 1);
    EXPECT_EQ(Value(" 1,234.56 ").toMoney().raw(), 12345600);
    EXPECT_EQ(Value(true).toMoney(), Money::units(1));
}

// Integers are cut toward zero: 12.99 gives 12 and -12.99 gives -12. The text 9007199254740993 is
// 2^53 + 1, so toInt must read it without passing through a double, which can only hold ...992.
// The words true and false count for toBool alone; as numbers they are 0.
TEST(Value, NumbersFromOtherTypes) {
    struct Case {
        const char* name;
        Value in;
        std::int64_t asInt;
        double asDouble;
        bool asBool;
    } cases[] = {
        {"money_truncates", Value(*Money::parse(QStringLiteral("12.99"))), 12, 12.99, true},
        {"negative_money_truncates", Value(*Money::parse(QStringLiteral("-12.99"))), -12, -12.99, true},
        {"tiny_money_is_true", Value(Money::fromRaw(1)), 0, 0.0001, true},
        {"decimal_text", Value(" 12.7 "), 12, 12.7, true},
        {"big_integer_text", Value("9007199254740993"), 9007199254740993LL, 9007199254740992.0, true},
        {"zero_text", Value("0.0"), 0, 0.0, false},
        {"word_true", Value("TRUE"), 0, 0.0, true},
        {"word_false", Value("false"), 0, 0.0, false},
        {"not_a_number", Value("abc"), 0, 0.0, false},
        {"double_out_of_range", Value(1e300), 0, 1e300, true},
        {"nan", Value(std::numeric_limits<double>::quiet_NaN()), 0, std::nan(""), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.in.toInt(), c.asInt);
        // NaN is unequal even to itself, so it needs a test of its own.
        if (std::isnan(c.asDouble)) EXPECT_TRUE(std::isnan(c.in.toDouble()));
        else EXPECT_DOUBLE_EQ(c.in.toDouble(), c.asDouble);
        EXPECT_EQ(c.in.toBool(), c.asBool);
    }
    EXPECT_TRUE(Value(" 12 ").isNumeric());
    EXPECT_FALSE(Value("").isNumeric());
    EXPECT_FALSE(Value(QDate(2024, 1, 1)).isNumeric());
}

// Dates are read from the ISO form only. A date without a time becomes the start of that day, and
// a date and time gives up its time for toDate. 2023-02-29 is refused because 2023 is no leap
// year, and the integer 20240229 is not taken for a date.
TEST(Value, TextsAndDates) {
    const QDateTime stamp(QDate(2024, 2, 29), QTime(8, 5, 9));
    EXPECT_EQ(Value(QDate(2024, 2, 29)).toText(), QStringLiteral("2024-02-29"));
    EXPECT_EQ(Value(stamp).toText(), QStringLiteral("2024-02-29 08:05:09"));
    EXPECT_EQ(Value(*Money::parse(QStringLiteral("-0.5"))).toText(), QStringLiteral("-0.5000"));
    EXPECT_EQ(Value(0.1).toText(), QStringLiteral("0.1"));
    EXPECT_EQ(Value(true).toText(), QStringLiteral("1"));

    EXPECT_EQ(Value("2024-02-29 08:05:09").toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(Value("2024-02-29 08:05:09").toDateTime(), stamp);
    EXPECT_EQ(Value("2024-02-29").toDateTime(), QDate(2024, 2, 29).startOfDay());
    EXPECT_EQ(Value(stamp).toDate(), QDate(2024, 2, 29));
    EXPECT_FALSE(Value("2023-02-29").toDate().isValid());
    EXPECT_FALSE(Value("29/02/2024").toDate().isValid());
    EXPECT_FALSE(Value(20240229).toDate().isValid());
}

}  // namespace
}  // namespace qb
