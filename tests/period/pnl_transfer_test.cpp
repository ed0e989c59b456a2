// The profit-and-loss transfer on a set made by CreateAccountSet with the
// enterprise chart: balances made by vouchers the store saved and the
// posting run posted, the mapping from the default fill or a saved scheme.
#include "tests/period/other_workstation.h"
#include "tests/support/query_rows.h"
#include "tests/period/period_end_fixture.h"

#include "basedata/condition_builder.h"
#include "common/text_helpers.h"
#include "db/gloptions.h"
#include "common/ui_service.h"
#include "period/period_end/pnl_schemes.h"
#include "period/period_end/pnl_transfer.h"
#include "period/unposting.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::period {
namespace {

namespace MsgResult = common::MsgResult;

using test::S;
using test::u;

Money m(std::int64_t units) {
    return Money::units(units);
}

class PnlTransfer : public test::PeriodEndFixture {
protected:
    void SetUp() override {
        PeriodEndFixture::SetUp();
        // 6001 income 800 (credit), 6401 cost 300, 6602 expense 120.
        voucher({entry("1001", m(800), {}), entry("6001", {}, m(800))});
        voucher({entry("6401", m(300), {}), entry("1001", {}, m(300))});
        voucher({entry("6602", m(120), {}), entry("1001", {}, m(120))});
    }

    PnlTransferRequest request() {
        PnlTransferRequest r;
        r.summary = u("结转本期损益");
        r.group = u("转");
        r.earnAccount = u("4103");
        auto rows = DefaultTransferMapping(*db, r.earnAccount);
        EXPECT_TRUE(rows.ok());
        r.mapping = MappingOf(*rows);
        return r;
    }

    // The rows of a query, one line each with its cells joined by "|".
    QString rowsOf(const char* sql) { return test::QueryRows(*db, QString::fromUtf8(sql)).join('\n'); }

    // The period's balance and quantity rows, one line each in key order.
    QString balances() {
        return rowsOf("SELECT 'B', FAcctID, FClsID, FObjID, FCyID, FBase, FDebit, FCredit, FEndBal FROM GLBal "
                      "WHERE FPeriod = 1 UNION ALL SELECT 'Q', FAcctID, FClsID, FObjID, '', 0, FDebit, FCredit, "
                      "FEndQty FROM GLQtyBal WHERE FPeriod = 1 ORDER BY 1, 2, 3, 4, 5, 6");
    }

    // Every voucher row and counter that a refused run must leave alone.
    QString vouchers() {
        return rowsOf("SELECT FPeriod, FGroup, FNum, FEntryID, FAcctID, FDebit, FCredit FROM GLVch "
                      "UNION ALL SELECT FPeriod, FGroup, FNum, -1, 'max', 0, 0 FROM GLVchMaxNum "
                      "UNION ALL SELECT 0, '', FVchSerialNum, -2, 'serial', 0, 0 FROM GLVchSerialNum "
                      "UNION ALL SELECT FID, '', 0, -3, 'detail', FFcyAmt, FAmt FROM GLVchDetail ORDER BY 1, 2, 3, 4");
    }
};

TEST_F(PnlTransfer, MovesIncomeAndExpensesOntoTheProfitAccountInOneMergedVoucher) {
    post();
    const PnlTransferResult r = TransferProfitAndLoss(*db, request());
    ASSERT_EQ(r.outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(r.group, u("转"));
    EXPECT_EQ(r.number, 1);
    EXPECT_EQ(S(voucherLines(u("转"), 1)),
              S(QStringList({u("6001|D800.00|C0.00|RMB|1|800.00|GL|结转本期损益"), u("4103|D0.00|C800.00|RMB|1|800.00|GL|结转本期损益"),
                           u("4103|D420.00|C0.00|RMB|1|420.00|GL|结转本期损益"), u("6401|D0.00|C300.00|RMB|1|300.00|GL|结转本期损益"),
                           u("6602|D0.00|C120.00|RMB|1|120.00|GL|结转本期损益")})));
    ASSERT_EQ(ui.boxes().size(), 1u);
    const QString text = ui.lastBox().prompt;
    EXPECT_EQ(text, common::WrapText(u("已生成了一张转账凭证，凭证字号为：转字第1号。"), 34));
    EXPECT_TRUE(text.contains("\r\n"));
    EXPECT_EQ(ui.lastBox().title, u("信息提示"));
    EXPECT_EQ(logStates("F005003"), QStringList({"1", "3"}));
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 1 AND FGroup = ?", {u("转")}), 1);

    // The unposted transfer voucher blocks a second run; once it is posted
    // the balances are zero and nothing is left to transfer.
    ui.clearRecords();
    EXPECT_TRUE(*HasUnpostedModuleVoucher(*db, 1, "GL"));
    EXPECT_EQ(TransferProfitAndLoss(*db, request()).outcome, RunOutcome::Cancelled);
    EXPECT_EQ(ui.prompts(), QStringList({u("本期损益已经结转过，必须将上次生成的转账凭证过账或删除后才能重新结转损益。")}));
    post();
    EXPECT_FALSE(*HasUnpostedModuleVoucher(*db, 1, "GL"));
    EXPECT_EQ(TransferProfitAndLoss(*db, request()).outcome, RunOutcome::Cancelled);
    EXPECT_EQ(ui.prompts(), QStringList({u("各损益类科目期末余额已经不需要结转，没有生成转账凭证。")}));
    EXPECT_EQ(count("SELECT COUNT(DISTINCT FNum) FROM GLVch WHERE FGroup = ?", {u("转")}), 1);
}

TEST_F(PnlTransfer, ForeignIncomeTakesItsBaseTwinAndTheEndRate) {
    addCurrency("USD", 7.0);
    changeAccount("6051", [](basedata::AccountRecord& a) { a.forCy = "USD"; });
    voucher({entry("1001", m(710), {}), foreign("6051", "USD", 7.1, m(100), false, m(710))});
    post();
    const PnlTransferResult r = TransferProfitAndLoss(*db, request());
    ASSERT_EQ(r.outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    const QStringList lines = voucherLines(u("转"), 1);
    // Income first (6001, 6051 by code), the profit account's credit total,
    // its debit total, the expenses.
    EXPECT_EQ(S(lines), S(QStringList({u("6001|D800.00|C0.00|RMB|1|800.00|GL|结转本期损益"),
                                  u("6051|D710.00|C0.00|USD|7|100.00|GL|结转本期损益"), u("4103|D0.00|C1510.00|RMB|1|1510.00|GL|结转本期损益"),
                                  u("4103|D420.00|C0.00|RMB|1|420.00|GL|结转本期损益"), u("6401|D0.00|C300.00|RMB|1|300.00|GL|结转本期损益"),
                                  u("6602|D0.00|C120.00|RMB|1|120.00|GL|结转本期损益")})));
}

TEST_F(PnlTransfer, IncomeWithADebitBalanceGetsANegativeDebitAndSubAccountsMapApart) {
    // 6001 ends with a debit balance; 4103 has two detail sub-accounts and
    // 6602 is mapped to the second.
    voucher({entry("6001", m(900), {}), entry("1001", {}, m(900))});
    addSubAccount("4103", "410301", u("本年利润一"));
    addSubAccount("4103", "410302", u("本年利润二"));
    post();
    PnlTransferRequest r = request();
    auto targets = TransferTargets(*db, "4103");
    ASSERT_TRUE(targets.ok());
    EXPECT_EQ(*targets, QStringList({u("410301(本年利润一)"), u("410302(本年利润二)")}));
    for (PnlMappingRow& row : r.mapping) {
        EXPECT_FALSE(row.target.isEmpty());
        if (row.account == "6602")
            row.target = targets->at(1);
    }
    ASSERT_EQ(TransferProfitAndLoss(*db, r).outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(S(voucherLines(u("转"), 1)),
              S(QStringList({u("6001|D-100.00|C0.00|RMB|1|-100.00|GL|结转本期损益"),
                           u("410301|D0.00|C-100.00|RMB|1|-100.00|GL|结转本期损益"), u("410301|D300.00|C0.00|RMB|1|300.00|GL|结转本期损益"),
                           u("410302|D120.00|C0.00|RMB|1|120.00|GL|结转本期损益"), u("6401|D0.00|C300.00|RMB|1|300.00|GL|结转本期损益"),
                           u("6602|D0.00|C120.00|RMB|1|120.00|GL|结转本期损益")})));
}

// A credit-direction account with a quantity but no amount left: its
// entry carries the quantity with both amounts 0 and its side in FDC, so
// posting the transfer clears the quantity (it used to double it), and
// unposting and posting again give the same rows.
TEST_F(PnlTransfer, AQuantityWithoutAmountIsTakenOffOnItsSide) {
    changeAccount("6051", [](basedata::AccountRecord& a) {
        a.qtyAux = true;
        a.qtyUnit = u("件");
    });
    voucher::VoucherEntry sale = entry("6051", {}, m(500));
    sale.FQty = 10.0;
    voucher({entry("1001", m(500), {}), sale});
    voucher({entry("6051", m(500), {}), entry("1001", {}, m(500))});  // a price allowance, no quantity
    post();
    auto endQty = [&] { return count("SELECT CAST(FEndQty AS INTEGER) FROM GLQtyBal WHERE FPeriod = 1 AND FAcctID = '6051' "
                                     "AND FClsID = 0 AND FObjID = '*'"); };
    ASSERT_EQ(endQty(), -10);

    ASSERT_EQ(TransferProfitAndLoss(*db, request()).outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    auto q = db->prepare("SELECT FDebit, FCredit, FQty, FDC FROM GLVch WHERE FModule = 'GL' AND FAcctID = '6051'");
    ASSERT_TRUE(q.ok());
    ASSERT_TRUE(q->next().valueOr(false));
    EXPECT_TRUE(q->getMoney(0).isZero());
    EXPECT_TRUE(q->getMoney(1).isZero());
    EXPECT_EQ(q->getDouble(2), 10.0);
    EXPECT_EQ(q->getText(3), u("D"));
    // Lines with an amount carry no side of their own.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FModule = 'GL' AND FDC IS NOT NULL"), 1);

    // The voucher as the entry window loads it keeps the side.
    voucher::VoucherHeader h;
    h.FPeriod = 1;
    h.FGroup = u("转");
    h.FNum = 1;
    std::vector<voucher::VoucherEntry> loaded;
    ASSERT_TRUE(voucher::LoadVoucher(*db, h, loaded));
    ASSERT_EQ(std::count_if(loaded.begin(), loaded.end(), [](const voucher::VoucherEntry& e) { return e.FDC == "D"; }), 1);

    post();
    EXPECT_EQ(endQty(), 0);
    const QString posted = balances();
    // Only the transfer voucher out (凭证字 等于 转), then everything.
    conditions::FilterCondition group;
    group.field = 2;
    group.op = conditions::Equal;
    group.value = u("转");
    ASSERT_EQ(StartUnposting(*db, true, conditions::BoundConditionSql(conditions::VoucherWizardFields(true), {group})),
              RunOutcome::Done)
        << ui.prompts().join("|").toStdString();
    EXPECT_EQ(endQty(), -10);
    post();
    EXPECT_EQ(balances(), posted);
    ASSERT_EQ(UnpostAll(*db), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    post();
    EXPECT_EQ(balances(), posted);
}

// 结转损益产生凭证的金额保持为正数: off, an income account with a debit
// balance gets a negative debit; on, a positive credit and the profit
// account a positive debit.  Either way the voucher balances and posting it
// clears every profit-and-loss balance onto the same profit.
TEST_F(PnlTransfer, ThePositiveAmountsOptionMovesNegativesToTheOtherSide) {
    voucher({entry("6001", m(900), {}), entry("1001", {}, m(900))});  // 6001 ends with a debit of 100
    post();
    const struct {
        bool positive;
        QStringList lines;
    } cases[] = {
        {false,
         {u("6001|D-100.00|C0.00|RMB|1|-100.00|GL|结转本期损益"), u("4103|D0.00|C-100.00|RMB|1|-100.00|GL|结转本期损益"),
          u("4103|D420.00|C0.00|RMB|1|420.00|GL|结转本期损益"), u("6401|D0.00|C300.00|RMB|1|300.00|GL|结转本期损益"),
          u("6602|D0.00|C120.00|RMB|1|120.00|GL|结转本期损益")}},
        {true,
         {u("4103|D520.00|C0.00|RMB|1|520.00|GL|结转本期损益"), u("6001|D0.00|C100.00|RMB|1|100.00|GL|结转本期损益"),
          u("6401|D0.00|C300.00|RMB|1|300.00|GL|结转本期损益"), u("6602|D0.00|C120.00|RMB|1|120.00|GL|结转本期损益")}},
    };
    const QString before = balances();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.positive);
        ASSERT_TRUE(db::SetOption(QStringLiteral("GL_TransferIsPlus"), c.positive));
        const PnlTransferResult r = TransferProfitAndLoss(*db, request());
        ASSERT_EQ(r.outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(S(voucherLines(u("转"), r.number)), S(c.lines));
        post();
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal b JOIN GLAcct a ON a.FAcctID = b.FAcctID WHERE b.FPeriod = 1 AND "
                        "a.FGroup >= 500 AND a.FGroup < 600 AND b.FEndBal <> 0"),
                  0);
        EXPECT_EQ(count("SELECT FEndBal / 10000 FROM GLBal WHERE FPeriod = 1 AND FAcctID = '4103' AND FCyID = '*'"), 520);
        // Undo the posting and the voucher for the other setting.
        ASSERT_EQ(UnpostAll(*db), RunOutcome::Done);
        ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, u("转"), r.number, true, false, true, false));
        post();
        EXPECT_EQ(balances(), before);
    }
}

TEST_F(PnlTransfer, RefusalsWriteNothing) {
    post();
    const QString before = vouchers();
    struct Case {
        const char* name;
        std::function<void(PnlTransferRequest&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"mapping lacks 6602",
         [](PnlTransferRequest& r) {
             std::erase_if(r.mapping, [](const PnlMappingRow& row) { return row.account == "6602"; });
         },
         "结转本期损益过程中发生错误，操作失败。"},
        {"blank profit account", [](PnlTransferRequest& r) { r.earnAccount = "  "; }, "“本年利润”科目为非明细科目或设置错误。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clearRecords();
        PnlTransferRequest r = request();
        c.change(r);
        EXPECT_EQ(TransferProfitAndLoss(*db, r).outcome, RunOutcome::Failed);
        ASSERT_FALSE(ui.boxes().empty());
        EXPECT_TRUE(ui.prompts().join("|").contains(u(c.message))) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(vouchers(), before);
    }
    EXPECT_EQ(logStates("F005003"), QStringList({"1", "2", "1", "2"}));

    // A step failing while the voucher is written rolls everything back.
    ui.clearRecords();
    ASSERT_TRUE(db->exec("CREATE TEMP TRIGGER fail_third_entry BEFORE INSERT ON GLVch WHEN NEW.FEntryID = 2 "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                    .ok());
    EXPECT_EQ(TransferProfitAndLoss(*db, request()).outcome, RunOutcome::Failed);
    EXPECT_TRUE(ui.prompts().join("|").contains(u("结转本期损益过程中发生错误，操作失败。")));
    EXPECT_EQ(vouchers(), before);
    ASSERT_TRUE(db->exec("DROP TRIGGER temp.fail_third_entry").ok());
    EXPECT_EQ(TransferProfitAndLoss(*db, request()).outcome, RunOutcome::Done);
}

TEST_F(PnlTransfer, NothingToTransferSaysSoAndLogsTwo) {
    // Balances posted then moved back to zero.
    voucher({entry("6001", m(800), {}), entry("1001", {}, m(800))});
    voucher({entry("1001", m(300), {}), entry("6401", {}, m(300))});
    voucher({entry("1001", m(120), {}), entry("6602", {}, m(120))});
    post();
    const PnlTransferResult r = TransferProfitAndLoss(*db, request());
    EXPECT_EQ(r.outcome, RunOutcome::Cancelled);
    EXPECT_EQ(ui.prompts(), QStringList({u("各损益类科目期末余额已经不需要结转，没有生成转账凭证。")}));
    EXPECT_EQ(logStates("F005003"), QStringList({"1", "2"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FModule = 'GL'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVchMaxNum WHERE FGroup = ?", {u("转")}), 0);
}

// The question about unposted vouchers: No writes nothing; while it is
// open another workstation posts, and Yes then transfers what is posted now.
TEST_F(PnlTransfer, UnpostedQuestionReadsTheBalancesAfterTheAnswer) {
    post();
    voucher({entry("6602", m(50), {}), entry("1001", {}, m(50))});
    const QString question = u("本期还有未过账的损益科目凭证，是否继续结转损益？");
    ui.answer(MsgResult::No);
    EXPECT_EQ(TransferProfitAndLoss(*db, request()).outcome, RunOutcome::Cancelled);
    EXPECT_EQ(QString(ui.prompts().join("|")).remove("\r\n"), question);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FModule = 'GL'"), 0);

    ui.clearRecords();
    QString otherSaid;
    ui.whileBoxOpen([&](const QString& prompt) {
        if (QString(prompt).remove("\r\n") != question || !otherSaid.isEmpty())
            return;
        otherSaid = test::RunOtherWorkstation(file, QStringLiteral("post"));
    });
    ui.answer(MsgResult::Yes);
    ASSERT_EQ(TransferProfitAndLoss(*db, request()).outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(otherSaid.startsWith("posted")) << otherSaid.toStdString();
    EXPECT_TRUE(voucherLines(u("转"), 1).contains(u("6602|D0.00|C170.00|RMB|1|170.00|GL|结转本期损益")));
}

TEST_F(PnlTransfer, SchemesSaveReloadAndRefuseATakenName) {
    auto rows = DefaultTransferMapping(*db, "4103");
    ASSERT_TRUE(rows.ok());
    ASSERT_FALSE(rows->empty());
    EXPECT_EQ(rows->front().account, "6001");
    EXPECT_EQ(rows->front().target, u("4103(本年利润)"));
    std::vector<TransferMappingRow> scheme = *rows;
    scheme.pop_back();
    const QString name = u("方案'A");
    ASSERT_TRUE(SaveTransferScheme(*db, name, true, scheme).ok());
    auto names = TransferSchemeNames(*db);
    EXPECT_EQ(*names, QStringList({name}));
    auto loaded = LoadTransferScheme(*db, name);
    ASSERT_TRUE(loaded.ok());
    ASSERT_EQ(loaded->size(), scheme.size());
    EXPECT_EQ(loaded->front().target, u("4103(本年利润)"));
    EXPECT_EQ(loaded->front().name, u("主营业务收入"));

    auto again = SaveTransferScheme(*db, name, true, *rows);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().text, u("方案名称已经存在！"));
    EXPECT_EQ(LoadTransferScheme(*db, name)->size(), scheme.size());
    ASSERT_TRUE(SaveTransferScheme(*db, name, false, *rows).ok());
    EXPECT_EQ(LoadTransferScheme(*db, name)->size(), rows->size());
    ASSERT_TRUE(DeleteTransferScheme(*db, name).ok());
    EXPECT_TRUE(TransferSchemeNames(*db)->isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM SaveformatEntry"), 0);
    auto gone = SaveTransferScheme(*db, name, false, *rows);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().text, u("方案名称可能被其他用户删除！"));
}

}  // namespace
}  // namespace qb::period

namespace qb::period {
namespace {

// A multi-class expense account: its entry carries no item, its breakdown
// lists every item of each class; a total of zero whose items still hold
// balances keeps its entry with zero amounts.
class PnlTransferMultiClass : public test::PeriodEndFixture {
protected:
    void SetUp() override {
        PeriodEndFixture::SetUp();
        addItem(1, "C01", QString::fromUtf8("客户一"));
        addItem(1, "C02", QString::fromUtf8("客户二"));
        addItem(2, "D01", QString::fromUtf8("部门一"));
        changeAccount("6601", [](basedata::AccountRecord& a) {
            a.classId = 0;
            a.multiClass = true;
            a.customer = true;
            a.department = true;
        });
    }
    void expense(const char* customer, std::int64_t amount) {
        voucher::VoucherEntry e = amount >= 0 ? entry("6601", Money::units(amount), {})
                                              : entry("6601", {}, Money::units(-amount));
        e.FCustID = QString::fromLatin1(customer);
        e.FDeptID = "D01";
        voucher({e, amount >= 0 ? entry("1001", {}, Money::units(amount)) : entry("1001", Money::units(-amount), {})});
    }
    PnlTransferRequest request() {
        PnlTransferRequest r;
        r.summary = QString::fromUtf8("结转本期损益");
        r.earnAccount = "4103";
        r.mapping = MappingOf(*DefaultTransferMapping(*db, "4103"));
        return r;
    }
    QString details() {
        QStringList out;
        auto q = db->prepare("SELECT d.FClsID, d.FObjID, d.FFcyAmt, d.FAmt FROM GLVchDetail d JOIN GLVch v "
                             "ON v.FID = d.FID WHERE v.FModule = 'GL' ORDER BY 1, 2");
        while (q->next().valueOr(false))
            out << QStringLiteral("%1|%2|%3|%4").arg(q->getInt(0)).arg(q->getText(1), q->getMoney(2).toString(),
                                                                        q->getMoney(3).toString());
        return out.join('\n');
    }
};

TEST_F(PnlTransferMultiClass, TheEntryCarriesItsItemBreakdown) {
    expense("C01", 70);
    expense("C02", 50);
    post();
    ASSERT_EQ(TransferProfitAndLoss(*db, request()).outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(S(voucherLines(QString::fromUtf8("转"), 1)),
              "4103|D120.00|C0.00|RMB|1|120.00|GL|结转本期损益\n6601|D0.00|C120.00|RMB|1|120.00|GL|结转本期损益");
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FAcctID = '6601' AND FModule = 'GL' AND FClsID IS NULL"), 1);
    EXPECT_EQ(details().toStdString(), "1|C01|70.00|70.00\n1|C02|50.00|50.00\n2|D01|120.00|120.00");
}

// With the positive-amounts option a negative total goes to the other side
// and its item breakdown is negated with it: posting still clears every
// item.
TEST_F(PnlTransferMultiClass, APositiveTotalKeepsItsItemsCleared) {
    ASSERT_TRUE(db::SetOption(QStringLiteral("GL_TransferIsPlus"), true));
    expense("C01", 30);
    expense("C02", -100);
    post();
    ASSERT_EQ(TransferProfitAndLoss(*db, request()).outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    const QString exp = QString::fromUtf8("结转本期损益");
    EXPECT_EQ(S(voucherLines(QString::fromUtf8("转"), 1)),
              S({"6601|D70.00|C0.00|RMB|1|70.00|GL|" + exp, "4103|D0.00|C70.00|RMB|1|70.00|GL|" + exp}));
    EXPECT_EQ(details().toStdString(), "1|C01|-30.00|-30.00\n1|C02|100.00|100.00\n2|D01|70.00|70.00");
    post();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal WHERE FPeriod = 1 AND FAcctID = '6601' AND FEndBal <> 0"), 0);
}

TEST_F(PnlTransferMultiClass, AZeroTotalWhoseItemsHoldBalancesKeepsItsEntry) {
    expense("C01", 50);
    expense("C02", -50);
    post();
    ASSERT_EQ(TransferProfitAndLoss(*db, request()).outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(S(voucherLines(QString::fromUtf8("转"), 1)), "6601|D0.00|C0.00|RMB|1|0.00|GL|结转本期损益");
    EXPECT_EQ(details().toStdString(), "1|C01|50.00|50.00\n1|C02|-50.00|-50.00\n2|D01|0.00|0.00");
}

}  // namespace
}  // namespace qb::period
