// Item formulas (the item dialect of the formula engine), the account-row
// rule and the generated layouts.
#include "tests/reports/analysis/analysis_fixture.h"

#include "platform/formula/formula.h"
#include "reports/analysis/analysis_model.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace reports::analysis;

Money M(double v) {
    return *Money::fromDouble(v);
}

// A formula is read whole or not at all: one that stops reading as the
// language has it (a character outside it, a missing closer or operand, a
// second point, text left after the formula) has no value, where it was
// once counted as far as it went ("1,000" as 1, "(1+2" as 3).  A division
// by zero has no value either.
TEST(ItemFormula, AFormulaThatDoesNotReadWholeHasNoValue) {
    std::vector<AnalysisItem> items(3);
    items[0].Amount = M(1);
    items[1].Amount = M(2);
    items[2].Amount = M(4);
    QStringList asked;
    const std::function<Money(const formula::AccountRef&)> account = [&](const formula::AccountRef& ref) {
        asked << (ref.isRange ? ref.acctSpec + u':' + ref.acctSpecTo : ref.acctSpec);
        return M(100);
    };
    const std::optional<double> none;
    const struct {
        const char* formula;
        std::optional<double> value;
        int errorAt;  // ItemFormulaErrorAt: 0 when it reads whole
    } cases[] = {
        {"[1]+[2]", 3, 0},       {"[2:5]", 6, 0},        // rows past the last add nothing
        {"[5:2]", 0, 0},         {"[3:2]", 4, 0},        // an end below the start reads the start alone
        {"2*-3", -6, 0},         {" ( [1] + [2] ) * 2 ", 6, 0},
        {"10/0", none, 0},       {"10/3", 3.33, 0},
        {"[2]/([1]-[1])", none, 0}, {"[1]+[3]/0*2", none, 0}, {"0/[2]", 0, 0},
        {"[2.6]", 4, 0},         {"", 0, 0},             {"-[3]*2", -8, 0},
        {"1+2*3", 7, 0},         {"0.125*1", 0.13, 0},   {"<1001>-<2001>", 0, 0},
        {"<1001>:<1009>/4", 25, 0},
        // Read as far as they go before, now without a value.
        {"1,000", none, 2},      {"[1] [2]", none, 5},   {"(1+2", none, 5},
        {"1.5.7", none, 4},      {"abc", none, 1},       {"5+", none, 3},
        {"[", none, 2},          {"<1001", none, 1},     {"[1", none, 3},
        {"[1:]", none, 4},       {"1+)", none, 3},       {"--3", none, 2},
        {"<1001>:5", none, 8},   {"[1]收入", none, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        const std::optional<Money> v = EvaluateItemFormula(QString::fromUtf8(c.formula), items, account);
        EXPECT_EQ(v.has_value(), c.value.has_value());
        if (v && c.value) {
            EXPECT_EQ(*v, M(*c.value));
        }
        EXPECT_EQ(ItemFormulaErrorAt(QString::fromUtf8(c.formula)), c.errorAt);
    }
    // A row without a value passes it on to a row that reads it.
    items[1].NoAmount = true;
    EXPECT_FALSE(EvaluateItemFormula(QStringLiteral("[1]+[2]"), items, account));
    EXPECT_FALSE(EvaluateItemFormula(QStringLiteral("[1:3]"), items, account));
    EXPECT_EQ(EvaluateItemFormula(QStringLiteral("[1]+[3]"), items, account), M(5));
    EXPECT_TRUE(asked.contains(QStringLiteral("1001:1009")));
    EXPECT_TRUE(asked.contains(QStringLiteral("2001")));
}

TEST(ItemFormula, AccountRowRule) {
    AccountChart chart({{"1001", "现金", 101, false, 1, ""}, {"2001", "短期借款", 201, true, 1, ""}}, 4);
    const struct {
        const char* formula;
        const char* acct;
        bool credit;
    } cases[] = {
        {"<1001>", "1001", false}, {"  <2001> ", "2001", true}, {"< 1001>", "", false},
        {"<1001>+1", "", false},   {"<9999>", "", false},       {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        AnalysisItem item;
        item.Formula = QString::fromUtf8(c.formula);
        item.AcctID = QStringLiteral("stale");
        NormalizeAnalysisItem(item, chart);
        EXPECT_EQ(item.AcctID, QString::fromUtf8(c.acct));
        EXPECT_EQ(item.CreditSide, c.credit);
    }
}

QStringList Captions(const AnalysisReport& r) {
    QStringList out;
    for (const AnalysisItem& i : r.items)
        out << i.ItemName;
    return out;
}

int RowOf(const AnalysisReport& r, const QString& caption) {
    return int(Captions(r).indexOf(caption)) + 1;
}

TEST(AnalysisLayouts, SmallChartsShowTheBlockRules) {
    // No group-400 accounts; a credit account among the current assets; an
    // account of group 500 among the profit accounts.
    AccountChart chart({{"1001", "现金", 101, false, 1, ""},
                        {"1141", "坏账准备", 101, true, 1, ""},
                        {"100101", "零钱", 101, false, 2, "1001"},
                        {"2001", "短期借款", 201, true, 1, ""},
                        {"3131", "本年利润", 300, true, 1, ""},
                        {"5001", "杂项", 500, false, 1, ""},
                        {"5101", "主营业务收入", 501, true, 1, ""},
                        {"5401", "主营业务成本", 502, false, 1, ""},
                        {"5501", "营业费用", 503, false, 1, ""},
                        {"5701", "所得税", 507, false, 1, ""}},
                       4);
    const AnalysisReport bs = BuildBalanceSheetLayout(chart, QStringLiteral("3131"));
    const QStringList captions = Captions(bs);
    EXPECT_FALSE(captions.contains(QStringLiteral("　　未结转成本")));
    EXPECT_FALSE(captions.contains(QStringLiteral("　　零钱")));  // first level only
    const AnalysisItem& bad = bs.items[std::size_t(RowOf(bs, QStringLiteral("　　坏账准备")) - 1)];
    EXPECT_EQ(bad.Formula, QStringLiteral("-<1141>"));
    EXPECT_TRUE(bad.AcctID.isEmpty());
    EXPECT_TRUE(bad.CreditSide);
    const AnalysisItem& cash = bs.items[std::size_t(RowOf(bs, QStringLiteral("　　现金")) - 1)];
    EXPECT_EQ(cash.AcctID, QStringLiteral("1001"));
    EXPECT_EQ(bs.items[std::size_t(RowOf(bs, QStringLiteral("　　　流动资产合计")) - 1)].Formula,
              QStringLiteral("[3:4]"));
    // An empty block keeps its total, with no formula.
    EXPECT_TRUE(bs.items[std::size_t(RowOf(bs, QStringLiteral("　　　长期资产合计")) - 1)].Formula.isEmpty());
    const int assets = RowOf(bs, QStringLiteral("资产总计"));
    EXPECT_EQ(bs.baseItem, assets);
    EXPECT_EQ(bs.assetsTotalRow, assets);
    const int profitRow = RowOf(bs, QStringLiteral("　　本年利润"));
    const int equity = RowOf(bs, QStringLiteral("　　　所有者权益合计"));
    const int liabilities = RowOf(bs, QStringLiteral("　　负债总计"));
    EXPECT_EQ(bs.equityTotalRow, equity);
    EXPECT_EQ(bs.liabilitiesTotalRow, liabilities);
    EXPECT_EQ(bs.items[std::size_t(profitRow - 1)].SecondFormula,
              QStringLiteral("[%1]-[%2]-[%3]+[%4]").arg(assets).arg(liabilities).arg(equity).arg(profitRow));
    EXPECT_EQ(bs.items[std::size_t(equity - 1)].SecondFormula, QStringLiteral("[%1]-[%2]").arg(assets).arg(liabilities));
    EXPECT_EQ(bs.items.back().ItemName, QStringLiteral("负债及所有者权益总计"));

    const AnalysisReport pl = BuildProfitLayout(chart);
    EXPECT_EQ(pl.dataSource, SourceActual);
    EXPECT_EQ(pl.baseItem, 1);
    EXPECT_EQ(pl.items[0].Formula, QStringLiteral("+<5101>"));
    // The group-500 account is passed over; the later blocks are filled.
    EXPECT_EQ(Captions(pl), (QStringList{QStringLiteral("一、营业收入"), QStringLiteral("　　减：主营业务成本"),
                                         QStringLiteral("二、营业毛利润"), QStringLiteral("　　减：营业费用"),
                                         QStringLiteral("三、营业净利润"), QStringLiteral("四、利润总额"),
                                         QStringLiteral("　　加：以前年度损益调整"), QStringLiteral("　　减：所得税"),
                                         QStringLiteral("五、净利润")}));
    EXPECT_EQ(pl.items[2].Formula, QStringLiteral("[1]-[2:2]"));
    EXPECT_EQ(pl.items[4].Formula, QStringLiteral("[3]-[4:4]"));
    EXPECT_EQ(pl.items[5].Formula, QStringLiteral("[5]"));
    EXPECT_EQ(pl.items[7].Formula, QStringLiteral("+<5701>"));
    EXPECT_EQ(pl.items[8].Formula, QStringLiteral("[6]+[7]-[8]"));
    EXPECT_EQ(pl.items[1].GraphGroup, 2);
    EXPECT_EQ(pl.items[0].GraphGroup, 1);
    EXPECT_EQ(pl.items[5].GraphGroup, 0);
}

using AnalysisLayoutsOnASet = AnalysisFixture;

TEST_F(AnalysisLayoutsOnASet, ThePresetChartGivesBothLayouts) {
    const AccountChart c = chart();
    const AnalysisReport bs = BuildBalanceSheetLayout(c, db->scalar("SELECT FEarnAc FROM GLPref")->toText());
    const QStringList captions = Captions(bs);
    EXPECT_TRUE(captions.contains(QStringLiteral("　　未结转成本")));
    // Credit-side accounts among the assets reduce them.
    int reducing = 0;
    for (const AnalysisItem& i : bs.items)
        reducing += i.Formula.startsWith(QLatin1String("-<")) ? 1 : 0;
    EXPECT_GT(reducing, 0);
    int balancing = 0;
    for (const AnalysisItem& i : bs.items)
        balancing += i.SecondFormula.isEmpty() ? 0 : 1;
    EXPECT_EQ(balancing, 3);  // the profit row, the equity total, the grand total
    const AnalysisReport pl = BuildProfitLayout(c);
    EXPECT_TRUE(pl.items[0].Formula.startsWith(QLatin1String("+<")));
    EXPECT_EQ(pl.items.back().ItemName, QStringLiteral("五、净利润"));
}

}  // namespace
}  // namespace qb::test
