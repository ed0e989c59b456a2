// The voucher record, numbering, saving, loading and deleting.
#include "tests/voucher/store_fixture.h"

#include "admin/key_lock.h"
#include "common/app_session.h"
#include "common/ui_service.h"
#include "modules/module_list.h"
#include "voucher/rules/rule_messages.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::voucher {
namespace {

using test::VoucherStoreFixture;

// Dereferences the conversion unchecked and asks for two decimals; the four-decimal price further
// down is built from raw units instead.
Money yuan(double v) {
    return *Money::fromDouble(v, 2);
}

// ---- numbering rules (no database) ----

struct NumberCase {
    // Also becomes the test's name, so it is limited to letters, digits and underscores.
    const char* name;
    // nullopt stands for a group without a counter row, which differs from a counter of 0.
    std::optional<int> counter;
    std::vector<int> stored;
    bool autoNum;
    // The expected number for each use of the rule, given the same counter and stored numbers.
    int propose, nextFree, save;
    // Checked for the save alone. A number taken from a gap must not move the counter.
    bool gapFilled;
};
class FirstGapRule : public testing::TestWithParam<NumberCase> {};
TEST_P(FirstGapRule, ProposeNextFreeAndSaveDiffer) {
    const NumberCase& c = GetParam();
    // The summary is made once and serves the three uses, so differences in the results come from
    // the use alone.
    const NumberState s = SummarizeNumbers(c.counter, c.stored);
    EXPECT_EQ(ChooseVoucherNumber(s, c.autoNum, NumberUse::Propose).number, c.propose);
    EXPECT_EQ(ChooseVoucherNumber(s, c.autoNum, NumberUse::NextFree).number, c.nextFree);
    const NumberChoice saved = ChooseVoucherNumber(s, c.autoNum, NumberUse::Save);
    EXPECT_EQ(saved.number, c.save);
    EXPECT_EQ(saved.gapFilled, c.gapFilled);
}
// With counter 5 and 1, 2, 4, 5 stored, the gap rule gives 3, and without it the counter gives 5 +
// 1 = 6. With counter 9 and 1 to 3 stored there is no gap to fill: the proposal is 4, the save 10.
// Counter -3 would give -2 and is raised to 1. Without a counter row the rule answers 1 even
// though 1 is stored; skipping taken numbers is left to the functions that read the database.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstGapRule,
    testing::Values(NumberCase{"gap_filled", 5, {1, 2, 4, 5}, true, 3, 3, 3, true},
                    NumberCase{"no_autonum_counter_plus_one", 5, {1, 2, 4, 5}, false, 6, 6, 6, false},
                    NumberCase{"no_gap_shortcut", 3, {1, 2, 3}, true, 4, 4, 4, false},
                    NumberCase{"no_counter_row", std::nullopt, {1, 2, 3}, true, 1, 1, 1, false},
                    // Counter ahead of the stored numbers, no gap below: the
                    // proposal follows the stored numbers, the save the counter.
                    NumberCase{"no_gap_counter_ahead", 9, {1, 2, 3}, true, 4, 4, 10, false},
                    // Shortcut: as many stored as the counter, the highest above it.
                    NumberCase{"shortcut_counter_behind", 2, {1, 2, 7}, true, 8, 3, 3, false},
                    NumberCase{"nothing_stored", 4, {}, true, 1, 1, 1, false},
                    NumberCase{"negative_counter_gives_one", -3, {}, false, 1, 1, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the record ----

class VoucherRecord : public VoucherStoreFixture {};

TEST_F(VoucherRecord, MergeNetsAddsKeepsPositiveAndAppends) {
    VoucherHeader h = header("记", 1);
    std::vector<VoucherEntry> e;
    // The return value is the index of the entry used; on an empty list the entry is appended at
    // 0.
    int i = MergeGeneratedEntry(*db, h, e, "5501", "RMB", 1, Value::null(), "", "", "AZ", {}, yuan(30), {},
                                false, false, true);
    EXPECT_EQ(i, 0);
    // Same account, currency, item and module, so debit 100 is netted with the stored credit 30:
    // debit 70, credit 0.
    i = MergeGeneratedEntry(*db, h, e, "5501", "RMB", 1, Value::null(), "", "", "AZ", yuan(100), {}, {}, false,
                            false, true);
    ASSERT_EQ(i, 0);
    EXPECT_EQ(e[0].FDebit, yuan(70));
    EXPECT_EQ(e[0].FCredit, Money());
    EXPECT_EQ(e[0].FExchRate, 1.0);

    // Debit 50 against credit 70 leaves debit -20: kept positive, credit 20.
    std::vector<VoucherEntry> k;
    // The next-to-last argument asks for positive amounts, the last one allows merging.
    MergeGeneratedEntry(*db, h, k, "5501", "RMB", 1, Value::null(), "", "", "AZ", {}, yuan(70), {}, false, true, true);
    MergeGeneratedEntry(*db, h, k, "5501", "RMB", 1, Value::null(), "", "", "AZ", yuan(50), {}, {}, false, true, true);
    // A size of 1 shows that the second call changed the first entry and did not append.
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].FDebit, Money());
    EXPECT_EQ(k[0].FCredit, yuan(20));

    // Without the merge flag a matching entry is not used.
    EXPECT_EQ(MergeGeneratedEntry(*db, h, e, "5501", "RMB", 1, Value::null(), "", "", "AZ", yuan(1), {}, {}, false,
                                  false, false),
              1);
    // Another module's entry does not match either.
    EXPECT_EQ(MergeGeneratedEntry(*db, h, e, "5501", "RMB", 1, Value::null(), "", "", "FD", yuan(1), {}, {}, false,
                                  false, true),
              2);
}

TEST_F(VoucherRecord, MergeTakesTheAccountsItemClassAndBusinessNumber) {
    VoucherHeader h = header("记", 1);
    std::vector<VoucherEntry> e;
    // 1122 carries class 1 and open items: a class 2 item is dropped.
    MergeGeneratedEntry(*db, h, e, "1122", "RMB", 1, Value(2), "D01", "B-7", "SA", yuan(5), {}, {}, false, false,
                        true);
    ASSERT_EQ(e.size(), 1u);
    // The account's own class replaces the one passed in. D01 was an item of class 2, so it cannot
    // stay under class 1.
    EXPECT_EQ(e[0].FClsID.toInt(), 1);
    EXPECT_EQ(e[0].FObjID, "");
    // Kept because the account tracks open items; 5501 below does not, and loses it.
    EXPECT_EQ(e[0].FTransID, "B-7");
    // An account without items takes none; no business number either.
    MergeGeneratedEntry(*db, h, e, "5501", "RMB", 1, Value(2), "D01", "B-7", "SA", yuan(5), {}, {}, false, false,
                        true);
    // The different account kept this call from merging into entry 0, so the result is at index 1.
    EXPECT_TRUE(e[1].FClsID.isNull());
    EXPECT_EQ(e[1].FTransID, "");
}

TEST_F(VoucherRecord, InsertAndRemoveEntries) {
    VoucherHeader h;
    std::vector<VoucherEntry> e = {entry("1001", yuan(1), {}), entry("1002", {}, yuan(1))};
    // Set before the insert, because a blank entry takes its currency from the session, with rate
    // 1.
    common::CurrentSession.baseCurrency = "RMB";
    // Index 0 puts the blank entry in front and shifts the others: blank, 1001, 1002.
    InsertVoucherEntry(h, e, 0);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].FAcctID, "");
    EXPECT_EQ(e[0].FCyID, "RMB");
    EXPECT_EQ(e[0].FExchRate, 1.0);
    EXPECT_TRUE(e[0].FClsID.isNull());
    EXPECT_EQ(e[1].FAcctID, "1001");
    // Index 2 is now 1002, the former second entry, so 1001 stays at index 1.
    RemoveVoucherEntry(h, e, 2);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1].FAcctID, "1001");
}

TEST_F(VoucherRecord, DefaultGroupAndDate) {
    setPref("FGroupVch", true);
    // Removes the fixture's groups, so the three inserted below are the whole table.
    ASSERT_TRUE(db->exec("DELETE FROM GLVchGroup").ok());
    EXPECT_EQ(DefaultGeneratedGroup(*db, "转"), "转");  // empty table: the preferred text
    // The subquery counts the rows already there, which gives FOrder 0, 1 and 2 in the order of
    // this list; the "last group" expected below depends on it.
    for (const char* g : {"收", "付", "转账"})
        ASSERT_TRUE(db->exec("INSERT INTO GLVchGroup (FGroup, FOrder) VALUES (?, (SELECT count(*) FROM GLVchGroup))",
                             {QString::fromUtf8(g)})
                        .ok());
    // No group is called 转, but 转账 contains it and is taken.
    EXPECT_EQ(DefaultGeneratedGroup(*db, "转"), "转账");
    EXPECT_EQ(DefaultGeneratedGroup(*db, "现"), "转账");  // the last group
    EXPECT_EQ(DefaultGeneratedGroup(*db, "付"), "付");
    setPref("FGroupVch", false);
    // With groups switched off the result is the blank group, four spaces, whatever was preferred.
    EXPECT_EQ(DefaultGeneratedGroup(*db, "付"), "    ");

    // The requested day in 2030 is not used. On an empty set the answer is 2024-01-01; with a
    // voucher stored it becomes 2024-01-15. A request for 2024-01-20 comes back unchanged.
    EXPECT_EQ(DefaultVoucherDate(*db, QDate(2030, 5, 5)), QDate(2024, 1, 1));
    storeNumbers("记", {1});
    EXPECT_EQ(DefaultVoucherDate(*db, QDate(2030, 5, 5)), QDate(2024, 1, 15));
    EXPECT_EQ(DefaultVoucherDate(*db, QDate(2024, 1, 20)), QDate(2024, 1, 20));
}

// ---- numbering on the set ----

class VoucherNumbering : public VoucherStoreFixture {};

TEST_F(VoucherNumbering, ProposalsFollowCounterAndGaps) {
    storeNumbers("记", {1, 2, 4, 5});
    // Fixes the counter at 5 with four numbers stored, so a gap must exist below it.
    ASSERT_TRUE(StoreVoucherMaxNumber(*db, 1, "记", 5).ok());
    setPref("FAutoNum", true);
    EXPECT_EQ(*ProposeVoucherNumber(*db, 1, "记"), 3);
    EXPECT_EQ(*NextFreeVoucherNumber(*db, 1, "记"), 3);
    // The gap at 3 is now ignored, and both functions answer counter 5 + 1.
    setPref("FAutoNum", false);
    EXPECT_EQ(*ProposeVoucherNumber(*db, 1, "记"), 6);
    EXPECT_EQ(*NextFreeVoucherNumber(*db, 1, "记"), 6);
    // Without a counter row the rule says 1, which voucher 1 carries: the
    // first free number instead.  NextVoucherNumber follows the stored
    // numbers.
    ASSERT_TRUE(db->exec("DELETE FROM GLVchMaxNum").ok());
    EXPECT_EQ(*ProposeVoucherNumber(*db, 1, "记"), 3);
    // The highest stored number is 5, hence 6. With false nothing is reserved, and the table is
    // still empty afterwards.
    EXPECT_EQ(*NextVoucherNumber(*db, 1, "记", false), 6);
    EXPECT_EQ(count("SELECT count(*) FROM GLVchMaxNum"), 0);
    // Reserving on an empty period creates the counter row.
    EXPECT_EQ(*NextVoucherNumber(*db, 2, "记", true), 1);
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 2 AND FGroup = ?", {"记"}), 1);
}

TEST_F(VoucherNumbering, SerialCounterStartsAfterStoredSerials) {
    storeNumbers("记", {1});
    // Gives the stored rows a serial far above their count, so the expected 121 can only come from
    // the highest serial.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FSerialNum = 120").ok());
    ASSERT_TRUE(db->exec("DELETE FROM GLVchSerialNum").ok());
    // With the counter row missing, the call starts after the highest stored serial, 120 + 1, and
    // writes the row.
    EXPECT_EQ(*NextSerialNumber(*db), 121);
    EXPECT_EQ(count("SELECT FVchSerialNum FROM GLVchSerialNum"), 121);
    // SQLite's total_changes() counts the rows changed on this connection, so an equal value later
    // shows that nothing was written.
    const int before = int(count("SELECT total_changes()"));
    // Once the row exists the call merely looks ahead: it answers 122 while the counter stays at
    // 121.
    EXPECT_EQ(*NextSerialNumber(*db), 122);
    EXPECT_EQ(int(count("SELECT total_changes()")), before);  // no write
    EXPECT_EQ(count("SELECT FVchSerialNum FROM GLVchSerialNum"), 121);
    ASSERT_TRUE(WriteSerialCounter(*db, 122).ok());
    ASSERT_TRUE(WriteSerialCounter(*db, 50).ok());  // never back
    EXPECT_EQ(count("SELECT FVchSerialNum FROM GLVchSerialNum"), 122);
    // Reserving does advance the counter, so two calls in a row return different numbers.
    EXPECT_EQ(*ReserveSerialNumber(*db), 123);
    EXPECT_EQ(*ReserveSerialNumber(*db), 124);
}

// ---- saving ----

class VoucherSave : public VoucherStoreFixture {};

TEST_F(VoucherSave, GeneratedNumberFollowsTheCounterAndIsAnnounced) {
    storeNumbers("转", {1, 2, 3, 4, 5, 6, 7, 8, 9});
    ui.clearRecords();
    // Number 7 is already stored. The save replaces it with 10, one above the nine stored numbers,
    // and writes the result back into the header.
    auto h = header("转", 7);
    std::vector<VoucherEntry> e = {entry("1001", yuan(10), {}), entry("1002", {}, yuan(10))};
    ASSERT_EQ(save(VoucherMode::New, h, e), 0);
    EXPECT_EQ(h.FNum, 10);
    // The user has to be told, because the voucher was not stored under the number in the header.
    EXPECT_EQ(ui.prompts().join("|"), "上一张凭证保存为转字第10号。");
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 1 AND FGroup = ?", {"转"}), 10);
    EXPECT_EQ(h.FPreparer, "Manager");
    // The two rows are the two entries: GLVch holds one row per entry, with the header fields
    // repeated.
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 10 AND FGroup = ? AND FSerialNum > 0", {"转"}), 2);
    // A filled gap leaves the counter.
    ASSERT_TRUE(db->exec("DELETE FROM GLVch WHERE FNum = 4").ok());
    // The gap rule looks below the counter: counter 10, nine numbers left, the first missing one
    // is 4.
    setPref("FAutoNum", true);
    auto g = header("转", 0);
    std::vector<VoucherEntry> f = {entry("1001", yuan(1), {}), entry("1002", {}, yuan(1))};
    ASSERT_EQ(save(VoucherMode::New, g, f), 0);
    EXPECT_EQ(g.FNum, 4);
    // Lowering the counter to 4 here would lead the next numbers into those already stored.
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 1 AND FGroup = ?", {"转"}), 10);
}

TEST_F(VoucherSave, EditOntoAnotherVouchersKeyChangesNothing) {
    storeNumbers("记", {1, 2});
    // A fingerprint of the table: a rewritten row would get a new FID and a renumbered one another
    // FNum, and either shifts the sum.
    const auto before = count("SELECT sum(FID) + sum(FNum) FROM GLVch");
    VoucherHeader h = header("记", 1);
    std::vector<VoucherEntry> e;
    ASSERT_TRUE(LoadVoucher(*db, h, e));
    h.FNum = 2;
    // The last argument is the key under which the voucher was loaded. The header now says 2,
    // which belongs to another voucher, so the edit is refused with 1.
    EXPECT_EQ(save(VoucherMode::Edit, h, e, {VoucherMode::Edit, 1, "记", 1}), 1);
    EXPECT_EQ(count("SELECT sum(FID) + sum(FNum) FROM GLVch"), before);
    // The key lock must be released on the refused path too.
    EXPECT_FALSE(admin::KeyLockIsSet());
}

TEST_F(VoucherSave, RefusalsWriteNothing) {
    struct Case {
        const char* name;
        std::vector<VoucherEntry> entries;
        // Sets FVchNeedDecimal; false makes the set work in whole units.
        bool needDecimal;
        const char* message;
    };
    // The second case balances as typed, 10.50 against 5.25 + 5.25. In whole units it is 11
    // against 5 + 5 = 10, so the balance has to be judged on the rounded amounts.
    const Case cases[] = {
        {"missing_account", {entry("1001", yuan(10), {}), entry("9999", {}, yuan(10))}, true,
         "在保存凭证时出现冲突或错误，凭证还没有被保存，请您稍后重试。"},
        {"balances_only_before_rounding",
         {entry("1001", yuan(10.50), {}), entry("1002", {}, yuan(5.25)), entry("5501", {}, yuan(5.25))}, false,
         "记账凭证借贷不平衡。"},
        {"no_entries", {}, true, "记账凭证缺少会计分录。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPref("FVchNeedDecimal", c.needDecimal);
        ui.clearRecords();
        auto h = header("记", 1);
        // A copy, because the table is const and the save may change the entries it is given.
        auto e = c.entries;
        EXPECT_EQ(save(VoucherMode::New, h, e), -1);
        EXPECT_EQ(ui.prompts().join("|"), QString::fromUtf8(c.message));
        // Neither voucher rows nor a counter row may remain, so a refused save uses up no number.
        EXPECT_EQ(count("SELECT count(*) FROM GLVch"), 0);
        EXPECT_EQ(count("SELECT count(*) FROM GLVchMaxNum"), 0);
        EXPECT_FALSE(admin::KeyLockIsSet());
    }
    // An empty voucher in edit mode leaves the stored one as it is.
    storeNumbers("记", {3});
    auto h = header("记", 3);
    std::vector<VoucherEntry> none;
    // An edit replaces the stored rows, so the refusal has to come before they are removed: both
    // entries of voucher 3 are still there.
    EXPECT_EQ(save(VoucherMode::Edit, h, none, {VoucherMode::Edit, 1, "记", 3}), -1);
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 3"), 2);
}

// In a whole-unit set the stored amounts are rounded, and a base-currency
// line's foreign amount with them (it is the amount); the caller's entries
// keep what was typed.  A foreign line keeps its foreign amount.
TEST_F(VoucherSave, WholeUnitsRoundTheStoredAmountsOnly) {
    setPref("FVchNeedDecimal", false);
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) "
                         "VALUES ('USD', 'USD', '*', 7, 7)")
                    .ok());
    auto h = header("记", 1);
    // 10.50 dollars at rate 7 make 73.50 in the base currency.
    VoucherEntry dollars = entry("1002", {}, yuan(73.50));
    dollars.FCyID = "USD";
    dollars.FExchRate = 7;
    dollars.FFcyAmt = yuan(10.50);
    std::vector<VoucherEntry> e = {entry("1001", yuan(10.50), {}), entry("1002", {}, yuan(10.50)),
                                   entry("1001", yuan(73.50), {}), dollars};
    ASSERT_EQ(save(VoucherMode::New, h, e), 0);
    // Entry order is needed, because the expected text below lists the rows by position.
    auto q = db->prepare("SELECT FDebit, FCredit, FFcyAmt FROM GLVch ORDER BY FEntryID");
    ASSERT_TRUE(q.ok());
    QStringList rows;
    while (q->next().valueOr(false))
        rows << QStringLiteral("%1|%2|%3").arg(q->getMoney(0).toString(2), q->getMoney(1).toString(2),
                                             q->getMoney(2).toString(2));
    // 10.50 is stored as 11 and 73.50 as 74. The dollar line keeps 10.50, so its stored amount is
    // no longer exactly foreign amount times rate.
    EXPECT_EQ(rows.join(' ').toStdString(), "11.00|0.00|11.00 0.00|11.00|11.00 74.00|0.00|74.00 0.00|74.00|10.50");
    EXPECT_EQ(e[0].FDebit, yuan(10.50));
}

TEST_F(VoucherSave, EditKeepsDetailRowsAndClearsItemsTheAccountLacks) {
    // OR IGNORE lets the insert pass if the item is already there.
    ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName) VALUES (1, 'C01', ?)",
                         {QStringLiteral("客户")})
                    .ok());
    auto h = header("记", 1);
    VoucherEntry a = entry("1122", yuan(10), {});
    a.FClsID = 1;
    a.FObjID = "C01";
    a.FDeptID = "D9";  // 1122 keeps no departments
    VoucherEntry b = entry("5501", {}, yuan(10));
    b.FClsID = 2;
    b.FObjID = "D1";  // 5501 keeps no items at all
    std::vector<VoucherEntry> e = {a, b};
    // Keeps the typed number 1, under which the voucher is loaded again below.
    setPref("fModifyVchNum", true);
    ASSERT_EQ(save(VoucherMode::New, h, e), 0);
    // The save clears unsupported items in the caller's entries as well, so memory and table agree
    // afterwards.
    EXPECT_TRUE(e[1].FClsID.isNull());
    EXPECT_EQ(e[1].FObjID, "");
    EXPECT_EQ(e[0].FDeptID, "");
    // The class 1 item is also written to FCustID, and the dropped department is stored as NULL.
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FAcctID = '1122' AND FCustID = 'C01' AND FDeptID IS NULL"), 1);
    // The detail row hangs on the entry's FID, which the save has filled in.
    ASSERT_TRUE(db->exec("INSERT INTO GLVchDetail (FID, FClsID, FObjID, FFcyAmt, FAmt) VALUES (?, 1, 'C01', ?, ?)",
                         {e[0].FID, yuan(10), yuan(10)})
                    .ok());
    const std::int64_t oldId = e[0].FID;

    VoucherHeader again = header("记", 1);
    std::vector<VoucherEntry> loaded;
    ASSERT_TRUE(LoadVoucher(*db, again, loaded));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(again.debitTotal, yuan(10));
    // Changes the second entry alone, yet the first one gets a new FID as well, since an edit
    // writes the whole voucher anew.
    loaded[1].FExp = QStringLiteral("改");
    ASSERT_EQ(save(VoucherMode::Edit, again, loaded, {VoucherMode::Edit, 1, "记", 1}), 0);
    EXPECT_NE(loaded[0].FID, oldId);
    // The detail row has moved to the new FID. The total of 1 below shows that it was moved and
    // not copied.
    EXPECT_EQ(count("SELECT count(*) FROM GLVchDetail WHERE FID = ?", {loaded[0].FID}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLVchDetail"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLVch"), 2);
    EXPECT_EQ(count("PRAGMA foreign_key_check"), 0);
}

TEST_F(VoucherSave, TypedNumbersRebuildTheCounters) {
    setPref("fModifyVchNum", true);
    storeNumbers("记", {3, 8});
    storeNumbers("转", {2});
    // Puts both groups' counters far above their stored numbers, so a rebuild is visible.
    ASSERT_TRUE(db->exec("UPDATE GLVchMaxNum SET FNum = 40").ok());
    auto h = header("记", 5);
    std::vector<VoucherEntry> e = {entry("1001", yuan(1), {}), entry("1002", {}, yuan(1))};
    ASSERT_EQ(save(VoucherMode::New, h, e), 0);
    EXPECT_EQ(h.FNum, 5);
    // The highest of 3, 5 and 8, neither the typed 5 nor the old 40.
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FGroup = ?", {"记"}), 8);
    // The rebuild covers the other group too, although no voucher of it was saved.
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FGroup = ?", {"转"}), 2);
    // Number 0 is never stored.
    auto z = header("记", 0);
    EXPECT_EQ(save(VoucherMode::New, z, e), -1);
}

// A unit price is a money value however the entry holds it: as the number
// the window computes, as the text a loaded voucher carries, or as money.
// Whole prices took the column's integer form and read back as
// ten-thousandths of themselves.
TEST_F(VoucherSave, UnitPriceIsStoredAsMoneyAndSurvivesAnEdit) {
    struct Case {
        const char* name;
        Value price;
        Money stored;
    };
    // Raw money counts ten-thousandths, so fromRaw(25) is 0.0025. The whole prices matter most: 25
    // must read back as 25 and not as 0.0025.
    const Case cases[] = {
        {"typed_whole", Value(25.0), Money::units(25)},
        {"loaded_text_whole", Value(QStringLiteral("12.0000")), Money::units(12)},
        {"typed_fraction", Value(12.5), yuan(12.5)},
        {"money", Value(Money::units(7)), Money::units(7)},
        {"four_decimals", Value(QStringLiteral("0.0025")), Money::fromRaw(25)},
    };
    setPref("fModifyVchNum", true);
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new number per case, so the cases do not collide in the shared table.
        auto h = header("记", ++number);
        VoucherEntry d = entry("5501", yuan(100), {});
        // Quantity times price is not held against the amount: 4 at 12.00 is 48, yet the entry
        // over 100 is saved.
        d.FQty = 4.0;
        d.FPrice = c.price;
        std::vector<VoucherEntry> e = {d, entry("1002", {}, yuan(100))};
        ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
        // Runs a new query on each call, so it sees the row as the latest save left it. Entry 0 is
        // the one with the price.
        const auto read = [&] {
            auto q = db->prepare("SELECT FPrice FROM GLVch WHERE FNum = ? AND FEntryID = 0");
            EXPECT_TRUE(q && q->bind(1, number).next().valueOr(false));
            return q ? q->getMoney(0) : Money();
        };
        EXPECT_EQ(read(), c.stored);
        // Loaded (the price as text) and saved again unchanged.
        VoucherHeader again = header("记", number);
        std::vector<VoucherEntry> loaded;
        ASSERT_TRUE(LoadVoucher(*db, again, loaded));
        EXPECT_EQ(loaded[0].FPrice.toMoney(), c.stored);
        // The key is the voucher's own, so an unchanged number is no duplicate in an edit.
        ASSERT_EQ(save(VoucherMode::Edit, again, loaded, {VoucherMode::Edit, 1, "记", number}), 0);
        EXPECT_EQ(read(), c.stored);
    }
    // No price stays Null.
    auto h = header("记", 99);
    std::vector<VoucherEntry> e = {entry("5501", yuan(1), {}), entry("1002", {}, yuan(1))};
    // Empty text must be stored as Null and not as a price of zero. The second entry has no price
    // either, hence two rows below.
    e[0].FPrice = Value(QString());
    ASSERT_EQ(save(VoucherMode::New, h, e), 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 99 AND FPrice IS NULL"), 2);
}

// An edit without typed numbers may still put a voucher above its new
// group's counter (another group chosen, a number typed): the counter
// follows, and the next generated number is free.
TEST_F(VoucherSave, AnEditAboveTheCounterRaisesItSoNewVouchersStillSave) {
    storeNumbers("收", {1, 2, 3});
    storeNumbers("记", {5});
    // Both counters stand at their group's highest number before the edits.
    ASSERT_TRUE(StoreVoucherMaxNumber(*db, 1, "收", 3).ok());
    ASSERT_TRUE(StoreVoucherMaxNumber(*db, 1, "记", 5).ok());
    VoucherHeader h = header("记", 5);
    std::vector<VoucherEntry> e;
    ASSERT_TRUE(LoadVoucher(*db, h, e));
    h.FGroup = QStringLiteral("收");
    h.FNum = 4;  // the entry window's proposal for the group
    // The key still names 记 5, the place the voucher leaves, while the header names 收 4, the place
    // it takes.
    ASSERT_EQ(save(VoucherMode::Edit, h, e, {VoucherMode::Edit, 1, "记", 5}), 0);
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 1 AND FGroup = ?", {"收"}), 4);

    // A number typed far above the counter.
    VoucherHeader t = header("收", 2);
    ASSERT_TRUE(LoadVoucher(*db, t, e));
    t.FNum = 9;
    ASSERT_EQ(save(VoucherMode::Edit, t, e, {VoucherMode::Edit, 1, "收", 2}), 0);
    // The counter jumps from 4 to 9, although 5 to 8 were not used.
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 1 AND FGroup = ?", {"收"}), 9);

    ui.clearRecords();
    auto n = header("收", 0);
    std::vector<VoucherEntry> f = {entry("1001", yuan(1), {}), entry("1002", {}, yuan(1))};
    ASSERT_EQ(save(VoucherMode::New, n, f), 0) << ui.prompts().join("|").toStdString();
    // One above the raised counter; left at 3, it would have led to 4, which is stored.
    EXPECT_EQ(n.FNum, 10);
}

// A set whose counter already fell behind its stored numbers (written before
// the counters followed edits) is not blocked: generated and proposed
// numbers go on to the first free one.
TEST_F(VoucherSave, ACounterBehindTheStoredNumbersSkipsTheTakenOnes) {
    for (const bool autoNum : {false, true}) {
        SCOPED_TRACE(autoNum ? "first_gap_rule" : "counter_rule");
        // Clears the vouchers of the previous round; the counter it left at 6 is set back to 3
        // below.
        ASSERT_TRUE(db->exec("DELETE FROM GLVch").ok());
        storeNumbers("收", {1, 2, 3, 4});
        ASSERT_TRUE(StoreVoucherMaxNumber(*db, 1, "收", 3).ok());
        setPref("FAutoNum", autoNum);
        // Both rules first arrive at 4, the counter 3 plus one. That number is taken, so 5 is
        // given.
        EXPECT_EQ(*ProposeVoucherNumber(*db, 1, "收"), 5);
        EXPECT_EQ(*NextFreeVoucherNumber(*db, 1, "收"), 5);
        ui.clearRecords();
        // The second save shows that the first one brought the counter up to date.
        for (const int expected : {5, 6}) {
            auto h = header("收", 0);
            std::vector<VoucherEntry> e = {entry("1001", yuan(1), {}), entry("1002", {}, yuan(1))};
            ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
            EXPECT_EQ(h.FNum, expected);
        }
        EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 1 AND FGroup = ?", {"收"}), 6);
    }
}

// The key a new voucher carries is that of the voucher shown before it: a
// typed number equal to it is a duplicate like any other.
TEST_F(VoucherSave, ANewVoucherOnTheShownVouchersNumberIsADuplicate) {
    // Typed numbers are kept under this preference, so the 5 in the header is really claimed.
    setPref("fModifyVchNum", true);
    storeNumbers("记", {5});
    const auto before = count("SELECT sum(FID) FROM GLVch");
    for (const int mode : {VoucherMode::New, VoucherMode::Reverse}) {
        SCOPED_TRACE(mode);
        ui.clearRecords();
        auto h = header("记", 5);
        std::vector<VoucherEntry> e = {entry("1001", yuan(1), {}), entry("1002", {}, yuan(1))};
        // Header and key both name voucher 5. Comparing the two would make this look like an
        // unchanged edit, so the mode has to decide.
        const int result = save(mode, h, e, {mode, 1, "记", 5});
        if (mode == VoucherMode::New) {
            EXPECT_EQ(result, SaveResult::KeyTaken);
            // The save returns KeyTaken without a prompt, which leaves it to the caller to tell
            // the user.
            EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
            EXPECT_EQ(count("SELECT sum(FID) FROM GLVch"), before);
        } else {
            // A reversing copy always gets a generated number.
            EXPECT_EQ(result, SaveResult::Saved);
            // The typed 5 is replaced by the next number even though typed numbers are allowed.
            EXPECT_EQ(h.FNum, 6);
        }
    }
}

// Inventory documents linked to a voucher follow it only when an edit
// replaces it; a reversing copy or a new voucher carrying an inventory
// entry leaves them with the voucher whose key it carries.
TEST_F(VoucherSave, OnlyAnEditTakesTheLinkedInventoryDocumentsAlong) {
    // The inventory program's link table, as it lays it out.
    ASSERT_TRUE(db->exec("CREATE TABLE ICVch (FBillID INTEGER PRIMARY KEY, FPeriod SMALLINT, "
                         "FVchGroup TEXT(8), FVchNum INTEGER)").ok());
    setPref("fModifyVchNum", true);
    auto h = header("记", 8);
    VoucherEntry stock = entry("5501", yuan(30), {});
    // Marks the entry as coming from inventory, which is what could make a save look at the link
    // table.
    stock.FModule = QStringLiteral("IC");
    std::vector<VoucherEntry> e = {stock, entry("1002", {}, yuan(30))};
    e[1].FModule = QStringLiteral("IC");
    ASSERT_EQ(save(VoucherMode::New, h, e), 0);
    ASSERT_TRUE(db->exec("INSERT INTO ICVch (FBillID, FPeriod, FVchGroup, FVchNum) VALUES (1, 1, ?, 8)",
                         {QStringLiteral("记")}).ok());
    // Queries anew on each call, so it can be compared before and after a save.
    const auto linkedTo = [&] { return count("SELECT FVchNum FROM ICVch WHERE FBillID = 1"); };

    // With typed numbers still on, a new voucher with number 8 would be refused as a duplicate;
    // now it gets a generated one.
    setPref("fModifyVchNum", false);
    for (const int mode : {VoucherMode::Reverse, VoucherMode::New}) {
        SCOPED_TRACE(mode);
        auto copy = header("记", 8);
        std::vector<VoucherEntry> entries = e;
        for (VoucherEntry& x : entries) {
            // Swapped sides make the reversal of the original entries; it still balances.
            std::swap(x.FDebit, x.FCredit);
            // The copied entries must not carry the row ids of the voucher they were copied from.
            x.FID = 0;
        }
        ASSERT_EQ(save(mode, copy, entries, {mode, 1, "记", 8}), 0) << ui.prompts().join("|").toStdString();
        EXPECT_NE(copy.FNum, 8);
        // Both modes carry key 8, but voucher 8 still exists, so the document has to stay with it.
        EXPECT_EQ(linkedTo(), 8);
    }

    // The edit that renumbers voucher 8 takes its document to the new number.
    VoucherHeader edited = header("记", 8);
    std::vector<VoucherEntry> loaded;
    ASSERT_TRUE(LoadVoucher(*db, edited, loaded));
    edited.FNum = 20;
    ASSERT_EQ(save(VoucherMode::Edit, edited, loaded, {VoucherMode::Edit, 1, "记", 8}), 0);
    EXPECT_EQ(linkedTo(), 20);
}

// ---- deleting ----

class VoucherDelete : public VoucherStoreFixture {};

TEST_F(VoucherDelete, LastNumberGoesOthersAreVoidedFirst) {
    storeNumbers("记", {1, 5, 12});
    ASSERT_TRUE(StoreVoucherMaxNumber(*db, 1, "记", 12).ok());
    // The answer is queued before the call, because the deletion asks while it runs.
    ui.answer(common::MsgResult::Yes);
    EXPECT_TRUE(DeleteVoucher(*db, 1, "记", 12, true, true, true, false));
    EXPECT_EQ(ui.prompts().join("|"), "是否确信删除“第1期记字第12号”凭证？");
    EXPECT_FALSE(VoucherExists(*db, 1, "记", 12));
    // The counter goes down by one, from 12 to 11, and not to 5, the highest number still stored.
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FGroup = ?", {"记"}), 11);

    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    // 5 is now the highest stored number but not the counter's 11, so it does not count as the
    // last and is voided.
    EXPECT_TRUE(DeleteVoucher(*db, 1, "记", 5, true, true, true, false));
    EXPECT_TRUE(IsVoucherVoided(*db, 1, "记", 5));
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 5 AND FDeleted = 1"), 2);

    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    // A second deletion of a voided voucher removes it for good.
    EXPECT_TRUE(DeleteVoucher(*db, 1, "记", 5, true, true, true, false));
    ASSERT_EQ(ui.boxes().size(), 1u);  // the void-mark question is the confirmation
    // Line breaks are removed so the comparison rests on the wording alone.
    EXPECT_EQ(QString(ui.boxes()[0].prompt).remove(QStringLiteral("\r\n")),
              "“第1期记字第5号”凭证已有作废标记。是否要真删除此凭证？");
    EXPECT_FALSE(VoucherExists(*db, 1, "记", 5));
    // The counter is unchanged, since the number removed was not the one it stood at.
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FGroup = ?", {"记"}), 11);

    // Number 1 with counter 1 removes the counter row.
    ASSERT_TRUE(StoreVoucherMaxNumber(*db, 1, "记", 1).ok());
    // The sixth argument, false here, turns off the confirmation, so no answer is queued.
    EXPECT_TRUE(DeleteVoucher(*db, 1, "记", 1, true, false, true, false));
    EXPECT_EQ(count("SELECT count(*) FROM GLVchMaxNum WHERE FGroup = ?", {"记"}), 0);
}

TEST_F(VoucherDelete, CheckedAndPostedVouchersStay) {
    storeNumbers("记", {1, 2});
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FChecker = 'Boss' WHERE FNum = 1").ok());
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPosted = 1 WHERE FNum = 2").ok());
    // The last argument forces a real deletion, but it does not override the checker's mark or the
    // posting.
    EXPECT_FALSE(DeleteVoucher(*db, 1, "记", 1, true, false, true, true));
    EXPECT_FALSE(DeleteVoucher(*db, 1, "记", 2, true, false, true, true));
    // The refusals are prompted even though the confirmation is off.
    EXPECT_EQ(ui.prompts().join("|"),
              "“第1期记字第1号”凭证已经过审核，不能删除。|“第1期记字第2号”凭证已过账，不能删除！");
    EXPECT_EQ(count("SELECT count(*) FROM GLVch"), 4);
}

TEST_F(VoucherDelete, BlankGroupKeepsItsCounter) {
    // Four spaces are the group used when vouchers have no groups.
    storeNumbers("    ", {1, 2});
    ASSERT_TRUE(StoreVoucherMaxNumber(*db, 1, "    ", 2).ok());
    // Number 2 equals the counter, and in a named group it would be deleted and given back.
    EXPECT_TRUE(DeleteVoucher(*db, 1, "    ", 2, true, false, true, false));
    EXPECT_TRUE(IsVoucherVoided(*db, 1, "    ", 2));  // voided, not deleted
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FGroup = '    '"), 2);
}

TEST_F(VoucherDelete, RateAdjustmentVoucherGivesTheOldRatesBack) {
    modules::RegisterModules();  // the period module's hook
    // The end rate 7.0 stands for the adjusted one; the history row below holds the earlier 6.8.
    ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FBegRate, FEndRate) VALUES ('USD', ?, 6.8, 7.0)",
                         {QStringLiteral("美元")})
                    .ok());
    addAccount("1003", QStringLiteral("美元户"));
    auto h = header("记", 1);
    VoucherEntry usd = entry("1003", yuan(20), {});
    usd.FCyID = "USD";
    usd.FExchRate = 7.0;
    // The entry's module is what marks the voucher as a rate adjustment.
    usd.FModule = "RA";
    VoucherEntry gain = entry("5501", {}, yuan(20));
    gain.FModule = "RA";
    std::vector<VoucherEntry> e = {usd, gain};
    ASSERT_EQ(save(VoucherMode::New, h, e), 0);
    // Ties the old rates to the voucher by group and number, taken from h because the save decides
    // the number.
    ASSERT_TRUE(db->exec("INSERT INTO GLRateAdjHist (FPeriod, FGroup, FNum, FAcctID, FClsID, FObjID, FCyID, "
                         "FBegRate, FEndRate) VALUES (1, ?, ?, '1003', 0, '*', 'USD', 6.8, 6.8)",
                         {h.FGroup, h.FNum})
                    .ok());
    EXPECT_TRUE(DeleteVoucher(*db, 1, h.FGroup, h.FNum, true, false, true, true));
    auto q = db->prepare("SELECT FBegRate, FEndRate FROM GLCy WHERE FCyID = 'USD'");
    ASSERT_TRUE(q && q->next().valueOr(false));
    // The begin rate was 6.8 before as well; the visible change is the end rate, from 7.0 back to
    // 6.8.
    EXPECT_DOUBLE_EQ(q->getDouble(0), 6.8);
    EXPECT_DOUBLE_EQ(q->getDouble(1), 6.8);
    // The history row is used up with the voucher.
    EXPECT_EQ(count("SELECT count(*) FROM GLRateAdjHist"), 0);
}

TEST_F(VoucherDelete, ConfirmationNamesLinkedDataAndAssetVouchers) {
    modules::RegisterModules();
    setPref("fModifyVchNum", true);
    auto h = header("记", 12);
    h.FPeriod = 5;
    h.FDate = QDate(2024, 5, 10);
    VoucherEntry a = entry("1122", yuan(10), {});
    a.FClsID = 1;
    a.FObjID = "C01";
    // The business number leads the question to mention business data, and the FA module below to
    // mention fixed assets.
    a.FTransID = "B-1";
    a.FModule = "FA";
    std::vector<VoucherEntry> e = {a, entry("1002", {}, yuan(10))};
    ASSERT_EQ(save(VoucherMode::New, h, e), 0);
    // The asset added by this voucher, with a later change document whose
    // voucher goes with it.
    auto other = header("记", 13);
    other.FPeriod = 5;
    other.FDate = QDate(2024, 5, 20);
    std::vector<VoucherEntry> o = {entry("1001", yuan(3), {}), entry("1002", {}, yuan(3))};
    ASSERT_EQ(save(VoucherMode::New, other, o), 0);
    ASSERT_TRUE(db->exec("INSERT INTO FACard (FAssetID, FAssetName) VALUES ('A1', ?)", {QStringLiteral("车")}).ok());
    ASSERT_TRUE(db->exec("INSERT INTO FABal (FPeriod, FAssetID) VALUES (0, 'A1')").ok());
    // Links asset A1 to voucher 12 as its addition and to voucher 13 as a later document, which is
    // why the question lists 13.
    ASSERT_TRUE(db->exec("INSERT INTO FAVch (FPeriod, FType, FTypeNum, FAssetID, FGroup, FNum) VALUES "
                         "(5, 0, 1, 'A1', ?, 12), (5, 2, 1, 'A1', ?, 13)",
                         {"记", "记"})
                    .ok());

    // Answering No must leave both vouchers; the test goes on with the same data.
    ui.answer(common::MsgResult::No);
    EXPECT_FALSE(DeleteVoucher(*db, 5, "记", 12, true, true, true, false));
    EXPECT_EQ(ui.prompts().join("|"),
              "删除“第5期记字第12号”凭证，将连带删除以下凭证：第5期记字第13号，是否确信删除这些凭证"
              "和相关的往来业务资料、固定资产资料？");
    EXPECT_TRUE(VoucherExists(*db, 5, "记", 13));

    // Without the asset's later voucher the question names one voucher.
    ASSERT_TRUE(db->exec("DELETE FROM FAVch WHERE FNum = 13").ok());
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    EXPECT_TRUE(DeleteVoucher(*db, 5, "记", 12, true, true, true, false));
    EXPECT_EQ(ui.prompts().join("|"), "是否确信删除“第5期记字第12号”凭证和相关的往来业务资料、固定资产资料？");
    // The asset card is gone although the voucher itself is merely voided.
    EXPECT_EQ(count("SELECT count(*) FROM FACard"), 0);
    EXPECT_TRUE(IsVoucherVoided(*db, 5, "记", 12));  // 13 is the group's last number
}

TEST_F(VoucherDelete, AssetVouchersGoWithTheAdditionVoucherInOneTransaction) {
    modules::RegisterModules();
    setPref("fModifyVchNum", true);
    storeNumbers("记", {1, 2});
    // Makes voucher 1 an asset voucher, so that its deletion looks for assets it added.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FModule = 'FA' WHERE FNum = 1").ok());
    ASSERT_TRUE(db->exec("INSERT INTO FACard (FAssetID) VALUES ('A1')").ok());
    ASSERT_TRUE(db->exec("INSERT INTO FABal (FPeriod, FAssetID) VALUES (0, 'A1')").ok());
    // Voucher 1 is the addition of A1, and voucher 2 belongs to a later document of the same
    // asset.
    ASSERT_TRUE(db->exec("INSERT INTO FAVch (FPeriod, FType, FTypeNum, FAssetID, FGroup, FNum) VALUES "
                         "(1, 0, 1, 'A1', ?, 1), (1, 3, 1, 'A1', ?, 2)",
                         {"记", "记"})
                    .ok());
    ASSERT_TRUE(db->exec("INSERT INTO FAVchDept (FPeriod, FType, FTypeNum, FAssetID, FDeptID) "
                         "VALUES (1, 3, 1, 'A1', 'D1')")
                    .ok());
    // Voucher 2 therefore holds the last number and can be deleted outright, not just voided.
    ASSERT_TRUE(StoreVoucherMaxNumber(*db, 1, "记", 2).ok());
    EXPECT_TRUE(DeleteVoucher(*db, 1, "记", 1, true, false, true, true));
    // The asset's later voucher held the last number: deleted, its number
    // given back; voucher 1 goes by force (the counter was read before).
    EXPECT_FALSE(VoucherExists(*db, 1, "记", 2));
    EXPECT_FALSE(VoucherExists(*db, 1, "记", 1));
    // Voucher 2 took the counter from 2 to 1. Removing voucher 1 does not lower it again, so the
    // row stays.
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FGroup = ?", {"记"}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM FACard"), 0);
    // The asset goes whole: its addition document and the later document's
    // split rows with it.
    EXPECT_EQ(count("SELECT count(*) FROM FAVch"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM FAVchDept"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM FABal"), 0);
}

TEST_F(VoucherDelete, FailedDeletionRollsBackAndReports) {
    storeNumbers("记", {1});
    ASSERT_TRUE(StoreVoucherMaxNumber(*db, 1, "记", 1).ok());
    // The disk fills up when the rows go.
    ASSERT_TRUE(db->execScript("CREATE TEMP TRIGGER full BEFORE DELETE ON GLVch "
                               "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END").ok());
    EXPECT_FALSE(DeleteVoucher(*db, 1, "记", 1, true, false, true, false));
    EXPECT_EQ(ui.boxes().size(), 1u);
    // Compares the beginning alone, because the details of the error may follow.
    EXPECT_TRUE(ui.prompts().join("|").startsWith("删除“第1期记字第1号”凭证时发生错误。"));
    EXPECT_TRUE(VoucherExists(*db, 1, "记", 1));
    // Success would have removed this row, as number 1 with counter 1 does; its presence shows
    // that the counter was not changed either.
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FGroup = ?", {"记"}), 1);
}

}  // namespace
}  // namespace qb::voucher
