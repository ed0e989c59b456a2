// The quantity-amount detail ledger's window and filter offscreen: the
// launcher, the page on screen with its title, unit and balance cells, the
// page tools, the voucher drill-down and walk with their right check,
// printing and export, and the filter dialog's checks.
#include "tests/books/qty_ledger_fixture.h"
#include "tests/books/book_window_helpers.h"

#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "basedata/condition_rows.h"
#include "books/quantity/dlgQSLFilter.h"
#include "books/quantity/frmQtySubLdg.h"
#include "books/quantity/quantity_commands.h"
#include "books/subledger/frmSubLdg.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/note_print_setup.h"
#include "common/export/export_protocol.h"
#include "db/oplog.h"
#include "db/scratch_db.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_page_source.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "platform/note_print/note_layout.h"
#include "voucher/print/note_setup.h"
#include "voucher/store/voucher_record.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

using test::u;

class QtySubLedgerWindow : public test::QtyLedgerFixture {
protected:
    void SetUp() override {
        QtyLedgerFixture::SetUp();
        m_previousHost = InstallLedgerPrintHost(&host);
    }
    void TearDown() override {
        window.reset();
        QtySubLedgerLauncher::unloadFilter();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        InstallLedgerPrintHost(m_previousHost);
        QtyLedgerFixture::TearDown();
    }
    // Receipts and issues of 1403 in periods 1 and 2, one voucher of
    // period 2 also touching 2241.
    void someVouchers() {
        qtyVoucher(1, 1, {{"1403", 50, 0, 10, 5, u("购入")}, {"1001", 0, 50, 0, 0, u("购入")}});
        qtyVoucher(1, 2, {{"1405", 30, 0, 3, 10, u("入库"), "01"}, {"1001", 0, 30}});
        qtyVoucher(2, 5, {{"6602", 20, 0}, {"1403", 0, 20, 4, 5, u("领用")}});
        qtyVoucher(2, 6, {{"1403", 10, 0, 2, 5, u("调入")}, {"2241", 0, 10, 1, 10}});
        postThrough(2);
    }
    dlgQSLFilter& dialog() { return QtySubLedgerLauncher::filter(); }
    // The window over one account (blank: every account), as a drill-down
    // presets it.
    frmQtySubLdg& open(const QString& account, int start, int end) {
        dlgQSLFilter& d = dialog();
        d.preset({start, end, account, false, 0, QStringLiteral("*")});
        window = std::make_unique<frmQtySubLdg>(*db, *scratch, &d);
        window->BuildQtySubLedger();
        return *window;
    }
    std::vector<int> logStates(const char* id) { return test::LogStates(*db, id); }
    int rowOf(const QString& exp) {
        LedgerGrid& g = window->screenGrid();
        for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
            if (g.cellText(r, 6) == exp)
                return r;
        return -1;
    }

    std::unique_ptr<frmQtySubLdg> window;
    test::RecordingPrintHost host;

private:
    LedgerPrintHost* m_previousHost = nullptr;
};

TEST_F(QtySubLedgerWindow, LauncherNeedsTheRightLogsAndKeepsOneWindow) {
    ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
    test::LoggingLauncher launcher;  // the frame's runner: right, log, create, filter
    std::vector<QWidget*>& opened = launcher.opened;
    RegisterQuantityLedgerCommands();
    someVouchers();

    test::PressInNextModal("btnCancel");
    EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWQtySubLdg")));
    EXPECT_EQ(logStates("F003026"), (std::vector<int>{1, 2}));
    EXPECT_FALSE(QtySubLedgerLauncher::filterLoaded());
    EXPECT_TRUE(opened.empty());

    test::PressInNextModal("btnOK");
    OpenQtySubLedger();
    ASSERT_EQ(opened.size(), 1u);
    auto* w = static_cast<frmQtySubLdg*>(opened[0]);
    EXPECT_GT(w->pageCount(), 0);
    EXPECT_EQ(logStates("F003026"), (std::vector<int>{1, 2, 1, 3}));
    // Open already: brought forward, no dialog and no second window.
    OpenQtySubLedger();
    EXPECT_EQ(opened.size(), 1u);
    delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(QtySubLedgerLauncher::filterLoaded());
}

TEST_F(QtySubLedgerWindow, PageTitleUnitBalancesAndPageTools) {
    someVouchers();
    frmQtySubLdg& w = open(QString(), 1, 2);
    ASSERT_EQ(w.pageCount(), 3);  // 1403, 1405, 2241
    EXPECT_EQ(w.pageTitle(), u("(1403)1403"));
    EXPECT_EQ(w.unitText(), u("计量单位：吨"));
    EXPECT_EQ(ui.statusText(), u("查询完毕，共8条记录"));
    EXPECT_FALSE(w.childCommandEnabled(QStringLiteral("Prev")));
    EXPECT_TRUE(w.childCommandEnabled(QStringLiteral("Next")));
    LedgerGrid& g = w.screenGrid();
    // The receipt: quantity, price, amount and its running balance.
    const int r = rowOf(u("购入"));
    ASSERT_GT(r, 0);
    EXPECT_EQ(g.displayText(r, 10), QStringLiteral("10.00"));
    EXPECT_EQ(g.displayText(r, 11), QStringLiteral("5.00"));
    EXPECT_EQ(g.displayText(r, 14), QStringLiteral("50.00"));
    EXPECT_EQ(g.cellText(r, 20), u("借"));
    EXPECT_EQ(g.displayText(r, 23), QStringLiteral("50.00"));
    EXPECT_EQ(g.cellText(r, 5), u("记-1"));
    EXPECT_EQ(g.cellText(r, 8), u("人民币"));
    // A base-currency entry leaves the base-currency price empty.
    EXPECT_EQ(g.displayText(r, 12), QString());

    // Without every-row balances the entries lose theirs, totals keep them.
    dialog().findChild<QCheckBox*>("chkDisplayMoney")->setChecked(false);
    w.BuildQtySubLedger();
    EXPECT_EQ(g.cellText(rowOf(u("购入")), 23), QString());
    const int total = g.rows();
    EXPECT_EQ(g.cellText(total, 6), u(kQtyYearTotalText));
    EXPECT_EQ(g.displayText(total, 21), QStringLiteral("8.00"));
    EXPECT_EQ(g.displayText(total, 23), QStringLiteral("40.00"));

    // The next pages: the credit account, its unit; the last page's tools.
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Last")));
    EXPECT_EQ(w.pageTitle(), u("(2241)2241"));
    EXPECT_EQ(w.unitText(), u("计量单位：件"));
    EXPECT_FALSE(w.childCommandEnabled(QStringLiteral("Next")));
    EXPECT_TRUE(w.childCommandEnabled(QStringLiteral("First")));

    // A run without pages: empty grid, no title, no page tools.
    dialog().preset({1, 2, QStringLiteral("9999"), false, 0, QStringLiteral("*")});
    w.BuildQtySubLedger();
    EXPECT_EQ(w.pageCount(), 0);
    EXPECT_EQ(g.rows(), g.fixedRows());
    EXPECT_EQ(w.pageTitle(), QString());
    EXPECT_EQ(ui.statusText(), u("查询完毕，共0条记录"));
    for (const char* t : {"First", "Prev", "Next", "Last", "Voucher"})
        EXPECT_FALSE(w.childCommandEnabled(QString::fromLatin1(t))) << t;
}

// A filter run edited and cancelled leaves the dialog edited; 刷新 builds
// the conditions last taken, as the window's refresh button does.
TEST_F(QtySubLedgerWindow, RefreshBuildsTheConditionsLastTaken) {
    someVouchers();
    frmQtySubLdg& w = open(QString(), 1, 2);
    ASSERT_EQ(w.pageCount(), 3);
    test::PressInNextModal("btnCancel", [](QWidget* d) {
        for (const char* box : {"txtAcct0", "txtAcct1"})
            d->findChild<QLineEdit*>(box)->setText("1405");
    });
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Filter")));
    EXPECT_EQ(dialog().filter().acctFrom, QStringLiteral("1405"));  // left edited
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Refresh")));
    EXPECT_EQ(w.pageCount(), 3);
    EXPECT_TRUE(w.runFilter().acctFrom.isEmpty());
    w.hiddenButton(QStringLiteral("btnRefresh"))->click();
    EXPECT_EQ(w.pageCount(), 3);
}

// 余额方向按正负 (FAutoBalDC): a debit account gone into credit states its
// balance as 贷 with positive amount and quantity, as the quantity general
// ledger and the other books do; without it 借 with negative figures.
TEST_F(QtySubLedgerWindow, BalanceSidesFollowTheSignWhenTheSetAsksForIt) {
    someVouchers();
    qtyVoucher(2, 7, {{"6602", 100, 0}, {"1403", 0, 100, 20, 5, u("超领")}});  // 1403: -12 t, -60.00
    post(2);
    for (bool bySign : {true, false}) {
        SCOPED_TRACE(bySign ? "by sign" : "by direction");
        setPref("FAutoBalDC", bySign);
        frmQtySubLdg& w = open(QStringLiteral("1403"), 1, 2);
        LedgerGrid& g = w.screenGrid();
        const int r = rowOf(u("超领"));
        ASSERT_GT(r, 0);
        const int total = g.rows();
        ASSERT_EQ(g.cellText(total, 6), u(kQtyYearTotalText));
        for (int row : {r, total}) {
            EXPECT_EQ(g.cellText(row, 20), bySign ? u("贷") : u("借")) << row;
            EXPECT_EQ(g.displayText(row, 21), bySign ? QStringLiteral("12.00") : QStringLiteral("-12.00")) << row;
            EXPECT_EQ(g.displayText(row, 22), QStringLiteral("5.00")) << row;
            EXPECT_EQ(g.displayText(row, 23), bySign ? QStringLiteral("60.00") : QStringLiteral("-60.00")) << row;
        }
        // The receipt before it keeps its debit balance either way.
        EXPECT_EQ(g.cellText(rowOf(u("购入")), 20), u("借"));
    }
}

// A drill-down from the quantity general ledger narrows the window to one
// item the dialog does not show.  A 过滤 the user cancels keeps it; one he
// confirms takes what the dialog shows, so the item no longer narrows every
// later choice without a word.
TEST_F(QtySubLedgerWindow, ADrillDownsItemNarrowsUntilTheFilterIsConfirmed) {
    someVouchers();
    dlgQSLFilter& d = dialog();
    d.preset({1, 2, QStringLiteral("1405"), true, 1, QStringLiteral("01")});
    window = std::make_unique<frmQtySubLdg>(*db, *scratch, &d);
    window->BuildQtySubLedger();
    ASSERT_EQ(window->runFilter().presetCls, 1);
    EXPECT_EQ(window->runFilter().presetObj, QStringLiteral("01"));

    test::PressInNextModal("btnCancel");
    EXPECT_TRUE(window->Bar_Click(QStringLiteral("Filter")));
    EXPECT_EQ(window->runFilter().presetCls, 1) << "a cancelled filter keeps the drill-down's item";

    test::PressInNextModal("btnOK");
    EXPECT_TRUE(window->Bar_Click(QStringLiteral("Filter")));
    EXPECT_EQ(window->runFilter().presetCls, 0);
    EXPECT_EQ(dialog().filter().presetCls, 0);
}

TEST_F(QtySubLedgerWindow, ItemPageShowsTheItemsUnit) {
    someVouchers();
    dlgQSLFilter& d = dialog();
    d.preset({1, 1, QStringLiteral("1405"), true, 0, QStringLiteral("*")});
    window = std::make_unique<frmQtySubLdg>(*db, *scratch, &d);
    window->BuildQtySubLedger();
    ASSERT_EQ(window->pageCount(), 1);
    EXPECT_EQ(window->pageTitle(), u("(140501)库存商品 - (客户)客户01"));
    EXPECT_EQ(window->unitText(), u("计量单位：盒"));
}

TEST_F(QtySubLedgerWindow, VoucherDrillDownAndWalkCheckTheAccountRights) {
    someVouchers();
    frmQtySubLdg& w = open(QStringLiteral("1403"), 1, 2);
    LedgerGrid& g = w.screenGrid();
    int opened = 0;
    QPushButton* nav = nullptr;
    SubLedgerVoucherOpener previous = InstallSubLedgerVoucherOpener([&](QPushButton* b) {
        nav = b;
        ++opened;
    });
    // An opening row opens nothing.
    g.setCurrentRow(g.fixedRows() + 1);
    EXPECT_FALSE(w.Bar_Click(QStringLiteral("Voucher")));
    g.setCurrentRow(rowOf(u("购入")));
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Voucher")));
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(nav, w.voucherNavButton());

    const bool wasOn = admin::AcctRightsOn;
    admin::AcctRightsOn = true;
    // The user keeps his rights on every account but 2241.
    // No window of the program takes an account right away (the account
    // rights are granted with every new account): the row goes by hand.
    ASSERT_TRUE(db->exec("DELETE FROM GLAcctRight WHERE FAcctID = '2241'").ok());
    ui.clearRecords();
    g.setCurrentRow(rowOf(u("调入")));
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Voucher")));
    EXPECT_EQ(ui.lastBox().prompt, u("在第2期 记字第6号凭证中有您无权使用的科目。"));
    EXPECT_EQ(opened, 1);

    // The walk: from 领用 the next voucher is the forbidden one: refused,
    // the row stays.
    const int issue = rowOf(u("领用"));
    g.setCurrentRow(issue);
    ui.clearRecords();
    nav->setProperty("Tag", QStringLiteral("Next"));
    nav->click();
    EXPECT_NE(nav->property("Tag").toString(), QStringLiteral("OK"));
    EXPECT_EQ(ui.lastBox().prompt, u("在第2期 记字第6号凭证中有您无权使用的科目。"));
    EXPECT_EQ(g.currentRow(), issue);
    admin::AcctRightsOn = wasOn;
    // From the last entry row: EOF; from the first backwards: BOF.
    g.setCurrentRow(rowOf(u("调入")));
    EXPECT_EQ(w.navigate(QStringLiteral("Next")), QStringLiteral("EOF"));
    EXPECT_EQ(w.navigate(QStringLiteral("First")), QStringLiteral("OK"));
    EXPECT_EQ(voucher::VoucherToOpen.FNum, 1);
    EXPECT_EQ(w.navigate(QStringLiteral("Prev")), QStringLiteral("BOF"));
    InstallSubLedgerVoucherOpener(previous);
}

TEST_F(QtySubLedgerWindow, PrintingEveryPageAndExport) {
    someVouchers();
    frmQtySubLdg& w = open(QString(), 1, 2);
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("PrintPre")));
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("PrintPre")));
    ASSERT_EQ(host.titles.size(), 2u);
    EXPECT_EQ(host.titles[0], host.titles[1]);
    LedgerGrid& p = w.printGrid();
    EXPECT_EQ(p.rows(), p.fixedRows() + 8 + 4 + 6);  // every line of the three pages
    // Each ledger page starts a sheet.
    EXPECT_EQ(p.pageBreakRows().size(), 2u);

    // A start period after the current one: the suffix once, however often.
    dialog().setStartPeriod(3);
    dialog().setEndPeriod(3);
    w.BuildQtySubLedger();
    host.titles.clear();
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("PrintPre")));
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("PrintPre")));
    ASSERT_EQ(host.titles.size(), 2u);
    EXPECT_EQ(host.titles[1], u("数量金额明细账(未结账)"));

    // The current page's export: 明细科目, then the visible columns.
    dialog().setStartPeriod(1);
    dialog().setEndPeriod(2);
    w.BuildQtySubLedger();
    QStringList captions;
    int rows = -1;
    w.exportRun = [&](common::ExpData& e, const QString&) {
        for (int c = 1; c <= e.ColumnCount(); ++c)
            captions << e.ColumnCaption(c);
        rows = e.RowCount();
        common::ColData data(e.ColumnCount());
        e.LoadData(2, data);
        EXPECT_EQ(std::get<QString>(data.value(1)), u("(1403)1403"));
        EXPECT_EQ(std::get<QString>(data.value(4)), u("购入"));
        return Result<int>(1);
    };
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("ExportCur")));
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions[0], u("明细科目"));
    EXPECT_EQ(captions[1], u("日期"));
    EXPECT_EQ(captions.size(), 21);
    EXPECT_EQ(rows, 8);
    captions.clear();
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Export")));
    EXPECT_EQ(captions.value(0), u("科目"));
    EXPECT_EQ(rows, 18);
    EXPECT_EQ(logStates("F003053"), (std::vector<int>{1, 3, 1, 3}));
}

// The carry line 结转下年 states the balance it carries into the next year,
// on paper as on the screen, also when the entry lines show none.
TEST_F(QtySubLedgerWindow, TheCarryLinePrintsTheBalanceItCarries) {
    someVouchers();
    qtyVoucher(12, 1, {{"6602", 10, 0}, {"1403", 0, 10, 2, 5, u("年末领用")}});  // not posted
    dialog().findChild<QCheckBox*>(QStringLiteral("chkDisplayMoney"))->setChecked(false);
    dialog().findChild<QCheckBox*>(QStringLiteral("optUnposted"))->setChecked(true);
    frmQtySubLdg& w = open(QStringLiteral("1403"), 1, 12);
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("PrintPre")));
    // By hand: 10 吨 received at 5.00, 4 issued, 2 received, 2 issued in
    // December: 6 吨, 30.00.
    const auto carry = [](LedgerGrid& g) {
        for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
            if (g.cellText(r, 6) == u(kQtyCarryText))
                return QStringList{g.cellText(r, 20), g.cellText(r, 21), g.cellText(r, 23)};
        return QStringList();
    };
    const QStringList expected{u("借"), QStringLiteral("6"), QStringLiteral("30.0000")};
    EXPECT_EQ(carry(w.screenGrid()), expected);
    EXPECT_EQ(carry(w.printGrid()), expected);
    // An entry line shows no balance, on the screen and on paper.
    const int issue = rowOf(u("领用"));
    ASSERT_GT(issue, 0);
    EXPECT_EQ(w.screenGrid().cellText(issue, 23), QString());
}

// The pre-printed form "006": a record per ledger page, every field
// answered, totals on a record's last sheet only, carry lines between
// the sheets of a page.
TEST_F(QtySubLedgerWindow, PrePrintedFormsPrintEachPageAsARecord) {
    someVouchers();
    frmQtySubLdg& w = open(QString(), 1, 2);
    w.BarBandOpen(QStringLiteral("mnuFile"));
    EXPECT_TRUE(w.bar()->isVisible(QStringLiteral("mnuFile"), QStringLiteral("UseNotePrint")));
    EXPECT_FALSE(w.toolEnabled(QStringLiteral("UseNotePrint")));  // no layout yet

    ASSERT_NO_FATAL_FAILURE(registerForm(QStringLiteral("006"), "6", {"ACCTNAME", "YEAR", "TOTALBALAMT"},
                                         {"VCHMONTH", "VCHDAY", "VCHNO", "VCHEXP", "DEBITNUM", "DEBITAMT",
                                          "CREDITNUM", "CREDITAMT", "BALNUM", "BALAMT"},
                                         4));
    w.BarBandOpen(QStringLiteral("mnuFile"));
    ASSERT_TRUE(w.toolEnabled(QStringLiteral("UseNotePrint")));
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("UseNotePrint")));
    EXPECT_TRUE(common::PrepareNotePrint(*db, QStringLiteral("006"), false));

    host.titles.clear();
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("PrintPre")));
    EXPECT_TRUE(host.titles.empty());  // not the grid's print
    ASSERT_GE(host.sheets.size(), 4u);
    QStringList all;
    for (const QStringList& sheet : host.sheets)
        all << sheet;
    for (const char* field : {"ACCTNAME", "YEAR", "VCHMONTH", "VCHNO", "VCHEXP", "DEBITAMT", "BALAMT"})
        EXPECT_FALSE(all.contains(QString::fromLatin1(field))) << field;
    EXPECT_TRUE(all.contains(u("购入")));
    EXPECT_TRUE(all.contains(u("记-1")));

    // Each sheet's head names its own page; the first page's eight lines
    // fill sheets of three lines between the carry lines.
    const QString first = u("(") + w.page(0).acct, last = u("(") + w.page(w.pageCount() - 1).acct;
    auto names = [](const QStringList& sheet, const QString& start) {
        return std::any_of(sheet.begin(), sheet.end(), [&](const QString& t) { return t.startsWith(start); });
    };
    EXPECT_TRUE(names(host.sheets.front(), first));
    EXPECT_TRUE(names(host.sheets.back(), last));
    EXPECT_FALSE(names(host.sheets.back(), first));
    EXPECT_TRUE(host.sheets[0].contains(u("过次页")));
    EXPECT_TRUE(host.sheets[1].contains(u("承前页")));
    // The total prints on the last sheet of a page only.
    EXPECT_FALSE(host.sheets[0].contains(QStringLiteral("TOTALBALAMT")));
    EXPECT_TRUE(host.sheets.back().contains(QStringLiteral("TOTALBALAMT")));

    // Switched off, the grid prints again.
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("UseNotePrint")));
    EXPECT_FALSE(common::PrepareNotePrint(*db, QStringLiteral("006"), false));
    host.sheets.clear();
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("PrintPre")));
    EXPECT_EQ(host.titles.size(), 1u);
    EXPECT_TRUE(host.sheets.empty());
}

TEST_F(QtySubLedgerWindow, FilterChecksItsConditionsAndPeriods) {
    someVouchers();
    dlgQSLFilter& d = dialog();
    auto* ok = d.findChild<QPushButton*>("btnOK");
    conditions::ConditionRows* rows = d.conditionRows();
    // 数量 大于 abc: the number message on the conditions tab.
    rows->setRow(0, 10, conditions::Greater, QStringLiteral("abc"));
    ui.clearRecords();
    d.setTag(QString());
    ok->click();
    EXPECT_EQ(ui.lastBox().prompt, u("请输入一个数值。"));
    EXPECT_EQ(d.currentTab(), 1);
    EXPECT_NE(d.tag(), QStringLiteral("OK"));
    // 为空值 needs no value.
    rows->setRow(0, 10, conditions::IsNull, QString());
    ok->click();
    EXPECT_EQ(d.tag(), QStringLiteral("OK"));

    // An end after the current period (2): refused with its own title.
    rows->clearAll();
    d.setTag(QString());
    d.findChild<IntegerBox*>("txtEndPeriod")->setText(QStringLiteral("3"));
    ui.clearRecords();
    ok->click();
    EXPECT_EQ(ui.lastBox().prompt, u("查询的最大期间超过了当前期间。"));
    EXPECT_EQ(ui.lastBox().title, u("范围越界"));
    EXPECT_NE(d.tag(), QStringLiteral("OK"));
    // An end before the start: the two change places.
    d.findChild<IntegerBox*>("txtStartPeriod")->setText(QStringLiteral("2"));
    d.findChild<IntegerBox*>("txtEndPeriod")->setText(QStringLiteral("1"));
    ok->click();
    EXPECT_EQ(d.tag(), QStringLiteral("OK"));
    EXPECT_EQ(d.startPeriod(), 1);
    EXPECT_EQ(d.endPeriod(), 2);

    // Two rows joined by 或: the ledger keeps its own account range.
    rows->setRow(0, 5, conditions::Equal, u("购入"));
    rows->setRow(1, 5, conditions::Equal, u("入库"), true);
    QtySubLedgerFilter f = d.filter();
    f.acctFrom = f.acctTo = QStringLiteral("1403");
    ASSERT_FALSE(buildQty(f).failed);
    EXPECT_EQ(navRows(), (std::vector<QString>{"1403/0/* 0 4"}));
    const auto t = qtyTexts();
    EXPECT_EQ(std::count(t.begin(), t.end(), u("入库")), 0);
    EXPECT_EQ(std::count(t.begin(), t.end(), u("购入")), 1);
}

}  // namespace
}  // namespace qb::books
