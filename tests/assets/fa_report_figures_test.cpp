// The figures of the asset reports where one asset is seen from several
// pages or periods: the asset list's total by department, the cells of the
// end of a past period, the currency columns of a refreshed window, and the
// sub-ledgers' year totals and department shares.
#include "tests/assets/asset_fixture.h"
#include "tests/assets/report_windows.h"

#include "assets/changedoc/change_load.h"
#include "assets/code_tables.h"
#include "assets/depreciation_run.h"
#include "assets/impairment.h"
#include "assets/reports/fa_report_defs.h"
#include "assets/reports/asset_list.h"
#include "assets/reports/asset_subledger.h"
#include "assets/reports/dlgFARptFilter.h"
#include "assets/reports/fa_scratch.h"
#include "assets/reports/fa_table_report.h"
#include "assets/reports/frmFARpt.h"
#include "basedata/currency_maintenance.h"
#include "db/gloptions.h"
#include "db/scratch_db.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "voucher/voucher_handover.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <map>

namespace qb::assets {
namespace {

using test::u;
using test::WhenModal;

class FAReportFigures : public test::FAReportFixture {
protected:
    void SetUp() override {
        FAReportFixture::SetUp();
        if (HasFatalFailure())
            return;
        scratch = db::TempDb();
        ASSERT_NE(scratch, nullptr);
        addDepartment("03", u("销售部"));
        addDepartment("04", u("财务部"));
        ui.clearRecords();
    }
    void TearDown() override {
        scratch = nullptr;
        FAReportFixture::TearDown();
    }

    AssetList list(const FAReportOptions& o) {
        AssetList l;
        AssetListSettings s;
        s.currentPeriod = currentPeriod();
        QString error;
        EXPECT_TRUE(l.build(*db, o, {}, s, &error)) << error.toStdString();
        return l;
    }
    static QStringList cells(const QString& row) { return row.split(QLatin1Char('|')); }

    // The year-total line of each page at `at`, as "key: original value
    // debit/credit, depreciation debit/credit, impairment debit/credit".
    std::map<std::string, std::string> yearTotals(int scope, int from, int to, int at, const QString& asset = {}) {
        FAReportOptions o;
        o.scope = scope;
        o.startPeriod = from;
        o.endPeriod = to;
        o.startAsset = asset;
        EXPECT_TRUE(DeleteFAReportRows(*scratch, 7));
        const SubLedgerResult r = BuildAssetSubLedger(*db, *scratch, 7, true, o);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        SubLedgerReader reader(*db, *scratch, 7);
        std::map<std::string, std::string> out;
        for (int i = 0; i < r.lines; ++i) {
            auto l = reader.line(i);
            if (!l || l->period != at || l->exp != u(kYearTotalText))
                continue;
            auto t = [](const std::optional<Money>& m) { return m ? m->toString(2) : QStringLiteral("-"); };
            const QString figures = t(l->debitOrg) + "/" + t(l->creditOrg) + " " + t(l->debitDepr) + "/" +
                                    t(l->creditDepr) + " " + t(l->debitDevalue) + "/" + t(l->creditDevalue);
            out[l->navId.toStdString()] = figures.toStdString();
        }
        return out;
    }

    Db* scratch = nullptr;
};

// ---- the asset list -----------------------------------------------------------

// An asset of two departments is listed on both departments' pages, and
// counts once in the grand total: the total is the same whatever the pages.
TEST_F(FAReportFigures, TheListsTotalCountsAnAssetOfSeveralDepartmentsOnce) {
    test::AssetPlan a;
    a.id = "A01";
    a.cost = "10000";
    a.accum = "1000";
    a.departments = {{"03", 60}, {"04", 40}};
    addAsset(a);
    test::AssetPlan b;
    b.id = "A02";
    b.cost = "200";
    addAsset(b);
    enableSet();
    FAReportOptions o;
    o.listPeriod = currentPeriod();
    const QString all = list(o).totalRowText();
    o.scope = 2;
    const AssetList byDept = list(o);
    ASSERT_EQ(byDept.rows().size(), 3u);  // A01 on two pages
    EXPECT_EQ(byDept.totalRowText().toStdString(), all.toStdString());
    const QStringList total = cells(all);
    EXPECT_EQ(total.value(15).toStdString(), "10200");  // original value
    EXPECT_EQ(total.value(16).toStdString(), "1000");   // accumulated depreciation
    EXPECT_EQ(total.value(18).toStdString(), "9200");   // net value
}

// The end of a past period lists the balances the period closed with: its
// rows, their departments and the department pages agree.
TEST_F(FAReportFigures, TheEndOfAPastPeriodShowsTheDepartmentsItClosedWith) {
    setPref("fCheckVch", false);
    test::AssetPlan a;
    a.id = "A01";
    a.departments = {{"03", 100}};
    addAsset(a);
    enableSet();
    // An other change moves the asset to department 04, posted, and the
    // period closed.
    readChangeContext();
    AssetChangeRecord o;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{ChangeMode::New, 2}, p, "A01", o));
    o.FChangeDate = QDate(2024, p, 20);
    o.FAssetAcID = cardAssetAccount;
    o.FMoreDept = false;
    o.FDeptObjID = "04";
    o.depts = {{"04", 100, 100}};
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    ChangeBatch batch = batchOf({o}, {"A01"});
    ASSERT_TRUE(buildAndSave(batch, ChangeMode::New, 2)) << ui.prompts().join("|").toStdString();
    postAll();
    closePeriod();

    FAReportOptions end;
    end.listPeriod = p;
    end.listEnd = true;
    const AssetList l = list(end);
    ASSERT_EQ(l.rows().size(), 1u);
    EXPECT_EQ(cells(l.rowText(0)).value(4).toStdString(), u("财务部").toStdString());
    end.scope = 2;
    const AssetList pages = list(end);
    ASSERT_EQ(pages.pages().size(), 1u);
    EXPECT_EQ(pages.pages()[0].key, "04");
    EXPECT_EQ(cells(pages.rowText(0)).value(4).toStdString(), u("财务部").toStdString());
    // Its beginning shows the department it began with.
    FAReportOptions begin = end;
    begin.scope = 0;
    begin.listEnd = false;
    EXPECT_EQ(cells(list(begin).rowText(0)).value(4).toStdString(), u("销售部").toStdString());
}

// The end of a past period lists what the period closed with: an asset
// added in the next period is not among them, in use before its entry or not.
TEST_F(FAReportFigures, TheEndOfAPastPeriodLeavesOutTheNextPeriodsAdditions) {
    setPref("fCheckVch", false);
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    enableSet();
    closePeriod();
    addChartAccount("2202", u("应付账款"), 0);
    auto bought = SaveChangeMethod(*db, 0, 0, u("购入"), "2202", QString(), u("购入"));
    ASSERT_TRUE(bought.ok() && bought->saved);
    readChangeContext();
    for (const char* id : {"N1", "N2"}) {
        assets::AssetChangeRecord r = additionOf(QString::fromLatin1(id), "3000", bought->id, 2);
        r.FUseBeforeService = QLatin1String(id) == QLatin1String("N1");
        if (r.FUseBeforeService)
            r.FBeginUseDate = QDate(2023, 6, 1);
        voucher::SharedVoucherHeader = {};
        voucher::SharedVoucherEntries.clear();
        ChangeBatch b = batchOf({r});
        ASSERT_TRUE(buildAndSave(b, ChangeMode::New, 0)) << ui.prompts().join("|").toStdString();
    }
    postAll();

    FAReportOptions end;
    end.listPeriod = p;
    end.listEnd = true;
    const AssetList l = list(end);
    ASSERT_EQ(l.rows().size(), 1u);
    EXPECT_EQ(cells(l.rowText(0)).value(0).toStdString(), "A01");
    EXPECT_EQ(cells(l.totalRowText()).value(15).toStdString(), cells(l.rowText(0)).value(15).toStdString());
    // The next period's end, its own current state, has all three.
    end.listPeriod = p + 1;
    EXPECT_EQ(list(end).rows().size(), 3u);
}

// The due reminder lists the current state of its assets: their current
// departments, whatever period and state the asset list was last asked for.
TEST_F(FAReportFigures, TheDueReminderShowsTheCurrentDepartments) {
    setPref("fCheckVch", false);
    test::AssetPlan a;
    a.id = "A01";
    a.life = 12;
    a.periods = 12;  // used up: due
    a.departments = {{"03", 100}};
    addAsset(a);
    enableSet();
    readChangeContext();
    AssetChangeRecord o;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{ChangeMode::New, 2}, p, "A01", o));
    o.FChangeDate = QDate(2024, p, 20);
    o.FAssetAcID = cardAssetAccount;
    o.FMoreDept = false;
    o.FDeptObjID = "04";
    o.depts = {{"04", 100, 100}};
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    ChangeBatch batch = batchOf({o}, {"A01"});
    ASSERT_TRUE(buildAndSave(batch, ChangeMode::New, 2)) << ui.prompts().join("|").toStdString();
    postAll();

    FATableSettings s;
    s.currentPeriod = currentPeriod();
    for (const bool end : {true, false}) {
        FAReportOptions listed;
        listed.listPeriod = p;
        listed.listEnd = end;
        const auto t = BuildDueReminder(*db, listed, s);
        ASSERT_EQ(t->bodyRows(), 1) << end;
        EXPECT_EQ(cells(t->bodyText(0, nullptr)).value(4).toStdString(), u("财务部").toStdString()) << end;
    }
}

// A period with an impairment and nothing else (an asset that takes no
// depreciation) is listed in the asset and depreciation sub-ledger: its
// impairment voucher line carries the running balance on.
TEST_F(FAReportFigures, APeriodWithOnlyAnImpairmentIsListedInTheSubLedger) {
    ASSERT_TRUE(db::SetOption(QStringLiteral("FA_UseDevalue"), true));
    test::AssetPlan a;
    a.id = "A01";
    a.method = 0;  // 不计提折旧
    a.cost = "10000";
    addAsset(a);
    enableSet();
    closePeriod();
    storeProvisions(p + 1, {{"A01", "500"}});
    ASSERT_EQ(RunImpairmentVoucher(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();

    FAReportOptions o;
    o.scope = 3;
    o.startPeriod = p;
    o.endPeriod = p + 1;
    o.startAsset = "A01";
    ASSERT_TRUE(DeleteFAReportRows(*scratch, 7));
    const SubLedgerResult r = BuildAssetSubLedger(*db, *scratch, 7, true, o);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    SubLedgerReader reader(*db, *scratch, 7);
    QStringList seen;
    for (int i = 0; i < r.lines; ++i) {
        auto l = reader.line(i);
        if (!l || l->period != p + 1)
            continue;
        auto t = [](const std::optional<Money>& m) { return m ? m->toString(2) : QStringLiteral("-"); };
        seen << l->exp.trimmed() + ":" + t(l->creditDevalue) + "/" + t(l->balDevalue);
    }
    ASSERT_EQ(seen.size(), 3) << seen.join(" | ").toStdString();  // the voucher, 本期合计, 本年累计
    EXPECT_TRUE(seen[0].endsWith(":500.00/500.00")) << seen[0].toStdString();
    EXPECT_TRUE(seen[1].endsWith(":500.00/500.00")) << seen[1].toStdString();
}

// Without the assets of no depreciation, the depreciation table keeps the
// assets whose impairment moved in the period, in both layouts: one total.
TEST_F(FAReportFigures, TheDepreciationTableKeepsThePeriodsImpairmentInBothLayouts) {
    ASSERT_TRUE(db::SetOption(QStringLiteral("FA_UseDevalue"), true));
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    test::AssetPlan b;
    b.id = "A02";
    b.method = 0;  // 不计提折旧
    b.cost = "10000";
    addAsset(b);
    enableSet();
    storeProvisions(p, {{"A02", "500"}});
    ASSERT_EQ(RunImpairmentVoucher(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    FATableSettings s;
    s.currentPeriod = currentPeriod();
    for (const bool byDept : {false, true}) {
        FAReportOptions o;
        o.deprPeriod = p;
        o.hasZeroDepr = false;
        o.byDept = byDept;
        const auto t = BuildDepreciationTable(*db, o, s);
        ASSERT_GT(t->bodyRows(), 0);
        const QStringList total = cells(t->bodyText(t->bodyRows() - 1, nullptr));
        EXPECT_EQ(total.value(9).toStdString(), "500") << byDept << " " << total.join('|').toStdString();
        EXPECT_EQ(total.value(3).toStdString(), "22000") << byDept;
    }
}

// A refresh after the currency choice changed draws the columns of that
// choice: a column per currency and two heading rows with all currencies,
// the base currency's one heading row again after.
TEST_F(FAReportFigures, ARefreshAfterTheCurrencyChoiceDrawsItsColumns) {
    const basedata::CurrencyRecord usd{QStringLiteral("USD"), QStringLiteral("US Dollar"), 7, QStringLiteral("*")};
    ASSERT_FALSE(*basedata::CheckCurrency(*db, usd, true));
    ASSERT_TRUE(basedata::AddCurrency(*db, usd).ok());
    for (const char* id : {"A01", "A02"}) {
        test::AssetPlan a;
        a.id = id;
        a.life = 12;
        a.periods = 12;  // used up: both due
        addAsset(a);
    }
    enableSet();
    windows.install();
    // A column for the base currency and one for the dollar before the
    // combined one that stands where the one original value stood.
    const int extra = 2;
    for (int report : {0, 14}) {
        WhenModal<dlgFARptFilter>([](dlgFARptFilter& d) { d.btnOK->click(); });
        OpenFAReport(report);
        frmFARpt* w = nullptr;
        for (frmFARpt* open : OpenFAReportWindows())
            if (open->report() == report)
                w = open;
        ASSERT_NE(w, nullptr) << report;
        LedgerGrid& g = w->screenGrid();
        const int cols = g.cols();
        ASSERT_EQ(g.fixedRows(), 1) << report;
        ASSERT_EQ(g.rows(), 1 + 2 + (report == 0 ? 1 : 0)) << report;

        // 所有币别 confirmed in the chooser for the open window's title,
        // then its refresh.
        const auto chooseCurrencies = [&](int index) {
            WhenModal<dlgFARptFilter>([index](dlgFARptFilter& d) {
                d.cmboCy->setCurrentIndex(index);
                d.btnOK->click();
            });
            OpenFAReport(report);
            EXPECT_TRUE(w->Bar_Click("Refresh")) << report;
        };
        chooseCurrencies(1);
        EXPECT_EQ(g.cols(), cols + extra) << report;
        EXPECT_EQ(g.fixedRows(), 2) << report;
        EXPECT_EQ(g.rows(), 2 + 2 + (report == 0 ? 1 : 0)) << report;
        EXPECT_EQ(g.rowCells(3).value(0), "A01") << report;
        EXPECT_EQ(g.rowCells(4).value(0), "A02") << report;
        // Every cell of a row has its column.
        EXPECT_EQ(g.rowCells(3).size(), g.cols()) << report;

        chooseCurrencies(0);  // 综合本位币
        EXPECT_EQ(g.cols(), cols) << report;
        EXPECT_EQ(g.fixedRows(), 1) << report;
        EXPECT_EQ(g.rowCells(2).value(0), "A01") << report;
        EXPECT_EQ(g.rowCells(3).value(0), "A02") << report;
        EXPECT_EQ(g.rowCells(2).size(), g.cols()) << report;
        EXPECT_TRUE(g.merges().empty()) << report;  // no heading of the two rows over the first asset
        windows.close();
    }
}

// ---- the sub-ledgers -------------------------------------------------------------

// Depreciation in every period and an impairment in period 2: the year
// totals of a range that starts later equal those of the range from the
// first period, for every kind of page, and the department pages share the
// figures of their assets between them.
TEST_F(FAReportFigures, YearTotalsOfALaterRangeAndTheDepartmentsShares) {
    setPref("fCheckVch", false);
    test::AssetPlan a;
    a.id = "A01";
    a.cost = "12000";
    a.departments = {{"03", 60}, {"04", 40}};
    addAsset(a);
    test::AssetPlan b;
    b.id = "A02";
    b.cost = "6000";
    b.departments = {{"03", 100}};
    addAsset(b);
    enableSet();
    ASSERT_EQ(currentPeriod(), 1);
    for (int q = 1; q <= 4; ++q) {
        if (q == 2) {
            storeProvisions(q, {{"A01", "600"}});
            DepreciationRunOptions o;
            ASSERT_EQ(RunImpairmentVoucher(*db, o).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
        }
        ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
        postAll();
        closePeriod();
    }
    ASSERT_EQ(currentPeriod(), 5);
    ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();

    // Year totals at period 5: the range 4 to 5 as the range 1 to 5.
    for (int scope : {1, 2, 3}) {
        const auto whole = yearTotals(scope, 1, 5, 5, "A01");
        ASSERT_FALSE(whole.empty()) << scope;
        EXPECT_EQ(yearTotals(scope, 4, 5, 5, "A01"), whole) << scope;
    }
    // A01's 200 and A02's 100 a period, 60 and 40 of A01 in 03 and 04, its
    // impairment of 600 in the same shares.
    const auto category = yearTotals(1, 4, 5, 5);
    ASSERT_EQ(category.size(), 1u);
    EXPECT_EQ(category.begin()->second, "0.00/0.00 0.00/1500.00 0.00/600.00");
    const auto depts = yearTotals(2, 4, 5, 5);
    EXPECT_EQ(depts.at("03"), "0.00/0.00 0.00/1100.00 0.00/360.00");
    EXPECT_EQ(depts.at("04"), "0.00/0.00 0.00/400.00 0.00/240.00");
    EXPECT_EQ(yearTotals(3, 4, 5, 5, "A01").at("A01"), "0.00/0.00 0.00/1000.00 0.00/600.00");
}

}  // namespace
}  // namespace qb::assets
