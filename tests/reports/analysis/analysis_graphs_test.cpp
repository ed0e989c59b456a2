// The analysis graphs: composition shares with the 1 % threshold and
// "其他", fixed assets net of accumulated depreciation, the largest share
// closing the circle, and the comparison and trend graphs of a row.
#include "reports/analysis/analysis_graphs.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace reports::analysis;

AnalysisItem Row(const char* name, double amount, int group, double base = 0) {
    AnalysisItem i;
    i.ItemName = QString::fromUtf8(name);
    i.ShortName = QString::fromUtf8(name);
    i.Amount = *Money::fromDouble(amount);
    i.BaseAmount = *Money::fromDouble(base);
    i.GraphGroup = group;
    return i;
}

QStringList Legends(const ChartData& d) {
    QStringList out;
    for (const ChartPoint& p : d.points)
        out << p.legend;
    return out;
}

AnalysisReport Assets(std::vector<AnalysisItem> accounts, double total) {
    AnalysisReport r;
    r.items.push_back(Row("资产：", 0, -1));
    r.items.insert(r.items.end(), accounts.begin(), accounts.end());
    r.items.push_back(Row("流动资产", total, -1));
    r.items.push_back(Row("资产总计", total, -1));
    r.assetsTotalRow = r.itemCount();
    r.items.push_back(Row("负债总计", 0, -1));
    r.liabilitiesTotalRow = r.itemCount();
    r.items.push_back(Row("所有者权益", 0, -1));
    r.equityTotalRow = r.itemCount();
    return r;
}

TEST(AnalysisGraphs, BalanceSheetSharesAndTheRest) {
    const ChartData d = BalanceSheetComposition(
        Assets({Row("现金", 600, 0), Row("应收账款", 395, 0), Row("其他应收款", 5, 0)}, 1000), GroupAssets);
    EXPECT_EQ(d.title, QStringLiteral("资产构成图"));
    EXPECT_TRUE(d.isPie());
    EXPECT_EQ(Legends(d), (QStringList{QStringLiteral("现金 60.00%"), QStringLiteral("应收账款 39.50%"),
                                       QStringLiteral("其他  0.50%")}));
    EXPECT_DOUBLE_EQ(d.points[0].value, 0.6);

    // Fixed assets net of accumulated depreciation; the depreciation row is
    // no slice.
    const ChartData net = BalanceSheetComposition(
        Assets({Row("现金", 500, 0), Row("固定资产", 800, 0), Row("累计折旧", -300, 0)}, 1000), GroupAssets);
    EXPECT_EQ(Legends(net), (QStringList{QStringLiteral("现金 50.00%"), QStringLiteral("固定资产 50.00%"),
                                         QStringLiteral("其他  0.00%")}));

    // A zero group draws nothing.
    EXPECT_TRUE(BalanceSheetComposition(Assets({Row("现金", 0, 0)}, 0), GroupAssets).points.empty());
    // A group without a slice (an account with a balance on its other side)
    // is the rest alone, drawn with two points: the rest, then an empty one.
    const ChartData rest = BalanceSheetComposition(Assets({Row("应收账款", -100, 0)}, -100), GroupAssets);
    EXPECT_EQ(Legends(rest), (QStringList{QStringLiteral("其他  100.00%"), QString()}));
    ASSERT_EQ(rest.points.size(), 2u);
    EXPECT_DOUBLE_EQ(rest.points[0].value, 1);
    EXPECT_DOUBLE_EQ(rest.points[1].value, 0);
}

TEST(AnalysisGraphs, ProfitSharesCloseTheCircleOnTheFirstLargest) {
    AnalysisReport r;
    r.items = {Row("营业收入", 0, 1, 100), Row("其他业务收入", 0, 1, 100), Row("投资收益", 0, 1, 100),
               Row("营业成本", 0, 2, 50), Row("营业利润", 0, 0, 999)};
    const ChartData income = IncomeExpenseComposition(r, GroupIncome);
    EXPECT_EQ(income.title, QStringLiteral("收入构成图"));
    EXPECT_EQ(Legends(income), (QStringList{QStringLiteral("营业收入  33.34%"), QStringLiteral("其他业务收入 33.33%"),
                                            QStringLiteral("投资收益 33.33%")}));
    // A negative expense shows among the income; a negative income among
    // the expense.
    r.items = {Row("营业收入", 0, 1, -80), Row("营业成本", 0, 2, 60), Row("财务费用", 0, 2, -20)};
    EXPECT_EQ(Legends(IncomeExpenseComposition(r, GroupExpense)),
              (QStringList{QStringLiteral("营业收入  57.14%"), QStringLiteral("营业成本 42.86%")}));
    EXPECT_EQ(IncomeExpenseComposition(r, GroupIncome).points.size(), 2u);  // one slice and an empty point
}

TEST(AnalysisGraphs, CustomCompositionNeedsItsBaseRow) {
    AnalysisReport r;
    r.items = {Row("甲", 300, 0), Row("乙", 100, 0), Row("合计", 400, 0)};
    EXPECT_TRUE(CustomComposition(r).points.empty());
    r.baseItem = 3;
    const ChartData d = CustomComposition(r);
    EXPECT_EQ(Legends(d), (QStringList{QStringLiteral("甲  75.00%"), QStringLiteral("乙 25.00%")}));
}

TEST(AnalysisGraphs, ComparisonAndTrendOfARow) {
    AnalysisReport r;
    r.items = {Row("现金", 150, 0, 100)};
    AnalysisTable t;
    t.method = MethodComparison;
    t.columns = 6;
    t.headings = {QStringList{"项    目", "2023年", "2024年", "趋势%", "增减额", "增减%"}};
    t.formats = {0, 1, 1, 2, 1, 2};
    t.hidden.assign(6, false);
    const ChartData c = AnalysisGraph(r, t, 1, 0, 0);
    EXPECT_EQ(c.title, QStringLiteral("比较分析图（现金）"));
    ASSERT_EQ(c.points.size(), 2u);
    EXPECT_EQ(c.points[0].label, QStringLiteral("2023年"));
    EXPECT_DOUBLE_EQ(c.points[0].value, 100);
    EXPECT_DOUBLE_EQ(c.points[1].value, 150);

    t.method = MethodTrend;
    t.trendKind = TrendChain;
    t.columns = 4;
    t.headings = {QStringList{"项    目", "1月", "2月", "3月"}};
    t.formats = {0, 2, 2, 2};
    t.hidden = {false, false, false, false};
    t.cells = {{std::nullopt, std::nullopt, -100.0, 1234.5}};
    t.captions = {QStringLiteral("现金")};
    const ChartData trend = AnalysisGraph(r, t, 1, 0, 0);
    EXPECT_EQ(trend.title, QStringLiteral("环比分析图（现金）"));
    ASSERT_EQ(trend.points.size(), 3u);
    EXPECT_DOUBLE_EQ(trend.points[0].value, 0);  // an empty cell counts 0
    EXPECT_DOUBLE_EQ(trend.points[1].value, -100);
    EXPECT_DOUBLE_EQ(trend.points[2].value, 1234.5);
    EXPECT_EQ(trend.points[2].label, QStringLiteral("3月"));
}

}  // namespace
}  // namespace qb::test
