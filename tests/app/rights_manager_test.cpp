// Rights granted through the users window's rights manager on a set made
// and logged on to the program's way: what a clerk may then open, and what
// the operation log keeps of the grant.
#include "admin/account_set.h"
#include "admin/admin_commands.h"
#include "admin/dlgAccessManager.h"
#include "admin/dlgUsers.h"
#include "admin/frmOperationLog.h"
#include "admin/rights.h"
#include "admin/users_groups.h"
#include "app/options/dlgOptions.h"
#include "app/launcher.h"
#include "app/shell_commands.h"
#include "common/app_session.h"
#include "db/current_db.h"
#include "tests/admin/admin_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace qb::app {
namespace {

// Each test starts with Manager logged on and a second user, clerk, in group 1 who has been
// granted nothing. The tests compare `shown` with the number of dialogs they expect, because
// checks queued in a timer would otherwise go unnoticed if they never ran.
class RightsManager : public test::AdminFixture {
protected:
    void SetUp() override {
        test::AdminFixture::SetUp();
        // Commands open their windows through the program's one launcher.
        InstallFrameLauncher();
        file = createSet();
        ASSERT_TRUE(logOnAndOpen(file, "Manager"));
        admin::NewUser clerk;
        clerk.name = "clerk";
        clerk.securityCode = "code-clerk";
        clerk.group = 1;
        ASSERT_TRUE(admin::AddUser(*db::CurrentDb(), nullptr, clerk).ok());
        admin::frmShowLog::InstallFilterDialog({});
        // The tests assert on the exact prompts and on empty boxes, so whatever the set-up
        // recorded has to go first.
        ui.clearRecords();
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmShowLog")
                w->close();
        // No event loop runs between tests, so deletions posted by the closing windows are
        // delivered here, before the base fixture takes the set down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        test::AdminFixture::TearDown();
    }
    // Runs `act` on the rights manager once it is shown modally.
    void whenShown(std::function<void(admin::dlgAccessManager&)> act) {
        // Must be called before the click or command that opens the dialog: that call blocks in
        // the modal loop, and the zero timer fires inside it. `act` is captured by value because
        // the caller's lambda is gone by then.
        QTimer::singleShot(0, [this, act] {
            auto* dialog = qobject_cast<admin::dlgAccessManager*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ++shown;
            act(*dialog);
            // A dialog left open by `act`, for instance after a failed ASSERT that returns early,
            // would keep the modal loop running and hang the test.
            if (dialog->isVisible())
                dialog->reject();
        });
    }
    static QTreeWidgetItem* item(admin::dlgAccessManager& d, int type, int object, int mask) {
        return d.itemOf({type, object, mask});
    }
    int shown = 0;
    QString file;
};

TEST_F(RightsManager, AClerkGrantedOnlyTheLogRightOpensTheLogAndNotTheOptions) {
    {
        // The inner block destroys the users window before the clerk logs on below.
        admin::dlgUsers users;
        users.SelectUserNode("clerk");
        ASSERT_TRUE(users.btnUserAssign()->isEnabled());
        whenShown([](admin::dlgAccessManager& d) {
            EXPECT_EQ(d.windowTitle(), QString::fromUtf8("用户授权 - clerk"));
            ASSERT_NE(item(d, 90, 0, 256), nullptr);
            EXPECT_EQ(item(d, 90, 0, 256)->checkState(0), Qt::Unchecked);
            // Selecting everything first gives the clearing something to undo; after it, the one
            // box ticked by hand is the whole grant.
            QTest::mouseClick(d.btnSelectAll(), Qt::LeftButton);
            EXPECT_EQ(item(d, 0, 1, 2)->checkState(0), Qt::Checked);
            QTest::mouseClick(d.btnClearAll(), Qt::LeftButton);
            item(d, 90, 0, 256)->setCheckState(0, Qt::Checked);
            // Enter is the default button: 确定.
            QTest::keyClick(&d, Qt::Key_Return);
        });
        QTest::mouseClick(users.btnUserAssign(), Qt::LeftButton);
        EXPECT_EQ(shown, 1);
    }
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join('|').toStdString();
    // One confirmed dialog leaves one log row under Manager's name, however many boxes were
    // toggled in it.
    EXPECT_EQ(db::CurrentDb()->scalar("SELECT count(*) FROM GLLog WHERE FFunctionID = 'D002008' AND "
                                      "FStatement = 3 AND FUser = 'Manager'")->toInt(), 1);

    ASSERT_TRUE(logOnAndOpen(file, "clerk"));
    EXPECT_TRUE(admin::HasAccess(90, 0, 256, false));
    // Masks are told apart on the same object: 256 was granted, and that does not bring 128 with
    // it.
    EXPECT_FALSE(admin::HasAccess(90, 0, 128, false));
    admin::ShowOperationLog();
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join('|').toStdString();
    bool viewer = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        viewer = viewer || (w->objectName() == "frmShowLog" && w->isVisible());
    EXPECT_TRUE(viewer);
    dlgOptions options(*db::CurrentDb());
    // The options window can still be constructed for the clerk, but he cannot confirm it.
    EXPECT_FALSE(options.control<QPushButton>("btnOK")->isEnabled());

    // His own rights, read-only, through 用户及权限管理.
    whenShown([](admin::dlgAccessManager& d) {
        EXPECT_TRUE(d.btnOK()->isHidden());
        EXPECT_EQ(d.btnCancel()->text(), QString::fromUtf8("关闭"));
        EXPECT_EQ(item(d, 90, 0, 256)->checkState(0), Qt::Checked);
        // The tick shows the right he holds, while the missing flag keeps him from changing it.
        EXPECT_FALSE(item(d, 90, 0, 256)->flags() & Qt::ItemIsUserCheckable);
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    admin::ShowUsersAndRights(nullptr);
    // The counter runs on from the grant above: 1 for Manager's dialog, 2 for this one.
    EXPECT_EQ(shown, 2);
}

// Nothing is granted here, so the clerk has only what the set-up gave him. Comparing the whole
// list also proves that the refusal is the only prompt.
TEST_F(RightsManager, WithoutTheLogRightTheViewerIsRefusedByName) {
    ASSERT_TRUE(logOnAndOpen(file, "clerk"));
    admin::ShowOperationLog();
    EXPECT_EQ(ui.prompts(), QStringList{QString::fromUtf8("没有权限［系统 - 上机日志］！")});
}

TEST_F(RightsManager, AGroupGrantReachesEveryUserAndEscapeChangesNothing) {
    admin::dlgUsers users;
    users.lstUsers()->setCurrentItem(users.lstUsers()->topLevelItem(1));  // 缺省组
    whenShown([](admin::dlgAccessManager& d) {
        item(d, 0, 1, 2)->setCheckState(0, Qt::Checked);
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    QTest::mouseClick(users.btnUserAssign(), Qt::LeftButton);
    // Escape must drop the tick made in the dialog. Manager's own rows are left out by his
    // FbinPID, so rights he already holds cannot upset the count of 0.
    EXPECT_EQ(db::CurrentDb()->scalar("SELECT count(*) FROM GLUserAccess WHERE FObjectTypeID = 0 AND "
                                      "FAccessMask = 2 AND FBinUser <> ?", {common::CurrentSession.FbinPID})->toInt(), 0);
    // The timer fires once, so the second opening needs its own call.
    whenShown([](admin::dlgAccessManager& d) {
        item(d, 0, 1, 2)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(d.btnOK(), Qt::LeftButton);
    });
    QTest::mouseClick(users.btnUserAssign(), Qt::LeftButton);
    EXPECT_EQ(shown, 2);
    // The group's grant is looked for as rows of its users: joined through SysUsers, clerk in
    // group 1 yields 1. A 0 would mean the grant stopped at the group.
    EXPECT_EQ(db::CurrentDb()->scalar("SELECT count(*) FROM GLUserAccess u JOIN SysUsers s ON s.FbinPID = u.FBinUser "
                                      "WHERE s.FUserGroupID = 1 AND u.FObjectTypeID = 0 AND u.FObjectID = 1 AND "
                                      "u.FAccessMask = 2")->toInt(), 1);
}

}  // namespace
}  // namespace qb::app
