/*
 * Checks the life of the scratch database in a temporary folder: opening replaces what an earlier
 * run left with the tables of the clean copy, and keeps other connections out. TempDb() gives the
 * connection opened by OpenScratchDatabase and is null again after CloseScratchDatabase. That
 * connection outlives a test body, so the fixture closes it each time.
 */
#include "app/scratch_db.h"

#include "platform/sql/db_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qb::app {
namespace {

class ScratchDb : public ::testing::Test {
protected:
    // Runs before `dir` is destroyed, so the database is closed by the time its folder is removed.
    void TearDown() override { CloseScratchDatabase(); }
    QString file(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(ScratchDb, IsMadeAnewFromItsCleanCopyAndHeldExclusively) {
    {
        // Both connections end with this block; one still open could stand in the way of replacing
        // and locking the file.
        Db::Options create;
        create.mode = Db::Mode::Create;
        auto clean = Db::open(file(kScratchCleanName), create);
        ASSERT_TRUE(clean.ok());
        ASSERT_TRUE((*clean)->execScript(QStringLiteral("CREATE TABLE GLSubLdg (FUID INTEGER, FText TEXT);")).ok());
        auto left = Db::open(file(kScratchDbName), create);
        ASSERT_TRUE(left.ok());
        ASSERT_TRUE((*left)->execScript(QStringLiteral("CREATE TABLE Leftover (x INTEGER); "
                                                       "INSERT INTO Leftover VALUES (1);")).ok());
    }
    ASSERT_TRUE(OpenScratchDatabase(dir.path()).ok());
    ASSERT_NE(TempDb(), nullptr);
    // The rows of the last run are gone; the clean copy's tables are there.
    EXPECT_TRUE(TempDb()->exec(QStringLiteral("INSERT INTO GLSubLdg VALUES (?, ?)"), {1, QStringLiteral("a")}).ok());
    EXPECT_FALSE(TempDb()->exec(QStringLiteral("SELECT * FROM Leftover")).ok());

    // Another connection (another instance) cannot use it.
    Db::Options quick;
    quick.busyTimeoutMs = 50;
    auto other = Db::open(file(kScratchDbName), quick);
    // The lock may show at opening or only at the first read, so either failure counts.
    const bool blocked = !other.ok() || !(*other)->exec(QStringLiteral("SELECT count(*) FROM GLSubLdg")).ok();
    EXPECT_TRUE(blocked);

    CloseScratchDatabase();
    EXPECT_EQ(TempDb(), nullptr);
}

TEST_F(ScratchDb, AMissingCleanCopyIsMadeEmptyAndTheReportFolderIsCreated) {
    ASSERT_TRUE(OpenScratchDatabase(dir.path()).ok());
    EXPECT_TRUE(QFile::exists(file(kScratchCleanName)));
    EXPECT_TRUE(TempDb()->exec(QStringLiteral("CREATE TABLE t (x INTEGER)")).ok());

    EXPECT_TRUE(EnsureReportFolder(dir.path()));
    EXPECT_TRUE(QDir(file("Report")).exists());
    EXPECT_TRUE(EnsureReportFolder(dir.path()));  // already there
}

}  // namespace
}  // namespace qb::app
