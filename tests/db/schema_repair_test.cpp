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

}  // namespace
}  // namespace qb::test
