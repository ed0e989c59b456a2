// Group rules and counter-account restrictions, on vouchers in memory and
// stored, and their place in the save.
#include "tests/voucher/store_fixture.h"

#include "voucher/rules/counter_accounts.h"
#include "voucher/rules/group_rules.h"
#include "voucher/rules/rule_messages.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::voucher {
namespace {

// The result is dereferenced without a check, so pass amounts that are sure to convert.
Money yuan(double v) {
    return *Money::fromDouble(v, 2);
}

// One row is one voucher, judged twice by the test below: with the message held back and with it
// shown.
struct RuleCase {
    const char* name;
    const char* column;  // the rule's range column, "" for none
    const char* list;
    // Goes into the FSymmetry preference, under which a voucher needs both a debit and a credit
    // side.
    bool symmetry;
    // entries as "account:D" / "account:C" / "account:0"
    std::vector<const char*> entries;
    // The full text with the offending range, so a row also proves which rule spoke.
    const char* message;  // "" when the voucher passes
};

class GroupRules : public test::VoucherStoreFixture, public testing::WithParamInterface<RuleCase> {};

TEST_P(GroupRules, FirstViolationOnly) {
    const RuleCase& c = GetParam();
    // Rows that test the symmetry rule alone name no column and leave the group's ranges as the
    // fixture made them.
    if (*c.column) {
        // SQL cannot bind a column name, so it is spliced into the text, while the list and the
        // group are bound.
        ASSERT_TRUE(db->exec(QStringLiteral("UPDATE GLVchGroup SET %1 = ? WHERE FGroup = ?").arg(c.column),
                             {QString::fromUtf8(c.list), "记"})
                        .ok());
    }
    setPref("FSymmetry", c.symmetry);
    VoucherHeader h = header("记", 5);
    std::vector<VoucherEntry> e;
    for (const char* line : c.entries) {
        // "1001:D" splits into account 1001 and side D and gives debit 1, credit 0. The side "0"
        // matches neither comparison, so both amounts stay zero.
        const QStringList fields = QString::fromUtf8(line).split(':');
        const Money one = yuan(1);
        e.push_back(entry(fields[0], fields[1] == "D" ? one : Money(), fields[1] == "C" ? one : Money()));
    }
    const QString want = QString::fromUtf8(c.message);
    // With true as the last argument the text is left in PendingMessage; with false, as below, it
    // is prompted. The verdict must be the same.
    EXPECT_EQ(CheckVoucherGroupRules(*db, h, e, true), want.isEmpty());
    EXPECT_EQ(PendingMessage, want);
    // Drops earlier prompts, so the joined text below comes from the second call alone; a second
    // violation would show up after a "|".
    ui.clearRecords();
    EXPECT_EQ(CheckVoucherGroupRules(*db, h, e, false), want.isEmpty());
    EXPECT_EQ(ui.prompts().join("|"), want);
}

// A list covers the accounts below its codes: 100201 falls into 1001-1002, and 5501 into 55. The
// message then names the entry's account beside the list. For symmetry an entry without a debit
// amount counts as credit, so 1001:D with 1002:0 passes, while 1001:C with 1002:0 has no debit
// side. With no entries the debit side is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Table, GroupRules,
    testing::Values(
        RuleCase{"no_rules_no_entries", "", "", false, {}, ""},
        RuleCase{"debit_must_on_credit_side", "FDRange", "1001", false, {"1001:C", "1002:D"},
                 "凭证(记-5) 不符合\r\n借方必有(1001)的限制"},
        RuleCase{"credit_must", "FCRange", "1002", false, {"1001:C", "1002:D"},
                 "凭证(记-5) 不符合\r\n贷方必有(1002)的限制"},
        RuleCase{"either_must_sees_zero_entries", "FDCRange", "5501", false, {"1001:D", "5501:0"}, ""},
        RuleCase{"either_must_missing", "FDCRange", "5501", false, {"1001:D", "1002:C"},
                 "凭证(记-5) 不符合\r\n借或贷必有(5501)的限制"},
        RuleCase{"debit_must_not_names_account", "FNDRange", "1001-1002", false, {"100201:D", "5501:C"},
                 "凭证(记-5) 包括科目(100201)\r\n不符合 借方必无(1001-1002)的限制"},
        RuleCase{"credit_must_not", "FNCRange", "5501", false, {"1001:D", "5501:C"},
                 "凭证(记-5) 包括科目(5501)\r\n不符合 贷方必无(5501)的限制"},
        RuleCase{"neither_must", "FNDCRange", "55", false, {"1001:D", "5501:C"},
                 "凭证(记-5) 包括科目(5501)\r\n不符合 借和贷必无(55)的限制"},
        RuleCase{"no_credit_side", "", "", true, {"1001:D", "1002:D"}, "凭证(记-5)无贷方"},
        RuleCase{"zero_debit_counts_as_credit", "", "", true, {"1001:D", "1002:0"}, ""},
        RuleCase{"no_debit_side", "", "", true, {"1001:C", "1002:0"}, "凭证(记-5)无借方"},
        RuleCase{"symmetry_no_entries", "", "", true, {}, "凭证(记-5)无借方"}),
    [](const auto& info) { return std::string(info.param.name); });

// A suite of its own, because googletest runs TEST_P on GroupRules only with a parameter.
class RuleChecks : public test::VoucherStoreFixture {};

TEST_F(RuleChecks, RulesRunInFixedOrderAndUnknownGroupsPass) {
    // The voucher below breaks both ranges: 1001 is not debited, and 5501 appears on the credit
    // side.
    ASSERT_TRUE(db->exec("UPDATE GLVchGroup SET FNDCRange = '5501', FDRange = '1001' WHERE FGroup = ?", {"记"}).ok());
    VoucherHeader h = header("记", 5);
    std::vector<VoucherEntry> e = {entry("1002", yuan(1), {}), entry("5501", {}, yuan(1))};
    EXPECT_FALSE(CheckVoucherGroupRules(*db, h, e, true));
    EXPECT_EQ(PendingMessage, "凭证(记-5) 不符合\r\n借方必有(1001)的限制");  // rule 1 before rule 6
    // A group without a row has no rules, and symmetry is skipped too: the empty entry list would
    // fail under 记.
    h.FGroup = "无此字";
    setPref("FSymmetry", true);
    std::vector<VoucherEntry> none;
    EXPECT_TRUE(CheckVoucherGroupRules(*db, h, none, true));
    // Off-balance vouchers need no sides.
    h.FGroup = "记";
    // With the ranges gone, FSymmetry, still on, is the one rule that could refuse the debit-only
    // voucher.
    ASSERT_TRUE(db->exec("UPDATE GLVchGroup SET FNDCRange = NULL, FDRange = NULL").ok());
    // A global read by the check. It has to be reset below, or later tests in the process would
    // run without the symmetry rule; an ASSERT placed in between could skip that reset.
    OffBalanceVoucher = true;
    EXPECT_TRUE(CheckVoucherGroupRules(*db, h, {entry("1001", yuan(1), {})}, true));
    OffBalanceVoucher = false;
}

TEST_F(RuleChecks, CounterAccountsEveryPairBothPasses) {
    struct Pair {
        const char* name;
        const char* valid;
        const char* invalid;
        const char* debit;
        const char* credit;
        const char* message;
    };
    // The restriction row belongs to account 1002. In the first case 1002 is debited against 1001,
    // which is outside the allowed 5501. The message names the counter-account first and the row's
    // account second.
    const Pair cases[] = {
        {"not_allowed", "5501", "", "1002", "1001", "科目1001不在1002的合法对方科目范围(5501)之内"},
        {"forbidden", "", "1001", "1002", "1001", "科目1001在1002的非法对方科目范围(1001)之内"},
        {"forbidden_other_passes", "", "1001", "1002", "5501", ""},
        // The credit-side pass applies the row to 1002 and finds 5501 allowed.
        {"credit_pass_allowed", "5501", "", "5501", "1002", ""},
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves one restriction row per case, since the cases share a database.
        ASSERT_TRUE(db->exec("DELETE FROM GLAcctCheck").ok());
        ASSERT_TRUE(db->exec("INSERT INTO GLAcctCheck (FAcct, FValid, FInValid) VALUES ('1002', ?, ?)",
                             {QString::fromUtf8(c.valid), QString::fromUtf8(c.invalid)})
                        .ok());
        VoucherHeader h = header("记", 5);
        std::vector<VoucherEntry> e = {entry(c.debit, yuan(1), {}), entry(c.credit, {}, yuan(1))};
        EXPECT_EQ(CheckCounterAccounts(*db, h, e, true), !*c.message);
        // A passing case after a failing one expects empty text, so the check must clear what the
        // previous call left.
        EXPECT_EQ(PendingMessage, QString::fromUtf8(c.message));
    }
    // Two debits and two credits: the first failing pair of the debit pass.
    ASSERT_TRUE(db->exec("DELETE FROM GLAcctCheck").ok());
    ASSERT_TRUE(db->exec("INSERT INTO GLAcctCheck (FAcct, FValid, FInValid) VALUES ('1001-1002', '5501', '')").ok());
    VoucherHeader h = header("记", 5);
    // Debit 5501 has no row. Debit 1002 accepts credit 5501 and then fails on credit 1001. The
    // credit pass would meet the same pair from 1001's side, with the two accounts swapped in the
    // message.
    std::vector<VoucherEntry> e = {entry("5501", yuan(1), {}), entry("1002", yuan(1), {}),
                                   entry("5501", {}, yuan(1)), entry("1001", {}, yuan(1))};
    EXPECT_FALSE(CheckCounterAccounts(*db, h, e, true));
    EXPECT_EQ(PendingMessage, "科目1001不在1002的合法对方科目范围(5501)之内");
    // Without restriction rows the same four entries pass.
    ASSERT_TRUE(db->exec("DELETE FROM GLAcctCheck").ok());
    EXPECT_TRUE(CheckCounterAccounts(*db, h, e, true));
}

TEST_F(RuleChecks, SaveRefusesByTheRulesAndStoredVariantsAgree) {
    ASSERT_TRUE(db->exec("INSERT INTO GLAcctCheck (FAcct, FValid, FInValid) VALUES ('1002', '5501', '')").ok());
    // The save consults the counter-account table under this preference; switched off below, the
    // same voucher is stored.
    setPref("FCheckAcctInVoucher", true);
    VoucherHeader h = header("记", 5);
    std::vector<VoucherEntry> e = {entry("1002", yuan(1), {}), entry("1001", {}, yuan(1))};
    EXPECT_EQ(save(VoucherMode::New, h, e), -1);
    EXPECT_EQ(ui.prompts().join("|"), "科目1001不在1002的合法对方科目范围(5501)之内");
    EXPECT_EQ(count("SELECT count(*) FROM GLVch"), 0);
    setPref("FCheckAcctInVoucher", false);
    ASSERT_EQ(save(VoucherMode::New, h, e), 0);
    // Reads the voucher back by period, group and number. The number comes from h, because the
    // save may have replaced the 5.
    EXPECT_FALSE(CheckStoredVoucherCounterAccounts(*db, 1, "记", h.FNum, true));
    EXPECT_EQ(PendingMessage, "科目1001不在1002的合法对方科目范围(5501)之内");
    // Set after the save, so the stored voucher breaks a rule that did not exist when it was
    // written.
    ASSERT_TRUE(db->exec("UPDATE GLVchGroup SET FNDRange = '1002' WHERE FGroup = ?", {"记"}).ok());
    EXPECT_FALSE(CheckStoredVoucherGroupRules(*db, 1, "记", h.FNum, true));
    EXPECT_EQ(PendingMessage, QStringLiteral("凭证(记-%1) 包括科目(1002)\r\n不符合 借方必无(1002)的限制").arg(h.FNum));
}

TEST(AccountCharacters, FullWidthCodeNamesItsEntry) {
    std::vector<VoucherEntry> e(3);
    e[0].FAcctID = "1001";
    e[1].FAcctID = "1002";
    // The middle zero is the full-width character. The entry has index 2, and the prompt counts
    // from 1, hence entry 3.
    e[2].FAcctID = QStringLiteral("10０1");
    // Declared before the object that refers to it, so it is destroyed after it.
    test::ScriptedUi ui;
    test::ScopedUi scoped(ui);
    EXPECT_FALSE(CheckEntryAccountCharacters(e));
    EXPECT_EQ(ui.prompts().join("|"), "第3条凭证分录含有汉字或全角类等非法字符，请改正。");
    // Without the offending entry the plain ASCII codes pass.
    e.pop_back();
    EXPECT_TRUE(CheckEntryAccountCharacters(e));
}

}  // namespace
}  // namespace qb::voucher
