// The report window's tools on a set made by the program and opened after a
// real logon: the cross-check relations dialog and command, the printed
// formula list, the export, the cell-name parameters with the report-item
// picker and the name panel's tip, and the tools in the window's menus.

#include "tests/reports/report_fixture.h"

#include "admin/manager_db.h"
#include "admin/users_groups.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/file_dialogs.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_form/integer_box.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/dlgReportGuide.h"
#include "reports/frmReport.h"
#include "reports/report_commands.h"
#include "reports/report_dialogs.h"
#include "reports/report_tool_dialogs.h"
#include "tests/support/xlsx_sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <sqlite3.h>

namespace qb::test {
namespace {

using reports::frmReport;

// The expected Chinese texts are UTF-8 bytes in the source, so they are decoded explicitly before
// being compared with the QStrings the dialogs give.
QString u8(const char* text) { return QString::fromUtf8(text); }

// Print actions and what the grid held when they came.
struct RecordingHost : LedgerPrintHost {
    // Holds copies, not a pointer to the grid, so a shot stays as it was when the test edits the
    // grid afterwards or the dialog is gone.
    struct Shot {
        int action = 0;
        QString title;
        std::vector<QStringList> rows;
        std::vector<int> widths;
        QString objectName;
    };
    std::vector<Shot> shots;
    // Rows and columns count from 1 in the grid but from 0 in the shot, so grid row 1, the caption
    // row in these tests, is rows[0].
    void take(LedgerGrid& grid, int action) {
        Shot s;
        s.action = action;
        s.title = grid.textLineText(1);
        s.objectName = grid.objectName();
        for (int r = 1; r <= grid.rows(); ++r)
            s.rows.push_back(grid.rowCells(r));
        // A hidden column is recorded with width 0, so one comparison of widths checks both the
        // sizes and which columns are shown.
        for (int c = 1; c <= grid.cols(); ++c)
            s.widths.push_back(grid.colHidden(c) ? 0 : grid.colWidth(c));
        shots.push_back(s);
    }
    // Page setup brings no action number of its own, so its shot is stored under 0.
    bool pageSetup(LedgerGrid& grid) override {
        take(grid, 0);
        return true;
    }
    bool print(LedgerGrid& grid, int action) override {
        take(grid, action);
        return true;
    }
    void preview(LedgerGrid& grid) override { take(grid, PrintAction::Preview); }
};

// Answers a file question with Chosen and whatever the file field holds at that moment. A test can
// therefore change the path between two commands without installing the service again.
struct FixedFile : common::FileDialogService {
    QString file;
    common::FileDialogAnswer ask(const common::FileDialogRequest&) override {
        common::FileDialogAnswer a;
        a.status = common::FileDialogAnswer::Status::Chosen;
        a.fileName = file;
        return a;
    }
};

// Gives each test an opened set, a print host that records instead of printing, and a clean record
// of prompts. Tests drive dialogs through static hooks, which run the checks while the dialog
// exists.
class ReportToolsWindow : public ReportSetFixture {
protected:
    void SetUp() override {
        ReportSetFixture::SetUp();
        // A failed opening ends SetUp here, with the prompts shown as the reason, before the
        // windows are shown or the print host is replaced.
        ASSERT_TRUE(openSet()) << ui.prompts().join("|").toStdString();
        showOpenedWindows();
        m_previousHost = InstallLedgerPrintHost(&host);
        // Comes last, so that the prompts compared in a test do not include those of the logon and
        // the opening.
        ui.clearRecords();
    }
    void TearDown() override {
        if (frmReport* w = reports::ReportWindow()) {
            // The modified mark is dropped before the window is deleted, so edits a test left
            // unsaved count as nothing to save.
            w->SetModified(false);
            delete w;
        }
        // The hooks and the file service are static or global, and the tests hand them lambdas and
        // objects that refer to their own locals. Those locals are already gone when TearDown
        // runs, so everything must be cleared before another test starts.
        frmReport::chooserHook = {};
        frmReport::wizardHook = {};
        reports::toolDialogHook = {};
        InstallLedgerPrintHost(m_previousHost);
        common::InstallFileDialogService(nullptr);
        ReportSetFixture::TearDown();
    }
    // A new report with A1 100, B1 100, A2 99, B2 100; saved under the
    // name unless it is empty.
    frmReport* makeReport(const QString& name) {
        // Only the report list is answered, by its New button. Another dialog reaching this hook
        // is left alone because the cast gives null.
        frmReport::chooserHook = [](QDialog& d) {
            if (auto* m = qobject_cast<reports::dlgListRpt*>(&d))
                m->btnNew_Click();
        };
        reports::OpenCustomReport(0);
        frmReport* w = reports::ReportWindow();
        EXPECT_TRUE(w && w->reportShown());
        // ASSERT cannot be used in a function that returns a value, so null is returned and the
        // callers assert on it.
        if (!w)
            return nullptr;
        // Each entry is row, column and content, both counted from 1: {"2", "1", "99"} puts 99
        // into A2.
        const char* cells[][3] = {{"1", "1", "100"}, {"1", "2", "100"}, {"2", "1", "99"}, {"2", "2", "100"}};
        for (const auto& c : cells)
            w->sheet().setCellFormula(QByteArray(c[0]).toInt(), QByteArray(c[1]).toInt(), QString::fromLatin1(c[2]));
        if (!name.isEmpty()) {
            // The name must be queued before FileSave, which asks for it while it runs. With an
            // empty name this step is skipped and the report remains unsaved.
            answerInputs({name});
            w->FileSave(false);
            EXPECT_EQ(w->sheet().spreadName(), name);
        }
        // Filling the cells marks the report as changed. Clearing that here means a later
        // IsReportModified tells only what the tested tool did.
        w->SetModified(false);
        return w;
    }
    // Types a relation into grid row r.
    static void typeRelation(EntryGrid* g, int r, const QStringList& cells) {
        // Keeps one empty row under the typed one, as the dialog does: typing into row 3 makes the
        // grid 4 rows long.
        if (g->rows() <= r)
            g->setRows(r + 1);
        // The cells go to the name, first expression, operator, second expression and message
        // columns. The skipped ones are not typed; the check writes the first value into 3 and the
        // result into 8. A short list leaves the later columns untouched.
        const int cols[] = {1, 2, 4, 5, 7};
        for (int i = 0; i < cells.size(); ++i)
            g->setText(r, cols[i], cells[i]);
    }
    // Belongs to the fixture and not to a test body, because it stays installed until TearDown
    // puts the former host back.
    RecordingHost host;

private:
    LedgerPrintHost* m_previousHost = nullptr;
};

// Goes through one dialog from refusal to storing: an unsaved report, an incomplete relation, a
// check with passed, failed and faulty rows, printing, deleting and OK. A second opening then
// shows what was kept.
TEST_F(ReportToolsWindow, RelationsAreDefinedCheckedAndStoredThroughTheDialog) {
    // The empty name leaves the report unsaved. Relations are stored under the report's id, so the
    // command must refuse and open no dialog.
    frmReport* w = makeReport(QString());
    ASSERT_TRUE(w);
    bool shown = false;
    reports::toolDialogHook = [&](QDialog&) { shown = true; };
    w->Bar_Click("Run_DefRelation");
    EXPECT_FALSE(shown);
    EXPECT_EQ(ui.prompts(), QStringList({u8("请先保存新建的报表")}));

    answerInputs({u8("月报")});
    w->FileSave(false);
    const std::int32_t id = w->sheet().reportId();
    ASSERT_GT(id, 0);
    ui.clearRecords();
    reports::toolDialogHook = [&](QDialog& d) {
        auto* dlg = qobject_cast<reports::dlgRptCheck*>(&d);
        ASSERT_TRUE(dlg);
        // An ASSERT inside a lambda leaves only the lambda. This flag, checked after the command
        // returns, proves that the hook ran with the right dialog.
        shown = true;
        EntryGrid* g = dlg->grid();
        EXPECT_EQ(g->rows(), 1);  // the empty row only
        // No relation yet.
        dlg->button("btnCheck")->click();
        EXPECT_EQ(ui.prompts(), QStringList({u8("请先设定审核公式")}));
        ui.clearRecords();

        typeRelation(g, 1, {u8("资产平衡"), "A1", "=", "B1"});
        typeRelation(g, 2, {"", "A2", ">", "", u8("小于")});
        // Fills the name column only. Such a row has nothing to evaluate and is dropped once a
        // check gets as far as this row.
        typeRelation(g, 3, {u8("只有名称")});
        dlg->button("btnCheck")->click();  // expression 2 of row 2 is missing
        EXPECT_EQ(ui.prompts(), QStringList({u8("请输入表达式")}));
        // The refused check moves the active cell to the missing value: row 2, column 5, the
        // second expression.
        EXPECT_EQ(g->activeRow(), 2);
        EXPECT_EQ(g->activeCol(), 5);
        EXPECT_EQ(g->rows(), 4);  // the check stopped at row 2: row 3 is still there
        ui.clearRecords();

        // The values are now 100 = 100, 99 > 100 and 100 > 99, followed by the broken expression
        // "A1+". Rows 4 and 5 move up to 3 and 4 when the name-only row goes, leaving four
        // relations and the empty row.
        g->setText(2, 5, "B2");
        typeRelation(g, 4, {"", "B2", ">", "A2"});
        typeRelation(g, 5, {"", "A1+", "=", "1"});
        dlg->button("btnCheck")->click();
        EXPECT_EQ(g->rows(), 5);  // the name-only row went away
        // Only failed and faulty rows prompt, numbered by their place after the name-only row was
        // removed: the expression typed into row 5 is reported as 4. The relation's own message
        // follows the line break when there is one.
        EXPECT_EQ(ui.prompts(), QStringList({u8("公式( 2)不满足条件\r\n小于"), u8("公式( 4) 有错误.")}));
        EXPECT_EQ(g->text(1, 8), u8("满足条件"));
        EXPECT_EQ(g->text(1, 3), "100");
        EXPECT_EQ(g->text(2, 8), u8("不满足条件"));
        // Compared as text, "100" would come before "99" and this row would fail.
        EXPECT_EQ(g->text(3, 8), u8("满足条件"));  // 100 > 99 as numbers
        EXPECT_EQ(g->text(4, 8), u8("表达式错误"));
        EXPECT_TRUE(dlg->changed());

        // The preview of the grid.
        dlg->button("btnPrint")->click();
        ASSERT_EQ(host.shots.size(), 1u);
        const RecordingHost::Shot& shot = host.shots.back();
        EXPECT_EQ(shot.action, PrintAction::Preview);
        EXPECT_EQ(shot.title, u8("(会计报表 - 月报) 勾稽关系"));
        // The caption row and four relations are printed; the empty last row of the grid is not.
        EXPECT_EQ(shot.rows.size(), 5u);
        EXPECT_EQ(shot.rows[0].value(6), u8("条件不满足时的提示"));
        EXPECT_EQ(shot.rows[2].value(6), u8("小于"));
        EXPECT_EQ(shot.widths, (std::vector<int>{1600, 2200, 1600, 1000, 1600, 1600, 2400, 1600}));
        // Switches to the short view, which hides columns 1, 3, 6 and 8 and narrows the message
        // column from 2400 to 2200. The next print must follow what is shown.
        dlg->btnChange()->click();
        EXPECT_TRUE(g->colHidden(1));
        EXPECT_TRUE(g->colHidden(8));
        EXPECT_FALSE(g->colHidden(2));
        dlg->button("btnPrint")->click();
        EXPECT_EQ(host.shots.back().widths, (std::vector<int>{0, 2200, 0, 1000, 1600, 0, 2200, 0}));

        // The empty row cannot be deleted; row 4 can.
        g->setActiveCell(5, 1);
        dlg->button("btnDelete")->click();
        EXPECT_EQ(g->rows(), 5);
        // Removes the relation with the broken expression, so three relations are left for OK to
        // store. The count after the dialog expects exactly these.
        g->setActiveCell(4, 2);
        dlg->button("btnDelete")->click();
        EXPECT_EQ(g->rows(), 4);

        ui.clearRecords();
        dlg->button("btnOK")->click();
        EXPECT_EQ(dlg->Tag, "OK");
    };
    w->Bar_Click("Run_DefRelation");
    EXPECT_TRUE(shown);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLRptCheck WHERE FRptID = ?", {id}), 3);
    EXPECT_EQ(db->scalar("SELECT FResult FROM GLRptCheck WHERE FRptID = ? AND FIndex = 2", {id})->toText(),
              u8("不满足条件"));
    EXPECT_FALSE(w->IsReportModified());  // evaluating expressions changes nothing of the report

    // The next definition opens with blank results (the report was opened
    // in this window), and 退出 after an edit asks before saving.
    reports::toolDialogHook = [&](QDialog& d) {
        auto* dlg = qobject_cast<reports::dlgRptCheck*>(&d);
        EXPECT_EQ(dlg->grid()->text(2, 1), "");
        EXPECT_EQ(dlg->grid()->text(2, 2), "A2");
        EXPECT_EQ(dlg->grid()->text(2, 8), "");
        // The letter is typed as a key and not set as text, so it passes through the grid's editor
        // as a user's edit would. The dialog is shown and the grid focused first so that the key
        // can arrive, and endEdit(true) puts the letter into the cell.
        d.show();
        dlg->grid()->setFocus();
        dlg->grid()->setActiveCell(1, 7);
        QTest::keyClick(dlg->grid(), Qt::Key_B);
        dlg->grid()->endEdit(true);
        EXPECT_EQ(dlg->grid()->text(1, 7), "b");
        ui.clearRecords();
        // The answer has to be queued before the click, because the question is asked while the
        // click is handled.
        ui.answer(common::MsgResult::No);
        dlg->findChild<QPushButton*>("bntCancel")->click();
        EXPECT_EQ(ui.prompts(), QStringList({u8("公式已被修改,是否保存?")}));
    };
    w->Bar_Click("Run_DefRelation");
    // The answer was No, so the stored message must still be empty although the grid held "b".
    EXPECT_EQ(db->scalar("SELECT FMsg FROM GLRptCheck WHERE FRptID = ? AND FIndex = 1", {id})->toText(), "");
}

// Sets up two relations without showing the dialog, then runs the command, which works on the
// stored rows. The table, the prompts and the report's modified state are checked after a good run
// and after two failing ones.
TEST_F(ReportToolsWindow, TheCheckCommandStoresResultsWithoutTheDialogAndKeepsTheReportUnmodified) {
    frmReport* w = makeReport(u8("月报"));
    ASSERT_TRUE(w);
    const std::int32_t id = w->sheet().reportId();
    reports::dlgRptCheck setup(*db, w->sheet());
    setup.setCMD("LOAD");
    // Row 1 holds, 100 = 100, and row 2 does not, 99 > 100, so exactly one prompt is expected.
    typeRelation(setup.grid(), 1, {u8("资产平衡"), "A1", "=", "B1"});
    typeRelation(setup.grid(), 2, {"", "A2", ">", "B2", u8("小于")});
    setup.setCMD("LOAD");  // the caption it holds: nothing runs, the typed rows stay
    EXPECT_EQ(setup.grid()->text(2, 2), "A2");
    ASSERT_TRUE(setup.SaveRelations());

    bool shown = false;
    reports::toolDialogHook = [&](QDialog&) { shown = true; };
    ui.clearRecords();
    w->Bar_Click("Run_CheckRelation");
    EXPECT_FALSE(shown);
    EXPECT_EQ(ui.prompts(), QStringList({u8("公式( 2)不满足条件\r\n小于")}));
    // The values are stored along with the result, so each row can be compared as one text such as
    // "99,100,不满足条件". FIndex gives the order of the relations.
    auto q = db->prepare("SELECT FVal1, FVal2, FResult FROM GLRptCheck WHERE FRptID = ? ORDER BY FIndex");
    q->bind(1, id);
    QStringList stored;
    (void)q->forEach([&] { stored << q->getText(0) + "," + q->getText(1) + "," + q->getText(2); });
    EXPECT_EQ(stored, QStringList({u8("100,100,满足条件"), u8("99,100,不满足条件")}));
    EXPECT_FALSE(w->IsReportModified());

    // A failure while the rows are read, or while they are rewritten,
    // keeps the former ones.
    auto storedValues = [&] {
        auto v = db->prepare("SELECT FVal1 FROM GLRptCheck WHERE FRptID = ? ORDER BY FIndex");
        v->bind(1, id);
        QStringList out;
        (void)v->forEach([&] { out << v->getText(0); });
        return out;
    };
    // A2 goes from 99 to 101, so a check that got through would store 101. Finding 99 afterwards
    // shows that the new values were not kept.
    w->sheet().setCellFormula(2, 1, "101");
    w->SetModified(false);
    for (int step : {1, 6}) {  // the first row read; the second row written
        // The number selects the database step that fails, so it depends on the order and number
        // of steps the check makes. An added step there would mean another number here.
        db->injectFailure(SQLITE_IOERR, step);
        ui.clearRecords();
        w->Bar_Click("Run_CheckRelation");
        // The failure is switched off before storedValues reads the table, or the test's own query
        // could be the one that fails.
        db->injectFailure(0);
        ASSERT_FALSE(ui.prompts().isEmpty());
        EXPECT_TRUE(ui.prompts().first().startsWith(step == 1 ? u8("读取勾稽关系失败") : u8("勾稽关系保存失败")))
            << ui.prompts().join("|").toStdString();
        // With step 6 the first row has already been rewritten when the second fails, so the whole
        // rewrite has to be undone, not only the failed row.
        EXPECT_EQ(storedValues(), QStringList({"100", "99"})) << step;
    }
}

// The hook plays the wizard's user: it puts an equals sign before the text it finds and adds "+B1"
// after it. The dialog must take the result into the cell without the sign.
TEST_F(ReportToolsWindow, TheWizardFillsAnExpressionWithoutItsEqualsSign) {
    frmReport* w = makeReport(u8("月报"));
    ASSERT_TRUE(w);
    int wizardRuns = 0;
    frmReport::wizardHook = [&](QDialog& d) {
        auto* g = qobject_cast<reports::dlgReportGuide*>(&d);
        ++wizardRuns;
        // The cell's text comes into the wizard fully selected, so typing would replace it.
        EXPECT_EQ(g->txtFormula()->selectedText(), g->txtFormula()->text());
        g->txtFormula()->setText("=" + g->txtFormula()->text() + "+B1");
        g->setTag("OK");
    };
    reports::toolDialogHook = [&](QDialog& d) {
        auto* dlg = qobject_cast<reports::dlgRptCheck*>(&d);
        EntryGrid* g = dlg->grid();
        g->setText(1, 2, "A1");
        g->setActiveCell(1, 1);
        dlg->Guide();  // not an expression column
        EXPECT_EQ(wizardRuns, 0);
        g->setActiveCell(1, 2);
        g->setFocus();
        QTest::keyClick(g, Qt::Key_F7);
        EXPECT_EQ(wizardRuns, 1);
        // The wizard got "A1" and gave back "=A1+B1"; only the leading sign is removed.
        EXPECT_EQ(g->text(1, 2), "A1+B1");
        EXPECT_EQ(g->rows(), 2);  // a new empty row under the filled one
        // An empty expression works the same way: the wizard returns "=+B1" and the cell gets
        // "+B1".
        g->setActiveCell(1, 5);
        dlg->button("btnGuide")->click();
        EXPECT_EQ(g->text(1, 5), "+B1");
        dlg->findChild<QPushButton*>("bntCancel")->click();
    };
    // Leaving the edited dialog by bntCancel asks whether to save, so the answer is queued before
    // the dialog opens.
    ui.answer(common::MsgResult::No);
    w->Bar_Click("Run_DefRelation");
}

TEST_F(ReportToolsWindow, TheFormulaListIsPrintedByKindAndFolded) {
    frmReport* w = makeReport(u8("月报"));
    ASSERT_TRUE(w);
    // One cell of each kind: formulas in A1 and A4, a number in A2, a text in A3. B1 and B2 are
    // emptied so that they drop out of the list.
    w->sheet().setCellFormula(1, 1, "=B1*2");
    w->sheet().setCellFormula(1, 2, "");
    w->sheet().setCellFormula(2, 1, "12");
    w->sheet().setCellFormula(2, 2, "");
    w->sheet().setCellFormula(3, 1, u8("收入"));
    w->sheet().setCellFormula(4, 1, "=A2+1");
    // Empties the log so that the states read at the end are those of this command alone.
    ASSERT_TRUE(db->exec("DELETE FROM GLLog").ok());
    // Must be set before the folding below, where the overflow mask of both columns is expected to
    // follow this option.
    ASSERT_TRUE(db::SetOption(QStringLiteral("GL_MasOverLongNumInLdg"), Value(1)));
    reports::toolDialogHook = [&](QDialog& d) {
        auto* dlg = qobject_cast<reports::dlgPrintRptFormula*>(&d);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), u8("月报"));
        EXPECT_EQ(dlg->items(), QStringList({"A1 : =B1*2", "A4 : =A2+1"}));
        // The caption row and two formulas. At first only formulas are listed; the two boxes
        // clicked next add numbers and texts.
        EXPECT_EQ(dlg->ldg()->rows(), 3);
        dlg->chkValue()->click();
        dlg->chkString()->click();
        EXPECT_EQ(dlg->items(), QStringList({"A1 : =B1*2", "A2 : 12", u8("A3 : 收入"), "A4 : =A2+1"}));
        EXPECT_FALSE(dlg->ldg()->colMaskOverflow(1));
        dlg->chkFoldPrint()->click();
        // Four items in two columns take two rows, and the caption row makes three. The items run
        // across first, so A1 and A2 share a row, as the printed shot shows.
        EXPECT_EQ(dlg->ldg()->rows(), 3);
        EXPECT_EQ(dlg->ldg()->cols(), 2);
        EXPECT_TRUE(dlg->ldg()->colMaskOverflow(1));  // with the overflow option on
        EXPECT_TRUE(dlg->ldg()->colMaskOverflow(2));
        EXPECT_EQ(dlg->ldg()->colWidth(2), dlg->ldg()->colWidth(1));
        dlg->button("btnPreview")->click();
        ASSERT_FALSE(host.shots.empty());
        EXPECT_EQ(host.shots.back().title, u8("月报"));
        EXPECT_EQ(host.shots.back().rows[0], QStringList({u8("公式/数值/标识"), u8("公式/数值/标识")}));
        EXPECT_EQ(host.shots.back().rows[1], QStringList({"A1 : =B1*2", "A2 : 12"}));
        dlg->txtColW()->setText("3000");
        // The typed width is applied on Return, and folded columns share it, so column 2 is
        // checked as well.
        QTest::keyClick(dlg->txtColW(), Qt::Key_Return);
        EXPECT_EQ(dlg->ldg()->colWidth(2), 3000);
        dlg->chkGridLine()->click();
        EXPECT_TRUE(dlg->ldg()->rowHideHorzLine(2));
        dlg->button("btnExit")->click();
    };
    w->Bar_Click("FilePrintFormula");
    EXPECT_EQ(logStates("F004048"), QList<int>({1, 3}));
}

// One hook serves three exports. It reads the columns variable by reference, so the test changes
// the numeric columns by assigning to it between the runs.
TEST_F(ReportToolsWindow, TheExportAsksForNumericColumnsAndWritesTheWorkbook) {
    frmReport* w = makeReport(u8("月报"));
    ASSERT_TRUE(w);
    w->sheet().setCellFormula(3, 3, u8("备注"));
    // D is named as a numeric column and holds 5 but is hidden, so the file must not show the
    // value.
    w->sheet().setColHidden(4, true);
    w->sheet().setCellFormula(1, 4, "5");
    FixedFile files;
    files.file = path("export.xlsx");
    common::InstallFileDialogService(&files);

    QString columns = "B,D";
    reports::toolDialogHook = [&](QDialog& d) {
        auto* dlg = qobject_cast<reports::dlgRptExpFlt*>(&d);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), u8("报表引出"));
        EXPECT_EQ(dlg->lblExample()->text(), u8("要引出A、B、C、L、O列为数值型，则填入：A,B,C,L,O。"));
        dlg->txtExpDataCol()->setText(columns);
        dlg->btnOK()->click();
    };
    ui.clearRecords();
    w->Bar_Click("FileExport");
    // A successful export gives no message, so a prompt here means a failure and its text is put
    // into the test output.
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    // Row 1 of the report is row 1 of the file (no caption row above it).
    const auto rows = ReadSheet(files.file);
    // The rows are indexed next, so a shorter file must end the test instead of reading past the
    // end.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], QStringList({"100", "100"}));  // hidden D stays empty
    EXPECT_EQ(rows[1], QStringList({"99", "100"}));
    EXPECT_EQ(rows[2], QStringList({u8("备注")}));  // the blank B3 is no 0

    columns = "C,C";
    ui.clearRecords();
    w->Bar_Click("FileExport");
    EXPECT_EQ(ui.prompts(), QStringList({u8("引出数据失败，请检查引出数据类型或引出文件是否已存在。")}));

    // A file that cannot be written fails with the same message.
    columns = "B";
    files.file = path("no such folder/export.xlsx");
    ui.clearRecords();
    w->Bar_Click("FileExport");
    EXPECT_EQ(ui.prompts(), QStringList({u8("引出数据失败，请检查引出数据类型或引出文件是否已存在。")}));
}

// A stand-alone report file: saving one leaves the stored report as it was,
// a file that exists is replaced only after 是 (Enter answers 否), and
// opening the file shows its report as a new one, not stored yet.
TEST_F(ReportToolsWindow, AStandaloneFileKeepsTheStoredReportAndOpensAsANewOne) {
    frmReport* w = makeReport(u8("月报"));
    ASSERT_TRUE(w);
    const std::int32_t id = w->sheet().reportId();
    ASSERT_GT(id, 0);
    // Notes the title and filter of each question before giving the fixed answer, so the end of
    // the test can tell which questions came and in what order.
    struct RecordingFile : FixedFile {
        QStringList titles;
        common::FileDialogAnswer ask(const common::FileDialogRequest& r) override {
            titles << r.title + u'|' + r.filter;
            return FixedFile::ask(r);
        }
    } files;
    files.file = path("copy.vxs");
    common::InstallFileDialogService(&files);

    w->Bar_Click("FileSaveBinary");
    EXPECT_EQ(ui.prompts(), QStringList({u8("保存成功")}));
    ASSERT_TRUE(QFileInfo::exists(files.file));
    // Writing the copy neither gives the open report another id nor leaves it marked as changed.
    EXPECT_EQ(w->sheet().reportId(), id);
    EXPECT_FALSE(w->sheet().modified());

    // Now the window holds 7 and the file 100, so reading the file back tells whether it was
    // replaced.
    w->sheet().setCellFormula(1, 1, "7");
    ui.clearRecords();
    const int beeps = ui.beeps();
    w->Bar_Click("FileSaveBinary");  // the question's default: 否
    ASSERT_EQ(ui.boxes().size(), 1u);
    // The prompt is wrapped, and where it breaks depends on the length of the test's path. The
    // expected text is therefore built with the same function and width.
    EXPECT_EQ(ui.boxes()[0].prompt,
              common::WrapText(u8("文件") + files.file + u8("已经存在，是否覆盖？"), 34));
    EXPECT_EQ(ui.boxes()[0].result, common::MsgResult::No);
    EXPECT_GT(ui.beeps(), beeps);
    {
        // A separate sheet loads the file, so the check sees what is on disk and not what the
        // window holds.
        spreadsheet::Sheet kept;
        ASSERT_TRUE(kept.loadFile(files.file));
        EXPECT_EQ(kept.cellFormula(1, 1), "100");
    }

    // The changed A1 is given up here; otherwise opening another report would meet unsaved
    // changes.
    w->SetModified(false);
    ui.clearRecords();
    w->Bar_Click("FileOpenBinary");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(w->reportShown());
    // Id 0 marks a report that is not stored yet. A1 is 100 again, which can only come from the
    // file, as the window held 7.
    EXPECT_EQ(w->sheet().reportId(), 0);
    EXPECT_EQ(w->sheet().cellFormula(1, 1), "100");
    EXPECT_EQ(w->sheet().cellFormula(2, 1), "99");
    EXPECT_EQ(files.titles, QStringList({u8("另存为|Corvane报表(*.Vxs)|*.vxs"), u8("另存为|Corvane报表(*.Vxs)|*.vxs"),
                                         u8("打开|Corvane报表(*.Vxs)|*.vxs")}));
}

TEST_F(ReportToolsWindow, AUserWithoutThePrintRightCanNeitherExportNorPrintFormulas) {
    frmReport* w = makeReport(u8("月报"));
    ASSERT_TRUE(w);
    // The id is needed for the rights dialog after the window is gone. The window is deleted
    // before another user logs on.
    const std::int32_t id = w->sheet().reportId();
    delete w;
    admin::NewUser user;
    user.name = "viewer";
    user.group = 1;
    ASSERT_TRUE(admin::AddUser(*db, admin::ManagerDb(), user).ok());
    {
        // The dialog holds a reference to the current database, so this block ends its life before
        // the next logon changes it.
        reports::dlgRptRight rights(*db, id);
        // The user is found by name, so the test does not depend on the order of the list.
        for (int i = 0; i < rights.lstUser()->count(); ++i)
            if (rights.lstUser()->item(i)->text() == "viewer")
                rights.lstUser()->setCurrentRow(i);
        rights.optRpt(0)->click();  // 查看 only
        rights.findChild<QPushButton*>("btnOK")->click();
    }
    ASSERT_TRUE(logOnAndOpen(set, "viewer"));
    // The logon opened the set anew, so the fixture's pointer must be taken again before it is
    // used.
    db = db::CurrentDb();
    frmReport::chooserHook = [](QDialog& d) {
        auto* m = qobject_cast<reports::dlgListRpt*>(&d);
        m->lstRpt()->setCurrentRow(0);
        m->button("btnOpen")->click();
    };
    reports::OpenCustomReport(0);
    w = reports::ReportWindow();
    ASSERT_TRUE(w && w->reportShown());
    bool shown = false;
    reports::toolDialogHook = [&](QDialog&) { shown = true; };
    ui.clearRecords();
    // Bar_Click runs the command directly, past the disabled menu entry checked below. The command
    // itself therefore has to check the right, and it does so before any dialog opens.
    w->Bar_Click("FileExport");
    w->Bar_Click("FilePrintFormula");
    EXPECT_FALSE(shown);
    EXPECT_EQ(ui.prompts(), QStringList({u8("没有权限［打印报表］！"), u8("没有权限［打印报表］！")}));
    EXPECT_FALSE(w->childBar()->isEnabled("mnuFile", "FileExport"));
    // Without the modify right the relation commands do nothing at all.
    ui.clearRecords();
    w->Bar_Click("Run_DefRelation");
    w->Bar_Click("Run_CheckRelation");
    EXPECT_FALSE(shown);
    EXPECT_TRUE(ui.prompts().isEmpty());
}

// A cell name reads item(year,period) with an optional ending such as ".L". The test changes names
// over a block and in a single cell, then follows them into the panel, its tip and the stored
// rows.
TEST_F(ReportToolsWindow, CellsAreNamedByItemYearAndPeriodAndTheNamesReachGLRptCells) {
    frmReport* w = makeReport(u8("月报"));
    ASSERT_TRUE(w);
    CommandBar* bar = w->childBar();
    EXPECT_FALSE(bar->isEnabled("StandardToolBar", "Prop_Cell_CellName"));  // no report items received
    // The 4 sets the limits seen below: the period box takes -4 to 4. The command becomes enabled
    // only after the refresh that follows.
    writeReceivedTemplate(4);
    w->RefreshCellNameCommand();
    EXPECT_TRUE(bar->isEnabled("StandardToolBar", "Prop_Cell_CellName"));
    EXPECT_TRUE(bar->isEnabled("mnuProperty", "Prop_Cell_CellName"));

    spreadsheet::Sheet& s = w->sheet();
    s.setCellName(1, 1, "101(0,0)");
    s.setCellName(2, 2, "102(1,2).L");
    w->SetModified(false);

    // 取消 changes nothing.
    reports::toolDialogHook = [&](QDialog& d) {
        auto* dlg = qobject_cast<reports::dlgCellYearPeriod*>(&d);
        // The changed choice is remembered even though the dialog is cancelled; the next opening
        // finds it still checked.
        dlg->optSetPeriod()->setChecked(true);
        dlg->txtPeriod()->setValue(3);
        dlg->btnCancel()->click();
    };
    s.setBlock(1, 1, 2, 2);
    w->Bar_Click("Prop_Cell_CellName");
    EXPECT_EQ(s.cellName(1, 1), "101(0,0)");
    EXPECT_FALSE(w->IsReportModified());

    // A block: period 5 for the named cells.
    reports::toolDialogHook = [&](QDialog& d) {
        auto* dlg = qobject_cast<reports::dlgCellYearPeriod*>(&d);
        EXPECT_EQ(dlg->windowTitle(), u8("单元名称参数设置-单元：A1:B2"));
        EXPECT_TRUE(dlg->optSetPeriod()->isChecked());  // kept from the last use
        // In a block the item code cannot be edited, since each cell keeps its own. The box only
        // shows 101, the code of the first cell.
        EXPECT_FALSE(dlg->optSetItem()->isEnabled());
        EXPECT_FALSE(dlg->txtItemID()->isEnabled());
        EXPECT_EQ(dlg->txtItemID()->text(), "101");
        EXPECT_EQ(dlg->txtPeriod()->minimum(), -4);
        EXPECT_EQ(dlg->txtPeriod()->maximum(), 4);
        // 5 is above the limit and is refused; 4 is the highest value taken and the one that OK
        // applies.
        EXPECT_FALSE(dlg->txtPeriod()->setValue(5));
        EXPECT_TRUE(dlg->txtPeriod()->setValue(4));
        dlg->btnOK()->click();
    };
    w->Bar_Click("Prop_Cell_CellName");
    // Only the period is replaced: 102(1,2).L becomes 102(1,4).L, with its item, year and ending
    // kept. Cells of the block without a name stay without one.
    EXPECT_EQ(s.cellName(1, 1), "101(0,4)");
    EXPECT_EQ(s.cellName(2, 2), "102(1,4).L");
    EXPECT_EQ(s.cellName(1, 2), "");
    EXPECT_TRUE(w->IsReportModified());

    // A single unnamed cell: the code, checked; a blank and an unknown code refused.
    s.setActiveCell(3, 3);
    // The cell was moved by code, so the window is told itself; its name panel and the next dialog
    // go by the active cell.
    w->cellChanged();
    ui.clearRecords();
    reports::toolDialogHook = [&](QDialog& d) {
        auto* dlg = qobject_cast<reports::dlgCellYearPeriod*>(&d);
        EXPECT_EQ(dlg->windowTitle(), u8("单元名称参数设置-单元：C3"));
        EXPECT_TRUE(dlg->txtItemID()->isEnabled());
        // The period choice kept from the block is switched off, so the new name is made from the
        // item alone, with 0 for year and period.
        dlg->optSetPeriod()->setChecked(false);
        dlg->optSetItem()->setChecked(true);
        dlg->txtItemID()->setText(" ");
        dlg->btnOK()->click();
        dlg->txtItemID()->setText("999");
        dlg->btnOK()->click();
        // Both refusals leave the dialog open with an empty Tag, so the same run can go on to a
        // valid code.
        EXPECT_TRUE(dlg->Tag.isEmpty());
        dlg->txtItemID()->setText("205");
        dlg->btnOK()->click();
        EXPECT_EQ(dlg->Tag, "OK");
    };
    w->Bar_Click("Prop_Cell_CellName");
    EXPECT_EQ(ui.prompts(), QStringList({u8("请输入报表项目代码。"), u8("报表项目代码错误。")}));
    EXPECT_EQ(s.cellName(3, 3), "205(0,0)");
    EXPECT_EQ(w->sspCellName()->text(), "205(0,0)");
    EXPECT_EQ(w->sspCellName()->property("Tag").toString(), "Name");

    // The panel's tip: the item's name over a named cell, the position text otherwise.
    w->refreshCellNameTip();
    EXPECT_EQ(w->sspCellName()->toolTip(), u8("营业收入"));
    s.setActiveCell(5, 5);
    w->cellChanged();
    w->refreshCellNameTip();
    EXPECT_EQ(w->sspCellName()->toolTip(), u8("单元位置"));

    answerInputs({});
    w->FileSave(false);
    EXPECT_FALSE(w->IsReportModified());
    // The lambda turns a period into 1 when it equals the window's report period, else 0, so the
    // expected rows do not depend on which period the set is in.
    EXPECT_EQ(storedCellNames(s.reportId(), [&](int real) { return int(real == w->reportPeriod()); }),
              QStringList({"1,1 101 0 4 0 1", "2,2 102 1 4 1 1", "3,3 205 0 0 0 1"}));
}

// The code given to the picker does not choose the group: 205 belongs to the second group, yet the
// first opens with 101 selected. Printing covers the items of all groups, not just the one shown.
TEST_F(ReportToolsWindow, ThePickerShowsTheFirstGroupAndPrintsEveryItem) {
    writeReceivedTemplate(12);
    reports::toolDialogHook = [&](QDialog& d) {
        auto* p = qobject_cast<reports::dlgListCsItem*>(&d);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->lstRpt()->currentItem()->text(), u8("资产负债表"));
        ASSERT_EQ(p->lstItem()->topLevelItemCount(), 2);
        EXPECT_EQ(p->lstItem()->currentItem()->text(0), "101");  // 205 is not in this group
        EXPECT_EQ(p->chosen(), "101");
        p->lstRpt()->setCurrentRow(1);
        EXPECT_EQ(p->lstItem()->currentItem()->text(0), "205");
        p->button("btnPrint")->click();
        p->button("btnOK")->click();
    };
    EXPECT_EQ(reports::PickReportItem(*db, "205"), "205");
    ASSERT_EQ(host.shots.size(), 1u);
    EXPECT_EQ(host.shots[0].title, u8("合并报表项目表"));
    // The caption row and four items, although the group first shown has only two.
    ASSERT_EQ(host.shots[0].rows.size(), 5u);
    EXPECT_EQ(host.shots[0].rows[0], QStringList({u8("项目代码"), u8("项目名称")}));
    EXPECT_EQ(host.shots[0].rows[1], QStringList({"101", u8("货币资金")}));
    EXPECT_EQ(host.shots[0].rows[4], QStringList({"205", u8("营业收入")}));

    // From here on the picker is cancelled. It then returns an empty text and not the code it was
    // given, and so the dialog below loses its 101.
    reports::toolDialogHook = [](QDialog& d) { qobject_cast<reports::dlgListCsItem*>(&d)->button("btnCancel")->click(); };
    EXPECT_EQ(reports::PickReportItem(*db, "101"), "");
    // The dialog's F7 and button fill the item box; a cancelled pick empties it.
    reports::dlgCellYearPeriod cell(*db);
    cell.txtItemID()->setText("101");
    QTest::keyClick(cell.txtItemID(), Qt::Key_F7);
    EXPECT_EQ(cell.txtItemID()->text(), "");
}

TEST_F(ReportToolsWindow, TheToolsAreInTheWindowsMenusAndBar) {
    frmReport* w = makeReport(u8("月报"));
    ASSERT_TRUE(w);
    CommandBar* bar = w->childBar();
    // Band, tool and caption of each entry. The cell-name command stands in two bands under
    // different captions, so a tool is looked up by band and name together.
    const struct {
        const char* band;
        const char* tool;
        const char* caption;
    } tools[] = {
        {"mnuFile", "FilePrintFormula", "打印报表公式(&G)..."}, {"mnuFile", "FileExport", "引出..."},
        {"mnuRun", "Run_DefRelation", "勾稽关系定义(&D)"},     {"mnuRun", "Run_CheckRelation", "勾稽关系审核(&C)"},
        {"mnuProperty", "Prop_Cell_CellName", "单元名称参数..."}, {"StandardToolBar", "Prop_Cell_CellName", "参数"},
    };
    w->UpdateToolbarState();
    for (const auto& t : tools) {
        QAction* a = bar->tool(QLatin1String(t.band), QLatin1String(t.tool));
        ASSERT_TRUE(a) << t.band << " " << t.tool;
        EXPECT_EQ(a->text(), u8(t.caption));
        EXPECT_TRUE(bar->isVisible(QLatin1String(t.band), QLatin1String(t.tool))) << t.tool;
    }
    // Closes the report but not the window: the bar is still read afterwards, and the same tools
    // must now be hidden.
    w->FileClose();
    for (const auto& t : tools)
        EXPECT_FALSE(bar->isVisible(QLatin1String(t.band), QLatin1String(t.tool))) << t.tool;
}

}  // namespace
}  // namespace qb::test
