// The cheque windows, the fund reports and the cash count offscreen, and
// their six commands in the program's frame.

#include "tests/cashier/cashier_fixture.h"
#include "tests/cashier/frame_fixture.h"

#include "admin/shell_hooks.h"
#include "app/MainFrame.h"
#include "app/MainSwitchNew.h"
#include "app/launcher.h"
#include "app/start_road.h"
#include "basedata/item_maintenance.h"
#include "cashier/cashier_commands.h"
#include "cashier/cheque_filter.h"
#include "cashier/dlgBankBalFilter.h"
#include "cashier/dlgCashCheck.h"
#include "cashier/dlgChequeFilter.h"
#include "cashier/dlgEditCheque.h"
#include "cashier/frmBankAccount.h"
#include "cashier/frmTRCheque.h"
#include "cashier/frmTRDayRpt.h"
#include "common/commands/command_table.h"
#include "common/export/export_protocol.h"
#include "common/ui_service.h"
#include "db/scratch_db.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace qb::cashier {
namespace {

// Prompt constants such as kBadDateValueText are plain char arrays, so expected texts and typed
// input go through the same conversion before they are compared.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The database starts with one department and two persons but no cheque book. A test that issues
// cheques calls addBook() first; NoBookNoRegister relies on the book being absent.
class ChequeWindows : public test::CashierFixture {
protected:
    // The base SetUp comes first because the items are added through db. A failed ASSERT here ends
    // SetUp, and gtest then skips the test body.
    void SetUp() override {
        CashierFixture::SetUp();
        for (auto [cls, code, name] : {std::tuple{2, "D01", "财务部"}, std::tuple{3, "E01", "张三"},
                                       std::tuple{3, "E02", "李四"}}) {
            basedata::ItemRecord r;
            r.classId = cls;
            r.code = u(code);
            r.name = u(name);
            ASSERT_TRUE(basedata::AddItem(*db, r).ok());
        }
    }
    // The editor runner is static and outlives a test, while the runner one test installs captures
    // a local counter by reference. Emptying it here keeps a later test from calling into a dead
    // stack frame.
    void TearDown() override {
        frmTRCheque::InstallEditorRunner({});
        CashierFixture::TearDown();
    }
    // The book covers the numbers 3001 to 3100, bought on 1 January 2024 and valid for 30 days, so
    // the cheques 3008 to 3010 used in these tests have a book to come from.
    void addBook() {
        ChequeBook b;
        b.bankName = "A";
        b.bankAccount = "111";
        b.currency = "RMB";
        b.ranges = "3001-3100";
        b.purchaseDate = QDate(2024, 1, 1);
        b.validDays = 30;
        ASSERT_TRUE(SaveChequeBook(*db, b).ok());
    }
    // Saves a new cheque (id 0) and returns its id, or 0 when the save itself failed. The
    // reimbursing person and date are filled in beforehand, so the amount alone decides a later
    // write-off: with the default 0 the register refuses it, with 100 it goes through.
    std::int64_t issue(const char* number, double closeAmount = 0) {
        ChequeDraft d = chequeDraft(number);
        d.closeEmpName = u("李四");
        d.closeDate = QDate(2024, 1, 12);
        d.closeAmount = m(closeAmount);
        auto s = SaveCheque(*db, d, 0, true, false, "Manager");
        EXPECT_TRUE(s && s->check.passed()) << (s ? s->check.message.toStdString() : "");
        return s ? s->id : 0;
    }
    // The filter has to be applied and turned into its query by GetFilterStr() before
    // firstActivation(), which builds the list from it. The three flags choose open, written-off
    // and returned cheques. The window is given a size and shown so that a test can find a cell's
    // rectangle and click it.
    std::unique_ptr<frmTRCheque> openRegister(bool open = true, bool writtenOff = true, bool returned = true) {
        auto w = std::make_unique<frmTRCheque>(*db, "Cheque");
        w->filterDialog().apply(DefaultChequeFilter(open, writtenOff, returned));
        EXPECT_TRUE(w->filterDialog().GetFilterStr());
        w->firstActivation();
        w->resize(900, 500);
        w->show();
        return w;
    }
};

// Follows two cheques through edits made behind the register's back. The first is changed and
// later deleted by a second connection; the second goes from a refused write-off to an accepted
// one and a refused delete.
TEST_F(ChequeWindows, RegisterChecksRowsBeforeCommands) {
    addBook();
    const std::int64_t first = issue("3008");
    const std::int64_t second = issue("3009", 0);
    auto w = openRegister();
    LedgerGrid& g = w->screenGrid();
    ASSERT_EQ(w->listedCount(), 2);
    // Row 1 of the grid is the heading, so the first cheque stands in row 2. Column 6 holds the
    // cheque number, column 3 the bank name and column 2 the state word.
    EXPECT_EQ(g.cellText(2, 6), "3008");
    EXPECT_EQ(g.cellText(1, 3), u("银行名称"));

    // Another workstation changes the cheque: nothing opens.
    auto other = open(file);
    // The second connection writes to the same database file, so the register still holds the row
    // as it was listed and has to notice the difference when a command starts.
    ASSERT_TRUE(other->exec("UPDATE TRCheque SET FRemarks = 'x', FPlanAmt = ? WHERE FID = ?",
                            {Value(m(600)), Value(first)})
                    .ok());
    int editors = 0;
    // The runner takes the place of showing the editor: modifyCheque() returns at once instead of
    // waiting for a user, and the counter tells whether the editor would have opened.
    frmTRCheque::InstallEditorRunner([&](dlgEditCheque&) { ++editors; });
    // modifyCheque() works on the current row, and the row is looked up by id so that the test
    // does not depend on the list's order.
    g.setCurrentRow(w->rowOfId(first));
    ui.clearRecords();
    w->modifyCheque();
    EXPECT_EQ(editors, 0);
    EXPECT_EQ(ui.prompts(), QStringList{u("支票 3008 已被其他用户修改。")});
    // After a rebuild the cheque stays current, and the editor opens.
    w->RebuildChequeList();
    EXPECT_EQ(w->rowId(g.currentRow()), first);
    w->modifyCheque();
    EXPECT_EQ(editors, 1);

    // Write off with a reimbursement of 0.
    g.setCurrentRow(w->rowOfId(second));
    ui.clearRecords();
    // The cheque was issued with a reimbursement of 0. Its person and date are present, so the
    // amount is the one thing left to refuse.
    w->writeOff();
    EXPECT_EQ(ui.prompts(), QStringList{u(kNoCloseAmountRegisterText)});
    // A written-off cheque is not deleted.
    ASSERT_TRUE(db->exec("UPDATE TRCheque SET FCloseAmt = ? WHERE FID = ?", {Value(m(100)), Value(second)}).ok());
    // The amount of 100 was written by SQL, past the register. The rebuild brings it into the list
    // before writeOff() looks at the row again.
    w->RebuildChequeList();
    g.setCurrentRow(w->rowOfId(second));
    w->writeOff();
    // The state word changes without a rebuild by the test, so writeOff() itself brings the list
    // up to date and keeps a current row.
    EXPECT_EQ(g.cellText(g.currentRow(), 2), u("核销"));
    ui.clearRecords();
    w->deleteCheque();
    EXPECT_EQ(ui.prompts(), QStringList{u(kDeleteWrittenOffText)});
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCheque"), 2);
    // A cheque deleted elsewhere reads "#已被删除" until the list is rebuilt.
    ASSERT_TRUE(other->exec("DELETE FROM TRCheque WHERE FID = ?", {Value(first)}).ok());
    // reloadRows() draws the rows again but keeps the list of ids. That is why rowOfId() still
    // finds the deleted cheque and its number cell can show the notice.
    g.reloadRows();
    EXPECT_EQ(g.cellText(w->rowOfId(first), 6), u(kRowDeletedText));
}

// Stands in for the printer and its dialogs, and counts the calls. The comma expression in print()
// raises the counter and then returns true, so the register takes the print as done.
struct SilentPrintHost : LedgerPrintHost {
    int prints = 0, previews = 0;
    bool pageSetup(LedgerGrid&) override { return true; }
    bool print(LedgerGrid&, int) override { return ++prints, true; }
    void preview(LedgerGrid&) override { ++previews; }
};

// Print and preview need a listed cheque; delete needs an open one.  The
// print logs its id, the preview nothing, the colour print its own id only.
TEST_F(ChequeWindows, PrintDeleteAndTheirLogsFollowTheList) {
    addBook();
    const std::int64_t open = issue("3008", 100);
    const std::int64_t done = issue("3009", 100);
    // The state is set before the register opens, so the list shows one open and one written-off
    // cheque from the start.
    ASSERT_TRUE(SetChequeState(*db, done, ChequeState::WrittenOff, "Manager").ok());
    SilentPrintHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);

    auto none = openRegister(false, false, true);  // returned cheques only: none
    ASSERT_EQ(none->listedCount(), 0);
    // These four tools act on a listed cheque and are disabled with an empty list. Add needs no
    // row and stays enabled.
    for (const char* tool : {"Print", "PrintPre", "Delete", "Modify"})
        EXPECT_FALSE(none->childCommandEnabled(QString::fromLatin1(tool))) << tool;
    EXPECT_TRUE(none->childCommandEnabled("Add"));
    // Bar_Click() returns false for a disabled tool, so a caller that skips childCommandEnabled()
    // is still turned away.
    EXPECT_FALSE(none->Bar_Click("Print"));
    none.reset();

    auto w = openRegister();
    LedgerGrid& g = w->screenGrid();
    ASSERT_EQ(w->listedCount(), 2);
    EXPECT_TRUE(w->childCommandEnabled("Print"));
    EXPECT_TRUE(w->childCommandEnabled("PrintPre"));
    // Enabling follows the current row and not the list as a whole: moving from the open cheque to
    // the written-off one switches Delete off and leaves Modify on.
    g.setCurrentRow(w->rowOfId(open));
    EXPECT_TRUE(w->childCommandEnabled("Delete"));
    g.setCurrentRow(w->rowOfId(done));
    EXPECT_FALSE(w->childCommandEnabled("Delete"));
    EXPECT_TRUE(w->childCommandEnabled("Modify"));
    ui.clearRecords();
    EXPECT_FALSE(w->Bar_Click("Delete"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCheque"), 2);

    // Issuing the cheques and opening the registers may have logged something. With the table
    // emptied, logStates() returns what the next commands write and nothing earlier.
    ASSERT_TRUE(db->exec("DELETE FROM GLLog").ok());
    ASSERT_TRUE(w->Bar_Click("PrintPre"));
    EXPECT_EQ(host.previews, 1);
    EXPECT_EQ(logStates("C002001"), std::vector<std::int64_t>{});
    ASSERT_TRUE(w->Bar_Click("Print"));
    EXPECT_EQ(host.prints, 1);
    EXPECT_EQ(logStates("C002001"), (std::vector<std::int64_t>{1, 3}));
    // The entries of the ordinary print have to go first, or the check below that the colour print
    // writes nothing under C002001 would find them.
    ASSERT_TRUE(db->exec("DELETE FROM GLLog").ok());
    ASSERT_TRUE(w->Bar_Click("PrintColor"));
    // The colour print reaches the same print() of the host, so the counter goes from 1 to 2; the
    // log id is what tells the two apart.
    EXPECT_EQ(host.prints, 2);
    EXPECT_EQ(logStates("C002002"), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(logStates("C002001"), std::vector<std::int64_t>{});
    InstallLedgerPrintHost(previous);
}

// The right button released over a data row pops up the Edit menu, its
// items set by the row's state; over the heading, or on a row changed
// elsewhere, nothing pops up.
TEST_F(ChequeWindows, RightClickPopsUpTheEditMenu) {
    addBook();
    const std::int64_t first = issue("3008", 100);
    issue("3009");
    auto w = openRegister();
    LedgerGrid& g = w->screenGrid();
    ASSERT_TRUE(w->bar()->menu("mnuEdit"));
    QMenu& menu = *w->bar()->menu("mnuEdit");
    // Compares the whole caption, mnemonic included, so "核销(&C)" does not match "取消核销(&U)".
    // Returns null when the menu has no such item.
    auto action = [&](const QString& text) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };
    // Clicks the middle of column 3 in the given row. An empty rectangle would mean the cell is
    // not on screen and the click would miss it. Events still queued after the release are
    // processed before the caller looks at the menu.
    auto rightClick = [&](int row) {
        const QRect cell = g.cellRect(row, 3);
        EXPECT_FALSE(cell.isEmpty());
        QTest::mouseClick(g.viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
        QCoreApplication::processEvents();
    };
    g.setCurrentRow(w->rowOfId(first));
    // The cheque was issued with an amount of 100, so the write-off succeeds and its menu must
    // offer the undo and grey out the write-off.
    w->writeOff();
    // Makes the other cheque current: with the first in row 2 it picks row 3, otherwise row 2. The
    // check after the click then proves that the right click itself moved the current row.
    g.setCurrentRow(w->rowOfId(first) == 2 ? 3 : 2);
    rightClick(w->rowOfId(first));
    EXPECT_EQ(w->rowId(g.currentRow()), first);
    EXPECT_TRUE(menu.isVisible());
    ASSERT_TRUE(action(u("取消核销(&U)")));
    EXPECT_TRUE(action(u("取消核销(&U)"))->isEnabled());
    EXPECT_FALSE(action(u("核销(&C)"))->isEnabled());
    // The menu must be closed again, or the checks below that nothing pops up would see it still
    // open.
    menu.hide();
    // The heading row: no menu.
    rightClick(1);
    EXPECT_FALSE(menu.isVisible());
    // A row another workstation changed: its message, no menu.
    auto other = open(file);
    ASSERT_TRUE(other->exec("UPDATE TRCheque SET FRemarks = 'x', FPlanAmt = ? WHERE FID = ?",
                            {Value(m(700)), Value(first)})
                    .ok());
    ui.clearRecords();
    rightClick(w->rowOfId(first));
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(ui.prompts(), QStringList{u("支票 3008 已被其他用户修改。")});
}

// The value cell takes its type from the field; a value it cannot read is
// refused when typed.  Without a stored "DefaultSetting" the builder starts
// from its defaults, not from this workstation's last setting.
TEST_F(ChequeWindows, QueryBuilderValueCellsAndItsStartingSetting) {
    addBook();
    // Differs from the defaults on purpose: written-off cheques alone, and a condition on the
    // cheque number. A builder that took up this setting would tick chkClose[1] instead of
    // chkClose[0] and show 支票号 in row 1, which the checks below would catch.
    ChequeFilterInput last = DefaultChequeFilter(false, true, false);
    last.rows = {{QString(), u("支票号"), QStringLiteral("="), QStringLiteral("3001"), QString(), QString()}};
    ASSERT_TRUE(StoreChequeSetting(*db, QString(), ChequeSettingText(last)).ok());
    {
        dlgChequeFilter d(*db);
        d.show();
        EXPECT_EQ(d.grid->text(1, 2), u("开户银行"));
        EXPECT_EQ(d.grid->text(2, 2), u("开户账号"));
        EXPECT_TRUE(d.chkClose[0]->isChecked());
        EXPECT_FALSE(d.chkClose[1]->isChecked());
        EXPECT_TRUE(d.settingName().isEmpty());
    }
    dlgChequeFilter d(*db);
    d.show();
    EntryGrid& g = *d.grid;
    // One edit of the value cell: the field chosen, the cell type it must bring, the text typed,
    // what is left in the cell, and the prompt. The message must not be null, because its first
    // character is read to tell an empty one.
    struct Case {
        const char* field;
        EntryCellType type;
        const char* typed;
        const char* kept;     // the cell after the edit
        const char* message;  // "" for none
    } cases[] = {
        {"领用日期", EntryCellType::Text, "2024/1/5", "2024-01-05", ""},
        {"报销日期", EntryCellType::Text, "2024-02-30", "", kBadDateValueText},
        {"最后修改日期", EntryCellType::Text, "2050-01-01", "", kBadDateValueText},
        {"使用限额", EntryCellType::Number, "1234.5", "1234.5", ""},
        {"支票号", EntryCellType::Text, "abc", "abc", ""},
        {"开户银行", EntryCellType::List, "A", "A", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ui.clearRecords();
        // The value is emptied before the field changes, so nothing typed for the previous case
        // can reach the next field's check.
        g.setText(1, 4, QString());
        g.setText(1, 2, u(c.field));
        d.setUpRow(1);  // as choosing the field does
        EXPECT_EQ(g.cells().cellType(1, 4), c.type);
        g.setText(1, 4, u(c.typed));
        // setText() puts the text in directly, so the check that follows an edit is called by
        // hand. It rewrites 2024/1/5 as 2024-01-05, and empties the cell with a message for
        // 2024-02-30, which is no calendar day, and for 2050-01-01, which is one but is refused
        // too.
        d.checkValue(1);
        EXPECT_EQ(g.text(1, 4), u(c.kept));
        EXPECT_EQ(ui.prompts(), *c.message ? QStringList{u(c.message)} : QStringList());
    }
    // A date field keeps ten characters; an amount right-aligns.
    g.setText(1, 2, u("领用日期"));
    d.setUpRow(1);
    EXPECT_EQ(g.cells().maxLength(1, 4), 10);
}

TEST_F(ChequeWindows, NewChequeShowsTheMoveButtonsDisabledAndTheExportTakesFieldWidths) {
    addBook();
    issue("3008");
    dlgEditCheque d(*db);
    // State 2 makes the dialog a new cheque; State 1 with CurID opens a stored one. Either is set
    // before LoadRecord(), which fills the form accordingly.
    d.State = 2;
    ASSERT_TRUE(d.LoadRecord());
    d.show();
    for (QPushButton* b : d.btnMove) {
        EXPECT_TRUE(b->isVisible());
        EXPECT_FALSE(b->isEnabled());
    }
    auto w = openRegister();
    common::ExpData exp;
    // Export columns count from the state word, one lower than in the register's grid: the cheque
    // number is column 5 here and column 6 there. Columns 6, 10, 11, 13 and 14 are not checked.
    w->describeExport(exp);
    // State word 10; bank and account 30, currency 6, cheque number 30,
    // department and persons 60, purpose 20, creator and checker 10.
    const std::pair<int, int> widths[] = {{1, 10}, {2, 30}, {3, 30}, {4, 6},  {5, 30},  {7, 60},
                                          {8, 60}, {9, 20}, {12, 60}, {15, 10}, {16, 10}};
    for (auto [col, width] : widths)
        EXPECT_EQ(exp.ColumnWidth(col), width) << col;
}

// A colour chosen in one register must be found by a new one. The inner block destroys the first
// window before the second is made, so the colour can't simply come from the old window, and
// resetColors() must bring back the default.
TEST_F(ChequeWindows, LegendColoursSurviveReopening) {
    addBook();
    issue("3008");
    {
        auto w = openRegister();
        EXPECT_EQ(w->legendColor(1), QColor(224, 224, 255));
        w->setLegendColor(1, QColor(1, 2, 3));
        w->close();
    }
    auto w = openRegister();
    EXPECT_EQ(w->legendColor(1), QColor(1, 2, 3));
    w->resetColors();
    EXPECT_EQ(w->legendColor(1), QColor(224, 224, 255));
}

// No addBook() here. The two calls together may prompt once, since the records are cleared before
// both and the list compared as a whole; the open function then returns nothing to use.
TEST_F(ChequeWindows, NoBookNoRegister) {
    ui.clearRecords();
    OpenChequeIssues();
    EXPECT_FALSE(OpenChequeRegisterWindow());
    EXPECT_EQ(ui.prompts(), QStringList{u("支票核销无任何资料，请先进行领用登记！")});
}

TEST_F(ChequeWindows, EditorAsksBeforeClosingAndKeepsAnOpenChequeOnAFailedWriteOff) {
    addBook();
    const std::int64_t id = issue("3008");
    // issue() fills in the reimbursement date, so it is taken out again to give the write-off in
    // the editor something to refuse.
    ASSERT_TRUE(db->exec("UPDATE TRCheque SET FCloseDate = NULL WHERE FID = ?", {Value(id)}).ok());
    dlgEditCheque d(*db);
    d.State = 1;
    d.CurID = id;
    ASSERT_TRUE(d.LoadRecord());
    d.show();
    // The editor shows the person by name although the cheque stores the code, and Save stays
    // disabled until something is changed.
    EXPECT_EQ(d.lstBank->currentText(), "A");
    EXPECT_EQ(d.txtUseEmp->text(), u("张三"));
    EXPECT_FALSE(d.btnSave->isEnabled());
    d.txtCloseAmt->setValue(m(10));
    ui.clearRecords();
    // btnClose writes the cheque off; btnExit is the button that leaves the dialog. The write-off
    // stops at the missing date, and the edit state must stay 0, so that the cheque is not left
    // half written off.
    d.btnClose->click();
    EXPECT_EQ(ui.prompts(), QStringList{u("请输入报销日期!")});
    EXPECT_EQ(d.editState(), 0);
    // Cancel keeps the dialog; No closes without saving.
    ui.answer(common::MsgResult::Cancel);
    // The changed amount of 10 is unsaved, so leaving asks first. The answer is set before the
    // click because the question comes up while the click is being handled.
    d.btnExit->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(ui.lastBox().prompt, u(kAskSaveText));
    ui.answer(common::MsgResult::No);
    d.btnExit->click();
    EXPECT_FALSE(d.isVisible());
    // The amount 10 was typed but neither the failed write-off nor the answer No may have stored
    // it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCheque WHERE FCloseAmt = ?", {Value(m(10))}), 0);

    // A new cheque: saved, and the form cleared for the next.
    dlgEditCheque n(*db);
    n.State = 2;
    ASSERT_TRUE(n.LoadRecord());
    n.show();
    n.txtAcctID->setText("100201");
    n.txtChequeNo->setText("3010");
    n.txtUseDate->setDate(QDate(2024, 1, 10));
    n.txtPlanDate->setDate(QDate(2024, 1, 20));
    n.txtUseEmp->setText(u("张三"));
    // Everything else on the form is acceptable, so the limit of 0 is what stops the first save.
    // With 50 the same form is saved.
    n.txtPlanAmt->setValue(m(0));
    ui.clearRecords();
    n.btnSave->click();
    EXPECT_EQ(ui.prompts(), QStringList{u(kNoLimitText)});
    n.txtPlanAmt->setValue(m(50));
    n.btnSave->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCheque WHERE FChequeNo = '3010'"), 1);
    EXPECT_TRUE(n.txtChequeNo->text().isEmpty());
    EXPECT_TRUE(n.isVisible());
}

TEST_F(ChequeWindows, BookWindowRefusesToDeleteAUsedBook) {
    addBook();
    issue("3008");
    frmBankAccount w(*db);
    w.resize(800, 400);
    w.show();
    w.rebuild();
    ASSERT_EQ(w.books().size(), 1u);
    // Grid rows count from 1, so the first book stands right after the heading rows.
    w.screenGrid().setCurrentRow(w.screenGrid().fixedRows() + 1);
    ui.clearRecords();
    w.deleteBook();
    EXPECT_EQ(ui.prompts(), QStringList{u(kBookInUseText)});
    // The refused delete is logged too, with 1 followed by 4, where the prints and window openings
    // in these tests log 1 followed by 3.
    EXPECT_EQ(logStates("F006061"), (std::vector<std::int64_t>{1, 4}));
    // A new book through the dialog, which stays open for the next.
    w.runDialog = [](dlgEditBankAcnt& d) {
        // This runs in place of the dialog's own loop. The first ok() saves book B; the same bank,
        // account and numbers are then typed again, and the second ok() must refuse them as a
        // repeat. That leaves two books, the used one and B.
        d.txtBankName->setText("B");
        d.txtBankAcnt->setText("222");
        d.txtChqNoArea->setText("1-100");
        EXPECT_TRUE(d.ok());
        d.txtBankName->setText("B");
        d.txtBankAcnt->setText("222");
        d.txtChqNoArea->setText("1-100");
        EXPECT_FALSE(d.ok());
    };
    w.addBook();
    EXPECT_EQ(w.books().size(), 2u);
    EXPECT_EQ(ui.lastBox().prompt, u(kBookRepeatedText));
}

TEST_F(ChequeWindows, FundReportWindowsAndFilters) {
    balanceRow(1, "100101", 500);
    cash(QDate(2024, 1, 31), 100, 0);
    auto* filter = new dlgTRDayRptFilter(*db, false);
    EXPECT_EQ(filter->txtStartAcctID->text(), "1001");
    EXPECT_EQ(filter->txtEndAcctID->text(), "100202");
    // An empty account range is not refused: ok() puts the start account back to 1001 and accepts.
    filter->txtStartAcctID->clear();
    filter->txtEndAcctID->clear();
    filter->ok();
    EXPECT_EQ(filter->tag(), "OK");
    EXPECT_EQ(filter->txtStartAcctID->text(), "1001");
    filter->txtStartAcctID->setText("9999");
    ui.clearRecords();
    // The accepted ok() above left the tag at "OK". It is cleared so that the check below tells
    // whether the refused call set it again.
    filter->setTag(QString());
    filter->ok();
    EXPECT_EQ(ui.prompts(), QStringList{u(kStartAccountMissingText)});
    EXPECT_NE(filter->tag(), "OK");
    // The report is built from this filter, so the unknown account has to be replaced before the
    // window opens.
    filter->txtStartAcctID->setText("1001");
    EXPECT_EQ(filter->txtDate->date(), QDate(2024, 1, 31));

    frmTRDayRpt w(*db, filter);
    w.resize(900, 500);
    w.show();
    w.firstBuild();
    LedgerGrid& g = w.screenGrid();
    EXPECT_EQ(g.cols(), 10);
    ASSERT_GE(g.rows(), 3);
    EXPECT_EQ(g.cellText(3, 1), "1001");
    EXPECT_EQ(w.periodLabel()->text(), u("2024年01月31日"));
    // Kind 4: one column group per currency, once the filter is confirmed.
    QTimer::singleShot(0, [&] {
        // Runs inside the loop of the filter dialog that the Filter command opens. The last entry
        // of the currency list is the kind with a column group per currency.
        filter->lstCy->setCurrentIndex(filter->lstCy->count() - 1);
        filter->btnOK->click();
    });
    w.Bar_Click("Filter");
    // The grid grows from 10 columns to 4 * 3 + 10 = 22 in the window already open.
    EXPECT_EQ(g.cols(), 4 * 3 + 10);

    auto* periods = new dlgTRPeriodRptFilter(*db);
    periods->txtStartPeriod->setValue(1);
    periods->txtEndPeriod->setValue(1);
    frmTRPeriodRpt p(*db, periods);
    p.show();
    p.firstBuild();
    // With period 1 as both start and end the label names a single month instead of a range.
    EXPECT_EQ(p.periodLabel()->text(), u("会计期间：2024年1月"));
}

TEST_F(ChequeWindows, CashCountRowC) {
    balanceRow(1, "100101", 1000);
    cash(QDate(2024, 1, 15), 200, 0);
    dlgBankBalFilter filter(*db);
    // The tag is set before activate() and the date after it, so the dialog is already prepared
    // when the date of the count goes in.
    filter.setTag("CASHCHECK");
    filter.activate();
    filter.txtDate->setDate(QDate(2024, 1, 15));
    dlgCashCheck d(*db, filter);
    d.show();
    // The book balance at the end of 15 January: 1000 brought forward plus 200 received gives
    // 1200.
    EXPECT_EQ(d.grid->text(2, 5), "1200.00");
    d.grid->setText(1, 5, "1000");
    // The counted cash is typed into row 1 by setText(), and counted() then works out row 3: 1200
    // by the books less 1000 counted leaves 200, shown in columns 5 and 9.
    d.counted();
    EXPECT_EQ(d.grid->text(3, 5), "200.00");
    EXPECT_EQ(d.grid->text(3, 9), "200.00");
    EXPECT_EQ(d.lblDate->text(), "2024/01/15");
}

// Adds the program's frame to the same database and items, for commands that need a main window to
// open in.
class ChequeCommands : public test::WithFrame<ChequeWindows> {};

TEST_F(ChequeCommands, SixCommandsOnTheNavigatorAndTheWorkMenu) {
    auto* navigator = frame->findChild<app::MainSwitchNew*>(QStringLiteral("MainSwitchNew"));
    ASSERT_TRUE(navigator);
    navigator->refreshCommands();
    const std::pair<const char*, const char*> commands[] = {
        {"mnuTRBankAccount", "支票购置登记"}, {"mnuTRCheque", "支票领用登记"},
        {"mnuTRChequeRequest", "领用与报销"}, {"mnuTRDayRpt", "资金日报表"},
        {"mnuTRPeriodRpt", "资金月报表"},     {"mnuTRCashCheck", "现金盘点与对账"}};
    // One name serves twice: it is the object name of the navigator's button and the key of the
    // tool in the work menu's group. A renamed command must change in both places.
    for (auto [name, caption] : commands) {
        auto* button = navigator->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(button->text(), u(caption));
        EXPECT_TRUE(frame->bar().tool("mnuGroupTR", QString::fromLatin1(name))) << name;
    }
    // The purchases window opens without a filter.
    EXPECT_TRUE(common::RunGroupCommand("TR", "mnuTRBankAccount"));
    EXPECT_TRUE(OpenChequePurchasesWindow());
    // The window was asked for twice, by the command and by the direct call, yet one pair of
    // entries is expected: opening it again while it is open logs nothing more.
    EXPECT_EQ(logStates("F006057"), (std::vector<std::int64_t>{1, 3}));
    // The daily report: its filter answered with OK.
    QTimer::singleShot(0, [] {
        // The command waits in the filter's modal loop, and this timer fires inside it. Without
        // the click on OK the call to RunGroupCommand() below would not return.
        auto* d = qobject_cast<dlgTRDayRptFilter*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->btnOK->click();
    });
    EXPECT_TRUE(common::RunGroupCommand("TR", "mnuTRDayRpt"));
    EXPECT_EQ(logStates("F006073"), (std::vector<std::int64_t>{1, 3}));
}

}  // namespace
}  // namespace qb::cashier
