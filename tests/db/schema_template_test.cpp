// The template account set and the manager database made at first start.

#include "tests/db/support_upgrade.h"

#include "db/schema/template.h"

#include <QFile>
#include <QFileInfo>

namespace qb::test {
namespace {

class SchemaTemplate : public UpgradeFixture {
protected:
    // Registered contributions outlast the fixture. Without this, ZZWidget or the broken table
    // would go into the template of the next test.
    void TearDown() override {
        db::ClearTemplateContributions();
        UpgradeFixture::TearDown();
    }
};

TEST_F(SchemaTemplate, IsMadeOnceAndAgainWhenAModuleAddsItsTables) {
    auto first = db::EnsureTemplateAccountSet();
    ASSERT_TRUE(first.ok());
    // Two answers in one: ok() says whether the call worked, and the value whether a template was
    // made.
    EXPECT_TRUE(*first);
    EXPECT_FALSE(*db::EnsureTemplateAccountSet());  // same build: left alone

    // The second part fills the new table. Registering is enough to make the next call rebuild a
    // template that was current a moment ago.
    db::RegisterTemplateTables({"test", {{"ZZWidget", "CREATE TABLE ZZWidget (FID INTEGER PRIMARY KEY, FName TEXT(20))"}},
                                [](Db& db) -> Result<void> {
                                    auto r = db.exec("INSERT INTO ZZWidget (FName) VALUES ('one')");
                                    if (!r)
                                        return r.error();
                                    return {};
                                }});
    auto again = db::EnsureTemplateAccountSet();
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(*again);
    auto db = open(db::TemplateAccountSetPath());
    EXPECT_EQ(db->scalar("SELECT FName FROM ZZWidget")->toText(), "one");
    // The template is in the older layout: the upgrade has work to do.
    EXPECT_FALSE(db->columnExists("GLPref", "LastAppWriterID"));
    EXPECT_FALSE(db->tableExists("GLVchMaxNum"));
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLPref")->toInt(), 1);
    EXPECT_GT(db->scalar("SELECT count(*) FROM GLAccessType")->toInt(), 0);
    // No half-finished file may stay beside the template once it is in place.
    EXPECT_FALSE(QFileInfo::exists(db::TemplateAccountSetPath() + ".new"));
}

TEST_F(SchemaTemplate, FailingContributionLeavesTheTemplateInPlace) {
    ASSERT_TRUE(db::EnsureTemplateAccountSet().ok());
    // The template already has a GLAcct, so creating it a second time fails and with it the whole
    // build.
    db::RegisterTemplateTables({"broken", {{"GLAcct", "CREATE TABLE GLAcct (FAcctID TEXT(15))"}}, {}});
    auto r = db::EnsureTemplateAccountSet();
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(QFileInfo::exists(db::TemplateAccountSetPath()));
    // The earlier template must still open and hold its row, not merely exist as a file.
    EXPECT_EQ(open(db::TemplateAccountSetPath())->scalar("SELECT count(*) FROM GLPref")->toInt(), 1);
}

TEST_F(SchemaTemplate, ManagerDatabaseIsMadeOnlyWhenMissing) {
    ASSERT_TRUE(*db::EnsureManagerDatabase());
    {
        auto db = open(db::ManagerDatabasePath());
        EXPECT_EQ(db->scalar("SELECT FRole FROM SysUsers WHERE FUser = 'Manager'")->toInt(), 1);
        ASSERT_TRUE(db->exec("INSERT INTO SysUsers (FUser, FRole) VALUES ('wang', 0)").ok());
    }
    EXPECT_FALSE(*db::EnsureManagerDatabase());
    // Manager and wang make 2; a database made afresh would have lost wang.
    EXPECT_EQ(open(db::ManagerDatabasePath())->scalar("SELECT count(*) FROM SysUsers")->toInt(), 2);
}

}  // namespace
}  // namespace qb::test
