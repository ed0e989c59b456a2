// Opening open items into the opening balances: a foreign-currency
// customer's items converted at the opening rate, one open item's running
// balance, and rows that do not fit their account removed.
#include "tests/voucher/store_fixture.h"

#include "opening/init_open_items.h"
#include "opening/init_rebuild.h"
#include "opening/init_rows.h"

#include <gtest/gtest.h>

namespace qb::opening {
namespace {

// Fixture for posting open items into the opening balances. Account 1189 has two sub-accounts:
// 118901 keeps open items by customer, 118902 takes a plain balance. A test writes GLTrans rows
// with item(), runs a posting function and reads GLInitBal back through bal(). A balance row is
// keyed by account, class, object and currency; class 0 with object "*" stands for the account
// itself, and currency "*" for its total over the currencies.
class InitOpenItems : public test::VoucherStoreFixture {
protected:
    // INSERT OR REPLACE forces the USD rate to 7 and the account flags to known values even if the
    // new set already has such rows, while OR IGNORE keeps an existing "*" row. GLInitBal and
    // GLTrans are emptied so that the sums and counts below start from nothing.
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        for (const char* sql :
             {"INSERT OR IGNORE INTO GLCy (FCyID, FCyName) VALUES ('*', '*')",
              "INSERT OR REPLACE INTO GLCy (FCyID, FCyName, FOper, FBegRate) VALUES ('USD', 'USD', '*', 7)",
              "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, '*', '*', 1)",
              "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'C1', 'C1', 1)",
              "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup, FMutiCls, FTrans) "
              "VALUES ('1189', '1189', 1, 0, 'D', 100, 0, 1)",
              "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, FCustomer, FGroup, "
              "FMutiCls, FTrans, FForCy) VALUES ('118901', '118901', 2, 1, 'D', 1, 1, 100, 0, 1, '*')",
              "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup, FMutiCls) "
              "VALUES ('118902', '118902', 2, 1, 'D', 100, 0)",
              "DELETE FROM GLInitBal", "DELETE FROM GLTrans"})
            ASSERT_TRUE(db->exec(QString::fromUtf8(sql)).ok()) << sql;
    }
    // Adds one open-item row dated before the opening year. It gives no base amounts, so the base
    // figures of a foreign item must come from the rate. A failed insert ends just this helper;
    // the test reports it and goes on.
    void item(const QString& acct, const QString& cy, const QString& transId, int serial, double debit, double credit,
              double bal, int cls = 1, const QString& obj = "C1", const QString& cust = "C1") {
        auto r = db->exec("INSERT INTO GLTrans (FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, FCyID, FTransID, "
                          "FDate, FSerialNum, FDebit, FCredit, FBal) VALUES (?, ?, ?, ?, '*', '*', ?, ?, '2023-12-01', "
                          "?, ?, ?, ?)",
                          {acct, cls, obj, cust, cy, transId, serial, *Money::fromDouble(debit),
                           *Money::fromDouble(credit), *Money::fromDouble(bal)});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    // Returns one opening row as "base,foreign" in whole units. The four key parts name a single
    // row, so the first one found is enough. "-" tells a missing row from one that stands at
    // "0,0".
    QString bal(const QString& acct, int cls, const QString& obj, const QString& cy) {
        const InitRows rows = LoadInitRows(*db, "GLInitBal", "FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ?",
                                           {acct, cls, obj, cy})
                                  .value();
        if (rows.empty())
            return "-";
        const InitRow& r = rows.begin()->second;
        return r.v[kBal].toString(0) + "," + r.v[kBalFor].toString(0);
    }
};

TEST_F(InitOpenItems, ForeignItemsAreConvertedAndReachTheAncestors) {
    ASSERT_TRUE(RebuildInitBalances(*db));
    InitRow other;
    other.v[kBal] = Money::units(5);
    other.v[kBalFor] = Money::units(5);
    // The 5 is stored under RMB and again under "*", as each call writes the row of the key it is
    // given. The parent's total must later hold this 5 beside the open items of 118901.
    ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"118902", 0, "*", "RMB"}, other).ok());
    ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"118902", 0, "*", "*"}, other).ok());
    // T1 and T2 make 10 + 20 = 30 USD, which at the rate 7 is 210 in base money.
    item("118901", "USD", "T1", 1, 10, 0, 10);
    item("118901", "USD", "T2", 2, 20, 0, 20);
    // One open item in RMB: debit 100, then credit 30.
    item("118901", "RMB", "T3", 3, 100, 0, 100);
    item("118901", "RMB", "T3", 4, 0, 30, 0);
    // Rows that do not fit: a parent account, and an item without customer.
    item("1189", "RMB", "T9", 5, 1, 0, 1, 0, "*", "*");
    item("118901", "RMB", "T8", 6, 1, 0, 1, 1, "C1", "*");
    ui.clearRecords();
    // Taken before the call, so that the later comparison proves the wait cursor came on during
    // the posting and not earlier.
    const int hourglasses = ui.waitCursorOnCount();
    ASSERT_TRUE(PostOpenItemsToInitBalances(*db));
    // Its two passes over the six rows show as one bar under its caption.
    EXPECT_TRUE(ui.statusHistory().contains(QString::fromUtf8("处理往来业务初始数据："))) << ui.statusHistory().join('|').toStdString();
    EXPECT_EQ(ui.progressMax(), 12);
    EXPECT_FALSE(ui.progressVisible());
    EXPECT_GT(ui.waitCursorOnCount(), hourglasses);
    EXPECT_FALSE(ui.waitCursor());

    // Six rows went in and four remain: serials 5 and 6 are deleted from GLTrans itself, not
    // merely left out of the sums.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLTrans"), 4);
    EXPECT_EQ(bal("118901", 1, "C1", "USD"), "210,30");
    EXPECT_EQ(bal("118901", 1, "C1", "RMB"), "70,70");
    // The currency total joins 210 from USD and 70 from RMB; its foreign figure is expected to
    // stay 0 here.
    EXPECT_EQ(bal("118901", 1, "C1", "*"), "280,0");
    EXPECT_EQ(bal("118901", 0, "*", "*"), "280,0");
    // The parent holds its other sub-account's share too.
    EXPECT_EQ(bal("1189", 0, "*", "*"), "285,5");
    EXPECT_EQ(bal("1189", 0, "*", "USD"), "210,30");
    // The first row of the open item keeps its balance; the last is not rewritten.
    EXPECT_EQ(db->scalar("SELECT FBal FROM GLTrans WHERE FSerialNum = 3")->toMoney(), Money::units(100));
    EXPECT_EQ(db->scalar("SELECT FBal FROM GLTrans WHERE FSerialNum = 4")->toMoney(), Money());
}

// One business number of a foreign customer, opened before the year and
// moved in it; the base figures are the rows' own base amounts in cents.
TEST_F(InitOpenItems, SummingOneAccountCountsTheYearFromItsFirstPeriodAndRoundsBaseAmounts) {
    ASSERT_TRUE(RebuildInitBalances(*db));
    // Unlike item(), this sets the base amounts, kept to four decimals so that fractions of a cent
    // reach the code under test.
    auto add = [&](const char* date, int serial, double debit, double bal, double debitBase, double balBase) {
        auto r = db->exec("INSERT INTO GLTrans (FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, FCyID, FTransID, "
                          "FDate, FSerialNum, FDebit, FCredit, FBal, FDebitBase, FCreditBase, FBalBase, FQty) VALUES "
                          "('118901', 1, 'C1', 'C1', '*', '*', 'USD', 'T1', ?, ?, ?, 0, ?, ?, 0, ?, 0)",
                          {QString::fromLatin1(date), serial, *Money::fromDouble(debit), *Money::fromDouble(bal),
                           *Money::fromDouble(debitBase, 4), *Money::fromDouble(balBase, 4)});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    };
    add("2023-12-01", 1, 10, 10, 70.004, 70.004);  // before the year: balance only
    add("2024-01-05", 2, 5, 0, 35.006, 0);         // the first day of the year on: also the year's debit
    ASSERT_TRUE(SumInitTransToBalances(*db, "118901", "USD")) << ui.prompts().join("|").toStdString();

    // Shows year debit and balance in base money with cents, then both in foreign currency. bal()
    // would hide the debit and the rounding.
    auto row = [&](const QString& acct, int cls, const QString& obj, const QString& cy) {
        const InitRows rows = LoadInitRows(*db, "GLInitBal", "FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ?",
                                           {acct, cls, obj, cy})
                                  .value();
        if (rows.empty())
            return QString("-");
        const InitRow& r = rows.begin()->second;
        return QString(r.v[kDebit].toString(2) + "," + r.v[kBal].toString(2) + "," + r.v[kDebitFor].toString(0) +
                       "," + r.v[kBalFor].toString(0));
    };
    // Base debit 35.006 becomes 35.01 and the balance 70.00 + 35.01 = 105.01. Converting 5 USD at
    // the rate 7 would give 35.00, so the rows' own base amounts were used.
    EXPECT_EQ(row("118901", 1, "C1", "USD"), "35.01,105.01,5,15");
    EXPECT_EQ(row("118901", 0, "*", "USD"), "35.01,105.01,5,15");
    EXPECT_EQ(row("118901", 1, "*", "USD"), "-");  // one class: no class total
    EXPECT_EQ(row("1189", 0, "*", "USD"), "35.01,105.01,5,15");
    EXPECT_EQ(row("118901", 0, "*", "*"), "35.01,105.01,5,15");  // a "*" row without quantities takes the currency figures
    // The inner query sorts first because group_concat joins rows as they arrive. Money is stored
    // in ten-thousandths: 10 reads as 100000. The second row went in with balance 0 and now runs
    // on to 15 and 105.01; the first row's base 70.004 was rounded to 70.00.
    EXPECT_EQ(db->scalar("SELECT group_concat(FBal || '/' || FBaseCyBal, ' ') FROM (SELECT FBal, FBaseCyBal FROM "
                         "GLTrans ORDER BY FSerialNum)")
                  ->toText(),
              "100000/700000 150000/1050100");

    // Without open items the currency's rows end at zero.
    ASSERT_TRUE(db->exec("DELETE FROM GLTrans").ok());
    ASSERT_TRUE(SumInitTransToBalances(*db, "118901", "USD"));
    // The rows stay in the table at zero instead of being removed, which would read "-".
    EXPECT_EQ(row("118901", 0, "*", "USD"), "0.00,0.00,0,0");
    EXPECT_EQ(row("1189", 0, "*", "USD"), "0.00,0.00,0,0");
}

TEST_F(InitOpenItems, ACustomerOfAMultiClassAccountReachesTheClassTotal) {
    for (const char* sql : {"INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (2, '*', '*', 1)",
                            "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (2, 'D1', 'D1', 1)",
                            "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup, FMutiCls, "
                            "FCustomer, FDepartment, FTrans) VALUES ('1188', '1188', 1, 1, 'D', 100, 1, 1, 1, 1)"})
        ASSERT_TRUE(db->exec(QString::fromUtf8(sql)).ok()) << sql;
    ASSERT_TRUE(RebuildInitBalances(*db));
    // The customer stands in FCustID alone, with class 0 and object "*", so the sum has to work
    // out the class 1 row for C1 by itself.
    item("1188", "RMB", "T9", 1, 40, 0, 40, 0, "*", "C1");
    ASSERT_TRUE(SumInitTransToBalances(*db, "1188", "RMB"));
    EXPECT_EQ(bal("1188", 1, "C1", "RMB"), "40,40");
    EXPECT_EQ(bal("1188", 1, "*", "RMB"), "40,40");
    EXPECT_EQ(bal("1188", 0, "*", "RMB"), "40,40");
    // The item names no department, so class 2 gets nothing; its total row still exists and shows
    // zero.
    EXPECT_EQ(bal("1188", 2, "*", "RMB"), "0,0");
}

}  // namespace
}  // namespace qb::opening
