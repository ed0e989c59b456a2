// The workload sheet and the impairment worksheet: who reaches them from the
// depreciation command, and what they store once another workstation has
// booked the period while they were open.
#include "tests/assets/asset_fixture.h"
#include "tests/support/second_workstation.h"

#include "admin/rights.h"
#include "assets/depreciation_run.h"
#include "assets/dlgDevalue.h"
#include "assets/dlgFAJob.h"
#include "assets/impairment.h"
#include "assets/workload.h"
#include "common/commands/command_table.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "platform/entry_grid/entry_grid.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;

// Closes every modal dialog that shows until `done` is set, keeping their
// names in order.
void CloseModals(QStringList* shown, const bool* done) {
    if (*done)
        return;
    if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        *shown << w->objectName();
        w->reject();
    }
    QTimer::singleShot(10, [shown, done] { CloseModals(shown, done); });
}

class PeriodSheets : public test::AssetFixture {
protected:
    void addWorkloadAsset() {
        test::AssetPlan w;
        w.id = "W01";
        w.method = 2;
        w.life = 1000;
        w.jobUnit = u("小时");
        addAsset(w);
    }
    QString job() {
        auto v = db->scalar("SELECT FJob FROM FAJob WHERE FPeriod = 1 AND FAssetID = 'W01'");
        return v && !v->isMissing() ? QString::number(v->toDouble()) : QStringLiteral("none");
    }
    QString provision(int period) {
        auto v = db->scalar("SELECT FPreDevalue FROM FABal WHERE FPeriod = ? AND FAssetID = 'A01'", {period});
        return v ? v->toMoney().toString(2) : QString();
    }
};

// The depreciation command offers the workload sheet when workloads are
// missing; the sheet asks the workload right, as its own command does.
TEST_F(PeriodSheets, TheDepreciationCommandOpensTheWorkloadSheetOnlyForAUserWithItsRight) {
    addWorkloadAsset();
    enableSet();
    RegisterAssetCommands();
    logOnAsClerk({{2, 0, 4096}});
    ASSERT_TRUE(admin::HasAccess(2, 0, 4096, false));
    ASSERT_FALSE(admin::HasAccess(2, 0, 2048, false));
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);  // enter the workloads now
    QStringList shown;
    bool done = false;
    QTimer::singleShot(0, [&] { CloseModals(&shown, &done); });
    common::FindNavigatorCommand("mnuWFADepr")->handler();
    done = true;
    QApplication::processEvents();
    EXPECT_EQ(ui.boxes().front().prompt, u("本期有些用工作量法折旧的固定资产没有输入工作量，是否要输入工作量？"));
    EXPECT_FALSE(shown.contains("dlgFAJob")) << shown.join(" ").toStdString();
    ASSERT_GE(ui.boxes().size(), 2u);
    EXPECT_TRUE(ui.boxes()[1].prompt.startsWith(u("没有权限［"))) << ui.prompts().join("|").toStdString();
    // The run goes on to its wizard all the same.
    EXPECT_TRUE(shown.contains("dlgDepr")) << shown.join(" ").toStdString();
}

constexpr char kSetVariable[] = "QB_FA_WS2_SET";

// The other workstation: logs on to the same file and books the period's
// impairment voucher, printing "WS2 <outcome>".
class OtherImpairmentWorkstation : public test::AdminFixture {};

TEST_F(OtherImpairmentWorkstation, BooksTheProvisions) {
    const QString file = qEnvironmentVariable(kSetVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by the second-workstation test only";
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    DepreciationRunOptions o;
    o.summary = u("结转减值准备费用");
    const RunEnd end = RunImpairmentVoucher(*db::CurrentDb(), o).end;
    std::printf("WS2 %s\n", end == RunEnd::Booked ? "booked" : "refused");
    std::fflush(stdout);
}

// A sheet opened before another workstation booked the period (its
// depreciation, its impairment voucher) stores nothing more: the voucher
// holds the figures the sheet showed then, and a later store would part
// the asset books from the ledger at the period's close.
TEST_F(PeriodSheets, AWorkloadTypedWhileAnotherWorkstationDepreciatesIsRefused) {
    addWorkloadAsset();
    test::AssetPlan straight;  // what the other workstation's voucher books
    straight.id = "A01";
    addAsset(straight);
    enableSet();
    dlgFAJob dialog(*db);
    ASSERT_TRUE(dialog.loaded());
    dialog.grid()->setText(1, 3, "40");
    ASSERT_EQ(test::RunSecondWorkstation("OtherAssetWorkstation.Depreciates", kSetVariable, file), "booked");
    ui.clearRecords();
    dialog.save();
    EXPECT_EQ(job(), "none");
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.lastBox().prompt, u("本期已经计提过固定资产折旧，不能再输入工作量。"));
    EXPECT_TRUE(dialog.grid()->locked(1, 3));
}

TEST_F(PeriodSheets, AProvisionTypedWhileAnotherWorkstationBooksTheImpairmentIsRefused) {
    ASSERT_TRUE(db::SetOption(QStringLiteral("FA_UseDevalue"), true));
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    enableSet();
    storeProvisions(1, {{"A01", "100"}});
    dlgDevalue sheet(*db);
    ASSERT_EQ(sheet.grid()->rows(), 1);
    sheet.grid()->setText(1, 8, "200");
    sheet.cellEntered(1, 8);
    ASSERT_EQ(test::RunSecondWorkstation("OtherImpairmentWorkstation.BooksTheProvisions", kSetVariable, file),
              "booked");
    ui.clearRecords();
    EXPECT_FALSE(sheet.save());
    EXPECT_EQ(provision(1), "100.00");
    EXPECT_EQ(provision(0), "100.00");
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("本期已经生成减值准备凭证"))) << ui.prompts().join("|").toStdString();
    // The sheet shows what is stored, locked.
    EXPECT_EQ(sheet.grid()->text(1, 8), "100.00");
    EXPECT_TRUE(sheet.grid()->locked(1, 8));
}

}  // namespace
}  // namespace qb::assets
