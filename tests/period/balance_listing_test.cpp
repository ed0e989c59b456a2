// The period balances qbtool lists: every account row in code order, and a
// read that fails half-way is an error, not a shorter list.

#include "period/balance_listing.h"
#include "tests/period/closing_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::period {
namespace {

class BalanceListing : public test::ClosingFixture {};

TEST_F(BalanceListing, ListsThePostedAccountsAndReportsAFailedRead) {
    standardVouchers();
    post();
    std::vector<BalanceLine> all;
    ASSERT_TRUE(ListPeriodBalances(*db, 1, [&](const BalanceLine& l) { all.push_back(l); }).ok());
    ASSERT_GE(all.size(), 3u);
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(all[i - 1].account, all[i].account);
    Money debit, credit;
    for (const BalanceLine& l : all) {
        EXPECT_EQ(l.closing, l.opening + l.debit - l.credit) << l.account.toStdString();
        if (l.account.size() == 4) {  // first-level rows carry the totals
            debit += l.debit;
            credit += l.credit;
        }
    }
    EXPECT_EQ(debit, credit);

    // Another workstation's lock on the third step: the two lines before it
    // arrive, and the listing says it failed.
    std::vector<BalanceLine> some;
    db->injectFailure(SQLITE_BUSY, 3);
    auto r = ListPeriodBalances(*db, 1, [&](const BalanceLine& l) { some.push_back(l); });
    db->injectFailure(0);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(some.size(), 2u);
}

}  // namespace
}  // namespace qb::period
