// The analysis window offscreen: opened by its commands, the report view of
// the generated layout, the conditions dialog, the graph view with its
// group buttons, one window at a time.
#include "tests/reports/analysis/analysis_fixture.h"

#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "db/oplog.h"
#include "platform/chart/chart_view.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "reports/analysis/dlgAnaRptFilter.h"
#include "reports/analysis/dlgGraphSelect.h"
#include "reports/analysis/frmAnaRpt.h"

#include <QApplication>
#include <QButtonGroup>
#include <QChart>
#include <QClipboard>
#include <QListWidget>
#include <QPieSeries>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace reports::analysis;

class AnalysisWindow : public AnalysisFixture {
protected:
    void SetUp() override {
        AnalysisFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_previous = common::InstallWindowLauncher([this](const common::LaunchPlan& plan) {
            QWidget* w = plan.create();
            opened.emplace_back(w);
            w->resize(900, 600);
            w->show();
            return common::LaunchOutcome::Opened;
        });
        RegisterAnalysisCommands();
        voucher(1, {{"1001", 600, 0}, {"4001", 0, 600}});
        voucher(1, {{"100201", 400, 0}, {"6001", 0, 400}});
        post();
    }
    void TearDown() override {
        for (auto& w : opened)
            delete w.data();
        opened.clear();
        common::InstallWindowLauncher(m_previous);
        AnalysisFixture::TearDown();
    }
    frmAnaRpt* run(const char* command) {
        const common::NavigatorCommand* c = common::FindNavigatorCommand(QLatin1String(command));
        EXPECT_NE(c, nullptr);
        if (!c)
            return nullptr;
        c->handler();
        return opened.empty() ? nullptr : qobject_cast<frmAnaRpt*>(opened.back().data());
    }
    int findRow(frmAnaRpt& w, const QString& caption) {
        for (int r = 1; r <= w.screenGrid().rows(); ++r)
            if (w.rowText(r).startsWith(caption + u'|'))
                return r;
        return -1;
    }
    std::vector<QPointer<QWidget>> opened;
    common::WindowLauncher m_previous;
};

TEST_F(AnalysisWindow, BalanceSheetOpensInTheReportViewAndDrawsItsPies) {
    frmAnaRpt* w = run("mnuWAnaBalSheet");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("资产负债分析"));
    EXPECT_EQ(w->viewMode(), 1);
    EXPECT_TRUE(w->screenGrid().isVisible());
    EXPECT_FALSE(w->graph().isVisible());
    // No custom-report tools on a generated layout.
    for (const char* tool : {"New", "Open", "Save", "SaveAs", "ModeAnaRpt", "AnaList", "StruBase"})
        EXPECT_FALSE(w->toolEnabled(QLatin1String(tool))) << tool;
    EXPECT_TRUE(w->childCommandEnabled(QStringLiteral("Print")));  // Manager holds (115, 4, 256)
    EXPECT_TRUE(w->childCommandEnabled(QStringLiteral("Filter")));
    const int assets = findRow(*w, QStringLiteral("资产总计"));
    ASSERT_GT(assets, 0);
    EXPECT_EQ(w->screenGrid().fixedRows(), 2);
    EXPECT_EQ(w->screenGrid().displayText(assets, 4), QStringLiteral("1,000.00"));
    EXPECT_EQ(w->screenGrid().displayText(assets, 5), QStringLiteral("100.00"));
    const int grand = findRow(*w, QStringLiteral("负债及所有者权益总计"));
    EXPECT_EQ(w->screenGrid().displayText(grand, 4), QStringLiteral("1,000.00"));

    // The graph view: the asset pie, the group buttons, Copy; no preview.
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ModeGrap")));
    EXPECT_EQ(w->viewMode(), 2);
    EXPECT_TRUE(w->graph().isVisible());
    EXPECT_FALSE(w->screenGrid().isVisible());
    ASSERT_TRUE(w->graph().isDrawn());
    EXPECT_EQ(w->graph().data().title, QStringLiteral("资产构成图"));
    auto* pie = qobject_cast<QPieSeries*>(w->graph().chart()->series().value(0));
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(pie->slices().value(0)->label(), QStringLiteral("库存现金 60.00%"));
    EXPECT_TRUE(w->toolEnabled(QStringLiteral("Copy")));
    EXPECT_FALSE(w->childCommandEnabled(QStringLiteral("PrintPre")));
    EXPECT_TRUE(w->childCommandEnabled(QStringLiteral("Filter")));  // the graph choice
    EXPECT_TRUE(w->Bar_Click(QStringLiteral("Copy")));
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
    // No liabilities: their graph stays cleared; equity includes the
    // period's profit through the balancing row.
    w->groupButtons()->button(1)->click();
    EXPECT_FALSE(w->graph().isDrawn());
    EXPECT_FALSE(w->toolEnabled(QStringLiteral("Copy")));
    w->groupButtons()->button(2)->click();
    ASSERT_TRUE(w->graph().isDrawn());
    EXPECT_EQ(w->graph().data().title, QStringLiteral("所有者权益构成图"));
    EXPECT_EQ(w->graph().data().points.at(0).legend.section(u' ', 1), QStringLiteral("60.00%"));

    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ModeRpt")));
    EXPECT_EQ(w->viewMode(), 1);
    EXPECT_TRUE(w->screenGrid().isVisible());
    EXPECT_EQ(count("SELECT count(*) FROM GLLog WHERE FFunctionID = 'J001006' AND FStatement = 3"), 1);
}

TEST_F(AnalysisWindow, ConditionsDialogRefusesAndRebuilds) {
    frmAnaRpt* w = run("mnuWAnaPLStmt");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("利润分析"));
    // A trend of 21 periods is refused; 3 periods are built.
    bool refused = false;
    QTimer::singleShot(0, [&] {
        auto& d = w->conditionsDialog();
        static_cast<QRadioButton*>(d.methodGroup()->button(MethodTrend))->click();
        d.box(QStringLiteral("txtStartYear"))->setValue(2024);
        d.box(QStringLiteral("txtStartPeriod"))->setValue(1);
        d.box(QStringLiteral("txtEndYear"))->setValue(2025);
        d.box(QStringLiteral("txtEndPeriod"))->setValue(9);
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        refused = d.isVisible() && ui.prompts().contains(QStringLiteral("趋势分析最多只能分析二十个期间的数据。"));
        d.box(QStringLiteral("txtEndYear"))->setValue(2024);
        d.box(QStringLiteral("txtEndPeriod"))->setValue(3);
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Filter")));
    EXPECT_TRUE(refused);
    EXPECT_EQ(w->table().method, MethodTrend);
    EXPECT_EQ(w->screenGrid().cols(), 4);
    const int income = findRow(*w, QStringLiteral("一、营业收入"));
    ASSERT_GT(income, 0);
    EXPECT_EQ(w->screenGrid().displayText(income, 2), QStringLiteral("400.00"));

    // The trend graph of the selected row.
    w->screenGrid().setCurrentRow(income);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ModeGrap")));
    EXPECT_EQ(w->graph().data().title, QStringLiteral("趋势图（营业收入）"));
    EXPECT_EQ(w->graph().data().points.size(), 3u);
    EXPECT_FALSE(w->groupButtons()->button(0)->isVisible());

    // Cancel keeps the analysis as it was.
    QTimer::singleShot(0, [&] { w->conditionsDialog().findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); });
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ModeRpt")));
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Filter")));
    EXPECT_EQ(w->table().method, MethodTrend);
}

TEST_F(AnalysisWindow, TheGraphChoiceIsKeptPerGroupAndMethod) {
    frmAnaRpt* w = run("mnuWAnaBalSheet");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ModeGrap")));
    EXPECT_EQ(w->graphKey(), QStringLiteral("资产"));
    // The template's row for 资产 has no type: the pie with style 2.
    EXPECT_EQ(w->graph().data().type, 2);
    EXPECT_EQ(w->graph().data().style, 2);

    // The structure is offered the pies; the choice is stored and drawn.
    QStringList offered;
    SetGraphSelectAnswerer([&](dlgGraphSelect& d) {
        for (int i = 0; i < d.typeList()->count(); ++i)
            offered << d.typeList()->item(i)->text();
        d.typeList()->setCurrentRow(0);
        ASSERT_EQ(d.styleList()->count(), 3);
        d.styleList()->setCurrentRow(1);
        d.okButton()->click();
    });
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Filter")));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("二维饼图"), QStringLiteral("三维饼图")}));
    EXPECT_EQ(w->graph().data().type, 1);
    EXPECT_EQ(w->graph().data().style, 1);
    EXPECT_EQ(count("SELECT FGraphType * 10 + FShowMode FROM GraphWork WHERE FTypeID = 1 AND FAcctName = '资产' "
                    "AND FAnalysisID = 1"),
              11);
    // Liabilities keep their own; the assets' choice comes back with the
    // group and after a refresh.
    w->groupButtons()->button(1)->click();
    EXPECT_EQ(w->graphKey(), QStringLiteral("负债"));
    w->groupButtons()->button(0)->click();
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Refresh")));
    EXPECT_EQ(w->graph().data().type, 1);

    // Cancel changes nothing.
    SetGraphSelectAnswerer([](dlgGraphSelect& d) {
        d.typeList()->setCurrentRow(1);
        d.cancelButton()->click();
    });
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Filter")));
    EXPECT_EQ(w->graph().data().type, 1);

    // A trend is offered bars, line and area; a remembered pie shows as bars.
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ModeRpt")));
    AnalysisConditions c = w->conditionsDialog().conditions();
    c.method = MethodTrend;
    c.startYear = c.endYear = 2024;
    c.startPeriod = 1;
    c.endPeriod = 2;
    w->conditionsDialog().setConditions(c);
    w->BuildAnalysisReport();
    w->screenGrid().setCurrentRow(findRow(*w, QStringLiteral("资产总计")));
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ModeGrap")));
    EXPECT_EQ(w->graph().data().type, 4);
    QString chosen, caption;
    SetGraphSelectAnswerer([&](dlgGraphSelect& d) {
        offered.clear();
        for (int i = 0; i < d.typeList()->count(); ++i)
            offered << d.typeList()->item(i)->text();
        chosen = d.typeList()->currentItem()->text();
        caption = d.windowTitle();
        d.typeList()->setCurrentRow(2);
        d.okButton()->click();
    });
    SelectedGraphSettings() = {2, 2};
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Filter")));
    SetGraphSelectAnswerer({});
    EXPECT_EQ(offered.size(), 4);
    EXPECT_EQ(chosen, QStringLiteral("三维直方图"));
    EXPECT_EQ(caption, QStringLiteral("趋势分析法 - 绝对数分析"));
    EXPECT_EQ(w->graph().data().type, 6);
    EXPECT_EQ(count("SELECT FGraphType FROM GraphWork WHERE FTypeID = 1 AND FAcctName = '资产总计' AND FAnalysisID = 3"),
              6);
}

TEST_F(AnalysisWindow, OneAnalysisWindowAtATime) {
    QPointer<frmAnaRpt> first = run("mnuWAnaBalSheet");
    ASSERT_TRUE(first);
    const std::size_t count = opened.size();
    run("mnuWAnaBalSheet");
    EXPECT_EQ(opened.size(), count);  // brought to the front
    frmAnaRpt* second = run("mnuWAnaPLStmt");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->kind(), QLatin1String(kProfitKind));
    EXPECT_TRUE(first.isNull());
}

}  // namespace
}  // namespace qb::test
