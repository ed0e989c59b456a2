// The calendar of a set that defines its own periods (任意期间数), made and
// opened as the program makes and opens one: the dates of the periods of a
// year that the set has not defined yet (the cashier and the payroll work
// into the next year before its year-end; the year before the first) and
// the periods of those dates agree, as they do in the defined year.

#include "tests/admin/admin_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/account_set.h"
#include "admin/period_definition.h"
#include "db/calendar.h"
#include "db/current_db.h"

namespace qb::db {
namespace {

QDate D(int y, int m, int d) { return QDate(y, m, d); }
std::string iso(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }

class FreeCalendarSet : public test::AdminFixture {
protected:
    // Periods of FYear 2024 starting on `first` and every month on.
    void make(const QDate& first) {
        admin::NewAccountSetPlan plan = test::TestSetPlan(-1);
        plan.periodMode = 1;
        const QString file = path("free.AIS");
        const auto rows = admin::NaturalMonthPeriods(first);
        ASSERT_TRUE(test::CreateSetAsManager(file, plan, admin::ToPeriodDefs(rows, 2024)))
            << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
        ui.clearRecords();
    }
    void TearDown() override {
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }
    Db& set() { return *CurrentDb(); }
};

TEST_F(FreeCalendarSet, MonthsFromTheFirstGiveTheNextAndTheLastYearsDates) {
    make(D(2024, 1, 1));
    struct Case {
        int period;
        QDate start, end;
    };
    for (const Case& c : {
             Case{1, D(2024, 1, 1), D(2024, 1, 31)},
             Case{2, D(2024, 2, 1), D(2024, 2, 29)},
             // The next year, not yet defined: January, and February of a
             // common year.
             Case{13, D(2025, 1, 1), D(2025, 1, 31)},
             Case{14, D(2025, 2, 1), D(2025, 2, 28)},
             Case{24, D(2025, 12, 1), D(2025, 12, 31)},
             Case{26, D(2026, 2, 1), D(2026, 2, 28)},
             // The years before the first defined one.
             Case{0, D(2023, 12, 1), D(2023, 12, 31)},
             Case{-10, D(2023, 2, 1), D(2023, 2, 28)},
             Case{-22, D(2022, 2, 1), D(2022, 2, 28)},
         }) {
        SCOPED_TRACE(c.period);
        EXPECT_EQ(iso(PeriodDate(set(), 2024, c.period, kPeriodStart)), iso(c.start));
        EXPECT_EQ(iso(PeriodDate(set(), 2024, c.period, kPeriodEnd)), iso(c.end));
        EXPECT_EQ(PeriodOfDate(set(), c.start), c.period);
        EXPECT_EQ(PeriodOfDate(set(), c.end), c.period);
    }
    // New Year's Day two years on is the first day of period 25.
    EXPECT_EQ(PeriodOfDate(set(), D(2026, 1, 1)), 25);
    EXPECT_EQ(PeriodOfDate(set(), D(2025, 12, 31)), 24);
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
}

// Periods from the 26th: FYear 2024 runs from 26 December 2023.  Every
// period's first and last day, and the days around them, give that period
// back, three years either side.
TEST_F(FreeCalendarSet, PeriodsFromThe26thMatchTheirDatesInEveryYear) {
    make(D(2023, 12, 26));
    EXPECT_EQ(iso(PeriodDate(set(), 2024, 13, kPeriodStart)), "2024-12-26");
    EXPECT_EQ(iso(PeriodDate(set(), 2024, 13, kPeriodEnd)), "2025-01-25");
    EXPECT_EQ(iso(PeriodDate(set(), 2024, 0, kPeriodStart)), "2023-11-26");
    for (int p = -23; p <= 36; ++p) {
        SCOPED_TRACE(p);
        const QDate start = PeriodDate(set(), 2024, p, kPeriodStart);
        const QDate end = PeriodDate(set(), 2024, p, kPeriodEnd);
        ASSERT_TRUE(start.isValid() && end.isValid());
        EXPECT_EQ(PeriodOfDate(set(), start), p);
        EXPECT_EQ(PeriodOfDate(set(), end), p);
        EXPECT_EQ(PeriodOfDate(set(), start.addDays(-1)), p - 1);
        EXPECT_EQ(PeriodOfDate(set(), end.addDays(1)), p + 1);
        EXPECT_EQ(iso(PeriodDate(set(), 2024, p + 1, kPeriodStart)), iso(end.addDays(1)));
    }
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
}

}  // namespace
}  // namespace qb::db
