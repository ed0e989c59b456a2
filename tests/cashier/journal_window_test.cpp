// The cash and bank journal windows offscreen: what they show, their
// commands with the change rights, the closed-row and reconciled-row rules,
// the voucher command, printing without a right, export, and the opening
// items of the bank window.
#include "tests/cashier/cashier_fixture.h"

#include "admin/access_manager.h"
#include "admin/admin_globals.h"
#include "admin/account_set.h"
#include "admin/rights.h"
#include "admin/users_groups.h"
#include "books/subledger/frmSubLdg.h"
#include "cashier/dlgEditBankJnl.h"
#include "cashier/dlgEditCashJnl.h"
#include "cashier/frmBankJournal.h"
#include "cashier/frmCashJournal.h"
#include "cashier/cashier_windows.h"
#include "cashier/journal_filter_dialog.h"
#include "common/export/export_protocol.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "voucher/store/voucher_store.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <gtest/gtest.h>

namespace qb::cashier {
namespace {

using test::CashierFixture;

// Has internal linkage through the unnamed namespace, so it can stand beside a function of the
// same name in another test source.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Tests fill in the filter dialog, open a window and drive it by its commands; the scripted ui
// answers and records the message boxes, and an installed runner stands in for the entry dialog.
// Grid rows and columns count from 1, and the first data row comes after the fixed rows.
class JournalWindows : public CashierFixture {
protected:
    // The runner and the opener are installed for the whole program, and the lambdas of the tests
    // capture local variables by reference. Left in place they would be called by a later test
    // with those variables gone.
    void TearDown() override {
        JournalWindow::InstallEntryDialogRunner({});
        books::InstallSubLedgerVoucherOpener({});
        CashierFixture::TearDown();
    }
    // A window of the kind for the account over periods from..to, shown.
    template <class Window>
    std::unique_ptr<Window> open(const QString& account, int from, int to,
                                 const std::function<void(JournalFilterDialog&)>& more = {}) {
        // The filter is filled in before the first activation, so the first list already follows
        // it. `more` runs last and can override the account and periods set here.
        auto w = std::make_unique<Window>(*db, *scratch);
        JournalFilterDialog& f = w->filterDialog();
        f.activate();
        f.chooseAccount(account);
        f.txtStartPeriod->setValue(from);
        f.txtEndPeriod->setValue(to);
        if (more)
            more(f);
        w->firstActivation();
        w->resize(900, 500);
        w->show();
        return w;
    }
    // The window's 过滤 with the dialog changed by `edit`, then left with
    // the button ("btnOK" or "btnCancel").
    static void filterWith(JournalWindow& w, const std::function<void(JournalFilterDialog&)>& edit,
                           const char* button) {
        // The Filter command below does not return while the modal dialog is open, so the edit is
        // queued first and runs inside the dialog's own event loop. Queued after the command, it
        // would never get its turn.
        QTimer::singleShot(0, [edit, button] {
            auto* d = qobject_cast<JournalFilterDialog*>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "no filter dialog";
                // Closes whatever other modal window is up; otherwise the command would wait for
                // it and the test would hang instead of failing.
                if (QWidget* m = QApplication::activeModalWidget())
                    m->close();
                return;
            }
            edit(*d);
            // The click ends the dialog, and with that the command can return.
            d->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
        ASSERT_TRUE(w.runChildCommand("Filter"));
    }
    // The grid row whose description cell is `text`.
    static int rowOf(JournalWindow& w, int descriptionCol, const QString& text) {
        // Searches the data rows only, from the top, and returns the first match; -1 means that no
        // row has the text. Total rows can be found as well, by their caption.
        LedgerGrid& g = w.screenGrid();
        for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
            if (g.cellText(r, descriptionCol) == text)
                return r;
        return -1;
    }
    void described(JournalKind kind, const QString& account, const QDate& date, double debit, double credit,
                   const char* exp) {
        JournalEntry e = entry(kind, account, date, debit, credit);
        e.description = u(exp);
        ASSERT_EQ(SaveJournalEntry(*db, e).kind, EntryOutcome::Kind::Saved);
    }
    // A user with only the given cashier rights, logged on to the set.
    void logOnAsClerk(std::set<admin::AccessTriple> rights) {
        // Call this before opening a window: it replaces `db`, and a window keeps working on the
        // database it was given.
        admin::NewUser user;
        user.name = QStringLiteral("cashier1");
        user.securityCode = QStringLiteral("code-cashier1");
        user.group = 1;
        ASSERT_TRUE(admin::AddUser(*db, nullptr, user).ok());
        auto subject = admin::UserSubject(*db, QStringLiteral("cashier1"));
        ASSERT_TRUE(subject.ok());
        ASSERT_TRUE(admin::SaveAccess(*db, *subject, rights, {}).ok());
        // The rights are saved while the first user is still logged on; only then is the set left
        // and opened again as the clerk.
        admin::DetachAccountSet();
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("cashier1"))) << ui.prompts().join("|").toStdString();
        // The handle from before belongs to the set that was just detached, so the fixture has to
        // take up the new one.
        db = db::CurrentDb();
        // Forgets the messages of the log-on, so that tests can count boxes from zero.
        ui.clearRecords();
    }
};

// Follows one window through its first list, a confirmed filter, a cancelled one and a refresh.
// Each step starts from the state the step before has left.
TEST_F(JournalWindows, CashWindowShowsDaysPeriodsAndTheGrandTotal) {
    described(JournalKind::Cash, "100101", {2024, 1, 25}, 500, 0, "一月");
    described(JournalKind::Cash, "100101", {2024, 2, 5}, 100, 0, "a");
    described(JournalKind::Cash, "100101", {2024, 2, 5}, 0, 30, "b");
    described(JournalKind::Cash, "100101", {2024, 2, 6}, 7, 0, "c");
    auto w = open<frmCashJournal>("100101", 2, 2);
    EXPECT_EQ(w->windowTitle(), u("现金日记账"));
    EXPECT_EQ(w->periodLabel()->text(), u("2024年第2期"));
    EXPECT_EQ(column(*w, 4), (QStringList{u(" (期初余额)"), "a", "b", u("  本日合计"), "c", u("  本日合计"),
                                          u("  本期合计"), u("  合 计 ")}));
    // Balances and directions as the grid shows them.
    EXPECT_EQ(column(*w, 10), (QStringList{"500", "600", "570", "570", "577", "577", "577", "577"}));
    EXPECT_EQ(column(*w, 9)[0], QString());  // no date on the opening row: no direction
    EXPECT_EQ(column(*w, 9)[1], u("借"));
    EXPECT_EQ(w->screenGrid().cellText(1, 1), u("日期"));
    // Totals are painted light yellow.
    QColor back;
    // The fourth data row is the first day total, after the opening row, "a" and "b".
    w->rowText(w->screenGrid().fixedRows() + 4, &back);
    EXPECT_EQ(back, QColor(255, 255, 192));

    // Debits only: the credit row goes, the balances stay the account's.
    filterWith(*w, [](JournalFilterDialog& f) { f.optDirect[0]->setChecked(true); }, "btnOK");
    const QStringList debits{u(" (期初余额)"), "a", u("  本日合计"), "c", u("  本日合计"), u("  本期合计"), u("  合 计 ")};
    EXPECT_EQ(column(*w, 4), debits);
    // The day total of 5 February now reads 600, the balance of the last row shown that day, while
    // "c" still stands at 577 because the hidden credit of 30 counts: 600 - 30 + 7.
    EXPECT_EQ(column(*w, 10), (QStringList{"500", "600", "600", "577", "577", "577", "577"}));
    // 100 + 7, the debits of the range; the credit total beside it is zero and therefore blank.
    EXPECT_EQ(column(*w, 7).last(), "107");
    EXPECT_EQ(column(*w, 8).last(), "");
    // A filter edited and cancelled changes nothing, neither then nor at the
    // next 刷新: the window shows what its filter last confirmed.
    filterWith(
        *w,
        [](JournalFilterDialog& f) {
            // Both changes would show at once if they were taken over: credits instead of debits,
            // and January's entry in the list.
            f.optDirect[1]->setChecked(true);
            f.txtStartPeriod->setValue(1);
        },
        "btnCancel");
    EXPECT_EQ(column(*w, 4), debits);
    // A refresh that read the dialog's boxes instead of the confirmed filter would pick up the
    // cancelled edit here.
    ASSERT_TRUE(w->runChildCommand("Refresh"));
    EXPECT_EQ(column(*w, 4), debits);
    EXPECT_EQ(w->periodLabel()->text(), u("2024年第2期"));

    // A change by another writer with the same row count is shown after a
    // refresh.
    ASSERT_TRUE(db->exec("UPDATE TRCashJnl SET FExp = 'c2' WHERE FExp = 'c'").ok());
    ASSERT_TRUE(w->runChildCommand("Refresh"));
    // Index 3 comes after the opening row, "a" and its day total.
    EXPECT_EQ(column(*w, 4)[3], "c2");
}

// A closed row is refused without Ctrl and asked about with Ctrl. The log tells the outcomes
// apart: state 1 when the command starts, then 2 if nothing was changed or 3 if it was done.
TEST_F(JournalWindows, ClosedRowsChangeOnlyWithCtrlAfterAQuestion) {
    described(JournalKind::Cash, "100101", {2024, 1, 5}, 10, 0, "closed");
    closeThrough({2024, 1, 5});
    auto w = open<frmCashJournal>("100101", 1, 1);
    int shownDialogs = 0;
    // Stands in for the modal run of the entry dialog: it brings the dialog up, cancels it and
    // counts it, so the test can tell a refusal from a dialog that was opened.
    JournalWindow::InstallEntryDialogRunner([&](JournalEntryDialog& d) {
        ++shownDialogs;
        d.activate();
        d.btnCancel->click();
    });
    const int row = rowOf(*w, 4, "closed");
    ASSERT_GT(row, 0);
    w->screenGrid().setCurrentRow(row);
    ASSERT_TRUE(w->runChildCommand("Modify"));
    EXPECT_EQ(ui.prompts(), QStringList{u(kRowClosedNoModifyText)});
    EXPECT_EQ(logStates("F006023"), (std::vector<std::int64_t>{1, 2}));
    ui.clearRecords();
    // With Ctrl held: the question, Yes by default; a cancelled dialog logs 2.
    QTest::keyPress(w.get(), Qt::Key_Control, Qt::ControlModifier);
    ASSERT_TRUE(w->runChildCommand("Modify"));
    // No answer is scripted for this question; the dialog opens all the same, on the default Yes.
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, u(kRowClosedAskModifyText));
    EXPECT_EQ(common::DefaultButtonResult(ui.lastBox().style), common::MsgResult::Yes);
    QTest::keyRelease(w.get(), Qt::Key_Control);
    EXPECT_FALSE(w->ctrlHeld());
    EXPECT_EQ(shownDialogs, 1);
    EXPECT_EQ(logStates("F006023"), (std::vector<std::int64_t>{1, 2, 1, 2}));
    // Deleting it: refused without Ctrl, done with Ctrl and Yes.
    ui.clearRecords();
    // A single Yes for the delete question. The closed row is noticed only after it, and without
    // Ctrl that ends in a refusal, not in a second question.
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(w->runChildCommand("Delete"));
    EXPECT_EQ(ui.prompts(), (QStringList{u(kAskDeleteCashText), u(kRowClosedNoDeleteText)}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl"), 1);
    ui.clearRecords();
    // Two answers in the order of the boxes: the delete question first, then the question about
    // the closed row.
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes});
    QTest::keyPress(w.get(), Qt::Key_Control, Qt::ControlModifier);
    ASSERT_TRUE(w->runChildCommand("Delete"));
    QTest::keyRelease(w.get(), Qt::Key_Control);
    EXPECT_EQ(ui.prompts(), (QStringList{u(kAskDeleteCashText), u(kRowClosedAskDeleteText)}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl"), 0);
    // The first pair is the refused delete, the second the one that was carried out.
    EXPECT_EQ(logStates("F006024"), (std::vector<std::int64_t>{1, 2, 1, 3}));
    // The opening or a total row selected: logged 1, nothing changes.
    w->screenGrid().setCurrentRow(w->screenGrid().fixedRows() + 1);
    EXPECT_FALSE(w->toolEnabled("Modify"));  // only the opening row is left
}

// One run of the dialog can add several entries, and the window lists them when it returns.
TEST_F(JournalWindows, AddsThroughTheEntryDialogAndRefreshes) {
    auto w = open<frmCashJournal>("100101", 1, 1);
    // With no entries the list holds just the opening row, which cannot be modified.
    EXPECT_FALSE(w->childCommandEnabled("Modify"));
    JournalWindow::InstallEntryDialogRunner([](JournalEntryDialog& d) {
        d.activate();
        // OK saves and leaves the dialog open for the next entry, so the loop fills the boxes
        // again and clicks twice before Cancel ends it. The amount doubles as the description, to
        // be found in the grid.
        for (int amount : {40, 2}) {
            d.txtDebit->setValue(Money::units(amount));
            d.txtHandler->setText(u("张三"));
            d.txtExp->setText(QString::number(amount));
            d.btnOK->click();
        }
        d.btnCancel->click();
    });
    ASSERT_TRUE(w->runChildCommand("Add"));
    EXPECT_EQ(column(*w, 4), (QStringList{u(" (年初余额)"), "40", "2", u("  本日合计"), u("  本期合计"), u("  合 计 ")}));
    // Skips the opening row and takes the two entries: saved on one day, they are numbered 1 and
    // 2.
    EXPECT_EQ(column(*w, 2).mid(1, 2), (QStringList{"1", "2"}));
    // One pair for the whole run of the dialog, not one for each entry. Cancel at the end does not
    // turn it into state 2, because entries were saved before.
    EXPECT_EQ(logStates("F006022"), (std::vector<std::int64_t>{1, 3}));
    EXPECT_TRUE(w->childCommandEnabled("Modify"));
}

// The switch of the automatic take-over is on the edit menu of both
// journals, checked as its option stands, and the command turns it over.
TEST_F(JournalWindows, TheAutomaticTakeOverSwitchIsOnTheEditMenu) {
    // Both options are set before the windows are made, so each finds the switch available and on.
    ASSERT_TRUE(db::SetOption(QStringLiteral("TR_CanAutoImpJnlRecOnEdit"), true));
    ASSERT_TRUE(db::SetOption(QStringLiteral("TR_AutoImpJnlRecOnEdit"), true));
    // Held through the common base class, so the same checks run on the cash and on the bank
    // window.
    std::unique_ptr<JournalWindow> windows[] = {open<frmCashJournal>("100101", 1, 1),
                                                open<frmBankJournal>("100201", 1, 1)};
    for (const auto& w : windows) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        CommandBar& bar = *w->bar();
        ASSERT_TRUE(bar.menu(QLatin1String(kEditBand)));
        EXPECT_EQ(bar.menu(QLatin1String(kEditBand))->title(), u("编辑(&E)"));
        QAction* a = bar.tool(QLatin1String(kEditBand), QStringLiteral("AutoImport"));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->text(), u("编辑时自动从账务引入数据"));
        EXPECT_TRUE(a->isVisible());
        EXPECT_TRUE(a->isChecked());
        // The switch belongs to the edit menu alone; the view menu must not offer it a second
        // time.
        EXPECT_FALSE(bar.tool(QLatin1String(books::kViewBand), QStringLiteral("AutoImport")));
        // One click has to change both the check mark and the stored option; the two lines below
        // look at each.
        ASSERT_TRUE(w->Bar_Click(QStringLiteral("AutoImport")));
        EXPECT_FALSE(a->isChecked());
        EXPECT_FALSE(db::GetOption(QStringLiteral("TR_AutoImpJnlRecOnEdit")).toBool());
        // The option is shared by both windows, so it is put back on before the second one is
        // checked.
        ASSERT_TRUE(db::SetOption(QStringLiteral("TR_AutoImpJnlRecOnEdit"), true));
    }
}

// The rights are asked at the start of a change, before any question or log entry, and on every
// way into it: the command's key as well as the double click.
TEST_F(JournalWindows, ChangesNeedTheChangeRightButPrintingNone) {
    cash({2024, 1, 5}, 10, 0);
    logOnAsClerk({{4, 0, 4}});
    // Makes sure the clerk really lacks the right that is tested; otherwise the refusals below
    // would prove nothing.
    EXPECT_FALSE(admin::HasAccess(110, 4, 256, false));
    auto w = open<frmCashJournal>("100101", 1, 1);
    EXPECT_TRUE(w->toolEnabled("Print"));
    EXPECT_TRUE(w->toolEnabled("PrintPre"));
    EXPECT_TRUE(w->toolEnabled("Export"));
    // The second data row is the entry, after the opening row. An entry has to be current, so that
    // the refusal comes from the right and not from an unsuitable row.
    w->screenGrid().setCurrentRow(w->screenGrid().fixedRows() + 2);
    w->screenGrid().setFocus();
    QTest::keyClick(&w->screenGrid(), Qt::Key_Delete);
    // A single box, the refusal: the delete question must not come before it.
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("没有权限［"))) << ui.lastBox().prompt.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl"), 1);
    // A refused right leaves no trace in the log, unlike a closed row, which logs the states 1 and
    // 2.
    EXPECT_TRUE(logStates("F006024").empty());
    // A double click opens nothing either.
    ui.clearRecords();
    // Emits the grid's signal directly, so the test does not depend on where the row is drawn.
    Q_EMIT w->screenGrid().rowDoubleClicked(w->screenGrid().currentRow());
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("没有权限［")));
}

// Four rows cover the outcomes: a voucher that opens, no voucher named, a voucher that does not
// exist, and a bank row without one. A total row is the fifth case, where nothing happens at all.
TEST_F(JournalWindows, TheVoucherOfARow) {
    // A cash row naming voucher 记-1, one with a bare number, and a bank row
    // without any voucher.
    setPref("fModifyVchNum", true);
    auto h = header(u("记"), 1);
    // A balanced voucher, 5 in debit against 5 in credit, so that the ledger holds 记-1.
    std::vector<voucher::VoucherEntry> es = {VoucherStoreFixture::entry("100101", Money::units(5), {}),
                                             VoucherStoreFixture::entry("5501", {}, Money::units(5))};
    ASSERT_EQ(save(voucher::VoucherMode::New, h, es), 0) << ui.prompts().join("|").toStdString();
    JournalEntry linked = entry(JournalKind::Cash, "100101", {2024, 1, 15}, 5, 0);
    // With firstGroup cleared, the row keeps the group set below and so names a voucher by group
    // and number.
    linked.firstGroup = false;
    linked.group = u("记");
    linked.number = 1;
    linked.entry = 1;
    linked.description = "linked";
    ASSERT_EQ(SaveJournalEntry(*db, linked).kind, EntryOutcome::Kind::Saved);
    described(JournalKind::Cash, "100101", {2024, 1, 16}, 1, 0, "bare");
    JournalEntry ghost = entry(JournalKind::Cash, "100101", {2024, 1, 17}, 2, 0);
    ghost.firstGroup = false;
    ghost.group = u("记");
    // The save accepts a number the ledger does not hold; the missing voucher is reported only
    // when somebody wants to see it.
    ghost.number = 99;
    ghost.entry = 1;
    ghost.description = "ghost";
    ASSERT_EQ(SaveJournalEntry(*db, ghost).kind, EntryOutcome::Kind::Saved);
    JournalEntry none = entry(JournalKind::Bank, "100201", {2024, 1, 16}, 1, 0);
    none.groupChosen = false;
    none.description = "none";
    ASSERT_EQ(SaveJournalEntry(*db, none).kind, EntryOutcome::Kind::Saved);
    ui.clearRecords();

    int opened = 0;
    // The window passes the voucher on through the global VoucherToOpen, which must be filled
    // before the opener is called; that is why it is checked inside the lambda.
    books::InstallSubLedgerVoucherOpener([&](QPushButton*) {
        ++opened;
        EXPECT_EQ(voucher::VoucherToOpen.FNum, 1);
        EXPECT_EQ(voucher::VoucherToOpen.FGroup, u("记"));
    });
    auto w = open<frmCashJournal>("100101", 1, 1);
    w->screenGrid().setCurrentRow(rowOf(*w, 4, "linked"));
    EXPECT_EQ(w->screenGrid().cellText(w->screenGrid().currentRow(), 5), u("记-1"));
    w->showRowVoucher();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(ui.boxes().empty());
    // A row that names no voucher shows a blank voucher cell; one naming a
    // voucher the ledger does not hold is told so.
    w->screenGrid().setCurrentRow(rowOf(*w, 4, "bare"));
    EXPECT_EQ(w->screenGrid().cellText(w->screenGrid().currentRow(), 5), QString());
    w->showRowVoucher();
    EXPECT_EQ(ui.prompts(), QStringList{u(kNoVoucherWordText)});
    ui.clearRecords();
    w->screenGrid().setCurrentRow(rowOf(*w, 4, "ghost"));
    w->showRowVoucher();
    EXPECT_EQ(ui.prompts(), QStringList{u(kNoSuchVoucherText)});
    // A total row: its period cell is blank, nothing happens.
    ui.clearRecords();
    w->screenGrid().setCurrentRow(rowOf(*w, 4, u("  合 计 ")));
    // The tool is disabled on a total row, and a direct call of the function must be just as
    // quiet.
    EXPECT_FALSE(w->toolEnabled("CheckVch"));
    w->showRowVoucher();
    EXPECT_TRUE(ui.boxes().empty());

    auto b = open<frmBankJournal>("100201", 1, 1);
    // The bank grid has its description in column 6 and its voucher in column 7, two further right
    // than the cash grid.
    b->screenGrid().setCurrentRow(rowOf(*b, 6, "none"));
    EXPECT_EQ(b->screenGrid().cellText(b->screenGrid().currentRow(), 7), QString());
    b->showRowVoucher();
    EXPECT_EQ(ui.prompts(), QStringList{u(kNoVoucherWordText)});
}

// The voucher command asks the right to view vouchers, as every book's
// drill-down does: a cashier with the journal's right alone is refused and
// no voucher opens.
TEST_F(JournalWindows, TheVoucherOfARowNeedsTheRightToViewVouchers) {
    setPref("fModifyVchNum", true);
    auto h = header(u("记"), 1);
    std::vector<voucher::VoucherEntry> es = {VoucherStoreFixture::entry("100101", Money::units(5), {}),
                                             VoucherStoreFixture::entry("5501", {}, Money::units(5))};
    ASSERT_EQ(save(voucher::VoucherMode::New, h, es), 0) << ui.prompts().join("|").toStdString();
    JournalEntry linked = entry(JournalKind::Cash, "100101", {2024, 1, 15}, 5, 0);
    linked.firstGroup = false;
    linked.group = u("记");
    linked.number = 1;
    linked.entry = 1;
    linked.description = "linked";
    ASSERT_EQ(SaveJournalEntry(*db, linked).kind, EntryOutcome::Kind::Saved);
    // Comes after the voucher and the row are saved, since the clerk has just the journal's right.
    logOnAsClerk({{4, 0, 4}});
    ASSERT_FALSE(admin::HasAccess(0, 1, 2, false));
    int opened = 0;
    books::InstallSubLedgerVoucherOpener([&](QPushButton*) { ++opened; });
    auto w = open<frmCashJournal>("100101", 1, 1);
    w->screenGrid().setCurrentRow(rowOf(*w, 4, "linked"));
    // True tells that the command was handled, not that a voucher was opened; the counter and the
    // box show what became of it.
    ASSERT_TRUE(w->runChildCommand("CheckVch"));
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("没有权限［"))) << ui.lastBox().prompt.toStdString();
}

// In a set without voucher groups a row shows its voucher's number alone and
// the vouchers keep a group of blanks: the voucher command and the voucher
// window's walk open that voucher.
TEST_F(JournalWindows, TheVoucherOfARowInASetWithoutGroups) {
    setPref("fModifyVchNum", true);
    // Has to be set before the voucher and the row are saved, so that both are stored the way a
    // set without groups keeps them.
    setPref("FGroupVch", false);
    auto h = header(voucher::kNoGroup, 1);
    std::vector<voucher::VoucherEntry> es = {VoucherStoreFixture::entry("100101", Money::units(5), {}),
                                             VoucherStoreFixture::entry("5501", {}, Money::units(5))};
    ASSERT_EQ(save(voucher::VoucherMode::New, h, es), 0) << ui.prompts().join("|").toStdString();
    JournalEntry linked = entry(JournalKind::Cash, "100101", {2024, 1, 15}, 5, 0);
    // Here the row goes in with the first group, in contrast to the tests with 记, and its group
    // text is the word for none.
    linked.firstGroup = true;
    linked.group = u("无");
    linked.number = 1;
    linked.entry = 0;
    linked.description = "linked";
    ASSERT_EQ(SaveJournalEntry(*db, linked).kind, EntryOutcome::Kind::Saved);
    ui.clearRecords();
    int opened = 0;
    books::InstallSubLedgerVoucherOpener([&](QPushButton*) {
        ++opened;
        EXPECT_EQ(voucher::VoucherToOpen.FPeriod, 1);
        // The cell shows the bare number, so the group cannot be read from it; the window has to
        // supply the group of blanks under which the voucher is stored.
        EXPECT_EQ(voucher::VoucherToOpen.FGroup, voucher::kNoGroup);
        EXPECT_EQ(voucher::VoucherToOpen.FNum, 1);
    });
    auto w = open<frmCashJournal>("100101", 1, 1);
    const int r = rowOf(*w, 4, "linked");
    ASSERT_GT(r, 0);
    w->screenGrid().setCurrentRow(r);
    EXPECT_EQ(w->screenGrid().cellText(r, 5), QStringLiteral("1"));
    w->showRowVoucher();
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(opened, 1);
    // Emptied so that the checks after the click see what the walk has filled in, not what the
    // voucher command left behind.
    voucher::VoucherToOpen = {};
    auto* nav = w->findChild<QPushButton*>(QStringLiteral("btnVchNav"));
    ASSERT_TRUE(nav);
    // The button's Tag carries the request in and the answer out: set to "First" before the click,
    // it reads "OK" when a voucher was found.
    nav->setProperty("Tag", QStringLiteral("First"));
    nav->click();
    EXPECT_EQ(nav->property("Tag").toString(), QStringLiteral("OK"));
    EXPECT_EQ(voucher::VoucherToOpen.FGroup, voucher::kNoGroup);
    EXPECT_EQ(voucher::VoucherToOpen.FNum, 1);
}

// With account rights on, the voucher window's walk from the journal
// refuses a voucher the user may not open, as the voucher command does.
TEST_F(JournalWindows, TheVoucherWalkRefusesAVoucherWithAForbiddenAccount) {
    setPref("fModifyVchNum", true);
    auto h = header(u("记"), 1);
    std::vector<voucher::VoucherEntry> es = {VoucherStoreFixture::entry("100101", Money::units(5), {}),
                                             VoucherStoreFixture::entry("5501", {}, Money::units(5))};
    ASSERT_EQ(save(voucher::VoucherMode::New, h, es), 0) << ui.prompts().join("|").toStdString();
    JournalEntry linked = entry(JournalKind::Cash, "100101", {2024, 1, 15}, 5, 0);
    linked.firstGroup = false;
    linked.group = u("记");
    linked.number = 1;
    linked.entry = 1;
    linked.description = "linked";
    ASSERT_EQ(SaveJournalEntry(*db, linked).kind, EntryOutcome::Kind::Saved);
    // The window is opened while account rights are still as the fixture has them; only the walk
    // itself meets the changed rights.
    auto w = open<frmCashJournal>("100101", 1, 1);
    // The flag is global, so its old value is kept here and put back at the end for the tests that
    // follow.
    const bool wasOn = admin::AcctRightsOn;
    admin::AcctRightsOn = true;
    // Takes away one of the voucher's two accounts. The journal's own account 100101 is left
    // alone: a single forbidden account is enough to refuse the whole voucher.
    ASSERT_TRUE(db->exec("DELETE FROM GLAcctRight WHERE FAcctID = '5501'").ok());
    const int before = w->screenGrid().currentRow();
    // A value no voucher of this test has, so the last check can tell that the walk did not fill
    // in anything.
    voucher::VoucherToOpen.FNum = 0;
    ui.clearRecords();
    auto* nav = w->findChild<QPushButton*>(QStringLiteral("btnVchNav"));
    ASSERT_TRUE(nav);
    nav->setProperty("Tag", QStringLiteral("First"));
    nav->click();
    // The caller learns of the refusal from the Tag, the user from the message box; both are
    // needed, and the current row stays where it was.
    EXPECT_EQ(nav->property("Tag").toString(), QStringLiteral("Refused"));
    EXPECT_EQ(ui.prompts(), QStringList{u("在第1期 记字第1号凭证中有您无权使用的科目。")});
    EXPECT_EQ(w->screenGrid().currentRow(), before);
    EXPECT_EQ(voucher::VoucherToOpen.FNum, 0);
    admin::AcctRightsOn = wasOn;
}

// Being reconciled is a stricter bar than being closed: Ctrl does not lift it, so both rounds of
// the loop expect the same messages.
TEST_F(JournalWindows, ReconciledBankRowsCanNeitherChangeNorGo) {
    bank({2024, 1, 5}, 10, 0);
    ASSERT_TRUE(db->exec("UPDATE TRBankJnl SET FAutoChecked = 1").ok());
    auto w = open<frmBankJournal>("100201", 1, 1);
    // The only entry, after the opening row; its first column carries the mark of a reconciled
    // row.
    const int row = w->screenGrid().fixedRows() + 2;
    EXPECT_EQ(w->screenGrid().cellText(row, 1), "*");
    w->screenGrid().setCurrentRow(row);
    for (bool ctrl : {false, true}) {
        ui.clearRecords();
        if (ctrl)
            QTest::keyPress(w.get(), Qt::Key_Control, Qt::ControlModifier);
        ASSERT_TRUE(w->runChildCommand("Modify"));
        // Sent in both rounds, so that the next command always starts with the key up.
        QTest::keyRelease(w.get(), Qt::Key_Control);
        EXPECT_EQ(ui.prompts(), QStringList{u(kReconciledNoModifyText)}) << ctrl;
        ui.clearRecords();
        if (ctrl)
            QTest::keyPress(w.get(), Qt::Key_Control, Qt::ControlModifier);
        // Answers the delete question. As with a closed row, the obstacle is reported only after
        // the Yes.
        ui.answer(common::MsgResult::Yes);
        ASSERT_TRUE(w->runChildCommand("Delete"));
        QTest::keyRelease(w.get(), Qt::Key_Control);
        EXPECT_EQ(ui.prompts(), (QStringList{u(kAskDeleteBankText), u(kReconciledNoDeleteText)})) << ctrl;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRBankJnl"), 1);
    // Neither command logs anything for a reconciled row, whereas a refused closed row leaves 1
    // and 2.
    EXPECT_TRUE(logStates("F006035").empty());
    EXPECT_TRUE(logStates("F006036").empty());
}

TEST_F(JournalWindows, BankOpeningItemsModeListsOnlyTheItemsAndKeepsBalances) {
    ASSERT_TRUE(db::SetPref(46, QDate(2024, 2, 1)));
    ASSERT_TRUE(db::SetPref(65, QDate(2024, 1, 31)));
    JournalEntry item = entry(JournalKind::Bank, "100201", {2024, 1, 15}, 25, 0);
    item.openingItems = true;
    item.description = "item";
    ASSERT_EQ(SaveJournalEntry(*db, item).kind, EntryOutcome::Kind::Saved);
    bank({2024, 2, 3}, 10, 0);
    // A value no balance pass would arrive at, set on both rows: neither the first activation nor
    // the refresh may overwrite it.
    ASSERT_TRUE(db->exec("UPDATE TRBankJnl SET FBalance = 70000").ok());
    // Made without the helper `open`, because this mode takes its account and currency from
    // setOpeningItems and not from the filter dialog.
    auto w = std::make_unique<frmBankJournal>(*db, *scratch);
    w->setOpeningItems("100201", "RMB");
    w->firstActivation();
    w->show();
    EXPECT_EQ(w->windowTitle(), u(kOpeningItemsCaption));
    // The item alone, with no opening row and no totals; the February entry lies after the start
    // and is left out.
    EXPECT_EQ(column(*w, 6), QStringList{"item"});
    EXPECT_EQ(column(*w, 13), QStringList{QString()});  // no direction before the start
    EXPECT_FALSE(w->childCommandEnabled("Filter"));
    EXPECT_TRUE(w->childCommandEnabled("Modify"));
    ASSERT_TRUE(w->runChildCommand("Refresh"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRBankJnl WHERE FBalance = 70000"), 2);
    // Its add dialog takes opening items.
    bool openingMode = false;
    // The flag is set inside the runner and checked after the command, so the test also fails if
    // no dialog came up.
    JournalWindow::InstallEntryDialogRunner([&](JournalEntryDialog& d) {
        // The cast holds because the bank window runs the bank dialog; the runner itself is handed
        // the common base class.
        openingMode = static_cast<dlgEditBankJnl&>(d).mfInit();
        d.activate();
        // The proposed date is that of the listed item, not 31 January, the last day before the
        // start.
        EXPECT_EQ(d.txtDate->date(), QDate(2024, 1, 15));
        d.btnCancel->click();
    });
    ASSERT_TRUE(w->runChildCommand("Add"));
    EXPECT_TRUE(openingMode);
}

TEST_F(JournalWindows, AFailedExportSaysSoAndAWrittenOneHasEveryRow) {
    cash({2024, 1, 5}, 10, 0);
    auto w = open<frmCashJournal>("100101", 1, 1);
    int rows = 0;
    QStringList titles;
    // Replaces the writing of a file: it receives the data the window would export, and its result
    // decides whether the window reports a failure.
    w->exportRun = [&](common::ExpData& exp, const QString& title) -> Result<int> {
        EXPECT_EQ(title, u("现金日记账"));
        for (int c = 1; c <= exp.ColumnCount(); ++c)
            titles << exp.ColumnCaption(c);
        rows = exp.RowCount();
        common::ColData data(exp.ColumnCount());
        // Row 2 is the entry, after the opening row; column 7 is its debit, handed over as an
        // amount and not as the text of the cell.
        exp.LoadData(2, data);
        EXPECT_EQ(std::get<Money>(data.value(7)), Money::units(10));
        return 1;
    };
    ASSERT_TRUE(w->Bar_Click("Export"));
    EXPECT_EQ(titles.size(), 11);
    EXPECT_EQ(titles.first(), u("日 期"));
    // Every grid row but the heading is exported, the opening row and the totals included.
    EXPECT_EQ(rows, w->screenGrid().rows() - 1);
    EXPECT_TRUE(ui.boxes().empty());
    // The error's own text does not reach the user, who gets the window's general message. The
    // command counts as handled in either case.
    w->exportRun = [](common::ExpData&, const QString&) -> Result<int> { return Error{70, "denied"}; };
    ASSERT_TRUE(w->Bar_Click("Export"));
    EXPECT_EQ(ui.prompts(), QStringList{u(kJournalExportFailedText)});
}

// The other workstation of the next test: closes the cashier day of the
// row (as the day close leaves it) while the delete question is open.
constexpr char kSetVariable[] = "QB_CASHIER_CLOSE_SET";

// Has its own fixture, as it runs in a second process and works on the set of the waiting test,
// not on one of its own making.
class CashierCloseWorkstation : public test::AdminFixture {};

TEST_F(CashierCloseWorkstation, ClosesTheDay) {
    // The variable is set only by the test that starts this one; in an ordinary run it is empty
    // and the test is skipped.
    const QString set = qEnvironmentVariable(kSetVariable);
    if (set.isEmpty())
        GTEST_SKIP() << "started by JournalWindows.ADayClosedWhileTheDeleteQuestionIsOpenKeepsTheRow only";
    auto opened = Db::open(set);
    ASSERT_TRUE(opened.ok());
    Db& other = **opened;
    // The closing date and the marks on the rows are committed together, so the waiting window
    // never sees one without the other.
    WriteTransaction tx(other);
    ASSERT_TRUE(other.exec("UPDATE GLPref SET FTRClosedDate = '2024-01-05'").ok());
    ASSERT_TRUE(other.exec("UPDATE TRCashJnl SET FBeenClosed = 1 WHERE FDate <= '2024-01-05'").ok());
    ASSERT_TRUE(tx.commit().ok());
}

// Uses the message box as the moment for the other workstation to act: whatever happens in it
// falls between the question and the deletion.
class ClosingWorkstationUi : public test::ScriptedUi {
public:
    QString set;
    QByteArray output;
    int messageBox(const QString& prompt, int style, const QString& title) override {
        if (prompt == u(kAskDeleteCashText)) {
            // Runs to its end before the answer is given, so the day is already closed when the
            // window goes on with the Yes.
            output = test::RunTestInSecondProcess("CashierCloseWorkstation.ClosesTheDay", {{kSetVariable, set}});
        }
        // The scripted ui still records the prompt and supplies the answer.
        return ScriptedUi::messageBox(prompt, style, title);
    }
};

// The window loaded the row while it was open. The delete therefore has to look at the stored row
// again after the question; by the state it had loaded, it would remove a closed row.
TEST_F(JournalWindows, ADayClosedWhileTheDeleteQuestionIsOpenKeepsTheRow) {
    described(JournalKind::Cash, "100101", {2024, 1, 5}, 10, 0, "open");
    auto w = open<frmCashJournal>("100101", 1, 1);
    w->screenGrid().setCurrentRow(rowOf(*w, 4, "open"));
    ClosingWorkstationUi other;
    other.set = file;
    // Takes the place of the fixture's ui until the end of the test, so answers and prompts are
    // those of `other`.
    test::ScopedUi scoped(other);
    other.answer(common::MsgResult::Yes);
    ASSERT_TRUE(w->runChildCommand("Delete"));
    // A skipped test would not count as one passed, so this shows that the second process really
    // closed the day.
    EXPECT_TRUE(other.output.contains("[  PASSED  ] 1 test")) << other.output.toStdString();
    // The second message is the refusal of a closed row without Ctrl, though the row was open when
    // the question was asked.
    EXPECT_EQ(other.prompts(), (QStringList{u(kAskDeleteCashText), u(kRowClosedNoDeleteText)}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl"), 1);
}

}  // namespace
}  // namespace qb::cashier
