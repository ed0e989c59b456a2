/*
 * Checks the date, period and number texts of the common helpers. Formatting and parsing follow
 * the date order and separator in the global CurrentSession, so tests that change it use a fixture
 * that puts it back. Period captions are computed from a PeriodCalendar, replaced here by a fake
 * whose fiscal year starts in April, while the period bounds come from plain PeriodPrefs values.
 * In the tests, order 1 means day first, 2 month first and 3 year first.
 */
#include "common/app_session.h"
#include "common/date_helpers.h"
#include "common/number_helpers.h"

#include <gtest/gtest.h>

namespace qb::common {
namespace {

// Sets the date order for one test and puts the previous settings back.
class DateSettings : public testing::Test {
protected:
    void TearDown() override { CurrentSession = saved; }
    // The three settings are changed together because the format text is derived from the other
    // two; setting only one would leave the session inconsistent.
    void useOrder(int order, const QString& separator) {
        CurrentSession.dateOrder = order;
        CurrentSession.dateSeparator = separator;
        CurrentSession.dateFormat = DateFormatFor(order, separator);
    }
    // Copied when the fixture is constructed, before the test body can change the session, so
    // TearDown restores the values from before the test.
    AppSession saved = CurrentSession;
};

TEST(DateHelpers, NumberFieldCountsEveryNonDigit) {
    EXPECT_EQ(NumberField("15.06.2005", 3), 2005);
    EXPECT_EQ(NumberField("2005 07 15", 2), 7);
    EXPECT_EQ(NumberField("2005 07 15", 1), 2005);
    // Field numbers start at 1, and 0 reads the first field as well.
    EXPECT_EQ(NumberField("2005 07 15", 0), 2005);
    EXPECT_EQ(NumberField("2005--15", 2), 0);   // two separators enclose an empty field
    EXPECT_EQ(NumberField("2005--15", 3), 15);
    EXPECT_EQ(NumberField("1/2", 5), 0);        // past the end
    EXPECT_EQ(NumberField("40000/1", 1), 0);    // beyond 16 bits
    EXPECT_EQ(NumberField("32767", 1), 32767);
}

// The pivot lies between 50 and 51: 0 to 50 belong to the 2000s and 51 to 99 to the 1900s. From
// 100 on, a year is taken as written.
TEST(DateHelpers, ExpandTwoDigitYear) {
    EXPECT_EQ(ExpandTwoDigitYear(50), 2050);
    EXPECT_EQ(ExpandTwoDigitYear(51), 1951);
    EXPECT_EQ(ExpandTwoDigitYear(99), 1999);
    EXPECT_EQ(ExpandTwoDigitYear(0), 2000);
    EXPECT_EQ(ExpandTwoDigitYear(100), 100);
    EXPECT_EQ(ExpandTwoDigitYear(2005), 2005);
}

TEST_F(DateSettings, FormatDateFollowsTheSessionOrder) {
    const QDate d(2005, 3, 1);
    useOrder(3, "-");
    EXPECT_EQ(FormatDate(d), "2005-03-01");
    useOrder(1, ".");
    // A Value holding a date or a date with time is formatted like a QDate, and the time is
    // dropped. A Value without a date gives an empty text.
    EXPECT_EQ(FormatDate(Value(d)), "01.03.2005");
    useOrder(2, "/");
    EXPECT_EQ(FormatDate(Value(QDateTime(d, QTime(13, 5)))), "03/01/2005");
    EXPECT_EQ(FormatDate(Value("not a date")), "");
    EXPECT_EQ(FormatDate(Value()), "");

    // The session still has month first with "/" here, yet this function writes year, month and
    // day with "-".
    EXPECT_EQ(FormatDateYmd(Value(d)), "2005-03-01");
    EXPECT_EQ(FormatDateYmd(QDate()), "");
}

TEST_F(DateSettings, ParseDateTextReadsBackWhatFormatDateWrote) {
    const QDate d(2005, 12, 31);
    for (int order : {1, 2, 3}) {
        SCOPED_TRACE(order);
        useOrder(order, "/");
        EXPECT_EQ(ParseDateText(FormatDate(d)), d);
        EXPECT_EQ(ParseDateText("2005-12-31"), d);  // ISO in any order
    }
    useOrder(1, ".");
    // The two-digit year goes through the same century rule: 05 becomes 2005.
    EXPECT_EQ(ParseDateText("31.12.05"), d);
    EXPECT_FALSE(ParseDateText("").isValid());
    EXPECT_FALSE(ParseDateText("31.13.2005").isValid());
}

// The second argument, not the session, says how the fields are ordered. 0 and 1 both read day,
// month, year; 4 is no known order and gives an invalid date.
TEST(DateHelpers, ReadDateEditValueByDisplayOrder) {
    EXPECT_EQ(ReadDateEditValue("15/06/2005", 1), QDate(2005, 6, 15));
    EXPECT_EQ(ReadDateEditValue("15/06/05", 0), QDate(2005, 6, 15));
    EXPECT_EQ(ReadDateEditValue("06/15/99", 2), QDate(1999, 6, 15));
    EXPECT_EQ(ReadDateEditValue("2005-06-15", 3), QDate(2005, 6, 15));
    EXPECT_FALSE(ReadDateEditValue("2005-06-15", 4).isValid());
}

class FakeCalendar : public PeriodCalendar {
public:
    bool natural = true;
    int currentYear() const override { return 2005; }
    int currentPeriod() const override { return 4; }
    bool isNaturalYearMonthly() const override { return natural; }
    // A fiscal year beginning on 1 April.
    QDate periodStart(int year, int period) const override {
        // addMonths carries into the next calendar year: period 10 of 2005 is 1 April plus nine
        // months, 1 January 2006.
        return QDate(year, 4, 1).addMonths(period - 1);
    }
};

TEST(DateHelpers, PeriodRangeCaption) {
    FakeCalendar natural;
    // With natural months the period number itself is the month. periodStart is not reflected
    // here, as it would put period 3 in June.
    EXPECT_EQ(PeriodRangeCaption(natural, 2005, 3, 5, true), "2005年3月至5月");
    EXPECT_EQ(PeriodRangeCaption(natural, 2005, 3, 3, true), "2005年3月");
    // Zero for year and period stands for the calendar's current ones, 2005 and 4.
    EXPECT_EQ(PeriodRangeCaption(natural, 0, 0, 0, false), "2005年4月");  // current year and period

    FakeCalendar april;
    april.natural = false;
    // Otherwise the month comes from the start of the first period, 1 June for period 3, and the
    // last argument decides whether the period numbers are added in brackets.
    EXPECT_EQ(PeriodRangeCaption(april, 2005, 3, 5, true), "2005年6月 (第3至5期)");
    EXPECT_EQ(PeriodRangeCaption(april, 2005, 3, 0, true), "2005年6月 (第3期)");
    EXPECT_EQ(PeriodRangeCaption(april, 2005, 3, 5, false), "2005年6月");
    EXPECT_EQ(PeriodRangeCaption(april, 2005, 10, 12, false), "2006年1月");  // the start's own year
}

TEST(DateHelpers, PeriodDateRangeCaptionRepeatsTheYearOnlyAcrossAYearEnd) {
    FakeCalendar april;  // periods from 1 April
    // Period 2 begins on 1 May, and period 4 ends on the day before period 5 begins, 31 July.
    EXPECT_EQ(PeriodDateRangeCaption(april, 2005, 2, 4), "2005年5月1日至7月31日");
    EXPECT_EQ(PeriodDateRangeCaption(april, 2005, 8, 10), "2005年11月1日至2006年1月31日");
    EXPECT_EQ(PeriodDateRangeCaption(april, 2005, 10, 12), "2006年1月1日至3月31日");
    EXPECT_EQ(PeriodDateRangeCaption(april, 0, 0, 0), "2005年7月1日至7月31日");  // current year and period
}

TEST(DateHelpers, UnclosedSuffixAndDateEditText) {
    FakeCalendar calendar;  // current period 4
    EXPECT_EQ(UnclosedSuffix(calendar, 4), "");
    EXPECT_EQ(UnclosedSuffix(calendar, 3), "");
    EXPECT_EQ(UnclosedSuffix(calendar, 5), "(未结账)");
    const QDate march5(2005, 3, 5);
    // Order 0 differs from order 1 only in the month, which is written without a leading zero.
    EXPECT_EQ(DateEditText(march5, 0), "05/3/2005");
    EXPECT_EQ(DateEditText(march5, 1), "05/03/2005");
    EXPECT_EQ(DateEditText(march5, 2), "03/05/2005");
    EXPECT_EQ(DateEditText(march5, 3), "2005/03/05");
    EXPECT_EQ(DateEditText(march5, 4), "");
}

TEST(DateHelpers, PeriodBoundsFromPrefs) {
    // With -1 as the fourth value the periods are calendar months counted from the given start, so
    // period 10 from April 2005 is January 2006.
    PeriodPrefs natural{2005, 4, 1, -1, 0};
    int p = 10;
    EXPECT_EQ(PeriodStartFromPrefs(p, natural), QDate(2006, 1, 1));
    EXPECT_EQ(PeriodEndFromPrefs(p, natural), QDate(2006, 1, 31));
    // The period number is passed by reference, and the cap is written back to the caller's
    // variable.
    p = 14;  // capped at 12, and the caller sees it
    EXPECT_EQ(PeriodEndFromPrefs(p, natural), QDate(2006, 3, 31));
    EXPECT_EQ(p, 12);
    PeriodPrefs calendarYear{2004, 1, 1, -1, 0};
    p = 2;
    EXPECT_EQ(PeriodEndFromPrefs(p, calendarYear), QDate(2004, 2, 29));

    // With 0 there, each period lasts the number of days in the last value. Period 2 starts 30
    // days after 1 January, on 31 January, and its thirtieth day is 1 March.
    PeriodPrefs fixedDays{2005, 1, 1, 0, 30};
    p = 2;
    EXPECT_EQ(PeriodStartFromPrefs(p, fixedDays), QDate(2005, 1, 31));
    EXPECT_EQ(PeriodEndFromPrefs(p, fixedDays), QDate(2005, 3, 1));
    p = 20;  // no cap outside natural months
    PeriodStartFromPrefs(p, fixedDays);
    EXPECT_EQ(p, 20);
}

TEST(DateHelpers, MarkPeriodRange) {
    // Thirteen flags let the period number serve as the index, so flag 0 stays unused.
    std::vector<bool> flags(13, false);
    MarkPeriodRange(flags, "3");
    MarkPeriodRange(flags, "5-7");
    MarkPeriodRange(flags, "10-9");    // reversed: nothing
    MarkPeriodRange(flags, "11期-99"); // leading numbers; beyond the array left out
    std::vector<bool> want(13, false);
    for (int n : {3, 5, 6, 7, 11, 12}) want[n] = true;
    EXPECT_EQ(flags, want);
}

TEST(FormatDecimals, FixedAndFreeDecimals) {
    EXPECT_EQ(FormatDecimals(2.345, 2, true), "2.35");
    EXPECT_EQ(FormatDecimals(2, 2, true), "2.00");
    EXPECT_EQ(FormatDecimals(0.004, 2, true), "");  // shows as zero
    EXPECT_EQ(FormatDecimals(-0.004, 2, true), "");
    EXPECT_EQ(FormatDecimals(2, 2, false), "2");
    EXPECT_EQ(FormatDecimals(2.5, 4, false), "2.5");
    EXPECT_EQ(FormatDecimals(0, 2, false), "");
    // 1.25 is exact in binary, so this shows that a half is rounded away from zero.
    EXPECT_EQ(FormatDecimals(-1.25, 1, false), "-1.3");
}

TEST_F(DateSettings, InitDateSettingsFromTheLocale) {
    AppSession s;
    // The same session object is passed to each call, so every call has to replace what the
    // previous locale left.
    InitDateSettings(s, QLocale(QLocale::German, QLocale::Germany));  // dd.MM.yy
    EXPECT_EQ(s.dateOrder, 1);
    EXPECT_EQ(s.dateSeparator, ".");
    EXPECT_EQ(s.dateFormat, "dd.mm.yyyy");

    InitDateSettings(s, QLocale(QLocale::English, QLocale::UnitedStates));  // M/d/yy
    EXPECT_EQ(s.dateOrder, 2);
    EXPECT_EQ(s.dateSeparator, "/");

    InitDateSettings(s, QLocale(QLocale::Chinese, QLocale::China));
    EXPECT_EQ(s.dateOrder, 3);
    EXPECT_EQ(s.dateFormat, "yyyy/mm/dd");

    InitDateSettings(s, QLocale(QLocale::Slovak, QLocale::Slovakia));  // "d. M. yyyy"
    // The separator ". " is two characters long, so "/" is used, but the order is still taken from
    // the locale.
    EXPECT_EQ(s.dateSeparator, "/");  // two characters fall back
    EXPECT_EQ(s.dateOrder, 1);

    InitDateSettings(s, QLocale::c());  // no regional setting at all
    EXPECT_EQ(s.dateFormat, "yyyy/mm/dd");
}

}  // namespace
}  // namespace qb::common
