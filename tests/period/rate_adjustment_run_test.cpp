// The exchange-rate adjustment on a set made by CreateAccountSet: a dollar
// bank account marked for adjustment through the account editor's rule,
// balances from vouchers the store saved and the posting run posted.
#include "tests/period/period_end_fixture.h"
#include "tests/support/query_rows.h"

#include "basedata/currency_maintenance.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/gloptions.h"
#include "period/period_close.h"
#include "period/period_end/rate_adjustment_run.h"
#include "period/posting_run.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::period {
namespace {

namespace MsgResult = common::MsgResult;

using test::S;
using test::u;

// The text must be a valid amount, because the parse result is dereferenced without a check.
Money m(const char* text) {
    return *Money::parse(QString::fromLatin1(text));
}

// A test books dollars, posts them, runs the adjustment and compares table rows as text. Balances
// have to be posted before the run, since the adjustment works from them and not from freshly
// saved vouchers.
class RateAdjustment : public test::PeriodEndFixture {
protected:
    void SetUp() override {
        PeriodEndFixture::SetUp();
        // The currency and the sub-account have to exist before the account can be tied to USD and
        // marked for adjustment. Adding 100202 also makes 1002 a parent account, which a later
        // test relies on.
        addCurrency("USD", 7.0);
        addSubAccount("1002", "100202", u("美元户"));
        changeAccount("100202", [](basedata::AccountRecord& a) {
            a.forCy = "USD";
            a.rateAdj = true;
        });
    }

    // USD into the bank account: `amount` dollars for `base` yuan.
    void dollars(const char* amount, const char* base) {
        // The rate is fixed at 7.0, so callers pass a yuan amount of seven times the dollars. The
        // other side is a plain yuan credit on 1001.
        voucher({foreign("100202", "USD", 7.0, m(amount), true, m(base)), entry("1001", {}, m(base))});
    }

    // Fills in what the tests share. The voucher and the table are both wanted by default; tests
    // that need otherwise switch them off.
    RateAdjustmentRequest request(double rate) {
        RateAdjustmentRequest r;
        r.rates = {{"USD", rate}};
        r.exchangeAccount = "6603";
        r.group = u("转");
        r.summary = u("结转汇兑损益");
        return r;
    }

    // One line per row with the columns separated by bars, so whole results compare as a single
    // string.
    QString rows(const char* sql) { return test::QueryRows(*db, QString::fromUtf8(sql)).join('\n'); }
    QString table() {
        return rows("SELECT FAcctID, FClsID, FObjID, FCyID, FExchRate, FBalFor, FBalBase, FBalAdj FROM GLRateAdj "
                    "ORDER BY 1, 2, 3, 4");
    }
    // The literal first column labels the two sources and sorts the currency's own row before the
    // period rows. Periods after 2 are left out.
    QString rates() {
        return rows("SELECT 'cy', FCyID, FBegRate, FEndRate FROM GLCy WHERE FCyID = 'USD' UNION ALL "
                    "SELECT 'rate', FPeriod, FBegRate, FEndRate FROM GLRate WHERE FCyID = 'USD' AND FPeriod <= 2 "
                    "ORDER BY 1, 2");
    }
    // What a refused or failed run must leave as it was.
    QString state() {
        // Gathers rates, adjustment table, vouchers, history, numbering, exchange account and item
        // details into one text. The log is not included, because refused runs still write to it.
        return rates() + "\n" + table() + "\n" +
               rows("SELECT FPeriod, FGroup, FNum, FEntryID, FAcctID, FDebit, FCredit FROM GLVch ORDER BY 1, 2, 3, 4") +
               "\n" + rows("SELECT * FROM GLRateAdjHist") + "\n" + rows("SELECT * FROM GLVchMaxNum ORDER BY 1, 2") +
               "\n" + rows("SELECT * FROM GLVchSerialNum") + "\n" + rows("SELECT coalesce(FExchAc, '') FROM GLPref") +
               "\n" + rows("SELECT * FROM GLVchDetail");
    }
};

TEST_F(RateAdjustment, RevaluesTheDollarBalanceAndDeletingTheVoucherGivesTheRateBack) {
    dollars("1000", "7000");
    post();
    // 1000 dollars at 7.1 are worth 7100 yuan against 7000 on the books, so the run has to book a
    // gain of 100.
    const RateAdjustmentResult r = AdjustExchangeRates(*db, request(7.1));
    ASSERT_EQ(r.outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(r.showTable);
    EXPECT_EQ(r.number, 1);
    EXPECT_EQ(table().toStdString(), "100202|0|*|USD|7.1|1000.0000|7000.0000|7100.0000");
    // The gain is written with negative amounts: -100 as a debit on 6603 and -100 as a credit on
    // the bank account, which raises the bank by 100. The dollar amount of the bank entry is zero,
    // because only its yuan value changes.
    EXPECT_EQ(S(voucherLines(u("转"), 1)),
              S({u("6603|D-100.00|C0.00|RMB|1|-100.00|RA|结转汇兑损益"), u("100202|D0.00|C-100.00|USD|7.1|0.00|RA|结转汇兑损益")}));
    // The recorded prompt is already wrapped, so the expected text goes through the same wrapping.
    EXPECT_EQ(ui.lastBox().prompt, common::WrapText(u("已生成了一张期末调汇转账凭证，凭证字号为：转字第1号。"), 34));
    // The last two columns keep the opening and end rate from before the run. Deleting the voucher
    // restores the rates from them.
    EXPECT_EQ(rows("SELECT FAcctID, FClsID, FObjID, FCyID, FBalFor, FBalBase, FBalAdj, FBegRate, FEndRate "
                   "FROM GLRateAdjHist WHERE FPeriod = 1 AND FGroup = '转' AND FNum = 1")
                  .toStdString(),
              "100202|0|*|USD|1000.0000|7000.0000|7100.0000|7|7");
    // The new rate becomes the end rate of the currency and of period 1, and the opening rate of
    // period 2. The opening rate of period 1 stays 7.
    EXPECT_EQ(rates().toStdString(), "cy|USD|7|7.1\nrate|1|7|7.1\nrate|2|7.1|7");
    EXPECT_EQ(rows("SELECT FExchAc FROM GLPref").toStdString(), "6603");
    EXPECT_EQ(logStates("F005001"), QStringList({"1", "3"}));

    // An unposted adjustment voucher refuses a second run.
    ui.clearRecords();
    // The rate differs from the first run, so the refusal comes from the waiting voucher and not
    // from a zero difference.
    EXPECT_EQ(AdjustExchangeRates(*db, request(7.2)).outcome, RunOutcome::Refused);
    EXPECT_EQ(ui.prompts(), QStringList({u("本期期末汇率已经进行过调整，必须将上次生成的转账凭证过账或删除后才能重新进行期末调汇。")}));

    // The rate changed by hand; deleting the voucher gives back the rates of
    // before the run and drops its history.  The table stays.
    ASSERT_TRUE(basedata::ModifyCurrency(*db, {"USD", "USD", 7.2, "*"}).ok());
    ui.clearRecords();
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, u("转"), 1, true, false, true, false)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(rows("SELECT FBegRate, FEndRate FROM GLCy WHERE FCyID = 'USD'").toStdString(), "7|7");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM GLRateAdjHist").toStdString(), "0");
    EXPECT_EQ(table().toStdString(), "100202|0|*|USD|7.1|1000.0000|7000.0000|7100.0000");
}

// How a balance converts: the currency's operator, the rounding of the set.
struct ConvertCase {
    const char* name;
    // How yuan come from dollars: * multiplies by the rate, / divides by it.
    const char* oper;
    double oldRate, newRate;
    std::vector<std::pair<const char*, const char*>> inflows;  // dollars, yuan
    // When false, the adjustment works in whole yuan.
    bool keepDecimals;
    const char* table;  // the GLRateAdj row
};

class RateAdjustmentConversion : public RateAdjustment, public testing::WithParamInterface<ConvertCase> {};

TEST_P(RateAdjustmentConversion, WritesTheTableRow) {
    const ConvertCase& c = GetParam();
    // Has to come before the vouchers, which are booked at the old rate.
    ASSERT_TRUE(basedata::ModifyCurrency(*db, {"USD", "USD", c.oldRate, u(c.oper)}).ok());
    for (const auto& [amount, base] : c.inflows) {
        // A negative pair stands for an outflow. The signs are dropped and the sides swapped, so
        // -100 and -650 become a credit of 100 dollars for 650 yuan on the bank account and a
        // debit of 650 on 1001.
        const bool in = !m(amount).isNegative() && !m(base).isNegative();
        const Money a = in ? m(amount) : -m(amount), b = in ? m(base) : -m(base);
        voucher({foreign("100202", "USD", c.oldRate, a, in, b), in ? entry("1001", {}, b) : entry("1001", b, {})});
    }
    post();
    // Set only after posting, so the vouchers keep their decimals and the setting affects the
    // adjustment alone.
    setPref("FVchNeedDecimal", c.keepDecimals);
    ASSERT_EQ(AdjustExchangeRates(*db, request(c.newRate)).outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(table().toStdString(), c.table);
    // The voucher balances as stored.
    EXPECT_EQ(rows("SELECT SUM(FDebit) = SUM(FCredit) FROM GLVch WHERE FModule = 'RA'").toStdString(), "1");
}

// Dividing: 800 / 8.5 = 94.1176, stored as 94.12. Whole units: the balance of 7000.50 enters the
// table as 7001, beside 1000 * 7.1 = 7100. No dollars left: 100 - 100 leaves no dollars but 700 -
// 650 leaves 50 yuan, and the adjusted value of 0 clears that remainder.
INSTANTIATE_TEST_SUITE_P(
    Cases, RateAdjustmentConversion,
    testing::Values(ConvertCase{"divide", "/", 8, 8.5, {{"800", "100"}}, true, "100202|0|*|USD|8.5|800.0000|100.0000|94.1200"},
                    ConvertCase{"whole_units", "*", 7, 7.1, {{"1000", "7000.50"}}, false,
                                "100202|0|*|USD|7.1|1000.0000|7001.0000|7100.0000"},
                    ConvertCase{"no_dollars_left_with_a_base_remainder", "*", 7, 7.2, {{"100", "700"}, {"-100", "-650"}},
                                true, "100202|0|*|USD|7.2|0.0000|50.0000|0.0000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RateAdjustment, MultiClassAccountSplitsItsEntryOverItsCustomersEitherWay) {
    addItem(1, "C01", u("客户一"));
    addItem(1, "C02", u("客户二"));
    addItem(2, "D01", u("部门一"));
    // Turns 1122 into a dollar account without a single class, whose entries carry both a customer
    // and a department.
    changeAccount("1122", [](basedata::AccountRecord& a) {
        a.group = 101;
        a.classId = 0;
        a.multiClass = true;
        a.customer = true;
        a.department = true;
        a.trans = false;
        a.forCy = "USD";
        a.rateAdj = true;
    });
    // Together 1000 dollars and 7000 yuan, split 600 to 400 between the customers, with both
    // vouchers on the same department.
    for (auto [customer, amount, base] : {std::tuple{"C01", "600", "4200"}, std::tuple{"C02", "400", "2800"}}) {
        voucher::VoucherEntry e = foreign("1122", "USD", 7, m(amount), true, m(base));
        e.FCustID = customer;
        e.FDeptID = "D01";
        voucher({e, entry("1001", {}, m(base))});
    }
    post();
    // Both ways must give the same split here, because both customers were booked at rate 7. By
    // item: 600 * 7.05 - 4200 = 30 and 400 * 7.05 - 2800 = 20. By share: 50 * 4200 / 7000 = 30 and
    // 50 * 2800 / 7000 = 20.
    for (bool byItem : {true, false}) {
        SCOPED_TRACE(byItem ? "by item difference" : "by balance share");
        ASSERT_TRUE(db::SetOption("GL_MultiClsAccuAdjER", byItem));
        ui.clearRecords();
        const RateAdjustmentResult r = AdjustExchangeRates(*db, request(7.05));
        ASSERT_EQ(r.outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(S(voucherLines(r.group, r.number)),
                  S({u("6603|D-50.00|C0.00|RMB|1|-50.00|RA|结转汇兑损益"), u("1122|D0.00|C-50.00|USD|7.05|0.00|RA|结转汇兑损益")}));
        // The voucher has one entry for 1122, and its details divide the -50 once per item class:
        // -30 and -20 over the customers, and the whole -50 on the only department.
        EXPECT_EQ(rows(QStringLiteral("SELECT d.FClsID, d.FObjID, d.FAmt FROM GLVchDetail d JOIN GLVch v ON v.FID = d.FID "
                                      "WHERE v.FModule = 'RA' AND v.FNum = %1 ORDER BY 1, 2")
                           .arg(r.number)
                           .toUtf8()
                           .constData())
                      .toStdString(),
                  "1|C01|-30.0000\n1|C02|-20.0000\n2|D01|-50.0000");
        EXPECT_EQ(table().toStdString(), "1122|0|*|USD|7.05|1000.0000|7000.0000|7050.0000");
        // Deleted, so that the next run starts from the same balances and rate.
        ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, r.group, r.number, true, false, true, false));
        EXPECT_EQ(rows("SELECT FEndRate FROM GLCy WHERE FCyID = 'USD'").toStdString(), "7");
    }
}

TEST_F(RateAdjustment, AZeroTotalAsksAndAnEmptyVoucherStoresNothing) {
    dollars("1000", "7000");
    post();
    const QString before = state();
    const QString question = u("外币调汇金额合计数为零，是否继续进行期末调汇并生成凭证？");
    // No: refused.  Yes with the voucher asked for: nothing to adjust, not
    // even the rate typed is kept.
    ui.answer(MsgResult::No);
    EXPECT_EQ(AdjustExchangeRates(*db, request(7.0)).outcome, RunOutcome::Refused);
    EXPECT_EQ(ui.prompts(), QStringList({question}));
    EXPECT_EQ(ui.lastBox().title, u("系统提示"));
    ui.clearRecords();
    ui.answer(MsgResult::Yes);
    EXPECT_EQ(AdjustExchangeRates(*db, request(7.0)).outcome, RunOutcome::Refused);
    EXPECT_EQ(ui.prompts(), QStringList({question, u("期末外币汇差已经不需要调整，没有生成转账凭证。")}));
    EXPECT_EQ(state(), before);
    // Both refusals are logged as a start and a state 4, although neither changed the data.
    EXPECT_EQ(logStates("F005001"), QStringList({"1", "4", "1", "4"}));

    // Only the table: Yes commits an empty table and the exchange account.
    ui.clearRecords();
    ui.answer(MsgResult::Yes);
    RateAdjustmentRequest tableOnly = request(7.0);
    // Without a voucher to make, a zero difference is no reason to refuse once the question is
    // answered with Yes.
    tableOnly.makeVoucher = false;
    const RateAdjustmentResult r = AdjustExchangeRates(*db, tableOnly);
    EXPECT_EQ(r.outcome, RunOutcome::Done);
    EXPECT_TRUE(r.showTable);
    // Zero stands for no voucher made.
    EXPECT_EQ(r.number, 0);
    // An account without a difference gets no row, so the table is empty and not filled with
    // unchanged balances.
    EXPECT_EQ(table(), QString());
    EXPECT_EQ(rows("SELECT FExchAc FROM GLPref").toStdString(), "6603");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM GLVch WHERE FModule = 'RA'").toStdString(), "0");

    // Neither box ticked: the message, no log.
    ui.clearRecords();
    RateAdjustmentRequest neither = tableOnly;
    neither.showTable = false;
    EXPECT_EQ(AdjustExchangeRates(*db, neither).outcome, RunOutcome::Refused);
    EXPECT_EQ(ui.prompts(), QStringList({u("您必须选择生成转账凭证或输出汇率调整表。")}));
    // Still the six states of the three runs before: this refusal happens before the log is
    // started.
    EXPECT_EQ(logStates("F005001").size(), 6);
}

TEST_F(RateAdjustment, AFailureOrARefusalLeavesNothing) {
    dollars("1000", "7000");
    post();
    const QString before = state();
    struct Case {
        const char* name;
        const char* exchange;
        const char* trigger;  // a step made to fail, or none
        const char* message;
    };
    // The first two cases fail on the exchange account: one is blank, the other has sub-accounts.
    // The other two use a trigger that aborts one insert in the middle of the run, when earlier
    // writes already exist and must be rolled back. The last one lets entry 0 through and fails on
    // entry 1.
    const Case cases[] = {
        {"blank exchange account", "", nullptr, "“汇兑损益”科目设置错误。"},
        {"parent exchange account", "1002", nullptr, "“汇兑损益”科目设置错误。"},
        {"the history cannot be written", "6603",
         "CREATE TEMP TRIGGER fail_step BEFORE INSERT ON GLRateAdjHist BEGIN SELECT RAISE(ABORT, 'disk full'); END",
         "汇率调整过程中发现错误，操作失败。"},
        {"the second voucher entry cannot be written", "6603",
         "CREATE TEMP TRIGGER fail_step BEFORE INSERT ON GLVch WHEN NEW.FEntryID = 1 BEGIN SELECT RAISE(ABORT, 'disk "
         "full'); END",
         "汇率调整过程中发现错误，操作失败。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clearRecords();
        if (c.trigger) {
            ASSERT_TRUE(db->exec(QString::fromUtf8(c.trigger)).ok());
        }
        RateAdjustmentRequest r = request(7.1);
        r.exchangeAccount = c.exchange;
        EXPECT_EQ(AdjustExchangeRates(*db, r).outcome, RunOutcome::Refused);
        EXPECT_EQ(ui.prompts(), QStringList({u(c.message)}));
        // Covers voucher numbering as well, so a failed run must not use up a number.
        EXPECT_EQ(state(), before);
        if (c.trigger) {
            // The trigger would otherwise break the next case and the successful run at the end.
            ASSERT_TRUE(db->exec("DROP TRIGGER temp.fail_step").ok());
        }
    }
    // With the obstacles gone the normal request succeeds, so no failed attempt left anything that
    // blocks a later run.
    EXPECT_EQ(AdjustExchangeRates(*db, request(7.1)).outcome, RunOutcome::Done);
}

// Deleting the adjustment voucher gives back the period rates too: the end
// rate of the period and the opening rate of the next as they were before
// the run, an opening rate typed in the currency window included; the close
// then carries the rates of before the run into the next period, never the
// withdrawn one.
struct WithdrawCase {
    const char* name;
    double typedOpening;  // 0: none typed
    // The first is the full text of rates(); the second is only the currency's opening and end
    // rate after the close.
    const char* afterDelete, *afterClose;
};

class RateAdjustmentWithdrawn : public RateAdjustment, public testing::WithParamInterface<WithdrawCase> {};

TEST_P(RateAdjustmentWithdrawn, DeletingTheVoucherGivesThePeriodRatesBack) {
    const WithdrawCase& c = GetParam();
    dollars("1000", "7000");
    post();
    // The opening rate is typed before the snapshot is taken, so it belongs to what the deletion
    // must bring back.
    if (c.typedOpening > 0) {
        ASSERT_TRUE(basedata::ModifyCurrency(*db, {"USD", "USD", c.typedOpening, "*"}).ok());
    }
    const QString before = rates();
    const RateAdjustmentResult r = AdjustExchangeRates(*db, request(7.1));
    ASSERT_EQ(r.outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    // Makes sure the run changed the rates; otherwise the comparison after the deletion would
    // prove nothing.
    ASSERT_NE(rates(), before);
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, r.group, r.number, true, false, true, true))
        << ui.prompts().join("|").toStdString();
    EXPECT_EQ(rates().toStdString(), before.toStdString());
    EXPECT_EQ(rates().toStdString(), c.afterDelete);

    // Queued up front for the questions the close asks during the call.
    ui.answer({MsgResult::Yes, MsgResult::Yes, MsgResult::Yes});
    ASSERT_EQ(ClosePeriod(*db), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(rows("SELECT FBegRate, FEndRate FROM GLCy WHERE FCyID = 'USD'").toStdString(), c.afterClose);
}

// A typed opening of 6.9 shows in the currency row and in both period rows, while the end rate
// stays 7. After the close the currency has the rates of period 2, which must not contain the
// withdrawn 7.1.
INSTANTIATE_TEST_SUITE_P(
    Rates, RateAdjustmentWithdrawn,
    testing::Values(WithdrawCase{"plain", 0, "cy|USD|7|7\nrate|1|7|7\nrate|2|7|7", "7|7"},
                    WithdrawCase{"typed_opening", 6.9, "cy|USD|6.9|7\nrate|1|6.9|7\nrate|2|6.9|7", "6.9|7"}),
    [](const auto& info) { return std::string(info.param.name); });

// A voided adjustment voucher that posting or the close seals (marks posted)
// can no longer be restored or deleted: its rates go back then, and the next
// run starts from the rates of before the voided one.
TEST_F(RateAdjustment, AVoidedAdjustmentSealedGivesItsRatesBack) {
    // The order matters: the posting round ends by closing period 1, and the close round needs
    // period 2 to be current.
    for (const char* sealer : {"posting", "close"}) {
        SCOPED_TRACE(sealer);
        const bool byClose = QLatin1String(sealer) == QLatin1String("close");
        if (byClose) {
            // The second round runs in period 2 of the same set.
            ASSERT_EQ(count("SELECT FCurrPeriod FROM GLPref"), 2);
        }
        // Serves as the period and as the month of the voucher dates, so each round books in
        // January or February.
        const int p = byClose ? 2 : 1;
        voucher::VoucherHeader h = header(u("记"), 0);
        h.FPeriod = p;
        h.FDate = QDate(2024, p, 15);
        std::vector<voucher::VoucherEntry> in{foreign("100202", "USD", 7.0, m("1000"), true, m("7000")),
                                              entry("1001", {}, m("7000"))};
        ASSERT_EQ(save(voucher::VoucherMode::New, h, in), 0) << ui.prompts().join("|").toStdString();
        // Posts the dollars before the run, which can only revalue a posted balance.
        post();
        const QString before = rates();
        const RateAdjustmentResult r = AdjustExchangeRates(*db, request(byClose ? 7.3 : 7.1));
        ASSERT_EQ(r.outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
        // A later voucher of the group: the adjustment voucher is voided, not
        // deleted, and keeps its rates while it may be restored.
        voucher::VoucherHeader later = header(r.group, 0);
        later.FPeriod = p;
        later.FDate = QDate(2024, p, 20);
        std::vector<voucher::VoucherEntry> e{entry("1001", m("5"), {}), entry("6603", {}, m("5"))};
        ASSERT_EQ(save(voucher::VoucherMode::New, later, e), 0) << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(voucher::DeleteVoucher(*db, p, r.group, r.number, true, false, true, false))
            << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(voucher::IsVoucherVoided(*db, p, r.group, r.number));
        // Taken after the voiding: the rates must still be the adjusted ones, as the voucher is
        // not yet sealed.
        const QString adjusted = rates();
        ASSERT_NE(adjusted, before);
        ui.clearRecords();

        if (byClose) {
            // Only the later voucher is posted; the close seals the voided one.
            PostingRequest only;
            // The voided number is left out by the filter below, so the gap rule is set to allow
            // the hole.
            only.gapRule = GapRule::Allow;
            only.filterSql = QStringLiteral("FNum <> ?");
            only.filterParams = {r.number};
            ASSERT_EQ(RunPosting(*db, only).outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
            // Posting other vouchers must not touch the rates; only sealing the voided one gives
            // them back.
            EXPECT_EQ(rates(), adjusted);
            ui.clearRecords();
            ui.answer({MsgResult::Yes, MsgResult::Yes, MsgResult::Yes});
            ASSERT_EQ(ClosePeriod(*db), RunOutcome::Done) << ui.prompts().join("|").toStdString();
            EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FPeriod = 2 AND FModule = 'RA' AND FPosted = 0"), 0);
            // The currency now shows period 3. Had the voided run's 7.3 survived, it would be the
            // opening rate here.
            EXPECT_EQ(rows("SELECT FBegRate, FEndRate FROM GLCy WHERE FCyID = 'USD'").toStdString(), "7|7");
            EXPECT_EQ(rows("SELECT FBegRate, FEndRate FROM GLRate WHERE FCyID = 'USD' AND FPeriod = 3").toStdString(),
                      "7|7");
        } else {
            // An unfiltered posting takes in the voided voucher and seals it, which puts the rates
            // back to the snapshot.
            post();
            EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FModule = 'RA' AND FPosted = 0"), 0);
            EXPECT_EQ(rates().toStdString(), before.toStdString());
            // The next run keeps the rates of before the voided one as its own.
            ASSERT_EQ(AdjustExchangeRates(*db, request(7.2)).outcome, RunOutcome::Done)
                << ui.prompts().join("|").toStdString();
            // Had the rates not been given back, this run would have recorded 7.1 as the earlier
            // end rate, and deleting its voucher would restore the wrong one.
            EXPECT_EQ(rows("SELECT DISTINCT FBegRate, FEndRate FROM GLRateAdjHist").toStdString(), "7|7");
            post();
            ui.answer({MsgResult::Yes, MsgResult::Yes, MsgResult::Yes});
            // Moves the set on to period 2, where the next round starts.
            ASSERT_EQ(ClosePeriod(*db), RunOutcome::Done) << ui.prompts().join("|").toStdString();
        }
        // Looks up the voided voucher by its full key, because in the first round the second run
        // leaves history of its own.
        EXPECT_EQ(count("SELECT count(*) FROM GLRateAdjHist WHERE FPeriod = ? AND FGroup = ? AND FNum = ?",
                        {p, r.group, r.number}),
                  0);
        ui.clearRecords();
    }
}

}  // namespace
}  // namespace qb::period
