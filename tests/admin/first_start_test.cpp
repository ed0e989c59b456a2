// The start's preparation of the data folder (template, manager database,
// register, sample set) when several programs start together on an empty
// folder, as the users of one program folder do; and a first start that was
// cut off before its end.
#include "admin/account_register.h"
#include "admin/data_folder.h"
#include "admin/manager_db.h"
#include "admin/sample_set.h"
#include "admin/user_identity.h"
#include "db/schema/template.h"
#include "modules/module_list.h"
#include "platform/sql/db.h"
#include "tests/support/scripted_ui.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace qb::test {
namespace {

// One starting program: this test binary run again with QUILLBOOK_HOME on
// the shared folder.  It waits for the go file, so that all start at once,
// then prepares the folder as the program's start does and says what the
// logon would find.
TEST(FirstStartHelper, PrepareTheDataFolder) {
    const QString go = qEnvironmentVariable("QB_FIRST_START_GO");
    if (go.isEmpty())
        GTEST_SKIP() << "only run as a starting program";
    ScriptedUi ui;
    ScopedUi scoped(ui);
    modules::RegisterModules();
    std::printf("READY\n");
    std::fflush(stdout);
    QDeadlineTimer deadline(120000);
    while (!QFileInfo::exists(go) && !deadline.hasExpired())
        QThread::msleep(2);
    const bool opened = admin::OpenDataFolderAtStart();
    QString registerPath;
    const bool located = opened && admin::GetManagerDbLocation(registerPath);
    const bool users = opened && admin::ManagerDb()->scalar("SELECT count(*) FROM SysUsers WHERE FUser = 'Manager'")
                                         .valueOr(Value())
                                         .toInt() == 1;
    const bool sample = QFileInfo::exists(admin::SampleAccountSetPath());
    admin::CloseManagerDb();
    if (opened && located && users && sample && ui.boxes().empty())
        std::printf("WS2 ok\n");
    else
        std::printf("WS2 failed opened=%d located=%d users=%d sample=%d boxes=%s\n", opened, located, users, sample,
                    ui.prompts().join(" | ").toUtf8().constData());
    std::fflush(stdout);
}

class FirstStart : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldHome = qgetenv("QUILLBOOK_HOME");
        m_oldConfig = qgetenv("QUILLBOOK_CONFIG");
    }
    void TearDown() override {
        admin::CloseManagerDb();
        qputenv("QUILLBOOK_HOME", m_oldHome);
        qputenv("QUILLBOOK_CONFIG", m_oldConfig);
    }
    // What the folder holds after the starts: a manager database that
    // locates a register naming the sample, the sample, and nothing half-made.
    static void expectPrepared(const QString& folder, const std::string& round) {
        auto manager = Db::open(folder + "/Manager.MDA");
        ASSERT_TRUE(manager.ok()) << round;
        QString registerPath;
        EXPECT_TRUE(admin::GetManagerDbLocation(**manager, registerPath)) << round;
        EXPECT_EQ((*manager)->scalar("SELECT FLastDb FROM SysUsers WHERE FUser = 'Manager' AND FLastUser = 1")
                      .valueOr(Value())
                      .toText(),
                  folder + "/Sample.ais")
            << round;
        auto reg = Db::open(registerPath);
        ASSERT_TRUE(reg.ok()) << round;
        EXPECT_EQ((*reg)->scalar("SELECT count(*) FROM SysAisMngr WHERE FFullPath = ?", {Value(QString(folder + "/Sample.ais"))})
                      .valueOr(Value())
                      .toInt(),
                  1)
            << round;
        auto sample = Db::open(folder + "/Sample.ais");
        ASSERT_TRUE(sample.ok()) << round;
        EXPECT_EQ((*sample)->scalar("SELECT FCompany FROM GLPref").valueOr(Value()).toText(), "样例公司") << round;
        QStringList leftovers;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (name.endsWith(".new") || name.contains(".first-start") || name.contains(".creating") ||
                name.endsWith("-journal") || name == "start.lock")
                leftovers << name;
        EXPECT_TRUE(leftovers.isEmpty()) << round << ": " << leftovers.join(", ").toStdString();
    }
    QByteArray m_oldHome, m_oldConfig;
};

// Eight programs on an empty data folder, twenty times: every one opens the
// manager database with the register located and the sample there, and
// none shows a message.
TEST_F(FirstStart, EightProgramsOnAnEmptyFolderAllStart) {
    constexpr int kPrograms = 8;
    constexpr int kRounds = 20;
    int failures = 0;
    for (int round = 0; round < kRounds; ++round) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.path() + "/data";
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString go = dir.path() + "/go";
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int i = 0; i < kPrograms; ++i) {
            const QString config = dir.path() + QStringLiteral("/config%1").arg(i);
            ASSERT_TRUE(QDir().mkpath(config));
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QUILLBOOK_HOME", folder + "/");
            env.insert("QUILLBOOK_CONFIG", config + "/");
            env.insert("QB_FIRST_START_GO", go);
            env.insert("QT_QPA_PLATFORM", "offscreen");
            env.remove("GTEST_TOTAL_SHARDS");
            env.remove("GTEST_SHARD_INDEX");
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FirstStartHelper.PrepareTheDataFolder"});
            programs.push_back(std::move(p));
        }
        std::vector<QByteArray> output(kPrograms);
        for (int i = 0; i < kPrograms; ++i)
            while (!output[std::size_t(i)].contains("READY") && programs[std::size_t(i)]->waitForReadyRead(120000))
                output[std::size_t(i)] += programs[std::size_t(i)]->readAll();
        QFile(go).open(QIODevice::WriteOnly);
        for (int i = 0; i < kPrograms; ++i) {
            QProcess& p = *programs[std::size_t(i)];
            const bool finished = p.waitForFinished(300000);
            output[std::size_t(i)] += p.readAll();
            if (!finished)
                p.kill();
            const bool ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
                            output[std::size_t(i)].contains("WS2 ok");
            if (!ok)
                ++failures;
            EXPECT_TRUE(ok) << "round " << round << ", program " << i << ":\n"
                            << output[std::size_t(i)].toStdString();
        }
        expectPrepared(folder, "round " + std::to_string(round));
    }
    EXPECT_EQ(failures, 0);
}

// A first start cut off after the sample was made and before the manager
// database took its name: the next start finishes it, proposes the sample
// and locates the register; the half-made manager database is gone.
TEST_F(FirstStart, AStartCutOffBeforeItsEndIsAFirstStartAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/data";
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(dir.path() + "/config"));
    qputenv("QUILLBOOK_HOME", (folder + "/").toUtf8());
    qputenv("QUILLBOOK_CONFIG", (dir.path() + "/config/").toUtf8());
    ScriptedUi ui;
    ScopedUi scoped(ui);
    modules::RegisterModules();

    // The cut-off start: its manager database under the building name with
    // the sample made through it.
    const QString building = db::ManagerDatabasePath() + QLatin1String(admin::kFirstStartSuffix);
    ASSERT_TRUE(db::EnsureManagerDatabase(building).ok());
    {
        auto manager = Db::open(building);
        ASSERT_TRUE(manager.ok());
        ASSERT_TRUE(admin::EnsureManagerLifecycleTables(**manager).ok());
        admin::EnsureManagerIdentity(**manager);
        ASSERT_TRUE(admin::EnsureSampleAccountSet(**manager, true)) << ui.prompts().join("|").toStdString();
    }
    ASSERT_FALSE(QFileInfo::exists(db::ManagerDatabasePath()));
    ASSERT_TRUE(QFileInfo::exists(admin::SampleAccountSetPath()));

    ASSERT_TRUE(admin::OpenDataFolderAtStart());
    admin::CloseManagerDb();
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    expectPrepared(folder, "after the cut-off start");

    // A later start opens the manager database it finds.
    {
        auto manager = Db::open(db::ManagerDatabasePath());
        ASSERT_TRUE(manager.ok());
        ASSERT_TRUE((*manager)->exec("UPDATE SysUsers SET FLastDb = 'kept' WHERE FUser = 'Manager'").ok());
    }
    ASSERT_TRUE(admin::OpenDataFolderAtStart());
    EXPECT_EQ(admin::ManagerDb()->scalar("SELECT FLastDb FROM SysUsers WHERE FUser = 'Manager'").valueOr(Value()).toText(),
              "kept");
    admin::CloseManagerDb();
}

}  // namespace
}  // namespace qb::test
