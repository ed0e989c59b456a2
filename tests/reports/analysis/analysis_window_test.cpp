// The analysis window offscreen: opened by its commands, the report view of
// the generated layout, the conditions dialog, the graph view with its
// group buttons, one window at a time.
#include "tests/reports/analysis/analysis_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/access_manager.h"
#include "admin/manager_db.h"
#include "admin/rights.h"
#include "admin/users_groups.h"
#include "common/page_setup.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/help.h"
#include "common/os_services.h"
#include "db/gloptions.h"
#include "db/oplog.h"
#include "platform/chart/chart_view.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "reports/analysis/dlgAnaRptFilter.h"
#include "reports/analysis/dlgGraphSelect.h"
#include "reports/analysis/analysis_store.h"
#include "reports/analysis/frmAnaRpt.h"

#include <QApplication>
#include <QButtonGroup>
#include <QChart>
#include <QLineEdit>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPieSeries>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace reports::analysis;

// Each test starts from two posted vouchers of January 2024: 600 debited to 1001 against 4001, and
// 400 debited to 100201 against 6001. Assets therefore total 1,000.00, income is 400.00, and 1001
// holds 60 % of the assets. The figures expected in the tests below rest on these amounts.
class AnalysisWindow : public AnalysisFixture {
protected:
    void SetUp() override {
        AnalysisFixture::SetUp();
        // An ASSERT that fails in the base SetUp leaves only that function, so the failure has to
        // be asked for here before the account set is used.
        if (HasFatalFailure())
            return;
        // The launcher goes in before a test runs a command; otherwise the window would not be
        // listed in `opened`, and run could not find it.
        keepOpenedWindows();
        RegisterAnalysisCommands();
        voucher(1, {{"1001", 600, 0}, {"4001", 0, 600}});
        voucher(1, {{"100201", 400, 0}, {"6001", 0, 400}});
        post();
    }
    void TearDown() override {
        // The windows go first, while the fixture they were opened with is still whole.
        closeOpenedWindows();
        AnalysisFixture::TearDown();
    }
    // Runs the command's handler and returns the last window in `opened`, whether or not this call
    // opened it. A command that is refused, or that only brings a window to the front, therefore
    // gives back the earlier window. The result is null when the command is unknown, nothing is
    // listed, or the last window is gone or of another class.
    frmAnaRpt* run(const char* command) {
        const common::NavigatorCommand* c = common::FindNavigatorCommand(QLatin1String(command));
        EXPECT_NE(c, nullptr);
        if (!c)
            return nullptr;
        c->handler();
        return opened.empty() ? nullptr : qobject_cast<frmAnaRpt*>(opened.back().data());
    }
    // Returns the first grid row, counted from 1, whose text begins with the caption and the
    // column separator, or -1. The separator keeps a caption from matching a longer one that
    // starts the same way. Leading indentation is part of the row text, so an indented row is
    // found only with its indentation.
    int findRow(frmAnaRpt& w, const QString& caption) {
        for (int r = 1; r <= w.screenGrid().rows(); ++r)
            if (w.rowText(r).startsWith(caption + u'|'))
                return r;
        return -1;
    }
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
    // The asset total is the base row of this layout, so its own share is 100 %.
    EXPECT_EQ(w->screenGrid().displayText(assets, 5), QStringLiteral("100.00"));
    // The period is not closed, so the 400 of income is still on 6001. The 600 on 4001 alone would
    // leave this side short; the balancing row adds the 400 and brings the total to 1,000.00.
    const int grand = findRow(*w, QStringLiteral("负债及所有者权益总计"));
    EXPECT_EQ(w->screenGrid().displayText(grand, 4), QStringLiteral("1,000.00"));

    // The graph view: the asset pie, the group buttons, Copy; no preview.
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ModeGrap")));
    EXPECT_EQ(w->viewMode(), 2);
    EXPECT_TRUE(w->graph().isVisible());
    EXPECT_FALSE(w->screenGrid().isVisible());
    ASSERT_TRUE(w->graph().isDrawn());
    EXPECT_EQ(w->graph().data().title, QStringLiteral("资产构成图"));
    // value(0) gives null when the chart has no series, and the cast gives null for a series that
    // is no pie, so the one ASSERT covers both.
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
    // section takes what follows the first space, so the share is checked apart from the account's
    // name: 600 of 1,000 is 60.00%. A legend with two spaces before its share would leave one in
    // front and fail here.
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
    // Bar_Click does not return until the dialog is done, so the user's part is queued beforehand
    // and runs from the dialog's event loop. The first OK must leave the dialog open for the
    // second to be reached with it still in use.
    QTimer::singleShot(0, [&] {
        auto& d = w->conditionsDialog();
        static_cast<QRadioButton*>(d.methodGroup()->button(MethodTrend))->click();
        d.box(QStringLiteral("txtStartYear"))->setValue(2024);
        d.box(QStringLiteral("txtStartPeriod"))->setValue(1);
        // From period 1 of 2024 to period 9 of 2025 is 12 + 9 = 21 periods, one more than the
        // prompt allows.
        d.box(QStringLiteral("txtEndYear"))->setValue(2025);
        d.box(QStringLiteral("txtEndPeriod"))->setValue(9);
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        // Noted inside the timer, because the dialog is closed again by the time Bar_Click
        // returns. Both signs are needed: the dialog still open and the prompt shown.
        refused = d.isVisible() && ui.prompts().contains(QStringLiteral("趋势分析最多只能分析二十个期间的数据。"));
        d.box(QStringLiteral("txtEndYear"))->setValue(2024);
        d.box(QStringLiteral("txtEndPeriod"))->setValue(3);
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Filter")));
    EXPECT_TRUE(refused);
    EXPECT_EQ(w->table().method, MethodTrend);
    // The caption column and one column for each of the three periods; column 2 is thus period 1,
    // with the 400 credited to 6001.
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
    // The report view has to come back first: in the graph view Filter opens the graph choice
    // instead of the conditions, and the queued click on Cancel would miss its dialog.
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ModeRpt")));
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Filter")));
    EXPECT_EQ(w->table().method, MethodTrend);
}

// F1 in the window and in its conditions opens the help page of the analysis
// at hand; the base period and its labels are greyed unless a base period is
// chosen.
TEST_F(AnalysisWindow, TheConditionsHelpFollowsTheAnalysisAndTheBasePeriodIsGreyedUntilChosen) {
    QTemporaryDir help;
    ASSERT_TRUE(help.isValid());
    QFile ini(help.filePath(QLatin1String(common::kHelpTopicIniName)));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Each topic gets two sections, one for the dialog and one for the window, and each section
    // names a page of its own. The name of the page opened thus tells which section was looked up.
    for (const char* topic : {"Asset", "Profit", "UserDefine"}) {
        ini.write(QStringLiteral("[dlgAnaRptFilter%1]\r\nFileName=%1.html\r\n[frmAnaRpt%1]\r\nFileName=w%1.html\r\n")
                      .arg(QLatin1String(topic))
                      .toLatin1());
        for (const QString& name : {QStringLiteral("%1.html"), QStringLiteral("w%1.html")}) {
            // The pages stay empty, since the opener installed below takes only their names.
            QFile page(help.filePath(name.arg(QLatin1String(topic))));
            ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        }
    }
    // Closing writes out what is still buffered, so the topics are complete on disk before the
    // folder is put to use.
    ini.close();
    common::SetHelpFolder(help.path() + u'/');
    QStringList pages;
    const common::UrlOpener previous = common::InstallUrlOpener([&](const QUrl& url) {
        // Only the file name is kept, which leaves the path of the temporary folder out of the
        // comparison at the end.
        pages << QFileInfo(url.toLocalFile()).fileName();
        return true;
    });
    // Accepts either way of greying: a disabled control, or one still enabled whose text is drawn
    // in the grey 128, 128, 128.
    auto greyed = [](QWidget* w) {
        return !w->isEnabled() || w->palette().color(QPalette::Active, QPalette::WindowText) == QColor(128, 128, 128);
    };
    for (const char* command : {"mnuWAnaBalSheet", "mnuWAnaPLStmt"}) {
        frmAnaRpt* w = run(command);
        ASSERT_NE(w, nullptr) << command;
        dlgAnaRptFilter& d = w->conditionsDialog();
        d.show();
        // The dialog gets the key before the window, which fixes the order of the expected list:
        // Asset.html, then wAsset.html.
        QTest::keyClick(&d, Qt::Key_F1);
        QTest::keyClick(w, Qt::Key_F1);
        static_cast<QRadioButton*>(d.methodGroup()->button(MethodComparison))->click();
        // Both states are checked, greyed under optCompare0 and normal under optCompare2, so that
        // controls stuck in one of them fail the test.
        static_cast<QRadioButton*>(d.findChild<QRadioButton*>(QStringLiteral("optCompare0")))->click();
        for (QLabel* l : d.baseLabels())
            EXPECT_TRUE(greyed(l)) << l->text().toStdString();
        EXPECT_TRUE(greyed(d.box(QStringLiteral("txtBasePeriod"))));
        d.findChild<QRadioButton*>(QStringLiteral("optCompare2"))->click();
        for (QLabel* l : d.baseLabels())
            EXPECT_FALSE(greyed(l)) << l->text().toStdString();
        EXPECT_FALSE(greyed(d.box(QStringLiteral("txtBasePeriod"))));
        d.hide();
        // The next command starts with an empty `opened`. Closing also puts the earlier launcher
        // back, so the fixture's own has to be installed again, or the next window would not be
        // listed.
        closeOpenedWindows();
        keepOpenedWindows();
    }
    {
        // The loop covers the two generated analyses. The third topic is reached by making the
        // dialog alone and setting its module index to 2, for which UserDefine.html is expected.
        dlgAnaRptFilter custom(2024, 1, 12);
        custom.mModuleIndex = 2;
        custom.show();
        QTest::keyClick(&custom, Qt::Key_F1);
    }
    common::InstallUrlOpener(previous);
    common::SetHelpFolder(QString());
    EXPECT_EQ(pages, QStringList({"Asset.html", "wAsset.html", "Profit.html", "wProfit.html", "UserDefine.html"}))
        << ui.prompts().join("|").toStdString();
}

TEST_F(AnalysisWindow, TheGraphChoiceIsKeptPerGroupAndMethod) {
    frmAnaRpt* w = run("mnuWAnaBalSheet");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ModeGrap")));
    // In a structure the key is the name of the group shown, here 资产; in the trend further down it
    // is the caption of the selected row, 资产总计. Each key has its own row in GraphWork for an
    // analysis and a method.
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
        // An ASSERT that fails here leaves only the answerer and not the test, and it is allowed
        // because the answerer returns nothing.
        ASSERT_EQ(d.styleList()->count(), 3);
        d.styleList()->setCurrentRow(1);
        d.okButton()->click();
    });
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Filter")));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("二维饼图"), QStringLiteral("三维饼图")}));
    // List rows count from 0: the first type row is type 1, while the second style row is style 1.
    EXPECT_EQ(w->graph().data().type, 1);
    EXPECT_EQ(w->graph().data().style, 1);
    // One number checks both columns: type 1 and mode 1 give 1 * 10 + 1 = 11.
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
        // Another row is selected before Cancel, so the check below would notice a selection that
        // was applied without OK.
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
    // The build takes its conditions from the dialog, so they are put there without showing it,
    // and BuildAnalysisReport follows to apply them.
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
    // Type 2 is the pie the window drew at first. A trend's list holds no pie, so the dialog is
    // expected to open on 三维直方图 and not on what was selected before.
    SelectedGraphSettings() = {2, 2};
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Filter")));
    SetGraphSelectAnswerer({});
    EXPECT_EQ(offered.size(), 4);
    EXPECT_EQ(chosen, QStringLiteral("三维直方图"));
    EXPECT_EQ(caption, QStringLiteral("趋势分析法 - 绝对数分析"));
    // The third row of the trend's list is type 6: what is drawn and stored is the number of the
    // graph type, not the position in the list.
    EXPECT_EQ(w->graph().data().type, 6);
    EXPECT_EQ(count("SELECT FGraphType FROM GraphWork WHERE FTypeID = 1 AND FAcctName = '资产总计' AND FAnalysisID = 3"),
              6);
}

TEST_F(AnalysisWindow, ConfirmedConditionsAreTheNextOpeningsStart) {
    frmAnaRpt* w = run("mnuWAnaPLStmt");
    ASSERT_NE(w, nullptr);
    QTimer::singleShot(0, [&] {
        auto& d = w->conditionsDialog();
        static_cast<QRadioButton*>(d.methodGroup()->button(MethodTrend))->click();
        d.box(QStringLiteral("txtStartYear"))->setValue(2024);
        d.box(QStringLiteral("txtStartPeriod"))->setValue(1);
        d.box(QStringLiteral("txtEndYear"))->setValue(2024);
        d.box(QStringLiteral("txtEndPeriod"))->setValue(2);
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Filter")));
    EXPECT_EQ(count("SELECT count(*) FROM TableWork WHERE FTypeID = 2 AND FAnalysis = 3 AND FBaseType = 1 AND "
                    "FPeriodType = 1 AND FTopicName = '财务分析报表' AND FPeriodAUX = '2'"),
              1);
    // FTypeID is 1 for the balance sheet and 2 for the profit analysis, so this count shows that
    // confirming the one left the other without a row.
    EXPECT_EQ(count("SELECT count(*) FROM TableWork WHERE FTypeID = 1"), 0);

    // The balance-sheet analysis keeps its own start; the profit analysis
    // opens again as the trend it was left.
    frmAnaRpt* bs = run("mnuWAnaBalSheet");
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(bs->table().method, MethodStructure);
    frmAnaRpt* again = run("mnuWAnaPLStmt");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->table().method, MethodTrend);
    // The caption column and the two periods that were confirmed.
    EXPECT_EQ(again->screenGrid().cols(), 3);
    EXPECT_TRUE(again->screenGrid().textLineText(1).startsWith(QStringLiteral("财务分析报表(趋势分析)")));
}

// With GL_MasOverLongNumInLdg on, every build masks the numbers too wide for
// the amount and share columns, also after conditions are saved; the
// export is "分析报表" with the columns the report view shows, each under
// its caption (a structure pair: its heading without the last character,
// then 金额 or 结构%).
TEST_F(AnalysisWindow, LongNumbersAreMaskedAndTheExportNamesItsColumns) {
    // The masks are set when the report is built, so the option is stored before the window opens.
    ASSERT_TRUE(db::SetOption(QStringLiteral("GL_MasOverLongNumInLdg"), Value(1)));
    frmAnaRpt* w = run("mnuWAnaPLStmt");
    ASSERT_NE(w, nullptr);
    LedgerGrid& g = w->screenGrid();
    // Writes one mark for each grid column, 1 for masked. "01111" is the caption column left alone
    // and the four amount and share columns masked.
    auto masked = [&g] {
        QString marks;
        for (int c = 1; c <= g.cols(); ++c)
            marks += g.colMaskOverflow(c) ? u'1' : u'0';
        return marks;
    };
    EXPECT_EQ(masked(), QStringLiteral("01111"));

    struct Exported {
        QString title;
        QStringList captions;
        QList<int> types;
    } exported;
    // Takes the place of the real export, so no file is written and the columns offered can be
    // compared.
    w->exportRun = [&](common::ExpData& exp, const QString& title) -> Result<int> {
        // Assigning the whole struct empties both lists, so the second export below is not added
        // to the first.
        exported = {title, {}, {}};
        for (int c = 1; c <= exp.ColumnCount(); ++c) {
            exported.captions << exp.ColumnCaption(c);
            exported.types << exp.ColumnType(c);
        }
        return 1;
    };
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Export")));
    EXPECT_EQ(exported.title, QStringLiteral("分析报表"));
    const QString pair = w->table().headings[0].value(1);
    ASSERT_FALSE(pair.isEmpty());
    EXPECT_EQ(exported.captions, (QStringList{QStringLiteral("项目"), pair.chopped(1) + QStringLiteral("金额"),
                                              pair.chopped(1) + QStringLiteral("结构%"),
                                              QStringLiteral("本年累计金额"), QStringLiteral("本年累计结构%")}));
    // mid(1) leaves out the type of the caption column; the other four must all be numbers.
    EXPECT_EQ(exported.types.mid(1), QList<int>(4, common::ExportType::Double));

    // By year the first pair is hidden: 项目 and the second pair only; the
    // conditions saved, the masks stay.
    QTimer::singleShot(0, [&] {
        auto& d = w->conditionsDialog();
        d.periodKindGroup()->button(KindOfYear)->click();
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Filter")));
    // Hidden columns still belong to the grid, so there are five marks here as well, although the
    // export below has only three columns.
    EXPECT_EQ(masked(), QStringLiteral("01111"));
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Export")));
    EXPECT_EQ(exported.captions.size(), 3);
    // Heading 0 is the caption, 1 and 2 are the first pair, and 3 opens the second pair, which is
    // the one left.
    EXPECT_EQ(exported.captions.value(1), w->table().headings[0].value(3).chopped(1) + QStringLiteral("金额"));

    // Off: nothing masked at the next build.
    ASSERT_TRUE(db::SetOption(QStringLiteral("GL_MasOverLongNumInLdg"), Value(0)));
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Refresh")));
    EXPECT_EQ(masked(), QStringLiteral("00000"));
}

TEST_F(AnalysisWindow, ColumnWidthsAreKeptPerMethodAndResetToTheDefaults) {
    frmAnaRpt* w = run("mnuWAnaBalSheet");
    ASSERT_NE(w, nullptr);
    const int preset = w->screenGrid().colWidth(1);
    // The width is changed on the grid alone; Refresh is expected both to store it and to keep it
    // through the rebuild.
    w->screenGrid().setColWidth(1, preset + 900);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Refresh")));
    EXPECT_EQ(w->screenGrid().colWidth(1), preset + 900);
    // The table counts columns from 0 and the grid from 1, so grid column 1 is FCol 0 and grid
    // column 2 is FCol 1.
    EXPECT_EQ(count("SELECT FColWidth FROM GLLdgCol WHERE FLdgID = 'AnaStruct' AND FCol = 0"), preset + 900);

    // A structure by year hides columns 2 and 3 and keeps their widths.
    w->screenGrid().setColWidth(2, 2000);
    // Stores the 2000 while the column is still shown, before the change to years hides it.
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Refresh")));
    AnalysisConditions c = w->conditionsDialog().conditions();
    c.periodKind = KindOfYear;
    w->conditionsDialog().setConditions(c);
    w->BuildAnalysisReport();
    EXPECT_TRUE(w->screenGrid().colHidden(2));
    // A refresh while the column is hidden must leave its stored row alone. It is the choice of
    // years that hides the column, so neither the hidden state nor another width may reach the
    // table.
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Refresh")));
    EXPECT_EQ(count("SELECT FColWidth FROM GLLdgCol WHERE FLdgID = 'AnaStruct' AND FCol = 1"), 2000);
    EXPECT_EQ(count("SELECT FColHidden FROM GLLdgCol WHERE FLdgID = 'AnaStruct' AND FCol = 1"), 0);

    // 恢复预设列宽 stores the preset widths again.
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ColWidth")));
    EXPECT_EQ(w->screenGrid().colWidth(1), preset);
    EXPECT_EQ(count("SELECT FColWidth FROM GLLdgCol WHERE FLdgID = 'AnaStruct' AND FCol = 0"), preset);

    // A trend stored with another number of columns starts from the defaults.
    c.method = MethodTrend;
    c.periodKind = KindOfPeriod;
    c.startYear = c.endYear = 2024;
    c.startPeriod = 1;
    c.endPeriod = 3;
    w->conditionsDialog().setConditions(c);
    w->BuildAnalysisReport();
    const int trendPreset = w->screenGrid().colWidth(1);
    w->screenGrid().setColWidth(1, trendPreset + 500);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Refresh")));
    EXPECT_EQ(w->screenGrid().colWidth(1), trendPreset + 500);
    // Three periods make four columns and two periods make three. The widths stored for four
    // columns do not fit the new grid, so column 1 goes back to its preset instead of the preset
    // plus 500.
    c.endPeriod = 2;
    w->conditionsDialog().setConditions(c);
    w->BuildAnalysisReport();
    EXPECT_EQ(w->screenGrid().colWidth(1), trendPreset);
    EXPECT_EQ(count("SELECT count(*) FROM GLLdgCol WHERE FLdgID = 'AnaHistAbs'"), 0);
}

// Keeps what a preview would show: the grid's title and first print line.
class TitleHost : public LedgerPrintHost {
public:
    bool pageSetup(LedgerGrid&) override { return false; }
    bool print(LedgerGrid& grid, int) override {
        keep(grid);
        return true;
    }
    void preview(LedgerGrid& grid) override { keep(grid); }
    // Copies the texts at the moment of the call, so they show what that output had even if the
    // grid changes later. Printing and previewing both end here, and the last one counts.
    void keep(LedgerGrid& grid) {
        title = grid.ledgerName();
        line = grid.textLineText(1);
    }
    QString title, line;
};

// Runs page setup on `w`, typing `title` (nothing typed when null) and
// pressing OK or Cancel; what the title box showed and whether it could be
// edited come back.
struct PageSetupSeen {
    QString shown;
    bool editable = false;
};
PageSetupSeen RunPageSetup(frmAnaRpt& w, const char* title, bool ok = true) {
    PageSetupSeen seen;
    // Page setup asks for its answer inside Bar_Click, so the answer is installed first. It refers
    // to locals of this function, so the previous one is put back before returning; the EXPECT on
    // the click lets that happen even when the click is refused.
    common::PageSetupAnswer previous = common::InstallPageSetupAnswer([&](common::dlgPageSetup& d) {
        // Read before anything is typed, so it is the title the dialog opened with.
        seen.shown = d.txtLdgName->text();
        seen.editable = d.txtLdgName->isEnabled();
        if (title)
            d.txtLdgName->setText(QString::fromUtf8(title));
        (ok ? d.btnOK : d.btnCancel)->click();
    });
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("PageSetup")));
    common::InstallPageSetupAnswer(previous);
    return seen;
}

TEST_F(AnalysisWindow, APrintTitleTypedInPageSetupIsStoredAndReadAtOpeningAndByThePreview) {
    frmAnaRpt* w = run("mnuWAnaBalSheet");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->screenGrid().textLineText(1), QStringLiteral("财务分析报表(结构分析)"));
    ASSERT_EQ(count("SELECT count(*) FROM TableWork"), 0);

    // Cancelled: nothing stored.
    EXPECT_EQ(RunPageSetup(*w, "不要", false).shown, QStringLiteral("财务分析报表"));
    EXPECT_EQ(count("SELECT count(*) FROM TableWork"), 0);
    // The statement number tells how the command ended: the tests here find 2 after a cancelled
    // page setup, 3 after a completed one and 4 after a failed write. J001002 is page setup in the
    // balance-sheet analysis and J003002 in the profit analysis.
    EXPECT_EQ(count("SELECT count(*) FROM GLLog WHERE FFunctionID = 'J001002' AND FStatement = 2"), 1);

    // The first page setup makes the row, with the conditions the dialog
    // holds although they were never confirmed.
    const AnalysisConditions c = w->conditionsDialog().conditions();
    const PageSetupSeen seen = RunPageSetup(*w, "资产负债结构表");
    EXPECT_TRUE(seen.editable);
    EXPECT_EQ(count("SELECT count(*) FROM TableWork WHERE FTypeID = 1 AND FTopicName = '资产负债结构表' AND "
                    "FAnalysis = 1 AND Fyear = ? AND FPeriod = ? AND FPeriodType = 1",
                    {QString::number(c.structYear), QString::number(c.structPeriod)}),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM GLLog WHERE FFunctionID = 'J001002' AND FStatement = 3"), 1);
    // The ledger name is the title as typed, and the first text line adds the method in brackets.
    // The screen and print grids hold their own copies, so both are checked.
    for (LedgerGrid* g : {&w->screenGrid(), &w->printGrid()}) {
        EXPECT_EQ(g->ledgerName(), QStringLiteral("资产负债结构表"));
        EXPECT_EQ(g->textLineText(1), QStringLiteral("资产负债结构表(结构分析)"));
    }
    // The profit analysis keeps its own title.
    EXPECT_EQ(count("SELECT count(*) FROM TableWork WHERE FTypeID = 2"), 0);

    // Opened again, the analysis prints under its title; the box shows it
    // without the method.
    delete w;
    w = run("mnuWAnaBalSheet");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->screenGrid().textLineText(1), QStringLiteral("资产负债结构表(结构分析)"));
    TitleHost host;
    LedgerPrintHost* previousHost = InstallLedgerPrintHost(&host);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("PrintPre")));
    EXPECT_EQ(host.line, QStringLiteral("资产负债结构表(结构分析)"));
    EXPECT_EQ(host.title, QStringLiteral("资产负债结构表"));

    // A title stored meanwhile (another workstation's page setup) is the
    // one the next preview shows.
    auto saved = LoadAnalysisConditions(*db, 1, w->conditionsDialog().conditions());
    // Two things can be lacking: ok() tells that the read worked, and *saved that there was a row
    // to read.
    ASSERT_TRUE(saved.ok() && *saved);
    // The stored conditions are handed back as they were, so the title is all that changes for the
    // next preview.
    ASSERT_TRUE(SaveAnalysisConditions(*db, 1, {QStringLiteral("年末资产结构"), (*saved)->conditions}).ok());
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("PrintPre")));
    EXPECT_EQ(host.line, QStringLiteral("年末资产结构(结构分析)"));
    EXPECT_EQ(w->screenGrid().textLineText(1), QStringLiteral("年末资产结构(结构分析)"));
    InstallLedgerPrintHost(previousHost);

    // A blank title is stored as the default one.
    for (const char* blank : {"", "   "}) {
        // An empty string is not a null pointer, so RunPageSetup does type it, clearing the box.
        // Three spaces must be treated the same way.
        EXPECT_EQ(RunPageSetup(*w, blank).shown.isEmpty(), false);
        EXPECT_EQ(count("SELECT count(*) FROM TableWork WHERE FTypeID = 1 AND FTopicName = '财务分析报表'"), 1)
            << "'" << blank << "'";
        EXPECT_EQ(w->screenGrid().textLineText(1), QStringLiteral("财务分析报表(结构分析)"));
    }
}

TEST_F(AnalysisWindow, PageSetupIsOfferedInTheReportViewOnlyAndAFailedWriteIsLoggedAsFailed) {
    frmAnaRpt* w = run("mnuWAnaPLStmt");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->toolEnabled(QStringLiteral("PageSetup")));
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ModeGrap")));
    for (const char* tool : {"PageSetup", "TitleFont", "Font"})
        EXPECT_FALSE(w->toolEnabled(QLatin1String(tool))) << tool;
    // The command itself must refuse as well, not just show its tool as disabled.
    EXPECT_FALSE(w->Bar_Click(QStringLiteral("PageSetup")));
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ModeRpt")));

    // The stored conditions cannot be written: the title still prints, the
    // user is told and the command is logged as failed.
    ASSERT_TRUE(db->exec(QStringLiteral("CREATE TRIGGER tw_refused BEFORE INSERT ON TableWork "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"))
                    .ok());
    // Earlier prompts are cleared so that the one found below comes from the failed write.
    ui.clearRecords();
    RunPageSetup(*w, "利润表分析");
    EXPECT_EQ(count("SELECT count(*) FROM TableWork"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLLog WHERE FFunctionID = 'J003002' AND FStatement = 4"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLLog WHERE FFunctionID = 'J003002' AND FStatement = 3"), 0);
    EXPECT_FALSE(ui.prompts().isEmpty());
    EXPECT_EQ(w->screenGrid().textLineText(1), QStringLiteral("利润表分析(结构分析)"));
}

TEST_F(AnalysisWindow, AUserWithoutThePrintRightSeesTheAnalysisButCannotPrintIt) {
    ASSERT_TRUE(AddClerk(*db));
    // The first list is the right the clerk is given, the second the rights withheld: (115, 4,
    // 256) for printing and (115, 6, 2) for the profit analysis.
    ASSERT_TRUE(SaveUserAccess(*db, QStringLiteral("clerk"), {{115, 4, 2}}, {{115, 4, 256}, {115, 6, 2}}));
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk"))) << ui.prompts().join("|").toStdString();
    // Logging on as the clerk opens the set again, so `db` is pointed at the database now current
    // before the test goes on with it.
    db = db::CurrentDb();
    ASSERT_FALSE(admin::HasAccess(115, 4, 256, false));
    frmAnaRpt* w = run("mnuWAnaBalSheet");
    ASSERT_NE(w, nullptr);
    EXPECT_GT(findRow(*w, QStringLiteral("资产总计")), 0);
    for (const char* tool : {"Print", "PrintPre", "PrintSetup", "Export"})
        EXPECT_FALSE(w->toolEnabled(QLatin1String(tool))) << tool;
    EXPECT_FALSE(w->childCommandEnabled(QStringLiteral("Print")));
    EXPECT_FALSE(w->Bar_Click(QStringLiteral("Print")));
    // Page setup asks no output right (before, it was refused with print):
    // the title typed there is kept with the analysis.
    EXPECT_TRUE(w->toolEnabled(QStringLiteral("PageSetup")));
    EXPECT_EQ(RunPageSetup(*w, "资产负债结构表").shown, QStringLiteral("财务分析报表"));
    EXPECT_EQ(count("SELECT count(*) FROM TableWork WHERE FTopicName = '资产负债结构表'"), 1);
    // The graph view prints the graph: not either.
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ModeGrap")));
    EXPECT_FALSE(w->childCommandEnabled(QStringLiteral("Print")));
    // Without (115, 6, 2) the profit analysis is refused.
    ui.clearRecords();
    // A refused command opens nothing, so run returns the window listed last. Getting `w` back
    // also shows that the refusal did not close the analysis already open.
    EXPECT_EQ(run("mnuWAnaPLStmt"), w);
    EXPECT_FALSE(ui.prompts().isEmpty());
}

TEST_F(AnalysisWindow, BecomingTheActiveWindowAgainBuildsFromTheBooks) {
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    // Made directly and not by its command, because the test needs the window inside an MDI area,
    // where another window can take the activation from it.
    auto* w = new frmAnaRpt(*db, QLatin1String(kBalanceSheetKind));
    QMdiSubWindow* analysis = area.addSubWindow(w);
    analysis->show();
    QMdiSubWindow* other = area.addSubWindow(new QWidget);
    other->show();
    area.setActiveSubWindow(analysis);
    // The analysis must lose the activation first; otherwise activating it later would be no
    // change and would start no rebuild.
    area.setActiveSubWindow(other);
    QCoreApplication::processEvents();
    const int assets = findRow(*w, QStringLiteral("资产总计"));
    ASSERT_GT(assets, 0);
    EXPECT_EQ(w->screenGrid().displayText(assets, 4), QStringLiteral("1,000.00"));
    // Another window posts a voucher and another workstation stores a print
    // title; the analysis shows both once active.
    voucher(1, {{"1001", 100, 0}, {"4001", 0, 100}});
    post();
    ASSERT_TRUE(SaveAnalysisConditions(*db, 1, {QStringLiteral("月末资产"), w->conditionsDialog().conditions()}).ok());
    // Posting alone leaves the open report as it was. The 1,100.00 below, 1,000 plus the 100 just
    // posted, can thus only come from the activation.
    EXPECT_EQ(w->screenGrid().displayText(assets, 4), QStringLiteral("1,000.00"));
    area.setActiveSubWindow(analysis);
    QCoreApplication::processEvents();
    // The row is looked up again, as the rebuilt grid need not have it at the same number.
    EXPECT_EQ(w->screenGrid().displayText(findRow(*w, QStringLiteral("资产总计")), 4), QStringLiteral("1,100.00"));
    EXPECT_EQ(w->screenGrid().textLineText(1), QStringLiteral("月末资产(结构分析)"));
}

TEST_F(AnalysisWindow, OneAnalysisWindowAtATime) {
    // A QPointer, because the window is expected to be destroyed further down and a plain pointer
    // could not show that.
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
