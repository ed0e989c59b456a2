// The condition builder: display text, bound form, reading rules, checks.
#include "basedata/condition_builder.h"

#include "common/app_session.h"

#include <gtest/gtest.h>

namespace qb::conditions {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Positions in the wizard's list.
constexpr int kNone = 0, kDate = 1, kGroup = 2, kNum = 3, kPreparer = 4;

// kNone to kPreparer are indexes into this list, so a field inserted before 发票-like entries or
// moved would make the rows below name other columns without a compile error.
const std::vector<QueryField> fields = VoucherWizardFields(false);

// One table row: the conditions, the text shown to the user, the SQL with placeholders, and how
// many values that SQL binds. The count should match the question marks in `bound`.
struct TextCase {
    const char* name;
    // Each condition gives field index, operator, typed value and joint. A joint of true puts OR
    // before the row, as in or_joint_and_null.
    std::vector<FilterCondition> rows;
    const char* text;
    const char* bound;
    int params;
};

class BuilderText : public testing::TestWithParam<TextCase> {};

TEST_P(BuilderText, DisplayAndBoundForms) {
    const TextCase& c = GetParam();
    // The date order is global session state that the check test also changes, so each case sets
    // it instead of inheriting it.
    common::CurrentSession.dateOrder = 3;
    EXPECT_EQ(ConditionText(fields, c.rows), u(c.text));
    const basedata::BoundSql b = BoundConditionSql(fields, c.rows);
    EXPECT_EQ(b.sql, u(c.bound));
    EXPECT_EQ(int(b.params.size()), c.params);
}

// Both forms are compared character by character, so the double blanks in the expected strings
// count. The lambda turns `name` into the test's suffix, which gtest limits to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, BuilderText,
    testing::Values(
        TextCase{"no_row", {}, "", "", 0},
        TextCase{"not_equal_group", {{kGroup, NotEqual, u("记"), false}},
                 " And ( (FGroup <>  '记'  Or isnull(FGroup))  ) ", " And ( (FGroup <> ? OR FGroup IS NULL)  ) ", 1},
        // A blank first row adds nothing; " And ( " opens with row 1.
        TextCase{"blank_first_row",
                 {{kPreparer, Equal, u("  "), false}, {kNum, Greater, u("5"), false}},
                 " And ( FNum >  5  ) ", " And ( FNum > ?  ) ", 1},
        // Rows below the first "(无)" are not read.
        TextCase{"stops_at_none",
                 {{kNum, Equal, u("1"), false}, {kNone, Equal, {}, false}, {kNum, Equal, u("2"), true}},
                 " And (  FNum =  1  ) ", " And ( FNum = ?  ) ", 1},
        TextCase{"or_joint_and_null",
                 {{kNum, Equal, u("1"), false}, {kPreparer, IsNull, u("x"), true}},
                 " And (  FNum =  1  OR  isnull(FPreparer)  ) ", " And ( FNum = ?  OR FPreparer IS NULL  ) ", 1},
        TextCase{"date_iso_bound", {{kDate, GreaterOrEqual, u("2024-01-31"), false}},
                 " And ( FDate >=  #01/31/2024#  ) ", " And ( FDate >= ?  ) ", 1},
        // "1,500" is no number: the row adds nothing (the check refuses it first).
        TextCase{"comma_number", {{kNum, Equal, u("1,500"), false}}, "", "", 0},
        TextCase{"contains", {{kPreparer, Contains, u("5%_"), false}},
                 " And ( FPreparer Like  '*5%_*'   ) ", " And ( FPreparer LIKE ? ESCAPE '\\'  ) ", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// For Contains, the wildcards the user typed are escaped and the value is then wrapped in its own:
// 5%_' becomes %5\%\_'%. The quote stays single because the value is bound and not written into
// the SQL. The date 2024/1/5 is padded to 2024-01-05.
TEST(Builder, ValuesAreBoundEscapedAndIso) {
    auto b = BoundConditionSql(fields, {{kPreparer, Contains, u("5%_'"), false}, {kDate, Equal, u("2024/1/5"), false}});
    ASSERT_EQ(b.params.size(), 2u);
    EXPECT_EQ(b.params[0].toText(), u("%5\\%\\_'%"));
    EXPECT_EQ(b.params[1].toText(), u("2024-01-05"));
    // A quote alone proves nothing here, since the ESCAPE clause carries quotes of its own; only a
    // quote together with the typed 5% would fail.
    EXPECT_FALSE(b.sql.contains(QLatin1Char('\'')) && b.sql.contains(u("5%")));
}

// FirstInvalidRow returns the zero-based index of the first bad row, or -1 when every row can be
// read. Under order 1 the day comes first, so 31/02/2024 has the right shape but names no day of
// February. An IsNull row passes with an empty value even on a number field.
TEST(Builder, CheckRefusesUnreadableNumbersAndDates) {
    QString message;
    common::CurrentSession.dateOrder = 1;
    EXPECT_EQ(FirstInvalidRow(fields, {{kNum, Equal, u("1,500"), false}}, &message), 0);
    EXPECT_EQ(message, u("请输入一个数值。"));
    EXPECT_EQ(FirstInvalidRow(fields, {{kNum, Equal, u("2"), false}, {kDate, Less, u("31/02/2024"), false}}, &message),
              1);
    EXPECT_EQ(message, u("请输入一个正确的日期(日/月/年)。"));
    EXPECT_EQ(FirstInvalidRow(fields, {{kDate, Less, u("31/01/2024"), false}, {kNum, IsNull, {}, false}}, &message), -1);
    common::CurrentSession.dateOrder = 3;
    // Despite its name the reader accepts a fraction, a sign and surrounding blanks; text that is
    // no number gives an empty result, not zero.
    EXPECT_EQ(ReadWholeNumber(u(" -1.5 ")), -1.5);
    EXPECT_FALSE(ReadWholeNumber(u("1.2.3")));
}

}  // namespace
}  // namespace qb::conditions
