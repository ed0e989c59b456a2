/*
 * Checks the two depreciation calculations against tables of hand-worked amounts. One gives the
 * charge of a single period from the asset's current state, the other the total built up over a
 * number of periods. Each table row becomes a figures struct whose book and basis fields start out
 * equal, and one test then moves the basis away to show which side governs. Money is written as
 * decimal text, so results are compared to the exact cent.
 */
#include "assets/depreciation.h"

#include <gtest/gtest.h>

namespace qb::assets {
namespace {

// The parse result is dereferenced unchecked, so the text must be a valid amount.
Money M(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// Book figures equal to the basis, as for an asset never re-based.
DepreciationFigures Asset(int method, const char* cost, const char* salvage, double life,
                          const char* accum = "0", double used = 0) {
    // The workload count and deprAll are not set here and keep the struct's defaults; the rows
    // that need them go through the lambdas below.
    DepreciationFigures f;
    f.method = method;
    f.orgVal = f.orgValA = M(cost);
    f.salvage = M(salvage);
    f.accumDepr = f.accumDeprA = M(accum);
    // For method 2 life and used are amounts of work, not periods: 1000 in total with 900 done
    // leaves 100.
    f.life = f.lifeA = life;
    f.periodsUsed = f.periodsUsedA = used;
    return f;
}

struct Case {
    const char* name;
    DepreciationFigures figures;
    const char* expected;
};

TEST(ComputePeriodDepreciation, MethodsAndLastPeriods) {
    // With deprAll the last period takes all that is left, 1000 - 666.66 = 333.34, instead of the
    // ordinary 333.33.
    auto withAll = [](DepreciationFigures f) { f.deprAll = true; return f; };
    // The charge is cost per unit of work times count: 10000 / 1000 * 10 = 100. A count of 150
    // would give 1500, but only 1000 is left after 9000, so 1000 is expected.
    auto workload = [](DepreciationFigures f, double count) { f.count = count; return f; };
    // Double-declining ignores the salvage until the last two years: (10000 - 4000) * 2 / 60 = 200
    // in year 2. The years' digits of 60 periods add up to 15, so year 2 gives 9600 * 4 / 15 / 12
    // = 213.33.
    const Case cases[] = {
        {"straight line", Asset(1, "12000", "600", 60), "190.00"},
        {"straight line, first third", Asset(1, "1000", "0", 3), "333.33"},
        {"last period with the whole remainder", withAll(Asset(1, "1000", "0", 3, "666.66", 2)), "333.34"},
        {"last period, ordinary amount", Asset(1, "1000", "0", 3, "666.66", 2), "333.33"},
        {"the cent left taken by the salvage cap", Asset(1, "1000", "0", 3, "999.99", 3), "0.01"},
        {"double-declining year 1", Asset(3, "10000", "400", 60), "333.33"},
        {"double-declining year 2", Asset(3, "10000", "400", 60, "4000", 12), "200.00"},
        {"double-declining year 3", Asset(3, "10000", "400", 60, "6400", 24), "120.00"},
        // Not re-based: what is left over the periods left, (10000 - 7840 - 400) / 24.
        {"double-declining, two years left", Asset(3, "10000", "400", 60, "7840", 36), "73.33"},
        {"double-declining, twenty periods left", Asset(3, "10000", "400", 60, "8133.32", 40), "73.33"},
        {"double-declining, short life is straight", Asset(3, "2400", "0", 24), "100.00"},
        {"sum of the years' digits year 1", Asset(4, "10000", "400", 60), "266.67"},
        {"sum of the years' digits year 2", Asset(4, "10000", "400", 60, "3200", 12), "213.33"},
        {"workload of the period", workload(Asset(2, "10000", "0", 1000), 10), "100.00"},
        {"workload reaching the total", workload(Asset(2, "10000", "0", 1000, "9000", 900), 150), "1000.00"},
        {"no workload", workload(Asset(2, "10000", "0", 1000), 0), "0"},
        {"depreciated down to the salvage", Asset(1, "1000", "100", 10, "900", 5), "0"},
        {"negative salvage", Asset(1, "1000", "-1", 10), "0"},
        {"zero cost", Asset(3, "0", "0", 60), "0"},
        {"zero life", Asset(4, "1000", "0", 0), "0"},
        {"no depreciation method", Asset(0, "1000", "0", 10), "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputePeriodDepreciation(c.figures, 12), M(c.expected)) << c.name;
}

TEST(ComputePeriodDepreciation, BasisAfterRebaseGovernsTheAmount) {
    // A re-based asset: book life far from its end, basis of the net value
    // over 24 periods; the amount follows the basis and is capped by both.
    DepreciationFigures f = Asset(1, "12000", "0", 60, "6000", 30);
    // Only the basis fields change. The book fields alone would give 12000 / 60 = 200, so the
    // expected 6000 / 24 = 250 can come only from the basis.
    f.orgValA = M("6000");
    f.accumDeprA = M("0");
    f.lifeA = 24;
    f.periodsUsedA = 0;
    EXPECT_EQ(ComputePeriodDepreciation(f, 12), M("250.00"));
    // The book side still has 6000 to depreciate, so only the 100 left on the basis can cut the
    // 250.
    f.accumDeprA = M("5900");
    EXPECT_EQ(ComputePeriodDepreciation(f, 12), M("100.00"));  // the basis cap
}

}  // namespace
}  // namespace qb::assets

namespace qb::assets {
namespace {

struct ChangeCase {
    const char* name;
    int method;
    const char* cost;
    const char* salvage;
    int life;
    int periods;
    bool deprAll;
    const char* expected;
};

TEST(ComputeChangeDepreciation, AccumulatedOnTheBasis) {
    // Eighteen double-declining periods are 12 * 333.33 = 3999.96, then 6 * 200.00, together
    // 5199.96. Thirteen by years' digits are 12 * 266.67 + 213.33 = 3413.37.
    const ChangeCase cases[] = {
        {"straight line, 10 periods", 1, "12000", "600", 60, 10, false, "1900.00"},
        // Each period's amount is rounded before it is multiplied.
        {"double-declining into year 2", 3, "10000", "400", 60, 18, false, "5199.96"},
        {"double-declining, a whole year", 3, "10000", "400", 60, 12, false, "3999.96"},
        {"sum of the years' digits into year 2", 4, "10000", "400", 60, 13, false, "3413.37"},
        {"double-declining of two years is straight", 3, "2400", "0", 24, 5, false, "500.00"},
        // Three years by the method (7839.96), then four periods of the
        // last two on what they left: (10000 - 7839.96 - 400) / 24 = 73.34.
        {"double-declining into its last two years", 3, "10000", "400", 60, 40, false, "8133.32"},
        {"method 0 before its life", 0, "12000", "600", 60, 10, false, "0.00"},
        {"method 0 at its life takes cost less salvage", 0, "12000", "600", 60, 60, false, "11400.00"},
        {"straight line past its life is capped", 1, "1000", "0", 3, 4, false, "1000.00"},
        {"straight line with the remainder at its life", 1, "1000", "0", 3, 3, true, "1000.00"},
        {"no periods", 1, "12000", "600", 60, 0, false, "0.00"},
        {"no cost", 1, "0", "0", 60, 10, false, "0.00"},
        {"negative salvage", 1, "12000", "-1", 60, 10, false, "0.00"},
    };
    for (const ChangeCase& c : cases) {
        ChangeFigures f;
        f.method = c.method;
        f.orgVal = f.orgValA = M(c.cost);
        f.salvage = M(c.salvage);
        f.life = f.lifeA = c.life;
        f.periods = c.periods;
        // Three periods of 333.33 make 999.99; the flag brings the total at the end of the life to
        // 1000.00.
        f.deprAll = c.deprAll;
        // Compared as text with two decimals, so a zero result must be written 0.00 in the table.
        EXPECT_EQ(ComputeChangeDepreciation(f, 12).toString(2), QString::fromLatin1(c.expected)) << c.name;
    }
}

}  // namespace
}  // namespace qb::assets
