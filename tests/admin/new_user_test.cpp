// A new user as an administrator makes him in the users window: the group
// the dialog proposes, the question before the administrators' group, the
// notice of the empty password, and the change of password offered at his
// first logon.
#include "admin/account_set.h"
#include "admin/dlgChangePwd.h"
#include "admin/dlgLogon.h"
#include "admin/dlgNewUser.h"
#include "admin/dlgUsers.h"
#include "admin/password.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "tests/admin/admin_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace qb::admin {
namespace {

namespace MsgResult = common::MsgResult;

class NewUser : public test::AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        InitPasswordHashing();
        file = createSet(QStringLiteral("users.AIS"));
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager")));
        ui.clearRecords();
    }
    void TearDown() override {
        SetNewUserAnswerer({});
        CloseCurrentAccountSet(true, true);
        AdminFixture::TearDown();
    }
    // 新增... in the users window, the dialog filled by `fill`; the window as
    // it opens, with the logged-on administrator's node selected.
    void addThroughWindow(const std::function<void(dlgNewUser&)>& fill) {
        dlgUsers window;
        window.show();
        ASSERT_EQ(window.lstUsers()->currentItem()->text(0), QStringLiteral("Manager"));
        SetNewUserAnswerer(fill);
        QTest::mouseClick(window.btnAddUser(), Qt::LeftButton);
    }
    Value column(const QString& sql, const QString& user) {
        auto v = db::CurrentDb()->scalar(sql, {user});
        return v ? *v : Value::null();
    }
    QString file;
};

TEST_F(NewUser, EnterMakesAnOrdinaryUserAndSaysHisPasswordIsEmpty) {
    QString proposed;
    addThroughWindow([&](dlgNewUser& d) {
        QTest::keyClicks(d.txtUserName(), "clerk");
        QTest::keyClicks(d.txtPID(), "12345");
        proposed = d.lstUserGroup()->currentText();
        QTest::keyClick(d.txtPID(), Qt::Key_Return);
    });
    EXPECT_EQ(proposed, QStringLiteral("缺省组"));
    EXPECT_EQ(column("SELECT FUserGroupID FROM SysUsers WHERE FUser = ?", "clerk").toInt(), 1);
    EXPECT_EQ(column("SELECT FRole FROM SysUsers WHERE FUser = ?", "clerk").toInt(), 0);
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("新用户“clerk”的密码为空，请登录后立即修改。"));
    // The empty password is his: he logs on without one.
    EXPECT_TRUE(logOn(file, QStringLiteral("clerk")));
}

// Choosing the administrators' group asks first: No keeps the dialog open
// and writes nothing; Yes makes him an administrator.  Moving an ordinary
// user into that group by drag and drop asks the same.
TEST_F(NewUser, TheAdministratorsGroupIsAskedFor) {
    bool stayedOpen = false;
    addThroughWindow([&](dlgNewUser& d) {
        QTest::keyClicks(d.txtUserName(), "boss");
        QTest::keyClicks(d.txtPID(), "12345");
        d.lstUserGroup()->setCurrentIndex(d.lstUserGroup()->findData(kAdministratorsGroup));
        ui.answer(MsgResult::No);
        QTest::mouseClick(d.btnOK(), Qt::LeftButton);
        stayedOpen = d.isVisible() && d.result() != QDialog::Accepted;
        ui.answer(MsgResult::Yes);
        QTest::mouseClick(d.btnOK(), Qt::LeftButton);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(ui.prompts().first().contains(QStringLiteral("将成为系统管理员"))) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(column("SELECT FUserGroupID FROM SysUsers WHERE FUser = ?", "boss").toInt(), 0);
    EXPECT_EQ(column("SELECT FRole FROM SysUsers WHERE FUser = ?", "boss").toInt() & 1, 1);

    addThroughWindow([&](dlgNewUser& d) {
        QTest::keyClicks(d.txtUserName(), "clerk");
        QTest::keyClicks(d.txtPID(), "12345");
        QTest::mouseClick(d.btnOK(), Qt::LeftButton);
    });
    dlgUsers window;
    window.show();
    ui.clearRecords();
    ui.answer(MsgResult::No);
    window.dropUserOnGroup(QStringLiteral("clerk"), kAdministratorsGroup);
    EXPECT_TRUE(ui.lastBox().prompt.contains(QStringLiteral("将成为系统管理员")));
    EXPECT_EQ(column("SELECT FUserGroupID FROM SysUsers WHERE FUser = ?", "clerk").toInt(), 1);
    ui.answer(MsgResult::Yes);
    window.dropUserOnGroup(QStringLiteral("clerk"), kAdministratorsGroup);
    EXPECT_EQ(column("SELECT FUserGroupID FROM SysUsers WHERE FUser = ?", "clerk").toInt(), 0);
}

// The new user takes over through 更换操作员 with his empty password; he is
// offered the change of password, sets one, and the next logon needs it.
TEST_F(NewUser, HisFirstLogonOffersTheChangeOfPassword) {
    addThroughWindow([&](dlgNewUser& d) {
        QTest::keyClicks(d.txtUserName(), "clerk");
        QTest::keyClicks(d.txtPID(), "12345");
        QTest::mouseClick(d.btnOK(), Qt::LeftButton);
    });
    ui.clearRecords();
    bool loggedOn = false;
    bool changed = false;
    QTimer::singleShot(0, [&] {
        auto* logon = qobject_cast<dlgLogon*>(QApplication::activeModalWidget());
        if (!logon) {
            ADD_FAILURE() << "no logon dialog";
            return;
        }
        logon->txtUser()->setEditText(QStringLiteral("clerk"));
        loggedOn = true;
        // The offer's Yes (the default) opens the dialog, driven once it shows.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<dlgChangePwd*>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "no change of password";
                return;
            }
            EXPECT_EQ(d->lblUser()->text(), QStringLiteral("clerk"));
            QTest::keyClicks(d->txtNewPwd(), "s3cret");
            QTest::keyClicks(d->txtVerifyPwd(), "s3cret");
            QTest::mouseClick(d->btnOK(), Qt::LeftButton);
            changed = !d->isVisible();
        });
        QTest::keyClick(logon->txtPassword(), Qt::Key_Return);
    });
    ChangeOperator();
    EXPECT_TRUE(loggedOn);
    EXPECT_TRUE(changed);
    EXPECT_EQ(common::CurrentSession.userName, QStringLiteral("clerk"));
    ASSERT_EQ(ui.boxes().size(), 1u) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(QStringLiteral("您的登录密码为空")));
    EXPECT_FALSE(logOn(file, QStringLiteral("clerk")));
    EXPECT_TRUE(logOn(file, QStringLiteral("clerk"), QStringLiteral("s3cret")));

    // With a password set, a logon offers nothing.
    ui.clearRecords();
    EXPECT_FALSE(OfferPasswordChange(nullptr));
    EXPECT_TRUE(ui.boxes().empty());
}

}  // namespace
}  // namespace qb::admin
