// Stored ledger layouts (GLLdgPage / GLLdgCol) and the grid font helpers.
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

namespace qb::common {
namespace {

// The layout tables of an upgraded account set: the template's columns, then
// those the upgrade appends (tests/db checks a real upgraded set against the
// same column list).
std::unique_ptr<Db> UpgradedLayoutDb() {
    auto db = Db::openMemory();
    EXPECT_TRUE(db);
    EXPECT_TRUE((*db)->execScript(
        "CREATE TABLE GLLdgPage (FLdgID TEXT(40) COLLATE NOCASE NOT NULL, FLdgName TEXT(80), "
        "FWholeTextLine YESNO, FTabExtBottom YESNO, fPrintPageNo SMALLINT, fForcePage SMALLINT, "
        "fRerangePageNo SMALLINT, FLeftMargin INTEGER, FRightMargin INTEGER, FTopMargin INTEGER, "
        "FBottomMargin INTEGER, FPageType SMALLINT, FPageWidth SMALLINT, FPageHeight SMALLINT, "
        "FPageOrient SMALLINT, FFontName TEXT(40), fFontSize FLOAT, fFontBold YESNO, FFontItalic YESNO, "
        "FHeadFontName TEXT(40), FHeadFontSize FLOAT, FHeadFontBold YESNO, FHeadFontItalic YESNO, "
        "FCols SMALLINT, FFreezenCols SMALLINT, CONSTRAINT PrimaryKey PRIMARY KEY (FLdgID));"
        "ALTER TABLE GLLdgPage ADD COLUMN FColorPrint YESNO;"
        "ALTER TABLE GLLdgPage ADD COLUMN FFixedCols INTEGER;"
        "ALTER TABLE GLLdgPage ADD COLUMN FPageMode SMALLINT;"
        "CREATE TABLE GLLdgCol (FLdgID TEXT(40) COLLATE NOCASE NOT NULL, FCol SMALLINT NOT NULL, "
        "FColWidth INTEGER, CONSTRAINT PrimaryKey PRIMARY KEY (FLdgID, FCol));"
        "ALTER TABLE GLLdgCol ADD COLUMN FColHidden YESNO"));
    return std::move(*db);
}

// Gives the columns one known width, so that any other width found later must come from the test
// itself, a loaded layout or a font rescale.
void Columns(LedgerGrid& grid, int n, int width = 1000) {
    grid.setCols(n);
    for (int c = 1; c <= n; ++c)
        grid.setColWidth(c, width);
}

TEST(LedgerLayouts, FirstOpeningGivesTheDefaults) {
    auto db = UpgradedLayoutDb();
    LedgerGrid grid;
    Columns(grid, 3);
    grid.setLedgerName("总账");
    LedgerPageSettings page;
    // Set against the default on purpose: the check for true further down then proves that the
    // load overwrote it. The page mode, in contrast, is kept and handed on to the grid.
    page.printPageNo = false;
    page.pageMode = 2;
    // False means that no stored column widths were applied. The defaults for margins, fonts and
    // text lines are set all the same.
    EXPECT_FALSE(LoadLedgerLayout(*db, "TriBal", page, grid));
    EXPECT_EQ(grid.leftMargin(), 567);
    EXPECT_EQ(grid.bottomMargin(), 567);
    EXPECT_EQ(grid.bodyFont().family(), "宋体");
    EXPECT_EQ(grid.bodyFont().pointSizeF(), 9);
    EXPECT_EQ(grid.textLineFont(7).family(), "宋体");
    EXPECT_EQ(grid.textLineFont(1).family(), "黑体");
    EXPECT_EQ(grid.textLineFont(1).pointSizeF(), 18);
    EXPECT_TRUE(grid.textLineFont(1).bold());
    EXPECT_TRUE(page.printPageNo && page.forcePage && page.rerangePageNo);
    EXPECT_EQ(page.orientation, -1);
    EXPECT_EQ(grid.pageMode(), 2);
    EXPECT_EQ(grid.textLineText(2), "|第 &[页] 页");
    EXPECT_EQ(grid.textLineText(1), "总账");
    EXPECT_EQ(grid.colWidth(2), 1000);
}

TEST(LedgerLayouts, SavedLayoutComesBackWithHiddenColumnsAsMinusOne) {
    auto db = UpgradedLayoutDb();
    LedgerPageSettings page;
    {
        LedgerGrid grid;
        Columns(grid, 4);
        grid.setColWidth(1, 1500);
        grid.setColHidden(3, true);
        grid.setFrozenCols(2);
        grid.setFixedCols(1);
        grid.setLedgerName("上机日志");
        grid.setLeftMargin(800);
        grid.setWholeTextLineOnPage(true);
        QFont body("黑体");
        body.setPointSizeF(11);
        body.setItalic(true);
        grid.setBodyFont(body);
        QFont title("黑体");
        title.setPointSizeF(18);
        title.setBold(true);
        grid.setTextLineFont(1, title);
        page.printPageNo = false;
        page.orientation = 2;
        page.pageMode = 1;
        SaveLedgerLayout(*db, "Log", page, grid);
    }
    // FCol counts from 0, so grid column 3 is stored as FCol 2. A width of -1 marks it as hidden.
    EXPECT_EQ((*db->scalar("SELECT FColWidth FROM GLLdgCol WHERE FLdgID = 'Log' AND FCol = 2")).toInt(), -1);
    // A hidden column comes back hidden even when its flag says otherwise.
    ASSERT_TRUE(db->exec("UPDATE GLLdgCol SET FColHidden = 0 WHERE FCol = 2"));

    LedgerGrid again;
    // The column count has to be set before loading, because the stored widths are only applied to
    // a grid with no more columns than were saved. The grid and the page settings are both new, so
    // what is found in them came through the tables.
    Columns(again, 4);
    LedgerPageSettings loaded;
    ASSERT_TRUE(LoadLedgerLayout(*db, "Log", loaded, again));
    EXPECT_EQ(again.colWidth(1), 1500);
    EXPECT_TRUE(again.colHidden(3));
    EXPECT_EQ(again.colWidth(3), 1000);  // the width of a hidden column is not -1
    EXPECT_EQ(again.frozenCols(), 2);
    EXPECT_EQ(again.fixedCols(), 1);
    EXPECT_EQ(again.ledgerName(), "上机日志");
    EXPECT_EQ(again.leftMargin(), 800);
    EXPECT_TRUE(again.wholeTextLineOnPage());
    EXPECT_EQ(again.bodyFont().family(), "黑体");
    EXPECT_TRUE(again.bodyFont().italic());
    EXPECT_EQ(again.textLineFont(1).pointSizeF(), 18);
    EXPECT_TRUE(again.textLineFont(1).bold());
    EXPECT_FALSE(loaded.printPageNo);
    EXPECT_EQ(loaded.orientation, 2);
    EXPECT_EQ(loaded.pageMode, 1);
    EXPECT_EQ(again.pageMode(), 0);  // the grid's own page mode is left alone
    EXPECT_EQ(again.textLineText(2), " ");
    EXPECT_FALSE(again.renumberPages());  // stored renumbering without page numbers
    EXPECT_EQ((*db->scalar("SELECT count(*) FROM GLLdgPage")).toInt(), 1);

    // Saving again updates in place.
    SaveLedgerLayout(*db, "Log", loaded, again);
    // Four rows and not eight: the columns of this ledger keep one row each under the key of
    // FLdgID and FCol.
    EXPECT_EQ((*db->scalar("SELECT count(*) FROM GLLdgCol")).toInt(), 4);
}

TEST(LedgerLayouts, ColumnWidthsApplyOnlyWhenTheGridHasNoMoreColumnsThanSaved) {
    auto db = UpgradedLayoutDb();
    LedgerPageSettings page;
    LedgerGrid saved;
    Columns(saved, 3, 2000);
    saved.setLeftMargin(1000);
    SaveLedgerLayout(*db, "X", page, saved);

    LedgerGrid wider;
    Columns(wider, 4);
    // False speaks only of the widths. With four columns against three saved, none is applied, not
    // even to the first three, yet the margin from the page row is.
    EXPECT_FALSE(LoadLedgerLayout(*db, "X", page, wider));
    EXPECT_EQ(wider.colWidth(1), 1000);
    EXPECT_EQ(wider.leftMargin(), 1000);  // page settings still apply

    LedgerGrid narrower;
    Columns(narrower, 2);
    // Two columns are fewer than the three saved, so they take the first two widths and the third
    // is left unused.
    EXPECT_TRUE(LoadLedgerLayout(*db, "X", page, narrower));
    EXPECT_EQ(narrower.colWidth(2), 2000);
}

TEST(LedgerLayouts, BlankIdStoresNothing) {
    auto db = UpgradedLayoutDb();
    LedgerGrid grid;
    Columns(grid, 2);
    // The NOT NULL key column would accept a string of blanks, so the refusal has to come from
    // SaveLedgerLayout itself.
    SaveLedgerLayout(*db, "  ", LedgerPageSettings{}, grid);
    EXPECT_EQ((*db->scalar("SELECT count(*) FROM GLLdgPage")).toInt(), 0);
}

TEST(LedgerLayouts, ALockedRowBeepsOncePerAttemptAndTheSaveCompletes) {
    auto db = UpgradedLayoutDb();
    test::ScriptedUi ui;
    // Declared after ui and so destroyed before it, which keeps the installed reference from
    // outliving its target.
    test::ScopedUi installed(ui);
    SetDbConflictRetryTiming(std::chrono::seconds(5), std::chrono::milliseconds(1));
    LedgerGrid grid;
    Columns(grid, 2);
    db->injectFailure(5 /* SQLITE_BUSY */, 2);  // the insert, after BEGIN
    // The injected lock is passed on by HandleDbConflictError as a retry: one beep, no box, and
    // the save still returns true. The count below shows that the repeated attempt left exactly
    // one row.
    EXPECT_TRUE(SaveLedgerPage(*db, "Busy", LedgerPageSettings{}, grid));
    EXPECT_EQ(ui.beeps(), 1);
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ((*db->scalar("SELECT count(*) FROM GLLdgPage WHERE FLdgID = 'Busy'")).toInt(), 1);
}

TEST(LedgerLayouts, AFailedPageSaveIsReportedAndRolledBack) {
    auto db = UpgradedLayoutDb();
    test::ScriptedUi ui;
    test::ScopedUi installed(ui);
    LedgerGrid grid;
    Columns(grid, 2);
    db->injectFailure(13 /* SQLITE_FULL */, 2);  // the update after the insert
    // A full disk is not a lock, so the save ends with one box and without a retry. The failing
    // statement comes after the insert, so the empty table shows that the insert was undone as
    // well.
    EXPECT_FALSE(SaveLedgerPage(*db, "Full", LedgerPageSettings{}, grid));
    EXPECT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ((*db->scalar("SELECT count(*) FROM GLLdgPage")).toInt(), 0);
}

TEST(LedgerFonts, RescaleFollowsTheWidthOfXAndKeepsHiddenColumns) {
    LedgerGrid grid;
    Columns(grid, 3, 1000);
    grid.setColHidden(2, true);
    QFont small("DejaVu Sans");
    small.setPointSizeF(9);
    grid.setBodyFont(small);
    SetLedgerFont(grid, "DejaVu Sans", 18, false, false, true);
    // From 9 to 18 points the letter X gets about twice as wide, so 1000 becomes about 2000. The
    // tolerance allows for glyph widths that do not scale exactly with the point size.
    EXPECT_NEAR(grid.colWidth(1), 2000, 150);
    EXPECT_TRUE(grid.colHidden(2));
    EXPECT_EQ(grid.textLineFont(2).pointSizeF(), 18);
    EXPECT_EQ(grid.textLineFont(7).pointSizeF(), 18);
    SetLedgerFont(grid, "DejaVu Sans", 9, false, false, false);
    // Half the font size would bring the width back to about 1000 if the last argument did not
    // switch the rescale off.
    EXPECT_NEAR(grid.colWidth(1), 2000, 150);  // no rescale asked
}

TEST(LedgerFonts, ChoosersApplyOnlyAConfirmedChoice) {
    LedgerGrid grid;
    Columns(grid, 1);
    bool confirm = false;
    // The chooser changes the font even when it answers false, so a caller must go by the answer
    // and not by whether the font differs. The lambda refers to the local confirm, which is why
    // the previous chooser has to be put back before the test ends.
    auto previous = InstallFontChooser([&](QFont& font) {
        font = QFont("DejaVu Serif");
        font.setPointSizeF(12);
        return confirm;
    });
    EXPECT_FALSE(ChooseTitleFont(grid));
    EXPECT_NE(grid.textLineFont(1).family(), "DejaVu Serif");
    confirm = true;
    EXPECT_TRUE(ChooseTitleFont(grid));
    EXPECT_EQ(grid.textLineFont(1).family(), "DejaVu Serif");
    // Choosing the title font must leave the body font alone.
    EXPECT_NE(grid.bodyFont().family(), "DejaVu Serif");
    EXPECT_TRUE(ChooseLedgerFont(grid, false));
    EXPECT_EQ(grid.bodyFont().pointSizeF(), 12);
    InstallFontChooser(previous);
}

}  // namespace
}  // namespace qb::common
