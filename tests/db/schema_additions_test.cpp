// What later builds added to the template reaches sets made by an earlier
// build at their next opening, without losing a row.

#include "tests/db/support_upgrade.h"

#include "db/upgrade/schema_additions.h"
#include "db/upgrade/schema_repair.h"

namespace qb::test {
namespace {

class SchemaAdditions : public UpgradeFixture {};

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
    ASSERT_TRUE(added.ok());
    EXPECT_TRUE(added->isEmpty()) << added->join(",").toStdString();
}

TEST_F(SchemaAdditions, SetOfAnEarlierBuildIsCompletedAndKeepsItsRows) {
    const QString file = newSetFromTemplate();
    {
        auto db = open(file);
        ASSERT_TRUE(db->dropTable("GLVchSerialNum").ok());
        ASSERT_TRUE(db->dropTable("GLAcctCheck").ok());
        ASSERT_TRUE(db->dropTable("GLPeriod").ok());
        ASSERT_TRUE(db->dropTable("GLRate").ok());
        ASSERT_TRUE(db->dropIndex("GLVch_SerialNum").ok());
        ASSERT_TRUE(db->dropIndex("GLVch_Account").ok());
        ASSERT_TRUE(db->dropColumn("GLAcct", "FTrans").ok());
        ASSERT_TRUE(db->dropColumn("GLAcct", "FForCy").ok());
        ASSERT_TRUE(db->dropColumn("GLVch", "FInterCompanyID").ok());
        ASSERT_TRUE(db->exec("INSERT INTO GLAcct (FAcctID, FAcctName) VALUES ('1001', ?)", {QStringLiteral("现金")}).ok());
    }
    auto db = open(file);
    auto added = db::AddMissingTemplateSchema(*db);
    ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
    EXPECT_EQ(added->join(",").toStdString(), "GLPeriod,GLRate,GLAcct.FTrans,GLAcct.FForCy,GLVch.FInterCompanyID,"
                                              "index GLVch_Account,index GLVch_SerialNum,GLVchSerialNum,GLAcctCheck");
    EXPECT_TRUE(db->columnExists("GLAcct", "FTrans"));
    EXPECT_EQ(db->columnInfo("GLAcct", "FForCy")->declaredType, "TEXT(6)");
    EXPECT_EQ(db->scalar("SELECT FAcctName FROM GLAcct WHERE FAcctID = '1001'")->toText(), QStringLiteral("现金"));
    EXPECT_TRUE(db->tableExists("GLVchSerialNum"));
    // The repair at opening runs it too, and a second run finds nothing.
    db::RunSchemaRepair(*db);
    EXPECT_TRUE(db::AddMissingTemplateSchema(*db)->isEmpty());
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
}

TEST_F(SchemaAdditions, FileWithoutParametersIsNoAccountSet) {
    const QString file = newFile("other.db", "CREATE TABLE T (A INTEGER)");
    auto db = open(file);
    EXPECT_TRUE(db::AddMissingTemplateSchema(*db)->isEmpty());
    EXPECT_FALSE(db->tableExists("GLVchSerialNum"));
}

}  // namespace
}  // namespace qb::test
