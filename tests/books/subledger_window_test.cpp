// The detail-ledger window offscreen: the opener and its limit, columns and
// headings per currency mode and account, balance cells, pages and their
// tools, drill-down and the voucher-stepping button, and the shell's
// commands (tool names in any case, the print right, page setup).
#include "tests/books/ledger_fixture.h"
#include "tests/support/painted_cells.h"
#include "tests/books/book_window_helpers.h"
#include "common/ledger_layouts.h"

#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "admin/manager_db.h"
#include "admin/users_groups.h"
#include "basedata/condition_builder.h"
#include "basedata/condition_rows.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/shell/dlgSubLdg.h"
#include "books/subledger/frmSubLdg.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/page_setup.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "db/scratch_db.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "voucher/store/voucher_record.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

using test::u;

class SubLedgerWindow : public test::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        OpenSubLedgerCount = 0;
        m_previousHost = InstallLedgerPrintHost(&host);
    }
    void TearDown() override {
        windows.clear();
        SubLedgerLauncher::unloadFilter();
        UnloadRowFilter();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OpenSubLedgerCount = 0;
        InstallLedgerPrintHost(m_previousHost);
        LedgerFixture::TearDown();
    }

    // A window over the filter, refreshed as the opener leaves it.
    frmSubLdg& open(const SubLedgerFilter& f, bool balancesOnEveryRow = true) {
        dlgSLFilter& d = SubLedgerLauncher::filter();
        d.applySnapshot(f);
        d.findChild<QCheckBox*>("chkDisplayMoney")->setChecked(balancesOnEveryRow);
        d.findChild<QCheckBox*>("optUnposted")->setChecked(true);
        windows.push_back(std::make_unique<frmSubLdg>(*db, *scratch));
        frmSubLdg& w = *windows.back();
        w.takeFilter();
        w.RefreshSubLedger(0);
        return w;
    }
    SubLedgerFilter range(const QString& from, const QString& to, int start = 1, int end = 3) {
        SubLedgerFilter f = filter(from, to, start, end);
        f.includeUnposted = true;
        return f;
    }
    std::vector<int> logStates(const char* id) { return test::LogStates(*db, id); }
    // Three vouchers on 1001/6001 in periods 1 and 2, one touching 100201.
    void someVouchers() {
        voucher(1, 1, {{"1001", 100, 0, "收款"}, {"6001", 0, 100, "收款"}});
        voucher(1, 2, {{"6602", 30, 0, "付费"}, {"1001", 0, 30, "付费"}});
        voucher(2, 3, {{"100201", 50, 0, "存入"}, {"1001", 0, 50, "存入"}});
    }
    std::vector<std::unique_ptr<frmSubLdg>> windows;
    test::RecordingPrintHost host;

private:
    LedgerPrintHost* m_previousHost = nullptr;
};

TEST_F(SubLedgerWindow, OpenerNeedsTheRightKeepsToFourWindowsAndUnloadsACancelledDialog) {
    ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
    test::LoggingLauncher launcher;  // the frame's runner: right, log, create, filter
    std::vector<QWidget*>& opened = launcher.opened;
    RegisterBooksCommands();
    someVouchers();

    // Cancelled: log 1, 2, and the dialog goes with no ledger left.
    test::PressInNextModal("btnCancel");
    EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWSubLdg")));
    EXPECT_EQ(logStates("F003006"), (std::vector<int>{1, 2}));
    EXPECT_FALSE(SubLedgerLauncher::filterLoaded());
    EXPECT_TRUE(opened.empty());

    // Confirmed: the window is built before it is shown.
    test::PressInNextModal("btnOK",
                           [](QWidget* d) { d->findChild<QCheckBox*>("optUnposted")->setChecked(true); });
    OpenSubLedger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(OpenSubLedgerCount, 1);
    auto* w = static_cast<frmSubLdg*>(opened[0]);
    EXPECT_GT(w->pageCount(), 0);
    EXPECT_GT(w->screenGrid().rows(), w->screenGrid().fixedRows());
    EXPECT_EQ(logStates("F003006"), (std::vector<int>{1, 2, 1, 3}));
    // The row filter is loaded with the window and holds the page on screen.
    ASSERT_TRUE(RowFilter());
    auto* pageAcct = RowFilter()->findChild<QLineEdit*>("txtAcct");
    ASSERT_TRUE(pageAcct);
    EXPECT_EQ(pageAcct->text(), w->pages()[0].acctId);
    if (w->pageCount() > 1) {
        EXPECT_TRUE(w->Bar_Click(QStringLiteral("Next")));
        EXPECT_EQ(pageAcct->text(), w->pages()[1].acctId);
    }

    // A fifth: the limit message, log 4, no dialog.
    OpenSubLedgerCount = 4;
    ui.clearRecords();
    OpenSubLedger();
    EXPECT_EQ(ui.lastBox().prompt, u("同时打开的明细账窗口最多只能有4个。"));
    EXPECT_EQ(logStates("F003006").back(), 4);
    EXPECT_EQ(opened.size(), 1u);
    OpenSubLedgerCount = 1;

    // The window counts until it goes; the last one unloads the dialog.
    delete w;
    EXPECT_EQ(OpenSubLedgerCount, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(SubLedgerLauncher::filterLoaded());
    EXPECT_FALSE(RowFilter());

    // Without the right: the refusal and no window.
    logOnAsClerk();
    ASSERT_FALSE(admin::HasAccess(110, 4, 2, false));
    ui.clearRecords();
    OpenSubLedger();
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("没有权限［"))) << ui.lastBox().prompt.toStdString();
    EXPECT_EQ(opened.size(), 1u);
    common::UnregisterNavigatorCommand(QStringLiteral("mnuWSubLdg"));
}

TEST_F(SubLedgerWindow, HeadingRowsPerCurrencyMode) {
    ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES ('USD', ?, '*', 7, 7)",
                         {u("美元")})
                    .ok());
    someVouchers();
    SubLedgerFilter f = range("1001", "1001");
    frmSubLdg& base = open(f);
    EXPECT_EQ(base.screenGrid().fixedRows(), 1);
    EXPECT_EQ(base.screenGrid().cols(), 21);
    EXPECT_TRUE(base.screenGrid().colHidden(15));   // no foreign amounts in base currency
    EXPECT_FALSE(base.screenGrid().colHidden(16));

    f.currencyMode = CurrencyMode::Foreign;
    f.currency = QStringLiteral("USD");
    frmSubLdg& foreign = open(f);
    LedgerGrid& g = foreign.screenGrid();
    ASSERT_EQ(g.fixedRows(), 2);
    EXPECT_EQ(g.cellText(1, 15), u("借方金额"));
    EXPECT_EQ(g.cellText(2, 15), u("原币"));
    EXPECT_EQ(g.cellText(2, 16), u("本位币"));
    EXPECT_EQ(g.cellText(2, 17), u("原币"));
    EXPECT_EQ(g.cellText(2, 20), u("原币"));
    EXPECT_EQ(g.cellText(2, 21), u("本位币"));
    EXPECT_EQ(g.spanAt(1, 4).row2, 2);       // 日期 spans both heading rows
    EXPECT_EQ(g.spanAt(1, 15).col2, 16);     // 借方金额 over its two columns

    // All currencies in columns: n = 3 (RMB, USD, 本位币): 12 + 3n columns.
    f.currencyMode = CurrencyMode::AllInColumns;
    frmSubLdg& columns = open(f);
    LedgerGrid& m = columns.screenGrid();
    EXPECT_EQ(m.cols(), 21);
    EXPECT_EQ(m.fixedRows(), 2);
    EXPECT_EQ(m.cellText(1, 12), u("借方金额"));
    EXPECT_EQ(m.cellText(2, 13), u("美元"));
    EXPECT_EQ(m.cellText(2, 14), u("本位币"));
    EXPECT_EQ(m.cellText(1, 15), u("贷方金额"));
    EXPECT_EQ(m.cellText(1, 18), u("余额"));  // over the direction and the balances
    EXPECT_EQ(m.spanAt(1, 18).col2, 21);
    EXPECT_EQ(m.cellText(2, 18), QString());
    EXPECT_EQ(m.cellText(2, 21), u("本位币"));
    EXPECT_EQ(m.colAlignment(18), 2);  // the direction column
}

TEST_F(SubLedgerWindow, AccountColumnsFollowTheAccountKind) {
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FTrans = 1 WHERE FAcctID = '6602'").ok());
    someVouchers();
    struct Case {
        const char* acct;
        std::vector<int> hidden, shown;
    } cases[] = {
        {"1001", {7, 8, 9, 11}, {10}},          // cash
        {"100201", {11}, {7, 8, 9, 10}},        // bank
        {"6001", {7, 8, 9, 10, 11}, {}},        // other, no business numbers
        {"6602", {7, 8, 9, 10}, {11}},          // other, with business numbers
    };
    for (const Case& c : cases) {
        frmSubLdg& w = open(range(c.acct, c.acct));
        for (int col : c.hidden)
            EXPECT_TRUE(w.screenGrid().colHidden(col)) << c.acct << " col " << col;
        for (int col : c.shown)
            EXPECT_FALSE(w.screenGrid().colHidden(col)) << c.acct << " col " << col;
    }
}

TEST_F(SubLedgerWindow, BalancesOnMarkerRowsAndAmountFormats) {
    setPref("FVchNeedDecimal", false);
    someVouchers();
    frmSubLdg& w = open(range("1001", "1001"), false);
    LedgerGrid& g = w.screenGrid();
    EXPECT_EQ(g.colFormat(16), QStringLiteral("###,###,###,###,###"));
    EXPECT_EQ(g.colFormat(15), QStringLiteral("#,###,###,##0.00;-#,###,###,##0.00; "));
    int entries = 0, markers = 0;
    for (int r = g.fixedRows() + 1; r <= g.rows(); ++r) {
        QColor back;
        const QStringList cells = g.rowCells(r, &back);
        const bool entry = !cells.value(2).trimmed().isEmpty();
        if (entry) {
            ++entries;
            EXPECT_TRUE(cells.value(20).isEmpty()) << r;  // no balance on an entry row
        } else {
            ++markers;
            EXPECT_FALSE(cells.value(18).isEmpty()) << r;  // its direction
            EXPECT_EQ(back, QColor(0xFF, 0xFF, 0xC0)) << r;
        }
    }
    EXPECT_EQ(entries, 3);
    EXPECT_GT(markers, 0);
    // The base amount without decimals.
    EXPECT_EQ(g.displayText(g.fixedRows() + 2, 16), QStringLiteral("100"));
}

// The detail ledger's dates, voucher numbers and amounts show whole on
// screen at the default font and after the user chose a larger one.
TEST_F(SubLedgerWindow, DatesAndAmountsShowWholeAtEveryFontSize) {
    someVouchers();
    voucher(2, 4, {{"1001", 1234567.89, 0, "大额收款"}, {"6001", 0, 1234567.89, "大额收款"}}, 28);
    frmSubLdg& w = open(range("1001", "1001"));
    w.resize(1200, 500);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    LedgerGrid& g = w.screenGrid();
    g.setCurrentRow(g.rows());
    test::ExpectWholeNumbersAtSmallAndLargeFonts(g, 8);
}

TEST_F(SubLedgerWindow, PagesToolsAndEmptyRange) {
    someVouchers();
    frmSubLdg& w = open(range("1001", "6602"));
    ASSERT_GE(w.pageCount(), 3);
    for (const char* t : {"First", "Prev"})
        EXPECT_FALSE(w.childCommandEnabled(QString::fromLatin1(t))) << t;
    EXPECT_TRUE(w.childCommandEnabled(QStringLiteral("Next")));
    const QString first = w.pages()[0].acctId;
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("nExT")));  // any case
    EXPECT_EQ(w.pageIndex(), 1);
    EXPECT_TRUE(w.childCommandEnabled(QStringLiteral("Prev")));
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Last")));
    EXPECT_FALSE(w.childCommandEnabled(QStringLiteral("Next")));
    EXPECT_FALSE(w.Bar_Click(QStringLiteral("Next")));  // beyond the end: the page stays
    EXPECT_EQ(w.pageIndex(), w.pageCount() - 1);
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("First")));
    EXPECT_TRUE(w.findChild<QLabel*>("lblAcctName")->text().startsWith(QStringLiteral("(") + first + ")"));
    EXPECT_FALSE(w.Bar_Click(QStringLiteral("NoSuchTool")));

    frmSubLdg& none = open(range("2202", "2202"));
    EXPECT_EQ(none.pageCount(), 0);
    EXPECT_TRUE(none.findChild<QLabel*>("lblAcctName")->text().isEmpty());
    EXPECT_EQ(none.screenGrid().rows(), none.screenGrid().fixedRows());
    for (const char* t : {"First", "Prev", "Next", "Last"})
        EXPECT_FALSE(none.childCommandEnabled(QString::fromLatin1(t))) << t;
}

TEST_F(SubLedgerWindow, TwoWindowsEachRefreshTheirOwnRange) {
    voucher(1, 1, {{"1001", 10, 0}, {"6001", 0, 10}});
    voucher(5, 2, {{"1001", 20, 0}, {"6001", 0, 20}});
    frmSubLdg& early = open(range("1001", "1001", 1, 3));
    frmSubLdg& late = open(range("1001", "1001", 4, 6));
    early.Bar_Click(QStringLiteral("Refresh"));
    EXPECT_EQ(early.runFilter().startPeriod, 1);
    EXPECT_EQ(early.runFilter().endPeriod, 3);
    late.Bar_Click(QStringLiteral("Refresh"));
    EXPECT_EQ(late.runFilter().startPeriod, 4);
    EXPECT_EQ(late.runFilter().endPeriod, 6);
    // Each window's rows are its own.
    bool sawFive = false;
    for (int r = late.screenGrid().fixedRows() + 1; r <= late.screenGrid().rows(); ++r)
        sawFive |= late.screenGrid().cellText(r, 3) == QStringLiteral("2");
    EXPECT_TRUE(sawFive);
}

TEST_F(SubLedgerWindow, DrillDownOpensTheRowsVoucherAndStepsThroughThePage) {
    someVouchers();
    frmSubLdg& w = open(range("1001", "1001"));
    LedgerGrid& g = w.screenGrid();
    std::vector<voucher::VoucherKey> shown;
    QPushButton* nav = nullptr;
    SubLedgerVoucherOpener previous = InstallSubLedgerVoucherOpener([&](QPushButton* b) {
        nav = b;
        shown.push_back(voucher::VoucherToOpen);
    });
    // The opening row has no voucher.
    g.setCurrentRow(g.fixedRows() + 1);
    Q_EMIT g.rowChanged(g.currentRow());
    EXPECT_FALSE(w.childCommandEnabled(QStringLiteral("Voucher")));
    EXPECT_FALSE(w.Bar_Click(QStringLiteral("Voucher")));
    EXPECT_TRUE(shown.empty());
    // The first entry row: voucher 记-1 of period 1, opened to view.
    g.setCurrentRow(g.fixedRows() + 2);
    Q_EMIT g.rowChanged(g.currentRow());
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Voucher")));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].FPeriod, 1);
    EXPECT_EQ(shown[0].FNum, 1);
    EXPECT_EQ(shown[0].mode, voucher::VoucherMode::View);
    EXPECT_EQ(nav, w.voucherNavButton());

    // Stepping: Last finds the last entry row, Next from there is EOF and
    // leaves the selection.
    EXPECT_EQ(w.navigate(QStringLiteral("Last")), QStringLiteral("OK"));
    const int lastRow = g.currentRow();
    EXPECT_EQ(voucher::VoucherToOpen.FNum, 3);
    nav->setProperty("Tag", QStringLiteral("Next"));
    nav->click();
    EXPECT_EQ(nav->property("Tag").toString(), QStringLiteral("EOF"));
    EXPECT_EQ(g.currentRow(), lastRow);
    EXPECT_EQ(w.navigate(QStringLiteral("Prev")), QStringLiteral("OK"));
    EXPECT_EQ(voucher::VoucherToOpen.FNum, 2);
    EXPECT_EQ(w.navigate(QStringLiteral("First")), QStringLiteral("OK"));
    EXPECT_EQ(w.navigate(QStringLiteral("Prev")), QStringLiteral("BOF"));
    EXPECT_EQ(w.navigate(QStringLiteral("Other")), QStringLiteral("Other"));
    InstallSubLedgerVoucherOpener(previous);
}

// 记账凭证 needs the voucher right: a user without it, made through the
// rights window's code, finds the item disabled on an entry row.
TEST_F(SubLedgerWindow, TheVoucherItemNeedsTheVoucherRight) {
    someVouchers();
    for (bool granted : {true, false}) {
        SCOPED_TRACE(granted);
        if (!granted) {
            // A new logon closes the windows of the set, as the program does.
            windows.clear();
            logOnAsClerk({{4, 2}});
            ASSERT_FALSE(admin::HasAccess(0, 1, 2, false));
        }
        frmSubLdg& w = open(range("1001", "1001"));
        LedgerGrid& g = w.screenGrid();
        ASSERT_GE(w.pageIndex(), 0);
        g.setCurrentRow(g.fixedRows() + 2);
        ASSERT_FALSE(g.cellText(g.currentRow(), 3).trimmed().isEmpty());  // an entry row
        Q_EMIT g.rowChanged(g.currentRow());
        w.BarBandOpen(QLatin1String(kViewBand));
        EXPECT_EQ(w.childCommandEnabled(QStringLiteral("Voucher")), granted);
        EXPECT_EQ(w.bar()->tool(QLatin1String(kViewBand), QStringLiteral("Voucher"))->isEnabled(), granted);
    }
}

TEST_F(SubLedgerWindow, EnterOnAnEntryRowOpensItsVoucherOnce) {
    // The grid reports Enter on a body row as a double click as well.
    someVouchers();
    frmSubLdg& w = open(range("1001", "1001"));
    LedgerGrid& g = w.screenGrid();
    int shown = 0;
    SubLedgerVoucherOpener previous = InstallSubLedgerVoucherOpener([&](QPushButton*) { ++shown; });
    g.setCurrentRow(g.fixedRows() + 2);
    Q_EMIT g.rowChanged(g.currentRow());
    QTest::keyClick(&g, Qt::Key_Return);
    EXPECT_EQ(shown, 1);

    // Ctrl+Enter: one opposite-account ledger and no voucher.
    test::KeepingLauncher launcher;
    auto& opened = launcher.opened;
    OpenSubLedgerCount = 1;
    test::PressInNextModal("btnOK");
    QTest::keyClick(&g, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(shown, 1);
    opened.clear();
    InstallSubLedgerVoucherOpener(previous);
}

TEST_F(SubLedgerWindow, DrillDownRefusesAVoucherWithAnAccountTheUserMayNotUse) {
    someVouchers();
    // Voucher 3 as a set without voucher groups stores it: a blank word.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FGroup = '    ' WHERE FNum = 3").ok());
    frmSubLdg& w = open(range("1001", "1001"));
    int opened = 0;
    SubLedgerVoucherOpener previous = InstallSubLedgerVoucherOpener([&](QPushButton*) { ++opened; });
    const bool wasOn = admin::AcctRightsOn;
    admin::AcctRightsOn = true;
    // The user keeps his right on the cash account only.
    // No window of the program takes an account right away (the account
    // rights are granted with every new account): the row goes by hand.
    ASSERT_TRUE(db->exec("DELETE FROM GLAcctRight WHERE FAcctID <> '1001'").ok());
    ASSERT_TRUE(admin::HasAccountRight(QStringLiteral("1001")));
    LedgerGrid& g = w.screenGrid();
    auto select = [&](int number) {
        for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
            if (g.cellText(r, 3) == QString::number(number))
                g.setCurrentRow(r);
        Q_EMIT g.rowChanged(g.currentRow());
    };
    select(1);
    ui.clearRecords();
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Voucher")));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, u("在第1期 记字第1号凭证中有您无权使用的科目。"));
    select(3);
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Voucher")));
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.lastBox().prompt, u("在第2期 第3号凭证中有您无权使用的科目。"));
    EXPECT_EQ(opened, 0);
    admin::AcctRightsOn = wasOn;
    InstallSubLedgerVoucherOpener(previous);
}

// The voucher window's walk hands over only what the drill-down opens: a
// voucher with an entry on a forbidden account is refused with the same
// message, and the row and the voucher to open stay where they were.
TEST_F(SubLedgerWindow, VoucherWalkRefusesAVoucherTheDrillDownRefuses) {
    someVouchers();
    frmSubLdg& w = open(range("1001", "1001"));
    LedgerGrid& g = w.screenGrid();
    auto rowOf = [&](int number) {
        for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
            if (g.cellText(r, 3) == QString::number(number))
                return r;
        return -1;
    };
    const bool wasOn = admin::AcctRightsOn;
    admin::AcctRightsOn = true;
    // The bank sub-account gets its parent's rights, as the account editor
    // grants them; voucher 2 carries the expense account the user loses.
    ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLAcctRight (FID, FAcctID, FRight) SELECT FID, '100201', FRight "
                         "FROM GLAcctRight WHERE FAcctID = '1002'")
                    .ok());
    ASSERT_TRUE(admin::HasAccountRight(QStringLiteral("100201")));
    ASSERT_TRUE(db->exec("DELETE FROM GLAcctRight WHERE FAcctID = '6602'").ok());
    struct Step {
        int from;
        const char* step;
        QString answer;
        int num;  // the voucher to open afterwards
        int row;  // the voucher whose row is selected afterwards
    };
    const QString refused = QStringLiteral("Refused");
    for (const Step& s : {Step{1, "Next", refused, 1, 1}, Step{3, "Prev", refused, 3, 3},
                          Step{3, "First", QStringLiteral("OK"), 1, 1}, Step{1, "Last", QStringLiteral("OK"), 3, 3}}) {
        SCOPED_TRACE(std::string(s.step) + " from " + std::to_string(s.from));
        g.setCurrentRow(rowOf(s.from));
        voucher::VoucherToOpen.FNum = s.from;
        ui.clearRecords();
        w.voucherNavButton()->setProperty("Tag", QLatin1String(s.step));
        w.voucherNavButton()->click();
        EXPECT_EQ(w.voucherNavButton()->property("Tag").toString(), s.answer);
        EXPECT_EQ(voucher::VoucherToOpen.FNum, s.num);
        EXPECT_EQ(g.currentRow(), rowOf(s.row));
        if (s.answer == refused) {
            ASSERT_EQ(ui.boxes().size(), 1u);
            EXPECT_EQ(ui.lastBox().prompt, u("在第1期 记字第2号凭证中有您无权使用的科目。"));
        } else {
            EXPECT_TRUE(ui.boxes().empty());
        }
    }
    // Without account rights the walk reaches it.
    admin::AcctRightsOn = false;
    g.setCurrentRow(rowOf(1));
    EXPECT_EQ(w.navigate(QStringLiteral("Next")), QStringLiteral("OK"));
    EXPECT_EQ(voucher::VoucherToOpen.FNum, 2);
    admin::AcctRightsOn = wasOn;
}

// The filter dialog is shared by every ledger and made afresh when another
// ledger opens; a cancelled run leaves it edited.  A window filtered with
// condition rows and its own display options keeps showing, paging,
// refreshing and printing what it was filtered for.
TEST_F(SubLedgerWindow, AWindowKeepsItsConditionRowsAndOptionsWhenTheDialogChanges) {
    someVouchers();
    dlgSLFilter& d = SubLedgerLauncher::filter();
    d.applySnapshot(range("1001", "6602"));
    d.findChild<QCheckBox*>("optUnposted")->setChecked(true);
    d.findChild<QCheckBox*>("chkDisplayMoney")->setChecked(false);
    d.conditionRows()->setRow(0, 4, conditions::Equal, "2");  // 凭证号 等于 2
    windows.push_back(std::make_unique<frmSubLdg>(*db, *scratch));
    frmSubLdg& w = *windows.back();
    w.takeFilter();
    w.RefreshSubLedger(0);
    ASSERT_GE(w.pageCount(), 2);
    ASSERT_EQ(w.pages()[0].acctId, "1001");  // vouchers 1, 2 and 3 unfiltered
    const int pages = w.pageCount();
    LedgerGrid& g = w.screenGrid();
    // The voucher numbers of the page's entry rows, and whether an entry
    // row shows its balance.
    auto numbers = [&] {
        QStringList out;
        for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
            if (!g.cellText(r, 3).isEmpty())
                out << g.cellText(r, 3);
        return out;
    };
    auto entryBalanceShown = [&] {
        for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
            if (!g.cellText(r, 3).isEmpty())
                return !w.SubLedgerRowText(r, false).split(QChar::Null).value(20).isEmpty();
        return false;
    };
    auto printedOthers = [&] {
        return scratch->scalar("SELECT COUNT(*) FROM GLSubLdg WHERE FUID = ? AND FNum IS NOT NULL AND FNum <> 2",
                               {w.scratchKey()})
            ->toInt();
    };
    // On every page voucher 2 only, on 1001's page exactly it.
    auto expectFiltered = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(w.pageCount(), pages);
        const QStringList shown = numbers();
        EXPECT_EQ(shown.count(QStringLiteral("2")), shown.size()) << shown.join(',').toStdString();
        if (w.pageIndex() == 0) {
            EXPECT_EQ(shown, QStringList{"2"});
        }
        EXPECT_FALSE(entryBalanceShown());
        EXPECT_TRUE(g.textLineText(1).endsWith(u("（非正式）"))) << g.textLineText(1).toStdString();
    };
    expectFiltered("the first run");

    // Another ledger opens: the dialog is made afresh, without rows.
    SubLedgerLauncher::unloadFilter();
    ASSERT_TRUE(SubLedgerLauncher::filter().filter().condition.isEmpty());
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Next")));
    expectFiltered("the next page");
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Prev")));
    expectFiltered("the previous page");
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Refresh")));
    expectFiltered("a refresh");
    w.buildAllPages();
    EXPECT_EQ(printedOthers(), 0);

    // A cancelled run whose rows and options were edited changes nothing.
    test::PressInNextModal("btnCancel", [](QWidget* dialog) {
        static_cast<dlgSLFilter*>(dialog)->conditionRows()->setRow(0, 4, conditions::Equal, "1");
        dialog->findChild<QCheckBox*>("chkDisplayMoney")->setChecked(true);
    });
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Filter")));
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Next")));
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Prev")));
    expectFiltered("a cancelled filter and a page move");
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Refresh")));
    expectFiltered("a cancelled filter and a refresh");
    w.buildAllPages();
    EXPECT_EQ(printedOthers(), 0);
}

TEST_F(SubLedgerWindow, OppositeAccountLedgerOpensOnTheRowsSideAccount) {
    someVouchers();
    frmSubLdg& w = open(range("1001", "1001", 1, 2));
    test::KeepingLauncher launcher;
    auto& opened = launcher.opened;
    OpenSubLedgerCount = 1;
    LedgerGrid& g = w.screenGrid();
    // The opening row has no opposite account: nothing happens.
    g.setCurrentRow(g.fixedRows() + 1);
    Q_EMIT g.rowChanged(g.currentRow());
    EXPECT_FALSE(w.childCommandEnabled(QStringLiteral("OppAcSubLdg")));
    // Voucher 1's row: its opposite account 6001, the dialog confirmed.
    g.setCurrentRow(g.fixedRows() + 2);
    Q_EMIT g.rowChanged(g.currentRow());
    ASSERT_TRUE(w.childCommandEnabled(QStringLiteral("OppAcSubLdg")));
    test::PressInNextModal("btnOK");
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("OppAcSubLdg")));
    ASSERT_EQ(opened.size(), 1u);
    auto* second = static_cast<frmSubLdg*>(opened[0].get());
    EXPECT_EQ(second->snapshot().acctFrom, QStringLiteral("6001"));
    EXPECT_EQ(second->snapshot().startPeriod, 1);
    EXPECT_EQ(second->snapshot().endPeriod, 2);
    EXPECT_TRUE(second->snapshot().includeUnposted);
    ASSERT_EQ(second->pageCount(), 1);
    EXPECT_EQ(OpenSubLedgerCount, 2);
    // At the limit: the message, nothing opens.
    OpenSubLedgerCount = 4;
    ui.clearRecords();
    w.Bar_Click(QStringLiteral("OppAcSubLdg"));
    EXPECT_EQ(ui.lastBox().prompt, u("同时打开的明细账窗口最多只能有4个。"));
    EXPECT_EQ(opened.size(), 1u);
    OpenSubLedgerCount = 2;
    opened.clear();
}

TEST_F(SubLedgerWindow, ShellCommandsFollowThePrintRightAndLog) {
    someVouchers();
    frmSubLdg& w = open(range("1001", "1001"));
    // Preview by any case of the tool name.
    host.actions.clear();
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("printpre")));
    ASSERT_FALSE(host.actions.empty());
    EXPECT_EQ(host.actions.back().first, &w.printGrid());
    EXPECT_EQ(host.actions.back().second, PrintAction::Preview);
    EXPECT_EQ(w.pageModeBuilt(), -1);  // every page built for the print
    EXPECT_GT(w.printGrid().rows(), w.printGrid().fixedRows());
    // The screen still shows its page only.
    EXPECT_EQ(w.screenGrid().rows() - w.screenGrid().fixedRows(), w.pageLength());
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("PrintCurr")));
    EXPECT_EQ(host.actions.back().first, &w.screenGrid());
    EXPECT_EQ(host.actions.back().second, PrintAction::MenuPrint);
    EXPECT_EQ(logStates("F003010"), (std::vector<int>{1, 3, 1, 3}));

    // Page setup cancelled: log 2, neither grid changes.
    const int left = w.screenGrid().leftMargin(), printLeft = w.printGrid().leftMargin();
    // The book's title is its own: the box is greyed.
    bool titleEditable = true;
    common::PageSetupAnswer before = common::InstallPageSetupAnswer([&titleEditable](common::dlgPageSetup& d) {
        titleEditable = d.txtLdgName->isEnabled();
        d.txtLeftMargin->setValue(d.txtLeftMargin->value() + 1);
        d.btnCancel->click();
    });
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("PageSetup")));
    EXPECT_FALSE(titleEditable);
    EXPECT_EQ(logStates("F003007"), (std::vector<int>{1, 2}));
    EXPECT_EQ(w.screenGrid().leftMargin(), left);
    EXPECT_EQ(w.printGrid().leftMargin(), printLeft);
    // Confirmed in centimetres: the cover gets 1.1, 1.27 and 3 cm.
    common::InstallPageSetupAnswer([](common::dlgPageSetup& d) {
        d.optUnitCM->setChecked(true);
        d.btnOK->click();
    });
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("PageSetup")));
    EXPECT_EQ(w.coverGrid().leftMargin(), qRound(1.1 * common::kTwipsPerCm));
    EXPECT_EQ(w.coverGrid().rightMargin(), qRound(1.27 * common::kTwipsPerCm));
    EXPECT_EQ(w.coverGrid().topMargin(), qRound(3 * common::kTwipsPerCm));
    EXPECT_EQ(logStates("F003007"), (std::vector<int>{1, 2, 1, 3}));
    common::InstallPageSetupAnswer([](common::dlgPageSetup& d) {
        d.optUnitInch->setChecked(true);
        d.btnOK->click();
    });
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("PageSetup")));
    EXPECT_EQ(w.coverGrid().topMargin(), 3 * 1440);
    common::InstallPageSetupAnswer(before);
}

TEST_F(SubLedgerWindow, WithoutThePrintRightPrintAndExportToolsAreOff) {
    someVouchers();
    logOnAsClerk({{4, 2}});
    ASSERT_FALSE(admin::HasAccess(110, 4, 256, false));
    frmSubLdg& w = open(range("1001", "1001"));
    for (const char* t : {"Print", "PrintPre", "PrintSetup", "PrintCurr", "PrintPreviewCurr", "PrintCover",
                          "PrintPreviewCover", "Export", "ExportCur"})
        EXPECT_FALSE(w.toolEnabled(QString::fromLatin1(t))) << t;
    EXPECT_FALSE(w.bar()->isEnabled(QLatin1String(kFileBand), QStringLiteral("PrintCover")));
    host.actions.clear();
    EXPECT_FALSE(w.Bar_Click(QStringLiteral("PrintPre")));
    EXPECT_TRUE(host.actions.empty());
    EXPECT_TRUE(w.toolEnabled(QStringLiteral("Refresh")));
    // Page setup and the fonts need no print right here.
    for (const char* t : {"PageSetup", "TitleFont", "Font"}) {
        EXPECT_TRUE(w.toolEnabled(QString::fromLatin1(t))) << t;
        EXPECT_TRUE(w.bar()->isEnabled(QLatin1String(kViewBand), QString::fromLatin1(t))) << t;
    }
}

}  // namespace
}  // namespace qb::books
