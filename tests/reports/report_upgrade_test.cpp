// The conversion of old reports at the first opening of a set made by the
// program: the preset chart's balance sheet, and a hand-described old report
// of 20 x 8 with heights, widths, texts, merges and a named cell added to
// the set before its first opening.

#include "tests/reports/report_fixture.h"

#include "admin/user_identity.h"
#include "common/app_session.h"
#include "db/upgrade/auto_upgrade.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/report_storage.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace qb::test {
namespace {

using spreadsheet::Sheet;

// Tests seed old-layout data into the closed set, call openSet, which runs the conversion, and
// then inspect the result. addOldReport therefore has to come before openSet and load after it.
class ReportConversion : public ReportSetFixture {
protected:
    // The old report 7 ("月报", 20 rows x 8 columns) described row by row.
    void addOldReport() {
        execOn(set, "INSERT INTO GLRpt (FRptID, FRptName, FRows, FCols, FGridLines, FColHeaders, FLeftMargin, "
                    "FRightMargin, FTopMargin, FBottomMargin, FWholeTextLine) "
                    "VALUES (7, '月报', 20, 8, 1, 2, 1440, 720, NULL, 0, 1)");
        execOn(set, "CREATE TABLE GLRptRows (FRptID INTEGER NOT NULL, FRowIndex SMALLINT NOT NULL, "
                    "FRowHeight INTEGER, PRIMARY KEY (FRptID, FRowIndex))");
        // FRowIndex counts from 0: indexes 0, 4 and 19 are sheet rows 1, 5 and 20. Index 20 would
        // be row 21, past the 20 rows of the report, and the converted sheet must still have 20.
        execOn(set, "INSERT INTO GLRptRows VALUES (7, 0, 600), (7, 4, 450), (7, 19, 350), (7, 20, 999)");
        // Columns count from 0 as well, so index 1 sets the width of sheet column 2.
        execOn(set, "INSERT INTO GLRptCols VALUES (7, 1, 2400)");
        // Text 1 carries a full font description; text 6 is empty with NULL font fields, so the
        // conversion meets both cases.
        execOn(set, "INSERT INTO GLRptText (FRptID, FIndex, FText, FFontName, fFontSize, fFontBold) "
                    "VALUES (7, 1, '|月报|', '黑体', 18, 1), (7, 6, '', NULL, NULL, NULL)");
        // Cells count from 1, unlike the heights and widths. Only (2, 2) has a name, and the cell
        // in row 21 lies outside the sheet; the tests below rely on there being four rows here and
        // one named cell.
        execOn(set, "INSERT INTO GLRptCells (FRptID, FRow, FCol, FCellName, FFormula, FFormat, FAlignment, FLock, "
                    "FForeColor, FBackColor) VALUES "
                    "(7, 1, 1, NULL, '项目', NULL, 0, 1, NULL, NULL), "
                    "(7, 2, 2, '101', '=<1001>', '#,##0.00', 1, 0, 255, 65535), "
                    "(7, 3, 2, NULL, '=B2*2', NULL, 2, 0, NULL, NULL), "
                    "(7, 21, 1, NULL, 'outside', NULL, 0, 0, NULL, NULL)");
        execOn(set, "CREATE TABLE GLRptMergeCell (FRptID INTEGER, FRow SMALLINT, FCol SMALLINT, FRow2 SMALLINT, "
                    "FCol2 SMALLINT)");
        execOn(set, "INSERT INTO GLRptMergeCell VALUES (7, 1, 1, 1, 3), (7, 0, 4, 2, 5)");
    }
    // The id is set first because LoadReportData is given nothing else that tells it which report
    // to read. The check is an EXPECT because fatal gtest assertions need a void function; after a
    // failed load the caller still gets a sheet.
    std::unique_ptr<Sheet> load(std::int32_t id) {
        auto s = std::make_unique<Sheet>();
        s->setReportId(id);
        EXPECT_TRUE(reports::LoadReportData(*db, *s));
        return s;
    }
};

TEST_F(ReportConversion, TheFirstOpeningConvertsEveryOldReportAndRemovesTheOldLayout) {
    addOldReport();
    ASSERT_TRUE(openSet()) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();

    for (const char* table : {"GLRptRows", "GLRptCols", "GLRptText", "GLRptMergeCell"})
        EXPECT_FALSE(db->tableExists(table)) << table;
    for (const char* c : {"FRows", "FCols", "FGridLines", "FLeftMargin", "FWholeTextLine"})
        EXPECT_FALSE(db->columnExists("GLRpt", c)) << c;
    for (const char* c : {"FFormula", "FFormat", "FAlignment", "FLock", "FForeColor", "FBackColor"})
        EXPECT_FALSE(db->columnExists("GLRptCells", c)) << c;

    // The preset chart's balance sheet keeps its id, name and type.
    const auto balance = db->scalar("SELECT FRptID FROM GLRpt WHERE FRptName = ?", {QString::fromUtf8("资产负债表")});
    // Fatal, since the lines below dereference the value. ok() is tested first so that isMissing()
    // is asked only of a result that exists.
    ASSERT_TRUE(balance.ok() && !balance->isMissing());
    EXPECT_EQ(db->scalar("SELECT FRptType FROM GLRpt WHERE FRptID = ?", {balance->toInt()})->toInt(), 1);
    const auto bsp = load(std::int32_t(balance->toInt()));
    Sheet& bs = *bsp;
    EXPECT_EQ(bs.rowCount(), 4);
    EXPECT_EQ(bs.cellText(1, 1), QString::fromUtf8("资产"));
    EXPECT_EQ(bs.cellAlign(1, 1), spreadsheet::Align::Centre);  // old 2
    EXPECT_EQ(bs.cellAlign(2, 1), spreadsheet::Align::Left);    // old 0
    EXPECT_EQ(bs.colWidth(1), 2400);
    EXPECT_EQ(bs.headerFooterText(1), QString::fromUtf8("资产负债表"));

    const auto loaded = load(7);
    Sheet& s = *loaded;
    EXPECT_EQ(s.spreadName(), QString::fromUtf8("月报"));
    EXPECT_EQ(s.rowCount(), 20);
    EXPECT_EQ(s.colCount(), 8);
    // Old indexes 0, 4 and 19 come back as rows 1, 5 and 20.
    EXPECT_EQ(s.rowHeight(1), 600);
    EXPECT_EQ(s.rowHeight(5), 450);
    EXPECT_EQ(s.rowHeight(20), 350);
    EXPECT_EQ(s.colWidth(2), 2400);
    EXPECT_EQ(s.leftMargin(), 254);   // 1440 twips x 254.3 / 1440
    // 720 x 254.3 / 1440 = 127.15, kept as 127.
    EXPECT_EQ(s.rightMargin(), 127);
    // The old top margin was NULL and reads as 0.
    EXPECT_EQ(s.topMargin(), 0);
    EXPECT_TRUE(s.wholeTextLine());
    EXPECT_EQ(s.headerRowCount(), 2);
    EXPECT_EQ(s.headerFooterText(1), QString::fromUtf8("|月报|"));
    EXPECT_EQ(s.pageLine(1).font.name, QString::fromUtf8("黑体"));
    EXPECT_TRUE(s.pageLine(1).font.bold);
    EXPECT_EQ(s.headerFooterText(6), QString());
    EXPECT_EQ(s.cellFormula(2, 2), "=<1001>");
    EXPECT_EQ(s.cellFormat(2, 2), "#,##0.00");
    // Old alignment 1 becomes Right, and 2 becomes Centre on the next line; together with the
    // balance sheet's 0 for Left this covers the three old codes used here.
    EXPECT_EQ(s.cellAlign(2, 2), spreadsheet::Align::Right);
    EXPECT_EQ(s.cellAlign(3, 2), spreadsheet::Align::Centre);
    EXPECT_TRUE(s.cellLocked(1, 1));
    EXPECT_EQ(s.cellForeColor(2, 2), 255);
    EXPECT_EQ(s.cellBackColor(2, 2), 65535);
    // Empty colours: black on white.
    EXPECT_EQ(s.cellForeColor(1, 1), 0);
    EXPECT_EQ(s.cellBackColor(1, 1), 16777215);
    // The sheet gives the name with "(0,0)" appended, while the GLRptCells row checked below keeps
    // the plain "101".
    EXPECT_EQ(s.cellName(2, 2), "101(0,0)");
    // One merge; the row with FRow 0 is skipped.
    ASSERT_EQ(s.merges().size(), 1u);
    EXPECT_EQ(s.merges()[0], (spreadsheet::MergeRange{1, 1, 1, 3}));
    // Of the four old rows only the named cell stays in GLRptCells; the text of the unnamed (1, 1)
    // is found in GLRptCellData instead.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLRptCells WHERE FRptID = 7")->toInt(), 1);
    EXPECT_EQ(db->scalar("SELECT FCellName FROM GLRptCells WHERE FRptID = 7")->toText(), "101");
    EXPECT_EQ(db->scalar("SELECT FCellText FROM GLRptCellData WHERE FRptID = 7 AND FRow = 1 AND FCol = 1")->toText(),
              QString::fromUtf8("项目"));
}

// Fails the conversion on report 7 alone and expects the whole set to be left in its old layout,
// then opens it again without the fault.
TEST_F(ReportConversion, AFailureConvertsNothingAndStopsTheUpgrade) {
    addOldReport();
    // A TEMP trigger exists only on the connection that creates it, so it has to be made through
    // the hook on the upgrade's own connection, and it leaves nothing in the file. RAISE(ABORT)
    // undoes just the failing statement, so whatever was written before it disappears only if the
    // upgrade rolls back.
    db::SetUpgradeConnectionHook([](Db& d) {
        (void)d.exec("CREATE TEMP TRIGGER IF NOT EXISTS fail_texts BEFORE INSERT ON main.GLRptCellData "
                     "WHEN NEW.FRptID = 7 BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    });
    EXPECT_FALSE(openSet());
    // The hook outlives the opening; left in place, it would also break the second opening below.
    db::SetUpgradeConnectionHook({});
    ASSERT_FALSE(ui.prompts().isEmpty());
    const QString message = ui.prompts().at(0);
    EXPECT_TRUE(message.startsWith(
        QString::fromUtf8("报表自动升级发生错误。在Auto...Rpt60To61。位于[更新GLRpt]附近。\r\n错误明细：")))
        << message.toStdString();
    EXPECT_TRUE(message.contains("disk I/O error"));
    auto file = open(set);
    EXPECT_TRUE(file->columnExists("GLRpt", "FRows"));
    EXPECT_FALSE(file->columnExists("GLRpt", "FRptData"));
    EXPECT_TRUE(file->tableExists("GLRptMergeCell"));
    EXPECT_EQ(file->scalar("SELECT count(*) FROM GLRptCells WHERE FRptID = 7")->toInt(), 4);
    // Counts the texts of all reports, not just report 7: no other report may stay converted when
    // one fails.
    EXPECT_EQ(file->scalar("SELECT count(*) FROM GLRptCellData")->toInt(), 0);

    // Without the fault the next opening converts it.
    file.reset();
    // Drops the failure's prompts, so that those printed below belong to the second opening.
    ui.clearRecords();
    ASSERT_TRUE(openSet()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(load(7)->cellText(1, 1), QString::fromUtf8("项目"));
}

TEST_F(ReportConversion, ARunKilledAfterTheFirstCommitIsCompletedByTheNextOpening) {
    addOldReport();
    const QString file = set;
    // The opening runs in a child process because SIGKILL cannot be caught: the child dies without
    // destructors or rollback, and the test process survives to examine the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first statement that removes an old column comes after the
        // conversion's commit.
        db::SetUpgradeConnectionHook([](Db& d) {
            // SQLite calls this as a statement starts to run, with its SQL text in x, so the kill
            // lands before the column is dropped. "GLRpt" also matches longer table names such as
            // GLRptCells.
            sqlite3_trace_v2(
                d.handle().getHandle(), SQLITE_TRACE_STMT,
                [](unsigned, void*, void*, void* x) -> int {
                    const QString sql = QString::fromUtf8(static_cast<const char*>(x));
                    if (sql.contains("DROP COLUMN", Qt::CaseInsensitive) && sql.contains("GLRpt"))
                        raise(SIGKILL);
                    return 0;
                },
                nullptr);
        });
        openSet();
        // Reached only if no statement matched. _exit keeps the child from going on through the
        // rest of the test run, and its normal exit status makes the WIFSIGNALED check fail.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    {
        // Both layouts are present at this point: the filled FRptData shows that the conversion
        // was committed, and FRows that the removal had not begun on GLRpt.
        auto half = open(file);
        EXPECT_TRUE(half->columnExists("GLRpt", "FRptData"));
        EXPECT_TRUE(half->columnExists("GLRpt", "FRows"));
        EXPECT_FALSE(half->scalar("SELECT FRptData FROM GLRpt WHERE FRptID = 7")->toBlob().isEmpty());
    }
    // This opening starts from the half-finished state and has to remove the old layout without
    // losing the converted report.
    ASSERT_TRUE(openSet()) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    EXPECT_FALSE(db->columnExists("GLRpt", "FRows"));
    EXPECT_FALSE(db->tableExists("GLRptMergeCell"));
    const auto s = load(7);
    EXPECT_EQ(s->rowCount(), 20);
    EXPECT_EQ(s->cellName(2, 2), "101(0,0)");
}

TEST_F(ReportConversion, OldReportRightsEndKeyedByTheUsersIdentity) {
    // Puts back the old rights table, keyed by user name, with one row of right 15 for Manager on
    // each report.
    execOn(set, "DROP TABLE GLRptRight");
    execOn(set, "CREATE TABLE GLRptRight (FRptID INTEGER NOT NULL, FUser TEXT(16) NOT NULL, FRight INTEGER, "
                "PRIMARY KEY (FRptID, FUser))");
    execOn(set, "INSERT INTO GLRptRight SELECT FRptID, 'Manager', 15 FROM GLRpt");
    ASSERT_TRUE(openSet()) << ui.prompts().join("|").toStdString();
    // One row per report under the session user's binary id means that no right was lost in the
    // change of key; the next check finds none under another id.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLRptRight WHERE FbinUser = ?", {common::CurrentSession.FbinPID})
                  ->toInt(),
              db->scalar("SELECT count(*) FROM GLRpt")->toInt());
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLRptRight WHERE FbinUser <> ?", {common::CurrentSession.FbinPID})
                  ->toInt(),
              0);
}

// With all three tables gone there is nothing to convert, so the opening itself has to create
// them, with the new columns included.
TEST_F(ReportConversion, ASetWithoutReportTablesGetsTheCurrentLayout) {
    execOn(set, "DROP TABLE GLRptRight");
    execOn(set, "DROP TABLE GLRptCells");
    execOn(set, "DROP TABLE GLRpt");
    ASSERT_TRUE(openSet()) << ui.prompts().join("|").toStdString();
    for (const char* c : {"FRptData", "FPrinterData", "FRptType"})
        EXPECT_TRUE(db->columnExists("GLRpt", c)) << c;
    for (const char* c : {"FCellYear", "FCellPeriod", "FIsAccuAmt", "FRealPeriod"})
        EXPECT_TRUE(db->columnExists("GLRptCells", c)) << c;
    EXPECT_TRUE(db->columnExists("GLRptRight", "FbinUser"));
}

}  // namespace
}  // namespace qb::test
