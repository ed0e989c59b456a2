// The rules of the period definition dialog on lists of periods.

#include "admin/period_definition.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using admin::PeriodRow;

QDate d(int y, int m, int day) { return QDate(y, m, day); }

void expectContiguous(const std::vector<PeriodRow>& rows) {
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].start, rows[i - 1].end.addDays(1)) << "row " << i;
}

TEST(PeriodDefinition, DefaultTwelvePeriodsOfACommonYear) {
    const auto rows = admin::DefaultPeriods(2023, 12);
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].start, d(2023, 1, 1));
    EXPECT_EQ(rows[0].end, d(2023, 1, 30));  // 30 days
    EXPECT_EQ(rows[1].start, d(2023, 1, 31));
    EXPECT_EQ(rows[11].end, d(2023, 12, 31));
    expectContiguous(rows);
}

TEST(PeriodDefinition, NaturalMonthsFromAStartEditInRowThree) {
    auto rows = admin::EvenTwelvePeriods(d(2023, 1, 1), 2023);
    admin::EditNaturalMonths(rows, 2, true, d(2023, 3, 1));
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].start, d(2023, 1, 1));
    EXPECT_EQ(rows[1].end, d(2023, 2, 28));
    EXPECT_EQ(rows[11].end, d(2023, 12, 31));
    EXPECT_TRUE(admin::PeriodsCloseTheYear(rows));
    expectContiguous(rows);

    // An end edited in row 2 to 29 February of a leap year: period 1 starts 1 January.
    admin::EditNaturalMonths(rows, 1, false, d(2024, 2, 29));
    EXPECT_EQ(rows[0].start, d(2024, 1, 1));
    EXPECT_EQ(rows[11].end, d(2024, 12, 31));
}

TEST(PeriodDefinition, EditsKeepThePeriodsContiguousOrArePutBack) {
    auto rows = admin::DefaultPeriods(2023, 12);
    // A start after its own end is put back to the day after the previous end.
    EXPECT_EQ(admin::EditPeriodStart(rows, 3, rows[3].end.addDays(1)), admin::EditResult::StartAfterEnd);
    EXPECT_EQ(rows[3].start, rows[2].end.addDays(1));
    // The end edited to the start day is accepted, and later rows follow.
    const qint64 len5 = rows[5].start.daysTo(rows[5].end);
    EXPECT_EQ(admin::EditPeriodEnd(rows, 4, rows[4].start), admin::EditResult::Applied);
    EXPECT_EQ(rows[4].end, rows[4].start);
    EXPECT_EQ(rows[5].start.daysTo(rows[5].end), len5);
    expectContiguous(rows);
    // An end before its start: the last row goes back to a month's length.
    EXPECT_EQ(admin::EditPeriodEnd(rows, 11, rows[11].start.addDays(-1)), admin::EditResult::EndBeforeStart);
    EXPECT_EQ(rows[11].end, rows[11].start.addMonths(1).addDays(-1));
    // A later start moves the earlier rows with their lengths.
    const qint64 len0 = rows[0].start.daysTo(rows[0].end);
    EXPECT_EQ(admin::EditPeriodStart(rows, 2, rows[2].start.addDays(3)), admin::EditResult::Applied);
    EXPECT_EQ(rows[0].start.daysTo(rows[0].end), len0);
    expectContiguous(rows);
}

TEST(PeriodDefinition, CountChangesAndYearMoves) {
    auto rows = admin::DefaultPeriods(2023, 12);
    admin::ResizePeriods(rows, 10);
    EXPECT_EQ(rows.size(), 10u);
    rows = admin::DefaultPeriods(2023, 12);
    const qint64 last = rows[11].start.daysTo(rows[11].end);
    admin::ResizePeriods(rows, 14);
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(rows[13].start.daysTo(rows[13].end), last);
    expectContiguous(rows);

    admin::MovePeriodsToYear(rows, 2025);
    EXPECT_EQ(rows[0].start, d(2025, 1, 1));
    expectContiguous(rows);

    auto defs = admin::ToPeriodDefs(rows, 2025);
    EXPECT_EQ(defs[13].FPeriod, 14);
    EXPECT_EQ(defs[0].count, 14);

    rows = admin::NaturalMonthPeriods(d(2023, 1, 1));
    rows[11].end = d(2023, 12, 30);
    EXPECT_FALSE(admin::PeriodsCloseTheYear(rows));
}

}  // namespace
}  // namespace qb::test
