// The budget window's actual figures in a set enabled in period 4 of its
// year (tests/support/midyear_set.h): the periods before the first period
// of use have no balance rows, period 1's rows hold the year's earlier
// movements, and a balance at the end of periods 2 and 3 is the closing
// of period 1's rows, as the books show it.

#include "tests/admin/admin_fixture.h"
#include "tests/support/midyear_set.h"

#include "admin/account_set.h"
#include "reports/budget/budget_store.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

class BudgetMidYear : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        ASSERT_TRUE(MakeMidYearSet(path("midyear.AIS"), set));
        db = set.db;
    }
    void TearDown() override {
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }
    MidYearSet set;
    Db* db = nullptr;
};

// 本年实际 by period: 100201 (a balance) closes period 1's rows at 1,000.00,
// period 4 at 1,025.10, and the later periods repeat it; 2202 (a credit
// balance) at 2,950.00 and 3,250.75; 6001 (profit and loss, credit) holds
// 8,000.00 in period 1's rows and 1,420.00 in period 4, nothing between.
TEST_F(BudgetMidYear, TheActualBalanceOfThePeriodsBeforeTheStartIsPeriodOnesClosing) {
    const struct {
        const char* account;
        std::array<const char*, 6> actual;  // periods 1 to 6
    } cases[] = {
        {"100201", {"1000", "1000", "1000", "1025.10", "1025.10", "1025.10"}},
        {"2202", {"2950", "2950", "2950", "3250.75", "3250.75", "3250.75"}},
        {"6001", {"8000", "0", "0", "1420", "0", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        const auto account = reports::ReadBudgetAccount(*db, QString::fromLatin1(c.account));
        ASSERT_TRUE(account);
        reports::BudgetScope scope;
        scope.account = account->code;
        scope.accountClass = account->cls;
        scope.currency = QStringLiteral("RMB");
        const std::vector<reports::BudgetPeriod> rows = reports::LoadBudgetPeriods(*db, *account, scope, 12);
        ASSERT_EQ(rows.size(), 12u);
        for (std::size_t p = 0; p < c.actual.size(); ++p)
            EXPECT_EQ(rows[p].actual.toString(2), midyear::Amount(c.actual[p]).toString(2)) << "period " << p + 1;
    }
}

}  // namespace
}  // namespace qb::test
