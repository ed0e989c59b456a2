// The inventory roll-up on a set made by CreateAccountSet: all-locations
// rows and the inventory account's opening row from the location rows, rows
// of vanished items and locations, upgraded sets, a failure at any step, and
// the negative-stock flags.
#include "tests/voucher/store_fixture.h"

#include "opening/init_inventory.h"
#include "opening/init_rows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::opening {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Each test starts from two items of account 1496, locations 1 and 2, and FICInitChanged set to 1.
// The rows are deliberately out of step: the all-locations row and the account's opening rows
// disagree with the location rows, so a roll-up that does nothing, or adds to what it finds, gives
// wrong figures.
class InitInventory : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        for (const char* sql :
             {"DELETE FROM GLInitBal",
              "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup, FQtyAux, FMutiCls, "
              "FInventory) VALUES ('1496', 'stock', 1, 1, 'D', 100, 0, 0, 1)",
              "INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES ('I1', 'I1', '1496', 0)",
              "INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES ('I2', 'I2', '1496', 2)",
              "INSERT INTO ICStock (FStockID, FStockName) VALUES (1, 'A')",
              "INSERT INTO ICStock (FStockID, FStockName) VALUES (2, 'B')", "UPDATE GLPref SET FICInitChanged = 1"})
            ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
        // I1 adds up to quantity 2 + 3 = 5, balance 20 + 35 = 55, debit 5 and credit 4; I2 brings
        // a balance of 7.5. The sums expected in the tests derive from these rows, so a change
        // here moves them too.
        location(1, "I1", 2, 20, 1, 5, 0, 0);
        location(2, "I1", 3, 35, 0, 0, 1, 4);
        location(1, "I2", 1, 7.5, 0, 0, 0, 0);
        // A stale all-locations row and stale figures typed into the account.
        location(0, "I1", 99, 999, 0, 0, 0, 0);
        InitRow stale;
        stale.v[kBal] = Money::units(1234);
        ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"1496", 0, "*", "RMB"}, stale).ok());
        ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"1496", 0, "*", "USD"}, stale).ok());
    }
    // Money goes in as its raw integer, quantities as doubles. The default ident is a single
    // blank, not an empty string, and allLocations looks for exactly that blank.
    void location(int stock, const char* item, double qty, double bal, double receive, double debit, double send,
                  double credit, const char* ident = " ") {
        auto r = db->exec("INSERT OR REPLACE INTO ICInitData (FStockID, FItemID, FIdent, FBegQty, FBegBal, FReceive, "
                          "FDebit, FSend, FCredit) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          {stock, u(item), u(ident), qty, *Money::fromDouble(bal), receive, *Money::fromDouble(debit),
                           send, *Money::fromDouble(credit)});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    QString allLocations(const char* item) {
        // SQLite turns the columns into text as stored: quantities are reals and read "5.0", money
        // is an integer with four implied decimals, so 55 reads "550000". A missing row gives an
        // empty string.
        auto v = db->scalar("SELECT FBegQty || '/' || FBegBal || '/' || FReceive || '/' || FDebit || '/' || FSend || '/' "
                            "|| FCredit FROM ICInitData WHERE FStockID = 0 AND FItemID = ? AND FIdent = ' '",
                            {u(item)});
        return v ? v->toText() : QString();
    }
    QString accountRows() {
        auto rows = LoadInitRows(*db, "GLInitBal", "FAcctID = '1496'");
        QStringList out;
        // One entry for each currency row of the account, so a foreign row that outlives the
        // roll-up shows up as a second entry and fails the comparison.
        for (const auto& [k, row] : *rows)
            out << k.cy + ':' + row.v[kDebit].toString(2) + ',' + row.v[kCredit].toString(2) + ',' +
                       row.v[kBal].toString(2);
        return out.join(' ');
    }
    // Everything the roll-up may write.
    QString snapshot() {
        // The ordered subqueries fix the order in which group_concat sees the rows, so two
        // snapshots of the same data compare equal even if rows were deleted and inserted again in
        // between.
        return db->scalar("SELECT (SELECT group_concat(FStockID || FItemID || FIdent || FBegQty || FBegBal, ';') FROM "
                          "(SELECT * FROM ICInitData ORDER BY 1, 2, 3)) || '|' || (SELECT group_concat(FAcctID || "
                          "FCyID || FBal, ';') FROM (SELECT * FROM GLInitBal ORDER BY 1, 4)) || '|' || "
                          "(SELECT FICInitChanged FROM GLPref)")
            ->toText();
    }
    bool flagged() { return db->scalar("SELECT FICInitChanged FROM GLPref")->toBool(); }
};

TEST_F(InitInventory, SumsTheLocationsIntoTheAllLocationsRowsAndTheAccount) {
    // I2 becomes 1 + 2 = 3 in quantity and 7.5 + 15 = 22.5 in balance, stored as 225000. The
    // account then holds 55 + 22.5 = 77.50.
    location(1, "I2", 2, 15, 0, 0, 0, 0, "B7");  // a batch row counts with its item
    ASSERT_TRUE(SumInitInventoryToBalances(*db)) << ui.prompts().join('|').toStdString();
    EXPECT_EQ(allLocations("I1"), "5.0/550000/1.0/50000/1.0/40000");
    EXPECT_EQ(allLocations("I2"), "3.0/225000/0.0/0/0.0/0");
    // The stale base figure and the foreign row go: only the items' sums.
    EXPECT_EQ(accountRows(), "RMB:5.00,4.00,77.50");
    EXPECT_FALSE(flagged());
    // One row for each item: batch B7 is summed into I2's row and gets no all-locations row of its
    // own.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ICInitData WHERE FStockID = 0"), 2);
}

TEST_F(InitInventory, RowsOfDeletedItemsAndLocationsGo) {
    location(3, "I1", 1, 1, 0, 0, 0, 0);  // location 3 does not exist
    location(1, "GONE", 1, 1, 0, 0, 0, 0);
    // I2's location row from SetUp is now an orphan. Its 7.5 must leave the account as well, which
    // leaves I1's 55.00.
    ASSERT_TRUE(db->exec("DELETE FROM ICItem WHERE FItemID = 'I2'").ok());
    ASSERT_TRUE(SumInitInventoryToBalances(*db));
    EXPECT_EQ(db->scalar("SELECT group_concat(FStockID || FItemID, ',') FROM (SELECT * FROM ICInitData ORDER BY 1, 2)")
                  ->toText(),
              "0I1,1I1,2I1");
    EXPECT_EQ(accountRows(), "RMB:5.00,4.00,55.00");
}

TEST_F(InitInventory, AnUpgradedSetKeepsEverything) {
    setPref("FUpgrade", 1);
    const QString before = snapshot();
    // The call reports success yet writes nothing: even the stale figures from SetUp and the
    // changed flag stay.
    EXPECT_TRUE(SumInitInventoryToBalances(*db));
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(flagged());
}

TEST_F(InitInventory, AFailureAtAnyStepLeavesEveryTableAsItWas) {
    const QString before = snapshot();
    bool done = false;
    // The injected failure moves one step further on each pass until a run gets through without
    // meeting it. The limit of 200 only keeps the loop finite; if it is reached without a success,
    // the check on done after the loop fails.
    for (int step = 1; step < 200 && !done; ++step) {
        ui.clearRecords();
        db->injectFailure(SQLITE_FULL, step);
        done = SumInitInventoryToBalances(*db);
        // Disarmed before the snapshot, whose own query could otherwise run into the failure.
        db->injectFailure(0);
        if (!done) {
            ASSERT_EQ(snapshot(), before) << "step " << step;
            ASSERT_EQ(ui.boxes().size(), 1u) << "step " << step;
        }
    }
    EXPECT_TRUE(done);
    EXPECT_FALSE(flagged());
}

TEST_F(InitInventory, NegativeStockFlagsAreTheBitsOfFNegCheck) {
    struct Case {
        Value flags;
        const char* set;  // the bits 0..5 that answer true
    };
    // Bit n has the value 2^n: 1 | 8 sets bits 0 and 3, hence "03", and 32 is bit 5 alone. A null
    // preference answers false for each bit. The bits are tried in ascending order, so the digits
    // come out sorted.
    for (const Case& c : {Case{Value::null(), ""}, Case{1 | 8, "03"}, Case{32, "5"}, Case{2 | 32, "15"}}) {
        setPref("FNegCheck", c.flags);
        QString set;
        for (int bit = 0; bit <= 5; ++bit)
            if (NegCheckBitSet(*db, bit))
                set += QString::number(bit);
        EXPECT_EQ(set, u(c.set)) << c.flags.toText().toStdString();
    }
}

}  // namespace
}  // namespace qb::opening
