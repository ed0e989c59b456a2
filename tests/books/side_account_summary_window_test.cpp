// The counter-account summary window and its filter offscreen: the opener
// (right, one window), the filter's snapshot across cancel and refresh, the
// page tools, the menu-only row commands, the current-page export, and the
// filter dialog's own rules.
#include "tests/books/ledger_fixture.h"
#include "tests/books/book_window_helpers.h"
#include "tests/admin/test_set.h"

#include "admin/manager_db.h"
#include "admin/rights.h"
#include "admin/users_groups.h"
#include "basedata/condition_rows.h"
#include "books/shell/dlgSubLdg.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/counter/dlgSideAcSumFlt.h"
#include "books/counter/frmSideAcctSum.h"
#include "books/subledger/frmSubLdg.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/messages.h"
#include "common/note_print_setup.h"
#include "db/scratch_db.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_print_layout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>

namespace qb::books {
namespace {

using test::u;

// Fixture for the window tests. A test either lets open() fill the launcher's filter dialog and
// build a window from it, or goes through the opener command with the dialog run as a modal. The
// dialog, the ledgers' row filter and OpenSubLedgerCount are program-wide state, so they are put
// back between tests.
class SideSumWindow : public test::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        // The count is a global that the four-ledger limit reads. A value left over from another
        // test would change which row commands open a ledger.
        OpenSubLedgerCount = 0;
    }
    void TearDown() override {
        // The window goes first because it works on its filter dialog and on the fixture's
        // databases. The dialogs follow, and the base class tears down the databases last.
        window.reset();
        SideAcctSumLauncher::unloadFilter();
        SubLedgerLauncher::unloadFilter();
        UnloadRowFilter();
        // Objects released with deleteLater are destroyed when their DeferredDelete event is
        // delivered. No event loop runs here, so the events are sent by hand while the databases
        // are still open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // RowCommandsAnswerTheirMenuItemsOnly sets the count to 4 and leaves it there.
        OpenSubLedgerCount = 0;
        LedgerFixture::TearDown();
    }

    // Cash receipts and a bank deposit in periods 1 and 2.
    void someVouchers() {
        // On 1001 the three vouchers move +100, -30 and -50, which leaves 20. 100201 has its one
        // entry in period 2, so a range that stops at period 1 has nothing to show for the bank.
        voucher(1, 1, {{"1001", 100, 0, "收款"}, {"6001", 0, 100, "收款"}});
        voucher(1, 2, {{"6602", 30, 0, "付费"}, {"1001", 0, 30, "付费"}});
        voucher(2, 3, {{"100201", 50, 0, "存入"}, {"1001", 0, 50, "存入"}});
    }
    // The dialog set as a user leaves it, then a window built from it.
    frmSideAcctSum& open(const QString& from, const QString& to, int start = 1, int end = 3, int cyIndex = 0) {
        window.reset();  // its dialog goes with it
        // Finishes the old dialog's pending deletion before filter() is asked for one, so the new
        // window does not start from a dialog about to be destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dlgSideAcSumFlt& d = SideAcctSumLauncher::filter();
        // The snapshot stands in for the user's typing, so no modal dialog has to run. It must be
        // applied before takeFilter(), which reads the dialog's values into the window.
        d.applySnapshot({start, end, cyIndex, from, to, true});
        window = std::make_unique<frmSideAcctSum>(*db, *scratch);
        window->takeFilter();
        // Builds from what takeFilter() took, not from the dialog. The order of these two calls
        // matters on a new window, which has no range of its own yet.
        window->BuildSideAcctSum();
        return *window;
    }
    // Must run before the filter dialog is made, because the dialog reads the currencies when it
    // is constructed. With RMB alone its list has one entry. The dollar brings it to four, and
    // cyIndex 1 to 3 then exist.
    void addDollar() {
        ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES ('USD', ?, '*', 7, 7)",
                             {u("美元")})
                        .ok());
    }
    // Finds an item of the view menu so that a test can trigger the action itself. That is a
    // different route from Bar_Click(), which refuses the row commands by name.
    QAction* menuItem(frmSideAcctSum& w, const char* name) {
        return w.bar()->tool(QLatin1String(kViewBand), QLatin1String(name));
    }

    // Owns the window open() returns by reference. The next open() destroys it, so a reference
    // from an earlier call must not be used afterwards.
    std::unique_ptr<frmSideAcctSum> window;
};

// Walks the opener through its outcomes in turn: cancelled, confirmed, opened a second time,
// closed, and refused for lack of the right. Each step depends on the state the one before it
// left.
TEST_F(SideSumWindow, OpenerNeedsTheRightAndKeepsOneWindow) {
    ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
    std::vector<QWidget*> opened;
    // The launcher is a program-wide hook. The one it replaces is kept and put back at the end,
    // because this lambda refers to the local list of opened windows.
    common::WindowLauncher previous = common::InstallWindowLauncher([&opened](const common::LaunchPlan& plan) {
        // A stand-in of the frame's runner: create, filter, show.
        QWidget* w = plan.create();
        // The plan's filter step runs the modal dialog, so a PressInNextModal() must be armed
        // before the command is started. When the step returns false, the window just created has
        // to be deleted here, as nobody else holds it.
        if (!plan.filter(w)) {
            delete w;
            return common::LaunchOutcome::Cancelled;
        }
        opened.push_back(w);
        w->show();
        return common::LaunchOutcome::Opened;
    });
    RegisterSideAcctSumCommands();
    someVouchers();

    // Cancelled: no window, and the dialog goes with it.
    test::PressInNextModal("btnCancel");
    // The result says that the command was found and run. It is true here although the user
    // cancelled and no window came of it.
    EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWSideAcctSumRpt")));
    EXPECT_TRUE(opened.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(SideAcctSumLauncher::filterLoaded());
    EXPECT_EQ(SideAcctSumLauncher::window(), nullptr);

    // Confirmed: built before it shows.
    test::PressInNextModal("btnOK", [](QWidget* d) {
        d->findChild<QCheckBox*>("optUnposted")->setChecked(true);
        // Period 2 has to be in the range, since the bank deposit stands there. Without it 100201
        // would have no entry to make the second page.
        d->findChild<QLineEdit*>("txtEndPeriod")->setText(QStringLiteral("2"));
    });
    OpenSideAccountSummary();
    ASSERT_EQ(opened.size(), 1u);
    auto* w = static_cast<frmSideAcctSum*>(opened[0]);
    EXPECT_EQ(SideAcctSumLauncher::window(), w);
    EXPECT_EQ(w->pageCount(), 2);  // 1001 and 100201
    // rows() counts the heading rows too, so body rows exist only when it exceeds fixedRows(). The
    // launcher above shows the window after the filter step, which is where these rows were built.
    EXPECT_GT(w->screenGrid().rows(), w->screenGrid().fixedRows());

    // A second open brings the window forward: no dialog, no new window.
    w->hide();
    OpenSideAccountSummary();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Closing it deletes its rows and unloads its dialog.
    const std::int32_t key = w->scratchKey();
    // The scratch key is read beforehand because it lives in the window. The count further down
    // needs it to look for rows left behind.
    delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SideAcctSumLauncher::window(), nullptr);
    EXPECT_FALSE(SideAcctSumLauncher::filterLoaded());
    EXPECT_EQ(db::TempDb()->scalar("SELECT COUNT(*) FROM GLSubLdg WHERE FUID = ?", {key})->toInt(), 0);

    // Without (110, 14, 2): the refusal and nothing opens.
    logOnAsClerk();
    ASSERT_FALSE(admin::HasAccess(110, 14, 2, false));
    ui.clearRecords();
    OpenSideAccountSummary();
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("没有权限［"))) << ui.lastBox().prompt.toStdString();
    EXPECT_FALSE(SideAcctSumLauncher::filterLoaded());
    // The list still holds the pointer of the window deleted above. From here on its size may be
    // checked, but its element must not be used.
    EXPECT_EQ(opened.size(), 1u);
    common::InstallWindowLauncher(previous);
    common::UnregisterNavigatorCommand(QStringLiteral("mnuWSideAcctSumRpt"));
}

// The window keeps its own copy of the confirmed filter, apart from what the dialog shows.
// Cancelling may leave the dialog edited, but the next showing and a refresh both go by the
// window's copy, and a confirmed dialog replaces it.
TEST_F(SideSumWindow, ACancelledFilterKeepsTheSnapshotAndRefreshRebuildsIt) {
    someVouchers();
    frmSideAcctSum& w = open(QStringLiteral("1001"), QStringLiteral("1001"), 1, 1);
    const SideAcctSumSnapshot before = w.snapshot();
    const int rows = w.screenGrid().rows();
    // One dialog serves the window through every showing, so this reference can still be read
    // after the modal run has ended.
    dlgSideAcSumFlt& d = w.filterDialog();

    // Edited, then cancelled: nothing changes.
    test::PressInNextModal("btnCancel", [](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("txtEndAcct")->setText(QStringLiteral("100201"));
        dialog->findChild<QLineEdit*>("txtEndPeriod")->setText(QStringLiteral("3"));
    });
    // True means that the command was carried out, not that the filter was confirmed. Tool names
    // are matched without regard to case: this test uses "filter", "Filter" and "REFRESH".
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("filter")));
    EXPECT_EQ(w.snapshot(), before);
    EXPECT_EQ(w.pageCount(), 1);
    EXPECT_EQ(w.screenGrid().rows(), rows);
    EXPECT_EQ(d.snapshot().acctTo, QStringLiteral("100201"));  // the dialog was left edited

    // Shown again: the snapshot's values, not the edited ones.
    QString shownEnd;
    // The callback runs before the button is pressed, so it sees the fields as the dialog
    // presented them. Reading them after the call would not prove what the user was shown.
    test::PressInNextModal("btnCancel", [&shownEnd](QWidget* dialog) {
        shownEnd = dialog->findChild<QLineEdit*>("txtEndAcct")->text();
    });
    w.Bar_Click(QStringLiteral("Filter"));
    EXPECT_EQ(shownEnd, QStringLiteral("1001"));

    // Edited and cancelled once more, the options too: 刷新 builds the
    // window's own range, level and currency, and the labels and title stay.
    const SideAcctSumFilter taken = w.runFilter();
    const QString title = w.screenGrid().textLineText(1);
    const QString currency = w.currencyLabel()->text();
    test::PressInNextModal("btnCancel", [](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("txtEndAcct")->setText(QStringLiteral("100201"));
        dialog->findChild<QLineEdit*>("txtStartPeriod")->setText(QStringLiteral("2"));
        dialog->findChild<IntegerBox*>("txtAcctLevel")->setText(QStringLiteral("2"));
        // Toggled rather than set to a fixed value, so the option differs from the confirmed one
        // whatever the stored preference was.
        dialog->findChild<QCheckBox*>("optMoreSideAcRecord")->toggle();
        auto* cy = dialog->findChild<QComboBox*>("lstCy");
        cy->setCurrentIndex(cy->count() - 1);
    });
    w.Bar_Click(QStringLiteral("Filter"));
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("REFRESH")));
    EXPECT_EQ(w.pageCount(), 1);
    EXPECT_EQ(w.pageAccount(), QStringLiteral("1001"));
    // The run filter is compared field by field with the one taken before the edits, since the
    // page count alone would not show a changed level, split option or start period.
    EXPECT_EQ(w.runFilter().base.acctTo, QStringLiteral("1001"));
    EXPECT_EQ(w.runFilter().base.startPeriod, taken.base.startPeriod);
    EXPECT_EQ(w.runFilter().sideCodeLength, taken.sideCodeLength);
    EXPECT_EQ(w.runFilter().base.splitSideAccounts, taken.base.splitSideAccounts);
    EXPECT_EQ(w.currencyMode(), taken.base.currencyMode);
    EXPECT_EQ(w.currencyLabel()->text(), currency);
    EXPECT_EQ(w.screenGrid().textLineText(1), title);

    // Confirmed: the new range is built and kept.
    test::PressInNextModal("btnOK", [](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("txtEndAcct")->setText(QStringLiteral("100201"));
        dialog->findChild<QLineEdit*>("txtEndPeriod")->setText(QStringLiteral("2"));
    });
    w.Bar_Click(QStringLiteral("Filter"));
    // The wider account range and period 2 together bring in the bank deposit, so 100201 becomes
    // the second page.
    EXPECT_EQ(w.pageCount(), 2);
    EXPECT_EQ(w.snapshot().acctTo, QStringLiteral("100201"));
}

// The condition rows come from the detail ledger's filter when the summary
// is confirmed; 刷新 keeps them after the last detail ledger closed (its
// filter unloaded) or another one loaded it afresh.
TEST_F(SideSumWindow, RefreshKeepsTheDetailLedgersConditionAsConfirmed) {
    someVouchers();
    // Set before open(), because the condition is copied when the window takes its filter. Of
    // vouchers 1, 2 and 3 it keeps the last two, so the 100 received against 6001 drops out.
    SubLedgerLauncher::filter().conditionRows()->setRow(0, 4, conditions::Greater, QStringLiteral("1"));  // 凭证号 > 1
    frmSideAcctSum& w = open(QStringLiteral("1001"), QStringLiteral("1001"), 1, 3);
    ASSERT_FALSE(w.runFilter().base.condition.isEmpty());
    // This count shows whether the condition still applies. If a refresh lost it, voucher 1 would
    // return and add its 6001 row.
    const int lines = w.lastRun().linesAfterGrouping;
    const QString title = w.screenGrid().textLineText(1);
    EXPECT_TRUE(title.endsWith(u("（非正式）"))) << title.toStdString();

    for (bool reloaded : {false, true}) {
        SCOPED_TRACE(reloaded ? "a detail ledger's filter made afresh" : "no detail ledger's filter");
        // Unloaded in both passes. The second pass then makes a new dialog, so in neither can the
        // refresh read the condition from the object it was first set on.
        SubLedgerLauncher::unloadFilter();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (reloaded)
            (void)SubLedgerLauncher::filter();
        ASSERT_TRUE(w.Bar_Click(QStringLiteral("Refresh")));
        EXPECT_FALSE(w.runFilter().base.condition.isEmpty());
        EXPECT_EQ(w.lastRun().linesAfterGrouping, lines);
        EXPECT_EQ(w.screenGrid().textLineText(1), title);
    }
}

// Covers no page, one page and two pages. With one page or none all four tools are off, and with
// two the tools follow the position.
TEST_F(SideSumWindow, PageToolsFollowThePages) {
    someVouchers();
    {
        // The inner block ends the reference's scope before the next open() destroys the window
        // behind it.
        frmSideAcctSum& one = open(QStringLiteral("1001"), QStringLiteral("1001"));
        ASSERT_EQ(one.pageCount(), 1);
        for (const char* tool : {"First", "Prev", "Next", "Last"})
            EXPECT_FALSE(one.toolEnabled(QLatin1String(tool))) << tool;
    }
    frmSideAcctSum& none = open(QStringLiteral("6001"), QStringLiteral("6602"));  // no cash or bank account
    EXPECT_EQ(none.pageCount(), 0);
    // An empty result still shows the headings: the grid keeps its fixed rows and has no body row
    // after them.
    EXPECT_EQ(none.screenGrid().rows(), none.screenGrid().fixedRows());
    EXPECT_TRUE(none.accountLabel()->text().isEmpty());
    for (const char* tool : {"First", "Prev", "Next", "Last"})
        EXPECT_FALSE(none.toolEnabled(QLatin1String(tool))) << tool;

    // Empty bounds leave the account range open. The vouchers also touch 6001 and 6602, but cash
    // and bank accounts alone become pages, so there are two.
    frmSideAcctSum& w = open(QString(), QString());
    ASSERT_EQ(w.pageCount(), 2);
    EXPECT_EQ(w.pageAccount(), QStringLiteral("1001"));
    EXPECT_FALSE(w.toolEnabled(QStringLiteral("Prev")));
    EXPECT_TRUE(w.toolEnabled(QStringLiteral("Last")));
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("next")));
    EXPECT_EQ(w.pageAccount(), QStringLiteral("100201"));
    // The ledgers' row filter holds the page on screen.
    ASSERT_TRUE(RowFilter());
    EXPECT_EQ(RowFilter()->findChild<QLineEdit*>("txtAcct")->text(), QStringLiteral("100201"));
    // The code stands in brackets, followed by the parent account and the account itself. An
    // account without a parent shows as "(1001)1001".
    EXPECT_EQ(w.accountLabel()->text(), QStringLiteral("(100201)1002 - 100201"));
    EXPECT_EQ(w.windowTitle(), u("对应科目汇总表 : (100201)1002 - 100201"));
    EXPECT_TRUE(w.toolEnabled(QStringLiteral("First")));
    EXPECT_FALSE(w.toolEnabled(QStringLiteral("Next")));
    EXPECT_FALSE(w.Bar_Click(QStringLiteral("Next")));  // disabled: nothing happens
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("First")));
    EXPECT_EQ(w.pageAccount(), QStringLiteral("1001"));
}

// The row commands and the cover commands are reached through their menu items, while Bar_Click()
// with the same names returns false and does nothing.
TEST_F(SideSumWindow, RowCommandsAnswerTheirMenuItemsOnly) {
    // The opposite account's ledger opens on the program's scratch database.
    ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
    someVouchers();
    frmSideAcctSum& w = open(QStringLiteral("1001"), QStringLiteral("1001"));
    LedgerGrid& g = w.screenGrid();
    // The folded row of revenue 6001 on 2024-01-15.
    int row = 0;
    // Grid rows count from 1 and the headings come first, so the body starts at fixedRows() + 1.
    // Column 9 holds the opposite account's code. The loop stops at the first match, and row stays
    // 0 if there is none, which the assertion below catches.
    for (int r = g.fixedRows() + 1; r <= g.rows() && !row; ++r)
        if (g.cellText(r, 9) == QStringLiteral("6001"))
            row = r;
    ASSERT_GT(row, 0);
    // The row commands act on the grid's current row, so it has to be set before an item is
    // triggered or its state is read.
    g.setCurrentRow(row);

    // The tool names do nothing here.
    EXPECT_FALSE(w.Bar_Click(QStringLiteral("OppAcSubLdg")));
    EXPECT_FALSE(w.Bar_Click(QStringLiteral("voucher")));
    // The ledger's filter is loaded as soon as the command starts its work, so finding it unloaded
    // shows that the refused names did not get that far.
    EXPECT_FALSE(SubLedgerLauncher::filterLoaded());
    test::RecordingPrintHost host;
    // The print host is a program-wide pointer, here to a local object. The previous one must be
    // back before host goes out of scope.
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    for (const char* tool : {"PrintCover", "printpreviewcover", "UseNotePrint"})
        EXPECT_FALSE(w.Bar_Click(QLatin1String(tool))) << tool;
    EXPECT_TRUE(host.actions.empty());
    // The cover's menu item prints.
    w.bar()->tool(QLatin1String(kFileBand), QStringLiteral("PrintPreviewCover"))->trigger();
    ASSERT_EQ(host.actions.size(), 1u);
    EXPECT_EQ(host.actions[0].first, &w.coverGrid());
    InstallLedgerPrintHost(previous);

    // The menu item opens the opposite account's ledger filter, preset.
    QAction* item = menuItem(w, "OppAcSubLdg");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    QString from, to;
    test::PressInNextModal("btnCancel", [&](QWidget* d) {
        from = d->findChild<QLineEdit*>("txtStartAcct")->text();
        to = d->findChild<QLineEdit*>("txtEndAcct")->text();
    });
    item->trigger();
    // Both ends of the range are preset to the row's account, so confirming the dialog would open
    // the ledger of 6001 alone.
    EXPECT_EQ(from, QStringLiteral("6001"));
    EXPECT_EQ(to, QStringLiteral("6001"));
    EXPECT_EQ(OpenSubLedgerCount, 0);  // cancelled: no ledger

    // Ctrl+Enter on the row: one dialog, as a double click with Ctrl.
    int dialogs = 0;
    // The modal dialog runs its own event loop, and the first timer fires inside it and cancels
    // it. The second timer comes 300 ms later to close and count a further dialog, which would
    // appear if the key were handled twice.
    for (int delay : {0, 300})
        QTimer::singleShot(delay, [&dialogs] {
            if (QWidget* d = QApplication::activeModalWidget()) {
                ++dialogs;
                d->findChild<QPushButton*>("btnCancel")->click();
            }
        });
    QTest::keyClick(&g, Qt::Key_Return, Qt::ControlModifier);
    // Waits past the 300 ms timer, which holds a reference to the counter. Without the wait a
    // second dialog would go uncounted.
    QTest::qWait(400);
    EXPECT_EQ(dialogs, 1);

    // With four ledgers open: the limit message and no dialog.
    OpenSubLedgerCount = 4;
    ui.clearRecords();
    item->trigger();
    EXPECT_EQ(ui.lastBox().prompt, u("同时打开的明细账窗口最多只能有4个。"));

    // An opening row has no single opposite account: nothing to open.
    g.setCurrentRow(g.fixedRows() + 1);
    // The opening row follows directly after the headings. It sums up earlier periods and names no
    // opposite account.
    EXPECT_FALSE(w.rowCommandEnabled(QStringLiteral("OppAcSubLdg")));

    // Folded rows carry no voucher: the voucher item stays disabled.
    g.setCurrentRow(row);
    EXPECT_FALSE(w.rowCommandEnabled(QStringLiteral("Voucher")));
    EXPECT_FALSE(menuItem(w, "Voucher")->isEnabled());
}

// The opposite account's ledger is a detail ledger: a user who may open the
// summary (110, 14, 2) but not the detail ledger (110, 4, 2) gets the
// refusal and no ledger filter, as from the menu; with the right the filter
// shows.
TEST_F(SideSumWindow, TheOppositeLedgerAsksTheDetailLedgersRight) {
    ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
    someVouchers();
    for (bool ledgerRight : {false, true}) {
        SCOPED_TRACE(ledgerRight ? "with the detail ledger's right" : "without it");
        // The window works on the database it was built with, and logging on as another user
        // replaces that connection. It has to go before the switch.
        window.reset();
        if (!ledgerRight) {
            logOnAsClerk({{14, 2}});
        } else {
            // Rights are saved while logged on as the manager, then the clerk logs on again so
            // that the session runs with them. Each logon opens the account set anew, so db is
            // fetched again after both.
            ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager")));
            db = db::CurrentDb();
            ASSERT_TRUE(test::SaveUserAccess(*db, QStringLiteral("clerk"),
                                             {std::make_tuple(110, 14, 2), std::make_tuple(110, 4, 2)}));
            ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk")));
            db = db::CurrentDb();
        }
        ASSERT_TRUE(admin::HasAccess(110, 14, 2, false));
        ASSERT_EQ(admin::HasAccess(110, 4, 2, false), ledgerRight);
        frmSideAcctSum& w = open(QStringLiteral("1001"), QStringLiteral("1001"));
        LedgerGrid& g = w.screenGrid();
        int row = 0;
        for (int r = g.fixedRows() + 1; r <= g.rows() && !row; ++r)
            if (g.cellText(r, 9) == QStringLiteral("6001"))
                row = r;
        ASSERT_GT(row, 0);
        g.setCurrentRow(row);
        int dialogs = 0;
        // Armed before the trigger, because a modal dialog would hold up the code after it. If the
        // command is refused there is no modal window and the timer finds nothing to close.
        QTimer::singleShot(0, [&dialogs] {
            if (QWidget* d = QApplication::activeModalWidget()) {
                ++dialogs;
                d->findChild<QPushButton*>("btnCancel")->click();
            }
        });
        ui.clearRecords();
        menuItem(w, "OppAcSubLdg")->trigger();
        // In the refused pass no dialog loop has run, so the timer is still waiting. It must fire
        // within this pass, since it refers to a counter that ends with the loop body.
        QTest::qWait(50);
        EXPECT_EQ(dialogs, ledgerRight ? 1 : 0);
        if (!ledgerRight) {
            ASSERT_FALSE(ui.boxes().empty());
            EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("没有权限［"))) << ui.lastBox().prompt.toStdString();
        }
        EXPECT_EQ(OpenSubLedgerCount, 0);
        // The pass with the right loads the ledger's filter. Unloading it leaves no dialog behind
        // for whatever runs next.
        SubLedgerLauncher::unloadFilter();
    }
}

// 使用套打 switches the pre-printed form of the page's document type (a cash
// account in base currency: "007") for the detail ledger; the summary
// itself still prints its grid.
TEST_F(SideSumWindow, UseNotePrintSwitchesThePagesTypeAndTheSummaryPrintsItsGrid) {
    someVouchers();
    frmSideAcctSum& w = open(QStringLiteral("1001"), QStringLiteral("1001"));
    QAction* item = w.bar()->tool(QLatin1String(kFileBand), QStringLiteral("UseNotePrint"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isVisible());
    // The item's enabled and checked states are brought up to date when its menu opens. The call
    // is therefore repeated after the form is registered and after the item is triggered, before
    // the state is read.
    w.BarBandOpen(QLatin1String(kFileBand));
    EXPECT_FALSE(item->isEnabled());  // no form for the type yet

    // The helper uses fatal assertions, which leave only the helper itself. The wrapper makes a
    // failure in it stop this test as well.
    ASSERT_NO_FATAL_FAILURE(registerForm(QStringLiteral("007"), "7", {QStringLiteral("ACCTNAME")},
                                         {QStringLiteral("EXP")}, 10));
    w.BarBandOpen(QLatin1String(kFileBand));
    ASSERT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    // Asks the database rather than the menu item, which shows that the choice was stored for the
    // document type and not just ticked.
    EXPECT_TRUE(common::PrepareNotePrint(*db, QStringLiteral("007"), false));
    w.BarBandOpen(QLatin1String(kFileBand));
    EXPECT_TRUE(item->isChecked());

    test::RecordingPrintHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("PrintPre")));
    ASSERT_EQ(host.actions.size(), 1u);
    EXPECT_EQ(host.actions[0].first, &w.printGrid());
    // The form is switched on at this point, yet no form sheets reach the host. The single action
    // recorded is the ordinary grid.
    EXPECT_TRUE(host.sheets.empty());
    InstallLedgerPrintHost(previous);

    item->trigger();
    EXPECT_FALSE(common::PrepareNotePrint(*db, QStringLiteral("007"), false));
}

TEST_F(SideSumWindow, CurrentPageExportNamesTheSpannedColumns) {
    someVouchers();
    frmSideAcctSum& base = open(QStringLiteral("1001"), QStringLiteral("1001"));
    // The debit in base currency spans two columns under "借方金额"; the
    // direction stands under "余额".
    LedgerGrid& g = base.screenGrid();
    // Columns 15 and 19 are hidden by default in base currency, and the export leaves hidden
    // columns out. Showing them puts both halves of the debit heading and the balance direction
    // into the list.
    g.setColHidden(15, false);
    g.setColHidden(19, false);
    QStringList captions;
    std::vector<common::ColData> rows;
    // Replaces the export's writer, so the columns and rows can be collected without a file.
    // Columns and rows both count from 1, and each row is loaded into a buffer sized to the column
    // count.
    base.exportRun = [&](common::ExpData& exp, const QString& title) -> Result<int> {
        EXPECT_EQ(title, u("当前对应科目汇总表"));
        for (int c = 1; c <= exp.ColumnCount(); ++c)
            captions << exp.ColumnCaption(c);
        for (int r = 1; r <= exp.RowCount(); ++r) {
            common::ColData data(exp.ColumnCount());
            exp.LoadData(r, data);
            rows.push_back(data);
        }
        return 1;
    };
    EXPECT_EQ(base.exportCurrent(), 1);
    // The first two captions are not taken from the ledger's columns: they carry the page's
    // account and currency. A number marks the place under a spanned heading, not a count of the
    // columns shown. Debit columns 15 and 16 give "借方金额" and "借方金额2", and credit column 18 is
    // still "贷方金额2" although 17 is hidden.
    EXPECT_EQ(captions, (QStringList{u("明细科目"), u("核算币别"), u("日期"), u("摘要"), u("对方科目代码"),
                                     u("对方科目名称"), u("借方金额"), u("借方金额2"), u("贷方金额2"), u("余额方向")}));
    ASSERT_EQ(int(rows.size()), g.rows() - g.fixedRows());
    // The account label is repeated as a value in the exported row, since a flat table has no
    // heading line to carry it. std::get requires the value to be text.
    EXPECT_EQ(std::get<QString>(rows[0].value(1)).trimmed(), base.accountLabel()->text());
    EXPECT_EQ(std::get<QString>(rows[0].value(2)).trimmed(), u("人民币"));
    // An amount goes over as an amount.
    bool sawAmount = false;
    // Export column 8 is "借方金额2", the debit in column 16 of the grid. Rows without a debit may
    // hold another type there, so get_if passes over them. The 100 looked for is the receipt of
    // voucher 1.
    for (const common::ColData& r : rows)
        if (const auto* m = std::get_if<Money>(&r.value(8)); m && *m == *Money::fromDouble(100))
            sawAmount = true;
    EXPECT_TRUE(sawAmount);

    // A failed export says so, and nothing else.
    base.exportRun = [](common::ExpData&, const QString&) -> Result<int> { return Error{3044, QStringLiteral("x")}; };
    ui.clearRecords();
    // True says that the command was handled. The failure shows in the message box alone, which
    // gives the general text and not the error's own "x".
    EXPECT_EQ(base.Bar_Click(QStringLiteral("ExportCur")), true);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(common::kExportFailedText));
}

TEST_F(SideSumWindow, DefaultColumnsPerCurrencyMode) {
    // Comes before the first open(), since currency indexes 1 to 3 need the dollar in the dialog's
    // list.
    addDollar();
    someVouchers();
    struct Case {
        int cyIndex;  // 0 RMB, 1 USD, 2 所有币别, 3 多栏式
        int cols, fixed;
        // Only the RMB case accounts for all 21 columns. The other cases name the columns that
        // matter to their mode, so a column missing from both lists is not checked.
        std::vector<int> shown, hidden;
        const char* currency;  // lblCy
    } cases[] = {
        {0, 21, 1, {4, 6, 9, 10, 16, 18}, {1, 2, 3, 5, 7, 8, 11, 12, 13, 14, 15, 17, 19, 20, 21}, "币别：人民币"},
        {1, 21, 2, {4, 6, 13, 15, 16, 17, 18}, {12, 14, 19, 20, 21}, "币别：美元"},
        {2, 21, 1, {12, 13, 14, 16, 18}, {15, 17, 19, 20, 21}, "币别：所有货币"},
        // n = 3: debit 12-14, credit 15-17, direction 18, balances 19-21.
        {3, 21, 2, {12, 13, 14, 15, 16, 17}, {18, 19, 20, 21}, "币别：所有货币"},
    };
    for (const Case& c : cases) {
        frmSideAcctSum& w = open(QStringLiteral("1001"), QStringLiteral("1001"), 1, 3, c.cyIndex);
        LedgerGrid& g = w.screenGrid();
        // In columns mode the width depends on the currencies: 11 leading columns, 3 debits, 3
        // credits, 1 direction and 3 balances make 21 with n = 3. The match with the fixed 21 of
        // the other modes is a coincidence, and another currency would widen it.
        EXPECT_EQ(g.cols(), c.cols) << c.cyIndex;
        EXPECT_EQ(g.fixedRows(), c.fixed) << c.cyIndex;
        for (int col : c.shown)
            EXPECT_FALSE(g.colHidden(col)) << c.cyIndex << " col " << col;
        for (int col : c.hidden)
            EXPECT_TRUE(g.colHidden(col)) << c.cyIndex << " col " << col;
        EXPECT_EQ(w.currencyLabel()->text(), u(c.currency)) << c.cyIndex;
    }
    frmSideAcctSum& m = open(QStringLiteral("1001"), QStringLiteral("1001"), 1, 3, 3);
    // Columns mode stores its layout under an id of its own, because its columns from 12 on mean
    // something else than in the other modes.
    EXPECT_EQ(m.currentLayoutId(), QStringLiteral("SideAcAllCyMC"));
    // The first heading row names the group and the second the currency. Columns 12, 13 and 14 are
    // the RMB debit, the dollar debit and the debit in base currency.
    EXPECT_EQ(m.screenGrid().cellText(1, 12), u("借方金额"));
    EXPECT_EQ(m.screenGrid().cellText(2, 13), u("美元"));
    EXPECT_EQ(m.screenGrid().cellText(2, 14), u("本位币"));
    EXPECT_EQ(m.screenGrid().cellText(1, 18), u("余额"));
    // The caption joins both heading rows into one text, here the debit group and the dollar, so
    // that a column can be named without its neighbours.
    EXPECT_EQ(m.SideAcctSumColumnCaption(13), u("借方美元"));
    EXPECT_EQ(m.SideAcctSumColumnCaption(18), u("余额借贷"));
}

TEST_F(SideSumWindow, PagesShowFoldedRowsAndTheirTitles) {
    someVouchers();
    // Falls on the same day as voucher 1 and has the same opposite account, so 100 and 20 fold
    // into one debit of 120.
    voucher(1, 4, {{"1001", 20, 0, "收款"}, {"6001", 0, 20, "收款"}});
    frmSideAcctSum& w = open(QStringLiteral("1001"), QStringLiteral("1001"), 1, 1);
    LedgerGrid& g = w.screenGrid();
    EXPECT_EQ(g.textLineText(1), u("1001对应科目汇总表"));
    EXPECT_TRUE(g.textLineText(4).startsWith(u("明细科目：(1001)1001|币别："))) << g.textLineText(4).toStdString();
    QStringList exps;
    // Puts each body row into one string of summary, opposite account, debit and credit, so one
    // search checks all four. The amounts are read as displayed, where an empty side is blank: the
    // 6602 row becomes ".../6602//30.00".
    for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
        exps << g.cellText(r, 6).trimmed() + QLatin1Char('/') + g.cellText(r, 9) + QLatin1Char('/') +
                    g.displayText(r, 16).trimmed() + QLatin1Char('/') + g.displayText(r, 18).trimmed();
    // Both receipts of the day fold into one revenue row.
    EXPECT_TRUE(exps.contains(u(".../6001/120.00/"))) << exps.join(" | ").toStdString();
    EXPECT_TRUE(exps.contains(u(".../6602//30.00"))) << exps.join(" | ").toStdString();
    // The print grid holds every row, the screen one page.
    EXPECT_EQ(w.printGrid().rows() - w.printGrid().fixedRows(), g.rows() - g.fixedRows());
}

TEST_F(SideSumWindow, ThePrintGridHoldsEveryPageEachOnItsOwnSheet) {
    someVouchers();
    dlgSideAcSumFlt& d = SideAcctSumLauncher::filter();
    // The carry option is not part of the snapshot open() applies, so it is ticked on the dialog
    // directly. There is no window yet whose removal would take this dialog away, so open() builds
    // from the same one.
    d.findChild<QCheckBox*>("optForwardNext")->setChecked(true);
    frmSideAcctSum& w = open(QString(), QString());
    ASSERT_EQ(w.pageCount(), 2);
    LedgerGrid& p = w.printGrid();
    const int fixed = p.fixedRows();
    // 1001 first, then 100201 starting a sheet of its own.
    const int firstOfBank = fixed + 1 +
                            int(scratch->scalar("SELECT MIN(FRID) FROM GLSubLdg WHERE FUID = ? AND FAcctID = '100201'",
                                                {w.scratchKey()})
                                    ->toInt());
    // FRID runs from 0 over the whole run, so a line's grid row is fixedRows() + 1 + FRID. The
    // eight lines of 1001 take FRID 0 to 7, which puts the bank's first line, FRID 8, at row 10
    // under one heading row. The first account needs no break.
    EXPECT_EQ(p.pageBreakRows(), (std::set<int>{firstOfBank}));
    EXPECT_EQ(p.rows() - fixed,
              scratch->scalar("SELECT COUNT(*) FROM GLSubLdg WHERE FUID = ?", {w.scratchKey()})->toInt());
    // Each sheet takes its account's title and heading line.
    p.notifyPageStart(2, firstOfBank);
    // The title takes the parent account, 1002, while the heading line names the page's own
    // account, 100201.
    EXPECT_EQ(p.textLineText(1), u("1002对应科目汇总表"));
    EXPECT_TRUE(p.textLineText(4).startsWith(u("明细科目：(100201)100201|"))) << p.textLineText(4).toStdString();
    // Carry rows: labels alone on screen, none on paper.
    EXPECT_TRUE(w.screenGrid().forwardLines());
    EXPECT_FALSE(p.forwardLines());
    QString in, out;
    // The five bars in front of the label leave columns 1 to 5 empty, which places it in column 6,
    // the summary text. No amounts are added on screen.
    w.screenGrid().requestCarryRows(2, 10, 20, false, in, out);
    EXPECT_TRUE(in.startsWith(u("|||||(承前页)|"))) << in.toStdString();
    EXPECT_TRUE(out.isEmpty() || out.startsWith(u("|||||(过次页)|")));
}

// The printed sheets carry the opposite account's code and name, as the
// screen does, and never the settlement columns.
TEST_F(SideSumWindow, PrintedPagesShowTheOppositeAccount) {
    someVouchers();
    frmSideAcctSum& w = open(QString(), QString());
    test::RecordingPrintHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("printpre")));
    // Put back before the assertions, so that a failing one cannot leave the program pointing at a
    // host that no longer exists.
    InstallLedgerPrintHost(previous);
    ASSERT_EQ(host.actions.size(), 1u);
    ASSERT_EQ(host.actions[0].first, &w.printGrid());

    LedgerPrintLayout layout(w.printGrid());
    // Every account starts its own sheet, so the two accounts take at least two however few rows
    // they have.
    ASSERT_GE(layout.pageCount(), 2);
    std::set<int> cols;
    QStringList opposite;
    for (int i = 0; i < layout.pageCount(); ++i) {
        for (const LedgerPageText& t : layout.page(i).texts) {
            // Heading rows are passed over. Their captions would otherwise put a column into the
            // set even if no body cell of it was printed.
            if (t.line != 0 || t.row <= w.printGrid().fixedRows())
                continue;
            cols.insert(t.col);
            if (t.col == 9 && !t.text.trimmed().isEmpty())
                opposite << t.text.trimmed();
        }
    }
    EXPECT_TRUE(cols.count(9) && cols.count(10));
    EXPECT_FALSE(cols.count(7) || cols.count(8));
    EXPECT_TRUE(opposite.contains(QStringLiteral("6001"))) << opposite.join(' ').toStdString();
    EXPECT_TRUE(opposite.contains(QStringLiteral("1001"))) << opposite.join(' ').toStdString();  // the bank's page
}

// The build has to write to the scratch database, and here another connection holds its lock. The
// user gets one message and no pages, and the same window can build once the lock is gone.
TEST_F(SideSumWindow, ABuildMeetingALockedScratchGivesTheNetworkConflictOnce) {
    someVouchers();
    Db::Options quick;
    // A short wait for the lock keeps the test quick, as the build gives up after 200 ms.
    quick.busyTimeoutMs = 200;
    auto mine = Db::open(path("PlumeTempDB.bak"), quick);
    ASSERT_TRUE(mine.ok());
    SideAcctSumLauncher::filter().applySnapshot({1, 3, 0, QString(), QString(), true});
    // Declared after its connection and so destroyed before it. The window deletes its scratch
    // rows on closing and needs the connection for that.
    frmSideAcctSum w(*db, **mine);
    w.takeFilter();
    {
        // Another connection holds the scratch file's write lock.
        auto other = Db::open(path("PlumeTempDB.bak"));
        ASSERT_TRUE(other.ok());
        // Takes the write lock and is not committed, so the closing brace rolls it back and frees
        // the file for the second build.
        WriteTransaction hold(**other);
        ui.clearRecords();
        w.BuildSideAcctSum();
        ASSERT_EQ(ui.boxes().size(), 1u) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(common::kNetworkConflictText));
        EXPECT_EQ(w.pageCount(), 0);
    }
    // Released: the same command builds.
    ui.clearRecords();
    // No second takeFilter() is needed: the failed build left the window's filter as it was.
    w.BuildSideAcctSum();
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(w.pageCount(), 2);
}

// --- the filter dialog -----------------------------------------------------------

class SideSumFilterDialog : public test::LedgerFixture {};

// Runs the dialog without showing it: pressing OK mends the period fields and accepts them. The
// current period is 4, so "0" to "0" becomes 4 to 4, and a blank start with "6" becomes 4 to 6.
TEST_F(SideSumFilterDialog, PeriodsAreMendedOnOk) {
    setPref("FCurrPeriod", 4);
    struct Case {
        const char *start, *end;
        int wantStart, wantEnd;
    } cases[] = {
        {"0", "0", 4, 4},  // left at 0: the current period
        {"", "6", 4, 6},   // blank reads 0
        {"3", "1", 1, 3},  // reversed: accepted the right way round
        {"2", "5", 2, 5},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so that periods mended in one do not carry into the next.
        dlgSideAcSumFlt d;
        d.findChild<QLineEdit*>("txtStartPeriod")->setText(QString::fromLatin1(c.start));
        d.findChild<QLineEdit*>("txtEndPeriod")->setText(QString::fromLatin1(c.end));
        d.findChild<QPushButton*>("btnOK")->click();
        // The tag is how the dialog reports its outcome: "OK" when confirmed, and empty when
        // cancelled.
        EXPECT_EQ(d.tag(), QStringLiteral("OK"));
        EXPECT_EQ(d.startPeriod(), c.wantStart) << c.start << "-" << c.end;
        EXPECT_EQ(d.endPeriod(), c.wantEnd) << c.start << "-" << c.end;
    }
}

TEST_F(SideSumFilterDialog, CurrencyListAndCancel) {
    {
        dlgSideAcSumFlt d;
        // With a single currency there is nothing to combine, so the two entries for all
        // currencies are left out as well.
        EXPECT_EQ(d.findChild<QComboBox*>("lstCy")->count(), 1);  // base currency only
        EXPECT_EQ(d.filter().base.currencyMode, CurrencyMode::Base);
        d.findChild<QLineEdit*>("txtStartAcct")->setText(QStringLiteral("1001"));
        d.findChild<QPushButton*>("btnCancel")->click();
        EXPECT_TRUE(d.tag().isEmpty());
    }
    ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES ('USD', ?, '*', 7, 7)",
                         {u("美元")})
                    .ok());
    // Made after the dollar is stored, since the list is filled at construction. Its four entries
    // are RMB, USD, all currencies, and all currencies in columns.
    dlgSideAcSumFlt d;
    auto* cy = d.findChild<QComboBox*>("lstCy");
    ASSERT_EQ(cy->count(), 4);
    // The stored value of an entry is not its position: index 2 holds 3 and index 3 holds 4. Code
    // that picks by index must not use the item data in its place.
    EXPECT_EQ(cy->itemData(2).toInt(), 3);
    EXPECT_EQ(cy->itemText(3), u("(所有币别多栏式)"));
    EXPECT_EQ(cy->itemData(3).toInt(), 4);
    cy->setCurrentIndex(3);
    const SideAcctSumFilter f = d.filter();
    EXPECT_EQ(f.base.currencyMode, CurrencyMode::AllInColumns);
    // Two currencies count as three here, because columns mode adds one for the sum in base
    // currency.
    EXPECT_EQ(f.base.currencyCount(), 3);
    EXPECT_EQ(f.sideCodeLength, 4);  // level 1 of the 4-2-2 chart
}

TEST_F(SideSumFilterDialog, OkStoresTheSplitChoice) {
    // Both values are tried, so a default that happens to match one of them cannot pass for a
    // stored choice.
    for (bool on : {true, false}) {
        dlgSideAcSumFlt d;
        d.findChild<QCheckBox*>("optMoreSideAcRecord")->setChecked(on);
        d.findChild<QPushButton*>("btnOK")->click();
        EXPECT_EQ(db->scalar("SELECT FSubLdgMoreSideAcRecord FROM GLPref")->toBool(), on);
        // The second dialog never saw the click, so its check box can have the value only from the
        // stored preference.
        dlgSideAcSumFlt again;
        EXPECT_EQ(again.findChild<QCheckBox*>("optMoreSideAcRecord")->isChecked(), on);
    }
}

}  // namespace
}  // namespace qb::books
