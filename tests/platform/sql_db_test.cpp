// Opening, error mapping, and binding and reading values.

#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>
#include <ostream>

namespace qb {
namespace {

// Exercises Db and Query from opening a file to outliving the connection: how values are bound and
// read back, how SQLite's result codes become DbErrc numbers, and what a failure leaves in
// CurrentError. Value tests use in-memory databases, while tests of opening use files in a
// temporary folder. The helper here records a failed open as a test failure and returns null, so
// callers still have to assert on the pointer before using it. Two parameterised suites carry the
// conversion and mapping tables. Tests that read CurrentError after an expected failure mostly
// clear it first, so that an older error cannot satisfy them.
std::unique_ptr<Db> openOrDie(const QString& path, Db::Options options = {}) {
    auto db = Db::open(path, options);
    if (!db) ADD_FAILURE() << "open " << path.toStdString() << ": " << db.error().text.toStdString();
    return db ? std::move(*db) : nullptr;
}

Db::Options create(int busyTimeoutMs = 5000) {
    Db::Options o;
    o.mode = Db::Mode::Create;
    o.busyTimeoutMs = busyTimeoutMs;
    return o;
}

// ---- binding and reading ------------------------------------------------

struct RoundTrip {
    const char* name;
    // Pasted as it stands after the column name in CREATE TABLE, so it may carry a width or a
    // COLLATE clause.
    const char* declaredType;
    Value in;
    Value want;  // what value() reads back
};
// gtest calls this to show the parameter in its messages; without it the struct would be printed
// as raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class ValueRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Stores one value in a column of the given type and reads it back through value(), which picks
// the result type from the column's declaration.
TEST_P(ValueRoundTrip, ReadsBackByDeclaredType) {
    const RoundTrip& c = GetParam();
    auto db = Db::openMemory();
    ASSERT_TRUE(db);
    Db& d = **db;
    ASSERT_TRUE(d.exec(QStringLiteral("CREATE TABLE T (v ") + QString::fromUtf8(c.declaredType) + QLatin1Char(')')));
    ASSERT_TRUE(d.exec(QStringLiteral("INSERT INTO T (v) VALUES (?)"), {c.in}));

    auto q = d.prepare(QStringLiteral("SELECT v FROM T"));
    ASSERT_TRUE(q);
    // valueOr(false) turns a failed step into false too, so the assertion stops on an error as
    // well as on a missing row.
    ASSERT_TRUE(q->next().valueOr(false));
    const Value got = q->value(0);
    // The type is checked apart from the value, so an amount has to come back as Money and not
    // merely as an equal number.
    EXPECT_EQ(got.type(), c.want.type());
    EXPECT_TRUE(got == c.want) << "got " << got.toText().toStdString();
}

// Whole seconds only, since the stored text ends at the seconds: 2024-12-31 23:59:58.
const QDateTime kStamp(QDate(2024, 12, 31), QTime(23, 59, 58));

// Money keeps four decimals, so a REAL in a MONEY column is rounded to them, halves away from
// zero: 2.34565 reads as 2.3457, and -0.00005 as raw -1, which is -0.0001. Text in a DATE column
// becomes a date only if its leading part is a real day; 2024-02-30 and "n/a" come back as the
// text they were. The case names become part of the test names, so they must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Types, ValueRoundTrip,
    testing::Values(
        RoundTrip{"empty_binds_null", "TEXT", Value(), Value::null()},
        RoundTrip{"null", "TEXT", Value::null(), Value::null()},
        RoundTrip{"empty_text_is_not_null", "TEXT", Value(QString()), Value(QString())},
        RoundTrip{"code_keeps_leading_zeros", "TEXT(20) COLLATE NOCASE", Value("00123"), Value("00123")},
        RoundTrip{"text_with_quote_and_chinese", "TEXT", Value("银行存款 O'Brien; --"),
                  Value("银行存款 O'Brien; --")},
        RoundTrip{"yesno_true", "YESNO", Value(true), Value(true)},
        RoundTrip{"boolean_false", "BOOLEAN", Value(false), Value(false)},
        RoundTrip{"int64_max", "INTEGER", Value(std::int64_t(INT64_MAX)), Value(std::int64_t(INT64_MAX))},
        RoundTrip{"double", "REAL", Value(0.1), Value(0.1)},
        RoundTrip{"money", "MONEY", Value(*Money::parse(QStringLiteral("-1234.5678"))),
                  Value(*Money::parse(QStringLiteral("-1234.5678")))},
        RoundTrip{"currency", "CURRENCY", Value(Money::units(7)), Value(Money::units(7))},
        RoundTrip{"money_column_holding_a_real", "MONEY", Value(2.34565),
                  Value(*Money::parse(QStringLiteral("2.3457")))},
        RoundTrip{"money_column_holding_a_negative_real", "MONEY", Value(-0.00005), Value(Money::fromRaw(-1))},
        RoundTrip{"date", "DATE", Value(QDate(2024, 2, 29)), Value(QDate(2024, 2, 29))},
        RoundTrip{"invalid_date_binds_null", "DATE", Value(QDate()), Value::null()},
        RoundTrip{"date_column_holding_other_text", "DATE", Value("n/a"), Value("n/a")},
        // Texts older programs left in date columns: the first ten characters
        // after leading blanks are the date.
        RoundTrip{"date_text_with_leading_blanks", "DATE", Value(" \t2024-03-31"), Value(QDate(2024, 3, 31))},
        RoundTrip{"date_text_with_a_time", "DATE", Value("2024-03-31 00:00:00"), Value(QDate(2024, 3, 31))},
        RoundTrip{"date_text_followed_by_chinese", "DATE", Value("2024-03-31是"), Value(QDate(2024, 3, 31))},
        RoundTrip{"date_text_of_no_such_day", "DATE", Value("2024-02-30"), Value("2024-02-30")},
        RoundTrip{"date_text_with_a_sign_in_the_month", "DATE", Value("2024--3-05"), Value("2024--3-05")},
        RoundTrip{"text_outside_the_basic_plane", "TEXT", Value(QString::fromUtf8("摘要\xF0\x9F\x98\x80")),
                  Value(QString::fromUtf8("摘要\xF0\x9F\x98\x80"))},
        RoundTrip{"datetime", "DATETIME", Value(kStamp), Value(kStamp)},
        RoundTrip{"blob_with_nul_bytes", "BLOB", Value(QByteArray("\0\x01\xff", 3)),
                  Value(QByteArray("\0\x01\xff", 3))}),
    [](const auto& info) { return std::string(info.param.name); });

// Looks beneath the typed reading at what SQLite holds, since other SQL such as sums, comparisons
// and concatenation works on the stored form.
TEST(SqlValues, StoresEachTypeInItsDocumentedForm) {
    auto db = Db::openMemory();
    ASSERT_TRUE(db);
    Db& d = **db;
    ASSERT_TRUE(d.exec(QStringLiteral("CREATE TABLE T (m MONEY, d DATE, t DATETIME, b YESNO)")));
    // Raw 125000 is the amount 12.5 in ten-thousandths.
    ASSERT_TRUE(d.exec(QStringLiteral("INSERT INTO T VALUES (?, ?, ?, ?)"),
                       {Money::fromRaw(125000), QDate(2024, 1, 5), kStamp, true}));
    auto q = d.prepare(QStringLiteral("SELECT typeof(m), m, d, t, b FROM T"));
    ASSERT_TRUE(q && q->next().valueOr(false));
    EXPECT_EQ(q->getText(0), QStringLiteral("integer"));
    // getMoney takes the stored integer as ten-thousandths already and does not scale it again.
    EXPECT_EQ(q->getMoney(1).raw(), 125000);
    // Expressions have no declared type: CAST gives the stored form.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT CAST(m AS TEXT) FROM T"))->toText(), QStringLiteral("125000"));
    // Concatenation turns each column into its stored text: an ISO date, date and time separated
    // by a space, and 1 for true.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT d || '|' || t || '|' || b FROM T"))->toText(),
              QStringLiteral("2024-01-05|2024-12-31 23:59:58|1"));
}

// Contrasts the typed getters, which know how to read an amount, with value(), which relies on the
// declared type that a SUM does not have.
TEST(SqlValues, TypedGettersReadMoneyColumnsAndSumsAsAmounts) {
    auto db = Db::openMemory();
    ASSERT_TRUE(db);
    Db& d = **db;
    ASSERT_TRUE(d.exec(QStringLiteral("CREATE TABLE T (a TEXT, m MONEY)")));
    // Stored as 100, 700, 125000 and -300, which add up to 125500, the 12.55 expected below.
    // Integer storage keeps the sum exact.
    for (const char* amount : {"0.01", "0.07", "12.5", "-0.03"})
        ASSERT_TRUE(d.exec(QStringLiteral("INSERT INTO T VALUES ('x', ?)"), {*Money::parse(QString::fromLatin1(amount))}));

    auto sum = d.prepare(QStringLiteral("SELECT SUM(m), COUNT(*) FROM T"));
    ASSERT_TRUE(sum && sum->next().valueOr(false));
    EXPECT_EQ(sum->getMoney(0), *Money::parse(QStringLiteral("12.55")));
    EXPECT_EQ(sum->value(0), Value(std::int64_t(125500)));  // no declared type: the stored integer

    auto row = d.prepare(QStringLiteral("SELECT m, a FROM T WHERE m > ?"));
    ASSERT_TRUE(row);
    // Parameters are numbered from 1, columns from 0. The bound amount compares as 10000, so only
    // the row holding 125000 passes.
    row->bind(1, Money::units(1));
    ASSERT_TRUE(row->next().valueOr(false));
    EXPECT_DOUBLE_EQ(row->getDouble(0), 12.5);  // not 125000
    // On a MONEY column the getters convert the amount and not the stored integer: 12.5 gives 12
    // as an integer and 12.5000 as text.
    EXPECT_EQ(row->getInt(0), 12);
    EXPECT_EQ(row->getText(0), QStringLiteral("12.5000"));
    // Column names are found regardless of case.
    EXPECT_EQ(row->value(QStringLiteral("M")), Value(Money::fromRaw(125000)));
    EXPECT_EQ(row->columnIndex(QStringLiteral("A")), 1);
    // valueOr(true) makes a failed step fail this check, so it passes only when the rows ended
    // normally.
    EXPECT_FALSE(row->next().valueOr(true));
    EXPECT_TRUE(row->value(0).isEmpty());  // no row: Empty, not Null
    EXPECT_FALSE(row->next().valueOr(true));  // stays done until reset

    // Reset rewinds the statement but does not clear its parameters, so the same row is found
    // again.
    row->reset();
    ASSERT_TRUE(row->next().valueOr(false));  // bindings kept
    EXPECT_EQ(row->getMoney(0), Money::fromRaw(125000));
}

TEST(SqlValues, GetMoneyReadsRoundRealsAsAmounts) {
    // A REAL 100000 prints as "1e+05": it must read as 100000.00, not 0.
    auto db = Db::openMemory();
    ASSERT_TRUE(db);
    Db& d = **db;
    ASSERT_TRUE(d.exec(QStringLiteral("CREATE TABLE T (r REAL)")));
    // The column is REAL, so these stay floating-point values. An integer 100000 would instead be
    // read as ten-thousandths, the amount 10.
    for (double v : {100000.0, 1e6, -2e5})
        ASSERT_TRUE(d.exec(QStringLiteral("INSERT INTO T VALUES (?)"), {v}));
    auto q = d.prepare(QStringLiteral("SELECT r, typeof(r) FROM T ORDER BY rowid"));
    ASSERT_TRUE(q);
    std::vector<Money> got;
    // The callback runs with the query standing on each row in turn, so it reads through q itself.
    // ORDER BY rowid keeps the rows in insertion order for the comparison below.
    ASSERT_TRUE(q->forEach([&] {
        // Proves that the value under test really is stored as a REAL, which is the conversion at
        // stake.
        EXPECT_EQ(q->getText(1), QStringLiteral("real"));
        got.push_back(q->getMoney(0));
    }));
    EXPECT_EQ(got, (std::vector<Money>{Money::units(100000), Money::units(1000000), Money::units(-200000)}));
}

// Covers binding by name, running one statement repeatedly, and mistakes in binding, which must
// surface as errors without writing a row.
TEST(SqlValues, NamedParametersAndBindingMistakes) {
    auto db = Db::openMemory();
    ASSERT_TRUE(db);
    Db& d = **db;
    ASSERT_TRUE(d.exec(QStringLiteral("CREATE TABLE T (code TEXT, n INTEGER)")));
    auto ins = d.prepare(QStringLiteral("INSERT INTO T VALUES (:code, :n)"));
    ASSERT_TRUE(ins);
    // A name works with or without its colon, and bind returns the query so that calls can be
    // chained.
    ins->bind(QStringLiteral(":code"), "1001").bind(QStringLiteral("n"), 3);
    // exec gives the number of rows changed; -1 stands for failure, which no count can equal.
    EXPECT_EQ(ins->exec().valueOr(-1), 1);
    EXPECT_EQ(ins->exec().valueOr(-1), 1);  // exec runs again without an explicit reset
    // Only :code is bound again; n keeps its 3, which is why the last row reads 1002/3.
    ins->bind(QStringLiteral(":code"), "1002");  // rebinding after a run, as an insert loop does
    EXPECT_EQ(ins->exec().valueOr(-1), 1);
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT group_concat(code || '/' || n) FROM T"))->toText(),
              QStringLiteral("1001/3,1001/3,1002/3"));

    ClearCurrentError();
    // bind has no result to check, so an unknown name is remembered and reported by the next exec,
    // with the name in the text.
    ins->bind(QStringLiteral(":missing"), 1);
    const auto r = ins->exec();
    ASSERT_FALSE(r);
    EXPECT_EQ(CurrentError().code, r.error().code);
    EXPECT_TRUE(r.error().text.contains(QStringLiteral(":missing")));

    // Three values for two placeholders: the statement must be refused before it runs, and the
    // count below still shows the three earlier rows.
    const auto tooMany = d.exec(QStringLiteral("INSERT INTO T VALUES (?, ?)"), {"a", 1, 2});
    EXPECT_FALSE(tooMany);
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM T"))->toInt(), 3);
}

// ---- errors ------------------------------------------------------------------

struct MapCase {
    const char* name;
    // The SQLite result code, extended where the case has one.
    int sqlite;
    // Codes without a number of their own are expected as OtherBase plus the whole code, so the
    // engine's code can be recovered by subtraction.
    int want;
};
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class SqliteErrorMap : public testing::TestWithParam<MapCase> {};

TEST_P(SqliteErrorMap, MapsExtendedCodes) { EXPECT_EQ(MapSqliteError(GetParam().sqlite), GetParam().want); }

// An extended code carries its primary code in the low byte, so the variants of busy, locked,
// cannot-open and read-only follow their family. Constraint codes do not: unique and primary key
// mean a duplicate, but NOT NULL is 19 + 5 * 256 = 1299 and is expected as OtherBase + 1299.
INSTANTIATE_TEST_SUITE_P(
    Codes, SqliteErrorMap,
    testing::Values(MapCase{"unique", SQLITE_CONSTRAINT_UNIQUE, DbErrc::DuplicateKey},
                    MapCase{"primary_key", SQLITE_CONSTRAINT_PRIMARYKEY, DbErrc::DuplicateKey},
                    MapCase{"not_null_is_not_a_duplicate", SQLITE_CONSTRAINT_NOTNULL,
                            DbErrc::OtherBase + SQLITE_CONSTRAINT_NOTNULL},
                    MapCase{"foreign_key", SQLITE_CONSTRAINT_FOREIGNKEY, DbErrc::OtherBase + SQLITE_CONSTRAINT_FOREIGNKEY},
                    MapCase{"busy", SQLITE_BUSY, DbErrc::RecordLocked},
                    MapCase{"busy_snapshot", SQLITE_BUSY_SNAPSHOT, DbErrc::RecordLocked},
                    MapCase{"locked_sharedcache", SQLITE_LOCKED_SHAREDCACHE, DbErrc::RecordLocked},
                    MapCase{"cantopen", SQLITE_CANTOPEN_ISDIR, DbErrc::CannotOpen},
                    MapCase{"readonly_dbmoved", SQLITE_READONLY_DBMOVED, DbErrc::PermissionDenied},
                    MapCase{"perm", SQLITE_PERM, DbErrc::PermissionDenied},
                    MapCase{"full", SQLITE_FULL, DbErrc::OtherBase + SQLITE_FULL},
                    MapCase{"ioerr_write", SQLITE_IOERR_WRITE, DbErrc::OtherBase + SQLITE_IOERR_WRITE}),
    [](const auto& info) { return std::string(info.param.name); });

// Opens a series of unusable paths and checks that each failure has its own number, both in the
// result and in CurrentError.
TEST(SqlErrors, OpenFailuresGetTheirNumbers) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString garbage = dir.filePath(QStringLiteral("garbage.AIS"));
    {
        // The inner block closes the file, so its contents are written out before Db::open looks
        // at it.
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A SQLite file begins with a fixed header text, which a run of x characters does not
        // match.
        f.write(QByteArray(4096, 'x'));
    }
    const QString held = dir.filePath(QStringLiteral("held.dat"));
    Db::Options exclusive = create();
    exclusive.exclusive = true;
    // Has to stay open through the loop below, because the held_exclusively case depends on its
    // lock.
    auto holder = openOrDie(held, exclusive);
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->exec(QStringLiteral("CREATE TABLE T (a)")));  // the holder itself works

    Db::Options quick;
    // Keeps the held file case short: the open gives up after 50 ms of waiting for the lock.
    quick.busyTimeoutMs = 50;
    // The path alone does not decide the number. A missing file in an existing folder is
    // FileNotFound, a missing folder is InvalidPath even in Create mode, and so is a folder given
    // as the file.
    struct Case {
        const char* name;
        QString path;
        Db::Options options;
        int want;
    } cases[] = {
        {"missing_file", dir.filePath(QStringLiteral("none.AIS")), quick, DbErrc::FileNotFound},
        {"missing_file_read_only", dir.filePath(QStringLiteral("none.AIS")), {Db::Mode::ReadOnly, false, 50},
         DbErrc::FileNotFound},
        {"missing_folder", dir.filePath(QStringLiteral("no/such/x.AIS")), create(50), DbErrc::InvalidPath},
        {"folder_as_file", dir.path(), quick, DbErrc::InvalidPath},
        {"not_a_database", garbage, quick, DbErrc::CannotOpen},
        {"held_exclusively", held, quick, DbErrc::OpenedExclusively},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, an error left by the previous case could pass for this one's.
        ClearCurrentError();
        const auto db = Db::open(c.path, c.options);
        ASSERT_FALSE(db);
        EXPECT_EQ(db.error().code, c.want) << db.error().text.toStdString();
        EXPECT_EQ(CurrentError().code, c.want);
        EXPECT_FALSE(CurrentError().text.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.AIS"))));  // not created by the attempt

    holder.reset();
    EXPECT_TRUE(Db::open(held, quick));  // released with the connection
}

// Checks the settings of a new connection by their effect: journal mode, lock wait, enforced
// foreign keys and, after reopening, a read-only mode that refuses writes.
TEST(SqlErrors, OpenSetsUpTheConnection) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.AIS"));
    auto db = openOrDie(path, create());
    ASSERT_TRUE(db);
    EXPECT_EQ(db->path(), path);
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA journal_mode"))->toText(), QStringLiteral("delete"));
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA busy_timeout"))->toInt(), 5000);
    // The text after the last semicolon is only a comment, which must not be taken for a failing
    // statement.
    ASSERT_TRUE(db->execScript(QStringLiteral(
        "CREATE TABLE P (id INTEGER PRIMARY KEY);"
        "CREATE TABLE C (id INTEGER, pid INTEGER REFERENCES P(id) ON DELETE CASCADE);"
        "INSERT INTO P VALUES (1); INSERT INTO C VALUES (10, 1); -- trailing comment")));
    // P holds only id 1, so a row pointing to 2 has no parent. SQLite checks this only when
    // foreign keys are switched on for the connection.
    const auto orphan = db->exec(QStringLiteral("INSERT INTO C VALUES (11, ?)"), {2});
    ASSERT_FALSE(orphan);  // foreign keys are enforced
    EXPECT_EQ(orphan.error().code, DbErrc::OtherBase + SQLITE_CONSTRAINT_FOREIGNKEY);
    ASSERT_TRUE(db->exec(QStringLiteral("DELETE FROM P")));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM C"))->toInt(), 0);  // cascaded
    // Closes the writing connection before the same file is opened read-only.
    db.reset();

    Db::Options readOnly;
    readOnly.mode = Db::Mode::ReadOnly;
    auto ro = openOrDie(path, readOnly);
    ASSERT_TRUE(ro);
    // The row itself would be acceptable, so the refusal comes from the mode of the connection.
    const auto write = ro->exec(QStringLiteral("INSERT INTO P VALUES (3)"));
    ASSERT_FALSE(write);
    EXPECT_EQ(write.error().code, DbErrc::PermissionDenied);
}

// Follows failures of running, preparing and scripted statements into both the returned error and
// CurrentError.
TEST(SqlErrors, StatementFailuresSetTheCurrentError) {
    auto db = Db::openMemory();
    ASSERT_TRUE(db);
    Db& d = **db;
    ASSERT_TRUE(d.execScript(QStringLiteral("CREATE TABLE A (id INTEGER PRIMARY KEY, code TEXT);"
                                            "CREATE UNIQUE INDEX A_code ON A (code);")));
    ASSERT_TRUE(d.exec(QStringLiteral("INSERT INTO A VALUES (1, ?)"), {"1001"}));

    ClearCurrentError();
    // Id 2 is free, so the clash can only come from the unique index on code.
    const auto dup = d.exec(QStringLiteral("INSERT INTO A VALUES (2, ?)"), {"1001"});
    ASSERT_FALSE(dup);
    EXPECT_EQ(dup.error().code, DbErrc::DuplicateKey);
    EXPECT_EQ(CurrentError().code, DbErrc::DuplicateKey);
    EXPECT_TRUE(CurrentError().text.contains(QStringLiteral("UNIQUE constraint failed"))) << CurrentError().text.toStdString();
    // The text quotes the statement as written, with its placeholder, which is how it can name the
    // SQL without showing the bound value.
    EXPECT_TRUE(CurrentError().text.contains(QStringLiteral("INSERT INTO A")));
    EXPECT_FALSE(CurrentError().text.contains(QStringLiteral("1001")));  // values never reach the text

    // Here the id clashes and the code is new: a primary key clash gets the same number as a
    // unique index.
    EXPECT_EQ(d.exec(QStringLiteral("INSERT INTO A VALUES (1, 'x')")).error().code, DbErrc::DuplicateKey);

    const auto syntax = d.prepare(QStringLiteral("SELEC 1"));
    ASSERT_FALSE(syntax);
    EXPECT_EQ(syntax.error().code, DbErrc::OtherBase + SQLITE_ERROR);
    EXPECT_EQ(CurrentError().code, DbErrc::OtherBase + SQLITE_ERROR);
    // Text with no statement in it is an error, not an empty query.
    EXPECT_FALSE(d.prepare(QStringLiteral("  ")));
    // The script does not run as one transaction, so table B remains although the insert after it
    // fails.
    EXPECT_FALSE(d.execScript(QStringLiteral("CREATE TABLE B (x); INSERT INTO Nowhere VALUES (1)")));
    EXPECT_TRUE(d.tableExists(QStringLiteral("B")));  // a script stops at its failing statement
}

// Pins down how injected failures are counted, since other tests use them to fail at a chosen
// step.
TEST(SqlErrors, FailureInjectionCountsSteps) {
    auto db = Db::openMemory();
    ASSERT_TRUE(db);
    Db& d = **db;
    ASSERT_TRUE(d.exec(QStringLiteral("CREATE TABLE T (a)")));
    // The counter is static, shared by all connections in the process, so only the difference
    // means anything.
    const std::uint64_t before = Db::successfulSteps();
    // The 2 lets one step pass and fails the one after it.
    d.injectFailure(SQLITE_IOERR_WRITE, 2);
    EXPECT_TRUE(d.exec(QStringLiteral("INSERT INTO T VALUES (1)")));
    const auto second = d.exec(QStringLiteral("INSERT INTO T VALUES (2)"));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, DbErrc::OtherBase + SQLITE_IOERR_WRITE);
    EXPECT_EQ(CurrentError().code, DbErrc::OtherBase + SQLITE_IOERR_WRITE);
    EXPECT_TRUE(d.exec(QStringLiteral("INSERT INTO T VALUES (3)")));  // fires once
    // The first and third inserts count; the injected failure does not.
    EXPECT_EQ(Db::successfulSteps() - before, 2u);

    d.injectFailure(SQLITE_BUSY, 1);
    // A code of 0 cancels the failure still waiting, so the next insert succeeds.
    d.injectFailure(0);
    EXPECT_TRUE(d.exec(QStringLiteral("INSERT INTO T VALUES (4)")));
    // Row 2 is absent: the injected failure stopped that insert before it wrote anything.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT group_concat(a) FROM T"))->toText(), QStringLiteral("1,3,4"));
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

// A window that keeps a prepared query while its account set is closed must
// not stop the file from closing (or bring the program down).
TEST(SqlQueryLifetime, AQueryKeptPastItsDatabaseFailsCleanly) {
    auto db = Db::openMemory();
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE((*db)->exec(QStringLiteral("CREATE TABLE T (a INTEGER)")).ok());
    auto q = (*db)->prepare(QStringLiteral("SELECT a FROM T"));
    ASSERT_TRUE(q.ok());
    Query moved = std::move(*q);  // the registration follows the object
    db->reset();                  // closes the database with the query alive
    // The query now answers with an error and reports no columns, although its SELECT had one.
    EXPECT_FALSE(moved.next().ok());
    EXPECT_EQ(moved.columnCount(), 0);
}

}  // namespace
}  // namespace qb
