// Rebuilding the opening balances on a set made by CreateAccountSet: the
// worked example of a customer account, a narrowed currency, a second run
// that changes nothing, and the re-keying of an older set's table.
#include "tests/voucher/store_fixture.h"

#include "db/upgrade/schema_additions.h"
#include "opening/init_rebuild.h"
#include "opening/init_rows.h"

#include <gtest/gtest.h>

namespace qb::opening {
namespace {

// Runs start from an empty GLInitBal, whose rows are keyed by account, class, item and currency. A
// test enters single figures with typed(), runs RebuildInitBalances and compares whole rows as
// text through row().
class InitRebuild : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        for (const char* sql : {"INSERT OR IGNORE INTO GLCy (FCyID, FCyName, FBegRate) VALUES ('USD', 'USD', 7)",
                                "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, '*', '*', 1)",
                                "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'C1', 'C1', 1)",
                                "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'C2', 'C2', 1)",
                                "DELETE FROM GLInitBal"})
            ASSERT_TRUE(db->exec(QString::fromUtf8(sql)).ok()) << sql;
    }
    // A first-level account and its one detail sub-account.
    void account(const QString& code, int cls, const QString& forCy = {}, bool qty = false, int group = 100) {
        // The level follows from the code length: 1199 gives 1 and 119901 gives 2. Class 0 and an
        // empty currency are stored as NULL, and only class 1 marks the account as one with
        // customers.
        auto r = db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, FCustomer, "
                          "FGroup, FQtyAux, FMutiCls, FForCy) VALUES (?, ?, ?, 1, 0, ?, ?, ?, ?, 0, ?)",
                          {code, code, code.size() <= 4 ? 1 : 2, cls > 0 ? Value(cls) : Value::null(), cls == 1,
                           group, qty, forCy.isEmpty() ? Value::null() : Value(forCy)});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    // Changes one column of a row and keeps the others: the row is read first, or started blank if
    // missing, and then stored whole. Several calls on the same key therefore build up one row.
    void typed(const QString& acct, int cls, const QString& obj, const QString& cy, InitColumn c, double v) {
        const InitRows rows = LoadInitRows(*db, "GLInitBal", "FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ?",
                                           {acct, cls, obj, cy})
                                  .value();
        InitRow row = rows.empty() ? InitRow{} : rows.begin()->second;
        row.v[c] = *Money::fromDouble(v);
        ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {acct, cls, obj, cy}, row).ok());
    }
    // The row as "debit,debitFor,credit,creditFor,bal,balFor,fcyYtd,ytd"; "-" when missing.
    QString row(const QString& acct, int cls, const QString& obj, const QString& cy) {
        const InitRows rows = LoadInitRows(*db, "GLInitBal", "FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ?",
                                           {acct, cls, obj, cy})
                                  .value();
        if (rows.empty())
            return "-";
        QStringList s;
        // Amounts are rounded to whole units, so 12.5 reads as 13; figures that differ only in
        // decimals can look equal here.
        for (const Money& m : rows.begin()->second.v)
            s << m.toString(0);
        return s.join(',');
    }
    // Writes the whole table with four decimals and the FQty value, so that comparing two dumps
    // also shows rows added or lost and changes too small for row().
    QString dump() {
        QStringList lines;
        const InitRows rows = LoadInitRows(*db, "GLInitBal").value();
        for (const auto& [k, r] : rows) {
            QStringList s{k.acct, QString::number(k.cls), k.obj, k.cy, QString::number(r.qty)};
            for (const Money& m : r.v)
                s << m.toString(4);
            lines << s.join(',');
        }
        return lines.join('\n');
    }
};

TEST_F(InitRebuild, CustomerAccountGivesExactlyTheWorkedRows) {
    account("1199", 0);
    account("119901", 1);
    // Only base-currency columns of the detail rows are typed; the matching foreign columns and
    // all total rows must come from the run.
    typed("119901", 1, "C1", "RMB", kDebit, 30);
    typed("119901", 1, "C1", "RMB", kBal, 100);
    typed("119901", 1, "C2", "RMB", kBal, 50);
    ASSERT_TRUE(RebuildInitBalances(*db)) << ui.prompts().join("|").toStdString();

    // In the RMB row the run copies each base amount into its foreign column, 30 to 30 and 100 to
    // 100. The '*' row below keeps those columns at 0.
    EXPECT_EQ(row("119901", 1, "C1", "RMB"), "30,30,0,0,100,100,0,0");
    EXPECT_EQ(row("119901", 1, "C1", "*"), "30,0,0,0,100,0,0,0");
    EXPECT_EQ(row("119901", 1, "C2", "RMB"), "0,0,0,0,50,50,0,0");
    EXPECT_EQ(row("119901", 1, "C2", "*"), "0,0,0,0,50,0,0,0");
    EXPECT_EQ(row("119901", 1, "*", "RMB"), "-");  // one class: no class total
    // The account's own row has class 0 and item '*' and sums its items: 100 + 50 = 150, with the
    // debit of 30 coming from C1 alone.
    EXPECT_EQ(row("119901", 0, "*", "RMB"), "30,30,0,0,150,150,0,0");
    EXPECT_EQ(row("119901", 0, "*", "*"), "30,0,0,0,150,0,0,0");
    EXPECT_EQ(row("1199", 0, "*", "RMB"), row("119901", 0, "*", "RMB"));
    EXPECT_EQ(row("1199", 0, "*", "*"), row("119901", 0, "*", "*"));
    EXPECT_EQ(row("1199", 1, "C1", "RMB"), "-");  // parents carry no item rows
    // Every other row of the chart exists with zero amounts.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLInitBal WHERE FAcctID NOT LIKE '1199%' AND "
                    "(FDebit <> 0 OR FDebitFor <> 0 OR FCredit <> 0 OR FCreditFor <> 0 OR FBal <> 0 OR "
                    "FBalFor <> 0 OR FFcyYTD <> 0 OR FYTD <> 0)"),
              0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLInitBal WHERE FAcctID = '1001' AND FClsID = 0 AND FCyID IN ('RMB', '*')"),
              2);
    // A successful run leaves the changed flag cleared.
    EXPECT_FALSE(db->scalar("SELECT FInitChanged FROM GLPref")->toBool());

    // A second run changes nothing.
    const QString first = dump();
    // The total rows made by the first run must not be taken as input, or the 150 of the account
    // would grow with each run.
    ASSERT_TRUE(RebuildInitBalances(*db));
    EXPECT_EQ(dump(), first);
}

TEST_F(InitRebuild, NarrowedCurrencyDropsTheOtherRows) {
    account("1198", 0, "*");
    typed("1198", 0, "*", "RMB", kBal, 10);
    typed("1198", 0, "*", "USD", kBal, 70);
    typed("1198", 0, "*", "USD", kBalFor, 10);
    typed("1198", 0, "*", "USD", kFcyYTD, 3);
    ASSERT_TRUE(RebuildInitBalances(*db));
    // The base amounts add up to 10 + 70 = 80. The 10 dollars are not carried into the
    // all-currency row, but the 3 in the year-to-date foreign column is.
    EXPECT_EQ(row("1198", 0, "*", "*"), "0,0,0,0,80,0,3,0");

    // With the account limited to USD, the next run deletes its RMB row, and the 10 stored there
    // leaves the total, which falls from 80 to 70.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = 'USD' WHERE FAcctID = '1198'").ok());
    ASSERT_TRUE(RebuildInitBalances(*db));
    EXPECT_EQ(row("1198", 0, "*", "RMB"), "-");
    EXPECT_EQ(row("1198", 0, "*", "USD"), "0,0,0,0,70,10,3,0");
    EXPECT_EQ(row("1198", 0, "*", "*"), "0,0,0,0,70,0,3,0");
}

TEST_F(InitRebuild, QuantityAccountKeepsItsQuantitiesInTheTotalRow) {
    account("1197", 0, {}, true);
    typed("1197", 0, "*", "RMB", kBal, 500);
    // For an account with quantities this cell is an input: it holds the quantity, so the run must
    // keep it instead of clearing it as it does for 1198.
    typed("1197", 0, "*", "*", kBalFor, 25);
    typed("1197", 0, "*", "*", kBal, 999);  // not a typed figure: recomputed
    ASSERT_TRUE(RebuildInitBalances(*db));
    // The 500 of the RMB row replaces the typed 999, and the quantity 25 stays.
    EXPECT_EQ(row("1197", 0, "*", "*"), "0,0,0,0,500,25,0,0");
    // The query returns the value of FQty in the total row, not a number of rows.
    EXPECT_EQ(count("SELECT FQty FROM GLInitBal WHERE FAcctID = '1197' AND FCyID = '*'"), 1);
}

// The item-hierarchy view: a parent item holds its detail items' sums, its
// own figures count for nothing.
TEST_F(InitRebuild, ParentItemsSumTheirDetailItemsInTheHierarchyView) {
    // FDetail 0 makes CP a parent item, and the update below hangs C1 and C2 under it.
    ASSERT_TRUE(db->exec("INSERT INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'CP', 'CP', 0)").ok());
    ASSERT_TRUE(db->exec("UPDATE GLObj SET FParentID = 'CP' WHERE FClsID = 1 AND FObjID IN ('C1', 'C2')").ok());
    account("1199", 0);
    account("119901", 1);
    typed("119901", 1, "C1", "RMB", kBal, 100);
    typed("119901", 1, "C2", "RMB", kBal, 50);
    // A figure typed on the parent itself, which must reach neither the account nor the hierarchy.
    // The run zeroes it, and the account shows 150, not 1149.
    typed("119901", 1, "CP", "RMB", kBal, 999);
    ASSERT_TRUE(RebuildInitBalances(*db));
    EXPECT_EQ(row("119901", 1, "CP", "RMB"), "0,0,0,0,0,0,0,0");
    EXPECT_EQ(row("119901", 0, "*", "RMB"), "0,0,0,0,150,150,0,0");
    // The sum of the children, 100 + 50, is kept in the separate table GLInitObjBal, so GLInitBal
    // can hold zeros for CP without losing it.
    EXPECT_EQ(db->scalar("SELECT FBal FROM GLInitObjBal WHERE FAcctID = '119901' AND FObjID = 'CP' AND FCyID = 'RMB'")
                  ->toDouble(),
              150.0);
    EXPECT_EQ(db->scalar("SELECT FBal FROM GLInitObjBal WHERE FAcctID = '119901' AND FObjID = 'CP' AND FCyID = '*'")
                  ->toDouble(),
              150.0);
}

// A set made before the item key: its rows become account rows.
TEST_F(InitRebuild, OlderSetGetsTheItemKeyAndKeepsItsRows) {
    // This table is keyed by account and currency only and lacks the class, item and FQty columns.
    // Its one row lets the test see whether data survives the change of key.
    ASSERT_TRUE(db->execScript("DROP TABLE GLInitBal; CREATE TABLE GLInitBal (FAcctID TEXT(15) COLLATE NOCASE NOT NULL, "
                               "FCyID TEXT(6) COLLATE NOCASE NOT NULL, FDebit DOUBLE, FDebitFor DOUBLE, FCredit DOUBLE, "
                               "FCreditFor DOUBLE, FBal DOUBLE, FBalFor DOUBLE, FFcyYTD DOUBLE, FYTD DOUBLE, "
                               "CONSTRAINT PrimaryKey PRIMARY KEY (FAcctID, FCyID)); "
                               "INSERT INTO GLInitBal VALUES ('1001', 'RMB', 0, 0, 0, 0, 12.5, 12.5, 0, 0)")
                    .ok());
    auto added = db::AddMissingTemplateSchema(*db);
    ASSERT_TRUE(added.ok());
    EXPECT_TRUE(added->contains("GLInitBal key"));
    EXPECT_TRUE(db->columnExists("GLInitBal", "FClsID"));
    // The old row is now found under class 0 and item '*', with its 12.5 shown as 13 by the
    // rounding in row().
    EXPECT_EQ(row("1001", 0, "*", "RMB"), "0,0,0,0,13,13,0,0");
    EXPECT_EQ(db->columnInfo("GLInitBal", "FBal")->baseType, "DOUBLE");
    // Running the additions again must report nothing, so a set already brought up to date is left
    // as it is.
    EXPECT_TRUE(db::AddMissingTemplateSchema(*db)->isEmpty());
    for (const char* t : {"ICBal", "ICIdentBal", "ICTrack", "ICTrackHist", "FAGroup"})
        EXPECT_TRUE(db->tableExists(t)) << t;
}

}  // namespace
}  // namespace qb::opening
