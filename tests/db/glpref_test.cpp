/*
 * Checks the settings in the one row of GLPref, which callers address by number. PrefFields maps
 * each index to a column, a kind, access bits and sometimes the function id to log. GetPref and
 * SetPref use the current account set, while GetPrefOfDatabase reads from the Db it is given. A
 * write first checks that the value fits, then adds a log row for a logged field, then saves; a
 * failure on the way shows one message and returns false.
 */
#include "db/glpref.h"

#include "db/current_db.h"
#include "db/oplog.h"
#include "tests/db/core_fixture.h"

#include <gtest/gtest.h>
#include <ostream>
#include <set>

namespace qb::db {
namespace {

using qb::test::CoreDbTest;
using qb::test::Exec;
using qb::test::RowCount;
using qb::test::Scalar;

// Both ends are included, so range(69, 75) holds seven indexes.
std::set<int> range(int from, int to) {
    std::set<int> s;
    for (int i = from; i <= to; ++i) s.insert(i);
    return s;
}

// Joins the pieces into one set, so that sets with gaps can be written as ranges and single
// numbers.
std::set<int> unite(std::initializer_list<std::set<int>> parts) {
    std::set<int> s;
    for (const auto& p : parts) s.insert(p.begin(), p.end());
    return s;
}

// The index sets are stated independently of the map's rows, so a row with a
// wrong access bit or a missing or extra index shows here.
TEST(PrefMap, IndexSetsOfEachAccess) {
    std::set<int> known, writable, otherDb;
    for (const PrefField& f : PrefFields()) {
        known.insert(f.index);
        if (f.access & PrefAccess::Write) writable.insert(f.index);
        if (f.access & PrefAccess::OtherDb) otherDb.insert(f.index);
    }
    // The gaps are indexes without a column: 68, 76 to 91, 93 to 95, 99 and 100. A new field has
    // to be added here as well as to the map.
    EXPECT_EQ(known, unite({range(0, 67), range(69, 75), {92}, range(96, 98), range(101, 105)}));
    // Four known indexes are missing from this set: 62, 63, 69 and 98. SetPref accepts them and
    // changes nothing.
    EXPECT_EQ(writable, unite({range(0, 61), range(64, 67), range(70, 75), {92, 96, 97}, range(101, 105)}));
    // Against the known set this lacks 61 and all indexes above 67, which GetPrefOfDatabase
    // therefore answers with an empty value.
    EXPECT_EQ(otherDb, unite({range(0, 60), range(62, 67)}));

    // Index and function id are joined into one text, such as "31=D001001", so an id attached to
    // the wrong field fails as surely as a missing one.
    std::set<QString> logged;
    for (const PrefField& f : PrefFields())
        if (f.logFunctionId) logged.insert(QString::number(f.index) + u'=' + QLatin1String(f.logFunctionId));
    EXPECT_EQ(logged, (std::set<QString>{"31=D001001", "32=D001005", "46=D001009", "49=D001014", "50=D001015"}));
}

// Every mapped column is a column of the GLPref the module creates, declared
// with the type its kind reads back as.
TEST_F(CoreDbTest, EveryMappedColumnExistsWithTheTypeOfItsKind) {
    for (const PrefField& f : PrefFields()) {
        SCOPED_TRACE(f.column);
        const auto info = db().columnInfo(QStringLiteral("GLPref"), QString::fromLatin1(f.column));
        ASSERT_TRUE(info.has_value());
        const char* want = "";
        switch (f.kind) {
        case ColumnKind::Integer: want = "INTEGER"; break;
        case ColumnKind::Text: want = "TEXT"; break;
        case ColumnKind::YesNo: want = "YESNO"; break;
        case ColumnKind::Double: want = "DOUBLE"; break;
        case ColumnKind::Date: want = "DATE"; break;
        // No column has this type, so a field of a kind not listed above fails until the kind is
        // given its column type here.
        default: want = "?"; break;
        }
        EXPECT_EQ(info->baseType, QLatin1String(want));
    }
}

// The expected values come from the fixture's row. Index 31 has its column but no value in it and
// so reads null; an index or column that isn't there reads empty, as tested further down.
TEST_F(CoreDbTest, GetPrefReadsEachKindAsItsValueType) {
    EXPECT_EQ(GetPref(0), Value(1280));
    EXPECT_EQ(GetPref(2), Value("测试公司"));
    EXPECT_EQ(GetPref(6), Value(3));
    EXPECT_EQ(GetPref(13), Value(4));  // fAcLen1: level n is 12 + n
    EXPECT_EQ(GetPref(19), Value("RMB"));
    EXPECT_EQ(GetPref(37), Value(true));
    EXPECT_EQ(GetPref(46), Value(QDate(2024, 1, 1)));
    EXPECT_EQ(GetPref(58), Value(17.0));
    EXPECT_TRUE(GetPref(31).isNull());  // no exchange account set
}

// Each read goes to the table: a change made behind GetPref's back (another
// workstation) is seen at once.
TEST_F(CoreDbTest, GetPrefSeesAChangeMadeElsewhere) {
    EXPECT_EQ(GetPref(6), Value(3));
    Exec(db(), "UPDATE GLPref SET FCurrPeriod = 4");
    EXPECT_EQ(GetPref(6), Value(4));
}

// A value put straight into a column and what GetPref makes of it. The index and the column must
// name the same field of the map.
struct SpecialReadCase {
    const char* name;
    int index;
    const char* column;
    Value stored;
    Value want;
};
std::ostream& operator<<(std::ostream& os, const SpecialReadCase& c) { return os << c.name; }

class GetPrefSpecial : public CoreDbTest, public testing::WithParamInterface<SpecialReadCase> {};

TEST_P(GetPrefSpecial, ReadsAsGiven) {
    const SpecialReadCase& c = GetParam();
    // Plain SQL goes round SetPref, which would ignore index 69. The column name is put into the
    // text because a placeholder can stand for a value but not for a name; the value itself is
    // bound.
    Exec(db(), QStringLiteral("UPDATE GLPref SET %1 = ?").arg(c.column), {c.stored});
    EXPECT_EQ(GetPref(c.index), c.want);
}

// Four fields replace a missing value: 73 gives one space for null, empty or blank text, 69 gives
// true for null or blank, 102 gives false and 105 gives 0. Stored values such as "1603" or 0 come
// through unchanged, and index 31 shows that an ordinary field keeps its null.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetPrefSpecial,
    testing::Values(SpecialReadCase{"devalue_empty_is_one_space", 73, "FDevalueAc", "", " "},
                    SpecialReadCase{"devalue_null_is_one_space", 73, "FDevalueAc", Value::null(), " "},
                    SpecialReadCase{"devalue_blank_is_one_space", 73, "FDevalueAc", "   ", " "},
                    SpecialReadCase{"devalue_code_kept", 73, "FDevalueAc", "1603", "1603"},
                    SpecialReadCase{"need_decimal_null_is_true", 69, "FVchNeedDecimal", Value::null(), true},
                    SpecialReadCase{"need_decimal_blank_is_true", 69, "FVchNeedDecimal", " ", true},
                    SpecialReadCase{"need_decimal_false_kept", 69, "FVchNeedDecimal", 0, false},
                    SpecialReadCase{"type_gh_null_is_false", 102, "FIsTypeGH", Value::null(), false},
                    SpecialReadCase{"co_type_null_is_zero", 105, "FCoType", Value::null(), 0},
                    SpecialReadCase{"co_type_kept", 105, "FCoType", 6, 6},
                    SpecialReadCase{"other_null_stays_null", 31, "FExchAc", Value::null(), Value::null()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreDbTest, GetPrefIsEmptyWhereThereIsNothingToRead) {
    // 68, 99 and 100 are gaps between mapped indexes; 200 and -1 lie outside the map altogether.
    for (int index : {68, 99, 100, 200, -1}) EXPECT_TRUE(GetPref(index).isEmpty()) << index;

    // An old file before its upgrade lacks the newer columns.
    ASSERT_TRUE(db().dropColumn("GLPref", "FCTVch").ok());
    EXPECT_TRUE(GetPref(72).isEmpty());

    // With the row gone an ordinary field is empty, while 73 still gets its replacement, so that
    // rule can't depend on finding a row.
    Exec(db(), "DELETE FROM GLPref");
    EXPECT_TRUE(GetPref(5).isEmpty());
    EXPECT_EQ(GetPref(73), Value(" "));  // still no code pattern that matches an account

    SetCurrentDb(nullptr);
    EXPECT_TRUE(GetPref(5).isEmpty());
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(CoreDbTest, ColumnNamesMatchWithoutRegardToCase) {
    // A file whose columns are spelt otherwise than the map.
    Exec(db(), "DROP TABLE GLPref");
    // Two columns are enough, since a read or write needs just the column of its own index. Index
    // 13 finds FACLEN1 although the map spells it fAcLen1.
    Exec(db(), "CREATE TABLE GLPref (FACLEN1 INTEGER, fcurryear INTEGER)");
    Exec(db(), "INSERT INTO GLPref VALUES (3, 2025)");
    EXPECT_EQ(GetPref(13), Value(3));
    EXPECT_EQ(GetPref(5), Value(2025));
    EXPECT_TRUE(SetPref(13, 5));
    EXPECT_EQ(GetPref(13), Value(5));
}

TEST_F(CoreDbTest, GetPrefOfDatabaseReadsAnotherSetWithoutSpecialReadings) {
    auto other = qb::test::MakeCoreAccountSet();
    // FDevalueAc and FVchNeedDecimal are set to null because GetPref would turn them into a space
    // and true. Read from another set, 73 and 69 have to stay empty instead.
    Exec(*other, "UPDATE GLPref SET FCurrYear = 2030, FDBName = 'X', FDevalueAc = NULL, FVchNeedDecimal = NULL");
    EXPECT_EQ(GetPrefOfDatabase(*other, 5), Value(2030));
    EXPECT_EQ(GetPrefOfDatabase(*other, 62), Value("X"));
    EXPECT_EQ(GetPrefOfDatabase(*other, 46), Value(QDate(2024, 1, 1)));
    EXPECT_EQ(GetPref(5), Value(2024));  // the current set is another file
    // Unknown to it: 61, 68 and everything above 67.
    for (int index : {61, 68, 69, 73, 105, 200}) EXPECT_TRUE(GetPrefOfDatabase(*other, index).isEmpty()) << index;
}

// A value given to SetPref and what GetPref then returns. The two differ where the column's kind
// converts: the text "7" becomes the number 7, and -1 becomes true.
struct WriteCase {
    const char* name;
    int index;
    Value value;
    Value readBack;
};
std::ostream& operator<<(std::ostream& os, const WriteCase& c) { return os << c.name; }

class SetPrefWrites : public CoreDbTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(SetPrefWrites, StoresTheValueInTheColumnsKind) {
    const WriteCase& c = GetParam();
    EXPECT_TRUE(SetPref(c.index, c.value));
    // This read applies the special readings too, which is why empty text written to index 73 is
    // expected back as one space.
    EXPECT_EQ(GetPref(c.index), c.readBack);
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(qb::test::IntegrityProblems(db()), QString());
}

// The width counts characters, not bytes: 100 Chinese characters fit, and the refusal cases below
// try 101.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetPrefWrites,
    testing::Values(WriteCase{"text", 2, "新公司", "新公司"},
                    WriteCase{"text_at_full_width", 2, QString(100, u'字'), QString(100, u'字')},
                    WriteCase{"integer", 6, 12, 12},
                    WriteCase{"integer_from_numeric_text", 6, "7", 7},
                    WriteCase{"yes_no", 37, false, false},
                    WriteCase{"yes_no_from_number", 41, -1, true},
                    WriteCase{"date", 65, QDate(2024, 2, 29), QDate(2024, 2, 29)},
                    WriteCase{"date_from_iso_text", 46, "2003-03-01", QDate(2003, 3, 1)},
                    WriteCase{"double", 58, 13.5, 13.5},
                    WriteCase{"null_clears", 8, Value::null(), Value::null()},
                    WriteCase{"blank_impairment_reads_as_space", 73, "", " "}),
    [](const auto& info) { return std::string(info.param.name); });

// The first four indexes are known but not writable, the last two have no column. Both sorts
// return true without a message or a log row, so true from SetPref doesn't prove that something
// was stored.
TEST_F(CoreDbTest, SetPrefLeavesFieldsItDoesNotWriteAndReportsSuccess) {
    for (int index : {62, 63, 69, 98, 68, 200}) {
        EXPECT_TRUE(SetPref(index, 99)) << index;
    }
    EXPECT_EQ(GetPref(62), Value("标准版"));
    EXPECT_EQ(GetPref(63), Value(123));
    EXPECT_EQ(GetPref(69), Value(true));
    EXPECT_EQ(GetPref(98), Value(1));
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(RowCount(db(), "GLLog"), 0);
}

TEST_F(CoreDbTest, SetPrefLogsTheFiveLoggedFields) {
    struct Logged {
        int index;
        Value value;
        const char* functionId;
    };
    const Logged cases[] = {{31, "6603", "D001001"},
                            {32, "6901", "D001005"},
                            {46, QDate(2024, 3, 1), "D001009"},
                            {49, true, "D001014"},
                            {50, "C01", "D001015"}};
    for (const Logged& c : cases) {
        SCOPED_TRACE(c.functionId);
        // Emptied before each write, so the single row counted afterwards belongs to this field
        // and the two Scalar reads can't pick up an older one.
        Exec(db(), "DELETE FROM GLLog");
        EXPECT_TRUE(SetPref(c.index, c.value));
        EXPECT_EQ(RowCount(db(), "GLLog"), 1);
        EXPECT_EQ(Scalar(db(), "SELECT FFunctionID FROM GLLog"), Value(c.functionId));
        EXPECT_EQ(Scalar(db(), "SELECT FStatement FROM GLLog"), Value(3));
    }
    Exec(db(), "DELETE FROM GLLog");
    // Index 30 is writable but carries no function id, so the save succeeds and the log stays
    // empty.
    EXPECT_TRUE(SetPref(30, "4103"));
    EXPECT_EQ(RowCount(db(), "GLLog"), 0);
}

// The log row is written before the row is saved and stays when the save
// is refused.
TEST_F(CoreDbTest, RefusedSaveReportsTheErrorAndKeepsTheLogRow) {
    // "6603" fits its column, so the write passes the value check and fails at the UPDATE, which
    // this trigger aborts. The trigger doesn't touch GLLog; saving and logging in one transaction
    // would take the log row back and fail the last check.
    Exec(db(), "CREATE TRIGGER refuse BEFORE UPDATE ON GLPref BEGIN SELECT RAISE(ABORT, 'locked'); END");
    EXPECT_FALSE(SetPref(31, "6603"));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kSetPrefErrorText));
    EXPECT_TRUE(GetPref(31).isNull());
    EXPECT_EQ(Scalar(db(), "SELECT FFunctionID FROM GLLog"), Value("D001001"));
}

// A value that must be turned down before the log or the table is touched.
struct RefusedCase {
    const char* name;
    int index;
    Value value;
};
std::ostream& operator<<(std::ostream& os, const RefusedCase& c) { return os << c.name; }

class SetPrefRefuses : public CoreDbTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(SetPrefRefuses, AValueTheColumnCannotHold) {
    const RefusedCase& c = GetParam();
    // Kept for comparison because the fields start out differently: 31 is null, while 46 holds a
    // date.
    const Value before = GetPref(c.index);
    EXPECT_FALSE(SetPref(c.index, c.value));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kSetPrefErrorText));
    EXPECT_EQ(GetPref(c.index), before);
    EXPECT_EQ(RowCount(db(), "GLLog"), 0);  // refused before anything was logged
}

// Indexes 31 and 46 are logged fields, so with them the empty log shows that the value check comes
// first. The others would log nothing in any case.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetPrefRefuses,
    testing::Values(RefusedCase{"text_longer_than_column", 2, QString(101, u'字')},
                    RefusedCase{"account_code_too_long", 31, "1234567890123456"},
                    RefusedCase{"word_for_a_number", 5, "abc"},
                    RefusedCase{"word_for_a_date", 46, "someday"},
                    RefusedCase{"word_for_yes_no", 37, "maybe"}),
    [](const auto& info) { return std::string(info.param.name); });

// Removes the column, then the row, then the current set, and each makes the write fail with its
// own message. The four boxes match the four calls, so no failure is silent or reported twice.
TEST_F(CoreDbTest, SetPrefWithoutAWritableRowReportsTheError) {
    ASSERT_TRUE(db().dropColumn("GLPref", "FCTVch").ok());
    EXPECT_FALSE(SetPref(72, true));  // the column an old file lacks

    Exec(db(), "DELETE FROM GLPref");
    EXPECT_FALSE(SetPref(5, 2025));
    EXPECT_FALSE(SetPref(62, "X"));  // even an ignored field needs the row

    SetCurrentDb(nullptr);
    EXPECT_FALSE(SetPref(5, 2025));

    ASSERT_EQ(ui.boxes().size(), 4u);
    for (const auto& box : ui.boxes()) EXPECT_EQ(box.prompt, QString::fromUtf8(kSetPrefErrorText));
}

// The reminder reads the Db it is passed. An account code in FDevalueAc keeps it quiet; two spaces
// count as no account, in line with the blank reading of index 73.
TEST_F(CoreDbTest, ImpairmentReminderOnlyWithoutAnAccount) {
    RemindImpairmentAccount(db());
    EXPECT_TRUE(ui.boxes().empty());
    Exec(db(), "UPDATE GLPref SET FDevalueAc = '  '");
    RemindImpairmentAccount(db());
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().title, "信息提示");
    EXPECT_TRUE(ui.lastBox().prompt.startsWith("升级后您需要增加一个固定资产减值准备科目"));
}

}  // namespace
}  // namespace qb::db
