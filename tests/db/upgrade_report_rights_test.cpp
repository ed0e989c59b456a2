// The report rights of an old file: the name-keyed rows get the binary
// user key in front of FUser, filled from it, and the row key becomes
// (FRptID, FbinUser); a file already keyed by identity is left alone.

#include "tests/db/support_upgrade.h"

#include "db/upgrade/auto_upgrade.h"
#include "tests/support/scripted_ui.h"

namespace qb::test {
namespace {

class ReportRightsUpgrade : public UpgradeFixture {
protected:
    ScriptedUi ui;
    ScopedUi installed{ui};
};

TEST_F(ReportRightsUpgrade, NameKeyedRowsTakeTheBinaryKeyInFUsersPlace) {
    struct Case {
        const char* name;
        const char* ddl;
    };
    // The old key on the column, as a named constraint, or none at all.
    for (const Case& c : {Case{"column_key", "FRptID INTEGER NOT NULL, FUser TEXT(16) NOT NULL, FRight INTEGER, "
                                             "PRIMARY KEY (FRptID, FUser)"},
                          Case{"named_key", "FRptID INTEGER NOT NULL, FUser TEXT(16) NOT NULL, FRight INTEGER, "
                                            "CONSTRAINT PrimaryKey PRIMARY KEY (FRptID, FUser)"},
                          Case{"no_key", "FRptID INTEGER, FUser TEXT(16), FRight INTEGER"}}) {
        SCOPED_TRACE(c.name);
        const QString set = newFile(QStringLiteral("%1.AIS").arg(QLatin1String(c.name)),
                                    QStringLiteral("CREATE TABLE GLPref (FCurrYear SMALLINT, FCurrPeriod SMALLINT, "
                                                   "FPeriodsPerYear SMALLINT, FProgramVersion INTEGER);"
                                                   "INSERT INTO GLPref VALUES (2001, 5, 12, 1);"
                                                   "CREATE TABLE GLRptRight (%1);"
                                                   "INSERT INTO GLRptRight VALUES (1, 'wang', 15);"
                                                   "INSERT INTO GLRptRight VALUES (1, 'li', 1);"
                                                   "INSERT INTO GLRptRight VALUES (2, 'wang', 3);")
                                        .arg(QLatin1String(c.ddl)));
        ASSERT_EQ(db::UpgradeAccountSetIfNeeded(set), db::UpgradeOutcome::Upgraded) << ui.prompts().join("|").toStdString();
        expectSound(set);
        auto db = open(set);
        const auto cols = db->columns("GLRptRight");
        ASSERT_EQ(cols.size(), 4u);
        EXPECT_EQ(cols[1].name, "FbinUser");  // one place before FUser
        EXPECT_EQ(cols[2].name, "FUser");
        EXPECT_EQ(db->scalar("SELECT FRight FROM GLRptRight WHERE FRptID = 2 AND FbinUser = ?", {QByteArray("wang")})
                      ->toInt(),
                  3);
        EXPECT_EQ(db->scalar("SELECT count(*) FROM GLRptRight")->toInt(), 3);
        // The new key refuses a second row for the same report and user.
        EXPECT_FALSE(db->exec("INSERT INTO GLRptRight (FRptID, FbinUser, FUser, FRight) VALUES (1, ?, 'x', 1)",
                              {QByteArray("li")}));
        EXPECT_TRUE(db->exec("INSERT INTO GLRptRight (FRptID, FbinUser, FUser, FRight) VALUES (3, ?, 'x', 1)",
                             {QByteArray("li")}));
    }
}

}  // namespace
}  // namespace qb::test
