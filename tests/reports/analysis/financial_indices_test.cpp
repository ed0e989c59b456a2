// The financial indices: ratio texts with their trailing blank, "- " for a
// zero divisor, the figures of a posted period, the period computed and the
// window's table.
#include "tests/reports/analysis/analysis_fixture.h"

#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/ui_service.h"
#include "db/gloptions.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "reports/analysis/financial_indices.h"
#include "reports/analysis/frmAnaRpt.h"
#include "reports/analysis/frmIndex.h"

#include <QComboBox>
#include <QPointer>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace reports::analysis;

// Shorthand for exact amounts in the expectations. The conversion result is dereferenced directly,
// so v must be a number that fromDouble can convert.
Money M(double v) {
    return *Money::fromDouble(v);
}

TEST(FinancialIndices, RatioTexts) {
    // The third argument picks the form: "Percent" scales by 100, so 150 / 100 gives 150.00%,
    // while a "0.00" pattern prints the plain quotient and keeps its own suffix, so 250 / 100
    // gives 2.50次.
    EXPECT_EQ(IndexRatioText(M(150), M(100), QStringLiteral("Percent")), QStringLiteral("150.00% "));
    EXPECT_EQ(IndexRatioText(M(200), M(100), QStringLiteral("0.00倍")), QStringLiteral("2.00倍 "));
    EXPECT_EQ(IndexRatioText(M(250), M(100), QStringLiteral("0.00次")), QStringLiteral("2.50次 "));
    EXPECT_EQ(IndexRatioText(M(5), M(0), QStringLiteral("Percent")), QStringLiteral("- "));

    // Only four figures are set. They are enough for the two ratios checked by value below: 150 /
    // 100 for 流动比率 and 200 / 100 for 权益乘数.
    IndexFigures f;
    f.CA = M(150);
    f.CL = M(100);
    f.TA = M(200);
    f.E = M(100);
    const IndexTable t = BuildIndexTable(f);
    // 19 indices of three rows each. The name and value stand in the middle row, so index k (from
    // 0) is read at row 3k + 1: k = 14 gives row 43, k = 17 gives row 52.
    ASSERT_EQ(t.rows.size(), 57u);
    EXPECT_EQ(t.rows[1][0], QStringLiteral("本年利润增长额"));
    EXPECT_EQ(t.rows[1][1], QStringLiteral("0.00"));  // no trailing blank
    EXPECT_EQ(t.rows[4][0], QStringLiteral("本年利润增长率"));
    EXPECT_EQ(t.rows[4][1], QStringLiteral("- "));  // no prior-year profit
    EXPECT_EQ(t.rows[43][0], QStringLiteral("流动比率"));
    EXPECT_EQ(t.rows[43][1], QStringLiteral("150.00% "));
    EXPECT_EQ(t.rows[52][0], QStringLiteral("权益乘数"));
    EXPECT_EQ(t.rows[52][1], QStringLiteral("2.00倍 "));
    // The third column of a middle row holds the fraction bar of the written-out formula.
    EXPECT_EQ(t.rows[52][2], QStringLiteral("       —————————"));
    EXPECT_EQ(t.rows[55][0], QStringLiteral("产权比率"));
    // Banding goes by whole blocks of three: rows 3 to 5 are shaded, and the blocks on either side
    // are not.
    EXPECT_TRUE(t.banded[3] && t.banded[5] && !t.banded[6] && !t.banded[0]);
}

// A set with three balanced vouchers posted in period 1, small enough to work out each expected
// figure by hand.
class FinancialIndicesOnASet : public AnalysisFixture {
protected:
    void SetUp() override {
        AnalysisFixture::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this test the
        // vouchers would be entered into a set that was never made ready.
        if (HasFatalFailure())
            return;
        voucher(1, {{"1001", 600, 0}, {"4001", 0, 600}});
        voucher(1, {{"100201", 400, 0}, {"2001", 0, 400}});
        voucher(1, {{"1001", 300, 0}, {"6001", 0, 300}});
        post();
    }
};

TEST_F(FinancialIndicesOnASet, FiguresOfThePeriodComputed) {
    int computed = 0;
    const IndexFigures f = ReadIndexFigures(*db, 12, &computed);
    EXPECT_EQ(computed, 1);  // a later period reads the current one
    // Debits to 1001 and 100201: 600 + 300 + 400 = 1,300.
    EXPECT_EQ(f.CA, M(1300));
    // Mean of the opening and closing amounts: (0 + 1,300) / 2.
    EXPECT_EQ(f.CAavg, M(650));
    EXPECT_EQ(f.CL, M(400));
    EXPECT_EQ(f.TA, M(1300));
    // 600 credited to 4001 plus the 300 earned on 6001, which counts here although no voucher has
    // transferred it.
    EXPECT_EQ(f.E, M(900));
    EXPECT_EQ(f.S, M(300));
    EXPECT_EQ(f.N, M(300));
    EXPECT_EQ(f.PL, M(0));
    const IndexTable t = BuildIndexTable(f);
    EXPECT_EQ(t.rows[43][1], QStringLiteral("325.00% "));  // 1,300 / 400
}

TEST_F(FinancialIndicesOnASet, WindowShowsThePeriodComputed) {
    keepOpenedWindows();
    RegisterAnalysisCommands();
    common::FindNavigatorCommand(QStringLiteral("mnuWAnaIndex"))->handler();
    ASSERT_EQ(opened.size(), 1u);
    auto* w = qobject_cast<frmIndex*>(opened[0].data());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("财务指标分析"));
    // One heading row above the 57 table rows. Grid rows and columns count from 1, so table row
    // 43, column 1 appears at grid row 45, column 2.
    EXPECT_EQ(w->screenGrid().rows(), 58);
    EXPECT_EQ(w->screenGrid().cellText(1, 2), QStringLiteral("指标值"));
    EXPECT_EQ(w->screenGrid().cellText(45, 1), QStringLiteral("流动比率"));
    EXPECT_EQ(w->screenGrid().cellText(45, 2), QStringLiteral("325.00% "));
    EXPECT_EQ(w->periodList()->count(), 12);
    // Period 12 chosen in period 1: period 1 is computed, and the heading
    // (printed as it stands) names period 1, whose figures these are.
    const QString current = w->screenGrid().textLineText(3);
    EXPECT_TRUE(current.contains(QStringLiteral("会计期间：2024年"))) << current.toStdString();
    // The list index counts from 0, so 11 is period 12.
    w->periodList()->setCurrentIndex(11);
    w->Compute();
    EXPECT_EQ(w->computedPeriod(), 1);
    EXPECT_EQ(w->screenGrid().cellText(45, 2), QStringLiteral("325.00% "));
    EXPECT_EQ(w->screenGrid().textLineText(3), current);
    EXPECT_FALSE(w->screenGrid().textLineText(3).contains(QStringLiteral("12月")))
        << w->screenGrid().textLineText(3).toStdString();
    EXPECT_FALSE(w->offersFilter());
    closeOpenedWindows();
}

// The window as a user keeps it: each index reads as one block of three
// rows, the sums show "正在汇总... " while they run, long numbers are masked
// when the set asks for it, and the column widths are stored under "Index"
// until 恢复预设列宽 brings the defaults back.
TEST_F(FinancialIndicesOnASet, TheWindowKeepsItsLayoutAndJoinsEachBlock) {
    // Set before the window opens, and put back to 0 at the end of the test.
    ASSERT_TRUE(db::SetOption(QStringLiteral("GL_MasOverLongNumInLdg"), Value(1)));
    keepOpenedWindows();
    RegisterAnalysisCommands();
    // Drops earlier status texts, so the one found below must come from this opening.
    ui.clearRecords();
    common::FindNavigatorCommand(QStringLiteral("mnuWAnaIndex"))->handler();
    ASSERT_EQ(opened.size(), 1u);
    auto* w = qobject_cast<frmIndex*>(opened[0].data());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(ui.statusHistory().contains(QStringLiteral("正在汇总... "))) << ui.statusHistory().join("|").toStdString();
    LedgerGrid& g = w->screenGrid();
    for (int block = 0; block < 19; ++block) {
        // Grid row 1 is the heading, so blocks start at 2, 5, 8 and so on up to 56, whose last row
        // is 58.
        const int first = 2 + 3 * block;
        EXPECT_TRUE(g.rowHideHorzLine(first) && g.rowHideHorzLine(first + 1)) << first;
        // The line under the third row stays, which separates one block from the next.
        EXPECT_FALSE(g.rowHideHorzLine(first + 2)) << first;
    }
    EXPECT_FALSE(g.colMaskOverflow(1));
    EXPECT_TRUE(g.colMaskOverflow(2) && g.colMaskOverflow(3));
    const int defaultWidth = g.colWidth(1);
    // Halved before tripling, in whole numbers: a width of 1001 would give 1500, not 1501.
    EXPECT_EQ(g.colWidth(3), defaultWidth / 2 * 3);
    g.setColWidth(1, defaultWidth + 600);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Refresh")));
    closeOpenedWindows();

    keepOpenedWindows();
    common::FindNavigatorCommand(QStringLiteral("mnuWAnaIndex"))->handler();
    ASSERT_EQ(opened.size(), 1u);
    // The first window has been closed and g still refers to its grid, so from here on the grid is
    // reached through w.
    w = qobject_cast<frmIndex*>(opened[0].data());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->screenGrid().colWidth(1), defaultWidth + 600);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ColWidth")));
    EXPECT_EQ(w->screenGrid().colWidth(1), defaultWidth);
    closeOpenedWindows();
    ASSERT_TRUE(db::SetOption(QStringLiteral("GL_MasOverLongNumInLdg"), Value(0)));
}

}  // namespace
}  // namespace qb::test
