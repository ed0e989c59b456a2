// Schema text read from a file runs only as the one CREATE it claims to be.

#include "platform/sql/db.h"
#include "platform/sql/db_error.h"
#include "platform/sql/schema_statement.h"

#include <sqlite3.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qb {
namespace {

// Checks that ExecSchemaStatement runs a text only if it is a single CREATE of the kind the caller
// names, and otherwise refuses it with nothing changed. The fixture keeps two database files: one
// in which the texts run, and another that some of them try to reach. After each case the second
// file is opened anew and its row counted, to show that it was not touched. A last test covers
// accepted text, which has to behave like any other statement of the connection.
class SchemaStatement : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        auto other = Db::open(otherPath(), Db::Options{Db::Mode::Create});
        ASSERT_TRUE(other);
        // The single row that otherRows counts; a DELETE that got through would leave 0.
        ASSERT_TRUE((*other)->execScript("CREATE TABLE GLAcct (FAcctID TEXT); INSERT INTO GLAcct VALUES ('101')"));
        auto db = Db::open(m_dir.path() + "/repair.AIS", Db::Options{Db::Mode::Create});
        ASSERT_TRUE(db);
        m_db = std::move(*db);
        // The accepted indexes, views and triggers refer to P, so it has to exist first.
        ASSERT_TRUE(m_db->execScript("CREATE TABLE P (id INTEGER PRIMARY KEY, n TEXT)"));
    }
    QString otherPath() const { return m_dir.path() + "/other.AIS"; }
    // Uses a connection of its own, and gives -1 if the file cannot be opened, which fails the
    // comparison with 1.
    int otherRows() {
        auto other = Db::open(otherPath());
        return other ? int((*other)->scalar("SELECT count(*) FROM GLAcct")->toInt()) : -1;
    }
    // Declared before m_db, so it is destroyed after it: the database file is closed before its
    // folder is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<Db> m_db;
};

struct Case {
    const char* name;
    // OTHER in the text is replaced by the path of the second database.
    const char* sql;
    // What the caller claims the text creates, not necessarily what it does create.
    SchemaObjectKind kind;
    bool runs;
};

// Adds parameters to an existing fixture; TestWithParam would bring in testing::Test a second
// time.
class SchemaStatementCases : public SchemaStatement, public testing::WithParamInterface<Case> {};

TEST_P(SchemaStatementCases, RunsOnlyTheOneClaimedCreate) {
    const Case& c = GetParam();
    QString sql = QString::fromUtf8(c.sql);
    sql.replace("OTHER", otherPath());
    const int objectsBefore = int(m_db->scalar("SELECT count(*) FROM sqlite_schema")->toInt());
    const auto r = ExecSchemaStatement(*m_db, sql, c.kind);
    EXPECT_EQ(r.ok(), c.runs) << (r.ok() ? "" : r.error().text.toStdString());
    if (!c.runs) {
        // A refused text has its own code, distinct from an engine failure such as a full disk.
        EXPECT_EQ(r.error().code, Error::DataError);
        // Also covers texts that begin with a valid CREATE: none of their statements may have run.
        EXPECT_EQ(m_db->scalar("SELECT count(*) FROM sqlite_schema")->toInt(), objectsBefore);
    }
    EXPECT_EQ(otherRows(), 1);
    // Only main and temp may be listed, so no ATTACH took effect.
    EXPECT_EQ(m_db->scalar("SELECT count(*) FROM pragma_database_list WHERE name NOT IN ('main', 'temp')")->toInt(), 0);
}

// The accepted texts show what must not be refused by mistake: a trailing comment, a function in a
// default, and UNIQUE, AUTOINCREMENT or primary keys, for which SQLite creates objects of its own.
// The refused ones add a second statement, create another kind than claimed, copy from a query,
// use the temp schema, name another database, or create nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, SchemaStatementCases,
    testing::Values(
        Case{"table", "CREATE TABLE T (a INTEGER PRIMARY KEY AUTOINCREMENT, b TEXT DEFAULT (upper('x')) "
                      "CHECK (length(b) < 9), c REFERENCES P (id) ON DELETE CASCADE) -- note",
             SchemaObjectKind::Table, true},
        Case{"table_with_keys_of_its_own",
             "CREATE TABLE U (a TEXT NOT NULL, b INTEGER UNIQUE, CONSTRAINT PrimaryKey PRIMARY KEY (a))",
             SchemaObjectKind::Table, true},
        Case{"index_with_where", "CREATE UNIQUE INDEX I ON P (n) WHERE n > 'a'", SchemaObjectKind::Index, true},
        Case{"view", "CREATE VIEW V AS SELECT * FROM P", SchemaObjectKind::View, true},
        Case{"trigger", "CREATE TRIGGER R AFTER INSERT ON P BEGIN UPDATE P SET n = 'x' WHERE id = new.id; END",
             SchemaObjectKind::Trigger, true},
        Case{"table_then_attach_and_delete",
             "CREATE TABLE T (a); ATTACH 'OTHER' AS v; DELETE FROM v.GLAcct", SchemaObjectKind::Table, false},
        Case{"table_then_comment_then_statement", "CREATE TABLE T (a) /* x */ ; DROP TABLE P",
             SchemaObjectKind::Table, false},
        Case{"attach_claiming_to_be_a_table", "ATTACH 'OTHER' AS v", SchemaObjectKind::Table, false},
        Case{"index_claiming_to_be_a_table", "CREATE INDEX I ON P (n)", SchemaObjectKind::Table, false},
        Case{"temporary_table", "CREATE TEMP TABLE T (a)", SchemaObjectKind::Table, false},
        Case{"table_copied_from_a_query", "CREATE TABLE T AS SELECT * FROM P", SchemaObjectKind::Table, false},
        Case{"view_of_another_database", "CREATE VIEW V AS SELECT * FROM temp.sqlite_temp_schema",
             SchemaObjectKind::View, false},
        Case{"trigger_writing_another_database",
             "CREATE TRIGGER R AFTER INSERT ON P BEGIN DELETE FROM v.GLAcct; END", SchemaObjectKind::Trigger, false},
        Case{"pragma", "PRAGMA writable_schema = ON", SchemaObjectKind::Table, false},
        Case{"empty", "  -- nothing", SchemaObjectKind::Table, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Once the text is accepted it runs as a statement of the connection: a
// failure injected there is that statement's failure, with the engine's code
// (a full disk is a failure of the moment, not a refused text), and a run
// that succeeds counts as a step.
TEST_F(SchemaStatement, AcceptedTextRunsAsAStatementStepOfItsConnection) {
    // With no count given, the next step is the one that fails.
    m_db->injectFailure(SQLITE_FULL);
    const auto failed = ExecSchemaStatement(*m_db, "CREATE TABLE T (a)", SchemaObjectKind::Table);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, DbErrc::OtherBase + SQLITE_FULL);
    EXPECT_FALSE(m_db->tableExists("T"));

    const auto steps = Db::successfulSteps();
    // The injected failure is spent, so the same text now succeeds.
    EXPECT_TRUE(ExecSchemaStatement(*m_db, "CREATE TABLE T (a)", SchemaObjectKind::Table).ok());
    // Exactly one step: checking the text beforehand must not add to the count.
    EXPECT_EQ(Db::successfulSteps(), steps + 1);
    EXPECT_TRUE(m_db->tableExists("T"));
}

}  // namespace
}  // namespace qb
