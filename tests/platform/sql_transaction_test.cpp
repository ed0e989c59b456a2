// WriteTransaction: nesting, rollback on every way out, locks held by another
// connection, and injected engine failures.

#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

namespace qb {
namespace {

// Each test gets a new database file in its own temporary directory, with table T already created.
// The tests change T through WriteTransaction guards and then read the ids back as one text to see
// which rows survived.
class SqlTransaction : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = open(5000);
        ASSERT_TRUE(m_db);
        ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE TABLE T (id INTEGER PRIMARY KEY, amount MONEY)")));
    }

    // Further calls open more connections to the same t.AIS, so that they compete for its locks. A
    // failed open comes back as null, which the callers assert on before use.
    std::unique_ptr<Db> open(int busyTimeoutMs) {
        Db::Options o;
        o.mode = Db::Mode::Create;
        o.busyTimeoutMs = busyTimeoutMs;
        auto db = Db::open(m_dir.filePath(QStringLiteral("t.AIS")), o);
        return db ? std::move(*db) : nullptr;
    }

    Result<int> insert(Db& db, int id) {
        return db.exec(QStringLiteral("INSERT INTO T (id, amount) VALUES (?, ?)"), {id, Money::units(id)});
    }

    // The inner SELECT sorts before group_concat joins, so the text can be compared literally. On
    // an empty table group_concat yields SQL NULL, which reads as an empty text; full rollbacks
    // are therefore checked against QString().
    QString ids(Db& db) {
        return db.scalar(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM T ORDER BY id)"))->toText();
    }

    // Looks at the connection as well as the file: a guard that left a transaction or savepoint
    // open would show here even with the right rows in T.
    void expectIntact(Db& db) {
        EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check"))->toText(), QStringLiteral("ok"));
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(db.transactionDepth(), 0);
    }

    // Declared before m_db and so destroyed after it: the connection is gone before the directory
    // is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<Db> m_db;
};

TEST_F(SqlTransaction, InnerRollbackKeepsOuterWork) {
    {
        WriteTransaction outer(*m_db);
        ASSERT_TRUE(outer.active());
        ASSERT_TRUE(insert(*m_db, 1));
        {
            WriteTransaction inner(*m_db);
            ASSERT_TRUE(inner.active());
            EXPECT_EQ(m_db->transactionDepth(), 2);
            ASSERT_TRUE(insert(*m_db, 2));
        }  // not committed: back to the savepoint
        {
            // Committing this guard only hands row 3 to the outer transaction; outer.commit() is
            // what makes it permanent.
            WriteTransaction inner(*m_db);
            ASSERT_TRUE(insert(*m_db, 3));
            ASSERT_TRUE(inner.commit());
        }
        ASSERT_TRUE(insert(*m_db, 4));
        ASSERT_TRUE(outer.commit());
    }
    EXPECT_EQ(ids(*m_db), QStringLiteral("1,3,4"));
    expectIntact(*m_db);
}

TEST_F(SqlTransaction, DestructorRollsBackCommittedInnerWorkToo) {
    {
        WriteTransaction outer(*m_db);
        ASSERT_TRUE(insert(*m_db, 1));
        // Declared after outer in the same scope, so destroyed first. Its commit has by then
        // passed row 2 to outer, whose rollback takes rows 1 and 2 together.
        WriteTransaction inner(*m_db);
        ASSERT_TRUE(insert(*m_db, 2));
        ASSERT_TRUE(inner.commit());
        // a failure here: outer leaves the scope uncommitted
    }
    EXPECT_EQ(ids(*m_db), QString());
    expectIntact(*m_db);

    WriteTransaction explicitRollback(*m_db);
    ASSERT_TRUE(insert(*m_db, 5));
    explicitRollback.rollback();
    EXPECT_FALSE(explicitRollback.commit());  // nothing left to commit
    EXPECT_EQ(ids(*m_db), QString());
}

// A multi-step write as the rules write it: the first failure returns, and
// the guard undoes whatever went before.
Result<void> insertMany(Db& db, int count) {
    WriteTransaction tx(db);
    if (!tx.active()) return tx.beginError();
    for (int id = 1; id <= count; ++id) {
        WriteTransaction line(db);  // nested, as a helper called inside would be
        if (!line.active()) return line.beginError();
        // On an early return the guards go in reverse order of declaration: line undoes its
        // savepoint, then tx rolls back the lines already released.
        if (auto r = db.exec(QStringLiteral("INSERT INTO T (id, amount) VALUES (?, ?)"), {id, Money::units(id)}); !r)
            return r.error();
        if (auto r = line.commit(); !r) return r;
    }
    return tx.commit();
}

TEST_F(SqlTransaction, InjectedDiskFullRollsEverythingBack) {
    // Steps: BEGIN, then per line SAVEPOINT, INSERT, RELEASE; then COMMIT.
    struct Case {
        const char* name;
        int step;
    } cases[] = {{"begin", 1}, {"first_insert", 3}, {"middle_savepoint", 8}, {"middle_insert", 9},
                 {"last_release", 16}, {"commit", 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, an error left by the previous case could satisfy the CurrentError check
        // below.
        ClearCurrentError();
        m_db->injectFailure(SQLITE_FULL, c.step);
        const Result<void> r = insertMany(*m_db, 5);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().code, DbErrc::OtherBase + SQLITE_FULL);
        EXPECT_EQ(CurrentError().code, DbErrc::OtherBase + SQLITE_FULL);
        EXPECT_EQ(ids(*m_db), QString());
        expectIntact(*m_db);
    }
    ASSERT_TRUE(insertMany(*m_db, 5));  // the same write goes through once the disk has room
    EXPECT_EQ(ids(*m_db), QStringLiteral("1,2,3,4,5"));
}

// The first step is the BEGIN. Busy there is retried until the guard is active, whereas a full
// disk at the same step fails the "begin" case above.
TEST_F(SqlTransaction, ABusyBeginIsRetried) {
    m_db->injectFailure(SQLITE_BUSY, 1);
    WriteTransaction tx(*m_db);
    EXPECT_TRUE(tx.active());
    ASSERT_TRUE(insert(*m_db, 1));
    EXPECT_TRUE(tx.commit());
    EXPECT_EQ(ids(*m_db), QStringLiteral("1"));
}

TEST_F(SqlTransaction, AnotherWritersLockIsRecordLocked) {
    auto other = open(5000);
    // A short timeout, since this connection is the one expected to be refused and waits that long
    // first.
    auto mine = open(100);
    ASSERT_TRUE(other && mine);
    ASSERT_TRUE(insert(*mine, 1));  // autocommit: the other connection sees it at once
    EXPECT_EQ(ids(*other), QStringLiteral("1"));

    {
        WriteTransaction held(*other);
        ASSERT_TRUE(held.active());
        ASSERT_TRUE(insert(*other, 2));

        ClearCurrentError();
        const auto write = insert(*mine, 3);
        ASSERT_FALSE(write);
        EXPECT_EQ(write.error().code, DbErrc::RecordLocked);
        EXPECT_EQ(CurrentError().code, DbErrc::RecordLocked);
        EXPECT_TRUE(DbErrc::isLock(CurrentError().code));

        WriteTransaction blocked(*mine);
        EXPECT_FALSE(blocked.active());
        EXPECT_EQ(blocked.beginError().code, DbErrc::RecordLocked);
        EXPECT_EQ(mine->transactionDepth(), 0);
        // Row 2 is inserted but not committed, so this connection still reads the former state.
        EXPECT_EQ(ids(*mine), QStringLiteral("1"));  // reading goes on meanwhile
        ASSERT_TRUE(held.commit());
    }
    ASSERT_TRUE(insert(*mine, 3));
    EXPECT_EQ(ids(*mine), QStringLiteral("1,2,3"));
}

TEST_F(SqlTransaction, CommitRefusedByAReaderRollsBack) {
    auto reader = open(5000);
    auto mine = open(100);
    ASSERT_TRUE(reader && mine);
    ASSERT_TRUE(insert(*mine, 1));
    ASSERT_TRUE(insert(*mine, 2));

    auto reading = reader->prepare(QStringLiteral("SELECT id FROM T"));
    // T has two rows and only one is fetched, so the SELECT is unfinished and keeps its lock.
    ASSERT_TRUE(reading && reading->next().valueOr(false));  // holds the read lock mid-way

    {
        WriteTransaction tx(*mine);
        ASSERT_TRUE(tx.active());
        ASSERT_TRUE(insert(*mine, 3));
        // The insert passes beside a reader, but the commit needs the file to itself. SQLite
        // leaves a transaction open after a busy COMMIT, so the guard has to roll back for the
        // check below to hold.
        const auto committed = tx.commit();
        ASSERT_FALSE(committed);
        EXPECT_EQ(committed.error().code, DbErrc::RecordLocked);
        EXPECT_FALSE(mine->inTransaction());  // rolled back, not left open
    }
    reading->reset();
    EXPECT_EQ(ids(*mine), QStringLiteral("1,2"));
    expectIntact(*mine);
}

}  // namespace
}  // namespace qb
