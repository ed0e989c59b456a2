// The report window on a set made by the program and opened after a real
// logon: the manager and the launcher, the formula bar, the save question,
// the balance-sheet marking, a view-only user, tool states, inserting and
// deleting, the calculation's texts and overflow marks, the report period,
// deleting a report, the frame's menus, the import from another set.

#include "tests/reports/report_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/account_set.h"
#include "admin/manager_db.h"
#include "admin/users_groups.h"
#include "app/MainFrame.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/help.h"
#include "common/os_services.h"
#include "common/text_helpers.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "exchange/report_import.h"
#include "exchange/source_set.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_form/integer_box.h"
#include "platform/spreadsheet/SheetView.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/frmReport.h"
#include "reports/report_admin.h"
#include "reports/report_commands.h"
#include "reports/report_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>
#include <QToolButton>

namespace qb::test {
namespace {

using reports::dlgListRpt;
using reports::frmReport;

QString u8(const char* text) { return QString::fromUtf8(text); }

QStringList listTexts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void select(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    list->setCurrentItem(found.first());
}

class ReportWindow : public ReportSetFixture {
protected:
    void SetUp() override {
        ReportSetFixture::SetUp();
        ASSERT_TRUE(openSet()) << ui.prompts().join("|").toStdString();
        showOpenedWindows();
        frmReport::printHook = [this](spreadsheet::Sheet& s, int action) { printed << qMakePair(s.spreadName(), action); };
        ui.clearRecords();
    }
    void TearDown() override {
        closeWindow();
        frmReport::chooserHook = {};
        frmReport::insDelHook = {};
        frmReport::wizardHook = {};
        frmReport::printHook = {};
        reports::SetReportImportHook({});
        ReportSetFixture::TearDown();
    }
    void closeWindow() {
        if (frmReport* w = reports::ReportWindow()) {
            w->SetModified(false);
            delete w;
        }
    }
    // The manager answers through `act`; the window comes up when needed.
    void withManager(std::function<void(dlgListRpt&)> act) {
        frmReport::chooserHook = [act](QDialog& d) {
            auto* m = qobject_cast<dlgListRpt*>(&d);
            ASSERT_TRUE(m) << "the chooser is not the manager";
            act(*m);
        };
    }
    // A new report through the launcher's manager, one cell typed, saved
    // under the name.
    frmReport* makeReport(const QString& name, const QString& a1 = u8("收入")) {
        frmReport* w = reports::ReportWindow();
        if (!w || w->Tag == QLatin1String("First")) {
            withManager([](dlgListRpt& m) { m.btnNew_Click(); });
            reports::OpenCustomReport(0);
            w = reports::ReportWindow();
        } else {
            w->FileNew();
        }
        EXPECT_TRUE(w && w->reportShown());
        w->sheet().setActiveCell(1, 1);
        w->cellChanged();
        w->txtCellFormula()->setText(a1);
        w->SetCellFormula();
        answerInputs({name});
        w->FileSave(false);
        EXPECT_EQ(w->sheet().spreadName(), name) << ui.prompts().join("|").toStdString();
        return w;
    }
    std::int32_t idOf(const QString& name) {
        return std::int32_t(db->scalar("SELECT FRptID FROM GLRpt WHERE FRptName = ?", {name})->toInt());
    }
    QList<QPair<QString, int>> printed;

private:
};

TEST_F(ReportWindow, TheManagerListsCustomReportsAndOpensOneWithItsLogAndCalculationTime) {
    makeReport(u8("月报"));
    makeReport(u8("周报"));
    closeWindow();
    ASSERT_TRUE(db->exec("DELETE FROM GLLog").ok());
    ui.clearRecords();

    QStringList listed;
    withManager([&](dlgListRpt& m) {
        listed = listTexts(m.lstRpt());
        select(m.lstRpt(), u8("月报"));
        m.button("btnOpen")->click();
    });
    reports::RegisterReportCommands();
    ASSERT_TRUE(common::RunGroupCommand("RPT", "mnuWCustomReport"));
    frmReport* w = reports::ReportWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(listed, QStringList({u8("周报"), u8("月报")}));  // the balance sheet is no custom report
    EXPECT_EQ(w->windowTitle(), u8("会计报表 - 月报"));
    EXPECT_EQ(w->sheet().cellFormula(1, 1), u8("收入"));
    // The formula bar shows the active cell's input, so its ✓ changes nothing.
    EXPECT_EQ(w->txtCellFormula()->text(), u8("收入"));
    w->UpdateToolbarState();
    EXPECT_FALSE(w->ssbOK()->isEnabled());
    EXPECT_EQ(logStates("F004032"), QList<int>({1, 3}));
    EXPECT_TRUE(ui.statusHistory().join("|").contains(u8("报表最近计算时间: "))) << ui.statusHistory().join("|").toStdString();
    EXPECT_TRUE(w->bCustomRpt);
    EXPECT_TRUE(w->Tag.isEmpty());

    // The next open offers the picker; the report already shown only comes forward.
    bool picker = false;
    frmReport::chooserHook = [&](QDialog& d) {
        auto* p = qobject_cast<reports::dlgOpenRpt*>(&d);
        picker = p != nullptr;
        select(p->lstRpt(), u8("月报"));
        EXPECT_TRUE(p->btnOK()->isEnabled());
        p->btnOK()->click();
    };
    w->txtCellFormula()->setText(u8("改"));
    w->SetCellFormula();
    ui.answer(common::MsgResult::No);  // leave the edit unsaved: still the same report
    w->FileOpen();
    EXPECT_TRUE(picker);
    EXPECT_EQ(w->sheet().cellFormula(1, 1), u8("改"));
}

TEST_F(ReportWindow, EnterInTheFormulaBarFillsTheBlockAndClosingAsksTheSaveQuestion) {
    frmReport* w = makeReport(u8("月报"));
    w->sheet().setBlock(2, 2, 4, 3);  // 3 rows x 2 columns
    w->txtCellFormula()->setText("=2*3");
    QTest::keyClick(w->txtCellFormula(), Qt::Key_Return);
    int written = 0;
    for (int r = 1; r <= w->sheet().rowCount(); ++r)
        for (int c = 1; c <= w->sheet().colCount(); ++c)
            written += w->sheet().cellFormula(r, c) == QLatin1String("=2*3");
    EXPECT_EQ(written, 6);
    EXPECT_EQ(w->sheet().cellText(4, 3), "6");
    EXPECT_TRUE(w->IsReportModified());

    ui.clearRecords();
    ui.answer(common::MsgResult::Cancel);
    EXPECT_FALSE(w->close());
    ASSERT_EQ(reports::ReportWindow(), w);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, common::WrapText(u8("报表“月报”已经过修改，是否保存修改后的报表？"), 34));
    EXPECT_NE(ui.lastBox().prompt.indexOf(u'\n'), -1);  // 34-byte lines
    EXPECT_EQ(ui.lastBox().title, u8("信息提示"));
    EXPECT_EQ(ui.lastBox().style, common::MsgStyle::YesNoCancel | common::MsgStyle::Question);

    // No: the report goes unsaved, cell (1, 1) active.
    w->sheet().setActiveCell(5, 5);
    ui.answer(common::MsgResult::No);
    EXPECT_TRUE(w->QuerySaveChanges());
    EXPECT_EQ(w->sheet().row(), 1);
    EXPECT_EQ(w->sheet().col(), 1);
    // Resizing an unchanged report never raises the question.
    w->SetModified(false);
    w->resize(500, 300);
    ui.clearRecords();
    EXPECT_TRUE(w->QuerySaveChanges());
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(ReportWindow, MarkingTheBalanceSheetAndTheIncomeStatement) {
    makeReport(u8("月报"));
    makeReport(u8("周报"));
    makeReport(u8("季报"));
    closeWindow();
    const auto balance = reports::SpecialReport(*db, 1);
    ASSERT_TRUE(balance);
    ASSERT_TRUE(reports::DeleteReport(*db, balance->id).ok());
    ui.clearRecords();
    reports::OpenCustomReport(1);
    EXPECT_EQ(ui.prompts(), QStringList({u8("资产负债表不存在，请在自定义报表中设置。")}));
    EXPECT_FALSE(reports::ReportWindow());

    // Through the manager: 季报 the income statement, 月报 the balance sheet,
    // then 周报: 月报 comes back, the income statement keeps its type.
    QStringList afterMonth, afterWeek;
    withManager([&](dlgListRpt& m) {
        select(m.lstRpt(), u8("季报"));
        ui.answer(common::MsgResult::Yes);
        m.button("btnProfit")->click();
        select(m.lstRpt(), u8("月报"));
        ui.clearRecords();
        ui.answer(common::MsgResult::Yes);
        m.button("btnAsset")->click();
        EXPECT_EQ(ui.prompts().last(), u8("资产负债表设置成功"));
        afterMonth = listTexts(m.lstRpt());
        select(m.lstRpt(), u8("周报"));
        ui.answer(common::MsgResult::Yes);
        m.button("btnAsset")->click();
        afterWeek = listTexts(m.lstRpt());
        m.button("btnCancel")->click();
    });
    reports::OpenCustomReport(0);
    EXPECT_EQ(afterMonth, QStringList({u8("周报")}));
    EXPECT_EQ(afterWeek, QStringList({u8("月报")}));
    EXPECT_EQ(reports::SpecialReport(*db, 1)->name, u8("周报"));
    EXPECT_EQ(reports::SpecialReport(*db, 2)->name, u8("季报"));

    // The balance sheet now opens straight away, without a chooser.
    closeWindow();
    frmReport::chooserHook = [](QDialog&) { ADD_FAILURE() << "no chooser for the balance sheet"; };
    reports::OpenCustomReport(1);
    ASSERT_TRUE(reports::ReportWindow());
    EXPECT_EQ(reports::ReportWindow()->windowTitle(), u8("会计报表 - 周报"));
    EXPECT_FALSE(reports::ReportWindow()->bCustomRpt);
    EXPECT_EQ(reports::ReportWindow()->ReportType, 1);
}

TEST_F(ReportWindow, AViewOnlyUserCanNeitherEditNorPrintNorDelete) {
    makeReport(u8("月报"));
    closeWindow();
    for (const char* name : {"viewer", "clerk"}) {
        admin::NewUser user;
        user.name = QLatin1String(name);
        user.group = 1;
        ASSERT_TRUE(admin::AddUser(*db, admin::ManagerDb(), user).ok());
    }
    const std::int32_t id = idOf(u8("月报"));
    {
        reports::dlgRptRight rights(*db, id);
        QStringList users;
        for (int i = 0; i < rights.lstUser()->count(); ++i)
            users << rights.lstUser()->item(i)->text();
        EXPECT_EQ(users, QStringList({"clerk", "Manager", "viewer"}));  // the users' key order
        EXPECT_FALSE(rights.optRpt(0)->isChecked());  // the first, clerk: no rights yet
        rights.lstUser()->setCurrentRow(1);          // Manager, the creator: all four
        EXPECT_TRUE(rights.optRpt(3)->isChecked());
        rights.lstUser()->setCurrentRow(0);
        ASSERT_EQ(rights.rights()[0].user, "clerk");
        ASSERT_EQ(rights.rights()[0].right, 0);
        rights.optRpt(1)->click();  // 打印 checks 查看
        EXPECT_EQ(rights.rights()[0].right, 3);
        rights.optRpt(3)->click();
        EXPECT_EQ(rights.rights()[0].right, 11);
        rights.optRpt(0)->click();  // clearing 查看 clears 打印 (and 修改)
        EXPECT_EQ(rights.rights()[0].right, 8);
        EXPECT_FALSE(rights.optRpt(1)->isChecked());
        rights.lstUser()->setCurrentRow(2);
        rights.optRpt(0)->click();
        rights.findChild<QPushButton*>("btnOK")->click();
    }
    // A row for every user on "确定".
    EXPECT_EQ(count("SELECT count(*) FROM GLRptRight WHERE FRptID = ?", {id}), 3);

    ASSERT_TRUE(logOnAndOpen(set, "viewer"));
    db = db::CurrentDb();
    ASSERT_TRUE(db->exec("DELETE FROM GLLog").ok());
    ui.clearRecords();
    withManager([](dlgListRpt& m) {
        select(m.lstRpt(), u8("月报"));
        EXPECT_FALSE(m.button("btnAssign")->isEnabled());  // not an administrator
        m.button("btnOpen")->click();
    });
    reports::OpenCustomReport(0);
    frmReport* w = reports::ReportWindow();
    ASSERT_TRUE(w && w->reportShown());
    EXPECT_EQ(logStates("F004033"), QList<int>({1, 3}));
    EXPECT_FALSE(w->rights().mayModify);
    EXPECT_FALSE(w->IsReportModified());
    EXPECT_FALSE(w->sheet().cellsEditable());

    // Typing is refused, the report stays unmodified.
    w->vxs()->setFocus();
    QTest::keyClicks(w->vxs(), "7");
    EXPECT_EQ(w->sheet().cellFormula(1, 1), u8("收入"));
    EXPECT_FALSE(w->IsReportModified());
    ui.clearRecords();
    w->txtCellFormula()->setText("9");
    w->SetCellFormula();
    EXPECT_EQ(ui.prompts(), QStringList({u8("没有权限［修改报表］！")}));

    // The tools follow the rights at the first refresh after the manager's
    // copy enabled them.
    w->EnableReportTools(true);
    EXPECT_TRUE(w->childBar()->isEnabled("StandardToolBar", "FilePrint"));
    w->UpdateToolbarState();
    for (const char* t : {"FilePrint", "FilePrintPre"})
        EXPECT_FALSE(w->childBar()->isEnabled("StandardToolBar", t)) << t;
    for (const char* t : {"Print", "PrintPre", "PrintSetup", "FileSave"})
        EXPECT_FALSE(w->childBar()->isEnabled("mnuFile", t)) << t;

    ui.clearRecords();
    ASSERT_TRUE(db->exec("DELETE FROM GLLog").ok());
    w->PrintReport(3);
    EXPECT_EQ(ui.prompts(), QStringList({u8("没有权限［打印报表］！")}));
    EXPECT_EQ(logStates("F004035"), QList<int>({1, 2}));
    EXPECT_TRUE(printed.isEmpty());
    // New needs the right to create reports.
    ui.clearRecords();
    w->FileNew();
    EXPECT_EQ(ui.prompts(), QStringList({u8("没有权限［新建报表］！")}));
    closeWindow();

    // The manager refuses the preview and the deletion.
    withManager([this](dlgListRpt& m) {
        select(m.lstRpt(), u8("月报"));
        ui.clearRecords();
        m.btnPrintOptions_Click();
        m.button("btnPrintPreview")->click();
        EXPECT_EQ(ui.prompts(), QStringList({u8("没有权限［打印报表］！")}));
        ui.clearRecords();
        m.button("btnDelete")->click();
        EXPECT_EQ(ui.prompts(), QStringList({u8("没有权限［删除］！")}));
        m.button("btnCancel")->click();
    });
    reports::OpenCustomReport(0);
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_EQ(count("SELECT count(*) FROM GLRpt WHERE FRptID = ?", {id}), 1);
}

TEST_F(ReportWindow, ToolStatesFollowTheBlock) {
    frmReport* w = makeReport(u8("月报"));
    spreadsheet::Sheet& s = w->sheet();
    CommandBar* bar = w->childBar();
    s.setCellAlign(2, 2, spreadsheet::Align::Left);
    s.setCellAlign(2, 3, spreadsheet::Align::Right);
    s.setCellAlign(3, 2, spreadsheet::Align::Left);
    s.setCellAlign(3, 3, spreadsheet::Align::Left);
    s.setCellLocked(3, 3, true);
    s.setBlock(2, 2, 3, 3);
    w->UpdateToolbarState();
    for (const char* t : {"AlignmentLeft", "AlignmentMiddle", "AlignmentRight"})
        EXPECT_FALSE(bar->isChecked("StandardToolBar", t)) << t;
    EXPECT_FALSE(bar->isEnabled("StandardToolBar", "PropCellLock"));
    EXPECT_FALSE(bar->isEnabled("StandardToolBar", "PropCellIncline"));  // an unmerged block

    s.setActiveCell(2, 2);
    w->UpdateToolbarState();
    EXPECT_TRUE(bar->isChecked("StandardToolBar", "AlignmentLeft"));
    EXPECT_TRUE(bar->isEnabled("StandardToolBar", "PropCellIncline"));
    EXPECT_TRUE(bar->isEnabled("StandardToolBar", "PropCellLock"));
    EXPECT_FALSE(bar->isChecked("StandardToolBar", "PropCellLock"));

    // The lock toggle locks the block and checks itself.
    s.setBlock(4, 1, 5, 2);
    bar->tool("StandardToolBar", "PropCellLock")->trigger();
    EXPECT_TRUE(s.cellLocked(4, 1) && s.cellLocked(5, 2));
    EXPECT_TRUE(bar->isChecked("StandardToolBar", "PropCellLock"));
    bar->tool("StandardToolBar", "PropCellMergeCell")->trigger();
    w->UpdateToolbarState();
    EXPECT_TRUE(s.isMerged(4, 1));
    EXPECT_TRUE(bar->isChecked("StandardToolBar", "PropCellMergeCell"));
    EXPECT_TRUE(bar->isEnabled("StandardToolBar", "PropCellIncline"));  // a merged block

    // After Close in the workbench the window stays, empty, its report tools hidden.
    w->SetModified(false);
    w->FileClose();
    ASSERT_EQ(reports::ReportWindow(), w);
    EXPECT_FALSE(w->reportShown());
    EXPECT_TRUE(w->windowTitle().isEmpty());
    EXPECT_FALSE(bar->isVisible("StandardToolBar", "Run_Calc"));
    EXPECT_FALSE(bar->isVisible("mnuRun", "Run_Calc"));
    EXPECT_TRUE(bar->isVisible("mnuFile", "FileNew"));
}

TEST_F(ReportWindow, InsertingDeletingTypingAndTheResultWindow) {
    frmReport* w = makeReport(u8("月报"));
    spreadsheet::Sheet& s = w->sheet();
    for (int r = 1; r <= 6; ++r)
        s.setCellFormula(r, 1, QString::number(r * 10));
    // Whole rows 3-4: gone without a dialog.
    int dialogs = 0;
    frmReport::insDelHook = [&](QDialog&) { ++dialogs; };
    s.setBlock(3, 1, 4, s.colCount());
    w->EditInsDel(false);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(s.cellFormula(3, 1), "50");

    // A 2 x 2 block: the dialog, cancelled: nothing changes.
    QString caption, optRow;
    frmReport::insDelHook = [&](QDialog& d) {
        auto& dialog = static_cast<reports::dlgInsDel&>(d);
        caption = dialog.windowTitle();
        optRow = dialog.optRow->text();
        dialog.btnCancel->click();
    };
    s.setBlock(1, 1, 2, 2);
    w->EditInsDel(false);
    EXPECT_EQ(caption, u8("删除单元"));
    EXPECT_EQ(optRow, u8("纵向块删除"));
    EXPECT_EQ(s.cellFormula(1, 1), "10");
    EXPECT_EQ(s.cellFormula(2, 1), "20");
    // The same with "纵向块删除" chosen moves the cells below up.
    frmReport::insDelHook = [](QDialog& d) {
        auto& dialog = static_cast<reports::dlgInsDel&>(d);
        dialog.optRow->setChecked(true);
        dialog.btnOK->click();
    };
    w->EditInsDel(false);
    EXPECT_EQ(s.cellFormula(1, 1), "50");

    // Typing: a formula cell only beeps; a digit opens the editor with it;
    // a Chinese character is appended at once.
    s.setCellFormula(8, 1, "=1+1");
    s.setActiveCell(8, 1);
    const int beeps = ui.beeps();
    w->vxs()->setFocus();
    QTest::keyClicks(w->vxs(), "5");
    EXPECT_EQ(ui.beeps(), beeps + 1);
    EXPECT_EQ(s.cellFormula(8, 1), "=1+1");
    EXPECT_FALSE(w->vxs()->editing());
    s.setActiveCell(9, 1);
    QTest::keyClicks(w->vxs(), "5");
    EXPECT_TRUE(w->vxs()->editing());
    w->vxs()->cancelEdit();
    s.setCellFormula(10, 1, u8("甲"));
    s.setActiveCell(10, 1);
    EXPECT_TRUE(w->cellTyped(u8("乙")));
    EXPECT_EQ(s.cellFormula(10, 1), u8("甲乙"));

    // The result window: "=" alone is not evaluated, "=2*3" is.
    w->txtCellFormula()->setText("=");
    w->ssbEqual()->click();
    ASSERT_TRUE(w->calcEqual());
    EXPECT_TRUE(w->calcEqual()->lblResult->text().isEmpty());
    w->txtCellFormula()->setText("=2*3");
    w->ShowEqualFrm();
    EXPECT_EQ(w->calcEqual()->lblResult->text(), "6");
    // Its 取消 takes the cell's text back and closes it.
    s.setActiveCell(2, 2);
    s.setCellFormula(2, 2, "7");
    w->calcEqual()->btnCancel->click();
    EXPECT_EQ(w->txtCellFormula()->text(), "7");
    EXPECT_FALSE(w->ssbEqual()->isChecked());
    // Esc, where the user's focus is (the formula bar), is its 取消 too.
    w->txtCellFormula()->setText("=4*5");
    w->ssbEqual()->click();
    ASSERT_TRUE(w->calcEqual() && w->calcEqual()->isVisible());
    EXPECT_EQ(w->calcEqual()->lblResult->text(), "20");
    QTest::keyClick(w->txtCellFormula(), Qt::Key_Escape);
    EXPECT_EQ(w->txtCellFormula()->text(), "7");
    EXPECT_FALSE(w->ssbEqual()->isChecked());
    QTRY_VERIFY(!w->calcEqual());

    // References: AA for 27, AZ 52, BA 53, C[3] for row 0.
    EXPECT_EQ(w->GetColRowTitle(27, 1), "AA1");
    EXPECT_EQ(w->GetColRowTitle(52, 12), "AZ12");
    EXPECT_EQ(w->GetColRowTitle(53, 2), "BA2");
    EXPECT_EQ(w->GetColRowTitle(3, 0), "C[3]");
}

// A spreadsheet user types into the cells, the keys going wherever the
// focus is: after the window comes up and after a click on a cell, typing
// replaces the cell, F2 and a double click edit it in place, Delete empties
// it, Enter confirms and moves down; the formula bar follows.
TEST_F(ReportWindow, CellsTakeTypingF2ADoubleClickDeleteAndEnter) {
    frmReport* w = makeReport(u8("月报"));
    spreadsheet::Sheet& s = w->sheet();
    spreadsheet::SheetView* view = w->vxs();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // As a keyboard sends them: Shift goes down on its own before "B" or "+".
    auto keys = [](const QString& text) {
        for (QChar c : text) {
            const bool shifted = c.isUpper() || c == u'+';
            if (shifted)
                QTest::keyPress(QApplication::focusWidget(), Qt::Key_Shift);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus);
            QTest::keyClick(focus, c.toLatin1(), shifted ? Qt::ShiftModifier : Qt::NoModifier);
            if (shifted)
                QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Shift, Qt::ShiftModifier);
        }
    };
    auto key = [](Qt::Key k) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, k);
    };
    auto click = [view](int row, int col) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cellRect(row, col).center());
    };

    // The command that brings the window up gives the keys to the cells.
    w->setFocus();
    s.setActiveCell(1, 2);
    keys("30");
    key(Qt::Key_Return);
    EXPECT_EQ(s.cellFormula(1, 2), "30");
    EXPECT_EQ(s.row(), 2);
    keys("12");
    key(Qt::Key_Return);
    EXPECT_EQ(s.cellFormula(2, 2), "12");

    // A double click edits in place; the formula is stored whole.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->cellRect(3, 2).center());
    ASSERT_TRUE(view->editing());
    keys("=B1+B2");
    key(Qt::Key_Return);
    EXPECT_EQ(s.cellFormula(3, 2), "=B1+B2");
    EXPECT_EQ(s.cellText(3, 2), "42");
    EXPECT_EQ(s.row(), 4);

    // F2 keeps what the cell holds; typed keys replace it.
    click(1, 2);
    key(Qt::Key_F2);
    keys("0");
    key(Qt::Key_Return);
    EXPECT_EQ(s.cellFormula(1, 2), "300");
    EXPECT_EQ(s.cellText(3, 2), "312");
    click(2, 2);
    keys("7");
    key(Qt::Key_Return);
    EXPECT_EQ(s.cellFormula(2, 2), "7");

    // Delete empties the cell; the total and the formula bar follow.
    click(2, 2);
    EXPECT_EQ(w->txtCellFormula()->text(), "7");
    key(Qt::Key_Delete);
    EXPECT_EQ(s.cellFormula(2, 2), "");
    EXPECT_EQ(w->txtCellFormula()->text(), "");
    EXPECT_EQ(s.cellText(3, 2), "300");
    EXPECT_TRUE(w->IsReportModified());
}

// Closing the report of the custom-report window leaves it open and empty
// with an empty title, in the frame's caption too while it is maximised.
TEST_F(ReportWindow, ClosingAReportLeavesNoStaleTitle) {
    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Quillbook - Walk.AIS"));
    frame.menuBar()->addMenu(u8("文件(&F)"));  // a maximised document puts its buttons there
    auto* area = new QMdiArea(&frame);
    frame.setCentralWidget(area);
    frame.resize(1000, 700);
    frame.show();
    common::InstallWindowLauncher([area](const common::LaunchPlan& plan) {
        QWidget* w = plan.create();
        area->addSubWindow(w)->showMaximized();
        return common::LaunchOutcome::Opened;
    });
    frmReport* w = makeReport(u8("银行存款表"));
    ASSERT_TRUE(w);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(frame.windowTitle(), u8("Quillbook - Walk.AIS - [会计报表 - 银行存款表]"));
    w->FileClose();
    EXPECT_EQ(reports::ReportWindow(), w);
    EXPECT_FALSE(w->reportShown());
    EXPECT_EQ(w->windowTitle(), QString());
    EXPECT_EQ(sub->windowTitle(), QString());
    EXPECT_EQ(frame.windowTitle(), u8("Quillbook - Walk.AIS"));
    // The next report titles them again.
    makeReport(u8("月报"));
    EXPECT_EQ(frame.windowTitle(), u8("Quillbook - Walk.AIS - [会计报表 - 月报]"));
    closeWindow();
}

// Without a report the frame's 编辑, 查看, 工具 and 窗口 menus go with the
// window's own 属性 and 运行; a report brings them back, and so does another
// window becoming the active one.  Before, only the report's own items went.
TEST_F(ReportWindow, WithoutAReportTheFramesMenusAreHidden) {
    app::MainFrame frame;
    frame.show();
    QApplication::setActiveWindow(&frame);
    const common::WindowLauncher previous = common::InstallWindowLauncher([&frame](const common::LaunchPlan& plan) {
        QWidget* w = plan.create();
        frame.mdiArea()->addSubWindow(w)->show();
        frame.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        return common::LaunchOutcome::Opened;
    });
    const QStringList frameMenus{"mnuEdit", "mnuView", "mnuTools", "mnuWindow"};
    const auto shownMenus = [&frame] {
        QStringList shown;
        for (QAction* menu : frame.menuBar()->actions())
            if (menu->isVisible() && menu->menu())
                shown << GivenCaption(menu);
        return shown.join(QLatin1Char(','));
    };
    frmReport* w = makeReport(u8("月报"));
    ASSERT_TRUE(w);
    EXPECT_EQ(frame.mdiArea()->activeSubWindow(), w->parentWidget());
    const QString withReport = shownMenus();
    for (const char* caption : {"编辑(&E)", "查看(&V)", "属性(&P)", "运行(&R)", "工具(&T)", "窗口(&W)"})
        EXPECT_TRUE(withReport.contains(u8(caption))) << withReport.toStdString() << " lacks " << caption;

    w->FileClose();
    ASSERT_FALSE(w->reportShown());
    for (const QString& band : frameMenus)
        EXPECT_FALSE(frame.bar().isBandVisible(band)) << band.toStdString();
    EXPECT_EQ(shownMenus(), u8("文件(&F),业务(&B),帮助(&H)"));

    // Another window active: the frame's menus are back.
    QMdiSubWindow* other = frame.mdiArea()->addSubWindow(new QLabel(QStringLiteral("another")));
    other->show();
    frame.mdiArea()->setActiveSubWindow(other);
    ASSERT_EQ(frame.mdiArea()->activeSubWindow(), other);
    for (const QString& band : frameMenus)
        EXPECT_TRUE(frame.bar().isBandVisible(band)) << band.toStdString();
    // The report window again, and a report in it.
    frame.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    EXPECT_FALSE(frame.bar().isBandVisible(QStringLiteral("mnuEdit")));
    makeReport(u8("季报"));
    EXPECT_EQ(shownMenus(), withReport);
    closeWindow();
    common::InstallWindowLauncher(previous);
}

// Aborts the calculation when the progress reaches a text.
class AbortingUi : public ScriptedUi {
public:
    QString abortAt;
    void setStatusText(const QString& text) override {
        ScriptedUi::setStatusText(text);
        if (!abortAt.isEmpty() && text == abortAt)
            if (frmReport* w = reports::ReportWindow())
                w->AbortCalc();
    }
};

TEST_F(ReportWindow, CalculationTextsFormatsAndOverflowMarks) {
    frmReport* w = makeReport(u8("月报"));
    spreadsheet::Sheet& s = w->sheet();
    s.setCalcMode(2);
    s.setRowCount(40);
    for (int r = 1; r <= 40; ++r)
        s.setCellFormula(r, 2, "=<1001>.Y");
    AbortingUi slow;
    ScopedUi installed(slow);
    w->Recalculate();
    EXPECT_EQ(slow.statusHistory().first(), u8("正在重算报表..."));
    EXPECT_TRUE(slow.statusHistory().contains(u8("计算 25.0%"))) << slow.statusHistory().join("|").toStdString();
    EXPECT_TRUE(slow.statusHistory().last().startsWith(u8("重算完成, 耗时 "))) << slow.statusText().toStdString();

    slow.clearRecords();
    slow.abortAt = u8("计算 25.0%");
    w->Recalculate();
    EXPECT_FALSE(slow.statusHistory().contains(u8("计算 50.0%")));
    const QString last = slow.statusHistory().last();
    EXPECT_TRUE(last.startsWith(u8("耗时 ")) && last.endsWith(u8(" 秒, 计算终止."))) << last.toStdString();

    // The toolbar's formats.
    const struct {
        const char* tool;
        const char* input;
        const char* shown;
    } formats[] = {{"Percent", "0.5", "50%"}, {"Thousand", "-1234.5", "-1,234.50"}, {"Thousand", "0", " "},
                   {"Thousand", "1234567.5", "1,234,567.50"}, {"Percent", "0.256", "26%"}};
    for (const auto& f : formats) {
        s.setCellFormula(41 - 1, 5, QLatin1String(f.input));
        s.setActiveCell(40, 5);
        w->childBar()->tool("StandardToolBar", QLatin1String(f.tool))->trigger();
        EXPECT_EQ(s.cellText(40, 5), QLatin1String(f.shown)) << f.tool << " " << f.input;
    }

    // The overflow setting of column 4 reaches another report's next calculation.
    ASSERT_TRUE(db::SetOption(QStringLiteral("GL_MasOverLongNumInLdg"), Value(1)));
    s.setActiveCell(1, 4);
    w->Bar_Click("Prop_ColOverflowOk");
    EXPECT_EQ(reports::ColumnOverflowSetting(4), std::optional<bool>(true));
    w->SetModified(false);
    frmReport* other = makeReport(u8("周报"));
    ASSERT_EQ(other, w);
    EXPECT_FALSE(other->sheet().colOverflowMark(4));
    other->Recalculate();
    EXPECT_TRUE(other->sheet().colOverflowMark(4));
    EXPECT_FALSE(other->sheet().colOverflowMark(3));  // no setting, no number shown
}

TEST_F(ReportWindow, TheReportPeriodAndANewReport) {
    frmReport* w = makeReport(u8("月报"));
    const int current = int(db::GetPrefOfDatabase(*db, 6).toInt());
    w->setReportPeriod(current == 1 ? 2 : 1);
    frmReport::chooserHook = [](QDialog& d) {
        auto& p = static_cast<reports::dlgReportPeriod&>(d);
        EXPECT_TRUE(p.lblDateRange()->isHidden());  // calendar months: no range
        p.txtPeriod()->setValue(0);
        p.accept();
    };
    w->SetCalcMode(2);
    ui.clearRecords();
    w->ViewPeriod();
    EXPECT_EQ(w->reportPeriod(), current);
    EXPECT_FALSE(ui.statusHistory().contains(u8("正在重算报表...")));  // manual: nothing recalculated
    w->SetCalcMode(1);
    w->ViewPeriod();
    EXPECT_TRUE(ui.statusHistory().contains(u8("正在重算报表...")));

    w->FileNew();
    const spreadsheet::Sheet& s = w->sheet();
    EXPECT_EQ(s.spreadName(), u8("未命名"));
    EXPECT_EQ(w->windowTitle(), u8("会计报表 - 未命名"));
    EXPECT_EQ(s.rowCount(), 25);
    EXPECT_EQ(s.colCount(), 15);
    EXPECT_EQ(s.reportId(), 0);
    EXPECT_EQ(s.headerFooterText(1), u8("|<报表名称>|"));
    EXPECT_EQ(s.pageLine(1).font.name, u8("黑体"));
    EXPECT_EQ(s.pageLine(1).font.size, 20);
    EXPECT_EQ(s.headerFooterText(2), u8("|第&[页]页"));
    EXPECT_EQ(s.headerFooterText(3), u8("单位名称：测试公司||"));
    EXPECT_TRUE(w->rights().mayPrint && w->rights().mayModify);
    EXPECT_EQ(reports::CompanyHeaderText(u8("单位名称：|第&[页]页"), u8("测试公司")), u8("编制单位：测试公司|第&[页]页"));
    EXPECT_EQ(reports::CompanyHeaderText(QString(), u8("测试公司")), u8("编制单位：测试公司||"));
    EXPECT_EQ(reports::CompanyHeaderText(u8("|月报|"), u8("甲")), u8("编制单位：甲||月报|"));
}

TEST_F(ReportWindow, ThirteenPeriodsShowTheirDateRange) {
    closeWindow();
    admin::NewAccountSetPlan plan = TestSetPlan(-1);
    plan.company = u8("十三期公司");
    plan.periodMode = 0;
    plan.daysPerPeriod = 28;
    plan.periodsPerYear = 13;
    const QString other = path("thirteen.AIS");
    ASSERT_TRUE(CreateSetAsManager(other, plan)) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(logOnAndOpen(other, "Manager"));
    Db& set = *db::CurrentDb();
    reports::dlgReportPeriod dialog(set);
    EXPECT_EQ(dialog.txtPeriod()->maximum(), 13);
    EXPECT_FALSE(dialog.lblDateRange()->isHidden());
    EXPECT_TRUE(dialog.lblDateRange()->text().startsWith(u'(')) << dialog.lblDateRange()->text().toStdString();
}

TEST_F(ReportWindow, DeletingAReportTakesItsRowsInOneTransaction) {
    frmReport* w = makeReport(u8("周报"));
    w->sheet().setCellName(1, 1, "101(0,0)");
    w->SetModified(true);
    w->FileSave(false);
    closeWindow();
    const std::int32_t id = idOf(u8("周报"));
    ASSERT_EQ(count("SELECT count(*) FROM GLRptCells WHERE FRptID = ?", {id}), 1);
    ASSERT_EQ(count("SELECT count(*) FROM GLRptRight WHERE FRptID = ?", {id}), 1);

    auto deleteThroughManager = [&] {
        withManager([this](dlgListRpt& m) {
            select(m.lstRpt(), u8("周报"));
            ui.answer(common::MsgResult::Yes);
            m.button("btnDelete")->click();
            m.button("btnCancel")->click();
        });
        reports::OpenCustomReport(0);
        closeWindow();
    };
    // A failure on the way: nothing goes.
    ASSERT_TRUE(db->exec("CREATE TEMP TRIGGER stop BEFORE DELETE ON GLRptCells BEGIN SELECT RAISE(ABORT, 'x'); END").ok());
    ASSERT_TRUE(db->exec("DELETE FROM GLLog").ok());
    deleteThroughManager();
    EXPECT_EQ(count("SELECT count(*) FROM GLRpt WHERE FRptID = ?", {id}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLRptRight WHERE FRptID = ?", {id}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLRptCellData WHERE FRptID = ?", {id}), 2);
    EXPECT_EQ(logStates("F004034"), QList<int>({1, 4}));
    ASSERT_TRUE(db->exec("DROP TRIGGER temp.stop").ok());

    deleteThroughManager();
    for (const char* table : {"GLRpt", "GLRptCells", "GLRptRight", "GLRptCellData"})
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE FRptID = ?").arg(QLatin1String(table)), {id}), 0)
            << table;
}

TEST_F(ReportWindow, ReportsComeInFromAnotherSet) {
    makeReport(u8("月报"), u8("本账套"));
    closeWindow();
    // The source: another set of the program with 月报 and 外部报表.
    const QString source = path("source.AIS");
    admin::DetachAccountSet();
    ASSERT_TRUE(QFile::copy(set, source));
    ASSERT_TRUE(logOnAndOpen(source, "Manager"));
    db = db::CurrentDb();
    makeReport(u8("外部报表"), u8("外来"));
    closeWindow();
    ASSERT_TRUE(logOnAndOpen(set, "Manager"));
    db = db::CurrentDb();
    ui.clearRecords();
    // Manager's password in the source: empty.
    exchange::SetSourcePasswordAsker([](const QString&) { return std::optional<QString>(QString()); });
    const int imported = exchange::ImportReportsFromSet(*db, source);
    exchange::SetSourcePasswordAsker({});
    ASSERT_EQ(imported, 2) << ui.prompts().join("|").toStdString();
    const std::int32_t id = idOf(u8("外部报表"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(db->scalar("SELECT FRight FROM GLRptRight WHERE FRptID = ? AND FbinUser = ?",
                         {id, common::CurrentSession.FbinPID})->toInt(), 15);
    EXPECT_EQ(count("SELECT count(*) FROM GLRpt WHERE FRptName = ?", {u8("月报")}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLRpt WHERE FRptName = ?", {u8("月报_001")}), 1);  // the source's, renamed
    EXPECT_GT(count("SELECT count(*) FROM GLRptCellData WHERE FRptID = ?", {id}), 0);
    // It opens with its cells.
    withManager([](dlgListRpt& m) {
        select(m.lstRpt(), u8("外部报表"));
        m.button("btnOpen")->click();
    });
    reports::OpenCustomReport(0);
    ASSERT_TRUE(reports::ReportWindow());
    EXPECT_EQ(reports::ReportWindow()->sheet().cellFormula(1, 1), u8("外来"));
}

TEST_F(ReportWindow, TheFrameListsTheReportCommandsInTheWorkAndViewMenus) {
    reports::RegisterReportCommands();
    app::MainFrame frame;
    frame.refreshWorkMenu();
    QStringList captions;
    for (QAction* a : frame.bar().menu("mnuGroupRPT")->actions())
        if (a->isVisible() && !a->isSeparator())
            captions << a->text();
    // Other tests of the run may have registered the analysis commands
    // first: the group's order follows the first registration.
    captions.sort();
    QStringList expected{u8("资产负债表(&B)"), u8("利润表(&P)"), u8("自定义报表(&U)"), u8("财务分析(&B)"),
                         u8("损益分析(&P)"), u8("简易报表(&C)"), u8("财务指标(&I)")};
    expected.sort();
    EXPECT_EQ(captions, expected);
    QAction* view = frame.bar().tool("mnuView", "mnuWCustomReport");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isVisible());
    bool manager = false;
    frmReport::chooserHook = [&](QDialog& d) {
        manager = qobject_cast<dlgListRpt*>(&d) != nullptr;
    };
    view->trigger();
    EXPECT_TRUE(manager);
}

// F1 opens the help page of what the window shows: the custom reports, the
// balance sheet or the income statement, as the launcher opened it.
TEST_F(ReportWindow, F1OpensTheHelpOfTheReportKindShown) {
    QTemporaryDir help;
    ASSERT_TRUE(help.isValid());
    const QString previousFolder = common::HelpFolder();
    common::SetHelpFolder(help.path() + QLatin1Char('/'));
    QFile ini(help.filePath(QString::fromLatin1(common::kHelpTopicIniName)));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[UserDefine]\nFileName=user.html\n[Asset]\nFileName=asset.html\n[Profit]\nFileName=profit.html\n");
    ini.close();
    for (const char* page : {"user.html", "asset.html", "profit.html"}) {
        QFile f(help.filePath(QString::fromLatin1(page)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList opened;
    const common::UrlOpener previous = common::InstallUrlOpener([&](const QUrl& url) {
        opened << QFileInfo(url.toLocalFile()).fileName();
        return true;
    });
    const auto pressF1 = [&] {
        frmReport* w = reports::ReportWindow();
        EXPECT_TRUE(w);
        if (w)
            QTest::keyClick(w, Qt::Key_F1);
    };

    makeReport(u8("季报"));
    pressF1();
    closeWindow();  // a new window starts on the manager
    withManager([&](dlgListRpt& m) {
        select(m.lstRpt(), u8("季报"));
        ui.answer(common::MsgResult::Yes);
        m.button("btnProfit")->click();
        m.button("btnCancel")->click();
    });
    reports::OpenCustomReport(0);
    closeWindow();
    reports::OpenCustomReport(1);
    pressF1();
    closeWindow();
    reports::OpenCustomReport(2);
    pressF1();
    EXPECT_EQ(opened, QStringList({"user.html", "asset.html", "profit.html"}));

    common::InstallUrlOpener(previous);
    common::SetHelpFolder(previousFolder);
}

// The report's own File menu gives 报表管理 the letter M and 打印报表公式
// the letter G, and no two of its items share a letter.
TEST_F(ReportWindow, FileMenuLettersFollowTheirCaptions) {
    frmReport* w = makeReport(u8("月报"));
    QMap<QString, QChar> letters;
    QStringList shared;
    CommandBar* bar = w->childBar();
    for (const QString& name : bar->toolNames(QStringLiteral("mnuFile"))) {
        const QString caption = bar->caption(QStringLiteral("mnuFile"), name);
        const QChar letter = MnemonicOf(caption);
        if (letter.isNull())
            continue;
        if (letters.values().contains(letter))
            shared << caption;
        letters.insert(name, letter);
    }
    EXPECT_EQ(letters.value(QStringLiteral("FileRptManage")), QChar(u'M'));
    EXPECT_EQ(letters.value(QStringLiteral("FilePrintFormula")), QChar(u'G'));
    EXPECT_TRUE(shared.isEmpty()) << shared.join("|").toStdString();
}

}  // namespace
}  // namespace qb::test
