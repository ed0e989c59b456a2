// Catalogue questions and changes.

#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

// Checks what Db reports about a database's tables, views, columns, indexes and relations, and
// what its schema-changing calls do to them. The fixture opens a new in-memory database before
// each test, so no test sees another's tables. The tests build a schema through Db's own calls or
// a raw script, then ask the catalogue about it, often in a different letter case from the one
// declared. Several also insert rows, to prove that a collation, default or unique index took
// effect in SQLite and not just in the answers.
class SqlCatalogue : public testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here makes gtest skip the test body, so db() never dereferences an
        // empty m_db.
        auto db = Db::openMemory();
        ASSERT_TRUE(db);
        m_db = std::move(*db);
    }
    Db& db() { return *m_db; }
    std::unique_ptr<Db> m_db;
};

// Creates one table that covers the forms a column can take, then compares columns() with a table
// of expectations in declaration order.
TEST_F(SqlCatalogue, CreateTableAndDescribeItsColumns) {
    // Each column gives its name, type, not-null flag and default; the last argument lists the
    // primary key columns. A default is SQL text, so a string brings its own quotes: 'O''Neil' has
    // to come back as O'Neil.
    ASSERT_TRUE(db().createTable(QStringLiteral("GLAcct"),
                                 {{QStringLiteral("FAcctID"), QStringLiteral("TEXT(20) COLLATE NOCASE"), true, {}},
                                  {QStringLiteral("FName"), QStringLiteral("TEXT"), false, QStringLiteral("'O''Neil'")},
                                  {QStringLiteral("FShort"), QStringLiteral("varchar (8)"), false, {}},
                                  {QStringLiteral("FSide"), QStringLiteral("CHAR(1)"), false, QStringLiteral("NULL")},
                                  {QStringLiteral("FLevel"), QStringLiteral("INTEGER"), true, QStringLiteral("-1")},
                                  {QStringLiteral("FRate"), QStringLiteral("REAL"), false, QStringLiteral("0.5")},
                                  {QStringLiteral("FBal"), QStringLiteral("MONEY"), true, QStringLiteral("0")}},
                                 {QStringLiteral("FAcctID")}));
    // Lookups ignore case but match the whole name: glacct finds GLAcct, GLAcc does not.
    EXPECT_TRUE(db().tableExists(QStringLiteral("glacct")));
    EXPECT_FALSE(db().tableExists(QStringLiteral("GLAcc")));
    EXPECT_FALSE(db().viewExists(QStringLiteral("GLAcct")));
    EXPECT_TRUE(db().columnExists(QStringLiteral("GLAcct"), QStringLiteral("fname")));
    EXPECT_FALSE(db().columnExists(QStringLiteral("GLAcct"), QStringLiteral("FNone")));
    // An unknown table gives a plain false, the same answer as an unknown column.
    EXPECT_FALSE(db().columnExists(QStringLiteral("NoTable"), QStringLiteral("FName")));

    struct Want {
        const char* name;
        // The declared type loses its COLLATE clause but keeps its case and spacing, as in
        // "varchar (8)"; the base type is upper case without the width.
        const char* declared;
        const char* base;
        // TEXT with no width reports 255, while the numeric and money types report 0.
        int width;
        bool notNull, pk;
        // Value() is expected where the default was passed as {}, Value::null() where it was the
        // SQL text NULL.
        Value def;
    } wants[] = {
        {"FAcctID", "TEXT(20)", "TEXT", 20, true, true, Value()},
        {"FName", "TEXT", "TEXT", 255, false, false, Value("O'Neil")},
        {"FShort", "varchar (8)", "VARCHAR", 8, false, false, Value()},
        {"FSide", "CHAR(1)", "CHAR", 1, false, false, Value::null()},
        {"FLevel", "INTEGER", "INTEGER", 0, true, false, Value(-1)},
        {"FRate", "REAL", "REAL", 0, false, false, Value(0.5)},
        {"FBal", "MONEY", "MONEY", 0, true, false, Value(0)},
    };
    const std::vector<ColumnInfo> cols = db().columns(QStringLiteral("GLAcct"));
    // Must be fatal: the loop indexes wants by the position in cols, and a longer result would
    // read past the array.
    ASSERT_EQ(cols.size(), std::size(wants));
    for (size_t i = 0; i < cols.size(); ++i) {
        SCOPED_TRACE(wants[i].name);
        EXPECT_EQ(cols[i].name, QString::fromLatin1(wants[i].name));
        EXPECT_EQ(cols[i].declaredType, QString::fromLatin1(wants[i].declared));
        EXPECT_EQ(cols[i].baseType, QString::fromLatin1(wants[i].base));
        EXPECT_EQ(cols[i].textWidth, wants[i].width);
        EXPECT_EQ(cols[i].notNull, wants[i].notNull);
        EXPECT_EQ(cols[i].primaryKey, wants[i].pk);
        EXPECT_TRUE(cols[i].defaultValue == wants[i].def) << cols[i].defaultValue.toText().toStdString();
    }

    // The collation reaches the table: codes compare without regard to case.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO GLAcct (FAcctID, FLevel) VALUES (?, 1)"), {"abc"}));
    // FAcctID is the primary key, so under NOCASE "ABC" collides with the stored "abc".
    EXPECT_EQ(db().exec(QStringLiteral("INSERT INTO GLAcct (FAcctID, FLevel) VALUES (?, 1)"), {"ABC"}).error().code,
              DbErrc::DuplicateKey);
    // The insert left FBal out, so this reads its default 0. It comes back as Money because the
    // column is declared MONEY.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT FBal FROM GLAcct"))->type(), Value::Type::Money);
}

TEST_F(SqlCatalogue, OddNamesAreQuoted) {
    EXPECT_EQ(Db::quoteName(QStringLiteral("GLVch")), QStringLiteral("\"GLVch\""));
    // A quote inside a name is doubled before the name is wrapped: a"b becomes "a""b".
    EXPECT_EQ(Db::quoteName(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    // Pasted unquoted into SQL, this name would end the statement at its semicolon. The column
    // name is a keyword, which also works only when quoted.
    const QString odd = QStringLiteral("科目 \"表\"; DROP");
    ASSERT_TRUE(db().createTable(odd, {{QStringLiteral("order"), QStringLiteral("TEXT"), false, {}}}));
    EXPECT_TRUE(db().tableExists(odd));
    ASSERT_TRUE(db().createIndex(QStringLiteral("ix \"1\""), odd, {QStringLiteral("order")}));
    EXPECT_TRUE(db().indexExists(odd, QStringLiteral("ix \"1\"")));
    // The list holds the bare name, without the quoting used in the SQL.
    EXPECT_EQ(db().tables(), QStringList{odd});
    ASSERT_TRUE(db().dropTable(odd));
    EXPECT_FALSE(db().tableExists(odd));
    // SQLite drops a table's indexes together with the table.
    EXPECT_FALSE(db().indexExists(QStringLiteral("ix \"1\"")));
}

TEST_F(SqlCatalogue, IndexesViewsAndTables) {
    ASSERT_TRUE(db().execScript(QStringLiteral(
        "CREATE TABLE GLVch (FID INTEGER PRIMARY KEY AUTOINCREMENT, FNum INTEGER, FDate DATE);"
        "CREATE TABLE GLAcct (FAcctID TEXT PRIMARY KEY);"
        "CREATE VIEW vwVch AS SELECT FNum FROM GLVch;")));
    // The final true makes the index unique; the repeated insert below depends on it.
    ASSERT_TRUE(db().createIndex(QStringLiteral("GLVch_Num"), QStringLiteral("GLVch"),
                                 {QStringLiteral("FNum"), QStringLiteral("FDate")}, true));
    EXPECT_TRUE(db().indexExists(QStringLiteral("glvch_num")));
    // With two arguments the index must also belong to the named table, so the same index is not
    // found under GLAcct.
    EXPECT_TRUE(db().indexExists(QStringLiteral("GLVch"), QStringLiteral("GLVch_Num")));
    EXPECT_FALSE(db().indexExists(QStringLiteral("GLAcct"), QStringLiteral("GLVch_Num")));
    EXPECT_TRUE(db().viewExists(QStringLiteral("VWVCH")));
    EXPECT_FALSE(db().tableExists(QStringLiteral("vwVch")));
    // sqlite_sequence (from AUTOINCREMENT) is SQLite's, not ours.
    EXPECT_EQ(db().tables(), (QStringList{QStringLiteral("GLAcct"), QStringLiteral("GLVch")}));

    // The index covers FNum and FDate together, so it is the repeated pair, 1 with 2024-01-01,
    // that clashes.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO GLVch (FNum, FDate) VALUES (1, ?)"), {QDate(2024, 1, 1)}));
    EXPECT_EQ(db().exec(QStringLiteral("INSERT INTO GLVch (FNum, FDate) VALUES (1, ?)"), {QDate(2024, 1, 1)})
                  .error()
                  .code,
              DbErrc::DuplicateKey);  // the unique index holds
    ASSERT_TRUE(db().dropIndex(QStringLiteral("GLVch_Num")));
    EXPECT_FALSE(db().indexExists(QStringLiteral("GLVch_Num")));
    // Dropping something that is not there is an error, for indexes and tables alike.
    EXPECT_FALSE(db().dropIndex(QStringLiteral("GLVch_Num")));
    EXPECT_FALSE(db().dropTable(QStringLiteral("NoSuchTable")));
}

TEST_F(SqlCatalogue, DropColumnDropsTheIndexesNamingIt) {
    // Two indexes name FNum, one of them as fnum in second place. FSerial has both the index
    // implied by UNIQUE and an explicit one, which sets up the refused drop below.
    ASSERT_TRUE(db().execScript(QStringLiteral(
        "CREATE TABLE GLVch (FID INTEGER PRIMARY KEY, FNum INTEGER, FGroup TEXT, FSerial TEXT UNIQUE);"
        "CREATE INDEX GLVch_Num ON GLVch (FNum);"
        "CREATE INDEX GLVch_GroupNum ON GLVch (FGroup, fnum);"
        "CREATE INDEX GLVch_Group ON GLVch (FGroup);"
        "CREATE INDEX GLVch_Serial ON GLVch (FSerial);"
        "INSERT INTO GLVch VALUES (1, 7, '记', 'a'), (2, 8, '收', 'b');")));
    // The table already has rows, and SQLite adds a NOT NULL column only with a non-null default;
    // the existing rows then read as empty text.
    ASSERT_TRUE(db().addColumn(QStringLiteral("GLVch"), {QStringLiteral("FMemo"), QStringLiteral("TEXT(40)"), true,
                                                         QStringLiteral("''")}));
    EXPECT_EQ(db().columnInfo(QStringLiteral("GLVch"), QStringLiteral("FMemo"))->textWidth, 40);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT FMemo FROM GLVch WHERE FID = 1"))->toText(), QString());

    // SQLite refuses to drop a column that an index still uses, so both indexes naming it have to
    // go first, whatever case they spell it in.
    ASSERT_TRUE(db().dropColumn(QStringLiteral("GLVch"), QStringLiteral("FNUM")));
    EXPECT_FALSE(db().columnExists(QStringLiteral("GLVch"), QStringLiteral("FNum")));
    EXPECT_FALSE(db().indexExists(QStringLiteral("GLVch_Num")));
    EXPECT_FALSE(db().indexExists(QStringLiteral("GLVch_GroupNum")));
    EXPECT_TRUE(db().indexExists(QStringLiteral("GLVch_Group")));
    // The inner ORDER BY fixes the order in which group_concat meets the rows. The other columns'
    // data must survive the drop.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT group_concat(FGroup) FROM (SELECT FGroup FROM GLVch ORDER BY FID)"))->toText(),
              QStringLiteral("记,收"));

    // A UNIQUE clause's index cannot be dropped: the whole change is refused
    // and the index dropped on the way is back.
    const auto refused = db().dropColumn(QStringLiteral("GLVch"), QStringLiteral("FSerial"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(CurrentError().code, refused.error().code);
    EXPECT_TRUE(db().columnExists(QStringLiteral("GLVch"), QStringLiteral("FSerial")));
    EXPECT_TRUE(db().indexExists(QStringLiteral("GLVch_Serial")));
    // The refused change must not leave its transaction open, or later work would land inside it.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check"))->toText(), QStringLiteral("ok"));
}

TEST_F(SqlCatalogue, RelationsAreNamedForeignKeys) {
    // The constraints vary in spelling: lower-case keywords, a quoted name with a space and a line
    // break after it, a bracketed name, and one CHECK that is no relation.
    ASSERT_TRUE(db().execScript(QStringLiteral(
        "CREATE TABLE GLAcct (FAcctID TEXT PRIMARY KEY, FCurr TEXT);"
        "CREATE TABLE GLCurr (FCurrID TEXT PRIMARY KEY);"
        "CREATE TABLE GLVchEntry (FAcctID TEXT, FCurrID TEXT, FQty REAL,"
        "  CONSTRAINT GLAcctGLVchEntry FOREIGN KEY (FAcctID) REFERENCES GLAcct (FAcctID) ON UPDATE CASCADE,"
        "  constraint \"Curr Entry\"\n foreign key (FCurrID) references GLCurr (FCurrID),"
        "  CONSTRAINT ChkQty CHECK (FQty >= 0));"
        "CREATE TABLE GLBal (FAcctID TEXT, CONSTRAINT [GLAcctGLBal] FOREIGN KEY (FAcctID) REFERENCES GLAcct);")));
    // The false cases are near misses: GLAcctGLVch and Curr are only the beginnings of real names,
    // ChkQty names a CHECK, and GLAcct is a table.
    struct Case {
        const char* name;
        bool want;
    } cases[] = {{"GLAcctGLVchEntry", true}, {"glacctglvchentry", true}, {"Curr Entry", true},
                 {"GLAcctGLBal", true},      {"GLAcctGLVch", false},     {"ChkQty", false},
                 {"Curr", false},            {"GLAcct", false}};
    for (const Case& c : cases)
        EXPECT_EQ(db().relationExists(QString::fromUtf8(c.name)), c.want) << c.name;
}

}  // namespace
}  // namespace qb
