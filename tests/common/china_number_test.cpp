/*
 * Checks how amounts are written in Chinese capital numerals, first as complete amounts and then
 * through the smaller functions for digits, four-digit groups, the whole part, and jiao and fen.
 * The table rows become named tests of ChineseCapitalAmount. The helper tests call their functions
 * directly and so also fix what out-of-range input gives.
 */
#include "common/china_number.h"

#include <gtest/gtest.h>

namespace qb::common {
namespace {

struct CapitalCase {
    const char* name;
    double amount;
    const char* want;
};

class CapitalAmount : public testing::TestWithParam<CapitalCase> {};

TEST_P(CapitalAmount, ReadsAsWritten) {
    EXPECT_EQ(ChineseCapitalAmount(GetParam().amount), QString::fromUtf8(GetParam().want));
}

// The rows pin down where 零 and 整 appear. 10.05 has fen but no jiao, so 零 fills the gap, while
// 10.5 has no fen and ends in 整. An empty group of four also leaves one 零: 1000001000 splits into
// 10, 0000 and 1000.
INSTANTIATE_TEST_SUITE_P(
    Places, CapitalAmount,
    testing::Values(CapitalCase{"fen_only", 0.05, "伍分"}, CapitalCase{"jiao_only", 0.5, "伍角整"},
                    CapitalCase{"units", 5, "伍元整"}, CapitalCase{"ten", 10, "壹拾元整"},
                    CapitalCase{"zero_jiao_before_fen", 10.05, "壹拾元零伍分"},
                    CapitalCase{"jiao_no_fen", 10.5, "壹拾元伍角整"},
                    CapitalCase{"hundred_jiao", 100.1, "壹佰元壹角整"},
                    CapitalCase{"wan_and_fen", 20000.07, "贰万元零柒分"},
                    CapitalCase{"zero_inside", 1005, "壹仟零伍元整"},
                    CapitalCase{"shi_wan", 100000, "壹拾万元整"},
                    CapitalCase{"bai_wan_shi_wan", 1100000, "壹佰壹拾万元整"},
                    CapitalCase{"wan_then_zero_then_qian", 101000, "壹拾万零壹仟元整"},
                    CapitalCase{"yi_zero_wan", 100010000, "壹亿零壹万元整"},
                    CapitalCase{"yi_zero_bai_wan", 102000000, "壹亿零贰佰万元整"},
                    CapitalCase{"yi_qian_wan", 120000000, "壹亿贰仟万元整"},
                    CapitalCase{"shi_yi_zero_qian", 1000001000, "壹拾亿零壹仟元整"},
                    CapitalCase{"wan_yi", 1000000000000, "壹万亿元整"},
                    CapitalCase{"thirteen_digits", 1234567890123.45,
                                "壹万贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零壹佰贰拾叁元肆角伍分"},
                    CapitalCase{"negative", -12.34, "负壹拾贰元叁角肆分"},
                    CapitalCase{"negative_jiao", -0.5, "负伍角整"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CapitalHelpers, DigitsGroupsAndFractions) {
    EXPECT_EQ(CapitalDigit(0), "零");
    EXPECT_EQ(CapitalDigit(9), "玖");
    EXPECT_EQ(CapitalDigit(10), "");
    EXPECT_EQ(CapitalDigitOrBlank(0), "");
    EXPECT_EQ(CapitalDigitOrBlank(3), "叁");
    EXPECT_EQ(CapitalGroup(1005), "壹仟零伍");
    EXPECT_EQ(CapitalGroup(1234), "壹仟贰佰叁拾肆");
    // A group holds at most four digits, so five give an empty text.
    EXPECT_EQ(CapitalGroup(10000), "");
    EXPECT_EQ(CapitalWholeAmount(0), "");
    // Unlike ChineseCapitalAmount, this helper ends in 圆 and puts no 零 before the 伍.
    EXPECT_EQ(CapitalWholeAmount(120000005), "壹亿贰仟万伍圆");
    EXPECT_EQ(CapitalJiaoFen(0.53), "伍角叁分");
    // In a double 0.29 * 100 is slightly below 29, so plain truncation would give 捌分.
    EXPECT_EQ(CapitalJiaoFen(0.29), "贰角玖分");
    EXPECT_EQ(CapitalJiaoFen(0.05), "伍分");
    EXPECT_EQ(CapitalJiaoFen(1.5), "");
}

}  // namespace
}  // namespace qb::common
