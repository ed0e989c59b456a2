#include "admin/account_set.h"
#include "admin/dlgLogon.h"
#include "admin/logon.h"
#include "admin/password.h"
#include "admin/shell_hooks.h"
#include "app/MainFrame.h"
#include "app/MainSwitchNew.h"
#include "app/start_road.h"
#include "common/app_session.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "tests/admin/admin_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace qb::app {
namespace {

class StartRoad : public test::AdminFixture {};

// The whole road a user walks at start: the logon refuses a wrong password,
// accepts the right one, the chosen set is upgraded and opened, and the
// navigator shows in the frame.
TEST_F(StartRoad, WrongThenRightPasswordOpensTheSetAndShowsTheNavigator) {
    admin::InitPasswordHashing();
    const QString file = newSet();
    MainFrame frame;
    common::InstallUiService(&ui);  // the frame installs the Qt service: record boxes instead
    FrameShell shell(frame);
    admin::InstallShellWindows(&shell);
    frame.show();

    bool drove = false;
    QTimer::singleShot(0, [&] {
        admin::dlgLogon* logon = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<admin::dlgLogon*>(w); d && d->isVisible()) logon = d;
        if (!logon) {  // never leave the modal loop waiting
            ADD_FAILURE() << "no logon dialog";
            if (auto* modal = QApplication::activeModalWidget()) modal->close();
            return;
        }
        logon->txtAis()->setText(file);
        logon->txtUser()->setEditText(QStringLiteral("Manager"));
        QTest::keyClicks(logon->txtPassword(), QStringLiteral("wrong"));
        QTest::mouseClick(logon->imgOK(), Qt::LeftButton);
        EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(admin::LogonText::Refused));
        EXPECT_TRUE(logon->isVisible());
        // The built-in user's empty password: the logon offers its change,
        // declined here.
        ui.whileBoxOpen([&](const QString& prompt) {
            if (prompt.startsWith(QStringLiteral("您的登录密码为空")))
                ui.answer(common::MsgResult::No);
        });
        QTest::keyClick(logon->txtPassword(), Qt::Key_Return);
        drove = true;
    });
    ASSERT_TRUE(RunStartRoad(frame));
    EXPECT_TRUE(drove);

    ASSERT_NE(db::CurrentDb(), nullptr);
    EXPECT_EQ(admin::CurrentAccountSetPath(), file);
    auto* navigator = frame.findChild<MainSwitchNew*>(QStringLiteral("MainSwitchNew"));
    ASSERT_NE(navigator, nullptr);
    EXPECT_TRUE(navigator->isVisible());
    EXPECT_EQ(common::CurrentSession.userName, QStringLiteral("Manager"));
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(QStringLiteral("您的登录密码为空"))) << ui.lastBox().prompt.toStdString();
    // The opening is logged: started, then succeeded.
    std::vector<std::int64_t> states;
    {
        auto q = db::CurrentDb()->prepare(
            QStringLiteral("SELECT FStatement FROM GLLog WHERE FFunctionID = 'A002' ORDER BY rowid"));
        ASSERT_TRUE(q.ok());
        while (q->next().valueOr(false)) states.push_back(q->getInt(0));
    }  // a statement must be finished before its database closes
    EXPECT_EQ(states, (std::vector<std::int64_t>{1, 3}));

    admin::CloseCurrentAccountSet(true, true);
    admin::InstallShellWindows(nullptr);
}

}  // namespace
}  // namespace qb::app
