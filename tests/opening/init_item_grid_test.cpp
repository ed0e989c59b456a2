// The item-balance dialog's grid model: columns by currency, quantities and
// start period, balances in the account's direction, locks and the
// zero-balance filter.
#include "tests/voucher/store_fixture.h"

#include "opening/init_item_grid.h"
#include "opening/init_rows.h"

#include <gtest/gtest.h>

namespace qb::opening {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// There is no rebuild here, so the grid has only the rows that a test stores through item(). C2 is
// in GLObj, yet it gets no line until a test gives it a row. Account 2296 is a credit account with
// customers as its one class.
class InitItemGrid : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        for (const char* sql :
             {"INSERT OR IGNORE INTO GLCy (FCyID, FCyName) VALUES ('*', '*')",
              "INSERT OR IGNORE INTO GLCy (FCyID, FCyName, FBegRate) VALUES ('USD', 'USD', 7)",
              "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'C1', '甲', 1)",
              "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'C2', '乙', 1)",
              "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'G', '组', 0)",
              "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup, FClsID, FCustomer, "
              "FQtyAux) VALUES ('2296', 'P', 1, 1, 'C', 200, 1, 1, 0)",
              "DELETE FROM GLInitBal"})
            ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
    }
    // Values go in with their stored sign, so a credit balance of 500 is given as -500. An empty
    // list still stores a row, one with zeros throughout.
    void item(const QString& obj, const QString& cy, std::initializer_list<std::pair<InitColumn, double>> values) {
        InitRow row;
        for (const auto& [c, v] : values)
            row.v[c] = *Money::fromDouble(v);
        ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"2296", 1, obj, cy}, row).ok());
    }
    // Lists the shown columns by number, counted from 1, while the vector counts from 0: column 10
    // is columns[9]. The same shift holds for value and locked in the lines.
    static QString shown(const ItemBalanceGrid& g) {
        QStringList s;
        for (int c = 1; c <= kItemGridCols; ++c)
            if (g.columns[size_t(c - 1)].shown)
                s << QString::number(c);
        return s.join(',');
    }
};

TEST_F(InitItemGrid, ColumnsFollowCurrencyQuantitiesAndStartPeriod) {
    item("C1", "RMB", {{kBalFor, -500}, {kBal, -500}});
    auto base = LoadItemBalanceGrid(*db, "2296", "RMB", false);
    ASSERT_TRUE(base.ok());
    EXPECT_EQ(shown(*base), "1,2,3,10");  // period 1, base currency, no quantities
    EXPECT_EQ(base->headerRows, 1);
    EXPECT_TRUE(base->merges.empty());
    // The factor between stored and shown balances: -1 for a credit account, so -500 stored
    // appears as 500.
    EXPECT_EQ(base->sign, -1);
    EXPECT_EQ(base->classNames.size(), 1);

    // Start period, quantities, account group and currency all change before the second load, and
    // together they bring in all fourteen columns. SQLite ignores case in column names, so
    // FstartPeriod is the same column as FStartPeriod.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FstartPeriod = 4").ok());
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FQtyAux = 1, FGroup = 501 WHERE FAcctID = '2296'").ok());
    auto usd = LoadItemBalanceGrid(*db, "2296", "USD", false);
    ASSERT_TRUE(usd.ok());
    EXPECT_EQ(shown(*usd), "1,2,3,4,5,6,7,8,9,10,11,12,13,14");
    // A foreign currency needs a second heading row to tell foreign from base amounts under a
    // shared caption, which is where the merged cells come from. columns[4] is column 5, the base
    // half of such a pair.
    EXPECT_EQ(usd->headerRows, 2);
    EXPECT_EQ(usd->merges.size(), 5u);
    EXPECT_EQ(usd->columns[4].subCaption, u("本位币"));
}

TEST_F(InitItemGrid, LinesShowBalancesInTheAccountsDirectionAndLockWhatIsNotTyped) {
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FTrans = 1 WHERE FAcctID = '2296'").ok());
    // Three kinds of line are stored: a detail item, a group item and the class total "*". They
    // come back sorted by code as "*", C1, G, which the indexes below rely on.
    item("C1", "RMB", {{kBalFor, -500}, {kBal, -500}});
    item("G", "RMB", {{kBalFor, -500}});
    item("*", "RMB", {{kBalFor, -500}});
    auto g = LoadItemBalanceGrid(*db, "2296", "RMB", false);
    ASSERT_TRUE(g.ok());
    ASSERT_EQ(g->lines.size(), 3u);
    const ItemGridLine& c1 = g->lines[1];  // "*" sorts first
    EXPECT_EQ(c1.obj, "C1");
    EXPECT_EQ(c1.objName, u("甲"));
    EXPECT_DOUBLE_EQ(c1.value[9], 500);   // column 10
    EXPECT_TRUE(c1.locked[9]);            // open-item account: its balance comes from the open items
    // Only the balance of the detail line is locked by FTrans; its item code can still be edited.
    // The other two lines are locked from the class column on.
    EXPECT_FALSE(c1.locked[1]);
    for (const ItemGridLine* shaded : {&g->lines[0], &g->lines[2]}) {  // the class total and a group item
        EXPECT_FALSE(shaded->detail) << shaded->obj.toStdString();
        EXPECT_TRUE(shaded->locked[0]);
    }
}

TEST_F(InitItemGrid, HidingZeroBalancesHidesOnlyItemsWithoutAnyFigure) {
    // The three rows cover the filter's cases: both amounts, a base amount only, and zeros.
    // Without the filter all three are lines; with it only G goes, because C2's 25 counts as a
    // figure although its foreign balance is zero.
    item("C1", "USD", {{kBalFor, 10}, {kBal, 70}});
    item("C2", "USD", {{kBal, 25}});  // only a base amount
    item("G", "USD", {});             // nothing at all
    auto all = LoadItemBalanceGrid(*db, "2296", "USD", false);
    auto some = LoadItemBalanceGrid(*db, "2296", "USD", true);
    ASSERT_TRUE(all.ok() && some.ok());
    EXPECT_EQ(all->lines.size(), 3u);
    ASSERT_EQ(some->lines.size(), 2u);
    EXPECT_EQ(some->lines[0].obj, "C1");
    EXPECT_EQ(some->lines[1].obj, "C2");
    // A stored +25 is a debit balance, so in a credit account it is shown as 25 x -1 = -25.
    EXPECT_DOUBLE_EQ(some->lines[1].value[10], -25);  // column 11, in the credit account's direction

    // An unknown account is not an error: the load succeeds and accountFound tells the caller, so
    // ok() alone does not prove that there is a grid to show.
    auto none = LoadItemBalanceGrid(*db, "9999", "RMB", false);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->accountFound);
}

}  // namespace
}  // namespace qb::opening
