// The period reports of the fixed-asset report window: the depreciation
// table and summary, the change statement and the two structure analyses,
// the increase and decrease table, the allocation, the quantity statistics,
// the due reminder and the use analysis.
#include "tests/assets/asset_fixture.h"

#include "assets/changedoc/change_load.h"
#include "assets/code_tables.h"
#include "assets/depreciation_run.h"
#include "assets/impairment.h"
#include "db/gloptions.h"
#include "assets/reports/dlgFARptFilter.h"
#include "assets/reports/fa_report_defs.h"
#include "assets/reports/fa_scratch.h"
#include "assets/reports/fa_table_report.h"
#include "assets/reports/frmFARpt.h"
#include "common/commands/launch_plan.h"
#include "db/scratch_db.h"
#include "platform/chart/chart_view.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "voucher/voucher_handover.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <tuple>

namespace qb::assets {
namespace {

using test::u;

class FAPeriodReports : public test::AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        if (HasFatalFailure())
            return;
        addDepartment("03", u("销售部"));
        addDepartment("04", u("财务部"));
        addCategories();
        p = currentPeriod();
        s.currentPeriod = p;
        s.currentYear = int(db->scalar("SELECT FCurrYear FROM GLPref")->toInt());
        s.company = u("样例公司");
        ui.clearRecords();
    }
    void asset(const char* id, const char* cost, std::vector<std::pair<QString, double>> depts = {{"01", 100}},
               int group = 2) {
        test::AssetPlan a;
        a.id = id;
        a.name = u("资产") + id;
        a.cost = cost;
        a.departments = std::move(depts);
        a.group = group;
        addAsset(a);
    }
    void set(const QString& sql, const Params& params = {}) {
        auto r = db->exec(sql, params);
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    // Body rows as lists of cells.
    std::vector<QStringList> body(const FATableReport& t) {
        std::vector<QStringList> out;
        for (int i = 0; i < t.bodyRows(); ++i)
            out.push_back(t.bodyText(i, nullptr).split('|'));
        return out;
    }
    double number(const QString& cell) { return cell.trimmed().isEmpty() ? 0 : cell.toDouble(); }
    // The reduction method 出售, booked against 2202.
    int saleMethod() {
        addChartAccount("2202", u("应付账款"), 0);
        auto sale = SaveChangeMethod(*db, 0, 1, u("出售"), "2202", QString(), u("出售"));
        EXPECT_TRUE(sale && sale->saved);
        return sale && sale->saved ? sale->id : 0;
    }
    // The asset's reduction by the method on that day of the current
    // period, saved with its voucher.
    void sell(const QString& id, int method, int day) {
        readChangeContext();
        AssetChangeRecord r;
        ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{1, 10}, currentPeriod(), id, r));
        r.FChangeDate = QDate(2024, currentPeriod(), day);
        r.FAlterID = method;
        r.FAssetAcID = cardAssetAccount;
        ChangeBatch sold = batchOf({r}, {id});
        ASSERT_TRUE(buildAndSave(sold, 1, 10)) << ui.prompts().join("|").toStdString();
    }

    int p = 1;
    FATableSettings s;
};

// ---- 固定资产折旧表 and its summary -------------------------------------------

TEST_F(FAPeriodReports, DepreciationTableBlocksSharesAndTheEndVariant) {
    asset("A01", "12000", {{"03", 60}, {"04", 40}});
    asset("A02", "6000");
    enableSet();
    // A03 added in the period, in use before: depreciated from this period.
    addChartAccount("2202", u("应付账款"), 0);
    auto bought = SaveChangeMethod(*db, 0, 0, u("购入"), "2202", QString(), u("购入"));
    ASSERT_TRUE(bought.ok() && bought->saved);
    readChangeContext();
    AssetChangeRecord a03 = additionOf("A03", "3000", bought->id, 2);
    a03.FAssetName = u("资产A03");
    a03.FUseBeforeService = true;
    ChangeBatch added = batchOf({a03});
    ASSERT_TRUE(buildAndSave(added, 1, 0)) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    // The depreciation a change document of the period adds, in place: the
    // set has no change method that books one.
    set("UPDATE FABal SET FDebitDepr = 50.5 * 10000 WHERE FAssetID = 'A02' AND FPeriod = ?", {p});

    FAReportOptions o;
    o.deprPeriod = p;
    auto t = BuildDepreciationTable(*db, o, s);
    ASSERT_TRUE(t->error.isEmpty()) << t->error.toStdString();
    auto rows = body(*t);
    ASSERT_EQ(rows.size(), 5u);  // three assets, the subtotal, the total
    EXPECT_EQ(rows[0][0], u("机器设备"));
    EXPECT_EQ(rows[1][0], QString());
    EXPECT_EQ(rows[2][1], "A03");
    EXPECT_EQ(rows[2][3], "0");          // no begin value for an asset added in the period
    EXPECT_EQ(rows[2][7], "50");         // but its depreciation
    EXPECT_EQ(rows[2][6], QString());    // and no rate on a begin value of 0
    EXPECT_EQ(rows[0][6], "1.66666666666667");  // 200 of 12000, in percent, unrounded
    EXPECT_EQ(rows[3][2], u(kSubtotalText));
    EXPECT_TRUE(t->hideLine(0));
    EXPECT_FALSE(t->hideLine(2));

    // The end variant: column 9 of the subtotal is the sum of its rows, in
    // both number modes.
    o.deprEnd = true;
    for (bool keep : {true, false}) {
        s.keepDecimals = keep;
        rows = body(*BuildDepreciationTable(*db, o, s));
        const double sum = number(rows[0][8]) + number(rows[1][8]) + number(rows[2][8]);
        EXPECT_DOUBLE_EQ(number(rows[3][8]), sum) << keep;
        EXPECT_EQ(rows[1][8], keep ? "150.5" : "151") << keep;  // 100 + 50.5 of the period's documents
    }
    s.keepDecimals = true;

    // By department: the split asset in both blocks, each row with its
    // department's share of the begin values (noted) and the department's
    // own depreciation; the subtotals add the rows.
    o.deprEnd = false;
    o.byDept = true;
    rows = body(*BuildDepreciationTable(*db, o, s));
    QStringList seen;
    for (const QStringList& r : rows)
        seen << r.value(1) + ":" + r.value(3) + ":" + r.value(7);
    EXPECT_EQ(seen, QStringList({"A02:6000:100", "A03:0:50", ":6000:150", "A01:7200 (60%):120", ":7200:120",
                                 "A01:4800 (40%):80", ":4800:80", ":18000:350"}));

    // Nothing qualifies: the header only.
    o.deprPeriod = p + 1;
    EXPECT_EQ(BuildDepreciationTable(*db, o, s)->bodyRows(), 0);
}

TEST_F(FAPeriodReports, DepreciationTableInWholeUnitsRoundsEveryCellAndTheSummaryCountsEveryAsset) {
    asset("A01", "101", {{"03", 60}, {"04", 40}});
    test::AssetPlan idle;  // takes no depreciation outside the small-enterprise regime
    idle.id = "A02";
    idle.cost = "6000";
    idle.status = 2;
    addAsset(idle);
    enableSet();
    ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked);

    // Whole units: every amount cell rounded after it is computed, the
    // department subtotals of a 60/40 split of 101 included.
    FAReportOptions o;
    o.deprPeriod = p;
    o.byDept = true;
    o.hasZeroDepr = true;
    s.keepDecimals = false;
    auto rows = body(*BuildDepreciationTable(*db, o, s));
    QStringList begin;
    for (const QStringList& r : rows)
        if (r.value(1).isEmpty())
            begin << r.value(3);
    EXPECT_EQ(begin, QStringList({"6000", "61", "40", "6101"}));
    s.keepDecimals = true;

    // The summary: one row per group and the total, every asset counted,
    // the one without depreciation too.
    FAReportOptions sum;
    sum.deprPeriod = p;
    rows = body(*BuildDepreciationSummary(*db, sum, s));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], u("机器设备"));
    EXPECT_EQ(rows[0][1], "6101");
    EXPECT_EQ(rows[1][0], u(kTotalText));
}

// ---- 固定资产变动情况表 and the analyses ----------------------------------------

TEST_F(FAPeriodReports, ChangeStatementImpairmentAndStructureShares) {
    test::AssetPlan a1;
    a1.id = "A01";
    a1.cost = "12000";
    a1.accum = "1000";
    a1.devalue = "300";
    addAsset(a1);
    asset("A02", "6000");
    asset("B01", "2000", {{"01", 100}}, 3);
    enableSet();
    // The period's impairment: A01's 300 reversed, 200 on A02, booked.
    ASSERT_TRUE(db::SetOption(QStringLiteral("FA_UseDevalue"), true));
    storeProvisions(p, {{"A01", "-300"}, {"A02", "200"}});
    DepreciationRunOptions impairment;
    impairment.summary = u("结转减值准备费用");
    ASSERT_EQ(RunImpairmentVoucher(*db, impairment).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    auto t = BuildCategoryMovements(*db, 2, p, s);
    ASSERT_EQ(t->headerRows(), 2);
    auto rows = body(*t);
    ASSERT_EQ(rows.size(), 6u);  // 2 + subtotal, 1 + subtotal, total
    // Impairment debit column 13, credit column 14.
    EXPECT_EQ(rows[0][12], "300");
    EXPECT_EQ(rows[0][13], "0");
    EXPECT_EQ(rows[1][12], "0");
    EXPECT_EQ(rows[1][13], "200");
    EXPECT_EQ(rows[2][2], u(kSubtotalText));
    EXPECT_EQ(rows[2][12], "300");
    EXPECT_EQ(rows[2][13], "200");
    EXPECT_EQ(rows[5][1], u(kTotalText));
    EXPECT_EQ(rows[5][6], "20000");

    // Structure: a category's asset shares add up to 1, the subtotals' too.
    rows = body(*BuildCategoryMovements(*db, 8, p, s));
    EXPECT_NEAR(number(rows[0][4]) + number(rows[1][4]), 1.0, 1e-9);
    EXPECT_NEAR(number(rows[2][5]) + number(rows[4][5]), 1.0, 1e-9);
    EXPECT_EQ(rows[5][5], "1");
    // Value structure: the three shares of a row add up to 1.
    rows = body(*BuildCategoryMovements(*db, 9, p, s));
    EXPECT_NEAR(number(rows[0][7]) + number(rows[0][8]) + number(rows[0][9]), 1.0, 1e-9);

    // A closing total of 0: only the total row shows 1 (the values cleared
    // in place: reductions would take the assets out of the lists).
    set("UPDATE FABal SET FOrgVal = 0");
    rows = body(*BuildCategoryMovements(*db, 8, p, s));
    EXPECT_EQ(rows[0][5], QString());
    EXPECT_EQ(rows[2].size(), 5);  // the subtotal ends after its value
    EXPECT_EQ(rows.back()[5], "1");

    // A period before the start period in the first year moves to it (the
    // start period is fixed when a set is made: moved here for this check).
    set("UPDATE GLPref SET FStartPeriod = ?", {p + 2});
    int used = 0;
    BuildCategoryMovements(*db, 2, p, s, &used);
    EXPECT_EQ(used, p + 2);
}

// ---- 固定资产增减表 ------------------------------------------------------------

TEST_F(FAPeriodReports, IncreaseDecreaseTableLayout) {
    addChartAccount("2202", u("应付账款"), 0);
    auto bought = SaveChangeMethod(*db, 0, 0, u("购入"), "2202", QString(), u("购入"));
    ASSERT_TRUE(bought.ok() && bought->saved);
    ASSERT_TRUE(SaveChangeMethod(*db, 0, 0, u("投资者投入"), QString(), QString(), u("投资者投入"))->saved);
    ASSERT_TRUE(SaveChangeMethod(*db, 0, 1, u("其他减少"), QString(), QString(), u("其他减少"))->saved);
    ASSERT_EQ(p, 1);
    asset("A01", "12000");
    enableSet();
    // A02 bought in period 1: its addition saved and posted.
    readChangeContext();
    ChangeBatch added = batchOf({additionOf("A02", "500", bought->id, 2)});
    ASSERT_TRUE(buildAndSave(added, 1, 0)) << ui.prompts().join("|").toStdString();
    postAll();
    auto t = BuildIncreaseDecreaseTable(*db, 1, s);
    auto rows = body(*t);
    // max(3 methods + 10, 2 categories + 7) = 13 grid rows: 12 below the heading.
    ASSERT_EQ(rows.size(), 12u);
    QStringList left;
    for (const QStringList& r : rows)
        left << r[0];
    EXPECT_EQ(left, QStringList({u("一、固定资产年初原值"), u("二、本年固定资产原值增加数"), u("　　1. 购入"),
                                 u("　　2. 投资者投入"), QString(), u("　　合计"), u("三、本年固定资产原值减少数"),
                                 u("　　1. 其他减少"), QString(), u("　　合计"), QString(), u("四、本年累计折旧总额")}));
    EXPECT_EQ(rows[0][1], "12000");  // the asset added in period 1 is not in the year start
    EXPECT_EQ(rows[0][2], u("五、固定资产原值年末数"));
    EXPECT_EQ(rows[1][2], u("　　1. 房屋及建筑物"));
    EXPECT_EQ(rows[1][3], "0");
    EXPECT_EQ(rows[2][2], u("　　2. 机器设备"));
    EXPECT_EQ(rows[2][3], "12500");
    EXPECT_EQ(rows[11][2], u("八、固定资产净值"));
}

// ---- 折旧费用分配表 -------------------------------------------------------------

TEST_F(FAPeriodReports, AllocationByDepartmentAndExpenseShare) {
    // Nothing depreciated: the heading row and a total of 0.
    auto rows = body(*BuildDepreciationAllocation(*db, 5, p, s));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], u("　　合　　计"));
    EXPECT_EQ(rows[0][3], "0");

    test::AssetPlan a;
    a.id = "A01";
    a.cost = "12000";
    a.departments = {{"03", 60}, {"04", 40}};
    a.expense = {{"5591", 0, "*", 70}, {"5592", 0, "*", 30}};
    addAsset(a);
    enableSet();
    ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked);
    rows = body(*BuildDepreciationAllocation(*db, 5, p, s));
    QStringList seen;
    for (const QStringList& r : rows)
        seen << r[0] + "/" + r[1] + "/" + r[3];
    EXPECT_EQ(seen, QStringList({u("销售部/5591/84"), "/5592/36", u("财务部/5591/56"), "/5592/24",
                                 u("　　合　　计//200")}));
    rows = body(*BuildDepreciationAllocation(*db, 6, p, s));
    EXPECT_EQ(rows[0][0], u("机器设备"));
    EXPECT_EQ(rows[0][3], "140");
    // Depreciation switched off for the session: no rows.
    s.depreciationOn = false;
    EXPECT_EQ(BuildDepreciationAllocation(*db, 5, p, s)->bodyRows(), 1);
}

// ---- 固定资产数量统计表, 到期提示表 ----------------------------------------------

TEST_F(FAPeriodReports, QuantityStatisticsAndDueReminder) {
    // Every life used up.
    for (const auto& [id, cost, depts, group] :
         std::initializer_list<std::tuple<const char*, const char*, std::vector<std::pair<QString, double>>, int>>{
             {"A01", "12000", {{"01", 100}}, 2},
             {"A02", "6000", {{"03", 60}, {"04", 40}}, 2},
             {"B01", "2000", {{"01", 100}}, 3}}) {
        test::AssetPlan a;
        a.id = id;
        a.name = u("资产") + id;
        a.cost = cost;
        a.accum = cost;
        a.periods = a.life;
        a.departments = depts;
        a.group = group;
        if (a.id == "A01")
            a.factory = u("机床厂");
        addAsset(a);
    }
    enableSet();
    FAReportOptions o;
    o.deprPeriod = p;
    auto rows = body(*BuildQuantityStatistics(*db, o, s));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[2][3], "2");
    EXPECT_EQ(rows[5][3], "3");
    o.incluFA = false;
    rows = body(*BuildQuantityStatistics(*db, o, s));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][2], u("小计"));
    EXPECT_EQ(rows[1][0], u("运输工具"));

    // Due: the current state in the books with its life used up.
    // B01 sold, the reduction posted: out of the books.
    sell("B01", saleMethod(), 20);
    postAll();
    // A status code no window offers (an older build's) on A02.
    set("UPDATE FABal SET FStatus = 9 WHERE FAssetID = 'A02'");
    FAReportOptions list;
    list.listPeriod = p;
    rows = body(*BuildDueReminder(*db, list, s));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][7], u("机床厂"));
    EXPECT_EQ(rows[1][4], u("销售部 60%  /  财务部 40%"));
    EXPECT_EQ(rows[1][5], u("未知"));
}

// ---- 固定资产处理情况表 --------------------------------------------------------

TEST_F(FAPeriodReports, DisposalListsEachAssetOnceFromItsDocumentsPeriod) {
    const int sale = saleMethod();
    asset("A01", "12000");
    asset("A02", "6000");
    enableSet();
    // A01 sold in period 3, the reduction posted; the periods closed up to 6.
    closePeriod();
    closePeriod();
    sell("A01", sale, 15);
    FAReportOptions o;
    o.alterId = sale;
    o.alterName = u("出售");
    o.alterStart = 1;
    o.alterEnd = 3;
    // Not posted yet: not disposed of.
    EXPECT_EQ(BuildDisposalStatement(*db, o, s)->bodyRows(), 0);
    postAll();
    for (int i = 0; i < 3; ++i)
        closePeriod();
    p = currentPeriod();
    ASSERT_EQ(p, 6);
    auto t = BuildDisposalStatement(*db, o, s);
    ASSERT_TRUE(t->error.isEmpty()) << t->error.toStdString();
    auto rows = body(*t);
    ASSERT_EQ(rows.size(), 3u);  // the asset, the subtotal, the total
    EXPECT_EQ(rows[0][1], "A01");
    EXPECT_EQ(rows[0][3], "12000");
    EXPECT_EQ(rows[0][9], "2024/03/15");
    EXPECT_EQ(rows[2][2], u(kTotalText));
    o.alterStart = 4;
    o.alterEnd = 6;
    EXPECT_EQ(BuildDisposalStatement(*db, o, s)->bodyRows(), 0);
    // No method: the header only.
    o.alterId = -1;
    EXPECT_EQ(BuildDisposalStatement(*db, o, s)->bodyRows(), 0);
}

// By department an asset of two departments stands in each department's
// block with that department's share, so that a block's subtotal adds its
// rows and the total is the whole asset once.
TEST_F(FAPeriodReports, DisposalByDepartmentRowsAddUpToTheirSubtotals) {
    const int sale = saleMethod();
    asset("A01", "12000", {{"03", 60}, {"04", 40}});
    enableSet();
    sell("A01", sale, 15);
    postAll();
    FAReportOptions o;
    o.alterId = sale;
    o.alterName = u("出售");
    o.alterStart = p;
    o.alterEnd = p;
    o.byDept = true;
    auto rows = body(*BuildDisposalStatement(*db, o, s));
    QStringList seen;
    for (const QStringList& r : rows)
        seen << r.value(0) + "/" + r.value(1) + "/" + r.value(3) + "/" + r.value(8);
    EXPECT_EQ(seen, QStringList({u("销售部/A01/7200/7200"), u("//7200/7200"), u("财务部/A01/4800/4800"),
                                 u("//4800/4800"), u("//12000/12000")}))
        << seen.join(" ").toStdString();
}

// ---- 固定资产使用情况分析表 ------------------------------------------------------

TEST_F(FAPeriodReports, UseAnalysisSharesAndTotals) {
    UseAnalysisFigures f;
    auto rows = body(*BuildUseAnalysis(*db, p, s, &f));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0][0], u("使用中"));
    EXPECT_EQ(rows[4][0], u("融资性租入"));
    EXPECT_EQ(rows[5][1], "0");

    for (const auto& [id, cost] : {std::pair{"A01", "3000"}, std::pair{"A02", "1000"}}) {
        test::AssetPlan a;
        a.id = id;
        a.cost = cost;
        a.accum = "500";
        addAsset(a);
    }
    enableSet();
    // Status 6, which no window offers: counted in the totals only.
    set("UPDATE FABal SET FStatus = 6 WHERE FAssetID = 'A02'");
    rows = body(*BuildUseAnalysis(*db, p, s, &f));
    EXPECT_DOUBLE_EQ(number(rows[0][2]), 0.75);  // a status 6 asset counts in the totals only
    EXPECT_EQ(rows[0][6], QString());            // no impairment: no share
    EXPECT_DOUBLE_EQ(number(rows[0][4]), 0.5);
    EXPECT_EQ(rows[5][1], "4000");
    EXPECT_TRUE(f.present[0]);
    EXPECT_FALSE(f.present[1]);
    EXPECT_EQ(f.org[0], Money::units(3000));
}

// The use analysis states the period's end: an asset whose state of use a
// posted other change set counts under its new state, in the current
// period and once that period is closed.
TEST_F(FAPeriodReports, UseAnalysisTakesTheStateOfUseThePeriodEndsWith) {
    setPref("fCheckVch", false);
    for (const auto& [id, cost] : {std::pair{"A01", "3000"}, std::pair{"A02", "1000"}}) {
        test::AssetPlan a;
        a.id = id;
        a.cost = cost;
        addAsset(a);
    }
    enableSet();
    readChangeContext();
    ASSERT_TRUE(saveOtherChange("A02", 0, 2)) << ui.prompts().join("|").toStdString();  // 未使用
    postAll();
    const auto byState = [&](int period) {
        QStringList out;
        for (const QStringList& r : body(*BuildUseAnalysis(*db, period, s)))
            out << r.value(0) + "=" + r.value(1);
        return out;
    };
    const QStringList expected{u("使用中=3000"), u("未使用=1000"), u("不需用="), u("经营性租出="), u("融资性租入="),
                               u("  合计=4000")};
    EXPECT_EQ(byState(p), expected);
    closePeriod();
    s.currentPeriod = currentPeriod();
    EXPECT_EQ(byState(p), expected);
    EXPECT_EQ(byState(p + 1), expected);
}

// The analyses of the closing values by category take the category the
// period ends with: an asset moved to 运输工具 by a posted other change
// stands there in the structure analyses and in the year-end values of the
// increase and decrease table.
TEST_F(FAPeriodReports, ClosingValuesByCategoryTakeTheCategoryThePeriodEndsWith) {
    setPref("fCheckVch", false);
    asset("A01", "3000");
    asset("A02", "1000");
    enableSet();
    readChangeContext();
    AssetChangeRecord o;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{ChangeMode::New, 2}, p, "A02", o));
    o.FChangeDate = QDate(2024, p, 20);
    o.FAssetAcID = cardAssetAccount;
    o.FGroupID = 3;
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    ChangeBatch batch = batchOf({o}, {"A02"});
    ASSERT_TRUE(buildAndSave(batch, ChangeMode::New, 2)) << ui.prompts().join("|").toStdString();
    postAll();
    const auto check = [&](int period) {
        for (int report : {8, 9}) {
            QStringList seen;
            for (const QStringList& r : body(*BuildCategoryMovements(*db, report, period, s)))
                seen << r.value(0) + "/" + r.value(1) + "/" + r.value(3);
            EXPECT_EQ(seen, QStringList({u("机器设备/A01/3000"), u("//3000"), u("运输工具/A02/1000"), u("//1000"),
                                         u("//4000")}))
                << report << " " << period;
        }
        QStringList right;
        for (const QStringList& r : body(*BuildIncreaseDecreaseTable(*db, period, s)))
            if (r.value(2).startsWith(u("　　")))
                right << r.value(2) + "=" + r.value(3);
        EXPECT_EQ(right, QStringList({u("　　1. 房屋及建筑物=0"), u("　　2. 机器设备=3000"), u("　　3. 运输工具=1000"),
                                      u("　　合计=4000")}))
            << period;
    };
    check(p);
    closePeriod();
    s.currentPeriod = currentPeriod();
    check(p);
}

// ---- the window --------------------------------------------------------------

TEST_F(FAPeriodReports, EveryOfferedReportOpensFromTheChooser) {
    asset("A01", "12000");
    enableSet();
    RegisterFAReportScratchTables();
    ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
    std::vector<QPointer<QWidget>> opened;
    auto previous = common::InstallWindowLauncher([&](const common::LaunchPlan& plan) {
        QWidget* w = plan.create();
        if (plan.filter && !plan.filter(w)) {
            delete w;
            return common::LaunchOutcome::Cancelled;
        }
        opened.emplace_back(w);
        w->show();
        return common::LaunchOutcome::Opened;
    });
    for (int r = 0; r < kFAReportCount; ++r) {
        if (!dlgFARptFilter::reportOffered(r))
            continue;
        QTimer::singleShot(0, [] {
            for (int i = 0; i < 100; ++i) {
                if (auto* d = qobject_cast<dlgFARptFilter*>(QApplication::activeModalWidget())) {
                    d->btnOK->click();
                    return;
                }
                QTest::qWait(10);
            }
        });
        OpenFAReport(r);
        const auto windows = OpenFAReportWindows();
        ASSERT_FALSE(windows.empty()) << r;
        frmFARpt* w = windows.back();
        EXPECT_EQ(w->report(), r);
        EXPECT_TRUE(w->windowTitle().startsWith(FAReportTitle(r))) << r;
        const auto logs = count("SELECT count(*) FROM GLLog WHERE FFunctionID = ? AND FStatement = 3",
                                {FAReportLogId(r)});
        EXPECT_EQ(logs, 1) << r;
        EXPECT_TRUE(ui.boxes().empty()) << r << ui.prompts().join("|").toStdString();
        // The use analysis alone shows its two graphs, five labelled values each.
        EXPECT_EQ(w->graph1->isVisible(), r == 7) << r;
        if (r == 7) {
            for (ChartView* graph : {w->graph1, w->graph2}) {
                ASSERT_EQ(graph->data().points.size(), 5u);
                EXPECT_EQ(graph->data().points[0].label, u("使用中"));
                EXPECT_TRUE(graph->isDrawn());
            }
            EXPECT_EQ(w->graph1->data().title, u("原值"));
            EXPECT_EQ(w->graph2->data().title, u("累计折旧"));
            EXPECT_DOUBLE_EQ(w->graph1->data().points[0].value, 12000.0);
            // A status no asset has keeps its label and draws nothing, not 0.
            EXPECT_TRUE(w->graph1->data().points[0].hasValue);
            EXPECT_FALSE(w->graph1->data().points[1].hasValue);
            EXPECT_FALSE(w->graph2->data().points[1].hasValue);
        }
        // The grid asks for its rows: the heading and every body row answer.
        LedgerGrid& g = w->screenGrid();
        for (int row = 1; row <= g.rows(); ++row)
            g.rowCells(row);
    }
    for (auto& w : opened)
        delete w.data();
    FAReportLauncher::unloadFilter();
    common::InstallWindowLauncher(previous);
    db::CloseScratchDatabase();
}

}  // namespace
}  // namespace qb::assets
