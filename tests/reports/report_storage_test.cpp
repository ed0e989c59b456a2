// Report storage on a set made by the program and opened after a logon:
// the save command's naming rules, what a save writes, a failed save that
// keeps the report as it was, loading, the report list, cell names.

#include "tests/reports/report_fixture.h"

#include "common/app_session.h"
#include "platform/profile/app_paths.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/cell_names.h"
#include "reports/report_storage.h"

#include <QDir>
#include <QFileInfo>

namespace qb::test {
namespace {

using reports::AskAndSaveReport;
using spreadsheet::Sheet;

class ReportStorage : public ReportSetFixture {
protected:
    // The base has to run first, as openSet works on the set it makes. The records are cleared
    // afterwards so that prompts from opening the set don't count in the tests, several of which
    // expect an exact number of boxes.
    void SetUp() override {
        ReportSetFixture::SetUp();
        ASSERT_TRUE(openSet()) << ui.prompts().join("|").toStdString();
        ui.clearRecords();
        sheet.setSpreadName(QString::fromUtf8(reports::kUnnamedReport));
        sheet.setCellFormula(1, 1, QStringLiteral("资产"));
        sheet.setCellFormula(2, 2, "1234.5");
        sheet.setCellFormat(2, 2, "#,##0.00");
        sheet.setCellFormula(3, 2, "=B2*2");
    }
    // The test framework builds a new fixture for each test, so changes to the sheet never reach
    // the next one.
    Sheet sheet;
};

TEST_F(ReportStorage, SavingANewReportWritesTheRowRightsNamedCellsAndTexts) {
    // The name is split over the columns read back below: code 101, year -2, period 3 and, from
    // the suffix, the accumulated flag.
    sheet.setCellName(2, 2, "101(-2,3).L");
    sheet.setCellName(3, 2, "   ");  // blank: no name
    answerInputs({QString::fromUtf8("月报")});
    // The last argument is the report period. It comes back as FRealPeriod 4, separate from the 3
    // that the cell name itself asks for.
    ASSERT_TRUE(AskAndSaveReport(*db, sheet, false, 4)) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    const std::int32_t id = sheet.reportId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(sheet.spreadName(), QString::fromUtf8("月报"));
    EXPECT_FALSE(sheet.modified());
    EXPECT_EQ(db->scalar("SELECT FRptName FROM GLRpt WHERE FRptID = ?", {id})->toText(), QString::fromUtf8("月报"));
    EXPECT_EQ(db->scalar("SELECT FRptType FROM GLRpt WHERE FRptID = ?", {id})->toInt(), 0);
    EXPECT_EQ(db->scalar("SELECT FRight FROM GLRptRight WHERE FRptID = ? AND FbinUser = ?",
                         {id, common::CurrentSession.FbinPID})
                  ->toInt(),
              15);
    // Two cells were given names, but the one made of spaces leaves no row.
    EXPECT_EQ(count("SELECT count(*) FROM GLRptCells WHERE FRptID = ?", {id}), 1);
    auto q = db->prepare("SELECT FRow, FCol, FCellName, FCellYear, FCellPeriod, FIsAccuAmt, FRealPeriod "
                         "FROM GLRptCells WHERE FRptID = ?");
    q->bind(1, id);
    ASSERT_TRUE(q->next().valueOr(false));
    EXPECT_EQ(q->getInt(0), 2);
    EXPECT_EQ(q->getInt(1), 2);
    EXPECT_EQ(q->getText(2), "101");
    EXPECT_EQ(q->getInt(3), -2);
    EXPECT_EQ(q->getInt(4), 3);
    EXPECT_TRUE(q->getBool(5));
    EXPECT_EQ(q->getInt(6), 4);
    q->reset();
    // The texts as shown, and the calculation header of the set's year and
    // period.
    EXPECT_EQ(db->scalar("SELECT FCellText FROM GLRptCellData WHERE FRptID = ? AND FRow = 2 AND FCol = 2", {id})
                  ->toText(),
              "1,234.50");
    EXPECT_EQ(db->scalar("SELECT FCellText FROM GLRptCellData WHERE FRptID = ? AND FRow = 1 AND FCol = 1", {id})
                  ->toText(),
              QString::fromUtf8("资产"));
    // Three filled cells, A1, B2 and B3, and the header row make four; empty cells of the sheet
    // write nothing.
    EXPECT_EQ(count("SELECT count(*) FROM GLRptCellData WHERE FRptID = ?", {id}), 4);
    // The header is kept among the cell texts at row -1, column -1, a place no real cell has,
    // since cells count from 1. Only the start is compared because the time of calculation follows
    // it.
    EXPECT_TRUE(db->scalar("SELECT FCellText FROM GLRptCellData WHERE FRptID = ? AND FRow = -1 AND FCol = -1", {id})
                    ->toText()
                    .startsWith(QString::fromUtf8("用户：Manager 年度：2024 当前期间：1 本位币：RMB 计算时间：")));
    // The image in the row is the sheet's, and its copy lies in Report/.
    Sheet loaded;
    // Loading goes by the id the sheet carries, so it must be set before the call.
    loaded.setReportId(id);
    ASSERT_TRUE(reports::LoadReportData(*db, loaded));
    EXPECT_TRUE(loaded.sameContent(sheet));
    EXPECT_TRUE(QFileInfo::exists(DataFolder() + QString::fromUtf8("Report/月报.vxs")));
}

TEST_F(ReportStorage, NamingRules) {
    struct Case {
        const char* name;
        QStringList inputs;
        const char* message;  // nullptr: saved
    };
    // Twenty characters is the longest Chinese name accepted and 21 the first refused, so the two
    // cases pin both sides of the limit.
    const QString twenty = QString(20, QChar(0x6708));
    for (const Case& c : {
             Case{"cancelled", {QString()}, nullptr},
             Case{"unnamed", {QString::fromUtf8("未命名")}, reports::kUnnamedRefusedText},
             Case{"21_chinese", {QString(21, QChar(0x6708))}, reports::kReportNameTooLongText},
             Case{"20_chinese", {twenty}, nullptr},
         }) {
        SCOPED_TRACE(c.name);
        ui.clearRecords();
        // A new sheet for each case: an id or name left by the case before would change which path
        // the save takes.
        Sheet s;
        s.setSpreadName(QString::fromUtf8(reports::kUnnamedReport));
        answerInputs(c.inputs);
        const bool saved = AskAndSaveReport(*db, s, false, 1);
        if (c.message) {
            EXPECT_FALSE(saved);
            ASSERT_EQ(ui.prompts().size(), 1);
            EXPECT_EQ(ui.prompts().at(0), QString::fromUtf8(c.message));
            EXPECT_EQ(s.reportId(), 0);
            EXPECT_EQ(s.spreadName(), QString::fromUtf8(reports::kUnnamedReport));
        } else {
            // A case without a message may be a save or a cancelled question. The input tells them
            // apart: an empty answer means nothing was saved, and the user is told nothing.
            EXPECT_EQ(saved, !c.inputs.at(0).isEmpty());
            EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
        }
    }
    // Finding the row under all 20 characters also shows that the name was not cut short.
    EXPECT_EQ(count("SELECT count(*) FROM GLRpt WHERE FRptName = ?", {twenty}), 1);
}

TEST_F(ReportStorage, OverwritingAnotherReportTakesItsRowAPlainSaveUnderATakenNameIsRefused) {
    answerInputs({QString::fromUtf8("周报")});
    ASSERT_TRUE(AskAndSaveReport(*db, sheet, false, 1));
    const std::int32_t weekly = sheet.reportId();
    Sheet other;
    // The sheet gets no name here, yet it ends up as 月报, so an empty name makes the save ask just
    // as the unnamed text does.
    other.setCellFormula(1, 1, "other");
    answerInputs({QString::fromUtf8("月报")});
    ASSERT_TRUE(AskAndSaveReport(*db, other, false, 1));
    ASSERT_NE(other.reportId(), weekly);

    // Save As "周报": the question, No keeps everything.
    ui.clearRecords();
    // The answer to the overwrite question has to be queued before the save, which asks and
    // returns in one call.
    ui.answer(common::MsgResult::No);
    answerInputs({QString::fromUtf8("周报")});
    EXPECT_FALSE(AskAndSaveReport(*db, other, true, 1));
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_TRUE(ui.prompts().at(0).contains(QString::fromUtf8("周报")) &&
                ui.prompts().at(0).contains(QString::fromUtf8("是否要覆盖")))
        << ui.prompts().at(0).toStdString();
    // After No the sheet still carries its old name, so a later plain save goes to its own row and
    // not to 周报.
    EXPECT_EQ(other.spreadName(), QString::fromUtf8("月报"));
    // Yes: the sheet takes over the other report's row.
    ui.answer(common::MsgResult::Yes);
    answerInputs({QString::fromUtf8("周报")});
    ASSERT_TRUE(AskAndSaveReport(*db, other, true, 1));
    // The id changes to that of the overwritten report: its row is reused, not deleted and made
    // again, so whatever refers to the weekly report by id keeps working.
    EXPECT_EQ(other.reportId(), weekly);
    EXPECT_EQ(db->scalar("SELECT FCellText FROM GLRptCellData WHERE FRptID = ? AND FRow = 1 AND FCol = 1", {weekly})
                  ->toText(),
              "other");

    // A plain save of a report whose name has become another's.
    ui.clearRecords();
    sheet.setSpreadName(QString::fromUtf8("月报"));
    // The id is moved off the weekly row, so that the sheet claims a name held by a row other than
    // its own. A plain save asks no overwrite question here; it refuses with a message.
    sheet.setReportId(weekly + 100);
    EXPECT_FALSE(AskAndSaveReport(*db, sheet, false, 1));
    EXPECT_EQ(ui.prompts(), QStringList{QString::fromUtf8(reports::kReportNameTakenText)});
}

TEST_F(ReportStorage, ANameWithQuotesAndSlashesIsStoredAsTypedAndItsCopyStaysInsideReport) {
    const QString name = QStringLiteral("../O'Neil/月报");
    answerInputs({name});
    ASSERT_TRUE(AskAndSaveReport(*db, sheet, false, 1)) << ui.prompts().join("|").toStdString();
    // The stored name keeps its quote and slashes. Only the file name of the copy is altered.
    EXPECT_EQ(db->scalar("SELECT FRptName FROM GLRpt WHERE FRptID = ?", {sheet.reportId()})->toText(), name);
    const QString copy = reports::ReportCopyPath(name);
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QDir::cleanPath(DataFolder() + "Report"));
    // The leading dot and both slashes become underscores, while the second dot and the quote
    // stay: "../O'Neil/月报" gives "_._O'Neil_月报". Without a slash the name can't lead out of the
    // folder.
    EXPECT_EQ(QFileInfo(copy).fileName(), QString::fromUtf8("_._O'Neil_月报.vxs"));
    EXPECT_TRUE(QFileInfo::exists(copy));
    // Nothing was written next to the report folder.
    EXPECT_FALSE(QFileInfo::exists(DataFolder() + "O'Neil"));
}

TEST_F(ReportStorage, AFailureAtTheCellTextsKeepsTheStoredReportAsItWas) {
    sheet.setCellName(2, 2, "101(0,0)");
    answerInputs({QString::fromUtf8("月报")});
    ASSERT_TRUE(AskAndSaveReport(*db, sheet, false, 1));
    const std::int32_t id = sheet.reportId();
    // The image is kept as bytes, so the later comparison catches even a change that would load as
    // the same content.
    const QByteArray before = db->scalar("SELECT FRptData FROM GLRpt WHERE FRptID = ?", {id})->toBlob();

    // The edits touch all that a save writes: the image, the cell texts, and the cell names with
    // one removed and one added. A save undone only in part would show in at least one of the
    // checks below.
    sheet.setCellFormula(1, 1, QStringLiteral("负债"));
    sheet.setCellName(2, 2, QString());
    sheet.setCellName(1, 1, "202(0,0)");
    // A temporary trigger belongs to this connection and leaves the schema of the set alone. It
    // aborts the first insert of a cell text, so anything the save wrote before that point has to
    // be rolled back.
    ASSERT_TRUE(db->exec("CREATE TEMP TRIGGER fail_texts BEFORE INSERT ON main.GLRptCellData "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    ui.clearRecords();
    EXPECT_FALSE(AskAndSaveReport(*db, sheet, false, 1));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.prompts().at(0).startsWith(QString::fromUtf8("报表保存失败")));
    // The trigger goes before the second half of the test, which creates one of the same name
    // again.
    ASSERT_TRUE(db->exec("DROP TRIGGER temp.fail_texts"));
    EXPECT_EQ(sheet.reportId(), id);
    // The sheet must still count as changed, or the user could close it and lose the edits that
    // never reached the database.
    EXPECT_TRUE(sheet.modified());
    EXPECT_EQ(db->scalar("SELECT FRptData FROM GLRpt WHERE FRptID = ?", {id})->toBlob(), before);
    EXPECT_EQ(db->scalar("SELECT FCellName FROM GLRptCells WHERE FRptID = ?", {id})->toText(), "101");
    EXPECT_EQ(db->scalar("SELECT FCellText FROM GLRptCellData WHERE FRptID = ? AND FRow = 1 AND FCol = 1", {id})
                  ->toText(),
              QString::fromUtf8("资产"));

    // A failed first save leaves the sheet unsaved.
    Sheet fresh;
    answerInputs({QString::fromUtf8("新表")});
    ASSERT_TRUE(db->exec("CREATE TEMP TRIGGER fail_texts BEFORE INSERT ON main.GLRptCellData "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_FALSE(AskAndSaveReport(*db, fresh, false, 1));
    // An id kept from the undone insert would make the next save look for a row that does not
    // exist.
    EXPECT_EQ(fresh.reportId(), 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLRpt WHERE FRptName = ?", {QString::fromUtf8("新表")}), 0);
    // Looks for rights left behind without their report. Ids of zero and below are kept out of the
    // count.
    EXPECT_EQ(count("SELECT count(*) FROM GLRptRight WHERE FRptID NOT IN (SELECT FRptID FROM GLRpt) AND FRptID > 0"),
              0);
}

TEST_F(ReportStorage, ASheetWithEveryKindOfContentReloadsEqual) {
    sheet.setRowCount(30);
    sheet.setColCount(8);
    sheet.mergeCells(1, 1, 1, 4);
    sheet.setCellSlash(4, 1, spreadsheet::SlashLine::Down);
    sheet.setCellAlign(2, 2, spreadsheet::Align::Right);
    sheet.setCellLocked(3, 2, true);
    sheet.setCellFont(1, 1, spreadsheet::CellFont{QStringLiteral("黑体"), 16, true, false, true});
    sheet.setCellForeColor(2, 2, 255);
    sheet.setCellBackColor(2, 2, 0xCCFFFF);
    sheet.setCellName(3, 2, "A015(-1,12).L");
    for (int k = 1; k <= 8; ++k)
        sheet.setHeaderFooterText(k, QStringLiteral("左%1|中|右&[页]").arg(k));
    sheet.setHeaderFooterFontName(1, QStringLiteral("黑体"));
    sheet.setHeaderFooterFontSize(1, 20);
    sheet.setRowHeight(1, 600);
    sheet.setRowHeight(30, 450);
    sheet.setColWidth(2, 2400);
    sheet.setColHidden(7, true);
    sheet.setHeaderRowCount(2);
    sheet.setMargins(100, 120, 140, 160);
    sheet.setWholeTextLine(true);
    sheet.setPrinterData(QByteArray("{\"paper\":0}"));
    // Calculating before the save puts the value of B3, 1234.5 * 2 = 2469, and the time of
    // calculation into the image, so both can be checked after loading.
    sheet.recalculate();
    answerInputs({QString::fromUtf8("全量")});
    ASSERT_TRUE(AskAndSaveReport(*db, sheet, false, 1));

    Sheet loaded;
    loaded.setReportId(sheet.reportId());
    ASSERT_TRUE(reports::LoadReportData(*db, loaded));
    EXPECT_TRUE(loaded.sameContent(sheet));
    EXPECT_EQ(loaded.cellText(3, 2), "2469");  // saved values, no calculation
    EXPECT_EQ(loaded.lastCalcTime(), sheet.lastCalcTime());
    EXPECT_EQ(loaded.spreadName(), QString::fromUtf8("全量"));
    // Stricter than equal content: writing a loaded sheet again has to give the same bytes.
    EXPECT_EQ(loaded.image(), sheet.image());

    // A row whose image is not one of ours is refused; the sheet stays.
    ASSERT_TRUE(db->exec("UPDATE GLRpt SET FRptData = ? WHERE FRptID = ?", {QByteArray("PK\x03\x04xyz"), sheet.reportId()}));
    ui.clearRecords();
    EXPECT_FALSE(reports::LoadReportData(*db, loaded));
    EXPECT_EQ(ui.boxes().size(), 1u);
    // A refused image must not leave the sheet half filled, so it is compared with the full
    // content loaded earlier.
    EXPECT_TRUE(loaded.sameContent(sheet));
    // Nor does a file.
    const QString foreign = path("foreign.vxs");
    QFile f(foreign);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("QBSHEET\x1a\x09\x00garbage");
    f.close();
    EXPECT_FALSE(loaded.loadFile(foreign));
    EXPECT_TRUE(loaded.sameContent(sheet));
}

TEST_F(ReportStorage, ARowWithoutPrinterDataTakesTheSheetsAtItsFirstLoad) {
    answerInputs({QString::fromUtf8("月报")});
    ASSERT_TRUE(AskAndSaveReport(*db, sheet, false, 1));
    ASSERT_TRUE(db->exec("UPDATE GLRpt SET FPrinterData = NULL WHERE FRptID = ?", {sheet.reportId()}));
    Sheet loaded;
    loaded.setReportId(sheet.reportId());
    // Set before loading, because a row with no printer setting takes it from the sheet that loads
    // it.
    loaded.setPrinterData("{\"paper\":8}");
    ASSERT_TRUE(reports::LoadReportData(*db, loaded));
    // The image carries the sheet's own setting (none), the row now the one loaded.
    EXPECT_EQ(db->scalar("SELECT FPrinterData FROM GLRpt WHERE FRptID = ?", {sheet.reportId()})->toBlob(),
              loaded.printerData());
    // An id no row has leaves the sheet as it was.
    Sheet none;
    none.setReportId(9999);
    none.setCellFormula(1, 1, "kept");
    // True here does not mean that a report was found: an unknown id is no error, unlike an
    // unreadable image, which returns false. Callers can't tell from the result whether the sheet
    // was filled.
    EXPECT_TRUE(reports::LoadReportData(*db, none));
    EXPECT_EQ(none.cellText(1, 1), "kept");
}

TEST_F(ReportStorage, TheReportListHoldsCustomReportsOnlyInNameOrder) {
    for (const char* name : {"乙表", "甲表", "利润表"}) {
        Sheet s;
        answerInputs({QString::fromUtf8(name)});
        ASSERT_TRUE(AskAndSaveReport(*db, s, false, 1));
    }
    // A save stores type 0, as the first test shows, so the type is changed in the table directly
    // to take the report out of the list.
    ASSERT_TRUE(db->exec("UPDATE GLRpt SET FRptType = 2 WHERE FRptName = ?", {QString::fromUtf8("利润表")}));
    QStringList names;
    for (const auto& e : reports::FillReportList(*db))
        names << e.name;
    // The converted balance sheet (type 1) is not listed either.
    EXPECT_FALSE(names.contains(QString::fromUtf8("资产负债表")));
    EXPECT_FALSE(names.contains(QString::fromUtf8("利润表")));
    EXPECT_TRUE(names.contains(QString::fromUtf8("甲表")));
    // Three reports were saved and one changed its type, leaving two. The exact count also shows
    // that nothing the set brought along is listed.
    EXPECT_EQ(names.size(), 2);
}

TEST(CellNames, ParsingAndScanning) {
    struct Case {
        const char* text;
        const char* code;
        int year, period;
        bool accumulated;
    };
    // Year and period are taken only from a closed group: "B(2," gives 0 and 0, not 2. Spaces
    // within the group are skipped. The suffix need not be L, as "C(1,2).x" counts as accumulated
    // too.
    for (const Case& c : {Case{"101(0,0)", "101", 0, 0, false}, Case{"A015(-1,12).L", "A015", -1, 12, true},
                          Case{"A015", "A015", 0, 0, false}, Case{"X( -1 , 3 )", "X", -1, 3, false},
                          Case{"", "", 0, 0, false}, Case{"B(2,", "B", 0, 0, false},
                          Case{"C(1,2).x", "C", 1, 2, true}}) {
        const auto parts = reports::ParseCellName(QString::fromUtf8(c.text));
        EXPECT_EQ(parts.itemCode, QString::fromUtf8(c.code)) << c.text;
        EXPECT_EQ(parts.year, c.year) << c.text;
        EXPECT_EQ(parts.period, c.period) << c.text;
        EXPECT_EQ(parts.accumulated, c.accumulated) << c.text;
    }
    // Scanning works in two steps: the outer scanner returns the group as one token without its
    // parentheses, and a second scanner splits that text into numbers and commas, with the sign
    // kept as part of the number.
    reports::CellNameScanner s("(-1,3).L");
    EXPECT_EQ(s.next(), reports::CellNameToken::Parenthesised);
    EXPECT_EQ(s.token(), "-1,3");
    EXPECT_EQ(s.next(), reports::CellNameToken::Suffix);
    EXPECT_EQ(s.next(), reports::CellNameToken::End);
    // The text to scan depends on the first scanner having used up its input. If anything were
    // left, this one would start empty and the next check would fail.
    reports::CellNameScanner inner(s.input().isEmpty() ? QStringLiteral("-1,3") : QString());
    EXPECT_EQ(inner.next(), reports::CellNameToken::Number);
    EXPECT_EQ(inner.token(), "-1");
    EXPECT_EQ(inner.next(), reports::CellNameToken::Comma);
    EXPECT_EQ(inner.next(), reports::CellNameToken::Number);
    EXPECT_EQ(inner.token(), "3");
    EXPECT_EQ(inner.next(), reports::CellNameToken::End);
    // A scanner made without text stands at the end already, before any call of next().
    reports::CellNameScanner empty;
    EXPECT_TRUE(empty.tokenIs(reports::CellNameToken::End));
}

}  // namespace
}  // namespace qb::test
