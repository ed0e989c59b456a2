// The bank reconciliation's commands in the program's frame: the navigator's
// 出纳管理 buttons and the 业务 menu open the windows through the frame's
// launcher, after their rights, once the cashier is enabled.
#include "tests/cashier/cashier_fixture.h"
#include "tests/cashier/frame_fixture.h"

#include "admin/access_manager.h"
#include "admin/account_set.h"
#include "admin/shell_hooks.h"
#include "admin/users_groups.h"
#include "app/MainFrame.h"
#include "app/MainSwitchNew.h"
#include "app/launcher.h"
#include "app/start_road.h"
#include "cashier/cashier_commands.h"
#include "cashier/dlgBankBalFilter.h"
#include "cashier/dlgBankCheck.h"
#include "cashier/frmBankBalance.h"
#include "cashier/frmBankChkNote.h"
#include "cashier/dlgBankJnlFilter.h"
#include "cashier/journal_filter_dialog.h"
#include "cashier/reconciliation_commands.h"
#include "common/commands/command_table.h"
#include "common/input_box.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/scratch_db.h"
#include "platform/command_bar/command_bar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace qb::cashier {
namespace {

// Runs the four reconciliation commands from the navigator's buttons and the menu tools, then
// checks which windows came up and which states were logged under each command's code. The filters
// and the check dialog are modal, so whatever answers them is set up before the command that shows
// them. The second test runs one command by name for the two refusals: the cashier not enabled,
// and a user without the right. A refused command leaves one prompt, no window and no log state.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

class ReconciliationCommands : public test::WithFrame<test::CashierFixture> {};

TEST_F(ReconciliationCommands, TheFourCommandsAreOnTheNavigatorAndTheWorkMenu) {
    auto* navigator = frame->findChild<app::MainSwitchNew*>(QStringLiteral("MainSwitchNew"));
    ASSERT_TRUE(navigator);
    // The captions and buttons are looked up after this refresh, so the checks see the navigator's
    // current commands.
    navigator->refreshCommands();
    const std::pair<const char*, const char*> commands[] = {{"mnuTRBankChkNote", "银行对账单"},
                                                            {"mnuTRBankCheck", "银行存款对账"},
                                                            {"mnuTRBankBal", "余额调节表"},
                                                            {"mnuTRNotReach", "长期未达账"}};
    for (const auto& [name, caption] : commands) {
        auto* button = navigator->findChild<QToolButton*>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(button->text(), u(caption));
        EXPECT_TRUE(frame->bar().tool("mnuGroupTR", QLatin1String(name))) << name;
    }

    // 银行对账单: the statement filter, then the window; again it comes forward.
    const int before = openWindows();
    answer<JournalFilterDialog>(true);
    // The click returns after the filter has been answered, so the statement window can be checked
    // directly afterwards.
    navigator->findChild<QToolButton*>(QStringLiteral("mnuTRBankChkNote"))->click();
    ASSERT_TRUE(OpenStatementWindow());
    EXPECT_EQ(OpenStatementWindow()->windowTitle(), u("银行对账单"));
    EXPECT_EQ(OpenStatementWindow()->filterDialog().windowTitle().left(5), u("银行对账单"));
    EXPECT_EQ(logStates("F006040"), (std::vector<std::int64_t>{1, 3}));
    // No second filter answer is prepared here: the window is already open and is brought forward.
    // The window count therefore stays at before + 1 and the log gains no further states.
    frame->bar().tool("mnuGroupTR", "mnuTRBankChkNote")->trigger();
    EXPECT_EQ(openWindows(), before + 1);
    EXPECT_EQ(logStates("F006040"), (std::vector<std::int64_t>{1, 3}));

    // 余额调节表: cancelled, then opened.
    answer<dlgBankBalFilter>(false);
    frame->bar().tool("mnuGroupTR", "mnuTRBankBal")->trigger();
    EXPECT_FALSE(OpenBalanceWindow());
    answer<dlgBankBalFilter>(true);
    frame->bar().tool("mnuGroupTR", "mnuTRBankBal")->trigger();
    ASSERT_TRUE(OpenBalanceWindow());
    // The two runs are logged one after the other: the cancelled filter leaves 1, 2 and the
    // confirmed one 1, 3.
    EXPECT_EQ(logStates("F006051"), (std::vector<std::int64_t>{1, 2, 1, 3}));

    // 长期未达账 opens with the days box.
    QTimer::singleShot(0, [] {
        // The zero timer fires inside the dialog's own event loop, because the trigger below does
        // not return until the dialog is closed.
        auto* d = qobject_cast<dlgBankBalFilter*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle().left(5), u("长期未达账"));
        EXPECT_TRUE(d->txtDays->isVisible());
        d->btnOK->click();
    });
    frame->bar().tool("mnuGroupTR", "mnuTRNotReach")->trigger();
    ASSERT_TRUE(OpenNotReachWindow());
    EXPECT_EQ(logStates("F006079"), (std::vector<std::int64_t>{1, 3}));

    // 银行存款对账: the modal dialog, its date asked, closed by 取消.
    common::SetInputBoxAnswerer([](common::dlgInputBox& box) { box.btnOK()->click(); });
    QTimer::singleShot(0, [this] {
        auto* d = qobject_cast<dlgBankCheck*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        // The Yes is queued before the click, since a question raised by 取消 is asked while the
        // click is still running.
        ui.answer(common::MsgResult::Yes);
        d->btnCancel->click();
    });
    frame->bar().tool("mnuGroupTR", "mnuTRBankCheck")->trigger();
    EXPECT_EQ(logStates("F006050"), (std::vector<std::int64_t>{1, 3}));
}

TEST_F(ReconciliationCommands, RightsAndTheCashierStart) {
    // Started with period 1, the set now in period 2 and no balance row.
    setPref("FCurrPeriod", 2);
    // The command reports true although nothing opens, so the refusal has to be read from the
    // prompt, the missing window and the empty log.
    EXPECT_TRUE(common::RunGroupCommand("TR", "mnuTRBankChkNote"));
    EXPECT_EQ(ui.prompts(), QStringList{u(kCashierNotEnabledText)});
    EXPECT_FALSE(OpenStatementWindow());
    EXPECT_TRUE(logStates("F006040").empty());
    setPref("FCurrPeriod", 1);

    // A user without the statement right (4, 0, 128): nothing opens.
    admin::NewUser user;
    user.name = QStringLiteral("cashier2");
    user.securityCode = QStringLiteral("code-cashier2");
    user.group = 1;
    ASSERT_TRUE(admin::AddUser(*db, nullptr, user).ok());
    auto subject = admin::UserSubject(*db, QStringLiteral("cashier2"));
    ASSERT_TRUE(subject.ok());
    // The user gets 32 under the same (4, 0) but not 128, so holding another right there must not
    // open the statement.
    ASSERT_TRUE(admin::SaveAccess(*db, *subject, {{4, 0, 32}}, {}).ok());
    admin::DetachAccountSet();
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("cashier2"))) << ui.prompts().join("|").toStdString();
    // The set was detached and opened again for the new user, so the fixture's pointer is taken
    // anew before it is used.
    db = db::CurrentDb();
    // Prompts of the log-on are dropped here, so that the single prompt counted below belongs to
    // the command.
    ui.clearRecords();
    EXPECT_TRUE(common::RunGroupCommand("TR", "mnuTRBankChkNote"));
    EXPECT_FALSE(OpenStatementWindow());
    EXPECT_EQ(ui.prompts().size(), 1);  // the refusal
    EXPECT_TRUE(logStates("F006040").empty());
}

}  // namespace
}  // namespace qb::cashier
