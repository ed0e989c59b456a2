// Ledger layouts on a real account set: the template's GLLdgPage and GLLdgCol
// plus the columns the upgrade adds must be everything the layout code reads
// and writes, with no column added at save time.

#include "tests/db/support_upgrade.h"

#include "common/ledger_layouts.h"
#include "db/upgrade/auto_upgrade.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "tests/support/scripted_ui.h"

#include <gmock/gmock.h>

namespace qb::test {
namespace {

// Checks that an account set made from the template and then upgraded already has the columns
// needed to save a ledger layout and load it again. Each test makes its own set through
// upgradedSet(), opens it and reads the table shapes with columnsOf(). The first test pins names,
// types and order of the columns; the second notes the shapes, saves a filled grid, compares the
// shapes and loads the layout into a second grid. The scripted UI stands in throughout, so a
// message box raised by the save shows up in ui.boxes().
class LedgerLayoutsOnUpgradedSet : public UpgradeFixture {
protected:
    ScriptedUi ui;
    // Declared after ui because it refers to it: members are destroyed in reverse order, so the
    // installation ends before ui does.
    ScopedUi installed{ui};

    QString upgradedSet() {
        const QString set = newSetFromTemplate();
        // A fatal gtest assertion returns void and cannot stand in a function that returns a
        // QString, so a failed upgrade is recorded and the test runs on.
        EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), db::UpgradeOutcome::Upgraded);
        return set;
    }

    // Joins name and declared type with one blank, as in "FCol SMALLINT", so a single list
    // comparison catches a missing, extra, moved or retyped column.
    static QStringList columnsOf(Db& db, const QString& table) {
        QStringList out;
        for (const ColumnInfo& c : db.columns(table))
            out << c.name + QLatin1Char(' ') + c.declaredType;
        return out;
    }
};

// The hand-made tables of tests/common/ledger_layouts_test.cpp follow this list.
TEST_F(LedgerLayoutsOnUpgradedSet, TemplateColumnsThenTheUpgradesOwn) {
    const QString set = upgradedSet();
    auto db = open(set);
    EXPECT_THAT(columnsOf(*db, "GLLdgPage"),
                testing::ElementsAre(
                    "FLdgID TEXT(40)", "FLdgName TEXT(80)", "FWholeTextLine YESNO", "FTabExtBottom YESNO",
                    "fPrintPageNo SMALLINT", "fForcePage SMALLINT", "fRerangePageNo SMALLINT",
                    "FLeftMargin INTEGER", "FRightMargin INTEGER", "FTopMargin INTEGER", "FBottomMargin INTEGER",
                    "FPageType SMALLINT", "FPageWidth SMALLINT", "FPageHeight SMALLINT", "FPageOrient SMALLINT",
                    "FFontName TEXT(40)", "fFontSize FLOAT", "fFontBold YESNO", "FFontItalic YESNO",
                    "FHeadFontName TEXT(40)", "FHeadFontSize FLOAT", "FHeadFontBold YESNO",
                    "FHeadFontItalic YESNO", "FCols SMALLINT", "FFreezenCols SMALLINT", "FColorPrint YESNO",
                    "FFixedCols INTEGER", "FPageMode SMALLINT"));
    // FColHidden lands at ordinal position 3.
    EXPECT_THAT(columnsOf(*db, "GLLdgCol"), testing::ElementsAre("FLdgID TEXT(40)", "FCol SMALLINT",
                                                                 "FColWidth INTEGER", "FColHidden YESNO"));
}

// Before the template carried the full layout, saving on a fresh set either
// failed on missing columns or had to add them behind the upgrade's back.
TEST_F(LedgerLayoutsOnUpgradedSet, SavesAndLoadsALayoutWithoutChangingTheTables) {
    const QString set = upgradedSet();
    auto db = open(set);
    // Both shapes must be read before the save; they are what the tables are compared with
    // afterwards.
    const QStringList pageBefore = columnsOf(*db, "GLLdgPage");
    const QStringList colBefore = columnsOf(*db, "GLLdgCol");

    common::LedgerPageSettings page;
    page.orientation = 2;
    page.pageMode = 1;
    page.colorPrint = true;
    page.rerangePageNo = false;
    {
        // This grid lives only inside the block, so what the second grid shows later has come
        // through the tables.
        LedgerGrid grid;
        grid.setCols(4);
        // The widths run from 1001 to 1004, all different, so a width loaded into the wrong column
        // is noticed.
        for (int c = 1; c <= 4; ++c)
            grid.setColWidth(c, 1000 + c);
        grid.setColHidden(3, true);
        grid.setFrozenCols(2);
        grid.setFixedCols(1);
        grid.setLedgerName("明细账");
        grid.setLeftMargin(700);
        grid.setRightMargin(701);
        grid.setTopMargin(702);
        grid.setBottomMargin(703);
        QFont body("黑体");
        body.setPointSizeF(10.5);
        body.setBold(true);
        grid.setBodyFont(body);
        QFont title("宋体");
        title.setPointSizeF(16);
        title.setItalic(true);
        grid.setTextLineFont(1, title);
        common::SaveLedgerLayout(*db, "SubLdg", page, grid);
    }
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(columnsOf(*db, "GLLdgPage"), pageBefore);
    EXPECT_EQ(columnsOf(*db, "GLLdgCol"), colBefore);
    // FCol counts from 0 while the grid counts from 1: grid column 3 is stored as FCol = 2.
    // Because it is hidden, its row holds -1 instead of the width 1003.
    EXPECT_EQ(db->scalar("SELECT FColWidth FROM GLLdgCol WHERE FLdgID = ? AND FCol = ?", {"SubLdg", 2})->toInt(), -1);
    EXPECT_TRUE(db->scalar("SELECT FColHidden FROM GLLdgCol WHERE FLdgID = ? AND FCol = ?", {"SubLdg", 2})->toBool());
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLLdgCol WHERE FLdgID = ?", {"SubLdg"})->toInt(), 4);

    LedgerGrid again;
    again.setCols(4);
    common::LedgerPageSettings loaded;
    ASSERT_TRUE(common::LoadLedgerLayout(*db, "subldg", loaded, again));  // ids ignore letter case
    EXPECT_EQ(again.colWidth(1), 1001);
    EXPECT_EQ(again.colWidth(4), 1004);
    EXPECT_TRUE(again.colHidden(3));
    EXPECT_FALSE(again.colHidden(2));
    EXPECT_EQ(again.frozenCols(), 2);
    EXPECT_EQ(again.fixedCols(), 1);
    EXPECT_EQ(again.ledgerName(), "明细账");
    EXPECT_EQ(again.leftMargin(), 700);
    EXPECT_EQ(again.rightMargin(), 701);
    EXPECT_EQ(again.topMargin(), 702);
    EXPECT_EQ(again.bottomMargin(), 703);
    EXPECT_EQ(again.bodyFont().family(), "黑体");
    // 10.5 and 16 have exact binary forms, so these sizes can be compared with plain equality
    // after the trip through a FLOAT column.
    EXPECT_EQ(again.bodyFont().pointSizeF(), 10.5);
    EXPECT_TRUE(again.bodyFont().bold());
    EXPECT_EQ(again.textLineFont(1).family(), "宋体");
    EXPECT_EQ(again.textLineFont(1).pointSizeF(), 16);
    EXPECT_TRUE(again.textLineFont(1).italic());
    EXPECT_EQ(loaded.orientation, 2);
    EXPECT_EQ(loaded.pageMode, 1);
    EXPECT_TRUE(loaded.colorPrint);
    EXPECT_TRUE(loaded.printPageNo);
    EXPECT_FALSE(loaded.rerangePageNo);
    expectSound(set);
}

}  // namespace
}  // namespace qb::test
