// The repair at opening: missing row keys and blank item codes.

#include "tests/db/support_upgrade.h"

#include "db/current_db.h"
#include "db/upgrade/schema_repair.h"

namespace qb::test {
namespace {

class SchemaRepair : public UpgradeFixture {};

constexpr char kUnkeyed[] = R"(
CREATE TABLE GLOptions (OptionName TEXT(40), ValType SMALLINT);
INSERT INTO GLOptions VALUES ('GL_AutoPost', 3);
CREATE TABLE GLVchMaxNum (FPeriod SMALLINT, FGroup TEXT(8), FNum SMALLINT);
INSERT INTO GLVchMaxNum VALUES (1, '记', 3), (1, '记', 4);
CREATE TABLE GLVchTemplateType (FTypeID INTEGER PRIMARY KEY AUTOINCREMENT, FTypeName TEXT(20));
CREATE TABLE GLTrans (FTransID TEXT(20), FCustID TEXT(20), FDeptID TEXT(20), FEmplID TEXT(20), FObjID TEXT(20));
INSERT INTO GLTrans VALUES ('T1', '', 'D1', NULL, '');
)";

TEST_F(SchemaRepair, KeysMissingKeysAndStarsEmptyItemCodes) {
    const QString file = newFile("repair.AIS", kUnkeyed);
    auto db = open(file);
    const int indexesBefore = db->scalar("SELECT count(*) FROM sqlite_schema WHERE type = 'index'")->toInt();

    db::RunSchemaRepair(*db);

    EXPECT_TRUE(db->indexExists("GLOptions", "GLOptions_PrimaryKey"));
    EXPECT_FALSE(db->exec("INSERT INTO GLOptions VALUES ('GL_AutoPost', 1)").ok());
    // Duplicate rows: the key cannot be made and the table stays as it is.
    EXPECT_FALSE(db->indexExists("GLVchMaxNum", "GLVchMaxNum_PrimaryKey"));
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLVchMaxNum")->toInt(), 2);
    // A table keyed by its row id needs nothing.
    EXPECT_FALSE(db->indexExists("GLVchTemplateType", "GLVchTemplateType_PrimaryKey"));
    EXPECT_EQ(db->scalar("SELECT count(*) FROM sqlite_schema WHERE type = 'index'")->toInt(), indexesBefore + 1);

    EXPECT_EQ(db->scalar("SELECT FCustID || FDeptID || FObjID FROM GLTrans")->toText(), "*D1*");
    EXPECT_TRUE(db->scalar("SELECT FEmplID FROM GLTrans")->isNull());

    // A second repair changes nothing more.
    db::RunSchemaRepair(*db);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM sqlite_schema WHERE type = 'index'")->toInt(), indexesBefore + 1);
}

TEST_F(SchemaRepair, RepairsTheOpenSetOnlyWhenOneIsOpen) {
    const QString file = newFile("repair.AIS", kUnkeyed);
    auto db = open(file);
    {
        db::ScopedCurrentDb none(nullptr);
        db::RepairAccountSetSchema();
    }
    EXPECT_FALSE(db->indexExists("GLOptions", "GLOptions_PrimaryKey"));
    {
        db::ScopedCurrentDb current(db.get());
        db::RepairAccountSetSchema();
    }
    EXPECT_TRUE(db->indexExists("GLOptions", "GLOptions_PrimaryKey"));
}

// The budget tables of sets made by earlier builds: placeholders keyed by
// account and period with one amount.
constexpr char kBudgetPlaceholders[] = R"(
CREATE TABLE GLBudget (FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FPeriod SMALLINT NOT NULL, FAmount MONEY,
    FAdjust MONEY, CONSTRAINT PrimaryKey PRIMARY KEY (FAcctID, FPeriod));
INSERT INTO GLBudget VALUES ('6602', 3, 1250000, 50000), ('1001', 1, 10000, NULL);
CREATE TABLE GLBudgetHist (FYear SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FPeriod SMALLINT NOT NULL, FAmount MONEY, CONSTRAINT PrimaryKey PRIMARY KEY (FYear, FAcctID, FPeriod));
INSERT INTO GLBudgetHist VALUES (2023, '6602', 12, 990000);
)";

TEST_F(SchemaRepair, BudgetPlaceholdersTakeTheBudgetLayoutKeepingTheirRows) {
    const QString file = newFile("repair.AIS", kBudgetPlaceholders);
    auto db = open(file);

    db::RunSchemaRepair(*db);

    for (const char* t : {"GLBudget", "GLBudgetHist"}) {
        EXPECT_FALSE(db->columnExists(t, "FAmount")) << t;
        for (const char* c : {"FPeriod", "FAcctID", "FClsID", "FObjID", "FCyID", "FBase", "FBudget"})
            EXPECT_TRUE(db->columnExists(t, c)) << t << "." << c;
        EXPECT_FALSE(db->tableExists(QString::fromLatin1(t) + "_Prev"));
    }
    // The adjustment stays where the set had it; the history had none.
    EXPECT_TRUE(db->columnExists("GLBudget", "FAdjust"));
    EXPECT_FALSE(db->columnExists("GLBudgetHist", "FAdjust"));
    EXPECT_EQ(db->scalar("SELECT group_concat(FPeriod || FAcctID || FClsID || FObjID || FCyID || FBase || ':' || "
                         "FBudget || ':' || IFNULL(FAdjust, 'null'), ' ') FROM (SELECT * FROM GLBudget ORDER BY FAcctID)")
                  ->toText(),
              "110010**0:10000:null 366020**0:1250000:50000");
    EXPECT_EQ(db->scalar("SELECT FYear || FPeriod || FAcctID || FClsID || FObjID || FCyID || FBase || ':' || FBudget "
                         "FROM GLBudgetHist")
                  ->toText(),
              "2023126602" "0**0:990000");
    // Keyed by the balance key: one row per item and currency row.
    EXPECT_TRUE(db->exec("INSERT INTO GLBudget (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBudget) "
                         "VALUES (3, '6602', 1, '001', 'USD', 1, 1)")
                    .ok());
    EXPECT_FALSE(db->exec("INSERT INTO GLBudget (FPeriod, FAcctID, FBudget) VALUES (3, '6602', 1)").ok());

    // A second repair leaves the layout as it is.
    db::RunSchemaRepair(*db);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLBudget")->toInt(), 3);
}

}  // namespace
}  // namespace qb::test
