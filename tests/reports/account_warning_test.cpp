// The account warnings: the check while an entry is typed (GLAcctWarning),
// the checks at a voucher's save and of the period's unposted vouchers
// (the decision-support tables), and the switch read at opening.
//
// The set is FormulaFixture's: 2024 period 1, 1001 begins the period with a
// debit of 800 and has a posted credit of 200 (end balance 600); vouchers 1
// and 2 are posted.

#include "app/MainSwitchNew.h"
#include "basedata/dlgListAcct.h"
#include "common/commands/command_table.h"
#include "reports/report_commands.h"
#include "reports/warnings/entry_warning.h"
#include "reports/warnings/frmCheckMsg.h"
#include "reports/warnings/limit_checks.h"
#include "reports/warnings/warning_commands.h"
#include "tests/reports/formula_fixture.h"
#include "tests/voucher/voucher_window.h"
#include "tests/support/typing.h"
#include "voucher/account_alert.h"
#include "voucher/entry_check.h"
#include "voucher/entry_hooks.h"
#include "voucher/frmAcctLimitMsg.h"
#include "voucher/frmVoucher.h"
#include "voucher/store/voucher_store.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <sqlite3.h>
#include "platform/command_bar/command_bar.h"
#include "platform/entry_form/amount_box.h"

namespace qb::test {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The decision-support tables, as the outside tool that fills them lays
// them out.
const char* kDecisionTables = R"(
CREATE TABLE DSPref (FAcctAlert YESNO);
CREATE TABLE DSAcctWarning (FAcctID TEXT(15), FClsID INTEGER, FObjID TEXT(20), FCyID TEXT(6), FPeriod INTEGER,
  FStartBal MONEY, FEndBal MONEY, FDStartBal MONEY, FDEndBal MONEY, FCStartBal MONEY, FCEndBal MONEY,
  FStartDebit MONEY, FEndDebit MONEY, FStartYtdDebit MONEY, FEndYtdDebit MONEY, FStartCredit MONEY, FEndCredit MONEY,
  FStartYtdCredit MONEY, FEndYtdCredit MONEY, FPnlStartAmt MONEY, FPnlEndAmt MONEY, FPnlStartYtdAmt MONEY,
  FPnlEndYtdAmt MONEY, PRIMARY KEY (FAcctID, FClsID, FObjID, FCyID, FPeriod));
CREATE TABLE DSClsWarning (FClsID INTEGER, FObjID TEXT(20), FAcctID TEXT(15), FCyID TEXT(6), FPeriod INTEGER,
  FStartBal MONEY, FEndBal MONEY, FStartDebit MONEY, FEndDebit MONEY, FStartYtdDebit MONEY, FEndYtdDebit MONEY,
  FStartCredit MONEY, FEndCredit MONEY, FStartYtdCredit MONEY, FEndYtdCredit MONEY,
  PRIMARY KEY (FClsID, FObjID, FAcctID, FCyID, FPeriod));
CREATE TABLE DSScheme (FSchemeID INTEGER, FApproved YESNO);
CREATE TABLE DSAcctForecast (FYear INTEGER, FPeriod INTEGER, FAcctID TEXT(15), FSchemeID INTEGER,
  FStartVal MONEY, FEndVal MONEY);
)";

std::int64_t Raw(double units) { return Money::fromDouble(units)->raw(); }

// The answer of a check whose reads all succeed.
bool Found(const Result<bool>& r) {
    EXPECT_TRUE(r.ok()) << (r.ok() ? std::string() : r.error().text.toStdString());
    return r.ok() && *r;
}

}  // namespace

class AccountWarningTest : public FormulaFixture {
protected:
    void SetUp() override {
        FormulaFixture::SetUp();
        if (HasFailure())
            return;
        m_hooks = voucher::EntryHooks();
        reports::InstallAccountWarningChecks();
    }
    void TearDown() override {
        voucher::SetEntryWarningCheck({});
        voucher::SetEntryWindowHooks(m_hooks);
        basedata::SetAccountBudgetWindow({});
        voucher::AccountAlertOn = false;
        reports::SetCheckMsgObserver({});
        FormulaFixture::TearDown();
    }

    voucher::EntryWindowHooks m_hooks;

    // A warning row of period 1 in RMB with the given limits set.
    void warnRow(const QString& account, std::int64_t cls, const QString& item,
                 std::initializer_list<std::pair<const char*, double>> limits, int period = 1) {
        ASSERT_TRUE(db->exec("INSERT INTO GLAcctWarning (FAcctID, FClsID, FObjID, FCyID, FPeriod) VALUES (?, ?, ?, "
                             "'RMB', ?)",
                             {account, cls, item, period})
                        .ok());
        for (const auto& [column, value] : limits)
            ASSERT_TRUE(db->exec(QStringLiteral("UPDATE GLAcctWarning SET %1 = ? WHERE FAcctID = ? AND FPeriod = ?")
                                     .arg(QString::fromLatin1(column)),
                                 {Raw(value), account, period})
                            .ok());
    }

    // The walk of the entry window for the last entry of `entries`.
    voucher::EntryCheckResult check(std::vector<voucher::VoucherEntry> entries,
                                    voucher::VoucherKey key = {voucher::VoucherMode::New, 1, {}, 0}) {
        voucher::VoucherHeader header;
        header.FPeriod = 1;
        header.FGroup = u("记");
        voucher::EntryCheckContext context;
        context.db = db;
        context.entryCount = int(entries.size());
        context.accountWarningsOn = true;
        context.voucher = key;
        context.header = &header;
        context.entries = &entries;
        const int last = int(entries.size()) - 1;
        voucher::VoucherEntry entry = entries.back();
        return voucher::CheckEntry(context, last, entry);
    }
};

TEST_F(AccountWarningTest, EntryUpperDebitBalanceCountsStoredUnpostedAndEntryEqualityPasses) {
    saveVoucher(1, 3, {entry("1001", 300, 0), entry("6001", 0, 300)});  // stored debit balance 900
    warnRow("1001", 0, "*", {{"FDEndBal", 1000}});

    EXPECT_EQ(check({entry("1001", 100, 0)}).code, 0);
    const auto crossed = check({entry("1001", 101, 0)});
    EXPECT_EQ(crossed.code, -7);
    EXPECT_EQ(crossed.warningText, u("科目“1001”(币别：RMB)的借方余额(1001)大于预警借方余额的上限值：1000"));
    // A credit entry never reaches the debit limits.
    EXPECT_EQ(check({entry("1001", 0, 5000)}).code, 0);
}

TEST_F(AccountWarningTest, EntryOtherEntriesOfTheVoucherCountTogether) {
    warnRow("1001", 0, "*", {{"FEndDebit", 1000}});
    EXPECT_EQ(check({entry("1001", 600, 0)}).code, 0);
    const auto both = check({entry("1001", 600, 0), entry("1001", 600, 0)});
    EXPECT_EQ(both.code, -7);
    EXPECT_EQ(both.warningText, u("科目“1001”(币别：RMB)的借方发生额(1200)大于预警借方发生额的上限值：1000"));
}

TEST_F(AccountWarningTest, EntryMinusOneIsNoLimitButZeroIs) {
    // Stored credit of the period: 200.
    warnRow("1001", 0, "*", {{"FEndCredit", -1}});
    EXPECT_EQ(check({entry("1001", 0, 1)}).code, 0);
    ASSERT_TRUE(db->exec("UPDATE GLAcctWarning SET FEndCredit = 0").ok());
    const auto zero = check({entry("1001", 0, 1)});
    EXPECT_EQ(zero.code, -7);
    EXPECT_EQ(zero.warningText, u("科目“1001”(币别：RMB)的贷方发生额(201)大于预警贷方发生额的上限值：0"));
}

TEST_F(AccountWarningTest, EntryVoidedVoucherDoesNotCount) {
    saveVoucher(1, 3, {entry("1001", 300, 0), entry("6001", 0, 300)});
    saveVoucher(1, 4, {entry("1001", 1, 0), entry("6001", 0, 1)});
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, u("记"), 3, false, false, true, false));
    ASSERT_EQ(db->scalar("SELECT count(*) FROM GLVch WHERE FNum = 3 AND FDeleted")->toInt(), 2);
    // Debit balance 600 + 1 stored; 399 more reaches 1000 exactly.
    warnRow("1001", 0, "*", {{"FDEndBal", 1000}});
    EXPECT_EQ(check({entry("1001", 399, 0)}).code, 0);
    EXPECT_EQ(check({entry("1001", 400, 0)}).code, -7);
}

TEST_F(AccountWarningTest, EntryWalksToTheParentAndTheOwnWarningComesFirst) {
    // 660201 has a posted debit of 200 in the period; its parent 6602 too.
    warnRow("6602", 0, "*", {{"FEndDebit", 250}});
    const auto parent = check({entry("660201", 60, 0)});
    EXPECT_EQ(parent.code, -7);
    EXPECT_EQ(parent.warningText, u("上级科目“6602”(币别：RMB)的借方发生额(260)大于预警借方发生额的上限值：250"));
    warnRow("660201", 0, "*", {{"FEndDebit", 210}});
    EXPECT_EQ(check({entry("660201", 60, 0)}).warningText,
              u("科目“660201”(币别：RMB)的借方发生额(260)大于预警借方发生额的上限值：210"));
}

TEST_F(AccountWarningTest, EntryItemRowNamesTheItem) {
    // Customer 001 holds a posted debit of 100 on 1122.
    warnRow("1122", 1, "001", {{"FDEndBal", 150}});
    EXPECT_EQ(check({customerEntry("1122", "002", 500, 0)}).code, 0);  // another item's row
    const auto crossed = check({customerEntry("1122", "001", 51, 0)});
    EXPECT_EQ(crossed.code, -7);
    EXPECT_EQ(crossed.warningText,
              u("科目“1122”(核算项目：001，币别：RMB)的借方余额(151)大于预警借方余额的上限值：150"));
}

TEST_F(AccountWarningTest, EntryOfAnEditedVoucherTakesItsSavedAmountOut) {
    saveVoucher(1, 3, {entry("1001", 300, 0), entry("6001", 0, 300)});
    warnRow("1001", 0, "*", {{"FDEndBal", 900}});
    // Voucher 3 edited unchanged: the stored 900 alone, no warning.
    const voucher::VoucherKey edited{voucher::VoucherMode::Edit, 1, u("记"), 3};
    EXPECT_EQ(check({entry("1001", 300, 0)}, edited).code, 0);
    EXPECT_EQ(check({entry("1001", 301, 0)}, edited).code, -7);
    // As a new voucher the same entry counts on top.
    EXPECT_EQ(check({entry("1001", 300, 0)}).code, -7);
}

// An edited voucher's saved rows are in the stored sums and its entries in
// the voucher amounts: every saved row the figure covers comes out, not only
// the one at the entry's position, or stepping through an unchanged voucher
// with two entries on the account warned at 1800 where 1400 stays.
TEST_F(AccountWarningTest, EntryOfAnEditedVoucherTakesOutEverySavedRowItCovers) {
    // 660201 holds a posted debit of 200; voucher 3 debits it twice 600.
    saveVoucher(1, 3, {entry("660201", 600, 0), entry("660201", 600, 0), entry("220201", 0, 1200)});
    warnRow("660201", 0, "*", {{"FEndDebit", 1500}});
    warnRow("6602", 0, "*", {{"FEndDebit", 1500}});
    const voucher::VoucherKey edited{voucher::VoucherMode::Edit, 1, u("记"), 3};
    const struct {
        const char* name;
        std::vector<voucher::VoucherEntry> entries;  // the last one is checked
        int code;
    } cases[] = {
        {"unchanged_first", {entry("660201", 600, 0)}, 0},
        {"unchanged_second", {entry("660201", 600, 0), entry("660201", 600, 0)}, 0},
        {"raised_to_the_limit", {entry("660201", 600, 0), entry("660201", 700, 0)}, 0},
        {"raised_past_the_limit", {entry("660201", 600, 0), entry("660201", 701, 0)}, -7},
        // The first entry moved to another account: 200 + 1300 is the limit.
        {"other_moved_away", {entry("1001", 600, 0), entry("660201", 1300, 0)}, 0},
        {"other_moved_away_past", {entry("1001", 600, 0), entry("660201", 1301, 0)}, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = check(c.entries, edited);
        EXPECT_EQ(r.code, c.code) << r.warningText.toStdString();
    }
    EXPECT_EQ(check({entry("660201", 600, 0), entry("660201", 701, 0)}, edited).warningText,
              u("科目“660201”(币别：RMB)的借方发生额(1501)大于预警借方发生额的上限值：1500"));
    // Only the parent's row: the same at the parent's level.
    ASSERT_TRUE(db->exec("DELETE FROM GLAcctWarning WHERE FAcctID = '660201'").ok());
    EXPECT_EQ(check({entry("660201", 600, 0), entry("660201", 600, 0)}, edited).code, 0);
    EXPECT_EQ(check({entry("660201", 600, 0), entry("660201", 701, 0)}, edited).warningText,
              u("上级科目“6602”(币别：RMB)的借方发生额(1501)大于预警借方发生额的上限值：1500"));
    // The credit side of the same voucher: 220201 credited 1200 once.
    warnRow("220201", 0, "*", {{"FEndCredit", 1200}});
    EXPECT_EQ(check({entry("660201", 600, 0), entry("660201", 600, 0), entry("220201", 0, 1200)}, edited).code, 0);
    EXPECT_EQ(check({entry("660201", 600, 0), entry("660201", 601, 0), entry("220201", 0, 1201)}, edited).code, -7);
}

TEST_F(AccountWarningTest, FigureKindsOfTheStoredData) {
    saveVoucher(1, 3, {entry("1001", 300, 0), entry("6001", 0, 300)});
    struct Case {
        reports::WarnFigure kind;
        double expected;
    } cases[] = {{reports::WarnFigure::DBal, 900}, {reports::WarnFigure::CBal, 900},
                 {reports::WarnFigure::Debit, 300}, {reports::WarnFigure::Credit, 200},
                 {reports::WarnFigure::YtdDebit, 300}, {reports::WarnFigure::YtdCredit, 200}};
    for (const Case& c : cases)
        EXPECT_EQ(reports::FindAcctWarnBal(*db, 1, "1001", 0, "*", "RMB", false, c.kind, true, "RMB").toDouble(),
                  c.expected)
            << int(c.kind);
    // 6001 (income): credit 150 posted + 300: the net debit is -450.
    EXPECT_EQ(reports::FindAcctWarnBal(*db, 1, "6001", 0, "*", "RMB", false, reports::WarnFigure::PnlDebit, true, "RMB")
                  .toDouble(),
              -450);
    EXPECT_EQ(reports::FindAcctWarnBal(*db, 1, "6001", 0, "*", "RMB", false, reports::WarnFigure::PnlCredit, true, "RMB")
                  .toDouble(),
              450);
}

// ---------------------------------------------------------------------------
// The decision-support tables

class DecisionLimitTest : public AccountWarningTest {
protected:
    void SetUp() override {
        AccountWarningTest::SetUp();
        if (HasFailure())
            return;
        ASSERT_TRUE(db->execScript(QString::fromLatin1(kDecisionTables)).ok());
    }
    void accountLimit(const QString& account, const char* column, double value, std::int64_t cls = 0,
                      const QString& item = QStringLiteral("*")) {
        ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO DSAcctWarning (FAcctID, FClsID, FObjID, FCyID, FPeriod, %1) "
                                            "VALUES (?, ?, ?, 'RMB', 1, ?)")
                                 .arg(QString::fromLatin1(column)),
                             {account, cls, item, Raw(value)})
                        .ok());
    }
};

TEST_F(DecisionLimitTest, SaveTimeLinesPerCrossedLimitAtTheNearestLevel) {
    // 1001 ends the period at 600 (posted); an unposted debit of 300 makes 900.
    saveVoucher(1, 3, {entry("1001", 300, 0), entry("6001", 0, 300)});
    accountLimit("1001", "FEndBal", 1000);
    ASSERT_TRUE(db->exec("UPDATE DSAcctWarning SET FEndDebit = ?", {Raw(400)}).ok());
    QString text;
    EXPECT_FALSE(Found(reports::OverLimitation(*db, 1, {entry("1001", 100, 0)}, text)));  // 1000 and 400: equal passes
    // Two entries on one account are the voucher's sum on it: one line per limit.
    EXPECT_TRUE(Found(reports::OverLimitation(*db, 1, {entry("1001", 101, 0), entry("1001", 101, 0)}, text)));
    EXPECT_EQ(text, u("科目1001余额超过上限\r\n科目1001借方发生额超过上限\r\n"));

    // A sub-account without a row is tested against its parent's, summed.
    accountLimit("6602", "FPnlEndAmt", 250);
    text.clear();
    EXPECT_TRUE(Found(reports::OverLimitation(*db, 1, {entry("660201", 51, 0)}, text)));
    EXPECT_EQ(text, u("损益科目6602发生额超过上限\r\n"));
}

// At the save the voucher counts once: its entries together on each limit
// row (two entries can cross a limit that neither crosses alone), and an
// edited voucher's saved rows come out of the period's unposted sums, where
// they stood a second time beside the entries of the window.  A whole-account
// row of an account kept by customers sees the entries of every customer.
TEST_F(DecisionLimitTest, SaveTimeSumsTheVoucherPerLimitRowWithoutItsSavedRows) {
    // 660201 holds 200 posted; 记-3 adds 1,200 unposted.  1122 holds 150.
    saveVoucher(1, 3, {entry("660201", 600, 0), entry("660201", 600, 0), entry("1001", 0, 1200)});
    accountLimit("6602", "FPnlEndAmt", 1500);
    accountLimit("1122", "FEndBal", 200);
    ASSERT_TRUE(db->exec("INSERT INTO DSScheme VALUES (1, 1)").ok());
    ASSERT_TRUE(db->exec("INSERT INTO DSAcctForecast VALUES (2024, 1, '6602', 1, 0, ?)", {Raw(1500)}).ok());
    const voucher::VoucherKey edited{voucher::VoucherMode::Edit, 1, u("记"), 3};
    const voucher::VoucherKey fresh{voucher::VoucherMode::New, 1, {}, 0};
    const char* kPnl = "损益科目6602发生额超过上限\r\n";
    const char* kBudget = "损益科目6602发生额超过预算上限\r\n";
    const struct {
        const char* name;
        voucher::VoucherKey key;
        std::vector<voucher::VoucherEntry> entries;
        const char* accounts;  // OverLimitation's lines
        const char* budgets;   // AcctForecast's lines
    } cases[] = {
        {"edited_voucher_saved_unchanged", edited,
         {entry("660201", 600, 0), entry("660201", 600, 0), entry("1001", 0, 1200)}, "", ""},
        {"edited_voucher_raised", edited,
         {entry("660201", 600, 0), entry("660201", 800, 0), entry("1001", 0, 1400)}, kPnl, kBudget},
        {"new_entries_crossing_together", fresh, {entry("660201", 60, 0), entry("660201", 60, 0)}, kPnl, kBudget},
        {"new_entries_reaching_the_limit", fresh, {entry("660201", 50, 0), entry("660201", 50, 0)}, "", ""},
        {"whole_account_row_sees_the_customers", fresh, {customerEntry("1122", "001", 100, 0)},
         "科目1122余额超过上限\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString accounts, budgets;
        EXPECT_TRUE(reports::OverLimitation(*db, 1, c.entries, accounts, &c.key).ok());
        EXPECT_EQ(accounts, u(c.accounts));
        EXPECT_TRUE(reports::AcctForecast(*db, 1, c.entries, budgets, &c.key).ok());
        EXPECT_EQ(budgets, u(c.budgets));
        // The alert of the save, told which voucher it saves, asks with them.
        QString asked;
        EXPECT_TRUE(reports::VAcctAlert(*db, 1, c.entries, c.key, [&asked](QString& text) {
            asked = text;
            return true;
        }));
        EXPECT_EQ(asked, u(c.accounts) + u(c.budgets));
    }

    // An item row: two entries of one customer together, of another apart.
    ASSERT_TRUE(db->exec("INSERT INTO DSClsWarning (FClsID, FObjID, FAcctID, FCyID, FPeriod, FEndBal) VALUES (1, "
                         "'001', '1122', 'RMB', 1, ?)",
                         {Raw(180)})
                    .ok());
    QString items;
    EXPECT_TRUE(Found(reports::ObjOverLimitation(
        *db, 1, {customerEntry("1122", "001", 45, 0), customerEntry("1122", "002", 500, 0), customerEntry("1122", "001", 45, 0)},
        items, &fresh)));
    EXPECT_EQ(items, u("科目1122的核算项目-甲公司余额超过上限\r\n"));

    // The check of the unposted vouchers counts every customer on the
    // whole-account row too.
    saveVoucher(1, 4, {customerEntry("1122", "002", 100, 0), entry("6001", 0, 100)}, 4);
    EXPECT_TRUE(reports::CheckUnpostedLimits(*db).valueOr(u("failed")).contains(
        u("科目1122在2024年1月4日记4号凭证余额超过上限\r\n")));
}

TEST_F(DecisionLimitTest, ItemAndBudgetLines) {
    ASSERT_TRUE(db->exec("INSERT INTO DSClsWarning (FClsID, FObjID, FAcctID, FCyID, FPeriod, FEndBal) VALUES (1, "
                         "'001', '1122', 'RMB', 1, ?)",
                         {Raw(120)})
                    .ok());
    ASSERT_TRUE(db->exec("INSERT INTO DSScheme VALUES (1, 1), (2, 0)").ok());
    ASSERT_TRUE(db->exec("INSERT INTO DSAcctForecast VALUES (2024, 1, '6602', 2, 0, ?), (2024, 1, '1122', 1, 0, ?)",
                         {Raw(1), Raw(160)})
                    .ok());
    QString text;
    EXPECT_TRUE(Found(reports::ObjOverLimitation(*db, 1, {customerEntry("1122", "001", 21, 0)}, text)));
    EXPECT_EQ(text, u("科目1122的核算项目-甲公司余额超过上限\r\n"));
    text.clear();
    // The budget of an unapproved scheme does not count.
    EXPECT_FALSE(Found(reports::AcctForecast(*db, 1, {entry("660201", 100, 0)}, text)));
    EXPECT_TRUE(Found(reports::AcctForecast(*db, 1, {customerEntry("1122", "003", 11, 0)}, text)));
    EXPECT_EQ(text, u("科目1122余额超过预算上限\r\n"));
    // A voucher of a later period is held against that period's budget (its
    // figures are that period's), not against the current period's 160.
    ASSERT_TRUE(db->exec("INSERT INTO DSAcctForecast VALUES (2024, 2, '1122', 1, 0, ?)", {Raw(3)}).ok());
    text.clear();
    EXPECT_TRUE(Found(reports::AcctForecast(*db, 2, {customerEntry("1122", "003", 4, 0)}, text)));
    EXPECT_EQ(text, u("科目1122余额超过预算上限\r\n"));
}

TEST_F(DecisionLimitTest, AlertAsksOnlyWithLinesAndTheAnswerDecides) {
    accountLimit("1001", "FEndBal", 650);
    int asked = 0;
    const auto answer = [&asked](bool yes) {
        return [&asked, yes](QString& text) {
            ++asked;
            EXPECT_EQ(text, u("科目1001余额超过上限\r\n"));
            return yes;
        };
    };
    EXPECT_TRUE(reports::VAcctAlert(*db, 1, {entry("1001", 50, 0)}, answer(false)));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(reports::VAcctAlert(*db, 1, {entry("1001", 51, 0)}, answer(false)));
    EXPECT_TRUE(reports::VAcctAlert(*db, 1, {entry("1001", 51, 0)}, answer(true)));
    EXPECT_EQ(asked, 2);
}

// Limits of every kind, each crossed by the entries below, and an unposted
// voucher for the sums: a run reads every table and figure the checks use.
class DamagedLimitTest : public DecisionLimitTest {
protected:
    void SetUp() override {
        DecisionLimitTest::SetUp();
        if (HasFailure())
            return;
        saveVoucher(1, 3, {entry("1001", 300, 0), customerEntry("1122", "001", 0, 300)}, 3);
        accountLimit("1001", "FEndBal", 650);
        ASSERT_TRUE(db->exec("INSERT INTO DSClsWarning (FClsID, FObjID, FAcctID, FCyID, FPeriod, FEndBal) VALUES (1, "
                             "'001', '1122', 'RMB', 1, ?)",
                             {Raw(1)})
                        .ok());
        ASSERT_TRUE(db->exec("INSERT INTO DSScheme VALUES (1, 1)").ok());
        ASSERT_TRUE(db->exec("INSERT INTO DSAcctForecast VALUES (2024, 1, '1001', 1, 0, ?)", {Raw(1)}).ok());
    }
    const std::vector<voucher::VoucherEntry> entries{entry("1001", 51, 0), customerEntry("1122", "001", 21, 0)};

    // Tables an outside tool left without a column the checks read, or with
    // a limit that is no amount (which read as "no limit" before).
    struct Damage {
        const char* name;
        const char* sql;
    };
    static constexpr Damage kDamages[] = {
        {"warning_row_without_currency", "DROP TABLE DSAcctWarning; CREATE TABLE DSAcctWarning (FAcctID TEXT(15), "
                                         "FClsID INTEGER, FObjID TEXT(20), FPeriod INTEGER, FEndBal MONEY)"},
        {"scheme_without_approval", "DROP TABLE DSScheme; CREATE TABLE DSScheme (FSchemeID INTEGER)"},
        {"account_limit_as_text", "UPDATE DSAcctWarning SET FEndBal = 'abc'"},
        {"account_limit_beyond_any_amount", "UPDATE DSAcctWarning SET FEndBal = 1e300"},
        {"item_limit_as_text", "UPDATE DSClsWarning SET FEndBal = '一千'"},
        {"budget_limit_as_text", "UPDATE DSAcctForecast SET FEndVal = 'x'"},
    };

    // Runs `check` once as it is, then with each of its reads failing in
    // turn (the n-th statement step of the run) and with each damage.
    void eachFailure(const std::function<void(const std::string& what)>& check) {
        const std::uint64_t before = Db::successfulSteps();
        check("sound");
        const int steps = int(Db::successfulSteps() - before);
        ASSERT_GT(steps, 10);
        for (int n = 1; n <= steps; ++n) {
            db->injectFailure(SQLITE_CORRUPT, n);
            check("step " + std::to_string(n));
            db->injectFailure(0);
        }
        for (const Damage& d : kDamages) {
            ASSERT_TRUE(db->exec("SAVEPOINT damage").ok());
            ASSERT_TRUE(db->execScript(QString::fromLatin1(d.sql)).ok()) << d.name;
            check(d.name);
            ASSERT_TRUE(db->exec("ROLLBACK TO damage").ok());
            ASSERT_TRUE(db->exec("RELEASE damage").ok());
        }
    }
};

// Before, a read that failed counted as no row or zero: a damaged decision
// table let the voucher through unchecked and without a word.
TEST_F(DamagedLimitTest, AFailedReadAtSaveSaysSoAndTheSaveGoesOn) {
    eachFailure([this](const std::string& what) {
        ui.clearRecords();
        int asked = 0;
        const bool goesOn = reports::VAcctAlert(*db, 1, entries, [&asked](QString&) {
            ++asked;
            return false;
        });
        if (what == "sound") {
            EXPECT_FALSE(goesOn);
            EXPECT_EQ(asked, 1);
            EXPECT_TRUE(ui.boxes().empty());
            return;
        }
        EXPECT_TRUE(goesOn) << what;
        EXPECT_EQ(asked, 0) << what;
        ASSERT_EQ(ui.boxes().size(), 1u) << what;
        EXPECT_EQ(ui.boxes().front().prompt, u("账套错误！")) << what;
    });
}

TEST_F(DamagedLimitTest, AFailedReadOfTheUnpostedCheckShowsTheSetErrorAndNoWindow) {
    int windows = 0;
    reports::SetCheckMsgObserver([&windows](reports::frmCheckMsg&) { ++windows; });
    eachFailure([&](const std::string& what) {
        ui.clearRecords();
        windows = 0;
        reports::CheckAcctCls();
        if (what == "sound") {
            EXPECT_EQ(windows, 1);
            EXPECT_TRUE(ui.boxes().empty());
            return;
        }
        EXPECT_EQ(windows, 0) << what;
        ASSERT_EQ(ui.boxes().size(), 1u) << what;
        EXPECT_EQ(ui.boxes().front().prompt, u("账套错误！")) << what;
    });
}

TEST_F(DecisionLimitTest, UnpostedCheckNamesEachLimitOnceAtItsFirstCrossing) {
    // Nothing unposted: nothing reported, though the stored 600 is beyond.
    accountLimit("1001", "FEndBal", 500);
    EXPECT_EQ(reports::CheckUnpostedLimits(*db).valueOr(u("failed")), QString());

    ASSERT_TRUE(db->exec("UPDATE DSAcctWarning SET FEndBal = ?", {Raw(1000)}).ok());
    saveVoucher(1, 3, {entry("1001", 100, 0), entry("6001", 0, 100)}, 3);    // 700
    saveVoucher(1, 4, {entry("1001", 400, 0), entry("6001", 0, 400)}, 4);    // 1100: named
    saveVoucher(1, 5, {entry("1001", 0, 500), entry("6001", 500, 0)}, 5);    // 600
    saveVoucher(1, 6, {entry("1001", 600, 0), entry("6001", 0, 600)}, 6);    // 1200: not again
    EXPECT_EQ(reports::CheckUnpostedLimits(*db).valueOr(u("failed")),
              u("科目：\r\n科目1001在2024年1月4日记4号凭证余额超过上限\r\n"));

    // The window shows the text read-only.
    QString shown;
    bool readOnly = false;
    reports::SetCheckMsgObserver([&](reports::frmCheckMsg& w) {
        shown = w.txtMsg->toPlainText();
        readOnly = w.txtMsg->isReadOnly();
    });
    reports::CheckAcctCls();
    EXPECT_EQ(shown, u("科目：\n科目1001在2024年1月4日记4号凭证余额超过上限\n"));
    EXPECT_TRUE(readOnly);
}

TEST_F(DecisionLimitTest, SwitchReadAtOpeningAndTheCommandOnlyWithDsPref) {
    ASSERT_TRUE(db->exec("INSERT INTO DSPref VALUES (1)").ok());
    voucher::AccountAlertOn = false;
    { app::MainSwitchNew navigator; }
    EXPECT_TRUE(voucher::AccountAlertOn);

    reports::RegisterReportCommands();
    const auto shown = [] {
        for (const auto& c : common::CommandsOfGroup("Account"))
            if (c.name == QLatin1String("mnuAcctWarnCheck"))
                return true;
        return false;
    };
    EXPECT_TRUE(shown());
    ASSERT_TRUE(db->exec("DROP TABLE DSPref").ok());
    EXPECT_FALSE(shown());
    { app::MainSwitchNew navigator; }
    EXPECT_FALSE(voucher::AccountAlertOn);
}

}  // namespace qb::test

// ---------------------------------------------------------------------------
// The entry window with the checks installed

namespace qb::test {

class WarningEntryWindowTest : public DecisionLimitTest {
protected:
    void TearDown() override {
        CloseVoucherWindow(w);
        DecisionLimitTest::TearDown();
    }
    voucher::frmVoucher& openNew() { return OpenVoucherWindow(w, *db, {voucher::VoucherMode::New, 1, QString(), 0}); }
    void type(QWidget* cell, const QString& text) { TypeInto(cell, text); }
    void typeEntry(int r, const char* account, const char* debit, const char* credit) {
        type(w->txtExp[r], u("摘要"));
        type(w->txtAcctID[r], QString::fromLatin1(account));
        if (*debit)
            type(w->txtDebit[r], QString::fromLatin1(debit));
        if (*credit)
            type(w->txtCredit[r], QString::fromLatin1(credit));
    }
    int vouchers() { return int(db->scalar("SELECT count(DISTINCT FGroup || '/' || FNum) FROM GLVch")->toInt()); }
    std::unique_ptr<voucher::frmVoucher> w;
};

TEST_F(WarningEntryWindowTest, SaveAsksWithTheLinesAndTheAnswerDecides) {
    accountLimit("1001", "FEndBal", 650);
    voucher::AccountAlertOn = true;
    QString shown;
    bool yes = false;
    auto previous = voucher::SetAcctLimitMsgAnswerer([&](voucher::frmAcctLimitMsg& dialog) {
        shown = dialog.txtMsg->toPlainText();
        (yes ? dialog.cmdYes : dialog.cmdNo)->click();
    });
    openNew();
    typeEntry(0, "1001", "100", "");
    typeEntry(1, "6001", "", "100");
    const int before = vouchers();
    w->runTool("Save");
    EXPECT_EQ(shown, u("科目1001余额超过上限\n"));
    EXPECT_EQ(vouchers(), before);
    EXPECT_TRUE(w->IsModified());
    yes = true;
    w->runTool("Save");
    EXPECT_EQ(vouchers(), before + 1) << ui.prompts().join("|").toStdString();
    voucher::SetAcctLimitMsgAnswerer(previous);
}

// Saving an edited voucher asks nothing when the voucher stays within the
// limit: its saved rows are not counted beside the window's entries.
TEST_F(WarningEntryWindowTest, AnEditedVoucherSavedWithinItsLimitAsksNothing) {
    saveVoucher(1, 3, {entry("660201", 600, 0), entry("660201", 600, 0), entry("1001", 0, 1200)});
    accountLimit("6602", "FPnlEndAmt", 1500);
    voucher::AccountAlertOn = true;
    int asked = 0;
    auto previous = voucher::SetAcctLimitMsgAnswerer([&](voucher::frmAcctLimitMsg& dialog) {
        ++asked;
        dialog.cmdNo->click();
    });
    OpenVoucherWindow(w, *db, {voucher::VoucherMode::Edit, 1, u("记"), 3});
    type(w->txtExp[0], u("差旅费"));
    w->runTool("Save");
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(w->IsModified()) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(db->scalar("SELECT FExp FROM GLVch WHERE FNum = 3 AND FEntryID = 0")->toText().endsWith(u("差旅费")));
    voucher::SetAcctLimitMsgAnswerer(previous);
}

TEST_F(WarningEntryWindowTest, EntryWarningAskedWhenTheRowIsLeft) {
    saveVoucher(1, 3, {entry("1001", 300, 0), entry("6001", 0, 300)});  // debit balance 900
    warnRow("1001", 0, "*", {{"FDEndBal", 1000}});
    openNew();
    if (!w->bar()->isChecked(QStringLiteral("Voucher"), QStringLiteral("EnabledAcctWarn")))
        w->runTool("EnabledAcctWarn");
    ui.answer(common::MsgResult::No);
    typeEntry(0, "1001", "101", "");
    type(w->txtExp[1], u("摘要"));
    ASSERT_FALSE(ui.boxes().empty()) << w->PendingWarningText.toStdString();
    EXPECT_EQ(ui.boxes().front().prompt,
              u("警告：科目“1001”(币别：RMB)的借方余额(1001)大于预警借方余额的上限值：1000，是否继续?"));
    // No: the cursor goes back into the entry.
    EXPECT_TRUE(w->txtDebit[0]->hasFocus() || w->txtAcctID[0]->hasFocus() || w->txtExp[0]->hasFocus());
    w->runTool("EnabledAcctWarn");
}

}  // namespace qb::test
