#include "db/scratch_db.h"

#include "db/schema/schema_file.h"
#include "platform/sql/db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <string>

namespace qb::db {
namespace {

// Each test starts from its own registrations and puts the process's back.
class ScratchDb : public ::testing::Test {
protected:
    void SetUp() override {
        ClearScratchContributions();
        RegisterScratchTables({QStringLiteral("books"),
                               {{"GLWork", "CREATE TABLE GLWork (FUID INTEGER, FText TEXT(20))"}}});
    }
    void TearDown() override {
        CloseScratchDatabase();
        ClearScratchContributions();
    }
    QString file(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
    bool hasTable(Db& db, const char* table) {
        auto n = db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?"),
                           {QString::fromLatin1(table)});
        return n && n->toInt() == 1;
    }
    QTemporaryDir dir;
};

TEST_F(ScratchDb, IsMadeAnewFromItsCleanCopyAndHeldExclusively) {
    {
        Db::Options create;
        create.mode = Db::Mode::Create;
        auto left = Db::open(file(kScratchDbName), create);
        ASSERT_TRUE(left.ok());
        ASSERT_TRUE((*left)->execScript(QStringLiteral("CREATE TABLE Leftover (x INTEGER); "
                                                       "INSERT INTO Leftover VALUES (1);")).ok());
    }
    ASSERT_TRUE(OpenScratchDatabase(dir.path()).ok());
    ASSERT_NE(TempDb(), nullptr);
    EXPECT_TRUE(QFile::exists(file(kScratchCleanName)));
    // The rows of the last run are gone; the registered tables are there.
    EXPECT_TRUE(TempDb()->exec(QStringLiteral("INSERT INTO GLWork VALUES (?, ?)"), {1, QStringLiteral("a")}).ok());
    EXPECT_FALSE(hasTable(*TempDb(), "Leftover"));

    // Another connection (another instance) cannot use it.
    Db::Options quick;
    quick.busyTimeoutMs = 50;
    auto other = Db::open(file(kScratchDbName), quick);
    const bool blocked = !other.ok() || !(*other)->exec(QStringLiteral("SELECT count(*) FROM GLWork")).ok();
    EXPECT_TRUE(blocked);

    // The working rows never reach the clean copy.
    CloseScratchDatabase();
    EXPECT_EQ(TempDb(), nullptr);
    auto clean = Db::open(file(kScratchCleanName), Db::Options{Db::Mode::ReadOnly});
    ASSERT_TRUE(clean.ok());
    EXPECT_EQ((*clean)->scalar(QStringLiteral("SELECT count(*) FROM GLWork"))->toInt(), 0);
}

TEST_F(ScratchDb, TheCleanCopyIsRebuiltOnlyWhenTheRegisteredDdlChanges) {
    const QString clean = file(kScratchCleanName);
    ASSERT_TRUE(EnsureScratchCleanCopy(clean).ok());
    EXPECT_FALSE(*EnsureScratchCleanCopy(clean));  // same DDL: left alone

    // A module registering its tables later (or a changed DDL) makes the
    // next start rebuild the copy with every module's tables.
    const std::uint32_t before = ScratchVersion();
    RegisterScratchTables({QStringLiteral("voucher"),
                           {{"GLSum", "CREATE TABLE GLSum (FUID INTEGER, FRID INTEGER, "
                                      "CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FRID))"}}});
    EXPECT_NE(ScratchVersion(), before);
    ASSERT_TRUE(OpenScratchDatabase(dir.path()).ok());
    EXPECT_TRUE(hasTable(*TempDb(), "GLWork"));
    EXPECT_TRUE(hasTable(*TempDb(), "GLSum"));
    EXPECT_FALSE(*EnsureScratchCleanCopy(clean));

    // A second registration of the same module changes nothing.
    const std::uint32_t now = ScratchVersion();
    RegisterScratchTables({QStringLiteral("voucher"), {{"Other", "CREATE TABLE Other (x INTEGER)"}}});
    EXPECT_EQ(ScratchVersion(), now);
}

TEST_F(ScratchDb, AnOldEmptyCleanCopyIsReplaced) {
    {
        Db::Options create;
        create.mode = Db::Mode::Create;
        ASSERT_TRUE(Db::open(file(kScratchCleanName), create).ok());  // what older builds made
    }
    ASSERT_TRUE(OpenScratchDatabase(dir.path()).ok());
    EXPECT_TRUE(hasTable(*TempDb(), "GLWork"));
}

TEST_F(ScratchDb, ABadDdlKeepsTheOldCleanCopyAndOpensNothing) {
    ASSERT_TRUE(OpenScratchDatabase(dir.path()).ok());
    CloseScratchDatabase();
    RegisterScratchTables({QStringLiteral("broken"), {{"Bad", "CREATE TABLE Bad ("}}});
    auto opened = OpenScratchDatabase(dir.path());
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.error().text.contains(QStringLiteral("broken")));
    EXPECT_EQ(TempDb(), nullptr);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.new*")}, QDir::Files), QStringList());
    auto clean = Db::open(file(kScratchCleanName), Db::Options{Db::Mode::ReadOnly});
    ASSERT_TRUE(clean.ok());
    EXPECT_TRUE(hasTable(**clean, "GLWork"));
}

// More scratch tables, as many as the program's modules register, so that
// building the clean copy takes as long as it does in the program.
void registerManyTables(int count) {
    if (count <= 0)
        return;
    std::vector<TableDdl> tables;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("GLMore%1").arg(i);
        tables.push_back({name, QStringLiteral("CREATE TABLE %1 (FUID INTEGER, FRID INTEGER, FText TEXT(80), "
                                               "FAmount REAL, CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FRID))")
                                    .arg(name)});
    }
    RegisterScratchTables({QStringLiteral("more"), std::move(tables)});
}

// The second instance of a data folder: this test program run again with the
// folder in QB_SCRATCH_FOLDER.  It opens its scratch database, says which
// file it got, keeps a row in it and waits for a line on stdin (or to be
// killed).
TEST(ScratchInstance, OpensTheFolderAndWaits) {
    const QString folder = qEnvironmentVariable("QB_SCRATCH_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "started by the two-instance test only";
    ClearScratchContributions();
    RegisterScratchTables({QStringLiteral("books"),
                           {{"GLWork", "CREATE TABLE GLWork (FUID INTEGER, FText TEXT(20))"}}});
    registerManyTables(qEnvironmentVariableIntValue("QB_SCRATCH_MORE_TABLES"));
    ASSERT_TRUE(OpenScratchDatabase(folder).ok());
    ASSERT_TRUE(TempDb()->exec(QStringLiteral("INSERT INTO GLWork VALUES (2, 'second')")).ok());
    std::printf("SCRATCH=%s\n", qPrintable(QFileInfo(ScratchDatabasePath()).fileName()));
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    CloseScratchDatabase();
    ClearScratchContributions();
}

// Two instances in one data folder (two users of one program folder): the
// second one leaves the first one's file, and its journal, alone and works
// in a file of its own; that file goes with it, and one left by an instance
// that was killed is removed by the next start.
TEST_F(ScratchDb, EachInstanceOfAFolderHasItsOwnFileAndAGoneOnesFileIsCleaned) {
    ASSERT_TRUE(OpenScratchDatabase(dir.path()).ok());
    EXPECT_EQ(ScratchDatabasePath(), file(kScratchDbName));
    ASSERT_TRUE(TempDb()->exec(QStringLiteral("INSERT INTO GLWork VALUES (1, 'first')")).ok());

    auto second = [&] {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QB_SCRATCH_FOLDER", dir.path());
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ScratchInstance.OpensTheFolderAndWaits"});
        QByteArray out;
        while (!out.contains("SCRATCH=") && p->waitForReadyRead(60000))
            out += p->readAllStandardOutput();
        while (!out.contains(".dat\n") && p->waitForReadyRead(10000))
            out += p->readAllStandardOutput();
        return std::pair{std::move(p), QString::fromUtf8(out)};
    };

    // A second instance that ends as it should: its own file, gone after it.
    auto [a, outA] = second();
    EXPECT_TRUE(outA.contains("SCRATCH=PlumeTempDB-2.dat\n")) << outA.toStdString();
    EXPECT_EQ(TempDb()->scalar(QStringLiteral("SELECT group_concat(FText) FROM GLWork"))->toText(), "first");
    a->write("end\n");
    a->closeWriteChannel();
    ASSERT_TRUE(a->waitForFinished(60000));
    EXPECT_EQ(a->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(file("PlumeTempDB-2.dat")));

    // One that is killed leaves its file; the next start takes it away.
    auto [b, outB] = second();
    EXPECT_TRUE(outB.contains("SCRATCH=PlumeTempDB-2.dat\n")) << outB.toStdString();
    b->kill();
    ASSERT_TRUE(b->waitForFinished(60000));
    EXPECT_TRUE(QFile::exists(file("PlumeTempDB-2.dat")));
    EXPECT_EQ(TempDb()->scalar(QStringLiteral("SELECT group_concat(FText) FROM GLWork"))->toText(), "first");
    ASSERT_TRUE(OpenScratchDatabase(dir.path()).ok());  // this instance's next start
    EXPECT_EQ(ScratchDatabasePath(), file(kScratchDbName));
    EXPECT_FALSE(QFile::exists(file("PlumeTempDB-2.dat")));
    EXPECT_FALSE(QFile::exists(file("PlumeTempDB-2.dat.lock")));
}

// Eight instances started together on a data folder that has no scratch
// files yet: every one builds or takes the clean copy and opens a file of
// its own; none fails, and no half-made file is left.  Three rounds, each
// from an empty folder.
TEST_F(ScratchDb, EightInstancesStartedTogetherEachOpenTheirOwnFile) {
    constexpr int kInstances = 8;
    constexpr int kMoreTables = 400;
    registerManyTables(kMoreTables);  // for the version of the copy they build
    for (int round = 0; round < 3; ++round) {
        QTemporaryDir folder;
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 0; i < kInstances; ++i) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QB_SCRATCH_FOLDER", folder.path());
            env.insert("QB_SCRATCH_MORE_TABLES", QString::number(kMoreTables));
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::MergedChannels);
            children.push_back(std::move(p));
        }
        for (auto& p : children)
            p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ScratchInstance.OpensTheFolderAndWaits"});
        // Each says which file it got, or ends when it failed.
        QStringList names;
        for (auto& p : children) {
            QByteArray out;
            while (!out.contains(".dat\n") && p->state() != QProcess::NotRunning && p->waitForReadyRead(60000))
                out += p->readAll();
            out += p->readAll();
            const int at = out.indexOf("SCRATCH=");
            EXPECT_GE(at, 0) << "round " << round << ": " << out.toStdString();
            if (at >= 0)
                names << QString::fromUtf8(out.mid(at + 8, out.indexOf('\n', at) - at - 8));
        }
        names.sort();
        names.removeDuplicates();
        EXPECT_EQ(names.size(), kInstances) << names.join(u',').toStdString();
        for (auto& p : children) {
            p->write("end\n");
            p->closeWriteChannel();
        }
        for (auto& p : children) {
            ASSERT_TRUE(p->waitForFinished(60000));
            EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
        }
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.new*")}, QDir::Files), QStringList());
        EXPECT_EQ(SchemaFileVersion(QDir(folder.path()).filePath(QString::fromLatin1(kScratchCleanName))),
                  ScratchVersion());
    }
}

}  // namespace
}  // namespace qb::db
