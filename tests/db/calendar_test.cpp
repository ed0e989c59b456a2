/*
 * Checks the conversion between dates and accounting periods in both directions, under three
 * calendars: natural months, fixed-length periods and freely defined periods stored in GLPeriod.
 * The first two are computed from arguments alone and run as tables of cases with a null database;
 * free periods need a set with a filled GLPeriod. Period numbers are relative to a given year, so
 * 0 and below reach into earlier years and numbers past the last period into later ones. A
 * scripted UI collects message boxes, and the tests count them to tell a silent answer from a
 * reported one.
 */
#include "db/calendar.h"

#include "tests/db/calendar_fixture_sets.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>
#include <climits>
#include <ostream>

namespace qb::db {
namespace {

using qb::test::AddPeriod;
using qb::test::Exec;
using qb::test::MakeFixtureSet;

QDate D(int y, int m, int d) { return QDate(y, m, d); }

// ---- Natural months and fixed days: no database needed --------------------

struct CalendarCase {
    // In these cases startOrEnd 1 asks for the first day of the period, and both 0 and 2 ask for
    // the last. Mode -1 is natural months and 0 is fixed days; the month rows leave days at 0.
    const char* name;
    int mode, days, periods, beginMonth, beginDay;
    int year, period, startOrEnd;
    QDate want;
};
// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const CalendarCase& c, std::ostream* os) { *os << c.name; }

class CalcPeriodDateCases : public testing::TestWithParam<CalendarCase> {};

TEST_P(CalcPeriodDateCases, GivesTheBoundOfThePeriod) {
    const CalendarCase& c = GetParam();
    EXPECT_EQ(CalcPeriodDate(c.year, c.period, c.startOrEnd, c.mode, c.days, c.periods,
                             c.beginMonth, c.beginDay, nullptr),
              c.want);
}

// An end is the day before the next start: period 1 from 26 January ends on 25 February. Period
// -23 lies 24 months before period 1, so April 2024 becomes April 2022. With 28-day periods,
// period 13 starts 12 * 28 = 336 days after 1 January, on day 337, which is 2 December in a leap
// year. It then runs to the end of the year, because 13 * 28 = 364 leaves one or two days over.
// The INT_MAX and INT_MIN rows expect an invalid date instead of an overflowed one.
INSTANTIATE_TEST_SUITE_P(
    Bounds, CalcPeriodDateCases,
    testing::Values(
        CalendarCase{"month_from_26_start", -1, 0, 12, 1, 26, 2024, 1, 1, D(2024, 1, 26)},
        CalendarCase{"month_from_26_end", -1, 0, 12, 1, 26, 2024, 1, 2, D(2024, 2, 25)},
        CalendarCase{"month_from_26_last_end_runs_into_next_year", -1, 0, 12, 1, 26, 2024, 12,
                     0, D(2025, 1, 25)},
        CalendarCase{"calendar_month_end_of_february_leap", -1, 0, 12, 1, 1, 2024, 2, 0,
                     D(2024, 2, 29)},
        CalendarCase{"period_13_is_first_of_next_year", -1, 0, 12, 1, 1, 2024, 13, 1,
                     D(2025, 1, 1)},
        CalendarCase{"period_0_end_is_last_day_of_previous_year", -1, 0, 12, 1, 1, 2024, 0, 0,
                     D(2023, 12, 31)},
        CalendarCase{"period_minus_23_is_two_years_back", -1, 0, 12, 4, 1, 2024, -23, 1,
                     D(2022, 4, 1)},
        CalendarCase{"fiscal_year_from_april", -1, 0, 12, 4, 1, 2024, 10, 1, D(2025, 1, 1)},
        CalendarCase{"fixed_28_days_period_2", 0, 28, 13, 1, 1, 2023, 2, 1, D(2023, 1, 29)},
        CalendarCase{"fixed_last_period_ends_before_next_year_common", 0, 28, 13, 1, 1, 2023,
                     13, 2, D(2023, 12, 31)},
        CalendarCase{"fixed_last_period_starts_day_337_leap", 0, 28, 13, 1, 1, 2024, 13, 1,
                     D(2024, 12, 2)},
        CalendarCase{"fixed_period_14_carries_into_next_year", 0, 28, 13, 1, 1, 2023, 14, 1,
                     D(2024, 1, 1)},
        CalendarCase{"unknown_mode_reads_as_fixed_days", 7, 28, 13, 1, 1, 2023, 2, 1,
                     D(2023, 1, 29)},
        CalendarCase{"period_far_beyond_any_year_gives_no_date", -1, 0, 12, 1, 1, 2024,
                     INT_MAX, 1, QDate()},
        CalendarCase{"period_far_before_any_year_gives_no_date", 0, 28, 13, 1, 1, 2024,
                     INT_MIN, 1, QDate()}),
    [](const auto& info) { return std::string(info.param.name); });

// want counts from period 1 of currentYear, so a date in another year gives a number outside
// 1..periods.
struct OfDateCase {
    const char* name;
    int mode, days, periods, beginMonth, beginDay, currentYear;
    QDate date;
    int want;
};
void PrintTo(const OfDateCase& c, std::ostream* os) { *os << c.name; }

class PeriodOfDateCases : public testing::TestWithParam<OfDateCase> {};

TEST_P(PeriodOfDateCases, GivesThePeriodRelativeToTheCurrentYear) {
    const OfDateCase& c = GetParam();
    EXPECT_EQ(PeriodOfDateByCalendar(nullptr, c.date, c.currentYear, c.mode, c.beginMonth,
                                     c.beginDay, c.days, c.periods),
              c.want);
}

// 31 December 2023 is 364 days after 1 January, and 364 / 28 + 1 would be 14; the leftover day
// must stay in period 13. 1 January 2024 is then period 1 of the next year, 13 + 1 = 14. With a
// year that begins on 1 April, 31 March 2024 falls in the last period of the year before, 13 - 13
// = 0. The result 0 is therefore ambiguous: it also stands for an invalid date.
INSTANTIATE_TEST_SUITE_P(
    Periods, PeriodOfDateCases,
    testing::Values(
        OfDateCase{"month_from_26_day_before_begin_is_period_0", -1, 0, 12, 1, 26, 2024,
                   D(2024, 1, 20), 0},
        OfDateCase{"month_from_26_begin_day", -1, 0, 12, 1, 26, 2024, D(2024, 1, 26), 1},
        OfDateCase{"month_from_26_last_day_of_period_1", -1, 0, 12, 1, 26, 2024,
                   D(2024, 2, 25), 1},
        OfDateCase{"calendar_months_march", -1, 0, 12, 1, 1, 2024, D(2024, 3, 15), 3},
        OfDateCase{"calendar_months_next_new_year", -1, 0, 12, 1, 1, 2024, D(2025, 1, 1), 13},
        OfDateCase{"calendar_months_previous_year", -1, 0, 12, 1, 1, 2024, D(2023, 12, 31), 0},
        OfDateCase{"fixed_31_december_is_13_not_14", 0, 28, 13, 1, 1, 2023, D(2023, 12, 31), 13},
        OfDateCase{"fixed_31_december_leap_is_13", 0, 28, 13, 1, 1, 2024, D(2024, 12, 31), 13},
        OfDateCase{"fixed_first_day_of_period_2", 0, 28, 13, 1, 1, 2023, D(2023, 1, 29), 2},
        OfDateCase{"fixed_before_begin_day_belongs_to_previous_year", 0, 28, 13, 4, 1, 2024,
                   D(2024, 3, 31), 0},
        OfDateCase{"fixed_next_year", 0, 28, 13, 1, 1, 2023, D(2024, 1, 1), 14},
        OfDateCase{"invalid_date_gives_0", -1, 0, 12, 1, 1, 2024, QDate(), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PeriodCalendar, RefusesACalendarWithoutPeriodsOrDaysInsteadOfLooping) {
    // The UI is installed before the first call because each of the five refusals raises its own
    // box, which the count at the end relies on. The bad values are zero or negative periods and
    // zero days in the fixed mode.
    test::ScriptedUi ui;
    test::ScopedUi installed(ui);
    EXPECT_FALSE(CalcPeriodDate(2024, 5, 1, 0, 28, 0, 1, 1, nullptr).isValid());
    EXPECT_FALSE(CalcPeriodDate(2024, 5, 1, -1, 0, -3, 1, 1, nullptr).isValid());
    EXPECT_FALSE(CalcPeriodDate(2024, 5, 1, 0, 0, 13, 1, 1, nullptr).isValid());
    EXPECT_EQ(PeriodOfDateByCalendar(nullptr, D(2024, 5, 1), 2024, 0, 1, 1, 0, 13), 0);
    EXPECT_EQ(PeriodOfDateByCalendar(nullptr, D(2024, 5, 1), 2024, 0, 1, 1, 28, 0), 0);
    ASSERT_EQ(ui.boxes().size(), 5u);
    for (const auto& box : ui.boxes()) EXPECT_EQ(box.prompt, QString::fromUtf8(kBadCalendarText));
}

// ---- Free periods (GLPeriod) ------------------------------------------------

class FreePeriods : public testing::Test {
protected:
    // Mode 1 makes the calendar read GLPeriod. Each end is the first of the month plus one month
    // less one day, so February 2024 ends on the 29th.
    void SetUp() override {
        db = MakeFixtureSet(2024);
        ASSERT_TRUE(db);
        Exec(*db, QStringLiteral("UPDATE GLPref SET FPeriodByMonth = 1"));
        for (int m = 1; m <= 12; ++m)
            AddPeriod(*db, 2024, m, D(2024, m, 1), D(2024, m, 1).addMonths(1).addDays(-1));
    }
    int periodOf(const QDate& d) { return PeriodOfDate(*db, d); }

    // installed refers to ui and must stay declared after it, so that it is destroyed first.
    std::unique_ptr<Db> db;
    test::ScriptedUi ui;
    test::ScopedUi installed{ui};
};

TEST_F(FreePeriods, DatesOfTheCurrentAndOtherYears) {
    EXPECT_EQ(periodOf(D(2024, 3, 15)), 3);
    // A later year whose month and day fall in period 3 of the defined year.
    EXPECT_EQ(periodOf(D(2025, 3, 15)), 12 + 3);
    // A year back subtracts its 12 periods: December 2023 is 12 - 12 = 0, and January 2022 is 1 -
    // 24 = -23.
    EXPECT_EQ(periodOf(D(2023, 12, 31)), 0);
    EXPECT_EQ(periodOf(D(2022, 1, 1)), -23);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(FreePeriods, PeriodDateReadsTheStoredBoundsAndShiftsTheNearestYear) {
    EXPECT_EQ(PeriodDate(*db, 2024, 2, 1), D(2024, 2, 1));
    EXPECT_EQ(PeriodDate(*db, 2024, 2, 0), D(2024, 2, 29));
    // Period 14 is period 2 of 2025, which is not defined: the last defined
    // year's period 2, one year on.
    EXPECT_EQ(PeriodDate(*db, 2024, 14, 1), D(2025, 2, 1));
    // The stored end is 29 February 2024; moved on one year it becomes 28 February, as 2025 has no
    // 29th.
    EXPECT_EQ(PeriodDate(*db, 2024, 14, 0), D(2025, 2, 28));
    // Period 0 is the last period of the year before; without one, the
    // first defined year's last period a year earlier.
    EXPECT_EQ(PeriodDate(*db, 2024, 0, 1), D(2023, 12, 1));
    // Once 2023 has two periods of its own they are used in place of the shifted year: period 0 is
    // its period 2 and period -1 its period 1.
    AddPeriod(*db, 2023, 1, D(2023, 1, 1), D(2023, 6, 30));
    AddPeriod(*db, 2023, 2, D(2023, 7, 1), D(2023, 12, 31));
    EXPECT_EQ(PeriodDate(*db, 2024, 0, 1), D(2023, 7, 1));
    EXPECT_EQ(PeriodDate(*db, 2024, -1, 0), D(2023, 6, 30));
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(FreePeriods, ANullBoundIsReportedAndGivesTheCashierCloseDate) {
    // FTRClosedDate differs from the true end of April, so the expected 31 March can only have
    // come from GLPref.
    Exec(*db, QStringLiteral("UPDATE GLPeriod SET FEndDate = NULL WHERE FPeriod = 4"));
    Exec(*db, QStringLiteral("UPDATE GLPref SET FTRClosedDate = '2024-03-31'"));
    EXPECT_EQ(PeriodDate(*db, 2024, 4, 0), D(2024, 3, 31));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kFreePeriodErrorText));
}

TEST_F(FreePeriods, ADateBeyondSpansThatNeverHoldItEndsWithTheWarning) {
    // The year's periods stop at the end of June: a later date of the same
    // year is never held by the span, however far it is shifted.
    Exec(*db, QStringLiteral("DELETE FROM GLPeriod WHERE FPeriod > 6"));
    Exec(*db, QStringLiteral("UPDATE GLPref SET FPeriodsPerYear = 6"));
    // The answer is 0 together with one box, unlike the silent 0 of a date in the last period of
    // the previous year.
    EXPECT_EQ(PeriodOfDateByCalendar(db.get(), D(2024, 9, 1), 2024, 1, 1, 1, 0, 6), 0);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kDateOutsidePeriodsText));
    EXPECT_EQ(ui.lastBox().title, QStringLiteral("信息提示"));
}

TEST_F(FreePeriods, ADateInAGapIsFoundByMonthAndDay) {
    // Period 5 of the current year is missing, period 5 of 2023 is not.
    Exec(*db, QStringLiteral("DELETE FROM GLPeriod WHERE FYear = 2024 AND FPeriod = 5"));
    AddPeriod(*db, 2023, 5, D(2023, 5, 1), D(2023, 5, 31));
    // The row found belongs to 2023, yet the result is 5 and not 5 - 12 = -7: the number counts
    // from the year of the date.
    EXPECT_EQ(PeriodOfDateByCalendar(db.get(), D(2024, 5, 10), 2024, 1, 1, 1, 0, 12), 5);
}

TEST_F(FreePeriods, AYearWithoutPeriodsGetsOnePlaceholderAndOneMessage) {
    int year = 2026;
    // The first call stores a one-day period for 2026 and shows the message. The second call finds
    // that row, so it counts 1 again without another box.
    EXPECT_EQ(PeriodsInYear(*db, year), 1);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("请定义“2026”年度的会计期间后再继续！"));
    EXPECT_EQ(PeriodsInYear(*db, year), 1);
    EXPECT_EQ(ui.boxes().size(), 1u);
    auto row = db->prepare(QStringLiteral(
        "SELECT FPeriod, FStartDate, FEndDate FROM GLPeriod WHERE FYear = 2026"));
    ASSERT_TRUE(row);
    ASSERT_TRUE(*row->next());
    EXPECT_EQ(row->getInt(0), 1);
    EXPECT_EQ(row->value(1).toDate(), D(2026, 1, 1));
    EXPECT_EQ(row->value(2).toDate(), D(2026, 1, 1));
    EXPECT_FALSE(*row->next());

    // The year is passed by reference: 0 means the current year, and the call writes 2024 back.
    int current = 0;
    EXPECT_EQ(PeriodsInYear(*db, current), 12);
    EXPECT_EQ(current, 2024);
}

// ---- Settings of the open set --------------------------------------------------

TEST(PeriodCalendarSettings, NaturalYearAndPeriodsPerYearByMode) {
    auto db = MakeFixtureSet(2024);
    ASSERT_TRUE(db);
    int year = 0;
    EXPECT_TRUE(IsNaturalYearMonthly(*db));
    // Natural months give 12 even though FPeriodsPerYear is still null in this set.
    EXPECT_EQ(PeriodsInYear(*db, year), 12);

    Exec(*db, QStringLiteral("UPDATE GLPref SET FAcctYearBeginMonth = 4"));
    EXPECT_FALSE(IsNaturalYearMonthly(*db));
    Exec(*db, QStringLiteral("UPDATE GLPref SET FAcctYearBeginMonth = NULL"));
    EXPECT_FALSE(IsNaturalYearMonthly(*db));

    Exec(*db, QStringLiteral("UPDATE GLPref SET FAcctYearBeginMonth = 1, FPeriodByMonth = 0, "
                             "FPeriodsPerYear = 13, FDaysPerPeriod = 28"));
    EXPECT_FALSE(IsNaturalYearMonthly(*db));
    EXPECT_EQ(PeriodsInYear(*db, year), 13);
    EXPECT_EQ(PeriodOfDate(*db, D(2024, 12, 31)), 13);
    // The last fixed period is stretched to the end of the year; 13 * 28 = 364 days alone would
    // stop at 29 December 2024.
    EXPECT_EQ(PeriodDate(*db, 2024, 13, 0), D(2024, 12, 31));

    // An unknown or null mode counts 0 periods here, whereas CalcPeriodDate treats an unknown mode
    // as fixed days.
    Exec(*db, QStringLiteral("UPDATE GLPref SET FPeriodByMonth = 5"));
    EXPECT_EQ(PeriodsInYear(*db, year), 0);
    Exec(*db, QStringLiteral("UPDATE GLPref SET FPeriodByMonth = NULL"));
    EXPECT_EQ(PeriodsInYear(*db, year), 0);
}

TEST(PeriodCalendarSettings, TheCalendarOfCommonHelpersReadsTheSet) {
    auto db = MakeFixtureSet(2024);
    ASSERT_TRUE(db);
    Exec(*db, QStringLiteral("UPDATE GLPref SET FCurrPeriod = 7, FAcctYearBeginDay = 26"));
    const AccountSetCalendar calendar(*db);
    EXPECT_EQ(calendar.currentYear(), 2024);
    EXPECT_EQ(calendar.currentPeriod(), 7);
    // The begin month is still January; the begin day of 26 alone rules out a natural year.
    EXPECT_FALSE(calendar.isNaturalYearMonthly());
    EXPECT_EQ(calendar.periodStart(2024, 1), D(2024, 1, 26));
}

}  // namespace
}  // namespace qb::db
