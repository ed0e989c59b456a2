/*
 * Exercises the database utilities against real SQLite tables: name lookups, scratch keys,
 * relations, column widening, item paths, access pruning and emptying a set. SQLite cannot add or
 * drop a foreign key on an existing table, so the relation tests mostly check what a table rebuild
 * must carry over: rows, indexes, views, the autoincrement counter and the rows of tables that
 * refer to it. Fixtures build their tables in constructors on top of CoreDbTest, so each test
 * starts from the same fresh set. Refused operations are expected to return false and leave schema
 * and data as they were.
 */
#include "db/db_utils.h"

#include "db/table_rebuild.h"
#include "platform/current_error.h"
#include "tests/db/core_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <ostream>

namespace qb::db {
namespace {

using qb::test::CoreDbTest;
using qb::test::Exec;
using qb::test::IntegrityProblems;
using qb::test::RowCount;
using qb::test::Scalar;

TEST_F(CoreDbTest, ExistenceTestsIgnoreLetterCase) {
    EXPECT_TRUE(TableExists(db(), "glpref"));
    EXPECT_FALSE(TableExists(db(), ""));
    EXPECT_FALSE(TableExists(db(), "GLNoSuchTable"));
    EXPECT_TRUE(TableHasField(db(), "GLPREF", "faclen1"));
    EXPECT_FALSE(TableHasField(db(), "GLPref", "FNoSuchColumn"));
    EXPECT_FALSE(TableHasField(db(), "GLNoSuchTable", "FCompany"));

    // The index and the view are made here because the later checks need one name for each
    // catalogue.
    Exec(db(), "CREATE INDEX IX_LogUser ON GLLog (FUser)");
    Exec(db(), "CREATE VIEW PADataEmp AS SELECT FUser FROM GLLog");
    EXPECT_TRUE(CollectionHasName(db(), Catalogue::Tables, "GLOPTIONS"));
    EXPECT_TRUE(CollectionHasName(db(), Catalogue::Fields, "optionname", "GLOptions"));
    EXPECT_TRUE(CollectionHasName(db(), Catalogue::Indexes, "ix_loguser", "GLLog"));
    // The index belongs to GLLog, so asking under GLOptions fails, while the next check names no
    // table and searches them all.
    EXPECT_FALSE(CollectionHasName(db(), Catalogue::Indexes, "IX_LogUser", "GLOptions"));
    EXPECT_TRUE(CollectionHasName(db(), Catalogue::Indexes, "IX_LogUser"));
    EXPECT_TRUE(CollectionHasName(db(), Catalogue::Indexes, "PrimaryKey", "GLOptions"));
    EXPECT_FALSE(CollectionHasName(db(), Catalogue::Indexes, "PrimaryKey", "GLPref"));  // no key
    EXPECT_TRUE(CollectionHasName(db(), Catalogue::Queries, "padataemp"));
    EXPECT_FALSE(CollectionHasName(db(), Catalogue::Relations, "RptInterID"));
    EXPECT_FALSE(CollectionHasName(db(), Catalogue::Tables, ""));

    // A result column is known by its alias: FCurrYear is selected as Y and can no longer be found
    // under its own name.
    auto q = db().prepare("SELECT FCompany, FCurrYear AS Y FROM GLPref");
    ASSERT_TRUE(q.ok());
    EXPECT_TRUE(FieldExists(*q, "fcompany"));
    EXPECT_TRUE(FieldExists(*q, "Y"));
    EXPECT_FALSE(FieldExists(*q, "FCurrYear"));
}

TEST_F(CoreDbTest, LookupFirstValueGivesTextAndNeverRaises) {
    EXPECT_EQ(LookupFirstValue(db(), "FCompany", "GLPref"), "测试公司");
    EXPECT_EQ(LookupFirstValue(db(), "FCurrYear", "GLPref"), "2024");
    EXPECT_EQ(LookupFirstValue(db(), "FExchAc", "GLPref"), "");  // null
    EXPECT_EQ(LookupFirstValue(db(), "ValType", "GLOptions WHERE OptionName = ?", {"GL_NoSuch"}), "");
    // The second argument is the text after FROM and may carry a WHERE clause with bound
    // parameters. The 2 is a number in the table and comes back as text.
    EXPECT_EQ(LookupFirstValue(db(), "LongNumVal", "GLOptions WHERE OptionName = ?", {"GL_QtyNum"}), "2");
    // LookupValue keeps apart what LookupFirstValue merges into an empty text: a row holding null
    // gives a null value, and no row at all gives an empty one.
    EXPECT_TRUE(LookupValue(db(), "FExchAc", "GLPref")->isNull());
    EXPECT_TRUE(LookupValue(db(), "ValType", "GLOptions WHERE 0")->isEmpty());

    // Cleared first, so that the non-zero code below can only come from the failing lookup.
    ClearCurrentError();
    EXPECT_EQ(LookupFirstValue(db(), "FNoSuchColumn", "GLPref"), "");
    EXPECT_NE(CurrentError().code, 0);  // the failure is there for the caller to see
    EXPECT_FALSE(LookupValue(db(), "FNoSuchColumn", "GLPref").ok());
}

// Scratch tables of two kinds: one table, and a pair probed in turn.
class ScratchKeyTest : public CoreDbTest {
protected:
    // These tables start empty, and GLVchSum is left out on purpose for the test of missing
    // tables.
    ScratchKeyTest() {
        Exec(db(), "CREATE TABLE GLShowTrans (FUID INTEGER, FText TEXT)");
        Exec(db(), "CREATE TABLE GLSLNav (FUID INTEGER)");
        Exec(db(), "CREATE TABLE GLSubLdg (FUID INTEGER)");
    }
};

TEST_F(ScratchKeyTest, CountsUpPastTakenKeys) {
    // From 500, both 500 and 501 are taken, so the gap at 502 is used although 503 is taken as
    // well.
    Exec(db(), "INSERT INTO GLShowTrans (FUID) VALUES (500), (501), (503)");
    EXPECT_EQ(NewScratchKeyFrom("ShowTrans", db(), 500), 502);
    EXPECT_EQ(NewScratchKeyFrom("ShowTrans", db(), 502), 502);
    // Either table of a pair takes a key.
    Exec(db(), "INSERT INTO GLSLNav VALUES (7)");
    // 7 is taken in the first table and 8 in the second; a key has to be free in both, which
    // leaves 9.
    Exec(db(), "INSERT INTO GLSubLdg VALUES (8)");
    EXPECT_EQ(NewScratchKeyFrom("SubLdg", db(), 7), 9);
    // No upper bound and no wrap.
    Exec(db(), "INSERT INTO GLShowTrans (FUID) VALUES (1000000)");
    EXPECT_EQ(NewScratchKeyFrom("ShowTrans", db(), 1000000), 1000001);
}

// An engine failure during the probes (another workstation's lock) starts
// the count once more from 0.
TEST_F(ScratchKeyTest, ProbeFailureRestartsTheCountAtZero) {
    Exec(db(), "INSERT INTO GLShowTrans (FUID) VALUES (0), (1)");
    // One probe fails, and the count begins again at 0. With 0 and 1 taken the answer is 2; had it
    // gone on from the given start, it would be 500.
    db().injectFailure(SQLITE_BUSY, 1);
    EXPECT_EQ(NewScratchKeyFrom("ShowTrans", db(), 500), 2);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(ScratchKeyTest, UnknownKindsAndMissingTablesAreNotProbed) {
    Exec(db(), "INSERT INTO GLShowTrans (FUID) VALUES (10)");
    // 10 is taken in GLShowTrans, so getting 10 back shows that no table was probed for these
    // kinds.
    EXPECT_EQ(NewScratchKeyFrom("VchFilter", db(), 10), 10);
    EXPECT_EQ(NewScratchKeyFrom("showtrans", db(), 10), 10);  // kinds compare exactly
    EXPECT_EQ(NewScratchKeyFrom("VchSum", db(), 10), 10);     // GLVchSum is not in this file
    // The call is repeated with a cleared error to show that a missing table is noticed beforehand
    // and does not leave a failed query behind.
    ClearCurrentError();
    EXPECT_EQ(NewScratchKeyFrom("VchSum", db(), 10), 10);
    EXPECT_EQ(CurrentError().code, 0);
}

TEST_F(ScratchKeyTest, RandomStartWithinRangeAndHourglassBalanced) {
    // Fifty draws sample the range of the random start and do not prove it. The tables are empty
    // here, so no draw is pushed past the upper limit by counting up.
    for (int i = 0; i < 50; ++i) {
        const auto key = NewScratchKey("ObjSubRpt", db());
        EXPECT_GE(key, 0);
        EXPECT_LE(key, 1000000);
    }
    const auto key = NewScratchKey("ShowTrans", db());
    EXPECT_GE(key, 0);
    // Each call has to switch the wait cursor off as often as on, or it would remain after the
    // last one.
    EXPECT_EQ(ui.waitCursorOnCount(), ui.waitCursorOffCount());
    EXPECT_FALSE(ui.waitCursor());
}

TEST_F(CoreDbTest, ClearScratchTablesEmptiesTheListedTablesOnly) {
    Exec(db(), "CREATE TABLE TRCashBankJnlTemp (FUID INTEGER)");
    Exec(db(), "CREATE TABLE ContractShow (FUID INTEGER)");
    Exec(db(), "CREATE TABLE GLKeep (FUID INTEGER)");
    for (const char* t : {"TRCashBankJnlTemp", "ContractShow", "GLKeep"})
        Exec(db(), QStringLiteral("INSERT INTO %1 VALUES (1), (2)").arg(t));
    // The names cover a different letter case, a table that does not exist, and a text with SQL in
    // it. The last must be taken as one unknown name: GLKeep keeps its two rows and GLPref is
    // still there.
    Exec(db(), "INSERT INTO _TempTable (FName) VALUES ('trcashbankjnltemp'), ('ContractShow'), "
               "('PADataTemp'), ('GLKeep; DROP TABLE GLPref')");
    ClearScratchTables(db());
    EXPECT_EQ(RowCount(db(), "TRCashBankJnlTemp"), 0);
    EXPECT_EQ(RowCount(db(), "ContractShow"), 0);
    EXPECT_EQ(RowCount(db(), "GLKeep"), 2);
    EXPECT_TRUE(db().tableExists("GLPref"));

    // Without the list table the call has to return quietly, which the empty box list confirms.
    Exec(db(), "DROP TABLE _TempTable");
    ClearScratchTables(db());  // nothing to do, and no failure
    EXPECT_TRUE(ui.boxes().empty());
}

// A voucher, its entries and the notes on each entry: GLVchDetail is both a
// child (of GLVch) and a parent (of GLVchNote).
class RelationTest : public CoreDbTest {
protected:
    RelationTest() {
        // A foreign key needs a parent key that is unique. FVchID serves the one-column relation,
        // and UNIQUE (FPeriod, FNum) the two-column one.
        Exec(db(), "CREATE TABLE GLVch (FVchID INTEGER PRIMARY KEY, FPeriod INTEGER, FNum INTEGER, "
                   "UNIQUE (FPeriod, FNum))");
        Exec(db(), "CREATE TABLE GLVchDetail (FEntryID INTEGER PRIMARY KEY AUTOINCREMENT, FVchID INTEGER, "
                   "FPeriod INTEGER, FNum INTEGER, FExp TEXT(120))");
        Exec(db(), "CREATE INDEX IX_DetailVch ON GLVchDetail (FVchID)");
        Exec(db(), "CREATE TABLE GLVchNote (FEntryID INTEGER, FNote TEXT, CONSTRAINT NoteEntry "
                   "FOREIGN KEY (FEntryID) REFERENCES GLVchDetail (FEntryID) ON DELETE CASCADE)");
        Exec(db(), "CREATE VIEW VchLines AS SELECT v.FNum, d.FExp FROM GLVch v JOIN GLVchDetail d USING (FVchID)");
        Exec(db(), "INSERT INTO GLVch VALUES (1, 3, 1), (2, 3, 2)");
        Exec(db(), "INSERT INTO GLVchDetail (FEntryID, FVchID, FPeriod, FNum, FExp) VALUES "
                   "(1, 1, 3, 1, 'a'), (2, 1, 3, 1, 'b'), (3, 2, 3, 2, 'c'), (9, 2, 3, 2, 'd')");
        // AUTOINCREMENT remembers the highest number ever given, so the next entry is 10 and not
        // 4. A rebuild that lost the counter would hand out 4.
        Exec(db(), "DELETE FROM GLVchDetail WHERE FEntryID = 9");  // the counter stays at 9
        Exec(db(), "INSERT INTO GLVchNote VALUES (1, 'n1'), (3, 'n3')");
    }

    // Both cascades are asked for; the tests rely on deletes and on changed voucher numbers
    // reaching the entries.
    bool relate(const QString& name = "VchDetail") {
        return CreateTableRelation(db(), name, "GLVch", "FVchID", "GLVchDetail", "FVchID",
                                   RelationFlag::CascadeDelete | RelationFlag::CascadeUpdate);
    }
};

TEST_F(RelationTest, CreatedRelationKeepsRowsAndCascades) {
    // GLVchDetail is rebuilt here while GLVchNote refers to it with ON DELETE CASCADE, so dropping
    // the old copy with foreign keys on would take the notes along.
    ASSERT_TRUE(relate());
    EXPECT_TRUE(CollectionHasName(db(), Catalogue::Relations, "vchdetail"));
    EXPECT_EQ(RowCount(db(), "GLVchDetail"), 3);
    EXPECT_EQ(RowCount(db(), "GLVchNote"), 2);  // the notes did not go with the old copy
    EXPECT_TRUE(db().indexExists("GLVchDetail", "IX_DetailVch"));
    // The view names GLVchDetail, so it works only if the rebuilt table ends up under the old
    // name.
    EXPECT_EQ(RowCount(db(), "VchLines"), 3);
    EXPECT_EQ(IntegrityProblems(db()), QString());

    Exec(db(), "INSERT INTO GLVchDetail (FVchID, FExp) VALUES (2, 'e')");
    EXPECT_EQ(Scalar(db(), "SELECT max(FEntryID) FROM GLVchDetail"), Value(10));  // counter kept

    // Voucher 2 has entry 3 and the new entry 10, and both must follow to number 20.
    Exec(db(), "UPDATE GLVch SET FVchID = 20 WHERE FVchID = 2");
    EXPECT_EQ(Scalar(db(), "SELECT count(*) FROM GLVchDetail WHERE FVchID = 20"), Value(2));
    // Entries 1 and 2 go with voucher 1, which leaves entries 3 and 10. Only the note on entry 3
    // remains.
    Exec(db(), "DELETE FROM GLVch WHERE FVchID = 1");
    EXPECT_EQ(RowCount(db(), "GLVchDetail"), 2);
    EXPECT_EQ(RowCount(db(), "GLVchNote"), 1);  // entry 1 went, and its note with it
    // The relation also guards inserts: there is no voucher 99, so the row is rejected.
    EXPECT_FALSE(db().exec("INSERT INTO GLVchDetail (FVchID) VALUES (99)").ok());
    EXPECT_EQ(IntegrityProblems(db()), QString());
}

TEST_F(RelationTest, DeletedRelationKeepsRowsAndStopsCascading) {
    ASSERT_TRUE(relate());
    // Relation names ignore letter case. Only the named relation may go, so NoteEntry is checked
    // as well.
    ASSERT_TRUE(DeleteTableRelation(db(), "VCHDETAIL"));
    EXPECT_FALSE(db().relationExists("VchDetail"));
    EXPECT_TRUE(db().relationExists("NoteEntry"));
    EXPECT_EQ(RowCount(db(), "GLVchDetail"), 3);
    EXPECT_EQ(RowCount(db(), "GLVchNote"), 2);
    // With the relation gone, entries 1 and 2 outlive their voucher.
    Exec(db(), "DELETE FROM GLVch WHERE FVchID = 1");
    EXPECT_EQ(RowCount(db(), "GLVchDetail"), 3);
    EXPECT_FALSE(DeleteTableRelation(db(), "VchDetail"));  // gone already
}

TEST_F(RelationTest, TwoColumnRelation) {
    // The first pair of columns comes before the flags and the second pair after them. Period 3 is
    // shared by both vouchers, so only the pair tells them apart: deleting number 2 removes entry
    // 3 and leaves 1 and 2.
    ASSERT_TRUE(CreateTableRelation(db(), "VchByNumber", "GLVch", "FPeriod", "GLVchDetail", "FPeriod",
                                    RelationFlag::CascadeDelete, "FNum", "FNum"));
    Exec(db(), "DELETE FROM GLVch WHERE FPeriod = 3 AND FNum = 2");
    EXPECT_EQ(RowCount(db(), "GLVchDetail"), 2);
    EXPECT_EQ(IntegrityProblems(db()), QString());
}

TEST_F(RelationTest, RefusedRelationsLeaveTheTableAsItWas) {
    // The stored CREATE statement is kept as text; comparing it at the end shows that no refusal
    // left a half-made change behind.
    const QString before = Scalar(db(), "SELECT sql FROM sqlite_schema WHERE name = 'GLVchDetail'").toText();
    // A row without its voucher.
    Exec(db(), "INSERT INTO GLVchDetail (FVchID) VALUES (99)");
    EXPECT_FALSE(relate());
    // The stray row has to go before the next checks, or they could be refused for the same reason
    // as this one.
    Exec(db(), "DELETE FROM GLVchDetail WHERE FVchID = 99");
    // A parent column that is no key.
    Exec(db(), "CREATE TABLE GLLoose (FVchID INTEGER)");
    EXPECT_FALSE(CreateTableRelation(db(), "Loose", "GLLoose", "FVchID", "GLVchDetail", "FVchID", 0));
    // Missing tables and columns, a blank name.
    EXPECT_FALSE(CreateTableRelation(db(), "X", "GLNone", "FVchID", "GLVchDetail", "FVchID", 0));
    EXPECT_FALSE(CreateTableRelation(db(), "X", "GLVch", "FNone", "GLVchDetail", "FVchID", 0));
    EXPECT_FALSE(CreateTableRelation(db(), " ", "GLVch", "FVchID", "GLVchDetail", "FVchID", 0));
    // A name already taken.
    EXPECT_FALSE(relate("NoteEntry"));

    EXPECT_EQ(Scalar(db(), "SELECT sql FROM sqlite_schema WHERE name = 'GLVchDetail'").toText(), before);
    EXPECT_EQ(RowCount(db(), "GLVchDetail"), 3);
    EXPECT_EQ(IntegrityProblems(db()), QString());
    EXPECT_TRUE(ui.boxes().empty());
}

// Inside a caller's transaction foreign keys cannot be switched off, and
// dropping the old copy of GLVchDetail would cascade into GLVchNote.
TEST_F(RelationTest, InsideATransactionATableOthersReferToIsRefused) {
    {
        WriteTransaction tx(db());
        ASSERT_TRUE(tx.active());
        EXPECT_FALSE(relate());
        // The refusal must leave the caller's transaction usable, so this commit still has to
        // succeed. The block ends the first transaction before the second one begins.
        ASSERT_TRUE(tx.commit().ok());
    }
    EXPECT_EQ(RowCount(db(), "GLVchNote"), 2);
    EXPECT_FALSE(db().relationExists("VchDetail"));

    // A table nothing refers to can be rebuilt inside the transaction.
    WriteTransaction tx(db());
    // GLVchNote already has NoteEntry on the same columns; a second relation is accepted because
    // its name differs.
    EXPECT_TRUE(CreateTableRelation(db(), "NoteToEntry2", "GLVchDetail", "FEntryID", "GLVchNote", "FEntryID",
                                    RelationFlag::CascadeDelete));
    ASSERT_TRUE(tx.commit().ok());
    EXPECT_EQ(RowCount(db(), "GLVchNote"), 2);
    EXPECT_EQ(IntegrityProblems(db()), QString());
}

TEST_F(CoreDbTest, WidenTextColumnKeepsPlaceValuesAndIndexes) {
    Exec(db(), "CREATE TABLE GLCust (FID INTEGER PRIMARY KEY, FCode TEXT(10) COLLATE NOCASE NOT NULL, "
               "FName TEXT(40))");
    Exec(db(), "CREATE UNIQUE INDEX IX_CustCode ON GLCust (FCode)");
    Exec(db(), "INSERT INTO GLCust VALUES (1, 'a01', '甲'), (2, 'A02', NULL)");
    // Both names are given in lower case on purpose; the check further down wants the column still
    // spelled FCode and still in second place.
    ASSERT_TRUE(WidenTextColumn(db(), "glcust", "fcode", 50));
    const auto info = db().columnInfo("GLCust", "FCode");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->textWidth, 50);
    EXPECT_TRUE(info->notNull);
    EXPECT_EQ(db().columns("GLCust").at(1).name, "FCode");
    EXPECT_EQ(Scalar(db(), "SELECT FName FROM GLCust WHERE FCode = 'A01'"), Value("甲"));  // still NOCASE
    EXPECT_TRUE(db().indexExists("GLCust", "IX_CustCode"));
    // 'a02' equals the stored 'A02' under NOCASE, so the unique index must reject it. This fails
    // if the rebuild loses either the collation or the index.
    EXPECT_FALSE(db().exec("INSERT INTO GLCust VALUES (3, 'a02', 'x')").ok());  // still unique

    // False means that nothing was changed: the column is wide enough already, is not text, or
    // does not exist.
    EXPECT_FALSE(WidenTextColumn(db(), "GLCust", "FCode", 50));  // already that wide
    EXPECT_FALSE(WidenTextColumn(db(), "GLCust", "FCode", 20));
    EXPECT_FALSE(WidenTextColumn(db(), "GLCust", "FID", 50));    // no text
    EXPECT_FALSE(WidenTextColumn(db(), "GLCust", "FNone", 50));
    EXPECT_FALSE(WidenTextColumn(db(), "GLNone", "FCode", 50));
    EXPECT_TRUE(WidenTextColumn(db(), "GLPref", "FCompanyID", 60));
    EXPECT_EQ(db().columnInfo("GLPref", "FCompanyID")->textWidth, 60);
    EXPECT_EQ(RowCount(db(), "GLPref"), 1);
    EXPECT_EQ(IntegrityProblems(db()), QString());
}

TEST_F(CoreDbTest, ItemFullPathsAreRebuiltParentsFirst) {
    Exec(db(), "CREATE TABLE GLObj (FClsID INTEGER, FObjID TEXT(20), FParentID TEXT(20), FLevel INTEGER, "
               "FFullPath TEXT(255), PRIMARY KEY (FClsID, FObjID))");
    // An empty table counts as success.
    EXPECT_TRUE(RecomputeItemFullPaths(db()));  // empty
    // Children are stored before their parents; paths start out wrong.
    Exec(db(), "INSERT INTO GLObj VALUES (2, '0101', '01', 1, 'x'), (2, '010101', '0101', 2, 'x'), "
               "(2, '01', '', 0, 'x'), (1, '01', NULL, 0, 'x'), (1, '0199', '09', 1, 'x')");
    ASSERT_TRUE(RecomputeItemFullPaths(db()));
    // The code alone does not identify an item: '01' exists in both classes with different paths.
    const auto path = [this](int cls, const char* code) {
        return Scalar(db(), "SELECT FFullPath FROM GLObj WHERE FClsID = ? AND FObjID = ?", {cls, code});
    };
    // A root's path is its class number and its code, "2" + "01". Each child adds its own full
    // code to the path of its parent: "201" + "0101", then "2010101" + "010101". A parent
    // therefore has to be finished before its children, or the old 'x' would end up in their
    // paths.
    EXPECT_EQ(path(2, "01"), Value("201"));
    EXPECT_EQ(path(2, "0101"), Value("2010101"));
    EXPECT_EQ(path(2, "010101"), Value("2010101010101"));
    EXPECT_EQ(path(1, "01"), Value("101"));
    EXPECT_EQ(path(1, "0199"), Value("10199"));  // its parent is missing: taken as a root
}

struct PruneCase {
    const char* name;
    // These are Value and not int so that a case can store null in GLPref.
    Value programVersion;
    Value useMode;
    bool pruned;
};
std::ostream& operator<<(std::ostream& os, const PruneCase& c) { return os << c.name; }

// CoreDbTest is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class PruneAccess : public CoreDbTest, public testing::WithParamInterface<PruneCase> {};

TEST_P(PruneAccess, RemovesWhatTheSetCannotUse) {
    const PruneCase& c = GetParam();
    Exec(db(), "UPDATE GLPref SET FProgramVersion = ?, FUseMode = ?", {c.programVersion, c.useMode});
    Exec(db(), "CREATE TABLE GLAccessObject (FMainVersion INTEGER, FObjectTypeID INTEGER, FObjectID INTEGER)");
    Exec(db(), "CREATE TABLE GLAccessType (FMainVersion INTEGER, FObjectTypeID INTEGER, FObjectID INTEGER, "
               "FIndex INTEGER)");
    // Prunable: types 20..29 and 200 up of versions 1 and 15; rights 10..12 of object 90/0.
    Exec(db(), "INSERT INTO GLAccessObject VALUES (1, 25, 0), (15, 200, 0), (1, 30, 0), (1, 19, 0), (31, 25, 0)");
    // Right 13 lies just past 10..12, one row has object 1 in place of 0, and one has version 31.
    // Again two of the five can go.
    Exec(db(), "INSERT INTO GLAccessType VALUES (1, 90, 0, 10), (15, 90, 0, 12), (1, 90, 0, 13), (1, 90, 1, 11), "
               "(31, 90, 0, 11)");
    PruneAccessCatalogue(db());
    EXPECT_EQ(RowCount(db(), "GLAccessObject"), c.pruned ? 3 : 5);
    EXPECT_EQ(RowCount(db(), "GLAccessType"), c.pruned ? 3 : 5);
    // The counts alone could match if the wrong two rows were deleted, so the prunable ones are
    // looked for by type and version.
    if (c.pruned) {
        EXPECT_EQ(Scalar(db(), "SELECT count(*) FROM GLAccessObject WHERE FObjectTypeID IN (25, 200) "
                               "AND FMainVersion IN (1, 15)"),
                  Value(0));
    }
}

// Version 1 prunes even with mode 3, while version 15 prunes with mode 1 or null but not with 3.
// Other versions, a blank one included, leave the tables alone.
INSTANTIATE_TEST_SUITE_P(Cases, PruneAccess,
                         testing::Values(PruneCase{"version_1", 1, 3, true},
                                         PruneCase{"version_15_accounting_only", 15, 1, true},
                                         PruneCase{"version_15_mode_null", 15, Value::null(), true},
                                         PruneCase{"version_15_both_modes", 15, 3, false},
                                         PruneCase{"version_31", 31, 1, false},
                                         PruneCase{"version_blank", Value::null(), 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelationTest, EmptyAllTablesKeepsTheSchema) {
    // With this relation in place there is a chain of three tables, GLVch to GLVchDetail to
    // GLVchNote, so emptying has to cope with parents that still have children.
    ASSERT_TRUE(relate());
    ASSERT_TRUE(EmptyAllTables(db()));
    // The table list comes from the database itself, so GLPref and GLOptions must be empty too.
    for (const QString& table : db().tables()) EXPECT_EQ(RowCount(db(), table), 0) << table.toStdString();
    EXPECT_TRUE(db().relationExists("VchDetail"));
    EXPECT_TRUE(db().relationExists("NoteEntry"));
    EXPECT_EQ(IntegrityProblems(db()), QString());
}

TEST(TableDefinition, SplitsAtTheTopLevelOnly) {
    // Commas and parentheses occur inside a quoted name, a string, a type and a comment, and none
    // of them may split an item. Four items remain: two columns, the named check and the primary
    // key.
    const auto def = TableDefinition::parse(
        "CREATE TABLE \"a(b\" (x TEXT(10) DEFAULT 'a,b)', [y z] NUMERIC(10, 2), -- note, here\n"
        "CONSTRAINT \"K,1\" CHECK (x <> ')'), PRIMARY KEY (x)) WITHOUT ROWID");
    ASSERT_TRUE(def.has_value());
    ASSERT_EQ(def->items.size(), 4);
    EXPECT_EQ(def->items.at(0), "x TEXT(10) DEFAULT 'a,b)'");
    EXPECT_EQ(def->columnItem("Y Z"), 1);
    EXPECT_EQ(def->constraintItem("k,1"), 2);
    // The last item begins with PRIMARY but is a table constraint, so it must not be taken for a
    // column of that name.
    EXPECT_EQ(def->columnItem("PRIMARY"), -1);
    EXPECT_EQ(def->tail, "WITHOUT ROWID");
    // There is no column list to split in the first text, and the list of the second is never
    // closed; both give no definition.
    EXPECT_FALSE(TableDefinition::parse("CREATE TABLE t AS SELECT 1").has_value());
    EXPECT_FALSE(TableDefinition::parse("CREATE TABLE t (x, y").has_value());
}

}  // namespace
}  // namespace qb::db
