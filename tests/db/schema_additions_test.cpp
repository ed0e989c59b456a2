// What later builds added to the template reaches sets made by an earlier
// build at their next opening, without losing a row.

#include "tests/db/support_upgrade.h"

#include "db/upgrade/schema_additions.h"
#include "db/upgrade/schema_repair.h"

namespace qb::test {
namespace {

class SchemaAdditions : public UpgradeFixture {};

// Guards the starting point of the other tests: they drop some of these tables and columns and
// expect them back from the template.
TEST_F(SchemaAdditions, TemplateCarriesTheVoucherStoreTables) {
    const QString file = newSetFromTemplate();
    auto db = open(file);
    for (const char* t : {"GLVchSerialNum", "GLAcctCheck", "GLCy", "GLPeriod", "GLRate"})
        EXPECT_TRUE(db->tableExists(t)) << t;
    for (const char* c : {"FTrans", "FQtyAux", "FForCy", "FBank", "FJrnl"})
        EXPECT_TRUE(db->columnExists("GLAcct", c)) << c;
    for (const char* c : {"FAttachment", "FInterCompanyID", "FDue", "FAutoChecked", "fSorted"})
        EXPECT_TRUE(db->columnExists("GLVch", c)) << c;
    EXPECT_TRUE(db->indexExists("GLRateAdjHist", "GLRateAdjHist_SecondaryKey"));
    // Nothing is missing from a set of this build.
    auto added = db::AddMissingTemplateSchema(*db);
    // The result lists the names of what was added, so an empty list means the set was already
    // complete.
    ASSERT_TRUE(added.ok());
    EXPECT_TRUE(added->isEmpty()) << added->join(",").toStdString();
}

TEST_F(SchemaAdditions, SetOfAnEarlierBuildIsCompletedAndKeepsItsRows) {
    const QString file = newSetFromTemplate();
    {
        // The inner scope closes this connection before the set is opened again, as a set from an
        // earlier build would be.
        auto db = open(file);
        ASSERT_TRUE(db->dropTable("GLVchSerialNum").ok());
        ASSERT_TRUE(db->dropTable("GLAcctCheck").ok());
        ASSERT_TRUE(db->dropTable("GLPeriod").ok());
        ASSERT_TRUE(db->dropTable("GLRate").ok());
        ASSERT_TRUE(db->dropIndex("GLVch_SerialNum").ok());
        ASSERT_TRUE(db->dropIndex("GLVch_Account").ok());
        ASSERT_TRUE(db->dropIndex("GLVch_Unposted").ok());
        ASSERT_TRUE(db->dropColumn("GLAcct", "FTrans").ok());
        ASSERT_TRUE(db->dropColumn("GLAcct", "FForCy").ok());
        ASSERT_TRUE(db->dropColumn("GLVch", "FInterCompanyID").ok());
        // Inserted after the columns were dropped, so this row has to survive the columns being
        // added around it.
        ASSERT_TRUE(db->exec("INSERT INTO GLAcct (FAcctID, FAcctName) VALUES ('1001', ?)", {QStringLiteral("现金")}).ok());
    }
    auto db = open(file);
    auto added = db::AddMissingTemplateSchema(*db);
    ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
    // The exact text fixes the order as well as the content: two tables, then columns as
    // table.column, then indexes, then the last two tables. It is not the order of the drops
    // above; GLVchSerialNum was dropped first and is listed after the indexes.
    EXPECT_EQ(added->join(",").toStdString(), "GLPeriod,GLRate,GLAcct.FTrans,GLAcct.FForCy,GLVch.FInterCompanyID,"
                                              "index GLVch_Account,index GLVch_SerialNum,index GLVch_Unposted,GLVchSerialNum,"
                                              "GLAcctCheck");
    EXPECT_TRUE(db->columnExists("GLAcct", "FTrans"));
    // The column must return with its full declared type, width included, not merely under its
    // name.
    EXPECT_EQ(db->columnInfo("GLAcct", "FForCy")->declaredType, "TEXT(6)");
    EXPECT_EQ(db->scalar("SELECT FAcctName FROM GLAcct WHERE FAcctID = '1001'")->toText(), QStringLiteral("现金"));
    EXPECT_TRUE(db->tableExists("GLVchSerialNum"));
    // The repair at opening runs it too, and a second run finds nothing.
    db::RunSchemaRepair(*db);
    EXPECT_TRUE(db::AddMissingTemplateSchema(*db)->isEmpty());
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
}

// The old layout keys templates by a text FTemplateID and lines by FEntryID; the new one uses a
// numeric FID, with FGroupID and FIndex on the lines. The test follows two templates and their
// three lines through that change.
TEST_F(SchemaAdditions, TemplateTablesOfAnEarlierBuildTakeTheTemplateLayoutWithTheirRows) {
    const QString file = newSetFromTemplate();
    {
        auto db = open(file);
        ASSERT_TRUE(db->dropTable("GLVchTemplate1").ok());
        ASSERT_TRUE(db->dropTable("GLVchTemplate").ok());
        // The tables as earlier builds made and upgraded them.
        ASSERT_TRUE(db->execScript(R"(CREATE TABLE GLVchTemplate (
    FTemplateID TEXT(20) COLLATE NOCASE NOT NULL, FTemplateName TEXT(60), FGroup TEXT(8),
    FAttachments SMALLINT, FDaily YESNO, FTypeID INTEGER, FSettleDate DATE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FTemplateID));
CREATE TABLE GLVchTemplate1 (
    FTemplateID TEXT(20) COLLATE NOCASE NOT NULL, FEntryID SMALLINT NOT NULL,
    FAcctID TEXT(15) COLLATE NOCASE, FClsID INTEGER, FObjID TEXT(20) COLLATE NOCASE,
    FCustID TEXT(20) COLLATE NOCASE, FDeptID TEXT(20) COLLATE NOCASE,
    FEmplID TEXT(20) COLLATE NOCASE, FCyID TEXT(6), FExchRate DOUBLE, FFcyAmt MONEY,
    FDebit MONEY, FCredit MONEY, FQty DOUBLE, FPrice MONEY, FSettleCode TEXT(10),
    FSettleNo TEXT(10), FSettleDate DATE, FExp TEXT(120),
    CONSTRAINT PrimaryKey PRIMARY KEY (FTemplateID, FEntryID)))").ok());
        // Template B has a group and 2 attachments; A leaves both null, so rows with gaps are
        // converted too.
        ASSERT_TRUE(db->exec("INSERT INTO GLVchTemplate VALUES ('B', ?, ?, 2, 0, 0, NULL), ('A', ?, NULL, NULL, 1, 0, NULL)",
                             {QStringLiteral("工资"), QStringLiteral("记"), QStringLiteral("房租")})
                        .ok());
        // B's lines are numbered 3 and 1 and inserted in that order, which shows whether the
        // repair sorts them and closes the gap. Amounts are written as raw stored integers:
        // 1000000 for 100 and 25000 for 2.5.
        ASSERT_TRUE(db->exec("INSERT INTO GLVchTemplate1 (FTemplateID, FEntryID, FExp, FAcctID, FCustID, FDebit, FPrice) "
                             "VALUES ('B', 3, 'second', '5502', 'C1', 1000000, 25000), "
                             "('B', 1, 'first', '1001', NULL, 0, NULL), ('A', 1, 'rent', '5501', NULL, 5, NULL)")
                        .ok());
    }
    auto db = open(file);
    db::RunSchemaRepair(*db);
    EXPECT_FALSE(db->tableExists("GLVchTemplate_Prev"));
    EXPECT_FALSE(db->tableExists("GLVchTemplate1_Prev"));
    EXPECT_FALSE(db->columnExists("GLVchTemplate", "FTemplateID"));
    EXPECT_EQ(db->columnInfo("GLVchTemplate1", "FExp")->textWidth, 120);
    EXPECT_TRUE(db->indexExists("GLVchTemplate_FName"));
    // The repair hands out the new ids, so the tests find a template by its name.
    const auto idOf = [&](const char* name) {
        return db->scalar("SELECT FID FROM GLVchTemplate WHERE FName = ?", {QString::fromUtf8(name)})->toInt();
    };
    const auto pay = idOf("工资");
    // Stops here if the template was lost, since the checks below would otherwise look up lines of
    // no template.
    ASSERT_GT(pay, 0);
    EXPECT_EQ(db->scalar("SELECT FVchGroup || '/' || FAttachment || '/' || FDaily FROM GLVchTemplate WHERE FID = ?",
                         {pay})->toText(),
              QStringLiteral("记/2/0"));
    auto q = db->prepare("SELECT FIndex, FExp, FCustID, FDebit, FPrice FROM GLVchTemplate1 WHERE FGroupID = ? "
                         "ORDER BY FIndex");
    ASSERT_TRUE(q.ok());
    q->bind(1, pay);
    ASSERT_TRUE(q->next().valueOr(false));
    // Entry 1 becomes index 0 and entry 3 becomes index 1: lines are renumbered from zero in their
    // old order.
    EXPECT_EQ(q->getInt(0), 0);
    EXPECT_EQ(q->getText(1), "first");
    // A missing price stays null and does not turn into 0.
    EXPECT_TRUE(q->isNull(4));
    ASSERT_TRUE(q->next().valueOr(false));
    EXPECT_EQ(q->getInt(0), 1);
    EXPECT_EQ(q->getText(2), "C1");
    EXPECT_EQ(q->getMoney(3), Money::units(100));
    // The old price was a scaled amount, 25000, and must now read as the plain number 2.5; a bare
    // copy of the stored integer would be ten thousand times too large.
    EXPECT_DOUBLE_EQ(q->getDouble(4), 2.5);
    EXPECT_FALSE(q->next().valueOr(true));
    // A's single line must hang on A's new id, not on B's.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLVchTemplate1 WHERE FGroupID = ?", {idOf("房租")})->toInt(), 1);
    // Deleting a template takes its lines along.
    ASSERT_TRUE(db->exec("DELETE FROM GLVchTemplate WHERE FID = ?", {pay}).ok());
    // Of the three lines, B's two went with their template and the rent line remains.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLVchTemplate1")->toInt(), 1);
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
}

TEST_F(SchemaAdditions, FileWithoutParametersIsNoAccountSet) {
    const QString file = newFile("other.db", "CREATE TABLE T (A INTEGER)");
    auto db = open(file);
    // A file that is not an account set gives a successful, empty result, and no template table is
    // created in it.
    EXPECT_TRUE(db::AddMissingTemplateSchema(*db)->isEmpty());
    EXPECT_FALSE(db->tableExists("GLVchSerialNum"));
}

}  // namespace
}  // namespace qb::test
