// The users window, the new-user dialog and the change of password, offscreen.

#include "tests/admin/lifecycle_fixture.h"

#include "admin/dlgChangePwd.h"
#include "admin/dlgNewUser.h"
#include "admin/dlgUsers.h"
#include "admin/password.h"
#include "common/input_box.h"
#include "db/current_db.h"
#include "db/schema/schema.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace qb::test {
namespace {

// Runs the users window and the password dialog against a real account set with one administrator,
// Manager. SetUp makes that set the current database and gives the session the administrator role,
// which the windows depend on. Modal dialogs opened by a click are driven by answerers installed
// beforehand, and refusals are read from the recorded message boxes. Results are checked twice
// where it matters: in the tree the user sees and in the tables underneath.
class UsersWindow : public LifecycleFixture {
protected:
    void SetUp() override {
        LifecycleFixture::SetUp();
        const QString file = path("window.AIS");
        ASSERT_TRUE(admin::CreateAccountSet(file, plainPlan(), context()));
        m_set = open(file);
        // IF NOT EXISTS lets the current table definition run whether or not the new set already
        // has SysUsers.
        ASSERT_TRUE(m_set->execScript(db::CurrentTableDdl("SysUsers").replace("CREATE TABLE", "CREATE TABLE IF NOT EXISTS")).ok());
        // SQLite's ADD COLUMN has no IF NOT EXISTS form and fails on a column that is there, hence
        // the test first.
        if (!m_set->columnExists("GLRight", "FbinUser")) {
            ASSERT_TRUE(m_set->execScript("ALTER TABLE GLRight ADD COLUMN FbinUser BLOB").ok());
        }
        // Manager is in group 0 with role 1 and is given no password here, so the password test
        // can leave the old password empty.
        ASSERT_TRUE(m_set->exec("INSERT INTO SysUsers (FUser, FUID, FRole, FUserGroupID) VALUES ('Manager', 0, 1, 0)").ok());
        m_current = std::make_unique<db::ScopedCurrentDb>(m_set.get());
        common::CurrentSession.FRole = 1;
    }
    // The answerers are global and may hold references to locals of the finished test, so they are
    // emptied first. The current-database scope ends before the Db it points to is destroyed.
    void TearDown() override {
        admin::SetNewUserAnswerer({});
        common::SetInputBoxAnswerer({});
        m_current.reset();
        m_set.reset();
        LifecycleFixture::TearDown();
    }
    // Flattens the two levels of the tree into one string for each group, such as "缺省组[Clerk]", so
    // groups, members and their order are compared at once. A group without users gives "name[]".
    QStringList treeShape(QTreeWidget* tree) {
        QStringList shape;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QStringList users;
            for (int k = 0; k < tree->topLevelItem(i)->childCount(); ++k)
                users << tree->topLevelItem(i)->child(k)->text(0);
            shape << tree->topLevelItem(i)->text(0) + "[" + users.join(",") + "]";
        }
        return shape;
    }
    std::unique_ptr<Db> m_set;
    // Declared after m_set, so it is destroyed first even where TearDown has not reset it.
    std::unique_ptr<db::ScopedCurrentDb> m_current;
};

TEST_F(UsersWindow, AddsAUserThroughTheDialogAndKeepsTheLastAdministrator) {
    admin::dlgUsers window;
    window.show();
    EXPECT_EQ(window.lstUsers()->currentItem()->text(0), "Manager");
    EXPECT_TRUE(window.btnEditUser()->isEnabled());
    EXPECT_FALSE(window.btnDeleteUserGrp()->isEnabled());

    // Starts as true, so the check below also fails if the answerer is never run.
    bool okWithFourCharacters = true;
    // Installed before the click on btnAddUser, because the dialog is opened and finished inside
    // that click.
    admin::SetNewUserAnswerer([&](admin::dlgNewUser& dialog) {
        QTest::keyClicks(dialog.txtUserName(), "Clerk");
        QTest::keyClicks(dialog.txtPID(), "1234");
        okWithFourCharacters = dialog.btnOK()->isEnabled();
        // The fifth character is what enables OK; with four the button was still disabled, and the
        // click below would do nothing.
        QTest::keyClicks(dialog.txtPID(), "5");
        dialog.lstUserGroup()->setCurrentIndex(1);
        QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
    });
    QTest::mouseClick(window.btnAddUser(), Qt::LeftButton);
    EXPECT_FALSE(okWithFourCharacters);
    EXPECT_EQ(treeShape(window.lstUsers()), QStringList({"系统管理员组[Manager]", "缺省组[Clerk]"}));
    EXPECT_EQ(window.lstUsers()->currentItem()->text(0), "Clerk");
    // The second entry of the group list, index 1, stands for the group stored with number 1.
    EXPECT_EQ(m_set->scalar("SELECT FUserGroupID FROM SysUsers WHERE FUser = 'Clerk'")->toInt(), 1);

    // Moving the only administrator out of group 0 is refused.
    window.dropUserOnGroup("Manager", 1);
    EXPECT_EQ(m_scripted.lastBox().prompt, "系统中必须至少有一个系统管理员。");
    EXPECT_EQ(treeShape(window.lstUsers()), QStringList({"系统管理员组[Manager]", "缺省组[Clerk]"}));
}

TEST_F(UsersWindow, GroupsAreAddedAndRenumberedWhenTheWindowCloses) {
    // Gaps in the numbers are needed to show both rules: a new group takes the highest number plus
    // one, here 9 + 1 = 10, and closing the window squeezes the gaps out.
    ASSERT_TRUE(m_set->execScript("INSERT INTO GLUserGroup VALUES (5, 'five'); INSERT INTO GLUserGroup VALUES (9, 'nine')").ok());
    admin::dlgUsers window;
    window.show();
    common::SetInputBoxAnswerer([](common::dlgInputBox& box) {
        box.txtInput()->setText("two");
        QTest::mouseClick(box.btnOK(), Qt::LeftButton);
    });
    QTest::mouseClick(window.btnAddUserGroup(), Qt::LeftButton);
    EXPECT_EQ(window.lstUsers()->currentItem()->text(0), "two");
    EXPECT_EQ(m_set->scalar("SELECT FUserGroupID FROM GLUserGroup WHERE FUserGroupName = 'two'")->toInt(), 10);
    QTest::mouseClick(window.btnClose(), Qt::LeftButton);
    // After closing, 5, 9 and 10 have become 2, 3 and 4 in their old order, while 0 and 1 keep
    // their numbers. The inner query sorts the rows because group_concat joins them in the order
    // it receives them.
    EXPECT_EQ(m_set->scalar("SELECT group_concat(FUserGroupID || FUserGroupName, ',') FROM "
                            "(SELECT * FROM GLUserGroup ORDER BY FUserGroupID)")
                  ->toText(),
              "0系统管理员组,1缺省组,2five,3nine,4two");
}

TEST_F(UsersWindow, ChangeOfPassword) {
    admin::dlgChangePwd dialog;
    dialog.show();
    EXPECT_EQ(dialog.lblUser()->text(), "Manager");
    QTest::keyClicks(dialog.txtNewPwd(), "abc");
    QTest::keyClicks(dialog.txtVerifyPwd(), "abd");
    QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
    EXPECT_EQ(m_scripted.lastBox().prompt, "请确认新密码输入是否正确。");
    // The two new passwords still differ, yet the next message is about the old one: the old
    // password is checked before the confirmation. The first click passed that check because an
    // empty old password is right for Manager.
    QTest::keyClicks(dialog.txtOldPwd(), "wrong");
    QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
    EXPECT_EQ(m_scripted.lastBox().prompt, "输入的旧密码不对，请重新输入。");
    dialog.txtOldPwd()->clear();
    dialog.txtVerifyPwd()->setText("abc");
    QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The change must reach both the session and the stored row; a stale session copy would refuse
    // the new password at the next check made against it.
    EXPECT_TRUE(admin::VerifyPassword(common::CurrentSession.FbinPWD, "abc"));
    EXPECT_TRUE(admin::VerifyPassword(*m_set->scalar("SELECT FbinPWD FROM SysUsers WHERE FUser = 'Manager'"), "abc"));

    // The new and the confirmation boxes stop at 16 GBK bytes, what the
    // digest takes: a ninth Chinese character or a seventeenth letter is
    // refused, never silently left out of the password.
    for (QLineEdit* box : {dialog.txtNewPwd(), dialog.txtVerifyPwd()}) {
        box->clear();
        // Chinese characters cannot be typed with keyClicks, so each is sent as a key event
        // carrying its text. Eight characters take 8 * 2 = 16 GBK bytes; the ninth would make 18.
        for (const QChar c : QString::fromUtf8("一二三四五六七八九")) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &key);
        }
        EXPECT_EQ(box->text(), QString::fromUtf8("一二三四五六七八"));
        box->clear();
        // Seventeen one-byte letters are typed and the last one, q, is dropped.
        QTest::keyClicks(box, "abcdefghijklmnopq");
        EXPECT_EQ(box->text(), "abcdefghijklmnop");
    }
}

// A group is renamed by editing its label in the tree (F2 or a click on the
// selected group): the name is stored and logged; an emptied label or
// Escape keeps the old name; users' labels and a user who is not an
// administrator get no editor.
TEST_F(UsersWindow, AGroupIsRenamedByEditingItsLabel) {
    admin::dlgUsers window;
    window.show();
    QTreeWidget* tree = window.lstUsers();
    QTreeWidgetItem* group = tree->topLevelItem(1);
    ASSERT_EQ(group->text(0), "缺省组");
    // Returns the logged states of the rename function in the order written. A stored rename adds
    // 1 then 3; one that is emptied or escaped adds 1 then 2.
    auto states = [this] {
        return m_set->scalar("SELECT group_concat(FStatement, ',') FROM "
                             "(SELECT FStatement FROM GLLog WHERE FFunctionID = 'D002003' ORDER BY rowid)")
            ->toText();
    };
    // Finds the label editor the tree opened. An editor that has closed may still be a child for a
    // while, so a hidden one is passed over.
    auto editor = [tree]() -> QLineEdit* {
        for (QLineEdit* box : tree->findChildren<QLineEdit*>())
            if (box->isVisible())
                return box;
        return nullptr;
    };
    // Edits a label as a user would and returns false if F2 opens no editor, which is how the
    // refused cases below are recognised.
    auto editLabel = [&](QTreeWidgetItem* node, const QString& text, Qt::Key end) {
        tree->setFocus();
        tree->setCurrentItem(node);
        QTest::keyClick(tree, Qt::Key_F2);
        QLineEdit* box = editor();
        if (!box)
            return false;
        // The old name is selected so that typing replaces it; an empty text needs Delete, since
        // typing nothing would leave the name as it was.
        box->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Delete);
        else
            QTest::keyClicks(box, text);
        QTest::keyClick(box, end);
        QApplication::processEvents();  // the delegate commits Enter through the event loop
        return true;
    };

    ASSERT_TRUE(editLabel(group, "Clerks", Qt::Key_Return));
    EXPECT_EQ(group->text(0), "Clerks");
    EXPECT_EQ(m_set->scalar("SELECT FUserGroupName FROM GLUserGroup WHERE FUserGroupID = 1")->toText(), "Clerks");
    EXPECT_EQ(states(), "1,3");
    EXPECT_FALSE(window.btnDeleteUserGrp()->isEnabled());  // the selection handler ran: group 1 stays
    EXPECT_TRUE(window.btnEditUserGrp()->isEnabled());

    ASSERT_TRUE(editLabel(group, "", Qt::Key_Return));
    EXPECT_EQ(group->text(0), "Clerks");
    ASSERT_TRUE(editLabel(group, "Other", Qt::Key_Escape));
    EXPECT_EQ(group->text(0), "Clerks");
    EXPECT_EQ(m_set->scalar("SELECT FUserGroupName FROM GLUserGroup WHERE FUserGroupID = 1")->toText(), "Clerks");
    // Both abandoned edits are logged after the first rename, one pair of states each.
    EXPECT_EQ(states(), "1,3,1,2,1,2");

    // A user's label, and a group for a user without the administrator role.
    EXPECT_FALSE(editLabel(tree->topLevelItem(0)->child(0), "Boss", Qt::Key_Return));
    // The window stays open while the role changes, so the right to edit is looked at when editing
    // starts and not just when the window is built. SetUp restores the role for the next test.
    common::CurrentSession.FRole = 0;
    EXPECT_FALSE(editLabel(group, "Mine", Qt::Key_Return));
    EXPECT_EQ(group->text(0), "Clerks");
    // An edit that never opened leaves no trace in the log.
    EXPECT_EQ(states(), "1,3,1,2,1,2");
}

}  // namespace
}  // namespace qb::test
