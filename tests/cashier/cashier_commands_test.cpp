// The journal commands in the program's frame: the navigator's buttons and
// the 业务 menu open the windows through the frame's launcher, one window of
// each kind, only once the cashier is enabled.
#include "tests/cashier/cashier_fixture.h"
#include "tests/cashier/frame_fixture.h"

#include "admin/shell_hooks.h"
#include "app/MainFrame.h"
#include "app/MainSwitchNew.h"
#include "app/launcher.h"
#include "app/start_road.h"
#include "cashier/cashier_commands.h"
#include "cashier/frmBankJournal.h"
#include "cashier/frmCashJournal.h"
#include "cashier/journal_filter_dialog.h"
#include "common/commands/command_table.h"
#include "common/ui_service.h"
#include "db/scratch_db.h"
#include "platform/command_bar/command_bar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace qb::cashier {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class CashierCommands : public test::WithFrame<test::CashierFixture> {
protected:
    static void answerFilter(bool ok) { answer<JournalFilterDialog>(ok); }
};

TEST_F(CashierCommands, TheNavigatorAndTheWorkMenuOpenOneWindowOfEachKind) {
    auto* navigator = frame->findChild<app::MainSwitchNew*>(QStringLiteral("MainSwitchNew"));
    ASSERT_TRUE(navigator);
    navigator->refreshCommands();
    auto* button = navigator->findChild<QToolButton*>(QStringLiteral("mnuTRCashJnl"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), u("现金日记账"));
    const int before = openWindows();  // the navigator's
    answerFilter(true);
    button->click();
    ASSERT_TRUE(OpenCashJournalWindow());
    EXPECT_EQ(logStates("F006017"), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(OpenCashJournalWindow()->accountCode(), "100101");
    // Again: the open window comes forward, nothing is logged.
    button->click();
    EXPECT_EQ(openWindows(), before + 1);
    EXPECT_EQ(logStates("F006017"), (std::vector<std::int64_t>{1, 3}));

    QAction* bankItem = frame->bar().tool("mnuGroupTR", "mnuTRBankJnl");
    ASSERT_TRUE(bankItem);
    answerFilter(false);
    bankItem->trigger();
    EXPECT_FALSE(OpenBankJournalWindow());
    EXPECT_EQ(logStates("F006029"), (std::vector<std::int64_t>{1, 2}));
    answerFilter(true);
    bankItem->trigger();
    ASSERT_TRUE(OpenBankJournalWindow());
    EXPECT_EQ(OpenBankJournalWindow()->windowTitle(), u("银行日记账"));
    EXPECT_EQ(openWindows(), before + 2);
    EXPECT_EQ(logStates("F006029"), (std::vector<std::int64_t>{1, 2, 1, 3}));
    // The frame's add tool reaches the active journal.
    frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(OpenCashJournalWindow()->parentWidget()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->bar().tool("mnuEdit", "Add")->isEnabled());
    EXPECT_FALSE(frame->bar().tool("mnuEdit", "Modify")->isEnabled());  // only the opening row
}

TEST_F(CashierCommands, ACashierNotEnabledOpensNothing) {
    // Started with period 1, the set now in period 2 and no balance row.
    setPref("FCurrPeriod", 2);
    EXPECT_TRUE(common::RunGroupCommand("TR", "mnuTRCashJnl"));
    EXPECT_EQ(ui.prompts(), QStringList{u(kCashierNotEnabledText)});
    EXPECT_FALSE(OpenCashJournalWindow());
    EXPECT_TRUE(logStates("F006017").empty());
    balanceRow(1, "100101", 100);
    answerFilter(true);
    EXPECT_TRUE(common::RunGroupCommand("TR", "mnuTRCashJnl"));
    EXPECT_TRUE(OpenCashJournalWindow());
}

}  // namespace
}  // namespace qb::cashier
