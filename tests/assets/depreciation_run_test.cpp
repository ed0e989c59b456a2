// The period's depreciation run: amounts, splits, the "FD" voucher, its
// refusals and what a refused or cancelled run leaves behind.
#include "tests/assets/asset_fixture.h"

#include "admin/admin_globals.h"
#include "admin/key_lock.h"
#include "assets/depreciation_rules.h"
#include "assets/depreciation_run.h"
#include "assets/generated_voucher.h"
#include "assets/impairment.h"
#include "assets/opening_card.h"
#include "common/commands/command_table.h"
#include "db/gloptions.h"
#include "period/posting_run.h"
#include "voucher/store/module_voucher.h"

#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;

class DepreciationRun : public test::AssetFixture {
protected:
    DepreciationRunResult run(const QString& group = QString(), std::function<bool()> cancelled = {}) {
        DepreciationRunOptions o;
        o.group = group;
        o.summary = u("结转折旧费用");
        o.cancelled = std::move(cancelled);
        return RunDepreciation(*db, o);
    }
    Money money(const QString& sql, const Params& params = {}) {
        auto v = db->scalar(sql, params);
        EXPECT_TRUE(v.ok()) << sql.toStdString();
        return v ? v->toMoney() : Money();
    }
    QString amount(const QString& sql, const Params& params = {}) { return money(sql, params).toString(2); }
    // The voucher's lines as "account:debit/credit", in entry order.
    QStringList lines() {
        QStringList l;
        auto q = db->prepare("SELECT FAcctID, FDebit, FCredit, IFNULL(FObjID, ''), FExp FROM GLVch WHERE FModule = 'FD' "
                             "ORDER BY FGroup, FNum, FEntryID");
        while (q && q->next().valueOr(false))
            l << q->value(0).toText() + QLatin1Char(':') + q->value(1).toMoney().toString(2) + QLatin1Char('/') +
                     q->value(2).toMoney().toString(2) +
                     (q->value(3).toText().isEmpty() || q->value(3).toText() == QLatin1String("*")
                          ? QString()
                          : QLatin1Char('@') + q->value(3).toText());
        return l;
    }
};

TEST_F(DepreciationRun, OneVoucherMergedByExpenseAccountAndItemSplitOverRowsAndDepartments) {
    test::AssetPlan a;
    a.id = "A01";
    a.expense = {{"5594", 2, "01", 33.33}, {"5594", 2, "02", 33.33}, {"5591", 0, "*", 33.34}};
    a.departments = {{"01", 60}, {"02", 40}};
    a.cost = "6000";  // 100.00 a period
    addAsset(a);
    test::AssetPlan b;
    b.id = "A02";
    b.expense = {{"5594", 2, "01", 100}};
    b.departments = {{"01", 100}};
    b.deprAccount = "1697";
    b.cost = "12000";  // 200.00
    addAsset(b);
    test::AssetPlan c;
    c.id = "A03";
    c.expense = {{"5591", 0, "*", 100}};
    c.cost = "1200";  // 20.00
    addAsset(c);
    enableSet();

    const DepreciationRunResult r = run();
    ASSERT_EQ(r.end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    // Debits first: one line per expense account and item, then one credit
    // per depreciation account.
    EXPECT_EQ(lines(), (QStringList{"5594:233.33/0.00@01", "5594:33.33/0.00@02", "5591:53.34/0.00",
                                    "1698:0.00/120.00", "1697:0.00/200.00"}))
        << lines().join(" ").toStdString();
    EXPECT_EQ(amount("SELECT FDepr FROM FABal WHERE FPeriod = 1 AND FAssetID = 'A01'"), "100.00");
    EXPECT_EQ(amount("SELECT FDepr FROM FABal WHERE FPeriod = 0 AND FAssetID = 'A01'"), "100.00");
    EXPECT_EQ(amount("SELECT FDeprPerPeriod FROM FABal WHERE FPeriod = 0 AND FAssetID = 'A02'"), "200.00");
    // The last row takes the rounding remainder; period 0 keeps 0.
    EXPECT_EQ(amount("SELECT FDepr FROM FABalExpense WHERE FPeriod = 1 AND FAssetID = 'A01' AND FExpenseAcctID = "
                     "'5591'"),
              "33.34");
    EXPECT_EQ(amount("SELECT SUM(FDepr) FROM FABalExpense WHERE FPeriod = 0"), "0.00");
    EXPECT_EQ(amount("SELECT FDepr FROM FABalDept WHERE FPeriod = 1 AND FAssetID = 'A01' AND FDeptID = '02'"), "40.00");
    EXPECT_EQ(db->scalar("SELECT fDeprMade FROM GLPref")->toInt(), 1);
    EXPECT_EQ(lastLogState("H004001"), 3);
    // Without voucher words: no word part, wrapped at 34 bytes.
    EXPECT_EQ(ui.lastBox().prompt, voucher::VoucherMadeText(QStringLiteral("    "), 1));
    EXPECT_EQ(QString(ui.lastBox().prompt).remove(QLatin1Char(0x0a)).remove(QLatin1Char(0x0d)),
              u("已生成了一张记账凭证，凭证字号为：第1号。"));
    EXPECT_EQ(ui.lastBox().title, u("信息提示"));
    // The summary on every line, as on a typed voucher.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FModule = 'FD' AND FExp = ?", {u("结转折旧费用")}), 5);
}

TEST_F(DepreciationRun, WholeUnitsWithoutDecimalsAndAWorkloadAssetByItsJob) {
    setPref("FVchNeedDecimal", false);
    test::AssetPlan a;
    a.id = "A01";
    a.cost = "6000";  // 100 a period
    a.expense = {{"5591", 0, "*", 33.33}, {"5592", 0, "*", 33.33}, {"5594", 2, "01", 33.34}};
    addAsset(a);
    test::AssetPlan w;
    w.id = "W01";
    w.method = 2;
    w.cost = "10000";
    w.life = 1000;
    w.periods = 100;
    addAsset(w);
    test::AssetPlan idle;
    idle.id = "W02";
    idle.method = 2;
    idle.life = 1000;
    addAsset(idle);
    test::AssetPlan unused;
    unused.id = "U01";
    unused.status = 2;  // 未使用: passed over outside the small-enterprise regime
    addAsset(unused);
    enableSet();
    storeWorkloads(1, {{"W01", "25"}});
    // A rate left from an earlier period's run on assets this run passes
    // over; set by hand, as reaching it by runs would need other facts first.
    ASSERT_TRUE(db->exec("UPDATE FABal SET FDeprPerPeriod = 7 WHERE FAssetID IN ('W02', 'U01')").ok());

    ASSERT_EQ(run().end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(amount("SELECT FDepr FROM FABalExpense WHERE FPeriod = 1 AND FAssetID = 'A01' AND FExpenseAcctID = "
                     "'5592'"),
              "33.00");
    EXPECT_EQ(amount("SELECT FDepr FROM FABalExpense WHERE FPeriod = 1 AND FAssetID = 'A01' AND FExpenseAcctID = "
                     "'5594'"),
              "34.00");
    // 10000 / 1000 × 25 units; the amount per period is per unit.
    EXPECT_EQ(amount("SELECT FDepr FROM FABal WHERE FPeriod = 1 AND FAssetID = 'W01'"), "250.00");
    EXPECT_EQ(amount("SELECT FDeprPerPeriod FROM FABal WHERE FPeriod = 1 AND FAssetID = 'W01'"), "10.00");
    // No workload: nothing, and its amount per period stays.
    EXPECT_EQ(amount("SELECT FDepr FROM FABal WHERE FPeriod = 1 AND FAssetID = 'W02'"), "0.00");
    EXPECT_EQ(money("SELECT FDeprPerPeriod FROM FABal WHERE FPeriod = 1 AND FAssetID = 'W02'"), Money::fromRaw(7));
    // An asset the run passes over takes nothing a period, in both rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABal WHERE FAssetID = 'U01' AND FDeprPerPeriod = 0 AND FDepr = 0"), 2);
}

TEST_F(DepreciationRun, TheVoucherOfThePeriodBlocksASecondRunUntilDeletedAndForGoodOncePosted) {
    setPref("FGroupVch", true);
    for (int n : {1, 2}) {
        auto h = header(u("转"), n);
        std::vector<voucher::VoucherEntry> e = {entry("5591", Money::units(10), {}), entry("5592", {}, Money::units(10))};
        ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    }
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    enableSet();
    ASSERT_EQ(run(u("转")).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(QString(ui.lastBox().prompt).remove(QLatin1Char(0x0a)).remove(QLatin1Char(0x0d)),
              u("已生成了一张记账凭证，凭证字号为：转字第3号。"));

    ui.clearRecords();
    EXPECT_FALSE(CheckDepreciationAllowed(*db));
    EXPECT_EQ(ui.lastBox().prompt, u("本期固定资产已经计提过折旧，必须将上次生成的转字第3号凭证删除后才能重新计提折旧。"));
    EXPECT_FALSE(IsDepreciationVoucherPosted(*db, -1));

    period::PostingRequest posting;
    posting.gapRule = period::GapRule::Allow;
    ASSERT_EQ(period::RunPosting(*db, posting).outcome, period::PostingOutcome::Posted)
        << ui.prompts().join("|").toStdString();
    ui.clearRecords();
    EXPECT_FALSE(CheckDepreciationAllowed(*db));
    EXPECT_EQ(ui.lastBox().prompt, u("本期固定资产已经计提过折旧，并且已经过账，不能重新计提折旧。"));
    EXPECT_TRUE(IsDepreciationVoucherPosted(*db, 1));
}

TEST_F(DepreciationRun, TheNavigatorNamesTheRunsWithTheWordForProvidingCharges) {
    RegisterAssetCommands();
    for (const char* name : {"mnuWFADepr", "mnuWFADevalue"}) {
        const common::NavigatorCommand* c = common::FindNavigatorCommand(QString::fromLatin1(name));
        ASSERT_TRUE(c) << name;
        EXPECT_TRUE(c->caption.startsWith(u("计提"))) << c->caption.toStdString();
    }
}

TEST_F(DepreciationRun, NoCardsIsRefusedBeforeAnything) {
    EXPECT_FALSE(CheckDepreciationAllowed(*db));
    EXPECT_EQ(ui.lastBox().prompt, u("本账套中没有固定资产资料，不能计提折旧。"));
}

TEST_F(DepreciationRun, WrongExpenseSplitsNameEveryAssetAndWriteNothing) {
    for (const char* id : {"A01", "A02"}) {
        test::AssetPlan a;
        a.id = id;
        a.expense = {{"5593", 0, "*", 100}};  // a parent account
        addAsset(a);
    }
    test::AssetPlan fine;
    fine.id = "A03";
    addAsset(fine);
    test::AssetPlan badRate;
    badRate.id = "A04";
    badRate.expense = {{"5591", 0, "*", 120}};
    addAsset(badRate);
    test::AssetPlan deletedItem;
    deletedItem.id = "A05";
    deletedItem.expense = {{"5594", 2, "09", 100}};  // no such department
    addAsset(deletedItem);
    enableSet();
    const QString before = dump();
    EXPECT_EQ(run().end, RunEnd::Failed);
    EXPECT_EQ(ui.lastBox().prompt,
              u("固定资产“A01，A02，A04，A05”的折旧费用科目设置错误，请反结账到上期修改固定资产卡片。"));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(lastLogState("H004001"), 1);  // a failed run leaves its start alone
}

TEST_F(DepreciationRun, CancelNothingToBookAndTheKeyLockLeaveEverythingAsItWas) {
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    enableSet();
    const QString before = dump();

    int polls = 0;
    EXPECT_EQ(run({}, [&] { return ++polls > 2; }).end, RunEnd::Cancelled);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(lastLogState("H004001"), 2);

    ASSERT_TRUE(admin::AcquireKeyLock(false));
    ui.clearRecords();
    EXPECT_EQ(run().end, RunEnd::Failed);
    EXPECT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("网络中其他用户正在进行关键操作"))) << ui.lastBox().prompt.toStdString();
    admin::ReleaseKeyLock();
    EXPECT_EQ(lastLogState("H004001"), 1);

    // An idle asset outside the small-enterprise regime: nothing to book.
    // The status changed in place: an other change document would book in
    // the period and so be a fact of its own for the run.
    ASSERT_TRUE(db->exec("UPDATE FABal SET FStatus = 2").ok());
    const QString idle = dump();
    EXPECT_EQ(run().end, RunEnd::Nothing);
    EXPECT_EQ(ui.lastBox().prompt, u("由于本期的各固定资产不需要计提折旧，没有生成记账凭证。"));
    EXPECT_EQ(dump(), idle);
    EXPECT_EQ(db->scalar("SELECT fDeprMade FROM GLPref")->toInt(), 0);
    EXPECT_EQ(lastLogState("H004001"), 2);

    // Under it the idle asset depreciates.
    admin::DriftRegime = true;
    EXPECT_TRUE(IsAssetDepreciable(1, 2, 2, false));
    EXPECT_EQ(run().end, RunEnd::Booked);
    admin::DriftRegime = false;
    EXPECT_FALSE(IsAssetDepreciable(1, 2, 2, false));
}

TEST_F(DepreciationRun, AnEnteredProvisionWithoutItsVoucherHoldsTheRunWhileProvisionsAreInUse) {
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    enableSet();
    ASSERT_TRUE(db::SetOption(QStringLiteral("FA_UseDevalue"), true));
    storeProvisions(1, {{"A01", "100"}});
    EXPECT_EQ(run().end, RunEnd::Refused);
    EXPECT_EQ(ui.lastBox().prompt, u("本期计提减值准备还未生成凭证,请先生成凭证后再继续."));
    ASSERT_TRUE(db::SetOption(QStringLiteral("FA_UseDevalue"), false));
    EXPECT_EQ(run().end, RunEnd::Booked);
}

TEST_F(DepreciationRun, AnImpairedStraightLineAssetOfType2SpreadsItsNetValueOverItsRemainingLife) {
    ASSERT_TRUE(db::SetOption(QStringLiteral("FA_UseDevalue"), true));
    test::AssetPlan a;
    a.id = "A01";
    a.cost = "12000";
    a.accum = "2000";
    a.life = 60;
    a.periods = 10;
    a.formularyType = 2;
    addAsset(a);
    enableSet();
    // 1000 impaired this period (booked), none entered: net 9000 over 50.
    storeProvisions(1, {{"A01", "1000"}});
    DepreciationRunOptions impairment;
    impairment.summary = u("结转减值准备费用");
    ASSERT_EQ(RunImpairmentVoucher(*db, impairment).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(run().end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(amount("SELECT FDepr FROM FABal WHERE FPeriod = 1 AND FAssetID = 'A01'"), "180.00");
}

TEST(ModuleVoucherLines, MergedBySideAccountAndItemDebitsFirstTheSummaryOnEveryLine) {
    voucher::ModuleVoucherLines lines(QStringLiteral("FD"));
    lines.add("1698", "RMB", 0, "*", {}, Money::units(10));
    lines.add("5594", "RMB", 2, "01", Money::units(4), {});
    lines.add("5591", "RMB", 0, "*", Money::units(6), {});
    lines.add("1698", "RMB", 0, "*", {}, Money::units(5));     // merged into the first credit
    lines.add("5594", "RMB", 2, "02", Money::units(3), {});    // another item: its own line
    lines.add("5591", "RMB", 0, "*", Money::units(-2), {});    // turned: a credit of 2
    lines.add("5592", "RMB", 0, "*", Money(), Money());        // nothing: no line
    QStringList seen;
    for (const voucher::VoucherEntry& e : lines.entries(u("结转折旧费用"))) {
        seen << e.FAcctID + (e.FClsID.isNull() ? QString() : QLatin1Char('@') + e.FObjID) + QLatin1Char(':') +
                    e.FDebit.toString(2) + QLatin1Char('/') + e.FCredit.toString(2);
        EXPECT_EQ(e.FExp, u("结转折旧费用"));
        EXPECT_EQ(e.FModule, QStringLiteral("FD"));
        EXPECT_EQ(e.FFcyAmt, e.FDebit + e.FCredit);
    }
    EXPECT_EQ(seen, (QStringList{"5594@01:4.00/0.00", "5591:6.00/0.00", "5594@02:3.00/0.00", "1698:0.00/15.00",
                                 "5591:0.00/2.00"}));

    // A typed voucher's way: a blank summary takes the one above it.
    std::vector<voucher::VoucherEntry> typed(3);
    typed[0].FExp = u("购入");
    typed[2].FExp = u("运费");
    voucher::RepeatSummary(typed);
    EXPECT_EQ(typed[1].FExp, u("购入"));
    EXPECT_EQ(typed[2].FExp, u("运费"));
}

TEST(SplitByRates, TheLastRowTakesTheRemainderAndAReversalKeepsItsSign) {
    auto texts = [](const std::vector<Money>& shares) {
        QStringList l;
        for (Money m : shares)
            l << m.toString(2);
        return l.join(QLatin1Char(' '));
    };
    EXPECT_EQ(texts(SplitByRates(Money::units(1000), {33.33, 33.33, 33.34}, false)), "333.30 333.30 333.40");
    EXPECT_EQ(texts(SplitByRates(Money::units(100), {60, 60, 10}, false)), "60.00 40.00 0.00");
    EXPECT_EQ(texts(SplitByRates(Money::units(-200), {60, 40}, false)), "-120.00 -80.00");
    EXPECT_EQ(texts(SplitByRates(Money::units(100), {33.33, 33.33, 33.34}, true)), "33.00 33.00 34.00");
}

}  // namespace
}  // namespace qb::assets

namespace qb::assets {
namespace {

// A double-declining asset whose own basis (an opening card's "以入账后某
// 期间变动后折旧要素计算折旧") has two years or less left while its book
// life has more: the period close never re-bases it, and what is left of the
// basis is spread over the basis periods left, as the re-basing spreads the
// net value, not the whole basis cost over two years.
TEST_F(DepreciationRun, ADoubleDecliningBasisInItsLastTwoYearsSpreadsWhatIsLeftOfIt) {
    assets::OpeningCard c;
    c.drift = true;
    c.id = "A01";
    c.name = "A01";
    c.assetAcct = cardAssetAccount;
    c.deprAcct = "1698";
    c.entryDate = QDate(2023, 6, 1);
    c.group = 2;
    c.status = 1;
    c.method = 3;
    c.life = 60;
    c.periods = 20;
    c.orgValService = c.orgVal = test::m("10000");
    c.deprService = c.accumDepr = test::m("5000");
    c.salvage = test::m("400");
    c.formularyType = 3;
    c.orgValA = test::m("9000");
    c.accumDeprA = test::m("5000");
    c.lifeA = 36;
    c.periodsA = 20;
    c.severalDepts = true;
    c.depts.push_back({"01", 100, 100});
    c.severalExpense = true;
    c.expenses.push_back({"5591", 0, "*", 100});
    ASSERT_TRUE(assets::SaveOpeningCard(*db, c, assets::ReadCardContext(*db, true)).ok());
    enableSet();
    ASSERT_EQ(run().end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    // (9000 - 5000 - 400) / (36 - 20)
    EXPECT_EQ(amount("SELECT FDepr FROM FABal WHERE FPeriod = 1 AND FAssetID = 'A01'"), "225.00");
    EXPECT_EQ(lines(), (QStringList{"5591:225.00/0.00", "1698:0.00/225.00"})) << lines().join(" ").toStdString();
}

// An opening card of a double-declining asset in its last two years takes
// its net value as the basis, as the period close re-bases one: with
// impairment in use, the net value after the provision made, so that the
// remaining periods share what is left alike.
TEST_F(DepreciationRun, ADoubleDecliningCardInItsLastTwoYearsIsBasedOnItsNetValueAfterImpairment) {
    ASSERT_TRUE(db::SetOption(QStringLiteral("FA_UseDevalue"), true));
    test::AssetPlan a;
    a.id = "A01";
    a.method = 3;
    a.cost = "10000";
    a.salvage = "400";
    a.life = 60;
    a.periods = 40;
    a.accum = "8133.32";
    a.devalue = "300";
    addAsset(a);
    enableSet();
    EXPECT_EQ(amount("SELECT FOrgValA FROM FABal WHERE FPeriod = 1 AND FAssetID = 'A01'"), "1566.68");
    ASSERT_EQ(run().end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    // (10000 - 8133.32 - 300 - 400) / 20
    EXPECT_EQ(amount("SELECT FDepr FROM FABal WHERE FPeriod = 1 AND FAssetID = 'A01'"), "58.33");
}

}  // namespace
}  // namespace qb::assets
