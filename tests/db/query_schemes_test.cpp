/*
 * Checks the store of named query schemes, which keeps the state of a form's controls per user and
 * scheme type in GLQueryScheme. The fixture builds that table in the test database, and the tests
 * save, load, list and remove through QuerySchemeStore, then compare the controls or count the
 * rows. One control takes one row, so the scheme made by Controls() counts as four. The last two
 * tests make SQLite fail part-way and expect the old rows to survive and one message to appear.
 */
#include "db/query_schemes.h"

#include "common/ui_service.h"
#include "db/schema/schema.h"
#include "tests/db/core_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::db {
namespace {

using qb::test::Exec;
using qb::test::RowCount;
using qb::test::Scalar;

const QString kVoucher = QString::fromUtf8(kVoucherQuerySchemeType);
const QString kContract = QString::fromUtf8(kContractQuerySchemeType);

// The two txtValue entries differ in index, so a name alone does not identify a control. The last
// two flags are visible and enabled: txtValue 0 is visible but disabled, txtValue 1 hidden but
// enabled.
QueryScheme Controls(const QString& value) {
    return {{"lstField", 0, "ComboBox", "Text", QStringLiteral("摘要"), true, true},
            {"txtValue", 0, "TextBox", "Text", value, true, false},
            {"txtValue", 1, "TextBox", "Text", QStringLiteral("二"), false, true},
            {"optUnPosted", 0, "OptionButton", "Boolean", "1", true, true}};
}

class QuerySchemes : public qb::test::CoreDbTest {
protected:
    // The base class is already built here, so db() can be used. The table must be created before
    // the ALTER statements, and gtest's fatal assertions cannot be used in a constructor, hence
    // EXPECT.
    QuerySchemes() {
        EXPECT_TRUE(CreateCurrentTable(db(), "GLQueryScheme").ok());
        // The columns the column step adds after the key columns.
        Exec(db(), "ALTER TABLE GLQueryScheme ADD COLUMN FObjectType TEXT(20) DEFAULT ''");
        Exec(db(), "ALTER TABLE GLQueryScheme ADD COLUMN FValueType TEXT(20) DEFAULT ''");
        Exec(db(), "ALTER TABLE GLQueryScheme ADD COLUMN FValue TEXT(255) DEFAULT ''");
        Exec(db(), "ALTER TABLE GLQueryScheme ADD COLUMN FObjValue LONGTEXT DEFAULT ''");
        Exec(db(), "ALTER TABLE GLQueryScheme ADD COLUMN FVisible YESNO DEFAULT 1");
        Exec(db(), "ALTER TABLE GLQueryScheme ADD COLUMN FEnabled YESNO DEFAULT 1");
    }
};

TEST_F(QuerySchemes, SavedControlsLoadBackWithQuotesKeptAsData) {
    QuerySchemeStore store(db(), kVoucher, 7);
    // Spliced into the SQL text, this value would end the string literal early; it has to come
    // back unchanged, character for character.
    const QueryScheme saved = Controls(QStringLiteral("O'Brien'); DROP TABLE GLVch; --"));
    ASSERT_TRUE(store.save(QStringLiteral("  月末'方案 "), saved));
    EXPECT_EQ(store.names(), QStringList{QStringLiteral("月末'方案")});  // trimmed
    const auto loaded = store.load(QStringLiteral("月末'方案"));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), saved.size());
    for (const SchemeControl& c : saved) {
        const SchemeControl* back = FindSchemeControl(*loaded, c.objectName, c.objectIndex);
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(back, nullptr) << c.objectName.toStdString();
        EXPECT_TRUE(*back == c) << c.objectName.toStdString();
    }
    EXPECT_FALSE(FindSchemeControl(*loaded, "txtValue", 0)->restoresValue());  // disabled
    EXPECT_EQ(FindSchemeControl(*loaded, "txtValue", 2), nullptr);
    EXPECT_EQ(Scalar(db(), "SELECT COUNT(*) FROM GLQueryScheme WHERE FFilterOrSorter = 1").toInt(), 4);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(QuerySchemes, SavingUnderAnExistingNameReplacesAllItsRows) {
    QuerySchemeStore store(db(), kVoucher, 1);
    ASSERT_TRUE(store.save("A", Controls("x")));
    ASSERT_TRUE(store.save("B", Controls("y")));
    // One control replaces four. A save that only overwrote matching rows would leave the other
    // three behind, and load would return 4 instead of 1.
    ASSERT_TRUE(store.save("A", {{"txtValue", 0, "TextBox", "Text", "z", true, true}}));
    const auto a = store.load("A");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->size(), 1u);
    EXPECT_EQ(a->front().value, "z");
    EXPECT_EQ(store.load("B")->size(), 4u);
    EXPECT_EQ(store.names(), (QStringList{"A", "B"}));
}

TEST_F(QuerySchemes, UsersAndTypesKeepTheirOwnSchemesOfTheSameName) {
    // The three stores share one table and the name "S"; theirs differs from mine only in the
    // user, contracts only in the type.
    QuerySchemeStore mine(db(), kVoucher, 1);
    QuerySchemeStore theirs(db(), kVoucher, 2);
    QuerySchemeStore contracts(db(), kContract, 1);
    ASSERT_TRUE(mine.save("S", Controls("mine")));
    ASSERT_TRUE(theirs.save("S", Controls("theirs")));
    ASSERT_TRUE(contracts.save("S", Controls("contract")));
    // FindSchemeControl returns a pointer into the loaded scheme, which is a temporary here, so
    // the value must be read within the same expression.
    EXPECT_EQ(FindSchemeControl(*mine.load("S"), "txtValue", 0)->value, "mine");
    EXPECT_EQ(FindSchemeControl(*theirs.load("S"), "txtValue", 0)->value, "theirs");
    ASSERT_TRUE(theirs.remove("S"));
    EXPECT_EQ(mine.names(), QStringList{"S"});
    EXPECT_EQ(contracts.names(), QStringList{"S"});
    EXPECT_TRUE(theirs.names().isEmpty());
    // Loading a name that has no rows succeeds with an empty scheme; it is not an error.
    EXPECT_TRUE(theirs.load("S")->empty());
}

TEST_F(QuerySchemes, AUserWithoutSchemesGetsTheDefaultFromTheCurrentControls) {
    QuerySchemeStore store(db(), kVoucher, 3);
    const QString def = QString::fromUtf8(kDefaultQuerySchemeName);
    EXPECT_EQ(store.namesOrDefault(Controls("now")), QStringList{def});
    // The default is really stored, with the four controls passed in, and not just listed.
    EXPECT_EQ(store.load(def)->size(), 4u);
    // Saved before the default is removed, so the user is never without a scheme and
    // namesOrDefault has no reason to create one.
    ASSERT_TRUE(store.save("Other", Controls("x")));
    ASSERT_TRUE(store.remove(def));
    EXPECT_EQ(store.namesOrDefault(Controls("again")), QStringList{"Other"});  // not recreated
}

// A failed save changes nothing and says so: as a warning by default, as an
// error when the caller asks for the error icon.
TEST_F(QuerySchemes, AFailedSaveRollsBackAndSaysSo) {
    QuerySchemeStore store(db(), kVoucher, 1);
    ASSERT_TRUE(store.save("A", Controls("old")));
    for (const bool errorIcon : {false, true}) {
        // Drops the box of the previous pass, so the count of 1 below belongs to this pass alone.
        ui.clearRecords();
        db().injectFailure(SQLITE_FULL, 4);  // BEGIN, the delete, one insert; the second insert fails
        EXPECT_FALSE(store.save("A", Controls("new"), errorIcon));
        EXPECT_EQ(FindSchemeControl(*store.load("A"), "txtValue", 0)->value, "old");
        // When the second insert fails, the old rows are already deleted and one new row is in.
        // Only a rollback brings the count back to 4 with the value "old".
        EXPECT_EQ(RowCount(db(), "GLQueryScheme"), 4);
        ASSERT_EQ(ui.boxes().size(), 1u) << errorIcon;
        EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("方案保存失败"));
        EXPECT_EQ(ui.lastBox().title, QStringLiteral("信息提示"));
        // The mask leaves just the icon part of the style, so the buttons chosen do not affect the
        // comparison.
        EXPECT_EQ(ui.lastBox().style & 0x70, errorIcon ? common::MsgStyle::Critical : common::MsgStyle::Exclamation)
            << errorIcon;
    }
}

TEST_F(QuerySchemes, AFailedDeleteRollsBackAndShowsAnError) {
    QuerySchemeStore store(db(), kVoucher, 1);
    ASSERT_TRUE(store.save("A", Controls("old")));
    db().injectFailure(SQLITE_FULL, 2);  // BEGIN, then the delete fails
    EXPECT_FALSE(store.remove("A"));
    EXPECT_EQ(RowCount(db(), "GLQueryScheme"), 4);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("删除方案失败"));
    EXPECT_EQ(ui.lastBox().title, QStringLiteral("信息提示"));
    // remove is called without an icon argument and is expected to show the error icon, where a
    // failed save shows a warning by default.
    EXPECT_EQ(ui.lastBox().style & 0x70, common::MsgStyle::Critical);
}

}  // namespace
}  // namespace qb::db
