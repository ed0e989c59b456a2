// The posting run: gap rule, checks, summary, the rows one entry writes,
// the key lock, and a slow oracle over a generated set.
#include "tests/voucher/store_fixture.h"

#include "admin/key_lock.h"
#include "common/app_session.h"
#include "common/ui_service.h"
#include "db/gloptions.h"
#include "period/entries_import.h"
#include "period/posting_run.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <map>

namespace qb::period {
namespace {

namespace MsgResult = common::MsgResult;
using voucher::VoucherEntry;
using voucher::VoucherHeader;

// Decodes the literal as UTF-8, so the Chinese group names and messages compare equal to the
// QStrings the code under test produces.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Tests save vouchers through the store, run the posting and then read GLVch, GLBal and GLLog
// directly. The helpers share the fixture's database and its recorded prompts, so a test that
// posts twice clears the prompts in between.
class Posting : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        // With the check rule off, vouchers saved without a checker can be posted; the tests of
        // that rule switch it on themselves.
        setPref("fCheckVch", false);
        // bal() and several queries below have period 1 written into their SQL, so the current
        // period must match.
        setPref("FCurrPeriod", 1);
        // The fixture's vouchers post to 1002, here a detail account.
        ASSERT_TRUE(db->exec("DELETE FROM GLAcct WHERE FAcctID = '100201'").ok());
    }
    // A detail account with its class (GLAcct.FGroup) and item class.
    void account(const QString& code, int group, int cls = 0, bool qty = false) {
        // The level comes from the code length: 1122 is level 1, 112201 level 2 and 11220101 level
        // 3. A class of 0 is stored as null, and only class 1 sets the customer flag. Parents made
        // here carry FDetail = 1 as well. An account already in the chart under the same code is
        // replaced.
        auto r = db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, FCustomer, "
                          "FGroup, FQtyAux, FMutiCls) VALUES (?, ?, ?, 1, 'D', ?, ?, ?, ?, 0)",
                          {code, code, code.size() <= 4 ? 1 : (code.size() <= 6 ? 2 : 3),
                           cls > 0 ? Value(cls) : Value::null(), cls == 1, group, qty});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    // Saves a new voucher under the number the test chose. fModifyVchNum is switched on for the
    // save and then put back to its earlier value, so the posting that follows sees the set's own
    // setting.
    void saveVoucher(const QString& group, int number, std::vector<VoucherEntry> e, const QString& checker = {}) {
        const Value old = *db->scalar("SELECT fModifyVchNum FROM GLPref");
        setPref("fModifyVchNum", true);
        VoucherHeader h = header(group, number);
        h.FChecker = checker;
        ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
        setPref("fModifyVchNum", old);
        // Checked as the check command marks it.
        if (!checker.isEmpty()) {
            // GLVch holds one row per entry, so the update marks the whole voucher by group and
            // number.
            ASSERT_TRUE(db->exec("UPDATE GLVch SET FChecker = ?, FChecked = 1 WHERE FGroup = ? AND FNum = ?",
                                 {checker, group, number})
                            .ok());
        }
        // Drops what the save prompted, so later assertions on the prompts see only the posting's
        // messages.
        ui.clearRecords();
    }
    // Counts entry rows, not vouchers: three posted vouchers of two entries give 6.
    std::int64_t posted() { return count("SELECT COUNT(*) FROM GLVch WHERE FPosted <> 0"); }
    std::int64_t balanceRows() { return count("SELECT COUNT(*) FROM GLBal"); }
    // Returns the states logged for the posting function in insertion order. In these tests a
    // posted run leaves 1 then 3, a failed, cancelled or empty one 1 then 2, and a refused lock 1
    // then 4. The state column is picked by what GLLog has.
    QStringList logStates() {
        QStringList s;
        auto q2 = db->prepare(QStringLiteral("SELECT %1 FROM GLLog WHERE FFunctionID = 'F001016' ORDER BY rowid")
                                  .arg(db->columnExists("GLLog", "FStatement") ? "FStatement" : "FStatus"));
        while (q2->next().valueOr(false))
            s << q2->value(0).toText();
        return s;
    }
    // Reads one amount of one balance row in period 1. Class 0 with object * is the account
    // without items, and currency * is the total over currencies. For a named currency, base
    // selects between the yuan amount and the foreign amount. The column name is spliced into the
    // SQL because a name cannot be bound as a parameter. A lookup without a value gives a default
    // Money, so a missing row looks like an empty balance.
    Money bal(const QString& acct, int cls, const QString& obj, const QString& cy, bool base, const char* col) {
        auto v = db->scalar(QStringLiteral("SELECT %1 FROM GLBal WHERE FPeriod = 1 AND FAcctID = ? AND FClsID = ? AND "
                                           "FObjID = ? AND FCyID = ? AND FBase = ?")
                                .arg(QString::fromUtf8(col)),
                            {acct, cls, obj, cy, base});
        return v ? v->toMoney() : Money();
    }
    // Runs the posting without a filter, a cancel hook or the check override; only the gap rule
    // varies.
    PostingResult post(GapRule rule = GapRule::Stop) {
        PostingRequest r;
        r.gapRule = rule;
        return RunPosting(*db, r);
    }
};

// ---- the gap rule --------------------------------------------------------

TEST_F(Posting, GapStopsTheWholeRunUnlessWarnedOrAllowed) {
    // Number 3 is missing, so the message names voucher 4, the first one after the hole. Vouchers
    // 1 and 2 are in order but stay unposted too, because the run is all or nothing.
    storeNumbers(u("记"), {1, 2, 4});
    ui.clearRecords();
    PostingResult r = post();
    EXPECT_EQ(r.outcome, PostingOutcome::Failed);
    EXPECT_EQ(ui.prompts().join("|"), u("记字第4号凭证有错误：记字第4号凭证的凭证号不连续!"));
    EXPECT_EQ(posted(), 0);
    EXPECT_EQ(balanceRows(), 0);
    EXPECT_EQ(logStates(), QStringList({"1", "2"}));

    // Warned: "No" refuses as the stop does, "Yes" posts all three.
    ui.clearRecords();
    // The answer has to be queued before the run, since the question comes up inside the call.
    ui.answer(MsgResult::No);
    EXPECT_EQ(post(GapRule::Warn).outcome, PostingOutcome::Failed);
    EXPECT_EQ(posted(), 0);
    ui.clearRecords();
    ui.answer(MsgResult::Yes);
    r = post(GapRule::Warn);
    EXPECT_EQ(r.outcome, PostingOutcome::Posted);
    // Only the end of the question is compared, which leaves the text in front of it free.
    EXPECT_TRUE(ui.prompts().at(0).endsWith(u("记字第4号凭证的凭证号不连续!\r\n\r\n是否继续？")));
    EXPECT_EQ(posted(), 6);
    EXPECT_EQ(r.totals.inTableVouchers, 3);
}

TEST_F(Posting, AllowedGapAsksNothing) {
    storeNumbers(u("记"), {1, 2, 4});
    ui.clearRecords();
    // Same hole as in the test before, but under Allow it is neither refused nor asked about.
    EXPECT_EQ(post(GapRule::Allow).outcome, PostingOutcome::Posted);
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(posted(), 6);
}

TEST_F(Posting, VoidedVoucherClosesTheGapIsMarkedPostedNotCounted) {
    storeNumbers(u("记"), {1, 2, 3, 4});
    // Voucher 4 follows number 3, so the deletion voids voucher 3 and its rows stay in GLVch; the
    // next assertion makes sure of that before the gap rule is tried.
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, u("记"), 3, true, false, true, false));
    ASSERT_TRUE(voucher::IsVoucherVoided(*db, 1, u("记"), 3));
    ui.clearRecords();
    PostingResult r = post();
    ASSERT_EQ(r.outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    // Both entry rows of the voided voucher are marked posted while their poster stays empty,
    // which tells them from rows that were really posted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 3 AND FPosted <> 0"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 3 AND IFNULL(FPoster, '') <> ''"), 0);
    EXPECT_EQ(r.totals.inTableVouchers, 3);
    // Three live vouchers of 10 each give 30; a posted voided voucher would have made it 40.
    EXPECT_EQ(bal("1001", 0, "*", "*", false, "FDebit"), Money::units(30));
}

// ---- checks, totals and the summary --------------------------------------

TEST_F(Posting, SummaryCountsInAndOffTableByTheFirstEntry) {
    // Account class 600 is off the table. Voucher 2 opens with such an account and is counted
    // there, while voucher 1 opens with 1001 and counts as in the table.
    account("6001", 600);
    account("6002", 600);
    saveVoucher(u("记"), 1, {entry("1001", Money::units(300), {}), entry("1002", {}, Money::units(300))});
    saveVoucher(u("记"), 2, {entry("6001", Money::units(50), {}), entry("6002", {}, Money::units(50))});
    PostingResult r = post();
    ASSERT_EQ(r.outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    const QString s = r.summary;
    // Checked line by line, so the layout between the lines is not pinned. The padding spaces
    // inside a line are part of the expected text.
    for (const char* line : {"过账完成！", "共有 1 张表内记账凭证", "和   1 张表外记账凭证", "表内借方金额合计：300.00",
                             "表内贷方金额合计：300.00", "表外借方金额合计：50.00", "表外贷方金额合计：50.00"})
        EXPECT_TRUE(s.contains(u(line))) << line << "\n" << s.toStdString();
    EXPECT_EQ(logStates(), QStringList({"1", "3"}));
    // The session's user is the poster.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPoster = ?", {common::CurrentSession.userName}), 4);
}

TEST_F(Posting, UncheckedVoucherStopsTheRunWhenChecksAreRequired) {
    setPref("fCheckVch", true);
    // Voucher 1 has a checker and would pass; it is here to show that the unchecked voucher 2
    // holds it back as well.
    saveVoucher(u("记"), 1, {entry("1001", Money::units(10), {}), entry("1002", {}, Money::units(10))}, u("王"));
    saveVoucher(u("记"), 2, {entry("1001", Money::units(10), {}), entry("1002", {}, Money::units(10))});
    EXPECT_EQ(post().outcome, PostingOutcome::Failed);
    EXPECT_EQ(ui.prompts().join("|"), u("记字第2号凭证有错误：凭证未经过审核!"));
    EXPECT_EQ(posted(), 0);
    EXPECT_EQ(balanceRows(), 0);
    // The shortcut's run parameter posts it without touching the switch.
    ui.clearRecords();
    PostingRequest shortcut;
    // The override belongs to this one request, so the stored fCheckVch must still be true after
    // the run.
    shortcut.ignoreCheckRule = true;
    EXPECT_EQ(RunPosting(*db, shortcut).outcome, PostingOutcome::Posted);
    EXPECT_TRUE(db->scalar("SELECT fCheckVch FROM GLPref")->toBool());
}

TEST_F(Posting, NothingToPostAndLockHeldElsewhere) {
    // No voucher has been saved yet. The run still logs its start and end, although it has nothing
    // to do.
    EXPECT_EQ(post().outcome, PostingOutcome::NothingToPost);
    EXPECT_EQ(ui.prompts().join("|"), u("没有需要过账的凭证。"));
    EXPECT_EQ(logStates(), QStringList({"1", "2"}));

    storeNumbers(u("记"), {1});
    // Sets the stored lock flag by hand, which is how a lock taken by another session looks to the
    // run.
    ASSERT_TRUE(db->exec("UPDATE GLOptions SET LongNumVal = 1 WHERE OptionName = 'SYS_KeyLock'").ok());
    ui.clearRecords();
    EXPECT_EQ(post().outcome, PostingOutcome::LockRefused);
    EXPECT_EQ(ui.prompts().join("|"), QString::fromUtf8(admin::kKeyLockHeldText));
    // The first two states belong to the empty run above, so they are skipped.
    EXPECT_EQ(logStates().mid(2), QStringList({"1", "4"}));
    EXPECT_EQ(posted(), 0);
}

TEST_F(Posting, UnbalancedTotalsFailOnlyUnderTheSymmetryRule) {
    // An off-table voucher may be one-sided; an unbalanced in-table run is
    // refused only with FSymmetry on.
    storeNumbers(u("记"), {1});
    // Changes the credit entry in the table itself, after the store has accepted a balanced
    // voucher: the debit stays 10 while the credit becomes 9.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FCredit = ? WHERE FEntryID = 1", {Money::units(9)}).ok());
    setPref("FSymmetry", true);
    EXPECT_EQ(post().outcome, PostingOutcome::Failed);
    EXPECT_EQ(ui.prompts().join("|"),
              u("过账过程中遇到错误：凭证借贷方总额不平衡。可通过账套选项中的有关凭证设置来忽略此错误。"));
    setPref("FSymmetry", false);
    ui.clearRecords();
    PostingResult r = post();
    EXPECT_EQ(r.outcome, PostingOutcome::Posted);
    EXPECT_TRUE(r.summary.contains(u("表内贷方金额合计：9.00")));
}

TEST_F(Posting, CancelBeforeTheCommitWritesNothing) {
    storeNumbers(u("记"), {1, 2});
    PostingRequest r;
    int polls = 0;
    // The first two polls let the run go on and the third cancels it, so the run has already
    // started and holds state to undo. The check needs the run to poll at least three times.
    r.cancelRequested = [&] { return ++polls > 2; };
    EXPECT_EQ(RunPosting(*db, r).outcome, PostingOutcome::Cancelled);
    EXPECT_EQ(posted(), 0);
    EXPECT_EQ(balanceRows(), 0);
    EXPECT_EQ(logStates(), QStringList({"1", "2"}));
    // A cancelled run must give the key lock back, or the next posting would be refused.
    EXPECT_FALSE(admin::KeyLockIsSet());
}

TEST_F(Posting, PartialPostingAppliesTheConditionToUnpostedEntriesOnly) {
    storeNumbers(u("记"), {1, 2, 3});
    PostingRequest first;
    // The filter is an SQL condition with its values bound separately, in the order of the
    // question marks.
    first.filterSql = QStringLiteral("FNum = ?");
    first.filterParams = {1};
    ASSERT_EQ(RunPosting(*db, first).outcome, PostingOutcome::Posted);
    EXPECT_EQ(posted(), 2);
    // "FNum = 1 Or FNum = 3": voucher 1 is not posted a second time.
    PostingRequest second;
    // Voucher 2 is left out of this selection; Allow keeps the gap rule from deciding the outcome.
    second.gapRule = GapRule::Allow;
    // In SQL, And binds tighter than Or. If the condition were joined without brackets, as in
    // "FNum = 1 Or FNum = 3 And FPosted = 0", it would select voucher 1 again although it is
    // posted.
    second.filterSql = QStringLiteral("FNum = ? Or FNum = ?");
    second.filterParams = {1, 3};
    ASSERT_EQ(RunPosting(*db, second).outcome, PostingOutcome::Posted);
    EXPECT_EQ(posted(), 4);
    // Vouchers 1 and 3 give 20. Posting voucher 1 twice would give 30, while the count of posted
    // rows would still be 4, so only the balance reveals it.
    EXPECT_EQ(bal("1001", 0, "*", "*", false, "FDebit"), Money::units(20));
}

// ---- the rows of one entry -----------------------------------------------

struct RowCase {
    // Becomes part of the test name, where googletest accepts only letters, digits and
    // underscores.
    const char* name;
    const char* cy;          // entry currency
    const char* module;      // FModule of the entries
    int group;               // account class of the three-level account
    int balanceRows;         // GLBal rows of the three levels
    int pnlRows;             // GLPnL rows
};

class PostingRows : public Posting, public testing::WithParamInterface<RowCase> {};

// Posts one debit of 100 on a third-level account with a customer, then counts the rows written
// for that account and its two parents. The amounts checked afterwards show that the sum reaches
// the top level and the item row.
TEST_P(PostingRows, LevelsItemsCurrenciesAndProfitAndLoss) {
    const RowCase& c = GetParam();
    account("5601", c.group);
    account("560101", c.group);
    account("56010101", c.group, 1);
    // The customer starts out marked deleted, so the last assertion can see the posting bring it
    // back.
    ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDeleted) VALUES (1, 'C01', 'c', 1)")
                    .ok());
    ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLCy (FCyID, FCyName) VALUES ('USD', 'usd')").ok());
    // The other side goes to an account outside the walk.
    saveVoucher(u("记"), 1, {entry("1001", {}, Money::units(70)), entry("1002", Money::units(70), {})});
    ASSERT_EQ(post().outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    // Empties the balances left by the first run, so the second run has to create its rows anew.
    ASSERT_TRUE(db->exec("DELETE FROM GLBal").ok());
    const bool foreign = QString::fromUtf8(c.cy) != "RMB";
    VoucherEntry e = entry("56010101", Money::units(100), {});
    e.FClsID = 1;
    e.FObjID = "C01";
    e.FCyID = c.cy;
    e.FExchRate = foreign ? 7 : 1;
    // 142857 raw is 14.2857 dollars, as Money counts in ten-thousandths. At rate 7 that is
    // 99.9999, which matches the 100 yuan of the entry to the cent.
    e.FFcyAmt = foreign ? Money::fromRaw(142857) : Money();
    e.FModule = c.module;
    VoucherEntry o = entry("1001", {}, Money::units(100));
    o.FModule = c.module;
    saveVoucher(u("记"), 2, {e, o});
    ASSERT_EQ(post().outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal WHERE FAcctID LIKE '5601%'"), c.balanceRows);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLPnL WHERE FAcctID LIKE '5601%'"), c.pnlRows);
    EXPECT_EQ(bal("5601", 0, "*", "*", false, "FEndBal"), Money::units(100));
    EXPECT_EQ(bal("56010101", 1, "C01", "*", false, "FYtdDebit"), Money::units(100));
    if (foreign) {
        // The dollar rows come in two kinds: one carries the yuan value of 100, the other the
        // 14.2857 dollars.
        EXPECT_EQ(bal("560101", 0, "*", "USD", true, "FDebit"), Money::units(100));
        EXPECT_EQ(bal("560101", 0, "*", "USD", false, "FDebit"), Money::fromRaw(142857));
    }
    // The deleted customer carries a balance: active again.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLObj WHERE FClsID = 1 AND FObjID = 'C01' AND FDeleted <> 0"), 0);
}

// A yuan entry writes two rows per level, the total and its currency. A dollar entry writes three,
// as its currency has a yuan row and a dollar row. The detail level doubles that for the customer,
// giving 2 + 2 + 4 = 8 and 3 + 3 + 6 = 12. Classes 501 and 600 also write GLPnL rows, unless the
// entries carry module GL.
INSTANTIATE_TEST_SUITE_P(
    Table, PostingRows,
    testing::Values(RowCase{"base_asset", "RMB", "", 101, 2 + 2 + 4, 0},
                    RowCase{"foreign_asset", "USD", "", 101, 3 + 3 + 6, 0},
                    RowCase{"pnl_typed", "RMB", "", 501, 8, 8},
                    RowCase{"pnl_transfer_GL", "RMB", "GL", 501, 8, 0},
                    RowCase{"off_table_600", "RMB", "", 600, 8, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Posting, QuantityEntryWithoutAmountsOnlyLowersTheEndQuantity) {
    account("1405", 101, 0, true);
    // Three units without a debit or credit amount: the entry has no side, so neither quantity
    // column takes it, yet the end quantity drops by 3.
    VoucherEntry a = entry("1405", {}, {});
    a.FQty = 3.0;
    VoucherEntry b = entry("1405", Money::units(10), {});
    b.FQty = 2.0;
    saveVoucher(u("记"), 1, {b, entry("1001", {}, Money::units(10)), a});
    ASSERT_EQ(post().outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    auto q = db->prepare("SELECT FDebit, FCredit, FEndQty FROM GLQtyBal WHERE FPeriod = 1 AND FAcctID = '1405' AND "
                         "FClsID = 0 AND FObjID = '*'");
    ASSERT_TRUE(q.ok());
    ASSERT_TRUE(q->next().valueOr(false));
    // These columns hold quantities, not money: 2 on the debit side from the entry with an amount,
    // and 2 - 3 = -1 at the end.
    EXPECT_DOUBLE_EQ(q->value(0).toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(q->value(1).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(q->value(2).toDouble(), -1.0);
}

// ---- oracle --------------------------------------------------------------

// Random vouchers over a three-level chart, posted in two runs; GLBal's
// ("*", false) rows then equal the sums of GLVch per account and its
// parents, recomputed the slow way.
TEST_F(Posting, BalancesAgreeWithASlowRecomputationFromTheEntries) {
    const QStringList codes = {"1122", "112201", "11220101", "11220102", "112202", "2202", "220201", "5602"};
    for (const QString& c : codes)
        account(c, c.startsWith('5') ? 501 : 101);
    const QStringList detail = {"11220101", "11220102", "112202", "220201", "5602", "1001"};
    // The fixed seed makes the same vouchers each time, so a failure can be repeated.
    QRandomGenerator rng(7);
    for (int v = 1; v <= 60; ++v) {
        std::vector<VoucherEntry> e;
        std::int64_t total = 0;
        const int n = 1 + int(rng.bounded(3));
        for (int i = 0; i < n; ++i) {
            // Between 0.01 and 10000.00 yuan. The factor of 100 below turns cents into Money's raw
            // ten-thousandths.
            const std::int64_t cents = 1 + rng.bounded(1000000);
            total += cents;
            e.push_back(entry(detail[int(rng.bounded(detail.size()))], Money::fromRaw(cents * 100), {}));
        }
        // One credit over the sum of the one to three debits balances the voucher. It may fall on
        // an account that was also debited.
        e.push_back(entry(detail[int(rng.bounded(detail.size()))], {}, Money::fromRaw(total * 100)));
        saveVoucher(u("记"), v, e);
        // Posting halfway makes the second run add to balance rows that already exist, besides
        // creating new ones.
        if (v == 30) {
            ASSERT_EQ(post().outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
        }
    }
    ASSERT_EQ(post().outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();

    std::map<QString, std::pair<std::int64_t, std::int64_t>> expected;
    auto q = db->prepare("SELECT FAcctID, FDebit, FCredit FROM GLVch WHERE FPeriod = 1");
    while (q->next().valueOr(false)) {
        // Adds the entry to its account and each parent by cutting two digits at a time: 11220101,
        // then 112201, then 1122, where the walk ends.
        for (QString code = q->getText(0); !code.isEmpty();) {
            expected[code].first += q->getMoney(1).raw();
            expected[code].second += q->getMoney(2).raw();
            code = code.size() > 4 ? code.left(code.size() - 2) : QString();
        }
    }
    auto b = db->prepare("SELECT FAcctID, FDebit, FCredit, FEndBal FROM GLBal WHERE FPeriod = 1 AND FClsID = 0 AND "
                         "FObjID = '*' AND FCyID = '*' AND FBase = 0");
    std::map<QString, std::pair<std::int64_t, std::int64_t>> actual;
    while (b->next().valueOr(false)) {
        actual[b->getText(0)] = {b->getMoney(1).raw(), b->getMoney(2).raw()};
        // The set has no opening balances, so the end balance is debit less credit. It is negative
        // on accounts with more credits, such as 2202 may have.
        EXPECT_EQ(b->getMoney(3).raw(), b->getMoney(1).raw() - b->getMoney(2).raw()) << b->getText(0).toStdString();
    }
    // Comparing whole maps also catches an account that has a balance row on one side only.
    EXPECT_EQ(actual, expected);
}

// ---- automatic posting ---------------------------------------------------

TEST_F(Posting, AutoPostFollowsTheCheckRuleAndTheOption) {
    storeNumbers(u("记"), {1});
    setPref("fCheckVch", true);
    ASSERT_TRUE(db::SetOption(QStringLiteral("GL_AutoPost"), true));
    // The voucher is unchecked while checks are required, so automatic posting passes over it
    // without a prompt, unlike a run the user starts.
    AutoPost(*db);
    EXPECT_EQ(posted(), 0);
    EXPECT_TRUE(ui.prompts().isEmpty());
    // A gap elsewhere: the message, nothing posted, the saved voucher included.
    setPref("fCheckVch", false);
    // Number 2 is missing now. Voucher 1 is still unposted from the first half and must stay so.
    storeNumbers(u("记"), {3});
    ui.clearRecords();
    AutoPost(*db);
    EXPECT_EQ(ui.prompts().join("|"), u("记字第3号凭证有错误：记字第3号凭证的凭证号不连续!"));
    EXPECT_EQ(posted(), 0);
}

}  // namespace
}  // namespace qb::period

namespace qb::period {
namespace {

// ---- entries from a CSV --------------------------------------------------

class EntriesImport : public Posting {
protected:
    QString csv(const QString& body) {
        const QString name = path("entries.csv");
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("period,group,num,entry,date,account,debit,credit,summary\n" + body).toUtf8());
        return name;
    }
};

TEST_F(EntriesImport, MalformedLineRefusesTheWholeFileWithItsNumber) {
    // In order: a day that does not exist, an amount with an exponent, a quote in the account
    // code, too few fields, and an entry number that voucher 1 already uses.
    const struct {
        const char* line;
    } bad[] = {{"1,记,2,0,2024-01-40,1001,5.00,0,x"},
               {"1,记,2,0,2024-01-15,1001,1.5e3,0,x"},
               {"1,记,2,0,2024-01-15,10'01,5.00,0,x"},
               {"1,记,2,0,2024-01-15,1001"},
               {"1,记,1,1,2024-01-15,1001,5.00,0,dup"}};
    for (const auto& b : bad) {
        auto r = ImportEntriesCsv(*db, csv(u("1,记,1,0,2024-01-15,1001,5.00,0,a\n1,记,1,1,2024-01-15,2202,0,5.00,a\n") +
                                           u(b.line) + "\n"),
                                  "Manager");
        ASSERT_FALSE(r.ok()) << b.line;
        // The header and two good lines come first, so the bad line is number 4. The good lines
        // must not be stored either.
        EXPECT_TRUE(r.error().text.startsWith(u("第4行"))) << r.error().text.toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 0);
    }
}

TEST_F(EntriesImport, AddsAccountsWithParentsAndPostsToTheLines) {
    auto r = ImportEntriesCsv(*db,
                              csv(u("1,记,1,0,2024-01-15,11220101,12.34,0,a\n"
                                    "1,记,1,1,2024-01-15,1001,0,12.34,a\n"
                                    "1,记,2,0,2024-01-16,11220102,1.00,0,b\n"
                                    "1,记,2,1,2024-01-16,1001,0,1.00,b\n")),
                              "Manager");
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    EXPECT_EQ(r->vouchers, 2);
    EXPECT_EQ(r->entries, 4);
    // No line of the file names 112201; the import has to add it as the parent of the two detail
    // accounts.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLAcct WHERE FAcctID IN ('112201', '11220101', '11220102')"), 3);
    ASSERT_EQ(post().outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    // 12.34 + 1.00 = 13.34, which is 133400 raw, gathered on the first-level account from two
    // different detail accounts.
    EXPECT_EQ(bal("1122", 0, "*", "*", false, "FDebit"), Money::fromRaw(133400));
    EXPECT_EQ(bal("1001", 0, "*", "*", false, "FCredit"), Money::fromRaw(133400));
}

}  // namespace
}  // namespace qb::period
