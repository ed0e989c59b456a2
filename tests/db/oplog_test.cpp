#include "db/oplog.h"

#include "common/app_session.h"
#include "common/os_services.h"
#include "platform/current_error.h"
#include "tests/db/core_fixture.h"

#include <gtest/gtest.h>

namespace qb::db {
namespace {

using qb::test::CoreDbTest;
using qb::test::Exec;
using qb::test::RowCount;
using qb::test::Scalar;

TEST_F(CoreDbTest, WriteLogAppendsOneRowOfTheCommand) {
    const QString savedUser = common::CurrentSession.userName;
    common::CurrentSession.userName = QStringLiteral("张三");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    WriteLog(db(), "A002", LogState::Started);
    WriteLog(db(), "A002", LogState::Succeeded);
    common::CurrentSession.userName = savedUser;

    ASSERT_EQ(RowCount(db(), "GLLog"), 2);
    auto q = db().prepare("SELECT FDate, FUser, FFunctionID, FStatement, FOS, FComputer FROM GLLog "
                          "ORDER BY FLogID DESC");
    ASSERT_TRUE(q.ok());
    ASSERT_TRUE(q->next().valueOr(false));
    const QDateTime stamp = q->value(0).toDateTime();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, QDateTime::currentDateTime());
    EXPECT_EQ(q->value(1), Value("张三"));
    EXPECT_EQ(q->value(2), Value("A002"));
    EXPECT_EQ(q->value(3), Value(3));
    EXPECT_EQ(q->value(4), Value(common::GetWindowsVersionText()));
    EXPECT_EQ(q->value(5), Value(common::GetComputerNameText()));
}

// Logging never gets in the way of the command that logs, nor of the error
// that command is about to report.
TEST_F(CoreDbTest, WriteLogWithoutATableIsSilent) {
    Exec(db(), "DROP TABLE GLLog");
    SetCurrentError(3260, QStringLiteral("the caller's own failure"));
    WriteLog(db(), "A002", LogState::Failed);
    EXPECT_EQ(CurrentError().code, 3260);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(CoreDbTest, WriteLogInsideTheCallersTransactionGoesWithIt) {
    {
        WriteTransaction tx(db());
        WriteLog(db(), "F001016", LogState::Succeeded);
    }  // rolled back
    EXPECT_EQ(RowCount(db(), "GLLog"), 0);
    {
        WriteTransaction tx(db());
        WriteLog(db(), "F001016", LogState::Succeeded);
        ASSERT_TRUE(tx.commit().ok());
    }
    EXPECT_EQ(Scalar(db(), "SELECT FFunctionID FROM GLLog"), Value("F001016"));
}

}  // namespace
}  // namespace qb::db

namespace qb::db {
namespace {

using qb::test::CoreDbTest;
using qb::test::Exec;
using qb::test::RowCount;
using qb::test::Scalar;

// A full log drops exactly its oldest row; one short of full drops nothing.
TEST_F(CoreDbTest, WriteLogKeepsTheLogAtItsLimit) {
    Exec(db(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
               "INSERT INTO GLLog (FFunctionID, FStatement) SELECT 'OLD' || i, 3 FROM n");
    WriteLog(db(), "A002", LogState::Started);
    EXPECT_EQ(RowCount(db(), "GLLog"), 5000);
    EXPECT_EQ(Scalar(db(), "SELECT FFunctionID FROM GLLog ORDER BY FLogID LIMIT 1"), Value("OLD1"));

    WriteLog(db(), "A002", LogState::Succeeded);
    EXPECT_EQ(RowCount(db(), "GLLog"), 5000);
    EXPECT_EQ(Scalar(db(), "SELECT FFunctionID FROM GLLog ORDER BY FLogID LIMIT 1"), Value("OLD2"));
    EXPECT_EQ(Scalar(db(), "SELECT FStatement FROM GLLog ORDER BY FLogID DESC LIMIT 1"), Value(3));
}

// Inside the caller's transaction the log works in a savepoint: a failing
// log write does not disturb the caller's own writes.
TEST_F(CoreDbTest, WriteLogFailureInsideATransactionKeepsTheCallersWork) {
    WriteTransaction tx(db());
    Exec(db(), "INSERT INTO _TempTable (FName) VALUES ('mine')");
    Exec(db(), "CREATE TRIGGER refuse BEFORE INSERT ON GLLog BEGIN SELECT RAISE(ABORT, 'full'); END");
    WriteLog(db(), "F001016", LogState::Succeeded);
    ASSERT_TRUE(tx.commit().ok());
    EXPECT_EQ(RowCount(db(), "_TempTable"), 1);
    EXPECT_EQ(RowCount(db(), "GLLog"), 0);
}

// A file whose log has not yet been given the system columns still logs.
TEST_F(CoreDbTest, WriteLogOnALogWithoutSystemColumns) {
    Exec(db(), "DROP TABLE GLLog");
    Exec(db(), "CREATE TABLE GLLog (FLogID INTEGER PRIMARY KEY AUTOINCREMENT, FDate DATETIME, "
               "FUser TEXT(16), FFunctionID TEXT(10), FStatement SMALLINT)");
    WriteLog(db(), "A002", LogState::Failed);
    EXPECT_EQ(Scalar(db(), "SELECT FStatement FROM GLLog"), Value(4));
}

}  // namespace
}  // namespace qb::db
