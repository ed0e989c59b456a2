// The fixed-asset reports: the asset list, its condition grid, the asset
// sub-ledgers, the report window with its chooser, paging and export, and
// the scratch rows' lock handling.
#include "tests/assets/asset_fixture.h"
#include "tests/assets/report_windows.h"

#include "assets/depreciation_run.h"
#include "assets/reports/asset_list.h"
#include "assets/reports/asset_subledger.h"
#include "assets/reports/dlgFARptFilter.h"
#include "assets/reports/dlgFilterFA.h"
#include "assets/reports/fa_report_defs.h"
#include "assets/reports/fa_scratch.h"
#include "assets/reports/frmFARpt.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "db/gloptions.h"
#include "tests/voucher/recording_print_host.h"
#include "common/input_box.h"
#include "common/messages.h"
#include "db/oplog.h"
#include "db/scratch_db.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/property_grid/property_grid.h"
#include "tests/support/xlsx_sheet.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <tuple>

namespace qb::assets {
namespace {

using test::u;
using test::WhenModal;

class FAReports : public test::FAReportFixture {
protected:
    void SetUp() override {
        FAReportFixture::SetUp();
        if (HasFatalFailure())
            return;
        scratch = db::TempDb();
        ASSERT_TRUE(scratch && scratch->tableExists("FASubLdg") && scratch->tableExists("FASLNav"));
        addDepartment("03", u("销售部"));
        addDepartment("04", u("财务部"));
        ui.clearRecords();
    }
    void TearDown() override {
        scratch = nullptr;
        FAReportFixture::TearDown();
    }
    void installLauncher() { windows.install(); }
    FAReportOptions listOptions() {
        FAReportOptions o;
        o.listPeriod = p;
        return o;
    }
    AssetList build(const FAReportOptions& o, const ReportConditions& c = {}, bool keep = true) {
        AssetList list;
        AssetListSettings s;
        s.currentPeriod = p;
        s.keepDecimals = keep;
        QString error;
        EXPECT_TRUE(list.build(*db, o, c, s, &error)) << error.toStdString();
        return list;
    }
    QStringList ids(const AssetList& list) {
        QStringList out;
        for (const AssetListEntry& e : list.rows())
            out << e.assetId;
        return out;
    }
    std::int64_t logs(const QString& id, int state) {
        return count("SELECT count(*) FROM GLLog WHERE FFunctionID = ? AND FStatement = ?", {id, state});
    }

    Db* scratch = nullptr;
};

// ---- the asset list -----------------------------------------------------------

TEST_F(FAReports, AssetListRowsSplitsRangesAndTheTotal) {
    test::AssetPlan a;
    a.id = "A01";
    a.name = u("车床");
    a.cost = "100.50";
    a.departments = {{"03", 60}, {"04", 40}};
    addAsset(a);
    test::AssetPlan b;
    b.id = "A02";
    b.cost = "200";
    b.group = 3;
    addAsset(b);
    test::AssetPlan c;
    c.id = "A03";
    c.cost = "300";
    addAsset(c);
    enableSet();

    // All assets: a 60/40 split reads both departments with their shares.
    AssetList all = build(listOptions());
    ASSERT_EQ(ids(all), QStringList({"A01", "A02", "A03"}));
    const QStringList cells = all.rowText(0).split('|');
    EXPECT_EQ(cells.value(0), "A01");
    EXPECT_EQ(cells.value(1), u("车床"));
    EXPECT_EQ(cells.value(3), u("机器设备"));
    EXPECT_EQ(cells.value(4), u("销售部 60%  /  财务部 40%"));
    EXPECT_EQ(cells.value(5), u("使用中"));
    EXPECT_EQ(cells.value(13), u("平均年限法"));
    ASSERT_EQ(all.pages().size(), 1u);
    EXPECT_EQ(all.pages()[0].key, "All");
    EXPECT_TRUE(all.totalRowText().startsWith(u("合计：|")));

    // Without decimals the row shows whole units, and the total adds what
    // the rows show, as its other columns do: 101 + 200 + 300, its net
    // value the same.
    AssetList whole = build(listOptions(), {}, false);
    EXPECT_EQ(whole.rowText(0).split('|').value(15), "101");
    EXPECT_EQ(whole.totalRowText().split('|').value(15), "601");
    EXPECT_EQ(whole.totalRowText().split('|').value(18), "601");

    // The end of the current period with neither box ticked lists nothing.
    FAReportOptions none = listOptions();
    none.incNormal = none.incRetired = false;
    AssetList empty = build(none);
    EXPECT_TRUE(empty.rows().empty());
    EXPECT_TRUE(empty.pages().empty());
    EXPECT_EQ(empty.totalRowText(), QString());

    // A start code after the end code is swapped; a single code lists that asset.
    FAReportOptions range = listOptions();
    range.scope = 3;
    range.startAsset = "A03";
    range.endAsset = "A02";
    EXPECT_EQ(ids(build(range)), QStringList({"A02", "A03"}));
    range.endAsset.clear();
    EXPECT_EQ(ids(build(range)), QStringList({"A03"}));

    // By category: ten-digit keys; by department: the split asset on both pages.
    FAReportOptions byGroup = listOptions();
    byGroup.scope = 1;
    AssetList groups = build(byGroup);
    ASSERT_EQ(groups.pages().size(), 2u);
    EXPECT_EQ(groups.pages()[0].key, "0000000002");
    EXPECT_EQ(groups.pages()[0].length, 2);
    FAReportOptions byDept = listOptions();
    byDept.scope = 2;
    AssetList depts = build(byDept);
    QStringList keys;
    for (const FAReportPage& page : depts.pages())
        keys << page.key + ":" + QString::number(page.length);
    EXPECT_EQ(keys, QStringList({"01:2", "03:1", "04:1"}));
}

// The asset list's default layout cuts no heading in the grid's 9-point
// font (the text is painted 3 pixels inside each border), with the base
// currency alone and with a block of currencies under one "原值"; widths
// that already fit stay as laid out.
TEST(FAReportLayouts, TheAssetListsDefaultLayoutFitsEveryHeading) {
    const QStringList headings = AssetListHeadings();
    ASSERT_EQ(headings.size(), 23);
    for (int extra : {0, 2}) {
        LedgerGrid g;
        QFont font(u("宋体"));
        font.setPointSizeF(9);
        g.setBodyFont(font);
        SetUpReportColumns(g, 0, extra);
        ApplyDefaultLayout(g, 0, false, true);
        ASSERT_EQ(g.cols(), 23 + extra);
        const QFontMetricsF metrics(g.bodyFont(), &g);
        for (int c = 1; c <= g.cols(); ++c) {
            if (extra > 0 && c >= 16 && c <= 16 + extra)
                continue;  // the currencies
            const QString heading = headings.value(c <= 15 ? c - 1 : c - 1 - extra);
            const double px = g.column(c).width * g.logicalDpiX() / 1440.0;
            EXPECT_GE(px, metrics.horizontalAdvance(heading) + 6) << extra << " " << c << " " << heading.toStdString();
        }
        EXPECT_EQ(g.column(19).width, 20 * FAWidthUnit(g));  // laid out by position
    }
}

TEST_F(FAReports, ConditionsAreBoundAndMatchLiterally) {
    for (const auto& [id, location, name] : {std::tuple{"A01", "仓库A", ""}, std::tuple{"A02", "车间B", ""},
                                             std::tuple{"A03", "", "O'Neil"}}) {
        test::AssetPlan a;
        a.id = id;
        a.location = u(location);
        a.name = u(name);
        addAsset(a);
    }
    enableSet();
    struct Case {
        ReportConditions conditions;
        QStringList expected;
    };
    const Case cases[] = {
        {{{"FACard.FLocation", 10, "9", u("仓库"), " And "}}, {"A01"}},
        // A card saved without a location keeps an empty one, which holds no 仓库.
        {{{"FACard.FLocation", 10, "10", u("仓库"), " And "}}, {"A02", "A03"}},
        {{{"FACard.FAssetName", 10, "1", "O'Neil", " And "}}, {"A03"}},
        {{{"FACard.FAssetName", 10, "9", "%", " And "}}, {}},  // a percent sign is a character, not a wildcard
        {{{"FABal.FAssetID", 10, ">=", "A02", " And "}, {"FABal.FAssetID", 10, "<", "A03", " Or "}}, {"A02"}},
        {{{"FABal.FAssetID", 10, "=", "A01", " Or "}, {"FABal.FAssetID", 10, "=", "A03", " And "}}, {"A01", "A03"}},
        {{{"FABal.FOrgVal", 5, ">", "11999.99", " And "}}, {"A01", "A02", "A03"}},
        {{{"FABal.FOrgVal", 5, ">", "12000", " And "}}, {}},
        {{{"FABal.FGroupID; DROP TABLE FACard", 4, "=", "2", " And "}}, {}},  // not a field of the grid
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(build(listOptions(), c.conditions)), c.expected) << c.conditions.front().value.toStdString();
    EXPECT_TRUE(db->tableExists("FACard"));
}

TEST_F(FAReports, ConditionGridRowsAndValues) {
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    enableSet();
    dlgFilterFA d(*db);
    d.prepare();
    d.show();
    // A row without relation compares with "=", the logic of the last row
    // is not used; a department chosen by name stores its code.
    d.chooseField(0, u("使用部门"));
    d.enterValue(0, u("一车间"));
    d.chooseLogic(0, u("且"));
    EXPECT_EQ(d.grid->rowCount(), 2);  // 且 on the last row adds a row
    d.chooseLogic(0, u("或"));
    EXPECT_EQ(d.grid->rowCount(), 2);  // not on an earlier row
    d.chooseField(1, u("存放地点"));
    d.chooseRelation(1, u("包含"));
    d.enterValue(1, u("仓库"));
    d.ok();
    ASSERT_EQ(d.tag(), "OK");
    const ReportConditions c = d.conditions();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].field, "FABalDept.FDeptObjID");
    EXPECT_EQ(c[0].op, "=");
    EXPECT_EQ(c[0].value, "01");
    EXPECT_EQ(c[0].connector, " Or ");
    EXPECT_EQ(c[1].op, "9");
    EXPECT_EQ(c[1].connector, " And ");

    // 删除 on row 1 does nothing; on row 2 it goes.
    d.grid->setCurrentCell(0, 1);
    d.deleteRow();
    EXPECT_EQ(d.grid->rowCount(), 2);
    d.grid->setCurrentCell(1, 1);
    d.deleteRow();
    EXPECT_EQ(d.grid->rowCount(), 1);

    // A number field refuses what is not a number.
    ui.clearRecords();
    d.chooseField(0, u("原值"));
    d.enterValue(0, "abc");
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.lastBox().prompt, u(kNotANumberText));
    EXPECT_EQ(d.grid->text(0, 6), QString());
    // A date cell reads the date as typed and the query compares it as a
    // date (the card entered 2023-06-01); a text that is no date, or one
    // outside 1900 to 2050, is refused with the date message.
    d.clearRows();
    d.chooseField(0, u("入账日期"));
    d.enterValue(0, "2023-6-1");
    d.ok();
    ASSERT_EQ(d.conditions().size(), 1u);
    EXPECT_EQ(d.conditions()[0].value, "2023-06-01");
    EXPECT_EQ(ids(build(listOptions(), d.conditions())), QStringList{"A01"});
    for (const char* bad : {"2023-13-40", "2051-01-01", "abc"}) {
        ui.clearRecords();
        d.enterValue(0, bad);
        ASSERT_FALSE(ui.boxes().empty()) << bad;
        EXPECT_EQ(ui.lastBox().prompt, u("请输入一个正确的日期(年/月/日)。")) << bad;
        EXPECT_EQ(d.grid->text(0, 6), QString()) << bad;
    }
    // 清除 leaves one empty row; OK then gives no condition.
    d.clearRows();
    EXPECT_EQ(d.grid->rowCount(), 1);
    d.setTag(QString());
    d.ok();
    EXPECT_TRUE(d.conditions().empty());
}

// ---- the sub-ledgers ---------------------------------------------------------

class FASubLedgers : public FAReports {
protected:
    SubLedgerResult run(bool depreciation, FAReportOptions o) {
        EXPECT_TRUE(DeleteFAReportRows(*scratch, 7));
        return BuildAssetSubLedger(*db, *scratch, 7, depreciation, o);
    }
    std::vector<SubLedgerLine> lines(const SubLedgerResult& r) {
        SubLedgerReader reader(*db, *scratch, 7);
        std::vector<SubLedgerLine> out;
        for (int i = 0; i < r.lines; ++i)
            if (auto l = reader.line(i))
                out.push_back(*l);
        return out;
    }
    QStringList shape(const std::vector<SubLedgerLine>& ls) {
        QStringList out;
        for (const SubLedgerLine& l : ls)
            out << QString::number(l.period) + ":" + l.exp.trimmed();
        return out;
    }
    FAReportOptions range(int from, int to, int scope = 0) {
        FAReportOptions o;
        o.startPeriod = from;
        o.endPeriod = to;
        o.scope = scope;
        return o;
    }
    // A document of a past period as the sub-ledger reads it (its row alone:
    // the partial reductions and changes of these figures are no document a
    // window saves).
    void addDocument(int period, int type, int number, const QString& asset, const char* org, const char* depr,
                     int voucherNumber, bool posted) {
        auto r = db->exec("INSERT INTO FAVch (FPeriod, FType, FTypeNum, FAssetID, FOrgVal, FAccumDepr, FGroup, FNum, "
                          "FPosted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          {period, type, number, asset, Money::parse(QString::fromLatin1(org))->raw(),
                           Money::parse(QString::fromLatin1(depr))->raw(), voucherNumber ? Value(u("记")) : Value(),
                           voucherNumber, posted});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
};

TEST_F(FASubLedgers, OpeningDocumentAndTotalLinesPeriodByPeriod) {
    test::AssetPlan a;
    a.id = "A01";
    a.name = u("车床");
    a.cost = "12000";
    addAsset(a);
    enableSet();
    // The periods closed up to the last one: the asset's rows of every period.
    for (int q = 1; q < 12; ++q)
        closePeriod();
    p = currentPeriod();
    ASSERT_EQ(p, 12);
    // Period 5: a posted reduction of 2000 with 500 of depreciation taken
    // off, a document without voucher number, an unposted one.
    addDocument(5, 10, 1, "A01", "-2000", "-500", 3, true);
    addDocument(5, 2, 1, "A01", "100", "0", 0, true);
    addDocument(7, 2, 2, "A01", "300", "0", 4, false);
    SubLedgerResult r = run(false, range(1, 12));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(r.pages.size(), 1u);
    const auto ls = lines(r);
    EXPECT_EQ(shape(ls), QStringList({u("1:年 初 余 额"), u("1:本 期 合 计"), u("1:本 年 累 计"), "5:",
                                      u("5:本 期 合 计"), u("5:本 年 累 计")}));
    // The reduction: a credit of value and a debit of depreciation.
    const SubLedgerLine& doc = ls[3];
    EXPECT_EQ(doc.assetId, "A01");
    EXPECT_EQ(*doc.creditOrg, Money::units(2000));
    EXPECT_EQ(*doc.debitOrg, Money());
    EXPECT_EQ(*doc.debitDepr, Money::units(500));
    EXPECT_EQ(doc.balOrg, Money::units(10000));
    EXPECT_EQ(*ls[4].creditOrg, Money::units(2000));
    EXPECT_EQ(ls[5].balOrg, Money::units(10000));

    // The unposted document comes with the option.
    FAReportOptions withUnposted = range(1, 12);
    withUnposted.unposted = true;
    EXPECT_EQ(lines(run(false, withUnposted)).size(), 9u);

    // Row texts: whole units, totals light yellow, net value derived.
    SubLedgerReader reader(*db, *scratch, 7);
    bool total = false;
    const QStringList cells = reader.rowText(ls[3], false, false, &total).split('|');
    EXPECT_FALSE(total);
    EXPECT_EQ(cells.value(6), u("记-3"));
    EXPECT_EQ(cells.value(9), u("车床"));
    EXPECT_EQ(cells.value(14), "2000");
    EXPECT_EQ(cells.value(18), "-500");  // depreciation taken off beyond the opening 0
    EXPECT_EQ(cells.value(22), "10500");
    reader.rowText(ls[4], false, false, &total);
    EXPECT_TRUE(total);
}

TEST_F(FASubLedgers, DepreciationLinesAndDepartmentShares) {
    test::AssetPlan a;
    a.id = "A01";
    a.cost = "12000";
    a.departments = {{"03", 60}, {"04", 40}};
    addAsset(a);
    enableSet();
    ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked);
    addDocument(p, 2, 1, "A01", "1000", "0", 9, true);

    // Report 4 adds the period's depreciation voucher line; report 3 not.
    const auto with = lines(run(true, range(p, p)));
    const auto without = lines(run(false, range(p, p)));
    EXPECT_EQ(with.size(), without.size() + 1);
    const SubLedgerLine& v = with[2];
    EXPECT_EQ(*v.type, 255);
    EXPECT_EQ(*v.creditDepr, Money::units(200));  // 12000 over 60 periods
    EXPECT_EQ(with.back().balDepr, Money::units(200));

    // By department: both pages, each with its share of the value change.
    SubLedgerResult byDept = run(true, range(p, p, 2));
    ASSERT_EQ(byDept.pages.size(), 2u);
    EXPECT_EQ(byDept.pages[0].key, "03");
    const auto ls = lines(byDept);
    QStringList docs;
    for (const SubLedgerLine& l : ls)
        if (l.type && *l.type == 2)
            docs << l.navId + "=" + l.debitOrg->toString(0);
    EXPECT_EQ(docs, QStringList({"03=600", "04=400"}));
    EXPECT_EQ(ls.front().balOrg, Money::units(7200));
}

TEST_F(FASubLedgers, NoAssetsNoPagesAndALockedScratchTableGivesUpWithAMessage) {
    SubLedgerResult r = run(true, range(1, 1));
    EXPECT_TRUE(r.pages.empty());
    EXPECT_EQ(r.lines, 0);

    // Another connection holds the scratch file's write lock: the delete
    // retries within the bound, then reports, and nothing hangs.
    const QString file = path("scratch-lock.db");
    Db::Options create;
    create.mode = Db::Mode::Create;
    create.busyTimeoutMs = 50;
    auto mine = Db::open(file, create);
    ASSERT_TRUE(mine.ok());
    for (const auto& t : FAReportScratchTables())
        ASSERT_TRUE((*mine)->execScript(t.ddl).ok());
    auto other = Db::open(file, create);
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE((*other)->exec("BEGIN EXCLUSIVE").ok());
    common::SetDbConflictRetryTiming(std::chrono::milliseconds(300), std::chrono::milliseconds(20));
    ui.clearRecords();
    EXPECT_FALSE(DeleteFAReportRows(**mine, 5));
    EXPECT_FALSE(ui.boxes().empty());
    ASSERT_TRUE((*other)->exec("ROLLBACK").ok());
    EXPECT_TRUE(DeleteFAReportRows(**mine, 5));
    common::SetDbConflictRetryTiming(std::chrono::milliseconds(10000), std::chrono::milliseconds(100));
}

// ---- the window --------------------------------------------------------------

TEST_F(FAReports, NavigatorOpensTheChooserAndTheListWindow) {
    for (const char* id : {"A01", "A02"}) {
        test::AssetPlan a;
        a.id = id;
        addAsset(a);
    }
    enableSet();
    installLauncher();
    RegisterAssetCommands();
    ASSERT_TRUE(common::FindNavigatorCommand("mnuFARpt0"));
    EXPECT_TRUE(common::FindNavigatorCommand("mnuFARpt10"));
    EXPECT_TRUE(common::FindNavigatorCommand("mnuFARpt7"));
    WhenModal<dlgFARptFilter>([](dlgFARptFilter& d) {
        EXPECT_EQ(d.selectedReport(), 0);
        d.btnOK->click();
    });
    EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("FA"), QStringLiteral("mnuFARpt0")));
    auto windows = OpenFAReportWindows();
    ASSERT_EQ(windows.size(), 1u);
    frmFARpt* w = windows[0];
    EXPECT_EQ(w->windowTitle(), u("固定资产清单"));
    EXPECT_EQ(logs("H005001", 1), 1);
    EXPECT_EQ(logs("H005001", 3), 1);
    LedgerGrid& g = w->screenGrid();
    EXPECT_EQ(g.rows(), 1 + 2 + 1);  // header, two assets, total
    EXPECT_EQ(g.rowCells(2).value(0), "A01");
    EXPECT_EQ(g.rowCells(4).value(0), u("合计："));

    // 使用套打 switches pre-printing of the asset card on and off; the
    // report itself keeps printing its grid.
    const auto cardInUse = [&] { return db->scalar("SELECT FInUse FROM GLNoteType WHERE FCode = '026'")->toInt(); };
    ASSERT_TRUE(w->toolEnabled("UseNotePrint"));
    ASSERT_EQ(cardInUse(), 0);
    EXPECT_TRUE(w->Bar_Click("UseNotePrint"));
    EXPECT_EQ(cardInUse(), 1);
    EXPECT_TRUE(w->Bar_Click("UseNotePrint"));
    EXPECT_EQ(cardInUse(), 0);

    // The same title again: brought forward, not refreshed.
    WhenModal<dlgFARptFilter>([](dlgFARptFilter& d) { d.btnOK->click(); });
    OpenFAReport(0);
    EXPECT_EQ(OpenFAReportWindows().size(), 1u);
    EXPECT_EQ(logs("H005001", 1), 1);

    // Cancel opens nothing and unloads the chooser; the open window keeps
    // the options confirmed for it, whatever was ticked in the cancelled
    // chooser.
    WhenModal<dlgFARptFilter>([](dlgFARptFilter& d) {
        d.chkIncNormal->setChecked(false);
        d.btnCancel->click();
    });
    OpenFAReport(3);
    EXPECT_EQ(OpenFAReportWindows().size(), 1u);
    EXPECT_FALSE(FAReportLauncher::filterLoaded());
    EXPECT_TRUE(w->Bar_Click("Refresh"));
    EXPECT_EQ(g.rows(), 4);

    // Paging by category: the scope confirmed for the open list's title,
    // shown at its next refresh; two pages (A02 moved to the second
    // category in place, under the open window).
    ASSERT_TRUE(db->exec("UPDATE FABal SET FGroupID = 3 WHERE FAssetID = 'A02'").ok());
    WhenModal<dlgFARptFilter>([](dlgFARptFilter& d) {
        d.optType[1]->setChecked(true);
        d.btnOK->click();
    });
    OpenFAReport(0);
    ASSERT_EQ(OpenFAReportWindows().size(), 1u);
    EXPECT_EQ(w->pages().size(), 1u);  // brought forward as it stood
    EXPECT_TRUE(w->Bar_Click("Refresh"));
    ASSERT_EQ(w->pages().size(), 2u);
    EXPECT_EQ(w->lblAcctName->text(), u("类别名称：机器设备"));
    EXPECT_TRUE(w->Bar_Click("Next"));
    EXPECT_EQ(w->lblAcctName->text(), u("类别名称：运输工具"));
    EXPECT_EQ(g.rowCells(2).value(0), "A02");
    // The print grid holds both pages and one total row, a page break
    // before the second.
    EXPECT_EQ(w->printGrid().rows(), 1 + 2 + 1);
    EXPECT_TRUE(w->printGrid().rowPageBreak(3));
    EXPECT_EQ(w->printPageTitle(3), u("类别名称：运输工具"));
}

// 引出为自定义报表 says only what happened: one box when the report is saved,
// nothing when the user cancels its name, the right's own refusal (and no
// failure box) for a user without the report right.
TEST_F(FAReports, SavingTheGridAsACustomReportSaysOnlyWhatHappened) {
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    enableSet();
    QStringList names;
    common::SetInputBoxAnswerer([&names](common::dlgInputBox& box) {
        const QString text = names.isEmpty() ? QString() : names.takeFirst();
        if (text.isEmpty()) {
            box.btnCancel()->click();
            return;
        }
        box.txtInput()->setText(text);
        box.btnOK()->click();
    });
    for (const bool clerk : {false, true}) {
        SCOPED_TRACE(clerk ? "clerk" : "Manager");
        if (clerk) {
            // May open and print the asset reports, not the custom reports.
            logOnAsClerk({{112, 0, 2}, {112, 0, 256}});
            if (!db::TempDb()) {  // the opening of the set let the scratch database go
                ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
            }
        }
        installLauncher();
        WhenModal<dlgFARptFilter>([](dlgFARptFilter& d) { d.btnOK->click(); });
        OpenFAReport(0);
        auto windows = OpenFAReportWindows();
        ASSERT_EQ(windows.size(), 1u);
        frmFARpt* w = windows[0];
        const std::int64_t reports = count("SELECT COUNT(*) FROM GLRpt");
        names = {clerk ? u("职员的清单") : u("资产清单")};
        ui.clearRecords();
        EXPECT_TRUE(w->Bar_Click("UserRptExport"));
        if (clerk) {
            ASSERT_EQ(ui.prompts().size(), 1) << ui.prompts().join("|").toStdString();
            EXPECT_NE(ui.prompts().front(), u("自定义报表保存失败！"));
            EXPECT_EQ(count("SELECT COUNT(*) FROM GLRpt"), reports);
            break;
        }
        EXPECT_EQ(ui.prompts(), QStringList{u("自定义报表已成功保存！")});
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLRpt WHERE FRptName = ?", {u("资产清单")}), 1);

        names = {QString()};  // the name asked and cancelled
        ui.clearRecords();
        EXPECT_TRUE(w->Bar_Click("UserRptExport"));
        EXPECT_EQ(ui.prompts(), QStringList());
        w->Bar_Click("Close");
        FAReportLauncher::unloadFilter();
    }
    common::SetInputBoxAnswerer({});
}

// Without the right to open the asset reports (112, 0, 2) the command
// shows the refusal and neither the chooser nor a window.
TEST_F(FAReports, AUserWithoutTheOpenRightGetsNoChooserAndNoWindow) {
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    enableSet();
    logOnAsClerk({{112, 0, 4}});
    installLauncher();
    RegisterAssetCommands();
    bool chooser = false;
    QTimer::singleShot(0, [&chooser] {
        if (auto* d = qobject_cast<dlgFARptFilter*>(QApplication::activeModalWidget())) {
            chooser = true;
            d->btnCancel->click();
        }
    });
    ui.clearRecords();
    EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("FA"), QStringLiteral("mnuFARpt0")));
    QTest::qWait(20);
    EXPECT_FALSE(chooser);
    EXPECT_TRUE(OpenFAReportWindows().empty());
    EXPECT_EQ(ui.prompts().size(), 1) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(logs("H005001", 1), 0);
}

TEST_F(FAReports, SubLedgerWindowPagesAndExports) {
    test::AssetPlan a;
    a.id = "A01";
    a.name = u("车床");
    addAsset(a);
    test::AssetPlan b;
    b.id = "A02";
    b.group = 3;
    addAsset(b);
    enableSet();
    installLauncher();
    dlgFARptFilter& d = FAReportLauncher::filter();
    WhenModal<dlgFARptFilter>([](dlgFARptFilter& d) {
        d.optType[1]->click();
        d.btnOK->click();
    });
    OpenFAReport(4);
    auto windows = OpenFAReportWindows();
    ASSERT_EQ(windows.size(), 1u);
    frmFARpt* w = windows[0];
    EXPECT_EQ(w->windowTitle(), u("固定资产及累计折旧明细账"));
    ASSERT_EQ(w->pages().size(), 2u);
    EXPECT_EQ(logs("H005021", 3), 1);
    LedgerGrid& g = w->screenGrid();
    EXPECT_EQ(g.fixedRows(), 2);
    EXPECT_EQ(g.rows(), 2 + 3);  // opening, period and year totals
    EXPECT_TRUE(g.rowCells(3).value(7).contains(u("余 额")));
    (void)d;

    // The shown page exports alone; ExportAll every page with its title.
    const QString one = path("page.csv"), all = path("all.xlsx");
    w->exportRun = [&](common::ExpData& exp, const QString& title) -> Result<int> {
        auto r = exp.RunExportTo(one, common::ExportFormat::CsvUtf8, title);
        if (!r)
            return r.error();
        return 1;
    };
    EXPECT_TRUE(w->Bar_Click("Export"));
    QFile f(one);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList csv = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(csv.size(), 1 + 3);
    EXPECT_TRUE(csv[0].contains(u("原值借方金额")));
    EXPECT_EQ(logs("H005063", 3), 1);
    w->exportRun = [&](common::ExpData& exp, const QString& title) -> Result<int> {
        auto r = exp.RunExportTo(all, common::ExportFormat::Xlsx, title);
        if (!r)
            return r.error();
        return 1;
    };
    EXPECT_TRUE(w->Bar_Click("ExportAll"));
    const auto sheet = test::ReadSheet(all);
    ASSERT_EQ(sheet.size(), 1u + 6u);
    EXPECT_EQ(sheet[0].value(0), u("类别名称"));
    EXPECT_EQ(sheet[1].value(0), u("类别名称：机器设备"));
    EXPECT_EQ(sheet[6].value(0), u("类别名称：运输工具"));
}

TEST_F(FAReports, TheOptionMasksLongNumbersInEachReportsAmountColumns) {
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    enableSet();
    ASSERT_TRUE(db::SetOption(QStringLiteral("GL_MasOverLongNumInLdg"), Value(1)));
    installLauncher();
    struct Case {
        int report;
        bool listAssets;
        std::vector<int> masked, plain;
        int hiddenCode;  // column 2 of the quantity statistics: -1 not looked at
    };
    const Case cases[] = {
        {1, true, {2, 4}, {1, 3}, -1},
        {13, true, {5}, {4}, 0},
        {13, false, {4}, {5}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report * 10 + c.listAssets);
        windows.close();
        WhenModal<dlgFARptFilter>([&c](dlgFARptFilter& d) {
            d.chkIncluFA->setChecked(c.listAssets);
            d.btnOK->click();
        });
        OpenFAReport(c.report);
        auto open = OpenFAReportWindows();
        ASSERT_EQ(open.size(), 1u);
        LedgerGrid& g = open[0]->screenGrid();
        for (int col : c.masked)
            EXPECT_TRUE(g.colMaskOverflow(col)) << col;
        for (int col : c.plain)
            EXPECT_FALSE(g.colMaskOverflow(col)) << col;
        if (c.hiddenCode >= 0) {
            EXPECT_EQ(g.colHidden(2), c.hiddenCode == 1);
        }
        open[0]->Form_Activate();
        EXPECT_EQ(open[0]->helpTopic(), c.report == 1 ? "9044" : "9062");
    }
}

TEST_F(FAReports, TheDueReminderPrintsWhatItListsAboveTheTable) {
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    enableSet();
    installLauncher();
    WhenModal<dlgFARptFilter>([](dlgFARptFilter& d) { d.btnOK->click(); });
    OpenFAReport(14);
    auto open = OpenFAReportWindows();
    ASSERT_EQ(open.size(), 1u);
    test::RecordingPrintHost host;
    LedgerPrintHost* old = InstallLedgerPrintHost(&host);
    EXPECT_TRUE(open[0]->Bar_Click("PrintPre"));
    InstallLedgerPrintHost(old);
    EXPECT_EQ(open[0]->printGrid().textLineText(4), u("固定资产|"));
    EXPECT_EQ(open[0]->printGrid().textLineText(3), open[0]->screenGrid().textLineText(3));
}

TEST_F(FAReports, TheIncreaseDecreaseTableExportsItsLeftListThenItsRight) {
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    enableSet();
    installLauncher();
    WhenModal<dlgFARptFilter>([](dlgFARptFilter& d) { d.btnOK->click(); });
    OpenFAReport(1);
    auto windows = OpenFAReportWindows();
    ASSERT_EQ(windows.size(), 1u);
    frmFARpt* w = windows[0];
    w->Form_Activate();
    EXPECT_EQ(w->helpTopic(), "9044");  // the report's help topic
    LedgerGrid& g = w->screenGrid();
    const int n = g.rows() - g.fixedRows();
    ASSERT_GT(n, 0);
    const QString file = path("table.csv");
    w->exportRun = [&](common::ExpData& exp, const QString& title) -> Result<int> {
        auto r = exp.RunExportTo(file, common::ExportFormat::CsvUtf8, title);
        if (!r)
            return r.error();
        return 1;
    };
    EXPECT_TRUE(w->Bar_Click("Export"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList csv = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(csv.size(), 1 + 2 * n);
    EXPECT_TRUE(csv[1].startsWith(u("一、固定资产年初原值"))) << csv[1].toStdString();
    EXPECT_TRUE(csv[1 + n].startsWith(u("五、固定资产原值年末数"))) << csv[1 + n].toStdString();
    EXPECT_TRUE(csv[2 * n].startsWith(u("八、固定资产净值"))) << csv[2 * n].toStdString();
    EXPECT_EQ(logs("H005060", 3), 1);
}

}  // namespace
}  // namespace qb::assets
