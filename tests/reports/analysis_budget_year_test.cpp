// The financial analysis compared with the budget of an earlier year: the
// year-end close keeps each closed year's budget (GLBudgetHist), and a
// comparison of that year's figures reads that year's budget.

#include "tests/admin/admin_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/account_set.h"
#include "db/current_db.h"
#include "period/posting_run.h"
#include "period/year_end.h"
#include "reports/analysis/analysis_books.h"
#include "reports/analysis/analysis_build.h"
#include "reports/analysis/analysis_model.h"
#include "reports/budget/budget_store.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace reports::analysis;

class AnalysisBudgetYear : public AdminFixture {};

// 1001's budget of 2023: 30.00 in period 3, 500.00 in period 12.  After the
// close the set is in 2024, whose budget table holds only what the close
// kept.  The comparison of 2023 with the budget takes 2023's: period 3
// reads 30.00, quarter 4 reads 500.00; 2024 still reads its own budget.
TEST_F(AnalysisBudgetYear, AComparisonOfAnEarlierYearReadsThatYearsBudget) {
    admin::NewAccountSetPlan plan = TestSetPlan(-1);
    plan.startYear = 2023;
    plan.startPeriod = 12;
    const QString file = path("budget.AIS");
    ASSERT_TRUE(CreateSetAsManager(file, plan)) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    Db* db = db::CurrentDb();
    ASSERT_TRUE(db);
    reports::BudgetScope s;
    s.account = QStringLiteral("1001");
    s.currency = QStringLiteral("RMB");
    std::vector<reports::BudgetPeriod> budget(12);
    budget[2].budget = Money::units(30);
    budget[11].budget = Money::units(500);
    ASSERT_TRUE(reports::SaveBudget(*db, s, 1, budget).ok());
    period::PostingRequest request;
    request.gapRule = period::GapRule::Allow;
    (void)period::RunPosting(*db, request);
    QString archive;
    ASSERT_FALSE(period::CopyAccountSetForYearEnd(*db, db->path(), &archive));
    ui.answer(common::MsgResult::Yes);
    ASSERT_EQ(period::CloseYear(*db, archive), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();

    const AccountChart chart = AccountChart::load(*db);
    AnalysisBooks books(*db, chart);
    AnalysisCalendar cal(*db, books);
    ASSERT_EQ(cal.currentYear(), 2024);
    AnalysisReport r;
    r.dataSource = SourceBalance;
    AnalysisItem item;
    item.ItemName = QStringLiteral("现金");
    item.Formula = QStringLiteral("<1001>");
    r.items.push_back(item);
    for (AnalysisItem& i : r.items)
        NormalizeAnalysisItem(i, chart);
    const auto budgetIn = [&](int year, int period, int kind, int source) {
        AnalysisConditions c = DefaultConditions(cal.currentYear(), cal.currentPeriod());
        c.method = MethodComparison;
        c.compareBase = CompareBudget;
        c.periodKind = kind;
        c.year = year;
        c.period = period;
        r.dataSource = source;
        return BuildAnalysis(r, books, cal, c).cells[0][1].value_or(0);
    };
    EXPECT_DOUBLE_EQ(budgetIn(2023, 3, KindOfPeriod, SourceBalance), 30);
    EXPECT_DOUBLE_EQ(budgetIn(2023, 4, KindOfQuarter, SourceBalance), 500);
    EXPECT_DOUBLE_EQ(budgetIn(2023, 1, KindOfQuarter, SourceDebit), 30);
    EXPECT_DOUBLE_EQ(budgetIn(2024, 1, KindOfPeriod, SourceBalance),
                     db->scalar("SELECT FBudget / 10000.0 FROM GLBudget WHERE FPeriod = 1 AND FAcctID = '1001' AND "
                                "FCyID = '*'")
                         ->toDouble());
    admin::DetachAccountSet();
}

}  // namespace
}  // namespace qb::test
