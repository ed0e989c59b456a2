// The workload sheet and the fixed-asset commands, offscreen.
#include "tests/assets/asset_fixture.h"
#include "tests/admin/test_set.h"
#include "tests/support/second_workstation.h"

#include "assets/depreciation_run.h"
#include "assets/dlgFAJob.h"
#include "assets/workload.h"
#include "admin/account_set.h"
#include "admin/rights.h"
#include "admin/users_groups.h"
#include "db/current_db.h"
#include "admin/manager_db.h"
#include "common/commands/command_table.h"
#include "platform/entry_grid/entry_grid.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;

// Drives the workload sheet, its check and the depreciation run over a small enabled set with two
// assets that still take a workload, one used up and one depreciated without workload. The tests
// type into the sheet's grid or call the check directly, then read FAJob, the vouchers, the log
// states and the recorded message boxes. Answers to questions are queued before the code that asks
// them, and the modal wizard is operated by timers started before the command that opens it. One
// test starts this program a second time on the same file, to book the period's depreciation while
// a question is open.
class Workload : public test::AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here; otherwise the assets would be added to a set that may not be open.
        if (HasFatalFailure())
            return;
        // W01 has used 990 of its 1000 units, so at most 1000 - 990 = 10 can still be entered. The
        // limit tests rest on this figure.
        test::AssetPlan w;
        w.id = "W01";
        w.method = 2;
        w.life = 1000;
        w.periods = 990;
        w.jobUnit = u("小时");
        addAsset(w);
        test::AssetPlan v;
        v.id = "W02";
        v.method = 2;
        v.life = 500;
        addAsset(v);
        test::AssetPlan worn;  // fully used: not listed
        worn.id = "W03";
        worn.method = 2;
        worn.life = 100;
        worn.periods = 100;
        addAsset(worn);
        test::AssetPlan straight;
        straight.id = "A01";
        addAsset(straight);
        enableSet();
    }
    // Gives -1 when period 1 has no workload row for the asset, when its value is missing or when
    // the query fails. A stored zero therefore stays distinct from nothing stored, which the blank
    // cell test needs.
    double job(const char* id) {
        auto v = db->scalar("SELECT FJob FROM FAJob WHERE FPeriod = 1 AND FAssetID = ?", {QString::fromLatin1(id)});
        return v && !v->isMissing() ? v->toDouble() : -1;
    }
};

TEST_F(Workload, EveryRowIsCheckedBeforeAnyIsStoredAndTheLimitGoesIntoTheCell) {
    dlgFAJob dialog(*db);
    ASSERT_TRUE(dialog.loaded());
    EntryGrid* grid = dialog.grid();
    ASSERT_EQ(grid->rows(), 2);
    EXPECT_EQ(grid->text(1, 1), "W01");
    EXPECT_EQ(grid->text(1, 4), u("小时"));
    EXPECT_EQ(grid->activeRow(), 1);
    EXPECT_EQ(grid->activeCol(), 3);
    EXPECT_TRUE(grid->locked(1, 1));
    EXPECT_FALSE(grid->locked(1, 3));

    // W02 first valid, W01 above its limit: nothing is stored.
    grid->setText(2, 3, "30");
    // 11 is one more than the 10 units W01 has left. Row 2 already holds a valid 30, so its
    // absence from FAJob after the save shows that the refusal came before the first write and not
    // between two rows.
    grid->setText(1, 3, "11");
    dialog.save();
    EXPECT_EQ(ui.lastBox().prompt, u("固定资产工作量不能超过10。"));
    EXPECT_EQ(grid->text(1, 3), "10");
    EXPECT_EQ(grid->activeRow(), 1);
    EXPECT_EQ(job("W01"), -1);
    EXPECT_EQ(job("W02"), -1);
    // Accepted is 1 in QDialog, so a save that had closed the sheet as successful would leave it
    // hidden with a result of 1, and this would fail.
    EXPECT_TRUE(dialog.isVisible() || dialog.result() == 0);

    grid->setText(1, 3, "-1");
    dialog.save();
    EXPECT_EQ(ui.lastBox().prompt, u("工作量不能为负数。"));

    // 10.4 rounds to 10 for the check and is stored as typed; a blank is 0.
    grid->setText(1, 3, "10.4");
    grid->setText(2, 3, "");
    // The boxes of the two refused saves are dropped, so the empty list below speaks for the third
    // save alone.
    ui.clearRecords();
    dialog.save();
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_DOUBLE_EQ(job("W01"), 10.4);
    EXPECT_DOUBLE_EQ(job("W02"), 0);
}

TEST_F(Workload, TheLimitComesFromTheBasisWhenTheBookLifeIsLonger) {
    // A basis shorter than the book life, as a re-basing leaves it: no card
    // or document takes these two figures as typed.
    ASSERT_TRUE(db->exec("UPDATE FABal SET FLifeA = 400, FPeriodsA = 100 WHERE FAssetID = 'W02'").ok());
    auto assets = ReadWorkloadAssets(*db, 1);
    ASSERT_TRUE(assets.ok());
    // The values go by position in the list that was read, counted from 0, so row 1 is W02; the
    // grid counts the same asset as row 2. Its limit is 400 - 100 = 300 from the basis, although
    // the book life is 500. 301 is refused, while 300 itself passes below and gives an empty
    // result.
    auto refused = CheckWorkloads(*assets, {"0", "301"});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->row, 1);
    EXPECT_EQ(*refused->limit, 300);
    EXPECT_FALSE(CheckWorkloads(*assets, {"0", "300"}));
}

TEST_F(Workload, AfterTheRunTheSheetOnlyShowsBehindItsQuestion) {
    storeWorkloads(1, {{"W01", "5"}});
    ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
    // The dialog asks its question while it is being constructed, so the answer must be queued
    // first. With No it stays unloaded, which a caller has to test before showing it.
    ui.answer(common::MsgResult::No);
    {
        dlgFAJob declined(*db);
        EXPECT_FALSE(declined.loaded());
    }
    EXPECT_EQ(ui.lastBox().prompt, u("本期已经计提过固定资产折旧，不能再输入工作量，是否要查看工作量数据?"));
    ui.answer(common::MsgResult::Yes);
    dlgFAJob dialog(*db);
    ASSERT_TRUE(dialog.loaded());
    EXPECT_EQ(dialog.grid()->text(1, 3), "5");
    EXPECT_TRUE(dialog.grid()->locked(1, 3));
    EXPECT_TRUE(dialog.grid()->locked(2, 3));
    auto* ok = dialog.findChild<QPushButton*>("btnOK");
    auto* close = dialog.findChild<QPushButton*>("btnCancel");
    // The dialog is never shown here, so isVisible would be false for every button. isHidden tells
    // a button that was hidden on purpose from one that merely waits for its parent.
    EXPECT_TRUE(ok->isHidden());
    EXPECT_EQ(close->text(), u("关闭"));
}

class NoWorkload : public test::AssetFixture {};

TEST_F(NoWorkload, AStraightLineAssetAloneShowsItsMessageAndNoDialog) {
    test::AssetPlan straight;
    straight.id = "A01";
    addAsset(straight);
    enableSet();
    dlgFAJob dialog(*db);
    EXPECT_FALSE(dialog.loaded());
    EXPECT_EQ(ui.lastBox().prompt, u("没有以工作量法计算折旧的固定资产。"));
}

// Presses 前进 >, 前进 > and 完成 of the wizard once it is shown.
void PressThroughWizard(const QString& name, int* presses) {
    // The timer may fire before the wizard is up, or while another modal window is active. It then
    // tries again every 10 ms and counts nothing. The counter belongs to the calling test and must
    // live until the last press.
    auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!w || w->objectName() != name) {
        QTimer::singleShot(10, [name, presses] { PressThroughWizard(name, presses); });
        return;
    }
    // The same button carries all three steps. The click runs its handler at once and the last one
    // may close the wizard, so the pointer is not used afterwards; the next press looks the window
    // up again.
    w->findChild<QPushButton*>("btnOK")->click();
    if (++*presses < 3)
        QTimer::singleShot(0, [name, presses] { PressThroughWizard(name, presses); });
}

TEST_F(Workload, TheNavigatorCommandAsksForMissingWorkloadThenRunsTheWizardToItsVoucher) {
    RegisterAssetCommands();
    const common::NavigatorCommand* command = common::FindNavigatorCommand("mnuWFADepr");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->group, "FA");
    ASSERT_TRUE(common::FindNavigatorCommand("mnuWFAJob"));
    ui.answer(common::MsgResult::No);  // no workload now
    int presses = 0;
    // The handler does not return while the wizard is open, so the presses must be scheduled
    // before it is called. They run inside the wizard's own event loop.
    QTimer::singleShot(0, [&] { PressThroughWizard("dlgDepr", &presses); });
    command->handler();
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(ui.boxes().front().prompt, u("本期有些用工作量法折旧的固定资产没有输入工作量，是否要输入工作量？"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FModule = 'FD'"), 2);
    EXPECT_EQ(lastLogState("H004"), 3);
    EXPECT_EQ(lastLogState("H004001"), 3);
}

// The first process passes the set's path under this name and the second one reads it, so both
// sides have to use the same constant.
constexpr char kSetVariable[] = "QB_FA_WS2_SET";

// The other workstation: this program run again on the same file.  It logs
// on, runs the depreciation and prints "WS2 <outcome>".
class OtherAssetWorkstation : public test::AdminFixture {};

TEST_F(OtherAssetWorkstation, Depreciates) {
    const QString file = qEnvironmentVariable(kSetVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by the second-workstation test only";
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    DepreciationRunOptions o;
    o.summary = u("计提折旧");
    const RunEnd end = RunDepreciation(*db::CurrentDb(), o).end;
    // The outcome leaves the process as one line of text, and the test that started it compares
    // the word after WS2. The flush pushes the line out without waiting for the program's end.
    std::printf("WS2 %s\n", end == RunEnd::Booked ? "booked" : "refused");
    std::fflush(stdout);
}

// Another workstation books the period's depreciation while the workload
// question is open: the run that follows refuses instead of booking it twice.
TEST_F(Workload, ARunAskedBeforeAnotherWorkstationsRunBooksNothingTwice) {
    RegisterAssetCommands();
    QString otherSaid;
    // This runs for every box that opens, so it first looks for the workload question, and a
    // filled otherSaid keeps it from starting a second process. The other run is over before the
    // question gets its answer.
    ui.whileBoxOpen([&](const QString& prompt) {
        if (!prompt.contains(u("是否要输入工作量")) || !otherSaid.isEmpty())
            return;
        otherSaid = test::RunSecondWorkstation("OtherAssetWorkstation.Depreciates", kSetVariable, file);
    });
    ui.answer(common::MsgResult::No);  // no workload now
    int presses = 0;
    QTimer::singleShot(0, [&] { PressThroughWizard("dlgDepr", &presses); });
    common::FindNavigatorCommand("mnuWFADepr")->handler();
    EXPECT_EQ(otherSaid, "booked");
    // Vouchers are counted by number and not by row, because one depreciation voucher has several
    // lines in GLVch. Two bookings would give two numbers.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT FNum) FROM GLVch WHERE FModule = 'FD'"), 1);
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("本期固定资产已经计提过折旧，必须将上次生成的")))
        << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.lastBox().prompt.endsWith(u("字第1号凭证删除后才能重新计提折旧。")));
    // The refused run leaves 2 in the log where the booked run of the navigator test leaves 3.
    EXPECT_EQ(lastLogState("H004001"), 2);
}

// A user made through the users window's rules holds neither right.
TEST_F(Workload, AUserWithoutTheRightsIsRefusedBothCommands) {
    RegisterAssetCommands();
    ASSERT_TRUE(test::AddClerk(*db, u("出纳员"), "1234")) << ui.prompts().join("|").toStdString();
    admin::DetachAccountSet();
    ASSERT_TRUE(logOnAndOpen(file, u("出纳员"))) << ui.prompts().join("|").toStdString();
    // Logging on again opened the set anew, so the fixture's pointer must be replaced; the old one
    // belonged to the set just detached.
    db = db::CurrentDb();
    ASSERT_FALSE(admin::HasAccess(2, 0, 4096, false));
    ASSERT_FALSE(admin::HasAccess(2, 0, 2048, false));
    // Messages from the log-on are dropped, so the two boxes counted below belong to the two
    // commands, in the order they were called.
    ui.clearRecords();
    common::FindNavigatorCommand("mnuWFADepr")->handler();
    common::FindNavigatorCommand("mnuWFAJob")->handler();
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_TRUE(ui.boxes()[0].prompt.startsWith(u("没有权限［"))) << ui.boxes()[0].prompt.toStdString();
    EXPECT_TRUE(ui.boxes()[1].prompt.startsWith(u("没有权限［"))) << ui.boxes()[1].prompt.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 0);
}

}  // namespace
}  // namespace qb::assets
