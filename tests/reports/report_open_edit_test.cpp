// A value typed into a report cell whose editor is still open when the
// user turns to a command: the window takes the typed text into the sheet
// before it asks, saves, prints, exports or calculates, and an edit left
// open never writes into the next report.  On a set made by the program,
// after a real logon, with the keys and clicks a user gives.

#include "tests/reports/report_fixture.h"
#include "tests/support/xlsx_sheet.h"

#include "common/child_commands.h"
#include "common/file_dialogs.h"
#include "common/text_helpers.h"
#include "platform/spreadsheet/SheetView.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/frmReport.h"
#include "reports/report_commands.h"
#include "reports/report_dialogs.h"
#include "reports/report_storage.h"
#include "reports/report_tool_dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qb::test {
namespace {

using reports::frmReport;

QString u8(const char* text) { return QString::fromUtf8(text); }

struct FixedFile : common::FileDialogService {
    QString file;
    common::FileDialogAnswer ask(const common::FileDialogRequest&) override {
        common::FileDialogAnswer a;
        a.status = common::FileDialogAnswer::Status::Chosen;
        a.fileName = file;
        return a;
    }
};

class ReportOpenEdit : public ReportSetFixture {
protected:
    void SetUp() override {
        ReportSetFixture::SetUp();
        ASSERT_TRUE(openSet()) << ui.prompts().join("|").toStdString();
        showOpenedWindows();
        frmReport::printHook = [this](spreadsheet::Sheet& s, int action) {
            printed << QStringLiteral("%1:%2").arg(action).arg(s.cellFormula(2, 2));
        };
        common::InstallFileDialogService(&files);
        ui.clearRecords();
    }
    void TearDown() override {
        if (frmReport* w = reports::ReportWindow()) {
            w->SetModified(false);
            delete w;
        }
        frmReport::chooserHook = {};
        frmReport::printHook = {};
        reports::toolDialogHook = {};
        common::InstallFileDialogService(nullptr);
        ReportSetFixture::TearDown();
    }
    // A report made through the manager's 新建, A1 "收入", saved under the name.
    frmReport* makeReport(const QString& name) {
        frmReport* w = reports::ReportWindow();
        if (!w || w->Tag == QLatin1String("First")) {
            frmReport::chooserHook = [](QDialog& d) {
                if (auto* m = qobject_cast<reports::dlgListRpt*>(&d))
                    m->btnNew_Click();
            };
            reports::OpenCustomReport(0);
            w = reports::ReportWindow();
        } else {
            w->FileNew();
        }
        EXPECT_TRUE(w && w->reportShown());
        if (!w)
            return nullptr;
        w->sheet().setActiveCell(1, 1);
        w->cellChanged();
        w->txtCellFormula()->setText(u8("收入"));
        w->SetCellFormula();
        answerInputs({name});
        w->FileSave(false);
        EXPECT_EQ(w->sheet().spreadName(), name) << ui.prompts().join("|").toStdString();
        return w;
    }
    // A click on the cell and "500" typed: the cell's editor is left open.
    void type500(frmReport* w, int row = 2, int col = 2) {
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        spreadsheet::SheetView* view = w->vxs();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cellRect(row, col).center());
        for (char c : {'5', '0', '0'}) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus);
            QTest::keyClick(focus, c);
        }
        ASSERT_TRUE(view->editing());
        ASSERT_EQ(w->sheet().cellFormula(row, col), QString()) << "the sheet does not see the open editor yet";
    }
    // A click on the cell, then "500" typed into the formula bar, neither
    // Enter nor ✓ pressed.
    void type500InBar(frmReport* w, int row = 2, int col = 2) {
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        spreadsheet::SheetView* view = w->vxs();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cellRect(row, col).center());
        ASSERT_EQ(w->sheet().row(), row);
        ASSERT_EQ(w->sheet().col(), col);
        QTest::mouseClick(w->txtCellFormula(), Qt::LeftButton);
        QTest::keyClicks(w->txtCellFormula(), QStringLiteral("500"));
        ASSERT_FALSE(view->editing());
        ASSERT_EQ(w->txtCellFormula()->text(), "500");
        ASSERT_EQ(w->sheet().cellFormula(row, col), QString()) << "the bar's text waits for Enter or ✓";
    }
    // The stored report's cell, read back from the set.
    QString storedCell(const QString& name, int row, int col) {
        auto id = db->scalar("SELECT FRptID FROM GLRpt WHERE FRptName = ?", {name});
        if (!id || id->isMissing())
            return QStringLiteral("<no report>");
        spreadsheet::Sheet s;
        s.setReportId(std::int32_t(id->toInt()));
        s.setSpreadName(name);
        if (!reports::LoadReportData(*db, s))
            return QStringLiteral("<not loaded>");
        return s.cellFormula(row, col);
    }

    FixedFile files;
    QStringList printed;
};

// Every road that reads or leaves the report takes the typed 500: the save
// question of 关闭 and of the close box (answered 是), 保存, 另存为, the
// stand-alone file, print and preview, the export and the recalculation.
// The same for 500 typed into the formula bar and not yet confirmed there
// (the formula wizard leaves its formula there too): before, every one of
// these roads went on without it, and 关闭 asked nothing.
TEST_F(ReportOpenEdit, EveryCommandTakesTheValueTypedIntoAnOpenCell) {
  for (const bool inBar : {false, true}) {
    SCOPED_TRACE(inBar ? "typed into the formula bar" : "typed into the cell");
    enum class Check { Stored, StoredAs, File, Printed, Exported, Calculated };
    const struct {
        const char* name;
        std::function<void(frmReport*)> run;
        Check check;
        const char* printed = "";
    } roads[] = {
        {"file_close_yes", [](frmReport* w) { w->Bar_Click("FileClose"); }, Check::Stored},
        {"close_box_yes", [](frmReport* w) { w->close(); }, Check::Stored},
        {"save", [](frmReport* w) { w->Bar_Click("FileSave"); }, Check::Stored},
        {"save_as", [](frmReport* w) { w->Bar_Click("FileSaveAs"); }, Check::StoredAs},
        {"standalone_file", [](frmReport* w) { w->Bar_Click("FileSaveBinary"); }, Check::File},
        {"print", [](frmReport* w) { w->Bar_Click("Print"); }, Check::Printed, "3:500"},
        {"frame_preview", [](frmReport* w) { w->runChildCommand(QLatin1String(common::ChildCommand::PrintPreview)); }, Check::Printed, "7:500"},
        {"export", [](frmReport* w) { w->Bar_Click("FileExport"); }, Check::Exported},
        {"recalculate", [](frmReport* w) { w->Bar_Click("Run_Calc"); }, Check::Calculated},
    };
    int n = 0;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const QString name = (inBar ? u8("栏报") : u8("月报")) + QString::number(++n);
        frmReport* w = makeReport(name);
        ASSERT_TRUE(w);
        w->sheet().setCellFormula(3, 2, QStringLiteral("=B2*2"));
        w->sheet().setCalcMode(2);
        answerInputs({name});
        w->FileSave(false);
        ASSERT_FALSE(w->IsReportModified());
        if (inBar)
            type500InBar(w);
        else
            type500(w);
        if (HasFatalFailure())
            return;
        ui.clearRecords();
        printed.clear();
        files.file = path(QStringLiteral("road%1%2.").arg(n).arg(inBar ? "bar" : "") + (road.check == Check::File ? "vxs" : "xlsx"));
        reports::toolDialogHook = [](QDialog& d) {
            if (auto* e = qobject_cast<reports::dlgRptExpFlt*>(&d)) {
                e->txtExpDataCol()->setText(QStringLiteral("B"));
                e->btnOK()->click();
            }
        };
        ui.answer(common::MsgResult::Yes);
        answerInputs({name + u8("副本")});
        road.run(w);
        switch (road.check) {
        case Check::Stored:
            EXPECT_EQ(storedCell(name, 2, 2), "500") << ui.prompts().join("|").toStdString();
            break;
        case Check::StoredAs:
            EXPECT_EQ(storedCell(name + u8("副本"), 2, 2), "500") << ui.prompts().join("|").toStdString();
            EXPECT_EQ(storedCell(name, 2, 2), "") << "the report saved from stays as it was";
            break;
        case Check::File: {
            spreadsheet::Sheet copy;
            EXPECT_TRUE(copy.loadFile(files.file));
            EXPECT_EQ(copy.cellFormula(2, 2), "500");
            break;
        }
        case Check::Printed:
            EXPECT_EQ(printed.join(u'|'), road.printed);
            break;
        case Check::Exported: {
            const auto rows = ReadSheet(files.file);
            EXPECT_EQ(rows.size() >= 2 ? rows[1] : QStringList(), QStringList({"500"}))
                << ui.prompts().join("|").toStdString();
            break;
        }
        case Check::Calculated:
            EXPECT_EQ(w->sheet().cellText(3, 2), "1000");
            break;
        }
        if (frmReport* still = reports::ReportWindow()) {
            EXPECT_FALSE(still->vxs()->editing()) << "no editor is left open";
            still->SetModified(false);
            delete still;
        }
    }
  }
}

// 关闭 answered 否 drops the typed value with the report; the editor does not
// stay behind to write it into the next report (a new one, or the same one
// opened again) at the next click.
TEST_F(ReportOpenEdit, AnEditLeftOpenNeverWritesIntoTheNextReport) {
    frmReport* w = makeReport(u8("月报"));
    ASSERT_TRUE(w);
    type500(w, 1, 3);
    if (HasFatalFailure())
        return;
    ui.clearRecords();
    ui.answer(common::MsgResult::No);
    w->Bar_Click("FileClose");
    ASSERT_EQ(ui.boxes().size(), 1u) << "the typed value makes the report modified";
    EXPECT_EQ(ui.boxes()[0].prompt, common::WrapText(u8("报表“月报”已经过修改，是否保存修改后的报表？"), 34));
    EXPECT_FALSE(w->vxs()->editing());
    EXPECT_EQ(storedCell(u8("月报"), 1, 3), "");

    // A new report: a click on another cell writes nothing anywhere.
    w->FileNew();
    ASSERT_TRUE(w->reportShown());
    spreadsheet::SheetView* view = w->vxs();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cellRect(4, 4).center());
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 5; ++c)
            EXPECT_NE(w->sheet().cellFormula(r, c), "500") << r << "," << c;
    EXPECT_FALSE(w->IsReportModified());
}

// The click on the formula bar leaves the cell: the typed text is the
// cell's, and the bar shows it, so Enter there cannot write the old text
// back.
TEST_F(ReportOpenEdit, LeavingTheCellForTheFormulaBarTakesTheTypedValue) {
    frmReport* w = makeReport(u8("月报"));
    ASSERT_TRUE(w);
    type500(w);
    if (HasFatalFailure())
        return;
    QTest::mouseClick(w->txtCellFormula(), Qt::LeftButton);
    EXPECT_FALSE(w->vxs()->editing());
    EXPECT_EQ(w->sheet().cellFormula(2, 2), "500");
    EXPECT_EQ(w->txtCellFormula()->text(), "500");
    QTest::keyClick(w->txtCellFormula(), Qt::Key_Return);
    EXPECT_EQ(w->sheet().cellFormula(2, 2), "500");
    EXPECT_TRUE(w->IsReportModified());
}

}  // namespace
}  // namespace qb::test
