// Saving item lines of the item-balance dialog on a rebuilt set: direction,
// roll-up into the account and its parent, skipped lines, the key lock.
#include "tests/voucher/store_fixture.h"

#include "admin/key_lock.h"
#include "opening/init_item_balance.h"
#include "opening/init_rebuild.h"
#include "opening/init_rows.h"

#include <gtest/gtest.h>

namespace qb::opening {
namespace {

// Account 219901 is a credit account kept by class 1, and 2199 is its parent, which holds no items
// itself. C1 and C2 are detail items; CP exists but is not a detail item, so it can stand for a
// line that the save must refuse.
class InitItemBalance : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        for (const char* sql :
             {"INSERT OR IGNORE INTO GLCy (FCyID, FCyName) VALUES ('*', '*')",
              "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, '*', '*', 1)",
              "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'C1', 'C1', 1)",
              "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'C2', 'C2', 1)",
              "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'CP', 'CP', 0)",
              "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup, FMutiCls) "
              "VALUES ('2199', '2199', 1, 0, 'C', 200, 0)",
              "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, FCustomer, FGroup, "
              "FMutiCls) VALUES ('219901', '219901', 2, 1, 'C', 1, 1, 200, 0)",
              "DELETE FROM GLInitBal"})
            ASSERT_TRUE(db->exec(QString::fromUtf8(sql)).ok()) << sql;
        // The rebuild creates the zero rows of the account and its items. That is why a test that
        // saves nothing reads "0,0,0,0" and not "-".
        ASSERT_TRUE(RebuildInitBalances(*db));
    }
    // Only the amounts in the line's own currency are filled in, with the balance in the account's
    // direction. For RMB the save derives the base amounts from them.
    static ItemBalLine line(const QString& obj, double bal, double debit = 0) {
        ItemBalLine l;
        l.cls = 1;
        l.obj = obj;
        l.balFor = *Money::fromDouble(bal);
        l.debitFor = *Money::fromDouble(debit);
        return l;
    }
    // Gives debit, debitFor, bal and balFor in that order. "-" means that there is no row, which
    // is different from a row of zeros.
    QString amounts(const QString& acct, int cls, const QString& obj, const QString& cy) {
        const InitRows rows = LoadInitRows(*db, "GLInitBal", "FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ?",
                                           {acct, cls, obj, cy})
                                  .value();
        if (rows.empty())
            return "-";
        const InitRow& r = rows.begin()->second;
        return QStringLiteral("%1,%2,%3,%4")
            .arg(r.v[kDebit].toString(0), r.v[kDebitFor].toString(0), r.v[kBal].toString(0), r.v[kBalFor].toString(0));
    }
};

TEST_F(InitItemBalance, CreditAccountStoresNegatedBalancesAndRollsUp) {
    // ZZ is not in GLObj and CP is no detail item, so both are skipped while the rest is saved.
    // The account gets 100 + 50 = 150, stored as -150 because it is a credit account; the 7 and
    // the 9 reach no total.
    const ItemBalSaveResult r =
        SaveItemBalances(*db, "219901", "RMB", {line("C1", 100, 30), line("C2", 50), line("ZZ", 7), line("CP", 9)});
    ASSERT_TRUE(r.saved) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(r.skipped, QStringList({"1/ZZ", "1/CP"}));
    EXPECT_EQ(amounts("219901", 1, "C1", "RMB"), "30,30,-100,-100");
    // The all-currency row adds up base amounts only, so its foreign columns stay 0.
    EXPECT_EQ(amounts("219901", 1, "C1", "*"), "30,0,-100,0");
    EXPECT_EQ(amounts("219901", 0, "*", "RMB"), "30,30,-150,-150");
    EXPECT_EQ(amounts("219901", 0, "*", "*"), "30,0,-150,0");
    EXPECT_EQ(amounts("2199", 0, "*", "RMB"), "30,30,-150,-150");
    EXPECT_EQ(amounts("2199", 0, "*", "*"), "30,0,-150,0");

    // A second save of the account replaces, not adds.
    ASSERT_TRUE(SaveItemBalances(*db, "219901", "RMB", {line("C2", 20)}).saved);
    // C1 is not among the lines of the second save, so its row is set to zero but stays. The
    // parent follows: it holds -20, not -170.
    EXPECT_EQ(amounts("219901", 1, "C1", "RMB"), "0,0,0,0");
    EXPECT_EQ(amounts("2199", 0, "*", "RMB"), "0,0,-20,-20");
}

TEST_F(InitItemBalance, KeyLockHeldElsewhereSavesNothing) {
    // The test takes the lock itself to play the other holder, and gives it back before the checks
    // so that it is not left held for later tests.
    ASSERT_TRUE(admin::AcquireKeyLock(false));
    const ItemBalSaveResult r = SaveItemBalances(*db, "219901", "RMB", {line("C1", 100)});
    admin::ReleaseKeyLock();
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(ui.prompts().join("|"), QString::fromUtf8(admin::kKeyLockHeldText));
    EXPECT_EQ(amounts("219901", 1, "C1", "RMB"), "0,0,0,0");
}

}  // namespace
}  // namespace qb::opening
