// The fixed-asset side of posting: change records into the asset's current
// state and period row, the depreciation question, the missing-card
// refusal, re-basing, and the depreciation and impairment of a posted
// depreciation voucher.
#include "tests/voucher/store_fixture.h"

#include "common/app_session.h"
#include "common/ui_service.h"
#include "db/gloptions.h"
#include "period/posting_run.h"

#include <gtest/gtest.h>

namespace qb::period {
namespace {

namespace MsgResult = common::MsgResult;

QString u(const char* s) { return QString::fromUtf8(s); }
// The parse result is dereferenced without a check, so the text must be a valid amount.
Money M(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// Each test seeds asset and change rows, posts once or twice through the real database, and reads
// FABal back. Period 0 holds an asset's current state and period 1 its row of the open period, so
// most checks name one of the two.
class AssetPostingTest : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        setPref("fCheckVch", false);
        // The open period must be 1, because asset() writes its period row and record() its change
        // records for that period.
        setPref("FCurrPeriod", 1);
        // The depreciation voucher posts to 1002, here a detail account.
        exec("DELETE FROM GLAcct WHERE FAcctID = '100201'");
        // Impairment does not lower the depreciation base here.
        db::SetOption(QStringLiteral("FA_UseDevalue"), false);
    }
    // A failed ASSERT returns from this helper, not from the test that called it. The failure is
    // still reported, but the test goes on with its remaining steps.
    void exec(const QString& sql, const Params& p = {}) {
        auto r = db->exec(sql, p);
        ASSERT_TRUE(r.ok()) << sql.toStdString() << ": " << r.error().text.toStdString();
    }
    // A straight-line asset of 12000, salvage 600, 60 periods, 10 used, with
    // its current state (period 0) and its row of period 1.
    void asset(const QString& id, int method = 1) {
        // The card goes in besides the FABal rows because posting refuses a change record whose
        // asset has none. FFormularyType 1 is the starting formula; a test that needs type 2
        // updates the rows afterwards.
        exec("INSERT INTO FACard (FAssetID, FAssetName, FGroupID, FDeprMethod, FStatus, FDeprAll, FServiceDate, "
             "FFormularyType) VALUES (?, ?, 1, ?, 1, 0, '2020-01-01', 1)",
             {id, id, method});
        // Both rows start out identical, with FPost 1, FService 1 and zero movements, so a later
        // difference between them comes from posting. The 190 per period is (12000 - 600) / 60.
        for (int period : {0, 1})
            exec("INSERT INTO FABal (FPeriod, FAssetID, FOrgVal, FAccumDepr, FDepr, FLife, FPeriods, FLifeA, FPeriodsA, "
                 "FSalVage, FDeprMethod, FGroupID, FStatus, FService, FPost, FYtdDepr, FDebitOrg, FYtdDebitOrg, "
                 "FCreditOrg, FYtdCreditOrg, FDebitDepr, FYtdDebitDepr, FCreditDepr, FYtdCreditDepr, FOrgValA, "
                 "FAccumDeprA, FDeprPerPeriod, FFormularyType) VALUES (?, ?, ?, ?, 0, 60, 10, 60, 10, ?, ?, 1, 1, 1, 1, "
                 "0, 0, 0, 0, 0, 0, 0, 0, 0, ?, ?, ?, 1)",
                 {period, id, M("12000"), M("1900"), M("600"), method, M("12000"), M("1900"), M("190")});
    }
    // Writes one unposted change record for period 1. The amounts are changes, not new totals:
    // 1200 raises a value of 12000 to 13200, and the fixed salvage of 0 leaves the asset's 600. A
    // life of 0 likewise leaves the 60 periods as they are. The group and number name the voucher
    // that posting quotes when it refuses the record.
    void record(int type, int typeNum, const QString& id, const char* orgVal, int number = 7,
                const char* accumDepr = "0", int life = 0, int method = 1, int status = 1) {
        exec("INSERT INTO FAVch (FPeriod, FType, FTypeNum, FAssetID, FOrgVal, FAccumDepr, FLife, FGroup, FNum, "
             "FSalVage, FDeprMethod, FAdjType, FGroupID, FStatus, FPosted) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, "
             "1, ?, 0)",
             {type, typeNum, id, M(orgVal), M(accumDepr), life, u("记"), number, method, status});
    }
    // A column name cannot be bound as a parameter, so it is put into the SQL text; pass column
    // literals here. The row must exist, since the scalar result is unwrapped unchecked.
    Value bal(int period, const QString& id, const char* column) {
        return *db->scalar(QStringLiteral("SELECT %1 FROM FABal WHERE FPeriod = ? AND FAssetID = ?")
                               .arg(QString::fromLatin1(column)),
                           {period, id});
    }
    // A default request sets no filter, and it can be called again in one test to post what an
    // earlier run left unposted.
    PostingResult post() { return RunPosting(*db, PostingRequest{}); }
};

TEST_F(AssetPostingTest, ReductionMovesTheValueOutOfTheCurrentStateAndThePeriod) {
    asset("A1");
    // A reduction carries a negative value, and posting turns the sign into a side: -100 becomes a
    // credit of 100, while FDebitOrg stays zero.
    record(10, 1, "A1", "-100");
    PostingResult r = post();
    ASSERT_EQ(r.outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(bal(0, "A1", "FCreditOrg").toMoney(), M("100"));
    EXPECT_EQ(bal(0, "A1", "FYtdCreditOrg").toMoney(), M("100"));
    EXPECT_EQ(bal(0, "A1", "FDebitOrg").toMoney(), Money());
    EXPECT_EQ(bal(1, "A1", "FCreditOrg").toMoney(), M("100"));
    EXPECT_EQ(bal(1, "A1", "FYtdCreditOrg").toMoney(), Money());  // the period row keeps no year figure
    // asset() starts FPost at 1 and FService at 1, so both checks show a change made by the run.
    EXPECT_EQ(bal(0, "A1", "FPost").toInt(), 2);
    EXPECT_FALSE(bal(0, "A1", "FService").toBool());
    // Posting marks the record and stamps it with the session's user name.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch WHERE FPosted <> 0 AND FPoster = ?", {common::CurrentSession.userName}), 1);
    EXPECT_EQ(r.totals.changeDocuments, 1);
    EXPECT_TRUE(r.summary.contains(u("固定资产变动资料共 1 张")));
}

TEST_F(AssetPostingTest, ChangeBeforeDepreciationAsksAndNoPostsNothing) {
    asset("A1");
    record(2, 1, "A1", "1200");
    // The answer must be queued before post(), because the question is asked inside the run. FDepr
    // is still 0 in the period row, which is what brings the question up for this change of value.
    ui.answer(MsgResult::No);
    PostingResult r = post();
    EXPECT_EQ(r.outcome, PostingOutcome::Cancelled);
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_TRUE(ui.prompts().at(0).startsWith(u("您还没有进行固定资产折旧")));
    // After a cancelled run both the asset and the record must be untouched; the second half of
    // the test relies on it, as it posts the same record again.
    EXPECT_EQ(bal(0, "A1", "FOrgVal").toMoney(), M("12000"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch WHERE FPosted <> 0"), 0);

    // "Yes": the period's depreciation (190) not made yet goes into the
    // base, which takes the change (adjustment 0: value and depreciation add).
    ui.clearRecords();
    // The prompts of the first run were cleared, so the second run starts with an empty list and
    // this new answer.
    ui.answer(MsgResult::Yes);
    r = post();
    ASSERT_EQ(r.outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(bal(0, "A1", "FOrgVal").toMoney(), M("13200"));
    EXPECT_EQ(bal(0, "A1", "FDebitOrg").toMoney(), M("1200"));
    EXPECT_EQ(bal(0, "A1", "FOrgValA").toMoney(), M("13200"));
    // 1900 accumulated plus the 190 of this period makes 2090. The accumulated figure does not
    // enter the new rate, which is taken from the full value over the whole life.
    EXPECT_EQ(bal(0, "A1", "FAccumDeprA").toMoney(), M("2090"));
    // (13200 - 600) / 60
    EXPECT_EQ(bal(0, "A1", "FDeprPerPeriod").toMoney(), M("210"));
    EXPECT_EQ(bal(1, "A1", "FDebitOrg").toMoney(), M("1200"));
}

TEST_F(AssetPostingTest, AssetWithoutCardRefusesTheRun) {
    // No asset() call comes first, so the record points to an asset with neither a card nor
    // balances. Its default group and number, 记 and 7, reappear in the expected message.
    record(0, 1, "NOPE", "500");
    PostingResult r = post();
    EXPECT_EQ(r.outcome, PostingOutcome::Failed);
    EXPECT_EQ(ui.prompts().join("|"), u("固定资产变动资料：记字第7号凭证有错误，应当是一个固定资产增加凭证。"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch WHERE FPosted <> 0"), 0);
}

TEST_F(AssetPostingTest, StatusOnlyChangeRecomputesTheRateWithoutRebasing) {
    asset("A1");
    // Clearing the rate first makes the later 190 proof of a recalculation, since asset() would
    // otherwise have stored that figure already.
    exec("UPDATE FABal SET FDeprPerPeriod = 0");
    // Only the status differs from the asset's own state: value, depreciation and life are 0 and
    // the method is still 1. That is why no depreciation question comes, although FDepr is 0.
    record(2, 1, "A1", "0", 7, "0", 0, 1, 2);
    PostingResult r = post();
    ASSERT_EQ(r.outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(bal(0, "A1", "FStatus").toInt(), 2);
    EXPECT_EQ(bal(0, "A1", "FOrgValA").toMoney(), M("12000"));
    EXPECT_EQ(bal(0, "A1", "FAccumDeprA").toMoney(), M("1900"));
    EXPECT_EQ(bal(0, "A1", "FDeprPerPeriod").toMoney(), M("190"));
}

TEST_F(AssetPostingTest, MethodChangeToWorkloadReplacesTheLifeAndRebasesOnTheNetValue) {
    asset("A1");
    exec("UPDATE FABal SET FDepr = 190 * 10000 WHERE FPeriod = 1");  // the period's depreciation is made
    // The last two arguments are a life of 5000 and method 2. With the method changing, the life
    // replaces the old 60 instead of being added to it, and the periods used start again at 0.
    record(2, 1, "A1", "0", 7, "0", 5000, 2);
    PostingResult r = post();
    ASSERT_EQ(r.outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_EQ(bal(0, "A1", "FDeprMethod").toInt(), 2);
    EXPECT_EQ(bal(0, "A1", "FLife").toInt(), 5000);
    EXPECT_EQ(bal(0, "A1", "FPeriods").toInt(), 0);
    // The net value is 12000 - 1900 = 10100. The period's 190 is made but not posted, so it is not
    // taken off here.
    EXPECT_EQ(bal(0, "A1", "FOrgValA").toMoney(), M("10100"));
    EXPECT_EQ(bal(0, "A1", "FAccumDeprA").toMoney(), Money());
    EXPECT_EQ(bal(0, "A1", "FLifeA").toInt(), 5000);
    EXPECT_EQ(bal(0, "A1", "FPeriodsA").toInt(), 0);
    EXPECT_EQ(bal(0, "A1", "FFormularyType").toInt(), 2);
    // (10100 - 600) / 5000 per unit of work
    EXPECT_EQ(bal(0, "A1", "FDeprPerPeriod").toMoney(), M("1.9"));
}

// Posting the voucher moves the period's FDepr into the accumulated and year figures: 1900 + 190 =
// 2090. Amounts in FABal are stored in ten-thousandths, hence 190 * 10000, while the impairment is
// a plain 300.0.
TEST_F(AssetPostingTest, DepreciationVoucherAccumulatesAndRebasesImpairedAssetsButNotChangedOnes) {
    asset("A1");
    asset("A2");
    // The depreciation run wrote the period's depreciation and an impairment
    // of 300 into both assets' rows; its voucher is posted with this run.
    exec("UPDATE FABal SET FDepr = 190 * 10000, FDevalue = 300.0, FAccumDevalue = 0, FYtdDevalue = 0, "
         "FYtdDevalue2 = 0, FAccumDevalue2 = 0");
    exec("UPDATE FABal SET FFormularyType = 2 WHERE FAssetID = 'A2'");
    std::vector<voucher::VoucherEntry> e{entry("1001", M("190"), Money()), entry("1002", Money(), M("190"))};
    voucher::VoucherHeader h = header(u("记"), 1);
    ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    // Posting takes a voucher for a depreciation voucher by its module, so the mark must be set
    // after saving and before post().
    exec("UPDATE GLVch SET FModule = 'FD'");
    record(2, 1, "A1", "0", 1, "0", 0, 1, 2);  // a status change of A1 in the same run
    ui.clearRecords();
    PostingResult r = post();
    ASSERT_EQ(r.outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    for (const char* id : {"A1", "A2"}) {
        EXPECT_EQ(bal(0, id, "FAccumDepr").toMoney(), M("2090")) << id;
        EXPECT_EQ(bal(0, id, "FYtdDepr").toMoney(), M("190")) << id;
        EXPECT_DOUBLE_EQ(bal(0, id, "FAccumDevalue").toDouble(), 300.0) << id;
        EXPECT_DOUBLE_EQ(bal(0, id, "FAccumDevalue2").toDouble(), 0.0) << id;
    }
    // A2, formula type 2: the base becomes the net value over the life left.
    EXPECT_EQ(bal(0, "A2", "FOrgValA").toMoney(), M("9910"));
    // The base of 9910 is already net, 12000 - 2090, so its own accumulated depreciation starts at
    // zero. The impairment of 300 is not deducted, as SetUp() switched that off.
    EXPECT_EQ(bal(0, "A2", "FAccumDeprA").toMoney(), Money());
    // 60 periods less the 10 used and the one now posted leave 49.
    EXPECT_EQ(bal(0, "A2", "FLifeA").toInt(), 49);
    // (9910 - 600) / 49 = 190.0, whole units since vouchers keep decimals here
    EXPECT_EQ(bal(0, "A2", "FDeprPerPeriod").toMoney(), M("190"));
    // A1 changed in this run: not re-based by the impairment.
    EXPECT_EQ(bal(0, "A1", "FOrgValA").toMoney(), M("12000"));
}

// A set whose vouchers keep decimals (as a new set does) keeps the cents of
// an impaired asset's new depreciation per period; only a set without
// decimals rounds it to whole units.
class AssetPostingDecimals : public AssetPostingTest, public testing::WithParamInterface<bool> {};

// The depreciation is 191 here because 190 would divide to exactly 190.00 and both settings would
// then agree. With 191 the rate is 9309 / 49, which gives 189.98 with decimals and 190.00 without.
TEST_P(AssetPostingDecimals, ImpairedAssetsKeepTheCentsOfTheirDepreciationUnlessVouchersKeepNone) {
    const bool keepDecimals = GetParam();
    exec(keepDecimals ? "UPDATE GLPref SET FVchNeedDecimal = 1" : "UPDATE GLPref SET FVchNeedDecimal = 0");
    asset("A2");
    exec("UPDATE FABal SET FDepr = 191 * 10000, FDevalue = 300.0, FAccumDevalue = 0, FYtdDevalue = 0, "
         "FYtdDevalue2 = 0, FAccumDevalue2 = 0, FFormularyType = 2");
    std::vector<voucher::VoucherEntry> e{entry("1001", M("191"), Money()), entry("1002", Money(), M("191"))};
    voucher::VoucherHeader h = header(u("记"), 1);
    ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    exec("UPDATE GLVch SET FModule = 'FD'");
    ui.clearRecords();
    PostingResult r = post();
    ASSERT_EQ(r.outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    // (12000 - 2091 - 600) / 49 = 189.979...
    EXPECT_EQ(bal(0, "A2", "FDeprPerPeriod").toMoney().toString(2), keepDecimals ? "189.98" : "190.00");
}

// Bool() runs the test for false and true; the lambda gives the cases readable names, which must
// be unique.
INSTANTIATE_TEST_SUITE_P(Settings, AssetPostingDecimals, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "decimals" : "whole"); });

TEST_F(AssetPostingTest, RecordsOfOneDocumentCountOnce) {
    asset("A1");
    asset("A2");
    record(10, 1, "A1", "-100");
    record(10, 1, "A2", "-100");
    // The first two records share type, type number and voucher number and make one document; this
    // one differs in type number and voucher number and makes the second. A2 is in both, so its
    // credit adds up to 100 + 50.
    record(10, 2, "A2", "-50", 8);
    PostingResult r = post();
    ASSERT_EQ(r.outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(r.totals.changeDocuments, 2);
    EXPECT_EQ(bal(0, "A2", "FCreditOrg").toMoney(), M("150"));
}

}  // namespace
}  // namespace qb::period
