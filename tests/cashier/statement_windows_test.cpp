// The bank statement window, its line editor, the reconciliation dialog and
// the two report windows, offscreen.

#include "cashier/bank_balance_statement.h"
#include "cashier/cashier_windows.h"
#include "cashier/dlgBankBalFilter.h"
#include "cashier/dlgBankCheck.h"
#include "cashier/dlgEditBankChkNote.h"
#include "cashier/dlgBankJnlFilter.h"
#include "cashier/frmBankAccount.h"
#include "cashier/frmBankBalance.h"
#include "cashier/frmBankChkNote.h"
#include "cashier/frmBankJournal.h"
#include "cashier/journal_window.h"
#include "common/date_helpers.h"
#include "common/help.h"
#include "common/os_services.h"
#include "common/input_box.h"
#include "common/text_helpers.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "tests/cashier/cashier_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace qb::cashier {
namespace {

using test::CashierFixture;

// Decodes a literal as UTF-8, so Chinese prompts, titles and cell texts can be compared as
// QString.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Drives the statement windows offscreen: rows are saved through the store functions, and the
// editors and sub-dialogs a command would open are taken over by runners installed on the window
// classes. Answers to questions are queued with ui.answer before the call that asks them.
class StatementWindows : public CashierFixture {
protected:
    // The first journal row and the first statement line ticked and matched
    // by hand, the question answered 是.
    void matchTheFirstRowsByHand(dlgBankCheck& d) {
        // The first argument picks the list, 0 for the bank journal and 1 for the statement; the
        // second is the grid row, counted from 1.
        d.toggleRow(0, 1);
        d.toggleRow(1, 1);
        // Queued beforehand, because manualMatch() puts its question and reads the answer within
        // the one call.
        ui.answer(common::MsgResult::Yes);
        d.manualMatch();
    }
    // The runners and the answerer are set on classes or globally, not on a window, and several
    // capture locals of their test by reference. An empty one takes each out again, so that the
    // next test does not call into a finished one.
    void TearDown() override {
        frmBankChkNote::InstallEditorRunner({});
        JournalWindow::InstallEntryDialogRunner({});
        dlgBankCheck::InstallSubDialogRunner({});
        common::SetInputBoxAnswerer({});
        CashierFixture::TearDown();
    }
    // Saves a statement line and returns its key. Amounts are from the bank's side: a receipt of
    // 100 is a journal debit but a statement credit, so line(date, 0, 100) is the counterpart of
    // bank(date, 100, 0). With order 0 the line takes the next free number of its date.
    StatementKey line(const QDate& date, double debit, double credit, const char* exp = "x", int order = 0,
                      const QString& account = QStringLiteral("100201")) {
        StatementLineEntry e;
        e.key = {account, QStringLiteral("RMB"), date,
                 order > 0 ? order : NextJournalOrderId(*db, JournalKind::Statement, date).valueOr(1)};
        // This text stands for no settlement code and is stored as NULL, which
        // AddAndModifyThroughTheEditor counts on.
        e.settleCode = u(kNoSettleCodeText);
        e.debit = m(debit);
        e.credit = m(credit);
        e.handler = u("李四");
        e.description = u(exp);
        // The set starts on 1 January 2024, so a line dated earlier, such as 2023-12-20, is saved
        // as an opening item.
        e.openingItems = date < QDate(2024, 1, 1);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // returning a key cannot do. A failed save is reported and the test runs on.
        EXPECT_EQ(SaveStatementLine(*db, e).kind, LineOutcome::Kind::Saved);
        return e.key;
    }
    // Opens the window on account 100201 for a range of periods, January and February by default.
    // The filter is filled in before firstActivation(), which builds the list from it.
    std::unique_ptr<frmBankChkNote> openStatement(int from = 1, int to = 2) {
        auto w = std::make_unique<frmBankChkNote>(*db);
        JournalFilterDialog& f = w->filterDialog();
        f.activate();
        f.chooseAccount("100201");
        f.txtStartPeriod->setValue(from);
        f.txtEndPeriod->setValue(to);
        w->firstActivation();
        w->resize(900, 500);
        w->show();
        return w;
    }
};

TEST_F(StatementWindows, StatementWindowListsLinesWithBalancesAndMarks) {
    line({2024, 1, 5}, 0, 1000, "in");
    line({2024, 2, 6}, 1000, 0, "out");
    const StatementKey third = line({2024, 2, 7}, 300, 0, "fee");
    // The automatic mark is written straight into the table, so the window has a reconciled line
    // to show without the reconciliation dialog being run.
    ASSERT_TRUE(db->exec("UPDATE TRBankChkNote SET FAutoChecked = 1, FCheckedDate = '2024-02-08' WHERE FExp = 'fee'").ok());
    auto w = openStatement();
    EXPECT_EQ(w->windowTitle(), u("银行对账单"));
    EXPECT_EQ(w->periodLabel()->text(), u("2024年第1期至2024年第2期"));
    EXPECT_EQ(column(*w, 5), (QStringList{"in", "out", "fee"}));
    // The balance runs down the list: credit 1000 gives 贷 1000, debit 1000 brings it to 平 0, and
    // debit 300 leaves 借 300.
    EXPECT_EQ(column(*w, 10), (QStringList{u("贷"), u("平"), u("借")}));
    EXPECT_EQ(column(*w, 11), (QStringList{"1000", "0", "300"}));  // the column's format shows them
    // One star is the automatic mark; a match by hand shows two.
    EXPECT_EQ(column(*w, 1), (QStringList{"", "", "*"}));
    EXPECT_EQ(w->screenGrid().cellText(1, 1), u("勾对"));

    // A reconciled line is neither changed nor deleted.
    w->screenGrid().setCurrentRow(w->screenGrid().fixedRows() + 3);
    // Data rows follow the fixed heading rows, so fixedRows() + 3 is the third line, the
    // reconciled "fee".
    ASSERT_TRUE(w->runChildCommand("Modify"));
    EXPECT_EQ(ui.prompts().last(), u(kCannotModifyReconciledText));
    ASSERT_TRUE(w->runChildCommand("Delete"));
    EXPECT_EQ(ui.prompts().last(), u(kCannotDeleteReconciledText));
    EXPECT_TRUE(ReadStatementLine(*db, third)->has_value());

    // Delete asks with No the default; No logs nothing and deletes nothing.
    w->screenGrid().setCurrentRow(w->screenGrid().fixedRows() + 1);
    ui.clearRecords();
    ui.answer(common::MsgResult::No);
    ASSERT_TRUE(w->runChildCommand("Delete"));
    EXPECT_EQ(ui.prompts().last(), u(kAskDeleteLineText));
    // Empty also for the refused delete above: neither a refusal nor a No leaves a record under
    // this id.
    EXPECT_TRUE(logStates("F006046").empty());
    EXPECT_EQ(column(*w, 5).size(), 3);
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(w->runChildCommand("Delete"));
    // A delete that goes through records state 1 and then state 3.
    EXPECT_EQ(logStates("F006046"), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(column(*w, 5), (QStringList{"out", "fee"}));
    // Without the credit of 1000, the debit of 1000 now comes first and the direction turns from 平
    // to 借.
    EXPECT_EQ(column(*w, 10)[0], u("借"));  // the balance follows the delete
}

// Outstanding for 30 days at 30 June: every line up to 31 May is listed.
// A line added on 10 May moves the balance of every later line listed, as
// the window shows it after its rebuild.
TEST_F(StatementWindows, ByDaysOutstandingShowsEachLinesBalanceAsItStandsNow) {
    line({2024, 5, 5}, 0, 1000, "a");
    line({2024, 5, 20}, 0, 200, "b");
    // The boundary case: 30 June less 30 days is 31 May, and a line of that very day still counts
    // as outstanding.
    line({2024, 5, 31}, 0, 50, "c");
    auto w = std::make_unique<frmBankChkNote>(*db);
    JournalFilterDialog& f = w->filterDialog();
    f.activate();
    f.chooseAccount("100201");
    // The third style takes its range from txtByDate and txtDays, where openStatement() goes by
    // the period boxes.
    f.optStyle[2]->setChecked(true);
    f.txtByDate->setDate({2024, 6, 30});
    f.txtDays->setValue(30);
    w->firstActivation();
    EXPECT_EQ(w->periodLabel()->text(), u("截止2024年6月30日未达账天数30天以上"));
    EXPECT_EQ(column(*w, 11), (QStringList{"1000", "1200", "1250"}));
    // Saved behind the window's back, straight through the store; the list takes it in with the
    // Refresh that follows.
    line({2024, 5, 10}, 0, 7, "added");
    ASSERT_TRUE(w->runChildCommand("Refresh"));
    EXPECT_EQ(column(*w, 5), (QStringList{"a", "added", "b", "c"}));
    // The 7 of 10 May falls between "a" and "b", so 1000 stays while 1200 and 1250 become 1207 and
    // 1257.
    EXPECT_EQ(column(*w, 11), (QStringList{"1000", "1007", "1207", "1257"}));
}

TEST_F(StatementWindows, AddAndModifyThroughTheEditor) {
    line({2024, 2, 6}, 0, 500, "first");
    auto w = openStatement();
    // The runner is handed the editor in place of a user, so this body runs inside
    // runChildCommand("Add") below and not here. It has to be installed before that command.
    frmBankChkNote::InstallEditorRunner([&](dlgEditBankChkNote& d) {
        d.activate();
        EXPECT_EQ(d.lstAcctID->currentText(), QStringLiteral("100201"));
        // The date proposed is kept inside the current period.
        EXPECT_EQ(d.txtDate->date(), QDate(2024, 1, 31));
        d.txtDate->setDate(QDate(2024, 2, 6));
        // 6 February already holds "first" under number 1, so choosing that date proposes 2.
        EXPECT_EQ(d.txtOrderID->value(), 2);
        d.txtDebit->setValue(m(120));
        d.updateBalancePreview();
        // The credit of 500 already there less the debit of 120 being typed: 380.
        EXPECT_EQ(d.txtBalance->value(), m(380));
        d.txtExp->setText(u("手续费"));
        // The blank handler is said in a notice and the line is saved with
        // one blank.
        d.save();
        // A fatal assertion in here leaves the lambda alone; the test goes on after the Add
        // command.
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes()[0].prompt, u(kLineBlankHandlerText));
        EXPECT_EQ(ui.boxes()[0].title, u("信息提示"));
        // The style packs two choices into one number: the low four bits are the buttons, the next
        // four the icon. Each mask picks out one of them.
        EXPECT_EQ(ui.boxes()[0].style & 0xF0, common::MsgStyle::Information);
        EXPECT_EQ(ui.boxes()[0].style & 0x0F, common::MsgStyle::OkOnly);
        // The next line: the order number moves on, the amounts are empty.
        EXPECT_EQ(d.txtOrderID->value(), 3);
        EXPECT_TRUE(d.txtDebit->text().isEmpty());
        // Both blank: both notices, in the order of the boxes.
        ui.clearRecords();
        // Neither the handler nor the summary is filled in this time. The second notice shows that
        // the summary 手续费 was not carried over from the line just saved.
        d.txtCredit->setValue(m(10));
        d.save();
        EXPECT_EQ(ui.prompts(), (QStringList{u(kLineBlankHandlerText), u(kLineBlankExpText)}));
        EXPECT_EQ(d.txtOrderID->value(), 4);
        // After an add the editor stays ready for a further line, so the runner puts it away
        // itself.
        d.hide();
    });
    ui.clearRecords();
    ASSERT_TRUE(w->runChildCommand("Add"));
    // The three are "first" and the two lines from the editor, all without a settlement code.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRBankChkNote WHERE FSettleCode IS NULL"), 3);
    // A summary left blank is stored as a single space, not as an empty text; the handler in
    // column 12 is treated the same way.
    EXPECT_EQ(column(*w, 5), (QStringList{"first", u("手续费"), u(" ")}));
    EXPECT_EQ(column(*w, 12)[1], QStringLiteral(" "));
    EXPECT_EQ(column(*w, 12)[2], QStringLiteral(" "));
    // Two lines were saved but there is one pair of states: the record brackets the whole Add
    // command, not each line.
    EXPECT_EQ(logStates("F006044"), (std::vector<std::int64_t>{1, 3}));

    w->screenGrid().setCurrentRow(w->screenGrid().fixedRows() + 2);
    // Replaces the runner used for adding. The current row is the second line, the 手续费 one, so the
    // editor comes up with its debit of 120.
    frmBankChkNote::InstallEditorRunner([&](dlgEditBankChkNote& d) {
        d.activate();
        EXPECT_EQ(d.btnOK->text(), u("确认"));
        EXPECT_EQ(d.txtDebit->value(), m(120));
        d.txtDebit->setValue(m(150));
        d.save();
    });
    ASSERT_TRUE(w->runChildCommand("Modify"));
    EXPECT_EQ(column(*w, 8)[1], QStringLiteral("150"));
}

TEST_F(StatementWindows, OpeningModeListsOnlyLinesBeforeTheStart) {
    // The helper saves this one as an opening item because of its December date; the line of 3
    // January is an ordinary one and must not be listed.
    line({2023, 12, 20}, 0, 40, "early");
    line({2024, 1, 3}, 0, 50, "late");
    auto w = std::make_unique<frmBankChkNote>(*db);
    // Account and currency come from this call instead of the filter dialog, which is why the
    // Filter command is disabled further down. It has to precede firstActivation().
    w->setOpeningItems("100201", "RMB");
    w->firstActivation();
    w->show();
    EXPECT_EQ(w->windowTitle(), u("企业期初未达账"));
    EXPECT_EQ(column(*w, 5), (QStringList{"early"}));
    // Opening items are listed without a balance direction.
    EXPECT_EQ(column(*w, 10), (QStringList{""}));
    EXPECT_FALSE(w->childCommandEnabled("Filter"));
}

TEST_F(StatementWindows, ClosedLineAsksWithCtrlOnly) {
    line({2024, 1, 5}, 0, 10, "closed");
    // Closing through 31 January takes in the line of the 5th.
    closeThrough({2024, 1, 31});
    auto w = openStatement();
    w->screenGrid().setCurrentRow(w->screenGrid().fixedRows() + 1);
    int shown = 0;
    // Counts how often an editor would have opened: a refusal must leave it at 0.
    frmBankChkNote::InstallEditorRunner([&](dlgEditBankChkNote&) { ++shown; });
    ui.clearRecords();
    ASSERT_TRUE(w->runChildCommand("Modify"));
    EXPECT_EQ(ui.prompts().last(), u(kClosedNoModifyText));
    EXPECT_EQ(shown, 0);
    // The window learns of Ctrl from key events, so the key is pressed on it before the command
    // and released after. While it is down, the flat refusal becomes a question, and Yes opens the
    // editor.
    QTest::keyPress(w.get(), Qt::Key_Control, Qt::ControlModifier);
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(w->runChildCommand("Modify"));
    QTest::keyRelease(w.get(), Qt::Key_Control);
    EXPECT_EQ(ui.prompts().last(), u(kAskModifyClosedText));
    EXPECT_EQ(shown, 1);
}

// --- 银行存款对账 ---------------------------------------------------------------

TEST_F(StatementWindows, ReconciliationDialogMatchesByHandAndAutomatically) {
    // Two receipts of 100 compete for a single statement line of 100; the payment and the line of
    // 70 have no counterpart at all.
    bank({2024, 2, 5}, 100, 0);
    bank({2024, 2, 6}, 100, 0);
    bank({2024, 2, 7}, 0, 12345.6);
    line({2024, 2, 5}, 0, 100);
    line({2024, 2, 9}, 0, 70);
    // activate() asks for the reconciliation date in an input box, so the answerer must be in
    // place before it is called.
    common::SetInputBoxAnswerer([](common::dlgInputBox& box) {
        box.txtInput()->setText(u("2024年02月29日"));
        box.btnOK()->click();
    });
    dlgBankCheck d(*db);
    d.activate();
    EXPECT_EQ(d.checkDate(), QDate(2024, 2, 29));
    ASSERT_EQ(d.lst[0]->rows(), 3);
    ASSERT_EQ(d.lst[1]->rows(), 2);
    // Amounts with thousands separators, blank on the other side.
    EXPECT_EQ(d.lst[0]->text(1, 7), QStringLiteral("100.00"));
    // A zero amount is shown as an empty cell, not as 0.00.
    EXPECT_EQ(d.lst[0]->text(3, 7), QString());
    EXPECT_EQ(d.lst[0]->text(3, 8), QStringLiteral("12,345.60"));

    // One journal row alone.
    d.toggleRow(0, 1);
    // Two stars mark a row ticked by hand, one star a row paired automatically.
    EXPECT_EQ(d.lst[0]->text(1, 1), QStringLiteral("**"));
    ui.clearRecords();
    d.manualMatch();
    // A journal row ticked with nothing against it is refused, and the tick stays; the next line
    // takes it off so that the automatic match starts from unmarked lists.
    EXPECT_EQ(ui.prompts().last(), u(kNeedTwoJournalRowsText));
    d.toggleRow(0, 1);

    // The automatic match pairs the first receipt; the second has no line.
    dlgBankCheck::InstallSubDialogRunner([](QDialog& sub) {
        // The runner receives whatever sub-dialog the reconciliation opens, so the cast singles
        // out the settings of the automatic match. Its other conditions are switched off to leave
        // amount and cut-off date to decide.
        if (auto* a = qobject_cast<dlgAutoCheckingFilter*>(&sub)) {
            a->txtEndDate->setDate(QDate(2024, 2, 29));
            a->chkSettleDate->setChecked(false);  // the fixture's rows carry no settlement date
            a->chkSettleCode->setChecked(false);
            a->chkSettleNo->setChecked(false);
            a->btnOK->click();
        }
        return true;
    });
    d.autoFilter->txtEndDate->setDate(QDate(2024, 2, 29));
    d.autoMatch();
    // The receipt of 5 February takes the line of 100. The one of 6 February finds just the line
    // of 70, so a single pair is reported.
    EXPECT_EQ(ui.prompts().last(), u("成功对账 1 对对账单记录。"));
    EXPECT_EQ(ui.lastBox().style & 0xF0, common::MsgStyle::Information);  // the outcome asked for, no warning
    EXPECT_EQ(d.lst[0]->text(1, 1), QStringLiteral("*"));
    EXPECT_EQ(d.lst[1]->text(1, 1), QStringLiteral("*"));
    EXPECT_EQ(d.lst[0]->mark(1, 1), 1);  // painted

    // 取消 takes the pairs back: nothing was written.
    ui.answer(common::MsgResult::Yes);
    d.cancelClicked();
    // The stars were shown in both lists, yet the journal table holds no automatic mark after 取消.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM TRBankJnl WHERE FAutoChecked = 1")->toInt(), 0);
}

TEST_F(StatementWindows, ReconciliationOkSavesManualMarks) {
    bank({2024, 2, 5}, 500, 0);
    line({2024, 2, 5}, 0, 500);
    // Accepts the reconciliation date as the box proposes it, since the date itself does not
    // matter here.
    common::SetInputBoxAnswerer([](common::dlgInputBox& box) { box.btnOK()->click(); });
    dlgBankCheck d(*db);
    d.activate();
    matchTheFirstRowsByHand(d);
    EXPECT_EQ(d.lst[0]->rows(), 0);  // reconciled rows leave the lists
    d.okClicked();
    // The mark and its date belong together: a line flagged as checked but without a date would
    // not be counted.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM TRBankChkNote WHERE FChecked = 1 AND FCheckedDate IS NOT NULL")->toInt(),
              1);
}

// The bank journal and statement windows left open while the reconciliation
// marks their rows still show them unmarked (they are built again on 过滤 or
// 刷新); their modify reads the stored row and refuses one reconciled
// meanwhile, as their delete does, instead of opening its editor.
TEST_F(StatementWindows, RowsReconciledWhileTheirWindowsAreOpenAreNotModified) {
    bank({2024, 2, 5}, 500, 0);
    line({2024, 2, 5}, 0, 500, "bank");
    auto journal = std::make_unique<frmBankJournal>(*db, *scratch);
    {
        JournalFilterDialog& f = journal->filterDialog();
        f.activate();
        f.chooseAccount("100201");
        f.txtStartPeriod->setValue(1);
        f.txtEndPeriod->setValue(2);
    }
    journal->firstActivation();
    journal->resize(900, 500);
    journal->show();
    auto statement = openStatement();
    // Finds a data row by the text in one column, since a row's place can change when a window is
    // rebuilt. Grid rows count from 1 and the headings are skipped; -1 means not found.
    auto rowOf = [](books::BookWindow& w, int col, const QString& text) {
        for (int r = w.screenGrid().fixedRows() + 1; r <= w.screenGrid().rows(); ++r)
            if (w.screenGrid().cellText(r, col) == text)
                return r;
        return -1;
    };
    const int journalRow = rowOf(*journal, 6, u("摘要"));
    const int statementRow = rowOf(*statement, 5, "bank");
    // Checked before use, as -1 would be handed to setCurrentRow() and the commands would then not
    // act on the intended row.
    ASSERT_GT(journalRow, 0);
    ASSERT_GT(statementRow, 0);

    common::SetInputBoxAnswerer([](common::dlgInputBox& box) { box.btnOK()->click(); });
    {
        // The dialog lives in its own block and is gone before the commands below run, while both
        // windows stay open.
        dlgBankCheck d(*db);
        d.activate();
        matchTheFirstRowsByHand(d);
        d.okClicked();
    }
    // Makes sure the stored row really is reconciled; otherwise the refusals below would prove
    // nothing.
    ASSERT_EQ(db->scalar("SELECT COUNT(*) FROM TRBankJnl WHERE FChecked = 1")->toInt(), 1);
    EXPECT_EQ(journal->screenGrid().cellText(journalRow, 1), QString());  // as built before

    // One counter serves both windows, so 0 at the end shows that neither editor opened.
    int editors = 0;
    JournalWindow::InstallEntryDialogRunner([&](JournalEntryDialog&) { ++editors; });
    frmBankChkNote::InstallEditorRunner([&](dlgEditBankChkNote&) { ++editors; });
    ui.clearRecords();
    journal->screenGrid().setCurrentRow(journalRow);
    ASSERT_TRUE(journal->runChildCommand("Modify"));
    statement->screenGrid().setCurrentRow(statementRow);
    ASSERT_TRUE(statement->runChildCommand("Modify"));
    EXPECT_EQ(editors, 0);
    EXPECT_EQ(ui.prompts(), (QStringList{u(kReconciledNoModifyText), u(kCannotModifyReconciledText)}));
    // The refused modify records 1 and then 2, where a completed step records 1 and then 3.
    EXPECT_EQ(logStates("F006035"), (std::vector<std::int64_t>{1, 2}));

    // 刷新 shows the marks.
    ASSERT_TRUE(journal->runChildCommand("Refresh"));
    // The row is looked up again, because the refresh has rebuilt the grid.
    EXPECT_EQ(journal->screenGrid().cellText(rowOf(*journal, 6, u("摘要")), 1), QStringLiteral("**"));
}

// The automatic match as it comes up: rows entered without a settlement
// date are settled on their own date, and the cut-off is the reconciliation
// date (the month has no voucher, so the voucher date would be 01-01).
TEST_F(StatementWindows, AutomaticMatchDefaultsPairTheMonthsRows) {
    bank({2024, 1, 10}, 100, 0);
    bank({2024, 1, 20}, 0, 40);
    bank({2024, 1, 25}, 0, 55);  // the bank's line comes on the 26th
    line({2024, 1, 10}, 0, 100);
    line({2024, 1, 20}, 40, 0);
    line({2024, 1, 26}, 55, 0);
    // Here the date matters: 31 January is expected to reach the automatic match as its cut-off.
    common::SetInputBoxAnswerer([](common::dlgInputBox& box) {
        box.txtInput()->setText(u("2024年01月31日"));
        box.btnOK()->click();
    });
    dlgBankCheck d(*db);
    d.activate();
    EXPECT_EQ(d.autoFilter->txtEndDate->date(), QDate(2024, 1, 31));
    EXPECT_TRUE(d.autoFilter->chkSettleDate->isChecked());
    dlgBankCheck::InstallSubDialogRunner([](QDialog& sub) {
        if (auto* a = qobject_cast<dlgAutoCheckingFilter*>(&sub))
            a->btnOK->click();  // as it comes up
        return true;
    });
    d.autoMatch();
    // 10 and 20 January agree in amount and date. The 55 is entered on the 25th and reaches the
    // bank on the 26th, so with the settlement date compared it stays unpaired.
    EXPECT_EQ(ui.prompts().last(), u("成功对账 2 对对账单记录。"));
    EXPECT_EQ(d.lst[0]->text(1, 1), QStringLiteral("*"));
    EXPECT_EQ(d.lst[0]->text(2, 1), QStringLiteral("*"));
    EXPECT_EQ(d.lst[0]->text(3, 1), QString());
}

// Two bank accounts whose rows share currency, date and order number (the
// bank's files number their lines per day).  Account A is reconciled
// automatically, then the user turns to account B.
class ReconciliationTwoAccounts : public StatementWindows {
protected:
    // The dialog comes up on A, which open() checks; the tests then turn to B.
    const QString A = QStringLiteral("100201"), B = QStringLiteral("100202");
    // (FChecked, FAutoChecked, FCheckedDate) of a stored row.
    std::tuple<bool, bool, QDate> marks(const char* table, const QString& account, const QDate& date, int order) {
        // Reads the marks as stored. A table name cannot be bound, so it goes into the text while
        // the key is bound. The account has to be part of the condition, because A and B share
        // date and order number. Flags that are NULL count as false, and a NULL date comes back as
        // an invalid QDate.
        auto q = db->prepare(QStringLiteral("SELECT IFNULL(FChecked, 0), IFNULL(FAutoChecked, 0), FCheckedDate FROM %1 "
                                            "WHERE FAcctID = ? AND FCyID = 'RMB' AND FDate = ? AND FOrderID = ?")
                                 .arg(QLatin1String(table)));
        EXPECT_TRUE(q.ok());
        q->bindAll({account, date, order});
        // The step to the row happens inside the check: without next() there would be nothing for
        // the getters below to read.
        EXPECT_TRUE(*q->next()) << table << " " << account.toStdString();
        return {q->getBool(0), q->getBool(1), q->getDate(2)};
    }
    // The voucher link of a statement line: FVPeriod, FVGroup, FVNum, FVEntryID.
    QStringList link(const QDate& date, int order) {
        // Reads lines of account A. A NULL column becomes the word "null", so that it can be told
        // apart from an empty text.
        auto q = db->prepare("SELECT FVPeriod, FVGroup, FVNum, FVEntryID FROM TRBankChkNote WHERE FAcctID = '100201' "
                             "AND FDate = ? AND FOrderID = ?");
        q->bindAll({date, order});
        EXPECT_TRUE(*q->next());
        QStringList out;
        for (int c = 0; c < 4; ++c)
            out << (q->isNull(c) ? QStringLiteral("null") : q->getText(c));
        return out;
    }
    std::unique_ptr<dlgBankCheck> open(bool includeReconciled = false) {
        // Every dialog opened here reconciles as of 29 February, and that is the date the tests
        // expect beside each stored mark.
        common::SetInputBoxAnswerer([](common::dlgInputBox& box) {
            box.txtInput()->setText(u("2024年02月29日"));
            box.btnOK()->click();
        });
        auto d = std::make_unique<dlgBankCheck>(*db);
        d->activate();
        EXPECT_EQ(d->lstAcctID->currentText(), A);
        // Ticked after activate(), so the lists, already loaded with open rows, take in the
        // reconciled ones too.
        if (includeReconciled)
            d->chkIncludeCheck->setChecked(true);
        return d;
    }
    // The grid row (from 1) of the list's row of that date.
    static int rowOf(dlgBankCheck& d, ReconList list, const QDate& date) {
        // The reconciliation counts its rows from 0 and the grid from 1, hence the i + 1; the
        // result can be passed straight to toggleRow().
        for (int i = 0; i < d.reconciliation().rowCount(list); ++i)
            if (d.reconciliation().row(list, i).key.date == date)
                return i + 1;
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and 0, which is no data row, is returned.
        ADD_FAILURE() << "no row of " << date.toString(Qt::ISODate).toStdString();
        return 0;
    }
    // A bank row of A with the voucher 记-number, entry 1.
    void journalWithVoucher(const QDate& date, double debit, int number) {
        JournalEntry e = entry(JournalKind::Bank, A, date, debit, 0, 1);
        e.settleDate = date;
        e.firstGroup = false;
        e.group = u("记");
        e.number = number;
        e.entry = 1;
        // The entry is checked before it is saved, and both outcomes are asserted. A failure ends
        // this helper but not the calling test.
        ASSERT_EQ(CheckJournalEntry(*db, e).kind, EntryOutcome::Kind::Passed);
        ASSERT_EQ(SaveJournalEntry(*db, e).kind, EntryOutcome::Kind::Saved);
    }
    void turnTo(dlgBankCheck& d, const QString& account, int answer) {
        // Moving the box is not the whole choice: accountChosen() asks about the account being
        // left and loads the new one. The answer must therefore be queued before it.
        d.lstAcctID->setCurrentIndex(d.lstAcctID->findText(account));
        ui.answer(answer);
        d.accountChosen();
    }
};

TEST_F(ReconciliationTwoAccounts, NoKeepsTheAutomaticPairsOfTheirOwnAccount) {
    bank({2024, 2, 5}, 100, 0, 1, A);
    line({2024, 2, 5}, 0, 100, "A", 1, A);
    bank({2024, 2, 5}, 300, 0, 1, B);
    // B's amounts, 300 and 999, cannot pair with each other. A mark on B's rows could come only
    // from A's pair being applied to the wrong account through the shared date and order number.
    line({2024, 2, 5}, 0, 999, "B", 1, B);
    auto d = open();
    dlgBankCheck::InstallSubDialogRunner([](QDialog& sub) {
        if (auto* a = qobject_cast<dlgAutoCheckingFilter*>(&sub)) {
            a->txtEndDate->setDate(QDate(2024, 2, 29));
            a->chkSettleDate->setChecked(false);
            a->btnOK->click();
        }
        return true;
    });
    d->autoMatch();
    ASSERT_EQ(d->lst[0]->text(1, 1), QStringLiteral("*"));

    // No turns to B without giving up A's pair: after OK the marks are in the table under A.
    turnTo(*d, B, common::MsgResult::No);
    EXPECT_EQ(ui.prompts().last(), u("您要保存科目100201的对账信息吗？"));
    ASSERT_EQ(d->lst[0]->rows(), 1);
    ASSERT_EQ(d->lst[1]->rows(), 1);
    EXPECT_EQ(d->lst[0]->text(1, 1), QString());  // B's rows are not A's pair
    EXPECT_EQ(d->lst[1]->text(1, 1), QString());

    // Pressed while B's lists are shown, so A's rows are marked although they are no longer on
    // screen.
    d->okClicked();
    const auto matched = std::make_tuple(false, true, QDate(2024, 2, 29));
    // From here on this local hides the fixture's open().
    const auto open = std::make_tuple(false, false, QDate());
    EXPECT_EQ(marks("TRBankJnl", A, {2024, 2, 5}, 1), matched);
    EXPECT_EQ(marks("TRBankChkNote", A, {2024, 2, 5}, 1), matched);
    EXPECT_EQ(marks("TRBankJnl", B, {2024, 2, 5}, 1), open);
    EXPECT_EQ(marks("TRBankChkNote", B, {2024, 2, 5}, 1), open);
}

TEST_F(ReconciliationTwoAccounts, YesConfirmsTheMarksAsTheyStandAndKeepsTheUnmarking) {
    bank({2024, 2, 5}, 100, 0, 1, B);  // B's rows share keys with A's
    line({2024, 2, 5}, 0, 100, "B", 1, B);
    // A row reconciled earlier by hand, then unmarked in the list.
    bank({2024, 2, 1}, 40, 0, 1, A);
    line({2024, 2, 1}, 0, 40, "earlier", 1, A);
    {
        // A complete reconciliation in its own block, so that the two rows of 1 February are
        // stored as matched by hand before the cases open their dialogs.
        auto d = open();
        d->toggleRow(0, rowOf(*d, ReconList::Journal, {2024, 2, 1}));
        d->toggleRow(1, rowOf(*d, ReconList::Statement, {2024, 2, 1}));
        ui.answer(common::MsgResult::Yes);
        d->manualMatch();
        d->okClicked();
    }
    ASSERT_EQ(marks("TRBankJnl", A, {2024, 2, 1}, 1), std::make_tuple(true, false, QDate(2024, 2, 29)));
    // Balanced marks, unbalanced marks and a statement line marked alone,
    // each saved by turning to B and answering 是.
    journalWithVoucher({2024, 2, 5}, 100, 5);
    line({2024, 2, 5}, 0, 100, "balanced", 1, A);
    journalWithVoucher({2024, 2, 6}, 100, 6);
    // 100 in the journal against 60 on the statement: turning away with 是 confirms marks as they
    // stand, without requiring the sums to agree.
    line({2024, 2, 6}, 0, 60, "unbalanced", 1, A);
    line({2024, 2, 7}, 0, 25, "alone", 1, A);
    struct Case {
        const char* name;
        QDate journal;  // invalid: no journal row marked
        QDate statement;
        // Expected period, group, number and entry of the line. With a journal row marked they are
        // those of its voucher, such as 2, 记, 5, 1. For the line marked alone the period is still
        // 2 and the rest is NULL.
        QStringList link;
    } cases[] = {
        {"balanced", {2024, 2, 5}, {2024, 2, 5}, {"2", u("记"), "5", "1"}},
        {"unbalanced", {2024, 2, 6}, {2024, 2, 6}, {"2", u("记"), "6", "1"}},
        {"line_alone", {}, {2024, 2, 7}, {"2", "null", "null", "null"}},
    };
    // The first round alone lists reconciled rows as well, so that it can also take the marks off
    // the rows of 1 February.
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = open(first);
        if (first) {
            // The row reconciled earlier is shown and unmarked.
            const int r = rowOf(*d, ReconList::Journal, {2024, 2, 1});
            ASSERT_EQ(d->lst[0]->text(r, 1), QStringLiteral("**"));
            d->toggleRow(0, r);
            // The mark is taken off on both sides, as the two rows were reconciled together.
            d->toggleRow(1, rowOf(*d, ReconList::Statement, {2024, 2, 1}));
        }
        if (c.journal.isValid())
            d->toggleRow(0, rowOf(*d, ReconList::Journal, c.journal));
        d->toggleRow(1, rowOf(*d, ReconList::Statement, c.statement));
        turnTo(*d, B, common::MsgResult::Yes);
        EXPECT_EQ(d->lstAcctID->currentText(), B);
        EXPECT_EQ(d->lst[0]->text(1, 1), QString());  // B's rows stay open
        // The dialog goes without OK having been pressed, so what is read below was saved by
        // turning to B.
        d.reset();
        if (c.journal.isValid()) {
            EXPECT_EQ(marks("TRBankJnl", A, c.journal, 1), std::make_tuple(true, false, QDate(2024, 2, 29)));
        }
        EXPECT_EQ(marks("TRBankChkNote", A, c.statement, 1), std::make_tuple(true, false, QDate(2024, 2, 29)));
        EXPECT_EQ(link(c.statement, 1), c.link);
        // Unmarking clears the flag and the date alike, on both sides.
        if (first) {
            EXPECT_EQ(marks("TRBankJnl", A, {2024, 2, 1}, 1), std::make_tuple(false, false, QDate()));
            EXPECT_EQ(marks("TRBankChkNote", A, {2024, 2, 1}, 1), std::make_tuple(false, false, QDate()));
        }
        first = false;
    }
    // B holds a matching pair of 100 under the same date and number as A's balanced case, and none
    // of the three rounds may have marked it.
    EXPECT_EQ(marks("TRBankJnl", B, {2024, 2, 5}, 1), std::make_tuple(false, false, QDate()));
    EXPECT_EQ(marks("TRBankChkNote", B, {2024, 2, 5}, 1), std::make_tuple(false, false, QDate()));
}

// An account typed into the account box: the question names the account
// whose lists are shown; 是 confirms their marks by hand, 否 leaves them; the
// typed account's lists come in either case.
TEST_F(ReconciliationTwoAccounts, ATypedAccountAsksToConfirmAndLoadsItsLists) {
    bank({2024, 2, 5}, 100, 0, 1, A);
    line({2024, 2, 5}, 0, 100, "A", 1, A);
    bank({2024, 2, 6}, 300, 0, 1, B);
    struct Case {
        const char* name;
        int answer;
        std::tuple<bool, bool, QDate> marksOfA;
    } cases[] = {
        {"no", common::MsgResult::No, {false, false, QDate()}},
        {"yes", common::MsgResult::Yes, {true, false, QDate(2024, 2, 29)}},
    };
    // The order of the cases counts: "no" leaves A's pair open for the next round, whereas after
    // "yes" there would be no open rows left to tick.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = open();
        d->show();
        d->toggleRow(0, 1);
        d->toggleRow(1, 1);
        QLineEdit* box = d->lstAcctID->lineEdit();
        // lineEdit() is null for a combo box that is not editable.
        ASSERT_TRUE(box) << "the account box takes no typing";
        box->setFocus();
        // Selected so that the typed number replaces the one shown instead of being added to it.
        box->selectAll();
        ui.clearRecords();
        ui.answer(c.answer);
        QTest::keyClicks(box, B);
        QTest::keyClick(box, Qt::Key_Return);
        // Exactly one question: typing the six digits one by one must not ask before Return does.
        EXPECT_EQ(ui.prompts(), QStringList{u("科目100201的对账确认吗？")});
        EXPECT_EQ(ui.lastBox().style & common::MsgStyle::DefaultButton2, 0);  // Yes is the default
        EXPECT_EQ(d->lstAcctID->currentText(), B);
        ASSERT_EQ(d->reconciliation().rowCount(ReconList::Journal), 1);
        EXPECT_EQ(d->reconciliation().row(ReconList::Journal, 0).key.account, B);
        // B has a journal row but no statement line, so an empty second list shows that A's line
        // is gone from view.
        EXPECT_EQ(d->lst[1]->rows(), 0);
        EXPECT_EQ(marks("TRBankJnl", A, {2024, 2, 5}, 1), c.marksOfA);
        EXPECT_EQ(marks("TRBankChkNote", A, {2024, 2, 5}, 1), c.marksOfA);
        // The box left without a change asks nothing more.
        ui.clearRecords();
        d->btnOK->setFocus();
        EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    }
}

TEST_F(StatementWindows, ReconciliationListsReadTheRowsTheyShow) {
    bank({2024, 2, 5}, 10, 0);
    const int lines = 150;
    // Line n is dated n - 1 days after 1 January and credits n, so a row's number tells its
    // content: row 1 shows 1.00 and row 150, of 29 May, shows 150.00.
    for (int i = 0; i < lines; ++i)
        line(QDate(2024, 1, 1).addDays(i), 0, 1 + i);
    common::SetInputBoxAnswerer([](common::dlgInputBox& box) { box.btnOK()->click(); });
    dlgBankCheck d(*db);
    d.activate();
    EntryGrid& g = *d.lst[1];
    ASSERT_EQ(g.rows(), lines);
    // Has to be checked before the cell is read, since asking for the text below is what loads the
    // row.
    EXPECT_FALSE(g.cells().rowLoaded(lines));  // read when it is shown
    EXPECT_EQ(g.text(lines, 2), common::FormatDate(QDate(2024, 1, 1).addDays(lines - 1)));
    EXPECT_EQ(g.text(lines, 8), QStringLiteral("150.00"));
    EXPECT_EQ(g.text(1, 8), QStringLiteral("1.00"));
    // A toggled row is painted again.
    d.toggleRow(1, 120);
    EXPECT_EQ(g.text(120, 1), QStringLiteral("**"));
    EXPECT_EQ(g.mark(120, 1), 1);
    // Index 119 in the reconciliation is grid row 120; the grid's text and the mark behind it must
    // agree.
    EXPECT_EQ(d.reconciliation().mark(ReconList::Statement, 119), QStringLiteral("**"));
    EXPECT_EQ(g.text(121, 1), QString());
    // Enter toggles the active row as a double click does, and stays on it.
    g.setActiveCell(5, 2);
    QTest::keyClick(&g, Qt::Key_Return);
    EXPECT_EQ(g.text(5, 1), QStringLiteral("**"));
    EXPECT_EQ(g.activeRow(), 5);
    // The second Enter takes off the mark set by the first, which works because the active cell
    // has not moved on to row 6.
    QTest::keyClick(&g, Qt::Key_Return);
    EXPECT_EQ(g.text(5, 1), QString());
}

// --- 余额调节表, 长期未达账 ------------------------------------------------------

TEST_F(StatementWindows, BalanceWindowShowsTheStatementAndRefusesEarlyDates) {
    // The opening of 100 and the receipt of 50 make the journal balance of 150 expected below. No
    // statement line answers the receipt, so the two sides do not balance.
    balanceRow(1, "100201", 100);
    bank({2024, 2, 5}, 50, 0);
    auto w = std::make_unique<frmBankBalance>(*db, *scratch);
    w->filterDialog().activate();
    w->filterDialog().txtDate->setDate(QDate(2024, 2, 29));
    w->firstActivation();
    w->show();
    EXPECT_EQ(column(*w, 2).first(), u("银行日记账余额："));
    EXPECT_EQ(column(*w, 3).first(), QStringLiteral("150"));
    EXPECT_EQ(w->indicator()->text(), u(kNotBalancedText));
    // The receipt was entered without a voucher, and the statement says so at the end of its text.
    EXPECT_TRUE(column(*w, 4)[2].endsWith(u("(无凭证)")));
    QColor back;
    // rowText() also hands out the background colour through its second argument; asked here for
    // the last row.
    w->rowText(w->screenGrid().rows(), &back);
    EXPECT_EQ(back, QColor(255, 255, 192));

    // 过滤 confirmed with a date before the set's start: refused, and the
    // statement shown stays, with its date (a refresh builds it again).
    ui.clearRecords();
    // The Filter command does not return until its dialog is closed. The timer, set beforehand,
    // fires in the dialog's own event loop and fills it in from there.
    QTimer::singleShot(0, [&] {
        w->filterDialog().txtDate->setDate(QDate(2023, 12, 31));
        w->filterDialog().btnOK->click();
    });
    w->Bar_Click(QStringLiteral("Filter"));
    ASSERT_FALSE(ui.prompts().isEmpty());
    // The message is shown wrapped, so the expected text goes through the same WrapText() with the
    // same width.
    EXPECT_EQ(ui.prompts().last(), common::WrapText(u(kBalanceBeforeSetStartText), 34));
    EXPECT_EQ(logStates("F006013").back(), 4);
    EXPECT_EQ(column(*w, 3).first(), QStringLiteral("150"));
    EXPECT_EQ(w->periodLabel()->text(), u("截止日期：") + common::FormatDate(QDate(2024, 2, 29)));
    w->Bar_Click(QStringLiteral("Refresh"));
    // The refused filter left 4 as the last state; building the statement again on refresh leaves
    // 1.
    EXPECT_EQ(logStates("F006013").back(), 1);
    EXPECT_EQ(column(*w, 3).first(), QStringLiteral("150"));
    EXPECT_FALSE(db->tableExists("GLBalReport"));
}

// The preview and the print go out on the print grid: it carries the rows.
struct RecordingPrintHost : LedgerPrintHost {
    // The texts of the first data row. Grid column 1 is at index 0, so value(4) is column 5.
    QStringList firstRow;
    int rows = 0;
    bool pageSetup(LedgerGrid&) override { return true; }
    bool print(LedgerGrid& grid, int) override {
        record(grid);
        return true;
    }
    void preview(LedgerGrid& grid) override { record(grid); }
    void record(LedgerGrid& grid) {
        // Heading rows are not counted, so this is the number of data rows.
        rows = grid.rows() - grid.fixedRows();
        // One host serves several previews in a test, so the row recorded before is dropped first.
        firstRow.clear();
        for (int c = 1; c <= grid.cols(); ++c)
            firstRow << grid.cellText(grid.fixedRows() + 1, c);
    }
};

TEST_F(StatementWindows, PreviewsCarryTheRows) {
    balanceRow(1, "100201", 100);
    line({2024, 2, 6}, 0, 500, "in");
    RecordingPrintHost host;
    // The host is a local object, so the one it replaces is kept and put back before the test
    // ends.
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    auto statement = openStatement();
    ASSERT_TRUE(statement->Bar_Click("PrintPre"));
    EXPECT_EQ(host.rows, 1);
    EXPECT_EQ(host.firstRow.value(4), QStringLiteral("in"));
    auto balance = std::make_unique<frmBankBalance>(*db, *scratch);
    balance->filterDialog().activate();
    balance->firstActivation();
    ASSERT_TRUE(balance->Bar_Click("PrintPre"));
    // Index 1 is column 2, where the balance statement has its captions.
    EXPECT_EQ(host.firstRow.value(1), u("银行日记账余额："));
    InstallLedgerPrintHost(previous);
}

// A print writes the window's print id around it and, inside, the print
// step's id; a preview writes the step's id.
TEST_F(StatementWindows, PrintStepsLogTheirIds) {
    bank({2024, 1, 5}, 10, 0);
    line({2024, 1, 6}, 0, 20, "line");
    RecordingPrintHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    auto balance = std::make_unique<frmBankBalance>(*db, *scratch);
    balance->filterDialog().activate();
    balance->firstActivation();
    auto notReach = std::make_unique<frmBankNotReach>(*db);
    notReach->filterDialog().activate();
    notReach->firstActivation();
    auto books = std::make_unique<frmBankAccount>(*db);
    books->show();
    // `print` is the id recorded around a whole print and `step` the one recorded inside it and by
    // a preview. The window of long outstanding items appears twice: its print id is the same for
    // both lists, its step id differs by list. A type of -1 marks windows that have no such
    // choice.
    struct Case {
        const char* name;
        books::BookWindow* window;
        int type;  // frmBankNotReach's
        const char* print;
        const char* step;
    } cases[] = {
        {"balance", balance.get(), -1, "F006052", "F006014"},
        {"journal_items", notReach.get(), 0, "F006080", "F006006"},
        {"statement_items", notReach.get(), 1, "F006080", "F006012"},
        {"cheque_books", books.get(), -1, "F006058", "F006006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.type >= 0)
            notReach->setType(c.type);
        // Emptied before each action, so that the states read afterwards belong to that action
        // alone.
        ASSERT_TRUE(db->exec("DELETE FROM GLLog").ok());
        ASSERT_TRUE(c.window->Bar_Click("Print"));
        EXPECT_EQ(logStates(c.print), (std::vector<std::int64_t>{1, 3}));
        EXPECT_EQ(logStates(c.step), (std::vector<std::int64_t>{1, 3}));
        ASSERT_TRUE(db->exec("DELETE FROM GLLog").ok());
        ASSERT_TRUE(c.window->Bar_Click("PrintPre"));
        EXPECT_EQ(logStates(c.step), (std::vector<std::int64_t>{1, 3}));
    }
    InstallLedgerPrintHost(previous);
}

TEST_F(StatementWindows, NotReachWindowSwitchesType) {
    bank({2024, 1, 5}, 10, 0);
    line({2024, 1, 6}, 0, 20, "line");
    auto w = std::make_unique<frmBankNotReach>(*db);
    w->filterDialog().activate();
    // The dialog itself is not shown, so isVisible() would be false for every box in it;
    // isVisibleTo() tells whether this one would appear with it.
    EXPECT_TRUE(w->filterDialog().txtDays->isVisibleTo(&w->filterDialog()));
    w->filterDialog().txtDate->setDate(QDate(2024, 2, 29));
    // 29 February less 30 days is 30 January, so the entries of 5 and 6 January are both old
    // enough to be listed.
    w->filterDialog().txtDays->setValue(30);
    w->firstActivation();
    w->show();
    EXPECT_EQ(w->screenGrid().cols(), 14);
    EXPECT_EQ(column(*w, 10), (QStringList{"10"}));
    w->setType(1);
    // The statement list has one column more than the journal list, so the switch rebuilds the
    // grid and not just its rows.
    EXPECT_EQ(w->screenGrid().cols(), 15);
    EXPECT_EQ(column(*w, 5), (QStringList{"line"}));
    // A single record for the first build and the switch together.
    EXPECT_EQ(logStates("F006007"), (std::vector<std::int64_t>{1}));
}

// F1 opens the window's topic, then the topic of the list chosen in the
// type box.
TEST_F(StatementWindows, NotReachHelpFollowsTheChosenList) {
    // Ends in a slash because the file names are appended to it directly.
    const QString folder = path("help") + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile ini(folder + QLatin1String(common::kHelpTopicIniName));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Each topic gets a page name of its own, so the name of the page opened tells which topic
        // was asked for.
        ini.write("[20060516]\nFileName=window.html\n[20060512]\nFileName=journal.html\n"
                  "[20060514]\nFileName=statement.html\n");
    }
    for (const char* page : {"window.html", "journal.html", "statement.html"}) {
        QFile f(folder + QLatin1String(page));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    common::SetHelpFolder(folder);
    std::vector<QUrl> opened;
    // Stands in for the browser: it notes each address and returns true, as if the page had
    // opened. It refers to `opened`, so the previous opener is put back before the test ends.
    const common::UrlOpener previous = common::InstallUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    auto w = std::make_unique<frmBankNotReach>(*db);
    w->filterDialog().activate();
    w->firstActivation();
    w->show();
    const auto helpPage = [&] {
        const std::size_t before = opened.size();
        QTest::keyClick(w.get(), Qt::Key_F1);
        // F1 must open exactly one page; with none or several the result is empty and matches no
        // expected name.
        return opened.size() == before + 1 ? QFileInfo(opened.back().toLocalFile()).fileName() : QString();
    };
    // Before anything is chosen in the type box the window's own topic opens, although a list is
    // already shown.
    EXPECT_EQ(helpPage(), "window.html");
    const auto choose = [&](int type) {
        w->typeList()->setCurrentIndex(type);
        // A combo box does not emit activated() when its index is set from code, so the signal a
        // user's choice would give is sent by hand.
        Q_EMIT w->typeList()->activated(type);
        EXPECT_EQ(w->type(), type);
    };
    choose(1);
    EXPECT_EQ(helpPage(), "statement.html");
    // Going back to the first list gives the journal topic, not the window's: a choice, once made,
    // decides.
    choose(0);
    EXPECT_EQ(helpPage(), "journal.html");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    w.reset();
    common::InstallUrlOpener(previous);
    common::SetHelpFolder(QString());
}

// The older import of statement lines is on the edit menu.
TEST_F(StatementWindows, TheOlderImportIsOnTheEditMenu) {
    auto w = openStatement();
    CommandBar& bar = *w->bar();
    ASSERT_TRUE(bar.menu(QLatin1String(kEditBand)));
    EXPECT_EQ(bar.menu(QLatin1String(kEditBand))->title(), u("编辑(&E)"));
    // Tools are looked up by band and name, so the same name can be found on one menu and missing
    // on another, as the last check shows.
    QAction* a = bar.tool(QLatin1String(kEditBand), QStringLiteral("ImpBankChkNote"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(), u("引入银行对账单(&C)"));
    EXPECT_TRUE(w->toolEnabled(QStringLiteral("ImpBankChkNote")));
    EXPECT_FALSE(bar.tool(QLatin1String(books::kFileBand), QStringLiteral("ImpBankChkNote")));
}

}  // namespace
}  // namespace qb::cashier

namespace qb::cashier {
namespace {

// The other workstation of the two tests below: with the action "reconcile"
// it reconciles the statement lines of 2024-02-06 as a saved automatic
// match; with "take" it saves a line under the key 100201/RMB/2024-01-20/1.
constexpr char kStatementSetVariable[] = "QB_STATEMENT_OTHER_SET";
// The two variables are all that is passed to the second process: the set to open and what to do
// in it.
constexpr char kStatementActionVariable[] = "QB_STATEMENT_OTHER_ACTION";

// Holds the part that runs in a second process, so that its writes reach the set over a separate
// connection while a window of the first process waits on a question.
class StatementOtherWorkstation : public test::AdminFixture {};

// Skipped in an ordinary run, where the set variable is empty. A failed assertion here reaches the
// calling test through the printed result that it examines.
TEST_F(StatementOtherWorkstation, Writes) {
    const QString set = qEnvironmentVariable(kStatementSetVariable);
    if (set.isEmpty())
        GTEST_SKIP() << "started by the statement window tests only";
    auto opened = Db::open(set);
    ASSERT_TRUE(opened.ok());
    Db& other = **opened;
    const QString action = qEnvironmentVariable(kStatementActionVariable);
    if (action == QLatin1String("delete")) {
        auto gone = DeleteStatementLine(other, {QStringLiteral("100201"), QStringLiteral("RMB"), QDate(2024, 2, 5), 1},
                                        false);
        ASSERT_TRUE(gone.ok());
    } else if (action == QLatin1String("reconcile")) {
        ASSERT_TRUE(other.exec("UPDATE TRBankChkNote SET FAutoChecked = 1, FCheckedDate = '2024-02-07' "
                               "WHERE FDate = '2024-02-06'")
                        .ok());
    } else {
        // Reached with any action other than the two above. The credit of 1 differs from the 5
        // typed in the editor, so the stored amount tells whose line won the key.
        StatementLineEntry e;
        e.key = {QStringLiteral("100201"), QStringLiteral("RMB"), QDate(2024, 1, 20), 1};
        e.settleCode = u(kNoSettleCodeText);
        e.credit = Money::units(1);
        e.handler = e.description = QStringLiteral("x");
        ASSERT_EQ(SaveStatementLine(other, e).kind, LineOutcome::Kind::Saved);
    }
}

// Answers like the scripted user, but lets the other workstation act at the moment a given
// question appears.
class OtherWorkstationUi : public test::ScriptedUi {
public:
    QString set, action, question;
    QByteArray output;
    int messageBox(const QString& prompt, int style, const QString& title) override {
        // The prompt must equal `question` exactly. The second process runs to its end before the
        // scripted answer is returned, so its write falls between the question being put and the
        // command acting on the answer.
        if (prompt == question) {
            output = test::RunTestInSecondProcess(
                "StatementOtherWorkstation.Writes", {{kStatementSetVariable, set}, {kStatementActionVariable, action}});
        }
        return ScriptedUi::messageBox(prompt, style, title);
    }
};

TEST_F(StatementWindows, ALineReconciledWhileTheDeleteQuestionIsOpenStays) {
    // The date matters: "reconcile" marks the lines of 6 February.
    line({2024, 2, 6}, 0, 10, "open");
    auto w = openStatement();
    w->screenGrid().setCurrentRow(w->screenGrid().fixedRows() + 1);
    OtherWorkstationUi other;
    other.set = file;
    other.action = QStringLiteral("reconcile");
    other.question = u(kAskDeleteLineText);
    // From here on prompts go to `other`, so answers are queued and prompts read there and not on
    // `ui`.
    test::ScopedUi scoped(other);
    other.answer(common::MsgResult::Yes);
    ASSERT_TRUE(w->runChildCommand("Delete"));
    // Proves that the other side really wrote: a skipped test would be reported as 0 tests passed.
    EXPECT_TRUE(other.output.contains("[  PASSED  ] 1 test")) << other.output.toStdString();
    // Yes was given for a line still open when the question came up; the delete looks at it again
    // afterwards and refuses.
    EXPECT_EQ(other.prompts(), (QStringList{u(kAskDeleteLineText), u(kCannotDeleteReconciledText)}));
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM TRBankChkNote")->toInt(), 1);
}

// The marks by hand are confirmed under the write: a line the other
// workstation deleted while the question was open confirms nothing.
TEST_F(ReconciliationTwoAccounts, ALineDeletedWhileTheTypedAccountQuestionIsOpenConfirmsNothing) {
    bank({2024, 2, 5}, 100, 0, 1, A);
    line({2024, 2, 5}, 0, 100, "A", 1, A);
    bank({2024, 2, 6}, 300, 0, 1, B);
    auto d = open();
    d->show();
    d->toggleRow(0, 1);
    d->toggleRow(1, 1);
    OtherWorkstationUi other;
    other.set = file;
    other.action = QStringLiteral("delete");
    // Must be the very text of the prompt, account number included; otherwise the second process
    // is not started.
    other.question = u("科目100201的对账确认吗？");
    test::ScopedUi scoped(other);
    other.answer(common::MsgResult::Yes);
    QLineEdit* box = d->lstAcctID->lineEdit();
    ASSERT_TRUE(box);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, B);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(other.output.contains("[  PASSED  ] 1 test")) << other.output.toStdString();
    // Fatal, because the second prompt is read by index below.
    ASSERT_EQ(other.prompts().size(), 2) << other.prompts().join("|").toStdString();
    // The message names the place in the lists: list 2 is the statement, row 1 the line ticked
    // there.
    EXPECT_TRUE(other.prompts()[1].startsWith(u("列表2中第1行，在银行对账单库中不存在！")))
        << other.prompts()[1].toStdString();
    // The journal row still exists but is not marked either: with one side gone, neither is
    // confirmed.
    EXPECT_EQ(marks("TRBankJnl", A, {2024, 2, 5}, 1), std::make_tuple(false, false, QDate()));
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM TRBankChkNote WHERE FAcctID = '100201'")->toInt(), 0);
    // The typed account's lists come in all the same.
    EXPECT_EQ(d->lstAcctID->currentText(), B);
    ASSERT_EQ(d->reconciliation().rowCount(ReconList::Journal), 1);
    EXPECT_EQ(d->reconciliation().row(ReconList::Journal, 0).key.account, B);
}

TEST_F(StatementWindows, AKeyTakenWhileTheBlankHandlerNoticeIsOpenIsRefused) {
    auto w = openStatement();
    OtherWorkstationUi other;
    other.set = file;
    other.action = QStringLiteral("take");
    other.question = u(kLineBlankHandlerText);
    test::ScopedUi scoped(other);
    frmBankChkNote::InstallEditorRunner([&](dlgEditBankChkNote& d) {
        d.activate();
        d.txtDate->setDate(QDate(2024, 1, 20));
        // Number 1 is free on 20 January when the date is chosen; the other workstation takes it
        // while the notice is open.
        EXPECT_EQ(d.txtOrderID->value(), 1);
        d.txtCredit->setValue(m(5));
        d.txtHandler->clear();  // said, with no transaction open
        d.txtExp->setText(u("利息"));
        // Saving gives the blank handler notice first and meets the taken key afterwards. The
        // clash is reported, and the line is not moved to another number.
        d.save();
    });
    ASSERT_TRUE(w->runChildCommand("Add"));
    EXPECT_TRUE(other.output.contains("[  PASSED  ] 1 test")) << other.output.toStdString();
    EXPECT_EQ(other.prompts(), (QStringList{u(kLineBlankHandlerText), u(kLineKeyClashText)}));
    auto stored = ReadStatementLine(*db, {QStringLiteral("100201"), QStringLiteral("RMB"), QDate(2024, 1, 20), 1});
    ASSERT_TRUE(stored.ok() && stored->has_value());
    // The stored amount is 1, not the 5 typed here, so the refused save has not overwritten the
    // line.
    EXPECT_EQ((*stored)->amount, Money::units(1));  // the other workstation's line
}

}  // namespace
}  // namespace qb::cashier
