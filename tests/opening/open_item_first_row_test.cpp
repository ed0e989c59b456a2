// An opening open item begins at its first row's own movement; a row entered
// as a balance (its debit equal to its credit) brings its balance.  The sums
// write the balance run on to each later row into its balance column, so
// once the first row is deleted the new first row's column holds a running
// balance, which is no opening of its own.
#include "tests/voucher/store_fixture.h"

#include "basedata/item_maintenance.h"
#include "contacts/openitems/init_trans_store.h"
#include "opening/init_open_items.h"
#include "opening/init_rebuild.h"
#include "opening/init_rows.h"

#include <gtest/gtest.h>

namespace qb::opening {
namespace {

class OpenItemFirstRow : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        basedata::ItemRecord item;
        item.classId = 1;
        item.code = QStringLiteral("C01");
        item.name = QStringLiteral("客户一");
        auto added = basedata::AddItem(*db, item);
        ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
    }
    // An opening open item row of 1122 / C01 as the opening open-item
    // dialog saves it, the account's openings summed again as its close does.
    contacts::InitTransRecord save(const char* trans, int day, Money debit, Money credit, Money bal) {
        contacts::InitTransRecord rec;
        rec.acct = QStringLiteral("1122");
        rec.cls = 1;
        rec.obj = rec.cust = QStringLiteral("C01");
        rec.cy = QStringLiteral("RMB");
        rec.transId = QString::fromLatin1(trans);
        rec.date = QDate(2023, 12, day);
        rec.serial = contacts::NextInitTransSerial(*db, rec);
        rec.exp = QStringLiteral("期初");
        rec.debit = rec.debitBase = debit;
        rec.credit = rec.creditBase = credit;
        rec.bal = rec.balBase = bal;
        EXPECT_EQ(contacts::SaveInitTrans(*db, rec, nullptr), contacts::InitTransSaveOutcome::Saved);
        EXPECT_TRUE(SumInitTransToBalances(*db, rec.acct, rec.cy)) << ui.prompts().join("|").toStdString();
        return rec;
    }
    std::string balance() {
        const InitRows rows = LoadInitRows(*db, "GLInitBal", "FAcctID = '1122' AND FClsID = 1 AND FObjID = 'C01' AND "
                                                             "FCyID = 'RMB'")
                                  .value();
        return rows.empty() ? "-" : rows.begin()->second.v[kBal].toString(2).toStdString();
    }
    // The opening's two roads: the editor's sum of the account, and the
    // rebuild with every open item posted again.
    void bothRoads(const char* expected) {
        ASSERT_TRUE(SumInitTransToBalances(*db, "1122", "RMB"));
        EXPECT_EQ(balance(), expected) << "the editor's sum";
        ASSERT_TRUE(RebuildInitBalances(*db));
        ASSERT_TRUE(PostOpenItemsToInitBalances(*db));
        EXPECT_EQ(balance(), expected) << "the rebuild";
    }
};

TEST_F(OpenItemFirstRow, DeletingTheFirstRowLeavesTheOtherRowsOwnMovement) {
    const contacts::InitTransRecord sale = save("T1", 1, Money::units(100), {}, Money::units(100));
    save("T1", 2, {}, Money::units(30), -Money::units(30));
    bothRoads("70.00");
    auto found = contacts::FindInitTrans(*db, sale);
    ASSERT_TRUE(found && found->has_value());
    ASSERT_EQ(contacts::DeleteInitTransAsSeen(*db, **found), contacts::InitTransDeleteOutcome::Deleted);
    bothRoads("-30.00");
}

// Two open items of one customer, each entered as a balance: both count.
TEST_F(OpenItemFirstRow, EveryOpenItemEnteredAsABalanceBringsIt) {
    save("T1", 1, {}, {}, Money::units(500));
    save("T2", 2, {}, {}, Money::units(300));
    bothRoads("800.00");
}

// An account kept by one item class keeps no class-total rows (posting
// never moves one, so it would stand at the opening for good); the open
// items feed the item's rows, the account's and its parents'.
TEST_F(OpenItemFirstRow, AnAccountOfOneClassGetsNoClassTotalRows) {
    save("T1", 1, Money::units(100), {}, Money::units(100));
    ASSERT_TRUE(RebuildInitBalances(*db));
    ASSERT_TRUE(PostOpenItemsToInitBalances(*db));
    EXPECT_EQ(balance(), "100.00");
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLInitBal WHERE FAcctID = '1122' AND FClsID = 1 AND FObjID = '*'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLInitBal WHERE FAcctID = '1122' AND FClsID = 0 AND FObjID = '*' AND "
                    "FCyID = '*'"),
              1);
}

}  // namespace
}  // namespace qb::opening
