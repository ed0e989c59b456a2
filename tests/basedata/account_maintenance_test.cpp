// The chart-of-accounts rules on a set made as qbtool makes one: adding,
// changing (the change of code, the attributes an account in use keeps),
// deleting, and the switch to open items.

#include "admin/account_set.h"
#include "admin/key_lock.h"
#include "basedata/account_maintenance.h"
#include "basedata/contact_balances_hook.h"
#include "basedata/item_maintenance.h"
#include "contacts/openitems/contact_balances.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "opening/init_enable.h"
#include "opening/init_item_balance.h"
#include "opening/init_rebuild.h"
#include "opening/init_rows.h"
#include "tests/admin/test_set.h"
#include "tests/basedata/maintenance_fixture.h"
#include "tests/support/quiet_enabling.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::basedata {
namespace {

using namespace qb::test;

// Checks the account rules against a real set by calling the maintenance functions and then
// reading the tables they wrote. Refusals are compared by their full text, and what must survive a
// refusal or failure is counted before and after. The two changes that touch many tables, a new
// code and the switch to open items, are repeated with a database failure placed one statement
// later each time, until one attempt gets through. The open-item tests first build an opening
// balance for one customer, then set the account's trans flag and look at the rows that appear in
// GLTrans.
QString u8s(const char* s) {
    return QString::fromUtf8(s);
}

class AccountRules : public BaseDataSet {
protected:
    // Starts from the proposal for the parent of the given code, so group, flags and the like come
    // from the rule under test, and only code and name are set by hand. It is also used with codes
    // that have no parent or a wrong length, where the refusal is expected later, from AddAccount.
    AccountRecord child(const QString& code, const QString& name) {
        AccountRecord r = ProposeChildAccount(*db, db::ParentAccountCode(code));
        r.code = code;
        r.name = name;
        return r;
    }
    // The refusal text of a failed rule ("" when it succeeded).
    static QString refusal(const Result<void>& r) {
        // Success gives an empty text, so a missing refusal fails the caller's comparison. A
        // failure must also be a DataError: a database error in its place is reported here, even
        // before the texts are compared.
        if (r)
            return {};
        EXPECT_EQ(r.error().code, Error::DataError) << r.error().text.toStdString();
        return r.error().text;
    }
    void addBank() {
        ASSERT_TRUE(AddAccount(*db, child("100201", u8s("工商银行"))).ok());
    }
};

TEST_F(AccountRules, ASubAccountTakesItsParentsGroupAndRightsAndEndsItsDetail) {
    ASSERT_TRUE(db::IsDetailAccount(*db, "1002"));
    AccountRecord r = child("100201", u8s("工商银行"));
    // 600 is deliberately wrong. The row must be stored with 101, the group of 1002, which shows
    // that the rule overrides what the caller passes and does not merely propose it.
    r.group = 600;  // a sub-account cannot leave its parent's group
    ASSERT_TRUE(AddAccount(*db, r).ok()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT FGroup FROM GLAcct WHERE FAcctID = '100201'"), 101);
    EXPECT_EQ(count("SELECT FLevel FROM GLAcct WHERE FAcctID = '100201'"), 2);
    EXPECT_EQ(count("SELECT FDetail FROM GLAcct WHERE FAcctID = '100201'"), 1);
    EXPECT_EQ(count("SELECT FDetail FROM GLAcct WHERE FAcctID = '1002'"), 0);
    EXPECT_FALSE(db::IsDetailAccount(*db, "1002"));
    EXPECT_EQ(count("SELECT FIsBankAc FROM GLAcct WHERE FAcctID = '100201'"), 1);
    // The creator's account rights go down to the new account.
    EXPECT_EQ(count("SELECT count(*) FROM GLAcctRight WHERE FAcctID = '100201'"),
              count("SELECT count(*) FROM GLAcctRight WHERE FAcctID = '1002'"));
    // Equal counts alone would also hold if neither account had a right, so at least one row is
    // required.
    EXPECT_GE(count("SELECT count(*) FROM GLAcctRight WHERE FAcctID = '100201'"), 1);
    EXPECT_EQ(count("SELECT FInitChanged FROM GLPref"), 1);
}

TEST_F(AccountRules, AFirstLevelAccountGetsEveryUsersRight) {
    AccountRecord r;
    r.code = "1999";
    r.name = u8s("备用金");
    r.group = 101;
    ASSERT_TRUE(AddAccount(*db, r).ok());
    // A first-level account has no parent to copy rights from. It gets one row with right 1 for
    // each row of GLRight.
    EXPECT_EQ(count("SELECT count(*) FROM GLAcctRight WHERE FAcctID = '1999' AND FRight = 1"),
              count("SELECT count(*) FROM GLRight"));
}

// One refused addition: the test's name, the code to add, the account name to give it and the
// exact refusal text. The first field becomes part of the test's identifier, so it may hold only
// letters and digits.
struct AddCase {
    const char* name;
    const char* code;
    const char* account;
    const char* refusal;
};
// Without this, googletest would print the structure as raw bytes, here mostly pointers, when a
// case fails.
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class AccountAddRefusal : public AccountRules, public testing::WithParamInterface<AddCase> {};

TEST_P(AccountAddRefusal, RefusesWithItsText) {
    addBank();
    const AddCase& c = GetParam();
    // The whole list of codes is kept, not just its length, so an account that was added, lost or
    // renamed by a refused call would show.
    const QString before = text("SELECT group_concat(FAcctID) FROM GLAcct");
    EXPECT_EQ(refusal(AddAccount(*db, child(c.code, u8s(c.account)))), u8s(c.refusal));
    EXPECT_EQ(text("SELECT group_concat(FAcctID) FROM GLAcct"), before);
}

// Each case is meant to break one rule on a chart that already holds 100201. 10021 has five
// characters, between the four of 1002 and the six of 100201. 1002'1 has six, so its length fits
// and the quote is what is wrong. 100202 repeats the sibling's name under a free code, while
// 100201 repeats the code under a new name. A name of two spaces counts as blank.
INSTANTIATE_TEST_SUITE_P(
    Chart, AccountAddRefusal,
    testing::Values(AddCase{"LengthOfNoLevel", "10021", "建设银行", "科目代码的长度与科目代码结构不符！"},
                    AddCase{"ParentMissing", "990101", "其他", "上级科目不存在，请先增加上级科目。"},
                    AddCase{"SiblingOfTheSameName", "100202", "工商银行", "同一上级科目下已有名称为“工商银行”的科目！"},
                    AddCase{"CodeTaken", "100201", "建设银行", "科目代码100201已经存在！"},
                    AddCase{"QuoteInCode", "1002'1", "建设银行", "科目代码中不能有空格或单引号！"},
                    AddCase{"BlankName", "100203", "  ", "科目名称不能为空！"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountRules, AParentIsNotDeletedAndTheLastChildGoneMakesItDetailAgain) {
    addBank();
    // The parent is refused while 100201 stands under it. Once that child is deleted, its rights
    // go with it and 1002 has its detail flag back, so it can take entries again.
    EXPECT_EQ(refusal(DeleteAccount(*db, "1002")), u8s("科目1002有下级科目，不能删除。"));
    ASSERT_TRUE(DeleteAccount(*db, "100201").ok());
    EXPECT_EQ(count("SELECT count(*) FROM GLAcct WHERE FAcctID = '100201'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLAcctRight WHERE FAcctID = '100201'"), 0);
    EXPECT_EQ(count("SELECT FDetail FROM GLAcct WHERE FAcctID = '1002'"), 1);
}

TEST_F(AccountRules, AnAccountWithAVoucherKeepsItsAttributesButNotItsName) {
    addBank();
    saveVoucher("100201", Money::units(100));
    EXPECT_EQ(refusal(DeleteAccount(*db, "100201")), u8s("科目100201已有凭证，不能删除。"));
    // No sub-account under an account in use.
    EXPECT_EQ(refusal(AddAccount(*db, child("10020101", u8s("基本户")))),
              u8s("科目100201已有凭证，不能增加下级科目。"));

    // The two stars unwrap two layers without a check, so the account must exist. addBank has made
    // it.
    AccountRecord r = **ReadAccount(*db, "100201");
    r.forCy = "*";
    EXPECT_EQ(refusal(ModifyAccount(*db, "100201", r)), u8s("科目100201已有凭证，不能修改核算属性。"));
    // The record is read again to drop the refused currency change; with it still in place the
    // second call would be refused too. Name, helper code and journal flag may change although a
    // voucher exists.
    r = **ReadAccount(*db, "100201");
    r.name = u8s("工行");
    r.helperCode = "GH";
    r.journal = true;
    ASSERT_TRUE(ModifyAccount(*db, "100201", r).ok()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(text("SELECT FAcctName || '/' || FHelperCode FROM GLAcct WHERE FAcctID = '100201'"), u8s("工行/GH"));
}

TEST_F(AccountRules, ADetailCodeChangeCarriesEveryCodeColumnAndAFailureMovesNothing) {
    addBank();
    saveVoucher("100201", Money::units(100));
    // The cashier's bank accounts have no window yet: its row stands for
    // the set's other code columns.
    ASSERT_TRUE(db->exec("INSERT INTO TRBankAccount (FBankID, FBankName, FBankAccount, FAcctID, FCyID) "
                         "VALUES ('01', ?, '622', '100201', 'RMB')",
                         {u8s("工商银行")})
                    .ok());
    // The number of rights is kept as a figure, because after the change it has to be found under
    // the new code and no longer under the old one.
    const std::int64_t rights = count("SELECT count(*) FROM GLAcctRight WHERE FAcctID = '100201'");

    AccountRecord r = **ReadAccount(*db, "100201");
    r.code = "100209";
    // A failure at any statement of the change moves nothing.
    int failures = 0;
    // Each round makes one later statement fail: the first in round 1, the second in round 2, and
    // so on. When the step lies beyond the last statement the change goes through and the loop
    // ends, so the successful attempt is also the one checked below. 400 is only a stop for a
    // change that never succeeds.
    for (int step = 1; step < 400; ++step) {
        db->injectFailure(SQLITE_FULL, step);
        const bool done = ModifyAccount(*db, "100201", r).ok();
        // The injection is switched off before anything else is read, or a step not yet reached
        // could fail one of the checking queries.
        db->injectFailure(0);
        if (done)
            break;
        ++failures;
        admin::ClearKeyLock();  // a lock whose release was made to fail
        ASSERT_EQ(count("SELECT count(*) FROM GLAcct WHERE FAcctID = '100201'"), 1) << step;
        ASSERT_EQ(count("SELECT count(*) FROM GLVch WHERE FAcctID = '100201'"), 1) << step;
        ASSERT_EQ(count("SELECT count(*) FROM TRBankAccount WHERE FAcctID = '100201'"), 1) << step;
        ASSERT_EQ(count("SELECT count(*) FROM GLAcctRight WHERE FAcctID = '100201'"), rights) << step;
    }
    // Guards the loop itself: if the injection had no effect, the first round would succeed and
    // none of the checks inside would have run.
    EXPECT_GT(failures, 20);
    // Counting both codes together catches a change that copied the account and left the old row
    // behind, as well as one that lost it.
    EXPECT_EQ(count("SELECT count(*) FROM GLAcct WHERE FAcctID IN ('100201', '100209')"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FAcctID = '100209'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM TRBankAccount WHERE FAcctID = '100209'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLAcctRight WHERE FAcctID = '100209'"), rights);
    EXPECT_EQ(count("SELECT count(*) FROM GLAcctRight WHERE FAcctID = '100201'"), 0);
    // SQLite returns one row for each broken reference, so an empty text means that no table still
    // points to the old code.
    EXPECT_EQ(text("PRAGMA foreign_key_check"), QString());
}

TEST_F(AccountRules, ACodeChangesOnlyWithinItsParentAndOnlyOnADetailAccount) {
    addBank();
    AccountRecord r = **ReadAccount(*db, "100201");
    // 100101 has the right length and is free, but its parent is 1001 and not 1002.
    r.code = "100101";
    EXPECT_EQ(refusal(ModifyAccount(*db, "100201", r)), u8s("科目代码只能在同一上级科目下修改。"));
    AccountRecord parent = **ReadAccount(*db, "1002");
    // 1003 is on the same level as 1002, so the parent is not what stands in the way. 1002 has a
    // sub-account, and its code is the beginning of that account's code.
    parent.code = "1003";
    EXPECT_EQ(refusal(ModifyAccount(*db, "1002", parent)), u8s("只有明细科目才能修改科目代码。"));
}

TEST_F(AccountRules, TheGroupTemplateStopsTheDeletionOfItsAccount) {
    // The group template's receipt has no window yet: its control row and
    // column stand as it writes them.
    ASSERT_TRUE(db->execScript("CREATE TABLE Q_Control (CheckBeforePost YESNO, ExplanationEachEntry YESNO, "
                               "VoucherSettleType YESNO, ClosePnl YESNO, StopAllCheck YESNO, IsForbidUNpost YESNO, "
                               "IsForbidUnSettle YESNO, FIsUseModel YESNO);"
                               "INSERT INTO Q_Control VALUES (0, 0, 0, 0, 0, 0, 0, -1);"
                               "ALTER TABLE GLAcct ADD COLUMN FNotDel YESNO;"
                               "UPDATE GLAcct SET FNotDel = -1 WHERE FAcctID = '1001'")
                    .ok());
    EXPECT_EQ(refusal(DeleteAccount(*db, "1001")), u8s("集团应用模板禁止删除该会计科目。"));
    ASSERT_TRUE(db->exec("UPDATE Q_Control SET FIsUseModel = 0").ok());
    // Without the template in use the flag says nothing: the account is
    // refused for what it is, the cash account of the parameters.
    EXPECT_EQ(refusal(DeleteAccount(*db, "1001")), u8s("科目1001已有系统参数，不能删除。"));
}

// 1122 with customers, an opening balance of 500.00 for C01.
class OpenItemSwitch : public AccountRules {
protected:
    // The steps build on each other. The account takes item class 1, customer C01 is added to that
    // class, the opening rows are rebuilt, and only then is a balance saved that names account,
    // class and customer together. The account is left without open items, so that each test makes
    // the switch itself.
    void SetUp() override {
        AccountRules::SetUp();
        AccountRecord r = **ReadAccount(*db, "1122");
        r.classId = 1;
        ASSERT_TRUE(ModifyAccount(*db, "1122", r).ok());
        ItemRecord c;
        c.classId = 1;
        c.code = "C01";
        c.name = u8s("华东公司");
        ASSERT_TRUE(AddItem(*db, c).ok());
        ASSERT_TRUE(opening::RebuildInitBalances(*db)) << ui.prompts().join("|").toStdString();
        opening::ItemBalLine line;
        line.acct = "1122";
        line.cls = 1;
        line.obj = "C01";
        line.cy = "RMB";
        line.balFor = Money::units(500);  // as typed; the base amount follows
        ASSERT_TRUE(opening::SaveItemBalances(*db, "1122", "RMB", {line}).saved) << ui.prompts().join("|").toStdString();
        ui.clearRecords();
    }
};

TEST_F(OpenItemSwitch, WritesOneOpeningOpenItemPerItemAndCurrency) {
    AccountRecord r = **ReadAccount(*db, "1122");
    r.trans = true;
    const Result<void> switched = ModifyAccount(*db, "1122", r);
    ASSERT_TRUE(switched.ok()) << switched.error().text.toStdString();
    EXPECT_EQ(count("SELECT FTrans FROM GLAcct WHERE FAcctID = '1122'"), 1);
    // Amounts are stored in ten-thousandths, so the opening of 500.00 reads 5000000. The date is
    // the first day of the period the set starts in, and the customer appears both as the item and
    // as FCustID.
    EXPECT_EQ(text("SELECT group_concat(FClsID || '/' || FObjID || '/' || FCustID || '/' || FCyID || '/' || FTransID "
                   "|| '/' || FDate || '/' || FExp || '/' || FBal || '/' || FDue, '|') FROM GLTrans"),
              u8s("1/C01/C01/RMB/*/2024-01-01/    (余额)/5000000/0"));
    // The key lock was given back.
    EXPECT_EQ(count("SELECT coalesce(LongNumVal, 0) FROM GLOptions WHERE OptionName = 'SYS_KeyLock'"), 0);
}

TEST_F(OpenItemSwitch, AFailureLeavesTheAccountAsItWasWithoutRows) {
    AccountRecord r = **ReadAccount(*db, "1122");
    r.trans = true;
    // Flag and rows go together, whichever statement fails.
    int failures = 0;
    // The same stepping as for the change of code, here with an input/output error. After each
    // failed round both the flag and the table are checked: a flag without rows, or rows without
    // the flag, would be a half-made switch.
    for (int step = 1; step < 400; ++step) {
        db->injectFailure(SQLITE_IOERR, step);
        const bool done = ModifyAccount(*db, "1122", r).ok();
        db->injectFailure(0);
        if (done)
            break;
        ++failures;
        admin::ClearKeyLock();
        ASSERT_EQ(count("SELECT coalesce(FTrans, 0) FROM GLAcct WHERE FAcctID = '1122'"), 0) << step;
        ASSERT_EQ(count("SELECT count(*) FROM GLTrans"), 0) << step;
    }
    EXPECT_GT(failures, 5);
    // Exactly one row after many attempts shows that the failed rounds left nothing for the
    // successful one to add to.
    EXPECT_EQ(count("SELECT count(*) FROM GLTrans"), 1);
}

using test::QuietEnabling;

// After the set is enabled the opening open items come from the year's
// first period, and the written-off flags are rebuilt over the periods
// since, in the same change.
TEST_F(OpenItemSwitch, AfterEnablingTakesTheFirstPeriodAndRebuildsTheFlags) {
    opening::InitRow capital;
    // The credit of 500.00 balances the customer's opening of 500.00. It is written for RMB and
    // again for the currency code *.
    capital.v[opening::kBal] = Money::units(-500);
    for (const char* cy : {"RMB", "*"})
        ASSERT_TRUE(opening::StoreInitRow(*db, "GLInitBal", {"4001", 0, "*", QString::fromLatin1(cy)}, capital).ok());
    // The current period is moved to 3 before enabling, so that there are periods after the first
    // over which the flags have to be rebuilt.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FCurrPeriod = 3").ok());
    QuietEnabling reporter;
    ASSERT_TRUE(opening::EnableAccountSet(*db, reporter)) << reporter.message.toStdString()
                                                           << ui.prompts().join("|").toStdString();
    struct Call {
        int period, mode;
        bool itemPassOnly, progress, inTransaction;
    };
    std::vector<Call> calls;
    // The open-item module's rebuild runs, watched on its way.
    SetContactBalancesHook([&calls](Db& d, int period, int mode, bool itemPassOnly, bool progress) {
        // The transaction state is noted at the moment of the call. Only a rebuild running inside
        // the switch's own transaction can be taken back together with its rows and flag.
        calls.push_back({period, mode, itemPassOnly, progress, d.inTransaction()});
        return contacts::BuildContactBalances(d, period, mode, itemPassOnly, progress);
    });
    AccountRecord r = **ReadAccount(*db, "1122");
    r.trans = true;
    const Result<void> switched = ModifyAccount(*db, "1122", r);
    // The hook outlives the test and its lambda refers to the local calls. It is therefore put
    // back at once, before an assertion can leave the function early.
    SetContactBalancesHook(contacts::BuildContactBalances);
    ASSERT_TRUE(switched.ok()) << switched.error().text.toStdString();
    EXPECT_EQ(text("SELECT group_concat(FCustID || '/' || FDate || '/' || FBal, '|') FROM GLTrans"),
              "C01/2024-01-01/5000000");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].period, -2);
    EXPECT_EQ(calls[0].mode, 2);
    EXPECT_TRUE(calls[0].itemPassOnly);
    EXPECT_TRUE(calls[0].progress);
    EXPECT_TRUE(calls[0].inTransaction);
    EXPECT_EQ(count("SELECT coalesce(FDue, 0) FROM GLTrans"), 0);  // a balance of 500 stays open
}

// A failing rebuild takes the rows and the flag back with it.
TEST_F(OpenItemSwitch, AFailingFlagRebuildUndoesTheSwitch) {
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FCurrPeriod = 2").ok());
    SetContactBalancesHook([](Db&, int, int, bool, bool) -> Result<void> { return Error{1, "rebuild"}; });
    AccountRecord r = **ReadAccount(*db, "1122");
    r.trans = true;
    const Result<void> switched = ModifyAccount(*db, "1122", r);
    SetContactBalancesHook(contacts::BuildContactBalances);
    EXPECT_FALSE(switched.ok());
    EXPECT_EQ(count("SELECT coalesce(FTrans, 0) FROM GLAcct WHERE FAcctID = '1122'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLTrans"), 0);
}

// A set started in period 4 of 2024, enabled with an opening of 500.00 for
// C01 on 1122 after a year-to-date debit of 300.00 and credit of 100.00:
// its year began at 300.00.  The set holds no voucher of periods 1 to 3,
// so the open items of 1122 start from the opening of period 4.
class MidYearOpenItemSwitch : public test::AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        admin::NewAccountSetPlan plan = test::TestSetPlan(-1);
        plan.startPeriod = 4;
        file = path("midyear.AIS");
        ASSERT_TRUE(test::CreateSetAsManager(file, plan)) << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
        AccountRecord r = **ReadAccount(*db, "1122");
        r.classId = 1;
        ASSERT_TRUE(ModifyAccount(*db, "1122", r).ok());
        ItemRecord c;
        c.classId = 1;
        c.code = "C01";
        c.name = u8s("华东公司");
        ASSERT_TRUE(AddItem(*db, c).ok());
        ASSERT_TRUE(opening::RebuildInitBalances(*db)) << ui.prompts().join("|").toStdString();
        // The figures fit together as 300 at the start of the year + 300 debit - 100 credit = 500.
        // Since the year's start and the opening differ, a test can tell which of them was taken.
        opening::ItemBalLine line;
        line.acct = "1122";
        line.cls = 1;
        line.obj = "C01";
        line.cy = "RMB";
        line.balFor = Money::units(500);
        line.debitFor = Money::units(300);
        line.creditFor = Money::units(100);
        ASSERT_TRUE(opening::SaveItemBalances(*db, "1122", "RMB", {line}).saved) << ui.prompts().join("|").toStdString();
        // The mirror image of the customer's line: -300 + 100 - 300 = -500. Debit and credit
        // change places, so balance and yearly turnover both even out.
        opening::InitRow capital;
        capital.v[opening::kBal] = Money::units(-500);
        capital.v[opening::kDebit] = Money::units(100);
        capital.v[opening::kCredit] = Money::units(300);
        for (const char* cy : {"RMB", "*"})
            ASSERT_TRUE(opening::StoreInitRow(*db, "GLInitBal", {"4001", 0, "*", QString::fromLatin1(cy)}, capital).ok());
        ui.clearRecords();
    }
    // The set is detached before the base fixture clears up. The db pointer refers to that set and
    // must not be used from here on.
    void TearDown() override {
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }
    Money money(const QString& sql) { return db->scalar(sql)->toMoney(); }
    Db* db = nullptr;
    QString file;
};

// Before and after enabling, the opening open item is the balance the set
// started with (period 4's opening, dated its first day), never the
// balance its year began with.
void SwitchWritesTheStartPeriodsOpening(Db& db) {
    // The expected 5000000 is the 500.00 of period 4; the year's start would read 3000000. As a
    // fatal assertion here leaves only this helper, both tests call it as their last step.
    AccountRecord r = **ReadAccount(db, "1122");
    r.trans = true;
    const Result<void> switched = ModifyAccount(db, "1122", r);
    ASSERT_TRUE(switched.ok()) << switched.error().text.toStdString();
    EXPECT_EQ(db.scalar("SELECT group_concat(FCustID || '/' || FDate || '/' || FBal, '|') FROM GLTrans")->toText().toStdString(),
              "C01/2024-04-01/5000000");
}

TEST_F(MidYearOpenItemSwitch, BeforeEnablingTheOpeningIsThatOfTheStartPeriod) {
    SwitchWritesTheStartPeriodsOpening(*db);
}

TEST_F(MidYearOpenItemSwitch, AfterEnablingTheOpeningIsThatOfTheStartPeriod) {
    QuietEnabling reporter;
    ASSERT_TRUE(opening::EnableAccountSet(*db, reporter)) << reporter.message.toStdString()
                                                           << ui.prompts().join("|").toStdString();
    // Enabling wrote the year's start into period 1, the opening into 4.
    ASSERT_EQ(money("SELECT FBegBal FROM GLBal WHERE FPeriod = 1 AND FAcctID = '1122' AND FClsID = 1 AND "
                    "FObjID = 'C01' AND FCyID = 'RMB' AND FBase = 0"),
              Money::units(300));
    ASSERT_EQ(money("SELECT FBegBal FROM GLBal WHERE FPeriod = 4 AND FAcctID = '1122' AND FClsID = 1 AND "
                    "FObjID = 'C01' AND FCyID = 'RMB' AND FBase = 0"),
              Money::units(500));
    // The two balances just checked show that 300.00 and 500.00 are both in GLBal, so the switch
    // really has a wrong row it could pick.
    SwitchWritesTheStartPeriodsOpening(*db);
}

}  // namespace
}  // namespace qb::basedata
