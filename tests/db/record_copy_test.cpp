/*
 * Checks copying rows from a stepped query into a table by column name, and making an index only
 * where it is absent. The parameterised cases build a one-column Src and Dst in a fresh in-memory
 * database, copy one row and compare the value that arrives. The fixture cases copy several rows
 * and look at where the copy starts, which rows are refused and which columns fall back to their
 * defaults. In both groups the test steps the source query itself, because the copy begins with
 * the row the query stands on.
 */
#include "db/record_copy.h"

#include "platform/current_error.h"
#include "tests/db/core_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::db {
namespace {

using qb::test::Exec;
using qb::test::Scalar;

// Uses EXPECT because ASSERT needs a void function. A failed open therefore comes back as a null
// pointer, and callers must ASSERT the result before using it.
std::unique_ptr<Db> Memory() {
    auto opened = Db::openMemory();
    EXPECT_TRUE(opened.ok());
    return opened ? std::move(*opened) : nullptr;
}

// One source value of a declared type copied into one target column.
struct CopyCase {
    // Becomes the suffix of the generated test name, so it must be unique in the list and hold
    // only letters, digits and underscores.
    const char* name;
    const char* sourceType;
    Value source;
    const char* targetType;
    Value want;  // Null: the column stayed unset (no default)
};

class CopyValue : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyValue, ConvertsToTheTargetType) {
    const CopyCase& c = GetParam();
    auto db = Memory();
    ASSERT_TRUE(db);
    Exec(*db, QStringLiteral("CREATE TABLE Src (V %1)").arg(c.sourceType));
    // The source column is V and the target v, so each case also depends on names matching without
    // case.
    Exec(*db, QStringLiteral("CREATE TABLE Dst (v %1)").arg(c.targetType));
    Exec(*db, "INSERT INTO Src (V) VALUES (?)", {c.source});
    auto q = db->prepare("SELECT V FROM Src");
    ASSERT_TRUE(q.ok());
    ASSERT_TRUE(q->next().valueOr(false));
    // The count is 1 even where the wanted value is null: a value that does not convert leaves its
    // column unset, but the row is still added.
    EXPECT_EQ(CopyRecordFields(*db, "Dst", *q), 1);
    const Value got = Scalar(*db, "SELECT v FROM Dst");
    EXPECT_TRUE(got == c.want) << "got " << got.toText().toStdString() << " type " << int(got.type());
}

const QString k300 = QString(300, QLatin1Char('x'));

// Numbers out of range stop at the nearest limit instead of wrapping: 70000 becomes 32767 in a
// SMALLINT, and 200 becomes 127 in a BYTE, which is signed here. Halves go to the even neighbour,
// so 2.5 gives 2. Text gives its leading number, "-1.5e" being -1.5, or 0 without one. The MONEY
// limit, 922337203685477, is 2^63 - 1 divided by 10000 without its fraction. Dates and blobs do
// not convert from or to text, even when the text reads as a date.
INSTANTIATE_TEST_SUITE_P(
    Saturation, CopyValue,
    testing::Values(
        CopyCase{"int16_over", "INTEGER", Value(70000), "SMALLINT", Value(32767)},
        CopyCase{"int16_under", "INTEGER", Value(-70000), "SMALLINT", Value(-32768)},
        CopyCase{"int16_fraction_to_even", "DOUBLE", Value(2.5), "SMALLINT", Value(2)},
        CopyCase{"byte_over", "INTEGER", Value(200), "BYTE", Value(127)},
        CopyCase{"byte_under", "INTEGER", Value(-300), "TINYINT", Value(-128)},
        CopyCase{"int32_over", "INTEGER", Value(std::int64_t(3000000000)), "INTEGER", Value(2147483647)},
        CopyCase{"int_from_leading_number", "TEXT(10)", Value("12abc"), "INTEGER", Value(12)},
        CopyCase{"int_from_no_number", "TEXT(10)", Value("abc"), "INTEGER", Value(0)},
        CopyCase{"double_from_text", "TEXT(10)", Value("-1.5e"), "DOUBLE", Value(-1.5)},
        CopyCase{"single_over", "DOUBLE", Value(1e39), "FLOAT", Value(double(float(3.402823e38)))},
        CopyCase{"currency_over", "DOUBLE", Value(1e20), "MONEY", Value(Money::units(922337203685477))},
        CopyCase{"currency_from_money", "MONEY", Value(Money::units(5)), "MONEY", Value(Money::units(5))},
        CopyCase{"currency_from_round_double", "DOUBLE", Value(100000.0), "MONEY", Value(Money::units(100000))},
        CopyCase{"currency_from_round_negative", "DOUBLE", Value(-3e7), "MONEY", Value(Money::units(-30000000))},
        CopyCase{"text_cut", "LONGTEXT", Value(k300), "TEXT(50)", Value(k300.left(50))},
        CopyCase{"text_from_number", "INTEGER", Value(123456), "TEXT(4)", Value("1234")},
        CopyCase{"memo_from_text", "TEXT(300)", Value(k300), "LONGTEXT", Value(k300)},
        CopyCase{"date_from_date", "DATE", Value(QDate(2024, 2, 29)), "DATE", Value(QDate(2024, 2, 29))},
        CopyCase{"date_from_text", "TEXT(10)", Value("2024-02-29"), "DATE", Value::null()},
        CopyCase{"blob_from_blob", "BLOB", Value(QByteArray("\x01\x02", 2)), "BLOB", Value(QByteArray("\x01\x02", 2))},
        CopyCase{"blob_from_text", "TEXT(10)", Value("ab"), "BLOB", Value::null()},
        CopyCase{"text_from_blob", "BLOB", Value(QByteArray("ab")), "TEXT(10)", Value::null()},
        CopyCase{"yes_no", "INTEGER", Value(5), "YESNO", Value(true)},
        CopyCase{"null_stays_null", "INTEGER", Value::null(), "SMALLINT", Value::null()}),
    [](const auto& info) { return std::string(info.param.name); });

class RecordCopy : public testing::Test {
protected:
    void SetUp() override {
        db = Memory();
        ASSERT_TRUE(db);
        Exec(*db, "CREATE TABLE Src (fobjid TEXT(20), FName TEXT(40), FExtra INTEGER)");
        for (int i = 1; i <= 5; ++i)
            Exec(*db, "INSERT INTO Src VALUES (?, ?, ?)",
                 {Value(QStringLiteral("E%1").arg(i)), Value(QStringLiteral("n%1").arg(i)), Value(i)});
        // FExtra has no target here, and FKept and FNeeded have no source, so only two columns
        // match. The primary key is what lets a later test have a row refused.
        Exec(*db, "CREATE TABLE Dst (FObjID TEXT(20) PRIMARY KEY, FNAME TEXT(2), "
                  "FKept INTEGER DEFAULT 7, FNeeded TEXT(5) NOT NULL DEFAULT 'd')");
    }
    QStringList rows() {
        QStringList out;
        // In SQL a null operand makes the whole joined text null, so this works only while all
        // four columns are filled. The loop below also ends on a read error, which then shows as
        // missing rows.
        auto q = db->prepare("SELECT FObjID || '/' || FNAME || '/' || FKept || '/' || FNeeded FROM Dst ORDER BY FObjID");
        while (q && q->next().valueOr(false)) out << q->getText(0);
        return out;
    }
    std::unique_ptr<Db> db;
};

TEST_F(RecordCopy, CopiesFromTheSourcesCurrentRowMatchingNamesWithoutCase) {
    auto q = db->prepare("SELECT * FROM Src ORDER BY fobjid");
    ASSERT_TRUE(q.ok());
    // Three steps leave the query on E3. The copy takes that row and the ones after it without
    // rewinding, hence 3 rows and no E1 or E2.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(q->next().valueOr(false));
    EXPECT_EQ(CopyRecordFields(*db, "Dst", *q), 3);
    // FKept has no source column and keeps its default.
    EXPECT_EQ(rows(), (QStringList{"E3/n3/7/d", "E4/n4/7/d", "E5/n5/7/d"}));
}

TEST_F(RecordCopy, SourceAtItsEndOrNotStartedCopiesNothing) {
    auto empty = db->prepare("SELECT * FROM Src WHERE 0");
    ASSERT_TRUE(empty.ok());
    // The fallback is true so that a failed step fails the test too; only a clean end of rows
    // passes.
    EXPECT_FALSE(empty->next().valueOr(true));
    EXPECT_EQ(CopyRecordFields(*db, "Dst", *empty), 0);
    auto unstarted = db->prepare("SELECT * FROM Src");
    ASSERT_TRUE(unstarted.ok());
    // Src has five rows, yet nothing is copied: the copy does not take the first step itself.
    EXPECT_EQ(CopyRecordFields(*db, "Dst", *unstarted), 0);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(RecordCopy, RefusedRowsAreSkippedAndNullsLeaveNotNullColumnsAtTheirDefault) {
    ClearCurrentError();
    Exec(*db, "INSERT INTO Dst (FObjID, FNAME) VALUES ('E2', 'zz')");
    Exec(*db, "ALTER TABLE Src ADD COLUMN FNeeded TEXT(5)");
    // Only E1 gets a null. Written as it is, it would break NOT NULL in Dst, so the column must be
    // left out for the default 'd' to apply.
    Exec(*db, "UPDATE Src SET FNeeded = CASE WHEN FExtra = 1 THEN NULL ELSE 'v' END");
    auto q = db->prepare("SELECT * FROM Src ORDER BY fobjid");
    ASSERT_TRUE(q.ok());
    ASSERT_TRUE(q->next().valueOr(false));
    EXPECT_EQ(CopyRecordFields(*db, "Dst", *q), 4);  // E2 exists already
    EXPECT_EQ(rows(), (QStringList{"E1/n1/7/d", "E2/zz/7/d", "E3/n3/7/v", "E4/n4/7/v", "E5/n5/7/v"}));
    // The row refused for its duplicate key must not show up as the current error after the copy.
    EXPECT_EQ(CurrentError().code, 0);
}

TEST(EnsureIndexTest, CreatesOnlyWhereTheTableExistsAndLacksTheIndex) {
    ClearCurrentError();
    auto db = Memory();
    ASSERT_TRUE(db);
    const QString ddl = QStringLiteral("CREATE INDEX PK_Bal ON TmpBal (FAcctID)");
    EXPECT_FALSE(EnsureIndex(*db, "TmpBal", "PK_Bal", ddl));  // no table
    Exec(*db, "CREATE TABLE TmpBal (FAcctID TEXT(15), FAmt MONEY)");
    // The table name is matched without case, unlike the index name tried further down.
    EXPECT_TRUE(EnsureIndex(*db, "tmpbal", "PK_Bal", ddl));
    EXPECT_FALSE(EnsureIndex(*db, "TmpBal", "PK_Bal", ddl));
    EXPECT_TRUE(db->indexExists("TmpBal", "PK_Bal"));
    // Another spelling of the name is not the index, but the engine refuses it.
    EXPECT_FALSE(EnsureIndex(*db, "TmpBal", "pk_bal", "CREATE INDEX pk_bal ON TmpBal (FAmt)"));
    // A statement the engine rejects gives false, the same answer as an index that is already
    // there, and leaves the current error at 0.
    EXPECT_FALSE(EnsureIndex(*db, "TmpBal", "Other", "CREATE INDEX Other ON TmpBal (NoSuchColumn)"));
    EXPECT_EQ(CurrentError().code, 0);
}

}  // namespace
}  // namespace qb::db
