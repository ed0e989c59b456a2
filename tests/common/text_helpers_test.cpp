/*
 * Pins down the text helpers and the code range list with fixed inputs and results. Widths differ
 * by helper: ByteLen and WrapText count a Chinese character as two bytes, while PadToWidth counts
 * characters. The range list is used up step by step: begin stores the text, and each next takes
 * one range off until it returns false. BeginCodeRanges and NextCodeRange do the same on one list
 * shared between calls.
 */
#include "common/code_ranges.h"
#include "common/text_helpers.h"

#include <gtest/gtest.h>

namespace qb::common {
namespace {

TEST(TextHelpers, MeasuresAndPadsChineseText) {
    // Two bytes for each of the two Chinese characters and one for A: 2 + 2 + 1 = 5.
    EXPECT_EQ(ByteLen("凭证A"), 5);
    EXPECT_EQ(PadToWidth("凭证", 4), "凭证  ");  // characters, not bytes
    EXPECT_EQ(PadToWidth("凭证摘要说明", 4), "凭证摘要");
    EXPECT_EQ(PadToWidth("x", 0), "");
    EXPECT_TRUE(IsSingleByteText(""));
    EXPECT_TRUE(IsSingleByteText("AB-1 x~"));
    EXPECT_FALSE(IsSingleByteText("é"));  // a double-byte character in GBK
    EXPECT_FALSE(IsSingleByteText("A凭"));
}

TEST(TextHelpers, BlankValues) {
    EXPECT_TRUE(IsBlank(Value()));
    EXPECT_TRUE(IsBlank(Value::null()));
    EXPECT_TRUE(IsBlank(Value("  ")));
    EXPECT_FALSE(IsBlank(Value(0)));
    EXPECT_FALSE(IsBlank(Value(0.0)));
    EXPECT_FALSE(IsBlank(Value(" a ")));

    EXPECT_EQ(BlankToDefault(Value("  "), Value("就绪")), Value("就绪"));
    EXPECT_EQ(BlankToDefault(Value::null(), Value(5)), Value(5));
    EXPECT_EQ(BlankToDefault(Value(), Value(5)), Value());  // unset stays unset
    EXPECT_EQ(BlankToDefault(Value(0), Value(5)), Value(0));
}

TEST(TextHelpers, SqlLiteralsOfOurOwnTexts) {
    EXPECT_EQ(SqlQuote("O'Neil"), "'O''Neil'");
    EXPECT_EQ(SqlQuote(""), "''");
    EXPECT_EQ(EscapeSqlQuotes("'"), "''");
    // Quotes that are already doubled are doubled again, two becoming four, so a text must go
    // through this once only.
    EXPECT_EQ(EscapeSqlQuotes("a''b"), "a''''b");
}

TEST(TextHelpers, CountOccurrencesIgnoresCaseAndOverlaps) {
    EXPECT_EQ(CountOccurrences("a|b|c|", "|"), 3);
    EXPECT_EQ(CountOccurrences("anything", ""), 0);
    // The search goes on behind each match: "aa" is found at 0 and 2, not at 1.
    EXPECT_EQ(CountOccurrences("aaaa", "aa"), 2);
    EXPECT_EQ(CountOccurrences("Select x FROM t from u", "from"), 2);
    EXPECT_EQ(CountOccurrences("", "x"), 0);
}

TEST(TextHelpers, SplitAtColonAndCutAtNul) {
    QString left, right;
    SplitAtColon(" 101 : 现金 : 库存 ", left, right);
    EXPECT_EQ(left, "101");
    EXPECT_EQ(right, "现金 : 库存");
    // Without a colon both sides receive the whole trimmed text.
    SplitAtColon("  无冒号 ", left, right);
    EXPECT_EQ(left, "无冒号");
    EXPECT_EQ(right, "无冒号");

    QString buffer = QString("凭证号") + QChar(u'\0') + "garbage";
    CutAtNul(buffer);
    EXPECT_EQ(buffer, "凭证号");
    QString plain = "无NUL";
    CutAtNul(plain);
    EXPECT_EQ(plain, "无NUL");
}

struct WrapCase {
    const char* name;
    const char* text;
    // Line width in bytes, not characters.
    int n;
    const char* want;
};
// GoogleTest finds this by its name and prints the case name in place of the struct's raw bytes.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class Wrap : public testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, BreaksAtByteWidths) {
    EXPECT_EQ(WrapText(QString::fromUtf8(GetParam().text), GetParam().n),
              QString::fromUtf8(GetParam().want));
}

// In words_and_blanks, "ab " fills 3 of 6 bytes and "cdef" would reach 7, so the word moves down
// while the blank stays at the end of its line. Each name becomes part of a test name and must be
// unique, with only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Wrap,
    testing::Values(
        WrapCase{"fits", "abc", 10, "abc"},
        WrapCase{"exactly_n_plus_one", "abcdefghijk", 10, "abcdefghij\r\nk"},
        WrapCase{"exactly_n", "abcdefghij", 10, "abcdefghij"},
        // The word that began inside the line moves whole to the next one.
        WrapCase{"word_moves", "请输入ABCDEF", 8, "请输入\r\nABCDEF"},
        WrapCase{"words_and_blanks", "ab cdef ghij", 6, "ab \r\ncdef \r\nghij"},
        // A double-byte character across the mark makes the line n + 1 bytes.
        WrapCase{"straddling_chinese", "a凭证科目", 4, "a凭证\r\n科目"},
        WrapCase{"chinese_lines", "凭证科目余额", 4, "凭证\r\n科目\r\n余额"},
        // A word longer than a line is cut at the mark.
        WrapCase{"long_word", "凭ABCDEFGHIJKL", 6, "凭\r\nABCDEF\r\nGHIJKL"},
        WrapCase{"empty", "", 5, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextHelpers, TakeFittingTextTakesWholeCharacters) {
    auto twipsPerByte = [](const QString& head) { return ByteLen(head) * 100; };
    QString text = "凭证ABC";
    // 凭证A measures exactly 500, so a text that reaches the limit still fits; B would make it 600.
    // The part taken is removed from text.
    EXPECT_EQ(TakeFittingText(text, 500, twipsPerByte), "凭证A");
    EXPECT_EQ(text, "BC");

    QString tooWide = "凭证";
    EXPECT_EQ(TakeFittingText(tooWide, 150, twipsPerByte), "");  // not even 凭 fits
    EXPECT_EQ(tooWide, "凭证");

    QString all = "ab";
    EXPECT_EQ(TakeFittingText(all, 1000, twipsPerByte), "ab");
    EXPECT_EQ(all, "");
}

TEST(CodeRanges, TakesRangesOffTheList) {
    CodeRangeList list;
    QString from, to;
    ASSERT_TRUE(list.begin("101-109,203"));
    ASSERT_TRUE(list.next(from, to));
    EXPECT_EQ(from, "101");
    EXPECT_EQ(to, "109");
    ASSERT_TRUE(list.next(from, to));
    EXPECT_EQ(from, "203");
    // A code without a dash is a range of itself, whereas "101-" below leaves the upper end empty.
    EXPECT_EQ(to, "203");
    EXPECT_FALSE(list.next(from, to));

    ASSERT_TRUE(list.begin(" 101- "));
    ASSERT_TRUE(list.next(from, to));
    EXPECT_EQ(from, "101");
    EXPECT_EQ(to, "");

    EXPECT_FALSE(list.begin("   "));
}

TEST(CodeRanges, TheSharedListRemembersBetweenCalls) {
    QString from, to;
    ASSERT_TRUE(BeginCodeRanges("1001 - 1009 , 5"));
    EXPECT_FALSE(BeginCodeRanges(""));  // a blank list leaves the stored one alone
    ASSERT_TRUE(NextCodeRange(from, to));
    EXPECT_EQ(from, "1001");
    EXPECT_EQ(to, "1009");
    ASSERT_TRUE(NextCodeRange(from, to));
    EXPECT_EQ(from, "5");
    EXPECT_FALSE(NextCodeRange(from, to));
}

}  // namespace
}  // namespace qb::common
