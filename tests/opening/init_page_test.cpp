// The initial-data window's page models on a set made by CreateAccountSet:
// hidden columns by page and period, the grid rows with their locks and
// marks, the trial-balance page and the status line.
#include "tests/voucher/store_fixture.h"

#include "opening/init_page.h"
#include "opening/init_rows.h"

#include <gtest/gtest.h>

namespace qb::opening {
namespace {

// Converts the UTF-8 literals with Chinese names and messages, for SQL as well as for comparisons.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

using M = InitCellMark;
using K = InitPageKind;

// Fixture for the page models. A test adds accounts with account(), stores their opening figures
// with typed(), builds a page with RefreshInitPage and looks at its columns, status or rows. Page
// rows and columns are numbered from 1, while the arrays for text, locks and marks start at 0, so
// text[8] is column 9, the base balance.
class InitPageTest : public test::VoucherStoreFixture {
protected:
    // Emptying GLInitBal leaves the set's accounts in place but without opening rows, so balances
    // come from what a test stores.
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        for (const char* sql : {"INSERT OR IGNORE INTO GLCy (FCyID, FCyName) VALUES ('*', '*')",
                                "INSERT OR IGNORE INTO GLCy (FCyID, FCyName, FBegRate) VALUES ('USD', 'USD', 7)",
                                "DELETE FROM GLInitBal"})
            ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
    }
    // The level follows the code length: "1196" is level 1, "119601" level 2. FDetail goes in as 1
    // even for an account that has others below it. Class 1 also sets the customer flag; class 0
    // leaves FClsID null. Quantities are off, so a test that needs them must update the account
    // afterwards.
    void account(const QString& code, const char* dc, int group = 100, int cls = 0, bool trans = false) {
        auto r = db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup, FQtyAux, "
                          "FMutiCls, FClsID, FCustomer, FTrans) VALUES (?, ?, ?, 1, ?, ?, 0, 0, ?, ?, ?)",
                          {code, QString(u("名") + code), code.size() <= 4 ? 1 : 2, u(dc), group,
                           cls > 0 ? Value(cls) : Value::null(), cls == 1, trans});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    // Stores the account's own row (class 0, object "*") in one currency. An empty list still
    // stores a row, for tests that need the row but no figures. Nothing is added to the parent
    // account here; a test that wants a parent figure stores it too.
    void typed(const QString& acct, const QString& cy, std::initializer_list<std::pair<InitColumn, double>> values) {
        InitRow row;
        for (const auto& [c, v] : values)
            row.v[c] = *Money::fromDouble(v);
        ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {acct, 0, "*", cy}, row).ok());
    }
    // Searches the row keys and then loads just the row found, passing its number counted from 1.
    // The first row of the account wins. A missing account fails the test without stopping it and
    // yields an empty row.
    InitGridRow rowOf(const InitPage& page, const QString& acct) {
        for (int r = 1; r <= int(page.rows.size()); ++r)
            if (page.rows[size_t(r - 1)].key.acct == acct)
                return page.loadRows(r, 1).at(0);
        ADD_FAILURE() << "no row " << acct.toStdString();
        return {};
    }
    // Lists the numbers of the columns that are not hidden, in order, such as "1,2,7,9,12".
    static QString visible(const InitPage& page) {
        QStringList shown;
        for (int c = 1; c <= kInitGridCols; ++c)
            if (!page.columns[size_t(c - 1)].hidden)
                shown << QString::number(c);
        return shown.join(',');
    }
};

struct HiddenCase {
    const char* name;
    K kind;
    int period;
    // Expected result of visible(), so the numbers must be ascending and without blanks.
    const char* shown;
};

class InitPageColumns : public InitPageTest, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(InitPageColumns, ShowTheColumnsOfThePageAndPeriod) {
    const HiddenCase& c = GetParam();
    // The period must be set before the page is built, because the choice of columns depends on
    // it.
    setPref("FCurrPeriod", c.period);
    // Currency and account are filled in for each kind, so that one request form serves the
    // foreign and inventory pages as well as those that need neither.
    const InitPage page = RefreshInitPage(*db, {c.kind, "USD", "1405"});
    EXPECT_EQ(visible(page), QString::fromLatin1(c.shown)) << c.name;
}

// In period 1 the base page shows code, name, direction, base balance and the item mark; from a
// later period columns 4, 6 and 11 join them. The foreign page then shows all twelve. The lambda
// turns the case name into the test name, so the names must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Pages, InitPageColumns,
    ::testing::Values(HiddenCase{"base_p1", K::Base, 1, "1,2,7,9,12"},
                      HiddenCase{"base_later", K::Base, 4, "1,2,4,6,7,9,11,12"},
                      HiddenCase{"foreign_p1", K::Foreign, 1, "1,2,7,8,9,12"},
                      HiddenCase{"foreign_later", K::Foreign, 4, "1,2,3,4,5,6,7,8,9,10,11,12"},
                      HiddenCase{"combined_later", K::Combined, 4, "1,2,4,6,7,9,11,12"},
                      HiddenCase{"summary_p1", K::ItemSummary, 1, "1,2,7,8,9,12"},
                      HiddenCase{"summary_later", K::ItemSummary, 4, "1,2,4,6,7,9,12"},
                      HiddenCase{"trial_p1", K::TrialBalance, 1, "1,2,8,9"},
                      HiddenCase{"trial_later", K::TrialBalance, 4, "1,2,3,4,5,6,8,9"},
                      HiddenCase{"quantity_later", K::Quantity, 4, "1,2,3,4,5,6,7,8,9,12"},
                      HiddenCase{"inventory_p1", K::Inventory, 1, "1,2,8,9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InitPageTest, RowsShowCreditBalancesInTheirDirectionAndLockDerivedRows) {
    account("2196", "C", 200);
    account("219601", "C", 200);
    account("1196", "D");
    account("119601", "D");
    // Credit balances are stored negative. The parent gets the same -500 by hand, as nothing here
    // rolls the child's figure up.
    typed("219601", "RMB", {{kBal, -500}});
    typed("2196", "RMB", {{kBal, -500}});
    typed("119601", "RMB", {{kBal, 0}});
    // No currency is requested; the page is expected to settle on RMB, the currency the rows above
    // were stored in.
    const InitPage page = RefreshInitPage(*db, {K::Base});
    ASSERT_EQ(page.cy, "RMB");

    const InitGridRow child = rowOf(page, "219601");
    // -500 on a credit account shows as 500 with the credit sign in column 7, so the minus never
    // reaches the user.
    EXPECT_EQ(child.text[8], "500");
    EXPECT_EQ(child.text[6], u("贷"));
    EXPECT_TRUE(child.creditDirection);
    EXPECT_EQ(child.text[1], u("  名219601"));  // two blanks per level below the first
    EXPECT_FALSE(child.locked[8]);
    EXPECT_EQ(child.mark[8], M::Plain);
    // A single blank, not an empty text, stands in the item column of an account without items.
    EXPECT_EQ(child.text[11], " ");
    EXPECT_TRUE(child.locked[11]);
    EXPECT_EQ(child.mark[11], M::Derived);
    EXPECT_EQ(rowOf(page, "119601").text[8], "");  // zero shows empty

    const InitGridRow parent = rowOf(page, "2196");
    // The parent's balance is derived from 219601 and so may not be typed, although the same cell
    // of the child is open.
    EXPECT_TRUE(parent.locked[8]);
    EXPECT_EQ(parent.mark[8], M::Derived);

    // Every row of the combined page is read-only.
    typed("219601", "*", {{kBal, -500}});
    const InitPage combined = RefreshInitPage(*db, {K::Combined});
    const InitGridRow c = rowOf(combined, "219601");
    for (int col = 3; col <= 11; ++col)
        EXPECT_TRUE(c.locked[size_t(col - 1)]) << col;
    EXPECT_EQ(c.mark[8], M::Derived);

    // A request past the last row fills nothing.
    EXPECT_TRUE(page.loadRows(int(page.rows.size()) + 1, 10).empty());
    // A request longer than the page is cut to the rows there are.
    EXPECT_EQ(int(page.loadRows(1, 1000).size()), int(page.rows.size()));
}

// The balance cell of a detail open-item account is locked: with items it
// is the green open-item cell, without items it is painted as a derived
// cell (it still leads to the open items, the only road to that balance).
TEST_F(InitPageTest, OpenItemAccountsLeadToTheirOpenItemsOrItemBalances) {
    account("1196", "D", 100, 0, true);  // open items, no items
    account("1197", "D", 100, 1, true);  // open items by customer
    // Rows without figures are enough here, since locks and marks follow the account's settings
    // and not its amounts.
    typed("1196", "RMB", {});
    typed("1197", "RMB", {});
    const InitPage page = RefreshInitPage(*db, {K::Base});
    const InitGridRow plain = rowOf(page, "1196");
    EXPECT_TRUE(plain.locked[8]);
    EXPECT_EQ(plain.mark[8], M::OpenItemsNoItems);
    EXPECT_EQ(plain.text[11], " ");
    // Index 3 is column 4: open items govern the balance alone, so an account without items leaves
    // this cell open for typing.
    EXPECT_FALSE(plain.locked[3]);  // its other figures are typed
    const InitGridRow items = rowOf(page, "1197");
    EXPECT_EQ(items.text[11], u("√"));
    EXPECT_EQ(items.mark[8], M::OpenItems);
    EXPECT_TRUE(items.locked[8]);
    EXPECT_EQ(items.mark[3], M::Derived);
    EXPECT_TRUE(items.locked[3]);  // an account with items takes its figures from the item dialog

    // On a foreign page the foreign balance (column 8) is the open-item cell.
    typed("1196", "USD", {});
    typed("1197", "USD", {});
    const InitPage usd = RefreshInitPage(*db, {K::Foreign, "USD"});
    const InitGridRow f = rowOf(usd, "1196");
    EXPECT_EQ(f.mark[7], M::OpenItemsNoItems);
    // The base balance in column 9 stays open on the foreign page; the link to the open items has
    // moved to column 8.
    EXPECT_FALSE(f.locked[8]);
    EXPECT_EQ(rowOf(usd, "1197").mark[7], M::OpenItems);
    EXPECT_EQ(usd.status, u("汇率：7"));

    // The balance cell is the row's only green cell.
    for (int c = 0; c < kInitGridCols; ++c)
        EXPECT_EQ(items.mark[size_t(c)] == M::OpenItems, c == 8) << c;
}

TEST_F(InitPageTest, LaterPeriodsLockYearToDateOutsideProfitAndLossAndUpgradedSetsLockAll) {
    setPref("FCurrPeriod", 4);
    account("1196", "D", 100);
    // Group 501 makes this a profit and loss account, whose year-to-date figure in column 11 stays
    // open from a later period on; group 100 does not.
    account("5196", "C", 501);
    typed("1196", "RMB", {});
    typed("5196", "RMB", {});
    InitPage page = RefreshInitPage(*db, {K::Base});
    InitGridRow asset = rowOf(page, "1196");
    EXPECT_TRUE(asset.locked[10]);
    EXPECT_EQ(asset.mark[10], M::NotProfitAndLoss);
    EXPECT_FALSE(asset.locked[3]);
    EXPECT_FALSE(rowOf(page, "5196").locked[10]);

    setPref("FUpgrade", 1);
    // The page is built again after the setting changes, and the row is loaded again from the new
    // page.
    page = RefreshInitPage(*db, {K::Base});
    asset = rowOf(page, "1196");
    for (int col = 3; col <= 11; ++col)
        EXPECT_TRUE(asset.locked[size_t(col - 1)]) << col;
    // Lock and mark are separate answers: column 4 is locked by the upgrade but keeps the mark of
    // a cell that could be typed.
    EXPECT_EQ(asset.mark[3], M::Plain);  // the colours still follow the rules
}

TEST_F(InitPageTest, QuantityPageTakesOnlyQuantities) {
    account("1196", "D");
    // account() writes FQtyAux as 0, so quantities are switched on afterwards.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FQtyAux = 1 WHERE FAcctID = '1196'").ok());
    InitRow row;
    row.qty = true;
    // In a row flagged with qty the foreign balance field carries the quantity, which appears in
    // column 8.
    row.v[kBalFor] = Money::units(3);
    ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"1196", 0, "*", "*"}, row).ok());
    typed("1001", "*", {});  // no quantities: not on the page
    const InitPage page = RefreshInitPage(*db, {K::Quantity});
    ASSERT_EQ(page.rows.size(), 1u);
    const InitGridRow g = page.loadRows(1, 1).at(0);
    EXPECT_EQ(g.text[7], "3");
    // Columns 3, 5 and 8 take quantities. Their neighbours 4, 6 and 9 stay locked.
    for (int col : {3, 5, 8})
        EXPECT_FALSE(g.locked[size_t(col - 1)]) << col;
    for (int col : {4, 6, 9})
        EXPECT_TRUE(g.locked[size_t(col - 1)]) << col;
    EXPECT_EQ(page.columns[2].kind, InitPageColumn::Quantity);
    EXPECT_EQ(page.columns[3].minimum, 0);
}

struct TrialCase {
    const char* name;
    // Both are given as positive sizes; the test negates the credit side before storing it.
    double debitBal, creditBal;  // openings of a debit and a credit first-level account
    // Stored as debit and as credit of the same account, so its net effect on the balance is nil.
    double yearOnly;             // a movement that changes only the year opening
    bool balanced;
};

class InitTrialBalance : public InitPageTest, public ::testing::WithParamInterface<TrialCase> {};

TEST_P(InitTrialBalance, ComparesDebitsAndOpeningsWithinAHalfCent) {
    const TrialCase& c = GetParam();
    account("1196", "D", 100);
    account("2196", "C", 200);
    account("6196", "D", 600);  // listed, never counted
    // The trial balance works on the "*" currency rows, so the figures are stored there.
    typed("1196", "*", {{kBal, c.debitBal}, {kDebit, c.yearOnly}, {kCredit, c.yearOnly}});
    typed("2196", "*", {{kBal, -c.creditBal}});
    // Counting this 12345 would break the balance in the cases expected to balance, which shows
    // that group 600 stays out of the totals.
    typed("6196", "*", {{kBal, 12345}});
    const InitPage page = RefreshInitPage(*db, {K::TrialBalance});
    EXPECT_EQ(page.totals.balanced, c.balanced) << c.name;
    EXPECT_EQ(page.status, c.balanced ? u("试算表已平衡。") : u("试算表不平衡！")) << c.name;
    EXPECT_EQ(page.statusAlarm, !c.balanced);
    // Both sides pass through the same conversion, so 1000.005 compares equal: the total keeps its
    // half cent and is not rounded.
    EXPECT_EQ(page.totals.openDebit, *Money::fromDouble(c.debitBal));
    EXPECT_EQ(page.totals.openCredit, *Money::fromDouble(c.creditBal));
    bool listed = false;
    for (const InitPageRow& r : page.rows)
        listed = listed || r.key.acct == "6196";
    EXPECT_TRUE(listed);
    EXPECT_EQ(page.rowCount(), int(page.rows.size()) + 1);  // and the totals row
}

// The limit includes its end: a difference of 0.005 still balances, 0.01 does not. Equal movements
// of 30 on both sides leave the result alone.
INSTANTIATE_TEST_SUITE_P(
    Totals, InitTrialBalance,
    ::testing::Values(TrialCase{"equal", 1000, 1000, 0, true},
                      TrialCase{"half_cent_apart", 1000.005, 1000, 0, true},
                      TrialCase{"one_cent_apart", 1000.01, 1000, 0, false},
                      TrialCase{"year_opening_only", 1000, 1000, 30, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InitPageTest, DisagreeingClassTotalsWarnAfterTheRate) {
    for (const char* sql :
         {"INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup, FMutiCls, FCustomer, "
          "FDepartment) VALUES ('1198', '多', 1, 1, 'D', 100, 1, 1, 1)"})
        ASSERT_TRUE(db->exec(u(sql)).ok());
    InitRow one, two;
    one.v[kBal] = Money::units(10);
    two.v[kBal] = Money::units(20);
    // The account and class 1 hold 10, class 2 holds 20. Class totals of one account must agree,
    // because each class splits the same balance. The rows lie under "*", yet the warning also
    // appears on the USD page.
    ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"1198", 0, "*", "*"}, one).ok());
    ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"1198", 1, "*", "*"}, one).ok());
    ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"1198", 2, "*", "*"}, two).ok());
    const InitPage page = RefreshInitPage(*db, {K::Foreign, "USD"});
    // The rate comes first and the warning follows after a full-width semicolon. The alarm flag is
    // set by the warning, as a rate alone is no alarm.
    EXPECT_EQ(page.status, u("汇率：7；科目1198下设的核算项目数据不平衡！"));
    EXPECT_TRUE(page.statusAlarm);
    // Not computed on the trial-balance page.
    EXPECT_FALSE(RefreshInitPage(*db, {K::TrialBalance}).status.contains(u("下设的核算项目")));
}

TEST_F(InitPageTest, RangeLimitsTheRowsAndAnInventoryPageListsItsItems) {
    account("1196", "D");
    account("1197", "D");
    typed("1196", "RMB", {});
    typed("1197", "RMB", {});
    InitPageRequest r{K::Base};
    // The upper end of the range is left open. Codes are compared as text.
    r.fromAcct = "1197";
    const InitPage page = RefreshInitPage(*db, r);
    for (const InitPageRow& row : page.rows)
        EXPECT_GE(row.key.acct, QString("1197"));

    account("1496", "D");
    account("149601", "D");
    account("149602", "D");
    for (const char* sql : {"INSERT INTO ICItem (FItemID, FItemName, FAcctID) VALUES ('B', 'B', '149602')",
                            "INSERT INTO ICItem (FItemID, FItemName, FAcctID) VALUES ('A', 'A', '149601')",
                            "INSERT INTO ICItem (FItemID, FItemName, FAcctID) VALUES ('C', 'C', '1001')"})
        ASSERT_TRUE(db->exec(u(sql)).ok());
    // A parent account gathers the items of its sub-accounts, in code order although B was
    // inserted before A. C belongs to 1001 and stays out.
    EXPECT_EQ(RefreshInitPage(*db, {K::Inventory, {}, "1496"}).items, QStringList({"A", "B"}));
    EXPECT_EQ(RefreshInitPage(*db, {K::Inventory, {}, "149602"}).items, QStringList({"B"}));
}

TEST_F(InitPageTest, QuantityPageWarnsWhenClassQuantitiesDisagree) {
    ASSERT_TRUE(db->exec(u("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup, FMutiCls, "
                           "FCustomer, FDepartment, FQtyAux) VALUES ('1198', '多', 1, 1, 'D', 100, 1, 1, 1, 1)"))
                    .ok());
    InitRow one, two;
    one.qty = two.qty = true;
    one.v[kBalFor] = Money::units(3);
    two.v[kBalFor] = Money::units(4);
    ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"1198", 0, "*", "*"}, one).ok());
    ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"1198", 1, "*", "*"}, one).ok());
    ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"1198", 2, "*", "*"}, one).ok());
    // With 3 in all three rows there is nothing to say, and unlike the foreign page this one shows
    // no rate.
    EXPECT_EQ(RefreshInitPage(*db, {K::Quantity}).status, QString());
    // Storing under the same key replaces the row: class 2 now holds 4 against 3.
    ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"1198", 2, "*", "*"}, two).ok());
    const InitPage page = RefreshInitPage(*db, {K::Quantity});
    EXPECT_EQ(page.status, u("科目1198下设的核算项目数据不平衡！"));
    EXPECT_TRUE(page.statusAlarm);
}

}  // namespace
}  // namespace qb::opening
