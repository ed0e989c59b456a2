/*
 * Checks the options kept one to a row in GLOptions: GetOption and SetOption find a row by name in
 * the current account set, and the row's ValType decides which value column is read or written.
 * AddOption and RegisterDefaultOptions work on the Db they are handed and leave an option that is
 * already stored as it is. The fixture provides a set with the defaults registered, makes it
 * current and collects message boxes in ui, so a silent failure can be told from a reported one. A
 * test that clears the current set must put it back before it reads options again.
 */
#include "db/gloptions.h"

#include "db/current_db.h"
#include "tests/db/core_fixture.h"

#include <gtest/gtest.h>
#include <ostream>
#include <set>

namespace qb::db {
namespace {

using qb::test::CoreDbTest;
using qb::test::Exec;
using qb::test::RowCount;
using qb::test::Scalar;

// Table and list are compared by size first, and the list's own size is fixed at 60, so adding or
// removing an option means changing this number too.
TEST_F(CoreDbTest, RegisteredOptionsCarryTheirDefaults) {
    EXPECT_EQ(RowCount(db(), "GLOptions"), std::int64_t(DefaultOptions().size()));
    EXPECT_EQ(DefaultOptions().size(), 60u);
    std::set<QString> names;
    for (const OptionDef& def : DefaultOptions()) {
        SCOPED_TRACE(def.name);
        // Upper case, because lookups ignore letter case: two names differing in case alone would
        // compete for one row.
        EXPECT_TRUE(names.insert(QString::fromLatin1(def.name).toUpper()).second) << "registered twice";
        EXPECT_EQ(GetOption(QString::fromLatin1(def.name)), def.defaultValue());
        EXPECT_EQ(Scalar(db(), "SELECT ValType FROM GLOptions WHERE OptionName = ?", {def.name}),
                  Value(def.type));
    }
    // Literal values, since the loop above compares the table with the list and would agree even
    // if a default in the list were wrong.
    EXPECT_EQ(GetOption("GL_ShowVchBottom"), Value(true));
    EXPECT_EQ(GetOption("GL_QtyNum"), Value(2));
    EXPECT_EQ(GetOption("MCLdgParam"), Value("111101"));
    EXPECT_EQ(GetOption("SYS_KeyLock"), Value(0));
    EXPECT_EQ(Scalar(db(), "SELECT Describe FROM GLOptions WHERE OptionName = 'GL_AutoPost'"),
              Value("凭证保存后立即过账"));
    // An option registered without a description stores NULL, not empty text.
    EXPECT_TRUE(Scalar(db(), "SELECT Describe FROM GLOptions WHERE OptionName = 'FA_UseDevalue'").isNull());
    // Only the column of the row's own type holds a value.
    EXPECT_EQ(Scalar(db(), "SELECT count(*) FROM GLOptions WHERE (LongNumVal IS NOT NULL) + (DoubleVal IS NOT NULL)"
                           " + (YesNoVal IS NOT NULL) + (CurrencyVal IS NOT NULL) + (DateTimeVal IS NOT NULL)"
                           " + (TextVal IS NOT NULL) <> 1"),
              Value(0));
}

TEST_F(CoreDbTest, GetOptionFindsANameInAnyLetterCase) {
    EXPECT_EQ(GetOption("gl_qtynum"), Value(2));
    EXPECT_EQ(GetOption("GL_TABLEOUTSIDE"), Value(false));
}

// Takes away one thing at a time, the name, the value column, the table and then the set, so each
// cause is tried by itself. Every case gives an empty Value and no message.
TEST_F(CoreDbTest, GetOptionIsEmptyWhenThereIsNoOption) {
    EXPECT_TRUE(GetOption("").isEmpty());
    EXPECT_TRUE(GetOption("GL_NoSuchOption").isEmpty());
    // An older layout without the value column of the option's type.
    ASSERT_TRUE(db().dropColumn("GLOptions", "TextVal").ok());
    EXPECT_TRUE(GetOption("MCLdgParam").isEmpty());
    Exec(db(), "DROP TABLE GLOptions");
    EXPECT_TRUE(GetOption("GL_QtyNum").isEmpty());
    SetCurrentDb(nullptr);
    EXPECT_TRUE(GetOption("GL_QtyNum").isEmpty());
    EXPECT_TRUE(ui.boxes().empty());
}

// Code 7 lies outside the types 1 to 6. The row is found, so the read is null rather than empty
// and SetOption reports success, yet the stored 5 stays because no column belongs to the type.
TEST_F(CoreDbTest, UnknownTypeCodeReadsNullAndIsNeverWritten) {
    Exec(db(), "INSERT INTO GLOptions (OptionName, ValType, LongNumVal) VALUES ('X_Odd', 7, 5)");
    EXPECT_TRUE(GetOption("X_Odd").isNull());
    EXPECT_TRUE(SetOption("X_Odd", 9));
    EXPECT_EQ(Scalar(db(), "SELECT LongNumVal FROM GLOptions WHERE OptionName = 'X_Odd'"), Value(5));
    EXPECT_TRUE(ui.boxes().empty());
}

// One write and the value expected back, which has the type of the column, not of the input: the
// text "17" written to a type 1 option returns as the number 17.
struct RoundTrip {
    const char* name;
    int type;
    Value written;
    Value readBack;
};
std::ostream& operator<<(std::ostream& os, const RoundTrip& c) { return os << c.name; }

class SetOptionTypes : public CoreDbTest, public testing::WithParamInterface<RoundTrip> {};

TEST_P(SetOptionTypes, StoresInTheColumnOfTheType) {
    const RoundTrip& c = GetParam();
    // Added as T_Option but written as t_option, so the write has to find the row without regard
    // to case.
    AddOption(db(), "T_Option", c.type, Value(), "test");
    EXPECT_TRUE(SetOption("t_option", c.written));
    EXPECT_EQ(GetOption("T_Option"), c.readBack);
    EXPECT_TRUE(ui.boxes().empty());
}

// Raw money counts ten-thousandths: "12.3456" becomes 123456. Text of 255 characters is the
// longest accepted; the refusal test below uses 256.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetOptionTypes,
    testing::Values(RoundTrip{"long", 1, 42, 42},
                    RoundTrip{"long_from_text", 1, "17", 17},
                    RoundTrip{"double", 2, 2.5, 2.5},
                    RoundTrip{"yes_no", 3, true, true},
                    RoundTrip{"yes_no_from_number", 3, 0, false},
                    RoundTrip{"currency_exact", 4, Money::fromRaw(123456789), Money::fromRaw(123456789)},
                    RoundTrip{"currency_from_text", 4, "12.3456", Money::fromRaw(123456)},
                    RoundTrip{"date_time", 5, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)),
                              QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))},
                    RoundTrip{"text", 6, "甲乙丙", "甲乙丙"},
                    RoundTrip{"text_at_full_width", 6, QString(255, u'x'), QString(255, u'x')},
                    RoundTrip{"null", 1, Value::null(), Value::null()}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing name is answered with false alone. The message is kept for writes that fail on the
// value or the set, as in the next test.
TEST_F(CoreDbTest, SetOptionOfAMissingOptionIsFalseWithoutAMessage) {
    EXPECT_FALSE(SetOption("GL_NoSuchOption", 1));
    EXPECT_FALSE(SetOption("", 1));
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(CoreDbTest, SetOptionReportsAValueTheColumnRefuses) {
    EXPECT_FALSE(SetOption("GL_QtyNum", "abc"));
    EXPECT_FALSE(SetOption("GL_MtlObjSortInAcctName", QString(256, u'x')));
    SetCurrentDb(nullptr);
    EXPECT_FALSE(SetOption("GL_QtyNum", 3));  // no open account set
    ASSERT_EQ(ui.boxes().size(), 3u);
    for (const auto& box : ui.boxes()) EXPECT_EQ(box.prompt, QString::fromUtf8(kSetOptionErrorText));
    // Without a current set the reads below would be empty. They show that the refused writes left
    // the defaults 2 and "1234" in place.
    SetCurrentDb(&db());
    EXPECT_EQ(GetOption("GL_QtyNum"), Value(2));
    EXPECT_EQ(GetOption("GL_MtlObjSortInAcctName"), Value("1234"));
}

TEST_F(CoreDbTest, AddOptionNeverOverwritesAStoredOption) {
    ASSERT_TRUE(SetOption("GL_QtyNum", 4));
    AddOption(db(), "GL_QtyNum", 1, 2, "other");
    // Other case and other type: a case-sensitive check for an existing name would add a second
    // row here, which the NOCASE count would find.
    AddOption(db(), "gl_qtynum", 6, "2", "other");
    EXPECT_EQ(GetOption("GL_QtyNum"), Value(4));
    EXPECT_EQ(Scalar(db(), "SELECT count(*) FROM GLOptions WHERE OptionName = 'GL_QtyNum' COLLATE NOCASE"), Value(1));
    EXPECT_EQ(Scalar(db(), "SELECT Describe FROM GLOptions WHERE OptionName = 'GL_QtyNum'"),
              Value("显示数量小数点后的位数"));

    RegisterDefaultOptions(db());  // the upgrade's second run
    EXPECT_EQ(GetOption("GL_QtyNum"), Value(4));
}

// A default handed to AddOption and what GetOption then reads.
struct DefaultCase {
    const char* name;
    int type;
    Value defaultValue;
    Value stored;
};
std::ostream& operator<<(std::ostream& os, const DefaultCase& c) { return os << c.name; }

class AddOptionDefaults : public CoreDbTest, public testing::WithParamInterface<DefaultCase> {};

TEST_P(AddOptionDefaults, StoresWhatTheColumnCanHold) {
    const DefaultCase& c = GetParam();
    AddOption(db(), "T_New", c.type, c.defaultValue, "说明");
    // The row is added even when its default is refused: "abc" for type 1 leaves an option that
    // exists with a null value.
    EXPECT_EQ(RowCount(db(), "GLOptions"), std::int64_t(DefaultOptions().size()) + 1);
    EXPECT_EQ(GetOption("T_New"), c.stored);
}

// A missing or blank default becomes the zero of its type: 0, 0.0, false, no money or empty text.
// A date has no such zero and stays null; a plain date is stored as midnight of that day.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddOptionDefaults,
    testing::Values(DefaultCase{"null_long_is_zero", 1, Value::null(), 0},
                    DefaultCase{"blank_double_is_zero", 2, " ", 0.0},
                    DefaultCase{"null_yes_no_is_false", 3, Value::null(), false},
                    DefaultCase{"null_currency_is_zero", 4, Value(), Money()},
                    DefaultCase{"empty_date_stays_null", 5, "", Value::null()},
                    DefaultCase{"null_text_is_empty_text", 6, Value::null(), ""},
                    DefaultCase{"refused_default_leaves_null", 1, "abc", Value::null()},
                    DefaultCase{"given_date", 5, QDate(2006, 4, 18), QDateTime(QDate(2006, 4, 18), QTime(0, 0))}),
    [](const auto& info) { return std::string(info.param.name); });

// Option<T> joins a name to a C++ type. A missing option reads as a default T, here an empty
// QString, so get() alone can't tell it from stored empty text.
TEST_F(CoreDbTest, TypedOptionReadsAndWrites) {
    const Option<bool> autoPost{"GL_AutoPost"};
    const Option<int> qtyNum{"GL_QtyNum"};
    const Option<QString> missing{"GL_NoSuchOption"};
    EXPECT_FALSE(autoPost.get());
    EXPECT_TRUE(autoPost.set(true));
    EXPECT_TRUE(autoPost.get());
    EXPECT_EQ(qtyNum.get(), 2);
    EXPECT_EQ(missing.get(), QString());
}

}  // namespace
}  // namespace qb::db
