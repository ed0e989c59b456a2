// One figure seen from several pages and windows of the asset reports: the
// depreciation table by category and by department, the sub-ledger's year
// totals of a set started in a later period, the options each report
// window keeps, and the roads from a report to a voucher.
#include "tests/assets/change_fixture.h"
#include "tests/assets/report_windows.h"
#include "tests/support/query_rows.h"

#include "admin/admin_globals.h"
#include "assets/cards/dlgPrintFACard.h"
#include "assets/changedoc/change_load.h"
#include "assets/changedoc/change_save.h"
#include "assets/changedoc/dlgFAVch.h"
#include "assets/code_tables.h"
#include "assets/depreciation_run.h"
#include "assets/reports/asset_subledger.h"
#include "assets/reports/dlgFARptFilter.h"
#include "assets/reports/fa_report_defs.h"
#include "assets/reports/fa_scratch.h"
#include "assets/reports/fa_table_report.h"
#include "assets/reports/frmFARpt.h"
#include "common/app_session.h"
#include "common/ui_service.h"
#include "db/scratch_db.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "voucher/voucher_handover.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <map>

namespace qb::assets {
namespace {

using test::u;
using test::m;

class ReportShares : public test::ChangeDocumentFixture {
protected:
    void SetUp() override {
        ChangeDocumentFixture::SetUp();
        if (HasFatalFailure())
            return;
        RegisterFAReportScratchTables();
        ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
        scratch = db::TempDb();
        ASSERT_NE(scratch, nullptr);
        ui.clearRecords();
    }
    void TearDown() override {
        windows.close();
        FAReportLauncher::unloadFilter();
        windows.uninstall();
        scratch = nullptr;
        db::CloseScratchDatabase();
        ChangeDocumentFixture::TearDown();
    }

    // Body rows as lists of cells.
    static std::vector<QStringList> body(const FATableReport& t) {
        std::vector<QStringList> out;
        for (int i = 0; i < t.bodyRows(); ++i)
            out.push_back(t.bodyText(i, nullptr).split('|'));
        return out;
    }
    FATableSettings settings() {
        FATableSettings s;
        s.currentPeriod = currentPeriod();
        s.currentYear = int(db->scalar("SELECT FCurrYear FROM GLPref")->toInt());
        return s;
    }
    // An other change of the period that books 300 more accumulated
    // depreciation.
    void saveDepreciationChange(const QString& id) {
        AssetChangeRecord r;
        ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{1, 2}, currentPeriod(), id, r));
        r.FChangeDate = QDate(2024, currentPeriod(), 20);
        r.FAssetAcID = cardAssetAccount;
        r.FAccumDeprAlter = m("300");
        voucher::SharedVoucherHeader = {};
        voucher::SharedVoucherEntries.clear();
        ChangeBatch b = batchOf({r}, {id});
        ASSERT_TRUE(buildAndSave(b, ChangeMode::New, 2)) << ui.prompts().join("|").toStdString();
    }

    Db* scratch = nullptr;
    test::WindowRecorder windows;
};

// ---- 固定资产折旧表 by category and by department ---------------------------------------------

// An asset kept 60/40 by two departments is seen twice by department: each
// row holds its department's share of every column (the begin values, the
// change documents' depreciation, impairment) beside the department's own
// depreciation, so that the department rows add up to the asset's row by
// category and both layouts give one total, in either variant.
TEST_F(ReportShares, TheDepartmentRowsOfAnAssetAddUpToItsRowByCategory) {
    addDepartment("03", u("销售部"));
    test::AssetPlan a;
    a.id = "A01";
    a.cost = "12000";
    a.accum = "1000";
    a.group = category;
    a.departments = {{"01", 60}, {"03", 40}};
    addAsset(a);
    enableSet();
    setPref("fCheckVch", false);
    ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    saveDepreciationChange("A01");
    postAll();
    const int closed = currentPeriod();
    closePeriod();
    ASSERT_EQ(test::QueryRows(*db, "SELECT FDepr, FDebitDepr FROM FABal WHERE FPeriod = ? AND FAssetID = 'A01'",
                              {closed}, QStringLiteral("/"))
                  .join(' ')
                  .toStdString(),
              "200.0000/300.0000");

    FAReportOptions o;
    o.deprPeriod = closed;
    const FATableSettings s = settings();
    for (bool end : {false, true}) {
        o.deprEnd = end;
        o.byDept = false;
        const auto byCategory = body(*BuildDepreciationTable(*db, o, s));
        ASSERT_EQ(byCategory.size(), 3u) << end;  // the asset, the subtotal, the total
        o.byDept = true;
        const auto byDept = body(*BuildDepreciationTable(*db, o, s));
        ASSERT_EQ(byDept.size(), 5u) << end;  // per department the asset and its subtotal, the total
        QStringList seen;
        for (const QStringList& r : byDept)
            seen << QStringList{r.value(1), r.value(3), r.value(6), r.value(7), r.value(8), r.value(11)}.join(':');
        // 期初原值, 月折旧率(%), 本期计提折旧, 期初/期末累计折旧, 期初/期末净值.
        const QStringList want =
            end ? QStringList{"A01:7200 (60%):1.66666666666667:120:900 (60%):6300", ":7200::120:900:6300",
                              "A01:4800 (40%):1.66666666666667:80:600 (40%):4200", ":4800::80:600:4200",
                              ":12000::200:1500:10500"}
                : QStringList{"A01:7200 (60%):1.66666666666667:120:600 (60%):6600", ":7200::120:600:6600",
                              "A01:4800 (40%):1.66666666666667:80:400 (40%):4400", ":4800::80:400:4400",
                              ":12000::200:1000:11000"};
        EXPECT_EQ(seen.join(" | ").toStdString(), want.join(" | ").toStdString()) << end;
        // The totals of both layouts are one.
        EXPECT_EQ(byDept.back().mid(3).join('|').toStdString(), byCategory.back().mid(3).join('|').toStdString())
            << end;
        EXPECT_EQ(byCategory[0].value(11).toStdString(), end ? "10500" : "11000") << end;
    }
}

// ---- the options each window keeps -----------------------------------------------------------

// A report window keeps the options confirmed for it: a second launch of
// the chooser cancelled (which unloads it), or another report window
// closed, leaves its 刷新 and its card printing as they were.
TEST_F(ReportShares, EachReportWindowKeepsTheOptionsItWasOpenedWith) {
    auto moved = SaveCategory(*db, 0, u("运输工具"), 1, 0);
    ASSERT_TRUE(moved.ok() && moved->saved);
    for (const auto& [id, group] : {std::pair{"A01", category}, std::pair{"A02", moved->id}}) {
        test::AssetPlan a;
        a.id = id;
        a.group = group;
        addAsset(a);
    }
    enableSet();
    windows.install();
    // The sub-ledger by category, and the asset list at the start of the
    // period.
    test::WhenModal<dlgFARptFilter>([](dlgFARptFilter& d) {
        d.optType[1]->setChecked(true);
        d.btnOK->click();
    });
    OpenFAReport(3);
    test::WhenModal<dlgFARptFilter>([](dlgFARptFilter& d) {
        d.optPeriodBegin->setChecked(true);
        d.btnOK->click();
    });
    OpenFAReport(0);
    ASSERT_EQ(OpenFAReportWindows().size(), 2u);
    frmFARpt* ledger = OpenFAReportWindows()[0];
    frmFARpt* list = OpenFAReportWindows()[1];
    ASSERT_EQ(ledger->report(), 3);
    ASSERT_EQ(ledger->pages().size(), 2u);
    ASSERT_FALSE(list->options().listEnd);

    // A second launch cancelled.
    test::WhenModal<dlgFARptFilter>([](dlgFARptFilter& d) { d.btnCancel->click(); });
    OpenFAReport(4);
    ASSERT_FALSE(FAReportLauncher::filterLoaded());
    EXPECT_TRUE(ledger->Bar_Click("Refresh"));
    EXPECT_EQ(ledger->pageKind(), 1);
    EXPECT_EQ(ledger->pages().size(), 2u);
    EXPECT_EQ(ledger->lblAcctName->text().toStdString(), u("类别名称：机器").toStdString());

    // The list's card printing prints the start of the period it lists.
    bool periodEnd = true;
    test::WhenModal<dlgPrintFACard>([&periodEnd](dlgPrintFACard& d) {
        periodEnd = d.selection().periodEnd;
        d.reject();
    });
    EXPECT_TRUE(list->Bar_Click("PrintFACard"));
    EXPECT_FALSE(periodEnd);

    // Another report window closed.
    delete list;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ledger->Bar_Click("Refresh"));
    EXPECT_EQ(ledger->pages().size(), 2u);
}

// ---- the roads to a voucher ---------------------------------------------------------------

// With account rights on, the sub-ledger's drill to a voucher of its own
// (the period's depreciation) and the 记账凭证 button of a stored change
// document ask the voucher layer's check, as the other roads do: a voucher
// on an account the user may not use is not shown.
TEST_F(ReportShares, TheRoadsFromTheAssetWindowsToAVoucherAskTheAccountRights) {
    test::AssetPlan a;
    a.id = "A01";
    a.group = category;
    addAsset(a);
    enableSet();
    ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    ChangeBatch added = batchOf({addition("N1", "3000")});
    ASSERT_TRUE(buildAndSave(added, ChangeMode::New, 0)) << ui.prompts().join("|").toStdString();

    const bool rightsWere = admin::AcctRightsOn;
    admin::AcctRightsOn = true;
    // The program has no window that edits account rights: the rows are
    // written as an account set keeps them.
    const bool byIdentity = db->columnExists("GLAcctRight", "FBinUser");
    const auto grant = [&](const QString& account, bool right) {
        ASSERT_TRUE((byIdentity ? db->exec("INSERT OR REPLACE INTO GLAcctRight (FID, FBinUser, FAcctID, FRight) "
                                           "VALUES (?, ?, ?, ?)",
                                           {common::CurrentSession.userNumber, common::CurrentSession.FbinPID,
                                            account, right})
                                : db->exec("INSERT OR REPLACE INTO GLAcctRight (FID, FAcctID, FRight) VALUES (?, ?, ?)",
                                           {common::CurrentSession.userNumber, account, right}))
                        .ok());
    };
    const QStringList accounts = test::QueryRows(*db, "SELECT FAcctID FROM GLAcct");
    for (const QString& account : accounts)
        grant(account, account != QLatin1String("5591") && account != QLatin1String("2202"));

    windows.install();
    test::WhenModal<dlgFARptFilter>([](dlgFARptFilter& d) { d.btnOK->click(); });
    OpenFAReport(4);
    ASSERT_EQ(OpenFAReportWindows().size(), 1u);
    frmFARpt* w = OpenFAReportWindows()[0];
    LedgerGrid& g = w->screenGrid();
    int voucherRow = 0;
    for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
        if (g.cellText(r, 2).trimmed() == QLatin1String("255"))
            voucherRow = r;
    ASSERT_TRUE(voucherRow);
    const int number = g.cellText(voucherRow, 5).trimmed().toInt();
    int shown = 0;
    FAReportVoucherOpener before = InstallFAReportVoucherOpener([&] { ++shown; });
    g.setCurrentRow(voucherRow);
    ui.clearRecords();
    EXPECT_TRUE(w->Bar_Click("Voucher"));
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(ui.lastBox().prompt.toStdString(),
              QString(u("在第") + QString::number(currentPeriod()) + u("期 第") + QString::number(number) +
                      u("号凭证中有您无权使用的科目。"))
                  .toStdString());
    grant(QStringLiteral("5591"), true);
    EXPECT_TRUE(w->Bar_Click("Voucher"));
    EXPECT_EQ(shown, 1);
    InstallFAReportVoucherOpener(before);

    // The stored addition's voucher, from its document window.
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    voucher::FAChangeMode = ChangeMode::View;
    FAChangeType = 0;
    FAChangeToOpen = {ChangeMode::View, period, 0, 1};
    int opened = 0;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* d = QApplication::activeModalWidget(); d && !dynamic_cast<dlgFAVch*>(d)) {
            ++opened;
            d->close();
        }
    });
    {
        dlgFAVch doc(*db, false);
        doc.activate();
        ASSERT_GT(voucher::SharedVoucherHeader.FNum, 0);
        guard.start(20);
        ui.clearRecords();
        doc.findChild<QPushButton*>("btnVoucher")->click();
        guard.stop();
        EXPECT_EQ(opened, 0);
        EXPECT_TRUE(ui.lastBox().prompt.endsWith(u("号凭证中有您无权使用的科目。"))) << ui.prompts().join("|").toStdString();
    }
    admin::AcctRightsOn = rightsWere;
}

}  // namespace
}  // namespace qb::assets
