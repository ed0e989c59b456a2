// Item values from posted books, the column computation and the structure,
// comparison and trend builders, and the check of the conditions.
#include "tests/reports/analysis/analysis_fixture.h"

#include "reports/analysis/analysis_build.h"

#include <functional>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace reports::analysis;

Money M(double v) {
    return *Money::fromDouble(v);
}

class AnalysisBuild : public AnalysisFixture {
protected:
    // Cash 1001 from capital 4001 and sales 6001 in period 1; 1001 debited
    // again in period 3 (period 2 has no movement).
    void postThreePeriods() {
        voucher(1, {{"1001", 1000, 0}, {"4001", 0, 1000}});
        voucher(1, {{"1001", 100, 0}, {"6001", 0, 100}});
        close();
        close();
        voucher(3, {{"1001", 50, 0}, {"6001", 0, 50}});
        post();
    }
    AnalysisReport oneRow(const QString& formula, int source) {
        AnalysisReport r;
        r.dataSource = source;
        AnalysisItem item;
        item.ItemName = QStringLiteral("现金");
        item.Formula = formula;
        r.items.push_back(item);
        for (AnalysisItem& i : r.items)
            NormalizeAnalysisItem(i, m_chart);
        return r;
    }
    void SetUp() override {
        AnalysisFixture::SetUp();
        m_chart = chart();
    }
    AccountChart m_chart;
};

TEST_F(AnalysisBuild, AccountValuesBySideKindAndRange) {
    postThreePeriods();
    AnalysisBooks books(*db, m_chart);
    const struct {
        const char* code;
        bool credit;
        ColumnContext column;
        double value;
    } cases[] = {
        {"1001", false, {2024, 1, 1, KindClosing}, 1100},
        {"4001", true, {2024, 1, 1, KindClosing}, 1000},   // a credit balance turned
        {"4001", true, {2024, 1, 1, KindCredit}, 1000},    // amounts as stored
        {"1001", false, {2024, 1, 3, KindDebit}, 1150},    // summed over the run
        {"1001", false, {2024, 3, 3, KindYtdDebit}, 1150},
        {"1001", false, {2024, 3, 9, KindClosing}, 1150},  // the first period only
        {"1001", false, {2024, 2, 2, KindDebit}, 0},
        {"1001", false, {2023, 1, 1, KindClosing}, 0},     // another year reads the history
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(books.accountValue(QString::fromUtf8(c.code), c.credit, c.column), M(c.value));
    }
    const ColumnContext closing{2024, 3, 3, KindClosing};
    EXPECT_EQ(books.accountRangeValue("1001", "1002", closing), M(1150));
    EXPECT_EQ(books.accountRangeValue("1002", "1001", closing), M(1150));  // swapped
    EXPECT_EQ(books.accountRangeValue("1001", "100201", closing), M(0));  // other parents
    EXPECT_EQ(books.accountRangeValue("9999", "9999", closing), M(0));
}

TEST_F(AnalysisBuild, BalanceSheetBalancesThroughTheProfitAccount) {
    postThreePeriods();
    AnalysisReport bs = BuildBalanceSheetLayout(m_chart, db->scalar("SELECT FEarnAc FROM GLPref")->toText());
    AnalysisBooks books(*db, m_chart);
    FillAnalysisColumn(bs, books, {2024, 3, 3, KindClosing}, bs.baseItem, WriteValues);
    const Money assets = bs.items[std::size_t(bs.assetsTotalRow - 1)].Amount;
    EXPECT_EQ(assets, M(1150));
    EXPECT_EQ(bs.items.back().Amount, assets);
    EXPECT_EQ(bs.items[std::size_t(bs.equityTotalRow - 1)].Amount,
              assets - bs.items[std::size_t(bs.liabilitiesTotalRow - 1)].Amount);
}

TEST_F(AnalysisBuild, StructureSharesOfTheBaseRow) {
    postThreePeriods();
    AnalysisReport bs = BuildBalanceSheetLayout(m_chart, db->scalar("SELECT FEarnAc FROM GLPref")->toText());
    AnalysisBooks books(*db, m_chart);
    AnalysisCalendar cal(*db, books);
    AnalysisConditions c = DefaultConditions(2024, 3);
    const AnalysisTable t = BuildAnalysis(bs, books, cal, c);
    EXPECT_EQ(t.layoutId, QStringLiteral("AnaStruct"));
    EXPECT_EQ(t.headingRows, 2);
    EXPECT_EQ(t.columns, 5);
    EXPECT_EQ(t.headings[1][1], QStringLiteral("金额"));
    EXPECT_EQ(t.headings[0][3], QStringLiteral("2024年03月31日"));
    EXPECT_EQ(t.headings[0][1], QStringLiteral("2023年12月31日"));  // the year start
    const std::size_t assets = std::size_t(bs.assetsTotalRow - 1);
    EXPECT_DOUBLE_EQ(*t.cells[assets][3], 1150);
    EXPECT_DOUBLE_EQ(*t.cells[assets][4], 100);
    const std::size_t cash = std::size_t(bs.items.size());
    int cashRow = -1;
    for (std::size_t i = 0; i < cash; ++i)
        if (bs.items[i].AcctID == QLatin1String("1001"))
            cashRow = int(i);
    ASSERT_GE(cashRow, 0);
    EXPECT_DOUBLE_EQ(*t.cells[std::size_t(cashRow)][4], 100);
    EXPECT_EQ(CellText(t, cashRow, 3), QStringLiteral("1,150.00"));
    // Nothing at the year start: the share column of a zero base is empty.
    EXPECT_FALSE(t.cells[assets][2].has_value());

    // Under the year kind only columns 4 and 5 show.
    c.periodKind = KindOfYear;
    const AnalysisTable year = BuildAnalysis(bs, books, cal, c);
    EXPECT_TRUE(year.hidden[1] && year.hidden[2]);
    EXPECT_FALSE(year.hidden[3]);
}

// The structure of another year takes both its columns from that year: the
// period's amounts beside its year-to-date, the year start beside the
// period's end (before, the first columns were always the current year's).
TEST_F(AnalysisBuild, StructureOfAnotherYearReadsThatYearInBothColumns) {
    postThreePeriods();
    AnalysisBooks books(*db, m_chart);
    AnalysisCalendar cal(*db, books);
    AnalysisConditions c = DefaultConditions(2024, 3);
    c.structYear = 2023;
    c.structPeriod = 1;
    const struct {
        const char* name;
        int source;
        const char* first;   // heading of columns 2 and 3
        const char* second;  // heading of columns 4 and 5
    } cases[] = {
        {"debit_amounts", SourceDebit, "", "本年累计数"},
        {"balances", SourceBalance, "2022年12月31日", "2023年01月31日"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        AnalysisReport r = oneRow("<1001>", k.source);
        const AnalysisTable t = BuildAnalysis(r, books, cal, c);
        EXPECT_EQ(t.headings[0][1], k.source == SourceDebit ? cal.periodCaption(2023, 1) : QString::fromUtf8(k.first));
        EXPECT_EQ(t.headings[0][3], QString::fromUtf8(k.second));
        // 2023 holds nothing; 2024's period 1 (1,100 debited) is no part of it.
        EXPECT_EQ(t.cells[0][1].value_or(0), 0);
        EXPECT_EQ(t.cells[0][3].value_or(0), 0);
    }
}

// A period after the current one has no figures yet: the balance columns
// show the current period's under the current period's name (as the
// financial indices do), never under the later period's.
TEST_F(AnalysisBuild, ALaterPeriodIsShownUnderTheNameOfThePeriodRead) {
    postThreePeriods();
    AnalysisBooks books(*db, m_chart);
    AnalysisCalendar cal(*db, books);
    AnalysisReport r = oneRow("<1001>", SourceBalance);
    const QString march = QStringLiteral("2024年03月31日");
    const struct {
        const char* name;
        std::function<void(AnalysisConditions&)> set;
        int col;  // the heading's column
    } cases[] = {
        {"structure_by_period", [](AnalysisConditions& c) { c.structPeriod = 5; }, 3},
        {"structure_by_quarter", [](AnalysisConditions& c) { c.periodKind = KindOfQuarter; c.structPeriod = 2; }, 3},
        {"structure_by_year", [](AnalysisConditions& c) { c.periodKind = KindOfYear; }, 3},
        {"comparison_report_period",
         [](AnalysisConditions& c) {
             c.method = MethodComparison;
             c.period = 6;
         },
         2},
        {"comparison_chosen_base",
         [](AnalysisConditions& c) {
             c.method = MethodComparison;
             c.compareBase = CompareChosen;
             c.baseYear = 2024;
             c.basePeriod = 4;
             c.period = 2;
         },
         1},
        {"comparison_by_year", [](AnalysisConditions& c) { c.method = MethodComparison; c.periodKind = KindOfYear; }, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        AnalysisConditions c = DefaultConditions(2024, 3);
        k.set(c);
        const AnalysisTable t = BuildAnalysis(r, books, cal, c);
        EXPECT_EQ(t.headings[0][std::size_t(k.col)], march);
        EXPECT_DOUBLE_EQ(t.cells[0][std::size_t(k.col)].value_or(0), 1150);
    }
    // The year start of a later year is the current year's.
    AnalysisConditions later = DefaultConditions(2024, 3);
    later.method = MethodComparison;
    later.year = 2025;
    later.period = 1;
    const AnalysisTable t = BuildAnalysis(r, books, cal, later);
    EXPECT_EQ(t.headings[0][1], QStringLiteral("2023年12月31日"));
    EXPECT_EQ(t.headings[0][2], march);
}

TEST_F(AnalysisBuild, ComparisonOfAQuarterWithTheSameQuarterLastYear) {
    postThreePeriods();
    AnalysisReport r = oneRow("<1001>", SourceDebit);
    AnalysisBooks books(*db, m_chart);
    AnalysisCalendar cal(*db, books);
    AnalysisConditions c = DefaultConditions(2024, 3);
    c.method = MethodComparison;
    c.periodKind = KindOfQuarter;
    c.compareBase = CompareYearStart;
    c.year = 2024;
    c.period = 1;
    const AnalysisTable t = BuildAnalysis(r, books, cal, c);
    EXPECT_EQ(t.layoutId, QStringLiteral("AnaComp"));
    EXPECT_EQ(t.headings[0][1], cal.periodCaption(2023, 1, 3));
    EXPECT_EQ(t.headings[0][2], cal.periodCaption(2024, 1, 3));
    EXPECT_FALSE(t.cells[0][1].value_or(1) != 0);  // last year: nothing
    EXPECT_DOUBLE_EQ(*t.cells[0][2], 1150);
    // A base of 0 shows only the difference.
    EXPECT_FALSE(t.cells[0][3].has_value());
    EXPECT_DOUBLE_EQ(*t.cells[0][4], 1150);
    EXPECT_FALSE(t.cells[0][5].has_value());

    // Period 1 against period 3 of the same year.
    c.periodKind = KindOfPeriod;
    c.compareBase = CompareChosen;
    c.baseYear = 2024;
    c.basePeriod = 3;
    const AnalysisTable chosen = BuildAnalysis(r, books, cal, c);
    EXPECT_DOUBLE_EQ(*chosen.cells[0][1], 50);
    EXPECT_DOUBLE_EQ(*chosen.cells[0][2], 1100);
    EXPECT_DOUBLE_EQ(*chosen.cells[0][3], 2200);
    EXPECT_DOUBLE_EQ(*chosen.cells[0][4], 1050);
    EXPECT_DOUBLE_EQ(*chosen.cells[0][5], 2100);
}

// A ratio over a zero is no figure: its cells, its change and its share stay
// empty, so do the rows that read it, and the other rows keep their values.
TEST_F(AnalysisBuild, ARowDividingByZeroShowsNoFigure) {
    postThreePeriods();
    AnalysisReport r;
    r.dataSource = SourceDebit;
    for (const char* formula : {"<1001>", "<6001>", "[1]/[2]", "[3]*2+[1]", "[1]/2", "[1:3]"}) {
        AnalysisItem item;
        item.ItemName = QString::fromUtf8(formula);
        item.Formula = QString::fromUtf8(formula);
        NormalizeAnalysisItem(item, m_chart);
        r.items.push_back(item);
    }
    AnalysisBooks books(*db, m_chart);
    AnalysisCalendar cal(*db, books);
    AnalysisConditions c = DefaultConditions(2024, 3);
    c.method = MethodComparison;
    c.compareBase = CompareChosen;
    c.baseYear = 2024;
    c.basePeriod = 3;
    c.year = 2024;
    c.period = 1;
    const AnalysisTable t = BuildAnalysis(r, books, cal, c);
    ASSERT_EQ(t.cells.size(), 6u);
    for (std::size_t row : {2u, 3u, 5u}) {
        SCOPED_TRACE(row);
        for (std::size_t col = 1; col <= 5; ++col)
            EXPECT_FALSE(t.cells[row][col].has_value()) << col;
    }
    EXPECT_DOUBLE_EQ(*t.cells[0][2], 1100);
    EXPECT_DOUBLE_EQ(*t.cells[4][1], 25);  // 50 / 2
    EXPECT_DOUBLE_EQ(*t.cells[4][2], 550);
    EXPECT_DOUBLE_EQ(*t.cells[4][4], 525);

    // As the structure's base row, the ratio leaves every share empty.
    r.baseItem = 3;
    c = DefaultConditions(2024, 3);
    c.structPeriod = 1;
    const AnalysisTable shares = BuildAnalysis(r, books, cal, c);
    for (std::size_t row = 0; row < 6; ++row) {
        EXPECT_FALSE(shares.cells[row][2].has_value()) << row;
        EXPECT_FALSE(shares.cells[row][4].has_value()) << row;
    }
    EXPECT_DOUBLE_EQ(*shares.cells[0][1], 1100);
}

TEST_F(AnalysisBuild, TrendModesAndClampedBalances) {
    postThreePeriods();
    AnalysisBooks books(*db, m_chart);
    AnalysisCalendar cal(*db, books);
    AnalysisConditions c = DefaultConditions(2024, 3);
    c.method = MethodTrend;
    c.startYear = c.endYear = 2024;
    c.startPeriod = 1;
    c.endPeriod = 3;

    // Debit amounts 1100, 0, 50: chain -100 then empty; fixed base -100, -95.45.
    AnalysisReport debit = oneRow("<1001>", SourceDebit);
    c.trendKind = TrendChain;
    AnalysisTable t = BuildAnalysis(debit, books, cal, c);
    EXPECT_EQ(t.layoutId, QStringLiteral("AnaHistOth"));
    ASSERT_EQ(t.columns, 4);
    EXPECT_FALSE(t.cells[0][1].has_value());
    EXPECT_DOUBLE_EQ(*t.cells[0][2], -100);
    EXPECT_FALSE(t.cells[0][3].has_value());
    c.trendKind = TrendFixedBase;
    t = BuildAnalysis(debit, books, cal, c);
    EXPECT_DOUBLE_EQ(*t.cells[0][2], -100);
    EXPECT_NEAR(*t.cells[0][3], (50.0 - 1100) / 1100 * 100, 1e-9);

    // Closing balances past the current period repeat the current one.
    AnalysisReport balance = oneRow("<1001>", SourceBalance);
    c.trendKind = TrendAbsolute;
    c.endPeriod = 5;
    t = BuildAnalysis(balance, books, cal, c);
    EXPECT_EQ(t.layoutId, QStringLiteral("AnaHistAbs"));
    ASSERT_EQ(t.columns, 6);
    EXPECT_DOUBLE_EQ(*t.cells[0][1], 1100);
    EXPECT_DOUBLE_EQ(*t.cells[0][3], 1150);
    EXPECT_DOUBLE_EQ(*t.cells[0][5], 1150);
    // ... under the name of the period read.
    EXPECT_EQ(t.headings[0][3], QStringLiteral("2024年03月31日"));
    EXPECT_EQ(t.headings[0][5], QStringLiteral("2024年03月31日"));
}

TEST(AnalysisConditionsCheck, MessagesOfTheDialog) {
    AnalysisConditions trend = DefaultConditions(2024, 7);
    trend.method = MethodTrend;
    const struct {
        int startYear, startPeriod, endYear, endPeriod, kind;
        const char* message;
    } cases[] = {
        {2024, 1, 2025, 8, KindOfPeriod, ""},
        {2024, 1, 2025, 9, KindOfPeriod, "趋势分析最多只能分析二十个期间的数据。"},
        {2024, 3, 2024, 3, KindOfPeriod, "趋势分析起始期间必须小于截止期间。"},
        {2024, 3, 2025, 2, KindOfQuarter, ""},
        {2024, 0, 2024, 3, KindOfPeriod, "请输入趋势分析起始期间。"},
        {2024, 1, 2024, 13, KindOfPeriod, "请输入趋势分析截止期间。"},
        {2024, 5, 2024, 3, KindOfYear, "趋势分析起始期间必须小于截止期间。"},  // hidden periods count
        {2020, 1, 2024, 3, KindOfYear, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        trend.startYear = c.startYear;
        trend.startPeriod = c.startPeriod;
        trend.endYear = c.endYear;
        trend.endPeriod = c.endPeriod;
        trend.periodKind = c.kind;
        EXPECT_EQ(CheckConditions(trend, c.kind == KindOfQuarter ? 4 : 12, 1900, 9999), QString::fromUtf8(c.message));
    }
    AnalysisConditions cross = trend;
    cross.crossYear = true;
    cross.startYear2 = 2024;
    cross.endYear2 = 2024;
    EXPECT_EQ(CheckConditions(cross, 12, 1900, 9999), QStringLiteral("趋势分析起始年度必须小于截止年度。"));
    cross.startYear2 = 2000;
    EXPECT_EQ(CheckConditions(cross, 12, 1900, 9999), QStringLiteral("趋势分析最多只能分析二十个期间的数据。"));

    AnalysisConditions compare = DefaultConditions(2024, 7);
    compare.method = MethodComparison;
    compare.compareBase = CompareChosen;
    compare.baseYear = 2024;
    compare.basePeriod = 7;
    EXPECT_EQ(CheckConditions(compare, 12, 1900, 9999), QString());
    EXPECT_TRUE(SameComparisonPeriods(compare));
    compare.basePeriod = 0;
    EXPECT_EQ(CheckConditions(compare, 12, 1900, 9999), QStringLiteral("请输入比较分析基期。"));

    // Quarter trends run 3 to 2 of the next year in four columns.
    AnalysisConditions q = trend;
    q.periodKind = KindOfQuarter;
    q.startYear = 2024;
    q.startPeriod = 3;
    q.endYear = 2025;
    q.endPeriod = 2;
    EXPECT_EQ(TrendColumns(q, 12).size(), 4u);
    q.periodKind = KindOfPeriod;
    q.startPeriod = 11;
    EXPECT_EQ(TrendColumns(q, 12), (std::vector<std::pair<int, int>>{{2024, 11}, {2024, 12}, {2025, 1}, {2025, 2}}));
}

}  // namespace
}  // namespace qb::test
