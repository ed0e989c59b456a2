/*
 * Checks how account codes split into levels, how the chart turns a code into names and detail
 * status, which special account a code falls under, and how group control flags are read. Level
 * and parent depend on the code lengths in the shared session, so CodeLevels sets them for each
 * test and Chart builds its accounts on top of that. The special account and flag tests make a
 * data set of their own and leave the session alone. Missing accounts, items, tables and columns
 * are expected to give an empty, zero or false answer rather than an error.
 */
#include "db/account_codes.h"
#include "db/group_flags.h"

#include "common/app_session.h"
#include "tests/db/calendar_fixture_sets.h"

#include <gtest/gtest.h>

namespace qb::db {
namespace {

using qb::test::AddAccount;
using qb::test::AddClass;
using qb::test::AddItem;
using qb::test::Exec;
using qb::test::MakeFixtureSet;

// Code levels 3/5/7 for the life of a test; the session is put back after.
class CodeLevels : public testing::Test {
protected:
    // The session is copied before the two writes; copied later, TearDown would put the test's own
    // levels back.
    void SetUp() override {
        saved = common::CurrentSession;
        common::CurrentSession.codeLevels = 3;
        // The lengths are cumulative: 10101 is 101 plus two more characters. Entries past the
        // third level are zero.
        common::CurrentSession.codeLengths = {3, 5, 7, 0, 0, 0};
    }
    void TearDown() override { common::CurrentSession = saved; }
    common::AppSession saved;
};

// A code has a level only if its length is exactly 3, 5 or 7. The four characters of 1010 match
// none, so its level is 0 and its parent empty, not 101.
TEST_F(CodeLevels, LevelAndParentFollowTheCumulativeLengths) {
    EXPECT_EQ(ParentAccountCode("10101"), "101");
    EXPECT_EQ(ParentAccountCode("1010101"), "10101");
    EXPECT_EQ(ParentAccountCode("101"), "");
    EXPECT_EQ(ParentAccountCode("1010"), "");
    EXPECT_EQ(ParentAccountCode(""), "");
    EXPECT_EQ(AccountLevelOfCode("101"), 1);
    EXPECT_EQ(AccountLevelOfCode("1010101"), 3);
    EXPECT_EQ(AccountLevelOfCode("1010"), 0);
    EXPECT_EQ(AccountLevelOfCode("101010101"), 0);  // longer than the last level
}

// An account counts as under itself, while an empty or blank prefix covers nothing, although every
// string begins with the empty one.
TEST(AccountCodes, UnderTestIsAPlainCaseSensitivePrefix) {
    EXPECT_TRUE(IsUnderAccount("10101", "101"));
    EXPECT_TRUE(IsUnderAccount("101", "101"));
    EXPECT_FALSE(IsUnderAccount("101", ""));
    EXPECT_FALSE(IsUnderAccount("101", "   "));
    // Fails on letter case alone, since a101 does begin with a1.
    EXPECT_FALSE(IsUnderAccount("a101", "A1"));
    EXPECT_FALSE(IsUnderAccount("1101", "101"));
}

// Adds a small chart, one class and one item to the code levels; the base SetUp must run first,
// because the parent of a code is found from those lengths.
class Chart : public CodeLevels {
protected:
    void SetUp() override {
        CodeLevels::SetUp();
        db = MakeFixtureSet();
        ASSERT_TRUE(db);
        AddAccount(*db, "101", QStringLiteral("现金"));
        AddAccount(*db, "102", QStringLiteral("银行存款"));
        AddAccount(*db, "10201", QStringLiteral("工商银行"));
        AddAccount(*db, "1020101", QStringLiteral("人民币户"));
        AddAccount(*db, "113", QStringLiteral("应收账款"), QString(), true);
        AddAccount(*db, "11301", QStringLiteral("甲公司"));  // parent missing below: see test
        // Neither 999 nor 99901 is added, so the path of this account has two gaps.
        AddAccount(*db, "9990101", QStringLiteral("孤儿"));
        // The blanks around the class name must not reach the full name, which shows it as (客户).
        AddClass(*db, 1, QStringLiteral(" 客户 "));
        AddItem(*db, 1, "C01", QStringLiteral("北方公司"));
    }
    std::unique_ptr<Db> db;
};

// In code order 102 is followed by 10201, which begins with it, so 102 is no detail account; 101
// is followed by 102 and is one.
TEST_F(Chart, DetailAccountsHaveNothingBeneathThemInKeyOrder) {
    EXPECT_TRUE(IsDetailAccount(*db, "101"));
    EXPECT_FALSE(IsDetailAccount(*db, "102"));
    EXPECT_FALSE(IsDetailAccount(*db, "10201"));
    EXPECT_TRUE(IsDetailAccount(*db, "1020101"));
    EXPECT_TRUE(IsDetailAccount(*db, "9990101"));  // last code of the chart
    EXPECT_FALSE(IsDetailAccount(*db, "9990102"));  // missing
    EXPECT_FALSE(IsDetailAccount(*db, ""));
}

TEST_F(Chart, NamePathWalksUpAndMarksMissingLevels) {
    EXPECT_EQ(AccountNamePath(*db, "1020101"), QStringLiteral("银行存款 - 工商银行 - 人民币户"));
    EXPECT_EQ(AccountNamePath(*db, "101"), QStringLiteral("现金"));
    EXPECT_EQ(AccountNamePath(*db, "9990101"), QStringLiteral("? - ? - 孤儿"));
    // An account that is itself missing gives an empty path, unlike a missing parent, which gives
    // a question mark.
    EXPECT_EQ(AccountNamePath(*db, "404"), "");
}

TEST_F(Chart, FullNameAddsTheItemPartUnlessTheAccountHasSeveralClasses) {
    EXPECT_EQ(AccountFullName(*db, "11301", 1, "C01", false, false),
              QStringLiteral("应收账款 - 甲公司 - (客户)北方公司"));
    // Class 0 means no item part, even with an item code given.
    EXPECT_EQ(AccountFullName(*db, "11301", 0, "C01", false, false),
              QStringLiteral("应收账款 - 甲公司"));
    // The last argument drops the account path but keeps the separator, so the result begins with
    // it.
    EXPECT_EQ(AccountFullName(*db, "11301", 1, "C01", true, true),
              QStringLiteral(" - (客户)北方公司"));
    // A missing item leaves the class; a missing class leaves the item.
    EXPECT_EQ(AccountFullName(*db, "101", 1, "C99", false, false),
              QStringLiteral("现金 - (客户)"));
    // Chart adds only class 1; with class 7 the account name stands alone.
    EXPECT_EQ(AccountFullName(*db, "101", 7, "C01", false, false), QStringLiteral("现金"));
    // 113 carries several classes: the item part only when forced.
    EXPECT_EQ(AccountFullName(*db, "113", 1, "C01", false, false), QStringLiteral("应收账款"));
    EXPECT_EQ(AccountFullName(*db, "113", 1, "C01", true, false),
              QStringLiteral("应收账款 - (客户)北方公司"));
    EXPECT_EQ(AccountFullName(*db, "404", 1, "C01", true, false), "");
}

TEST_F(Chart, MultiClassAccountIsMinusOneOrZero) {
    EXPECT_EQ(IsMultiClassAccount(*db, "113"), -1);
    EXPECT_EQ(IsMultiClassAccount(*db, "101"), 0);
    EXPECT_EQ(IsMultiClassAccount(*db, "404"), 0);
    // A null flag reads as 0, the same as a missing account.
    Exec(*db, QStringLiteral("UPDATE GLAcct SET FMutiCls = NULL WHERE FAcctID = '113'"));
    EXPECT_EQ(IsMultiClassAccount(*db, "113"), 0);
}

struct SpecialCase {
    const char* name;
    const char* code;
    int first, last;
    bool smallRegime;
    int want;
};
// Lets GoogleTest print a failing case by its name instead of as raw bytes.
void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

class SpecialAccounts : public testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialAccounts, IndexOfTheSpecialAccountTheCodeBelongsTo) {
    auto db = MakeFixtureSet();
    ASSERT_TRUE(db);
    // FAPAc holds only blanks, a prefix that IsUnderAccount lets nothing fall under.
    Exec(*db, QStringLiteral("UPDATE GLPref SET FCashAc = '101', FBankAc = '102', "
                             "FAssetAc = '161', FDeprAc = '165', FARAc = '113', "
                             "FAPAc = '  ', FEarnAc = '313'"));
    const SpecialCase& c = GetParam();
    EXPECT_EQ(SpecialAccountIndex(*db, c.code, c.first, c.last, c.smallRegime), c.want);
}

// Each case gives a code, the range of indexes asked, the regime and the expected index, 0 for
// none. Code 101 has index 20, so the range 22 to 30 misses it, while 0 to -1 finds 101001. Code
// 161 gives 22 only in the small regime. The names become part of the test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Regimes, SpecialAccounts,
    testing::Values(SpecialCase{"cash_below_its_code", "101001", 0, -1, false, 20},
                    SpecialCase{"asset_excluded_outside_small_regime", "161", 22, 23, false, 0},
                    SpecialCase{"asset_counts_in_small_regime", "161", 22, 23, true, 22},
                    SpecialCase{"receivable_excluded_in_both", "11301", 0, -1, true, 0},
                    SpecialCase{"profit_is_never_excluded", "31301", -1, -1, false, 30},
                    SpecialCase{"letter_case_is_ignored", "313AB", 30, 30, false, 30},
                    SpecialCase{"outside_the_range_asked", "101", 22, 30, true, 0},
                    SpecialCase{"no_special_account", "501", 0, -1, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GroupControlFlags, ReadTheLastRowAndFalseForAnythingMissing) {
    auto db = MakeFixtureSet();
    ASSERT_TRUE(db);
    for (int i = 0; i <= 9; ++i) EXPECT_FALSE(GetControlFlag(*db, i)) << "no table, index " << i;

    Exec(*db, QStringLiteral("CREATE TABLE Q_Control (CheckBeforePost YESNO, "
                             "ExplanationEachEntry YESNO, VoucherSettleType YESNO, "
                             "ClosePnl YESNO, StopAllCheck YESNO, IsForbidUNpost YESNO, "
                             "IsForbidUnSettle YESNO)"));
    EXPECT_FALSE(GetControlFlag(*db, kFlagForbidUnpost));  // empty table
    Exec(*db, QStringLiteral("INSERT INTO Q_Control VALUES (0, 0, 0, 0, 0, 0, 0)"));
    // Differs from the all-zero row before it, so the true answers below can only come from this
    // later row.
    Exec(*db, QStringLiteral("INSERT INTO Q_Control VALUES (1, 0, NULL, 0, 1, 1, 0)"));
    EXPECT_TRUE(GetControlFlag(*db, kFlagCheckBeforePost));
    EXPECT_TRUE(GetControlFlag(*db, kFlagForbidUnpost));
    EXPECT_TRUE(GetControlFlag(*db, kFlagStopAllCheck));
    EXPECT_FALSE(GetControlFlag(*db, kFlagVoucherSettleType));  // null
    EXPECT_FALSE(GetControlFlag(*db, kFlagUseModel));           // missing column
    EXPECT_FALSE(GetControlFlag(*db, 0));
    EXPECT_FALSE(GetControlFlag(*db, 9));
    // The flag alone restricts nothing while the template is not in use.
    EXPECT_FALSE(GroupControlApplies(*db, kFlagForbidUnpost));
    // The column is added only now, so the check above ran without it and counted the template as
    // not in use.
    Exec(*db, QStringLiteral("ALTER TABLE Q_Control ADD COLUMN FIsUseModel YESNO"));
    Exec(*db, QStringLiteral("UPDATE Q_Control SET FIsUseModel = 1"));
    EXPECT_TRUE(GroupControlApplies(*db, kFlagForbidUnpost));
    // With the template in use the flag itself still decides: ClosePnl is 0 in the last row.
    EXPECT_FALSE(GroupControlApplies(*db, kFlagClosePnl));
}

}  // namespace
}  // namespace qb::db
