// Which assets depreciate, and the roll of the assets into the next period
// at a close.
#include "tests/voucher/store_fixture.h"

#include "assets/asset_rollforward.h"
#include "assets/depreciation_rules.h"

#include <gtest/gtest.h>

namespace qb::assets {
namespace {

struct DepreciableCase {
    const char* name;
    int post, status, group;
    bool force, small, want;
};

class Depreciable : public testing::TestWithParam<DepreciableCase> {};

TEST_P(Depreciable, ByPostStatusCategoryAndRegime) {
    const auto& c = GetParam();
    EXPECT_EQ(IsAssetDepreciable(c.post, c.status, c.group, c.force, c.small), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Depreciable,
    testing::Values(DepreciableCase{"in_use", 1, 1, 2, false, false, true},
                    DepreciableCase{"leased", 1, 4, 2, false, false, true},
                    DepreciableCase{"idle_enterprise", 1, 2, 2, false, false, false},
                    DepreciableCase{"idle_small_enterprise", 1, 3, 2, false, true, true},
                    DepreciableCase{"idle_category_1", 1, 2, 1, false, false, true},
                    DepreciableCase{"status_5_never", 1, 5, 1, false, true, false},
                    DepreciableCase{"not_entered", 0, 1, 1, false, false, false},
                    DepreciableCase{"forced", 2, 5, 3, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

class RollForward : public test::VoucherStoreFixture {
protected:
    // The roll-forward's arithmetic on chosen balance rows: lives and
    // periods that no card save writes side by side (a double-declining
    // asset two years before its switch, a workload asset without a job).
    void asset(const QString& id, int period, int method, double life, double periods, double periodsA) {
        auto r = db->exec("INSERT INTO FABal (FPeriod, FAssetID, FOrgVal, FAccumDepr, FDepr, FLife, FPeriods, FLifeA, "
                          "FPeriodsA, FSalVage, FDeprMethod, FGroupID, FStatus, FService, FPost, FYtdDepr, FDebitOrg, "
                          "FCreditOrg, FOrgValA, FAccumDeprA, FDeprPerPeriod) VALUES (?, ?, 100000000, 60000000, 1000000, "
                          "?, ?, ?, ?, 0, ?, 1, 1, 0, 1, 5000000, 7, 8, 100000000, 60000000, 0)",
                          {period, id, life, periods, life, periodsA, method});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    double column(const QString& id, int period, const char* name) {
        return db->scalar(QStringLiteral("SELECT %1 FROM FABal WHERE FPeriod = ? AND FAssetID = ?").arg(QLatin1String(name)),
                          {period, id})
            ->toDouble();
    }
};

TEST_F(RollForward, DoubleDecliningSwitchesAtTwoYearsLeftAndWorkloadWithoutJobStays) {
    asset("D1", 0, 3, 60, 35, 35);
    asset("D1", 1, 3, 60, 35, 35);
    asset("W1", 0, 2, 1000, 400, 400);
    asset("W1", 1, 2, 1000, 400, 400);
    auto rolled = RollAssetsForward(*db, RollMode::Period, 1, 2);
    ASSERT_TRUE(rolled.ok()) << rolled.error().text.toStdString();
    EXPECT_TRUE(*rolled);
    EXPECT_EQ(column("D1", 0, "FPeriods"), 36);
    EXPECT_EQ(column("D1", 0, "FPeriodsA"), 0);
    EXPECT_EQ(column("D1", 0, "FAccumDeprA"), 0);
    EXPECT_EQ(column("D1", 0, "FOrgValA"), 4000);  // cost less accumulated depreciation
    EXPECT_EQ(column("D1", 0, "FLifeA"), 24);
    EXPECT_EQ(column("D1", 0, "FDebitOrg"), 0);
    // Two years of the net value: 4000 / 24.
    EXPECT_EQ(column("D1", 0, "FDeprPerPeriod"), 166.67);
    EXPECT_EQ(column("W1", 0, "FPeriods"), 400);
    EXPECT_EQ(column("W1", 0, "FPeriodsA"), 400);
    // The next period's rows are copies; the snapshot keeps the end of 1.
    EXPECT_EQ(column("D1", 2, "FPeriods"), 36);
    auto snap = db->scalar("SELECT FDebitOrg FROM FAEndBal WHERE FPeriod = 1 AND FAssetID = 'D1'");
    ASSERT_TRUE(snap.ok());
    EXPECT_EQ(snap->toMoney(), Money::fromRaw(7));
    EXPECT_EQ(db->scalar("SELECT fDeprMade FROM GLPref")->toInt(), 0);

    // Restored by a reverse close: the current state is the snapshot again.
    ASSERT_TRUE(RestoreAssetsAtReverseClose(*db, 2).ok());
    EXPECT_EQ(column("D1", 0, "FPeriods"), 35);
    EXPECT_EQ(column("D1", 0, "FPeriodsA"), 35);
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM FABal WHERE FPeriod = 2")->toInt(), 0);
}

}  // namespace
}  // namespace qb::assets
