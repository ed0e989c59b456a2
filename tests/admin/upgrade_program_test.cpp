// The command that starts the separate upgrade program of the program
// folder, through the navigator's command table as the menu runs it.
#include "tests/admin/admin_fixture.h"

#include "admin/account_set_commands.h"
#include "admin/admin_commands.h"
#include "common/app_session.h"
#include "common/commands/command_table.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace qb::test {
namespace {

class UpgradeProgram : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        folder = path("program") + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(folder));
        common::CurrentSession.programFolder = folder;
        // The navigator's commands as the program registers them at start.
        admin::RegisterAdminCommands();
    }
    QString folder;
};

TEST_F(UpgradeProgram, TheMenuCommandStartsTheProgramOrSaysItIsNotInstalled) {
    const common::NavigatorCommand* command = common::FindNavigatorCommand(QStringLiteral("mnuUpgradeProgram"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->group, "MAIN");

    // Not installed: said, nothing started.
    ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("MAIN"), QStringLiteral("mnuUpgradeProgram")));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, "没有安装账套升级程序“" + folder + "Upgrate.exe”。");

    // A file that cannot run is said too.
    const QString program = folder + QStringLiteral("Upgrate.exe");
    const QString marker = folder + QStringLiteral("started");
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\npwd > started.tmp && mv started.tmp started\n");
    script.close();
    EXPECT_FALSE(admin::RunUpgradeProgram());
    EXPECT_EQ(ui.lastBox().prompt, "不能启动账套升级程序“" + program + "”。");

    // Installed: started in its folder, not waited for, nothing said.
    ASSERT_TRUE(script.setPermissions(script.permissions() | QFile::ExeOwner));
    ui.clearRecords();
    ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("MAIN"), QStringLiteral("mnuUpgradeProgram")));
    EXPECT_TRUE(ui.boxes().empty());
    QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(marker) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly)) << "the program did not run";
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(started.readAll().trimmed())).canonicalFilePath(),
              QFileInfo(folder).canonicalFilePath());
}

}  // namespace
}  // namespace qb::test
