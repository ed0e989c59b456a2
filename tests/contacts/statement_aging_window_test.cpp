// The statement and aging windows offscreen: the statement's rows, item
// moves, the voucher behind a line and the voucher window's walk, printing
// every statement, the closing date of an earlier year; the aging window's
// print right and its filter dialog; the navigator's contact commands.
#include "tests/contacts/contacts_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/access_manager.h"
#include "admin/admin_globals.h"
#include "admin/account_set.h"
#include "admin/create_account_set.h"
#include "admin/period_definition.h"
#include "admin/frmOperationLog.h"
#include "admin/manager_db.h"
#include "admin/rights.h"
#include "admin/users_groups.h"
#include "books/subledger/frmSubLdg.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "db/oplog.h"
#include "contacts/contacts_module.h"
#include "contacts/openitems/contact_filters.h"
#include "contacts/openitems/dlgAgingFilter.h"
#include "contacts/openitems/dlgTTFilter.h"
#include "contacts/openitems/frmAging.h"
#include "contacts/openitems/frmTransStmt.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "voucher/store/voucher_record.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::contacts {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

struct RecordingHost : LedgerPrintHost {
    std::vector<std::pair<const LedgerGrid*, int>> actions;
    bool pageSetup(LedgerGrid&) override { return true; }
    bool print(LedgerGrid& grid, int action) override {
        actions.emplace_back(&grid, action);
        return true;
    }
    void preview(LedgerGrid& grid) override { actions.emplace_back(&grid, PrintAction::Preview); }
};

class StatementWindow : public test::ContactsFixture {
protected:
    void SetUp() override {
        ContactsFixture::SetUp();
        receivableCustomers();
        previousHost = InstallLedgerPrintHost(&host);
    }
    void TearDown() override {
        window.reset();
        StatementLauncher::unloadFilter();
        AgingLauncher::unloadFilter();
        InstallLedgerPrintHost(previousHost);
        ContactsFixture::TearDown();
    }
    void someLines() {
        voucher(1, 1, 1, {L("1122", 100, 0, "A", "001").quantity(4).summary(u("开票"))});
        voucher(1, 2, 2, {L("1122", 0, 30, "A", "001").summary(u("收款"))});
        voucher(1, 3, 3, {L("1122", 50, 0, "B", "001").summary(u("开票"))});
        voucher(1, 4, 4, {L("1122", 70, 0, "C", "002").summary(u("开票"))});
        post(1);
    }
    frmTransStmt& open() {
        dlgTTFilter& d = StatementLauncher::filter();
        d.txtDate->setDate(QDate(2024, 1, 31));
        window = std::make_unique<frmTransStmt>(*db, *temp);
        window->BuildContactStatement();
        return *window;
    }
    RecordingHost host;
    LedgerPrintHost* previousHost = nullptr;
    std::unique_ptr<frmTransStmt> window;
};

TEST_F(StatementWindow, RowsOfTheShownItem) {
    someLines();
    opening("1122", "001", "A", QDate(2023, 12, 31), 1, 0, 0, 20, u("    (余额)"));
    frmTransStmt& w = open();
    ASSERT_EQ(w.items().size(), 2u);
    EXPECT_EQ(w.itemIndex(), 0);
    LedgerGrid& g = w.screenGrid();
    // The opening row, A twice, its subtotal, B, its subtotal, the total.
    ASSERT_EQ(g.rows(), 1 + 7);
    EXPECT_EQ(w.rowCells(0, 1), (QStringList{"", "2024/01/01", u("记-1"), u("开票"), "100.0000", "0.0000", "120.0000",
                                             "30", "4", "25"}));
    EXPECT_EQ(w.rowCells(0, 0)[2], "");  // no voucher behind an opening row
    EXPECT_EQ(g.displayText(6, 5), "50.00");
    QColor back;
    g.rowCells(5, &back);  // the subtotal of A
    EXPECT_EQ(back, QColor(0xFF, 0xFF, 0xC0));
    EXPECT_EQ(g.cellText(5, 7), "90.0000");
    EXPECT_EQ(g.cellText(5, 8), "");  // no age on a sum row
    EXPECT_TRUE(w.accountLabel()->text().startsWith(u("会计科目：(1122-001)")));
    EXPECT_EQ(g.textLineText(4), u("对方单位：(001) 华光|"));
    EXPECT_TRUE(g.textLineText(3).contains(u("|截止日期：2024/01/31|")));

    // The frame's page moves carry the statement's names.
    const common::PageMoveTexts moves = w.pageMoveTexts();
    EXPECT_EQ(moves.captions[0], u("第一科目(&S)"));
    EXPECT_EQ(moves.captions[3], u("最末科目(&L)"));
    EXPECT_EQ(moves.tips[1], u("上一科目"));
    EXPECT_EQ(moves.status[2], u("显示下一个科目的往来对账单"));
    EXPECT_EQ(moves.status[3], u("显示最后一个目的往来对账单"));
    // Moves: to the second item, then the last item with rows beeps.
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Next")));
    EXPECT_EQ(w.itemIndex(), 1);
    ui.clearRecords();
    EXPECT_FALSE(w.MoveStatementItem(QStringLiteral("Next")));
    EXPECT_EQ(ui.beeps(), 1);
    EXPECT_EQ(w.itemIndex(), 1);
}

TEST_F(StatementWindow, VoucherOfALineAndTheVoucherWindowsWalk) {
    someLines();
    opening("1122", "001", "B", QDate(2024, 1, 3), 1, 5, 0, 5, u("期初"));
    frmTransStmt& w = open();
    std::vector<int> opened;
    auto previous = books::InstallSubLedgerVoucherOpener([&opened](QPushButton*) {
        EXPECT_EQ(voucher::VoucherToOpen.mode, voucher::VoucherMode::View);
        opened.push_back(voucher::VoucherToOpen.FNum);
    });
    LedgerGrid& g = w.screenGrid();
    // A total row and an opening row open nothing; a voucher line its voucher.
    g.setCurrentRow(g.rows());
    w.openVoucher();
    EXPECT_TRUE(opened.empty());
    g.setCurrentRow(2);
    w.openVoucher();
    EXPECT_EQ(opened, std::vector<int>{1});
    books::InstallSubLedgerVoucherOpener(previous);

    // Rows: A1, A2, 小计, B opening, B3, 小计, 合计.  The walk passes over
    // the opening and sum rows.
    QPushButton* nav = w.voucherNavButton();
    auto walk = [nav](const char* tag) {
        nav->setProperty("Tag", QString::fromLatin1(tag));
        nav->click();
        return nav->property("Tag").toString();
    };
    EXPECT_EQ(walk("Last"), "OK");
    EXPECT_EQ(voucher::VoucherToOpen.FNum, 3);
    EXPECT_EQ(walk("Next"), "EOF");
    EXPECT_EQ(walk("Prev"), "OK");
    EXPECT_EQ(voucher::VoucherToOpen.FNum, 2);
    EXPECT_EQ(g.currentRow(), 3);
    EXPECT_EQ(walk("Prev"), "OK");
    EXPECT_EQ(walk("Prev"), "BOF");
}

// With account rights on, the walk refuses a voucher the user may not
// open, as opening it from the line does: the message, and the row stays.
TEST_F(StatementWindow, TheWalkRefusesAVoucherWithAForbiddenAccount) {
    someLines();
    frmTransStmt& w = open();
    LedgerGrid& g = w.screenGrid();
    const bool wasOn = admin::AcctRightsOn;
    admin::AcctRightsOn = true;
    // Every voucher carries a cash line; the user loses the cash account.
    ASSERT_TRUE(db->exec("DELETE FROM GLAcctRight WHERE FAcctID = '1001'").ok());
    g.setCurrentRow(2);
    voucher::VoucherToOpen.FNum = 1;
    ui.clearRecords();
    QPushButton* nav = w.voucherNavButton();
    nav->setProperty("Tag", QStringLiteral("Next"));
    nav->click();
    EXPECT_EQ(nav->property("Tag").toString(), QStringLiteral("Refused"));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, u("在第1期 记字第2号凭证中有您无权使用的科目。"));
    EXPECT_EQ(g.currentRow(), 2);
    EXPECT_EQ(voucher::VoucherToOpen.FNum, 1);
    admin::AcctRightsOn = wasOn;
}

// A look-up that fails (not one that finds nothing) says so: the item moves
// with their message, keeping the item shown; the voucher of a line with
// its own, opening nothing, whether the statement row or the voucher could
// not be read.
TEST_F(StatementWindow, AFailedLookUpSaysSo) {
    someLines();
    frmTransStmt& w = open();
    ASSERT_EQ(w.items().size(), 2u);
    ui.clearRecords();
    temp->injectFailure(SQLITE_IOERR);  // the next item's first row
    EXPECT_FALSE(w.MoveStatementItem(QStringLiteral("Next")));
    EXPECT_EQ(ui.prompts(), QStringList{u("查找记录发生错误，请退出后重试。")});
    EXPECT_EQ(w.itemIndex(), 0);
    // The next item's first row is found, but its rows cannot be counted:
    // no empty statement is shown for it.
    const int shownRows = w.screenGrid().rows();
    const QString shownLabel = w.accountLabel()->text();
    ASSERT_GT(shownRows, w.screenGrid().fixedRows());
    ui.clearRecords();
    temp->injectFailure(SQLITE_IOERR, 2);
    EXPECT_FALSE(w.MoveStatementItem(QStringLiteral("Next")));
    EXPECT_EQ(ui.prompts(), QStringList{u("查找记录发生错误，请退出后重试。")});
    EXPECT_EQ(w.itemIndex(), 0);
    EXPECT_EQ(w.screenGrid().rows(), shownRows);
    EXPECT_EQ(w.accountLabel()->text(), shownLabel);
    // Once the failure has passed the move goes through.
    ui.clearRecords();
    EXPECT_TRUE(w.MoveStatementItem(QStringLiteral("Next")));
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_EQ(w.itemIndex(), 1);
    ASSERT_TRUE(w.MoveStatementItem(QStringLiteral("First")));

    std::vector<int> opened;
    auto previous = books::InstallSubLedgerVoucherOpener(
        [&opened](QPushButton*) { opened.push_back(voucher::VoucherToOpen.FNum); });
    LedgerGrid& g = w.screenGrid();
    g.setCurrentRow(2);  // the line of voucher 1
    const QString failed = u("在试图打开指定凭证时发生了错误，请退出后重试或寻求技术支持。");
    // The statement row cannot be read.
    ui.clearRecords();
    temp->injectFailure(SQLITE_IOERR);
    w.openVoucher();
    EXPECT_EQ(ui.prompts(), QStringList{failed});
    EXPECT_TRUE(opened.empty());
    // The voucher cannot be looked up: its table is not there for a moment
    // (the rights are read from other tables first, so no injected step
    // would reach the look-up itself).
    ASSERT_TRUE(db->exec("ALTER TABLE GLVch RENAME TO GLVchAway").ok());
    ui.clearRecords();
    w.openVoucher();
    EXPECT_EQ(ui.prompts(), QStringList{failed});
    EXPECT_TRUE(opened.empty());
    ASSERT_TRUE(db->exec("ALTER TABLE GLVchAway RENAME TO GLVch").ok());
    // Once the failure has passed the same line opens its voucher.
    ui.clearRecords();
    w.openVoucher();
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_EQ(opened, std::vector<int>{1});
    books::InstallSubLedgerVoucherOpener(previous);
}

TEST_F(StatementWindow, PrintAllAsksWhereToStartAndLaysOutOneStatementPerSheet) {
    someLines();
    frmTransStmt& w = open();
    ui.answer(common::MsgResult::No);
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Print")));
    EXPECT_EQ(ui.lastBox().prompt, u(kPrintAllQuestion));
    ASSERT_EQ(host.actions.size(), 1u);
    EXPECT_EQ(host.actions[0].first, &w.printGrid());
    EXPECT_EQ(w.printedItems(), (std::vector<int>{0, 1}));
    // Each statement starts a sheet of its own (a sheet may be two bands wide).
    LedgerPrintLayout layout(w.printGrid());
    QStringList contacts;
    for (int p = 0; p < layout.pageCount(); ++p) {
        const QString line = layout.page(p).lineTexts(4).join("");
        const QString who = line.contains(u("华光")) ? u("华光") : line.contains(u("东方")) ? u("东方") : line;
        if (!who.isEmpty() && (contacts.isEmpty() || contacts.back() != who))
            contacts << who;
    }
    EXPECT_EQ(contacts, (QStringList{u("华光"), u("东方")}));
    EXPECT_EQ(w.itemIndex(), 1);  // the window shows the last statement printed
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'F004015' AND FStatement = 3"), 1);

    // Yes while the second is shown: that one alone.
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Print")));
    EXPECT_EQ(w.printedItems(), std::vector<int>{1});
    // 打印预览 shows the statement on screen.
    w.MoveStatementItem(QStringLiteral("First"));
    ui.clearRecords();
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("PrintPre")));
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(w.printedItems(), std::vector<int>{0});
}

TEST_F(StatementWindow, AnEmptyStatementShowsTheHeadingOnly) {
    frmTransStmt& w = open();
    EXPECT_TRUE(w.items().empty());
    EXPECT_EQ(w.screenGrid().rows(), 1);
    EXPECT_TRUE(w.accountLabel()->text().isEmpty());
    EXPECT_FALSE(w.toolEnabled(QStringLiteral("Next")));
    EXPECT_FALSE(w.MoveStatementItem(QStringLiteral("Next")));
}

TEST_F(StatementWindow, AClosingDateOfAnEarlierYearOpensThatYearsSet) {
    // The company's set of 2023, made the way the program makes sets and
    // registered as the same company (the number it shares with 2024).
    const QString older = path("older.AIS");
    admin::NewAccountSetPlan plan = test::TestSetPlan(-1);
    plan.startYear = 2023;
    ASSERT_TRUE(test::CreateSetAsManager(older, plan)) << ui.prompts().join("|").toStdString();
    const std::int64_t company = db::GetPrefOfDatabase(*db, 63).toInt();
    QString reg;
    ASSERT_TRUE(admin::GetManagerDbLocation(reg));
    execOn(reg, "UPDATE SysAisMngr SET FAisNo = ? WHERE FFullPath = ?", {company, older});
    execOn(older, "UPDATE GLPref SET FAisNo = ?", {company});
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager")));

    dlgTTFilter& d = StatementLauncher::filter();
    d.txtDate->setDate(QDate(2025, 6, 30));
    ui.clearRecords();
    d.dateLeft();
    EXPECT_EQ(ui.prompts(), QStringList{u(kLaterYearText)});
    EXPECT_EQ(admin::CurrentAccountSetPath(), file);

    d.documentWindowsOpen = [] { return true; };
    d.txtDate->setDate(QDate(2023, 12, 31));
    ui.clearRecords();
    d.dateLeft();
    EXPECT_EQ(ui.prompts(), QStringList{u(kWindowsOpenForYearText)});
    EXPECT_EQ(admin::CurrentAccountSetPath(), file);

    d.documentWindowsOpen = [] { return false; };
    d.dateLeft();
    EXPECT_EQ(admin::CurrentAccountSetPath(), older);
    d.dateLeft();  // leaving the box again keeps the year to go back to
    StatementLauncher::unloadFilter();
    EXPECT_EQ(admin::CurrentAccountSetPath(), file);
    db = db::CurrentDb();
}

TEST_F(StatementWindow, TheYearOfAClosingDateIsTheFiscalYearItFallsIn) {
    // A company whose years run from 1 April: the set of 2024 (1 April 2024
    // to 31 March 2025) and the set of 2023 before it, both made the way
    // the program makes sets and registered under one company number.
    auto make = [&](const QString& file, int year) {
        admin::NewAccountSetPlan plan = test::TestSetPlan(-1);
        plan.startYear = year;
        plan.beginMonth = 4;
        return test::CreateSetAsManager(file, plan);
    };
    const QString newer = path("april2024.AIS");
    const QString older = path("april2023.AIS");
    ASSERT_TRUE(make(newer, 2024)) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(make(older, 2023)) << ui.prompts().join("|").toStdString();
    QString reg;
    ASSERT_TRUE(admin::GetManagerDbLocation(reg));
    for (const QString& f : {newer, older}) {
        execOn(reg, "UPDATE SysAisMngr SET FAisNo = 4711 WHERE FFullPath = ?", {f});
        execOn(f, "UPDATE GLPref SET FAisNo = 4711");
    }
    ASSERT_TRUE(logOnAndOpen(newer, QStringLiteral("Manager")));
    dlgTTFilter& d = StatementLauncher::filter();
    d.documentWindowsOpen = [] { return false; };

    struct Case {
        QDate date;
        QString prompt;  // empty: none
        QString openAfter;
    };
    const Case cases[] = {
        {QDate(2025, 2, 28), QString(), newer},          // period 11 of 2024
        {QDate(2025, 4, 1), u(kLaterYearText), newer},   // the first day of 2025
        {QDate(2024, 3, 31), QString(), older},          // the last day of 2023
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        d.txtDate->setDate(c.date);
        ui.clearRecords();
        d.dateLeft();
        EXPECT_EQ(ui.prompts(), c.prompt.isEmpty() ? QStringList() : QStringList{c.prompt});
        EXPECT_EQ(admin::CurrentAccountSetPath(), c.openAfter);
    }
    StatementLauncher::unloadFilter();
    EXPECT_EQ(admin::CurrentAccountSetPath(), newer);
    db = db::CurrentDb();
}

TEST_F(StatementWindow, WithPeriodsOfItsOwnAnEarlierPeriodIsOfTheOpenYear) {
    // Periods defined by the user: the months of 1 April 2024 to 31 March
    // 2025, the set started in period 11 (February 2025).
    admin::NewAccountSetPlan plan = test::TestSetPlan(-1);
    plan.startYear = 2024;
    plan.startPeriod = 11;
    plan.periodMode = 1;
    const QString file2 = path("ownperiods.AIS");
    ASSERT_TRUE(test::CreateSetAsManager(file2, plan,
                                         admin::ToPeriodDefs(admin::NaturalMonthPeriods(QDate(2024, 4, 1)), 2024)))
        << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(logOnAndOpen(file2, QStringLiteral("Manager")));
    ASSERT_EQ(db::GetPrefOfDatabase(*db::CurrentDb(), 6).toInt(), 11);
    dlgTTFilter& d = StatementLauncher::filter();
    d.documentWindowsOpen = [] { return false; };

    struct Case {
        QDate date;
        QString prompt;  // empty: none
    };
    const Case cases[] = {
        {QDate(2025, 2, 28), QString()},  // the current period
        {QDate(2025, 1, 31), QString()},  // period 10: this year, not a later one
        {QDate(2024, 4, 1), QString()},   // period 1
        {QDate(2024, 3, 31), u("找不到2023年的账套，请与系统管理员联系。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        d.txtDate->setDate(c.date);
        ui.clearRecords();
        d.dateLeft();
        EXPECT_EQ(ui.prompts().join("|").toStdString(), c.prompt.toStdString());
        EXPECT_EQ(admin::CurrentAccountSetPath(), file2);
    }
    StatementLauncher::unloadFilter();
    db = db::CurrentDb();
}

TEST_F(StatementWindow, AgingPrintNeedsItsRightAndTheFilterChecksTheGroups) {
    someLines();
    dlgAgingFilter& d = AgingLauncher::filter();
    // The titles follow the days typed.
    d.txtAgingDays[1]->clear();
    QTest::keyClicks(d.txtAgingDays[1], QStringLiteral("45"));
    EXPECT_EQ(d.txtAgingTitle[1]->text(), u("31至45天"));
    d.txtAgingDays[2]->clear();
    QTest::keyClicks(d.txtAgingDays[2], QStringLiteral("..."));
    EXPECT_EQ(d.txtAgingTitle[2]->text(), u("46天以上"));
    EXPECT_TRUE(d.txtAgingDays[3]->text().isEmpty());
    ui.clearRecords();
    d.ok();
    EXPECT_EQ(ui.prompts(), QStringList{u("请输入会计科目。")});
    QTest::keyClicks(d.txtAcct, QStringLiteral("1122"));
    d.ok();
    EXPECT_EQ(d.tag(), "OK");

    ASSERT_TRUE(test::AddClerk(*db));
    ASSERT_TRUE(test::SaveUserAccess(*db, QStringLiteral("clerk"), {{113, 1, 2}}));
    for (const bool granted : {false, true}) {
        if (granted) {
            ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager")));
            db = db::CurrentDb();
            ASSERT_TRUE(test::SaveUserAccess(*db, QStringLiteral("clerk"), {{113, 1, 256}}));
        }
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk")));
        db = db::CurrentDb();
        AgingLauncher::unloadFilter();
        AgingLauncher::filter().txtAcct->setText(QStringLiteral("1122"));  // the window unloads it when it goes
        frmAging w(*db, *temp);
        ASSERT_TRUE(w.build());
        EXPECT_EQ(w.screenGrid().cols(), 15);  // the four groups the dialog starts with
        EXPECT_EQ(w.toolEnabled(QStringLiteral("Print")), granted);
        EXPECT_EQ(w.toolEnabled(QStringLiteral("Export")), granted);
        EXPECT_EQ(w.bar()->caption(QLatin1String(books::kFileBand), QStringLiteral("Export")), u("引出..."));
    }
}

// 刷新 rebuilds the aging from the filter last confirmed: days typed into
// the filter and then cancelled (which no check has seen) are not used.
TEST_F(StatementWindow, AgingRefreshKeepsTheFilterLastConfirmed) {
    someLines();
    dlgAgingFilter& d = AgingLauncher::filter();
    d.txtAcct->setText(QStringLiteral("1122"));
    frmAging w(*db, *temp);
    ASSERT_TRUE(w.build());
    const QString heading = w.report().heading();
    const QString label = w.accountLabel()->text();
    const int cols = w.screenGrid().cols();
    ASSERT_TRUE(heading.contains(u("1至30天"))) << heading.toStdString();

    // 过滤: the first group made 1 to 60 days, another account, then 取消.
    QTimer::singleShot(0, [&d] {
        d.txtAgingDays[0]->clear();
        QTest::keyClicks(d.txtAgingDays[0], QStringLiteral("60"));
        d.txtAcct->setText(QStringLiteral("9999"));
        d.reject();
    });
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Filter")));
    ASSERT_EQ(d.txtAgingTitle[0]->text(), u("1至60天"));  // what the dialog holds now
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Refresh")));
    EXPECT_EQ(w.report().heading(), heading);
    EXPECT_EQ(w.report().filter().acct, QStringLiteral("1122"));
    EXPECT_EQ(w.accountLabel()->text(), label);
    EXPECT_EQ(w.screenGrid().cols(), cols);
    EXPECT_FALSE(w.report().heading().contains(u("61至30天")));
}

// The statement's 刷新 likewise: a closing date typed into the filter and
// then cancelled is not used.
TEST_F(StatementWindow, StatementRefreshKeepsTheFilterLastConfirmed) {
    someLines();
    frmTransStmt& w = open();
    ASSERT_EQ(w.items().size(), 2u);
    const std::int64_t lines = w.lastBuild().lines;
    dlgTTFilter& d = StatementLauncher::filter();
    QTimer::singleShot(0, [&d] {
        d.txtDate->setDate(QDate(2024, 1, 1));
        d.reject();
    });
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Filter")));
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Refresh")));
    EXPECT_EQ(w.closingDate(), QDate(2024, 1, 31));
    EXPECT_EQ(w.items().size(), 2u);
    EXPECT_EQ(w.lastBuild().lines, lines);
}

// The navigator's roads into the two windows, through a runner that does
// what the frame's does (right, an open window by name, log 1, make, filter,
// log 3 or 2): each asks its own right, Cancel opens nothing and unloads the
// dialog, OK opens the window built, a second command brings it forward.
TEST_F(StatementWindow, TheNavigatorOpensBothWindowsThroughTheirFilters) {
    someLines();
    std::vector<std::unique_ptr<QWidget>> opened;
    auto previous = common::InstallWindowLauncher([&opened](const common::LaunchPlan& plan) {
        if (plan.accessMask && !admin::HasAccess(plan.objectType, plan.object, plan.accessMask, true))
            return common::LaunchOutcome::Refused;
        for (const auto& w : opened)
            if (w->objectName() == plan.windowName)
                return common::LaunchOutcome::BroughtToFront;
        db::WriteLog(db::CurrentDb(), plan.functionId, 1);
        QWidget* w = plan.create();
        if (!w) {
            db::WriteLog(db::CurrentDb(), plan.functionId, 4);
            return common::LaunchOutcome::Failed;
        }
        if (plan.filter && !plan.filter(w)) {
            delete w;
            db::WriteLog(db::CurrentDb(), plan.functionId, 2);
            return common::LaunchOutcome::Cancelled;
        }
        opened.emplace_back(w);
        w->show();
        db::WriteLog(db::CurrentDb(), plan.functionId, 3);
        return common::LaunchOutcome::Opened;
    });
    RegisterContactsCommands();
    QStringList names;
    for (const common::NavigatorCommand& c : common::CommandsOfGroup(QStringLiteral("STM")))
        names << c.name;
    // The contract commands follow (合同输入 only with a contract document).
    EXPECT_EQ(names, (QStringList{"mnuWTSListTrans", "mnuWTSStmt", "mnuWTSAging", "MnuMCTDefine", "mnuMCTInit",
                                  "MnuMCTLook", "MnuMCTRpt"}));

    // Answers the modal filter with Cancel, or fills it and presses OK.
    auto answerAging = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            auto* d = qobject_cast<dlgAgingFilter*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            if (!ok)
                return d->btnCancel->click();
            d->txtAcct->setText(QStringLiteral("1122"));
            d->btnOK->click();
        });
    };
    auto answerStatement = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            auto* d = qobject_cast<dlgTTFilter*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            if (!ok)
                return d->btnCancel->click();
            d->txtDate->setDate(QDate(2024, 1, 31));
            d->btnOK->click();
        });
    };
    auto logs = [this](const char* id, int state) {
        return count(QStringLiteral("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = ? AND FStatement = ?"),
                     {QString::fromLatin1(id), state});
    };
    const QString stm = QStringLiteral("STM");

    answerAging(false);
    ASSERT_TRUE(common::RunGroupCommand(stm, QStringLiteral("mnuWTSAging")));
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(AgingLauncher::filterLoaded());
    EXPECT_EQ(logs("F004006", 2), 1);
    answerAging(true);
    ASSERT_TRUE(common::RunGroupCommand(stm, QStringLiteral("mnuWTSAging")));
    ASSERT_EQ(opened.size(), 1u);
    auto* aging = qobject_cast<frmAging*>(opened.back().get());
    ASSERT_TRUE(aging);
    EXPECT_EQ(AgingLauncher::window(), aging);
    EXPECT_EQ(aging->report().bodyRows(), 2);  // 001 and 002
    EXPECT_EQ(logs("F004006", 3), 1);
    // Open: it comes forward, no dialog and no log.
    ASSERT_TRUE(common::RunGroupCommand(stm, QStringLiteral("mnuWTSAging")));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(logs("F004006", 1), 2);

    answerStatement(false);
    ASSERT_TRUE(common::RunGroupCommand(stm, QStringLiteral("mnuWTSStmt")));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(StatementLauncher::filterLoaded());
    EXPECT_EQ(logs("F004011", 2), 1);
    answerStatement(true);
    ASSERT_TRUE(common::RunGroupCommand(stm, QStringLiteral("mnuWTSStmt")));
    ASSERT_EQ(opened.size(), 2u);
    auto* statement = qobject_cast<frmTransStmt*>(opened.back().get());
    ASSERT_TRUE(statement);
    EXPECT_EQ(statement->items().size(), 2u);  // built when it first shows
    EXPECT_EQ(logs("F004011", 3), 1);
    // Closing the windows unloads their dialogs.
    opened.clear();
    EXPECT_FALSE(AgingLauncher::filterLoaded());
    EXPECT_FALSE(StatementLauncher::filterLoaded());
    EXPECT_EQ(AgingLauncher::window(), nullptr);

    // A clerk without either right: both refused, nothing logged.
    ASSERT_TRUE(test::AddClerk(*db));
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk")));
    db = db::CurrentDb();
    ui.clearRecords();
    const int before = count("SELECT COUNT(*) FROM GLLog");
    ASSERT_TRUE(common::RunGroupCommand(stm, QStringLiteral("mnuWTSAging")));
    ASSERT_TRUE(common::RunGroupCommand(stm, QStringLiteral("mnuWTSStmt")));
    EXPECT_EQ(ui.prompts().size(), 2);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog"), before);

    for (const QString& n : names)
        common::UnregisterNavigatorCommand(n);
    common::UnregisterNavigatorCommand(QStringLiteral("mnuMCTAddNew"));
    common::InstallWindowLauncher(previous);
}

// The log viewer names what the contact windows logged.
TEST_F(StatementWindow, TheLogViewerNamesTheStatementsLogIds) {
    someLines();
    ASSERT_TRUE(open().Bar_Click(QStringLiteral("PrintPre")));
    window.reset();
    admin::frmShowLog viewer(*db);
    QStringList names;
    for (int r = viewer.ledger().fixedRows() + 1; r <= viewer.ledger().rows(); ++r)
        names << viewer.ledger().cellText(r, 3) + QLatin1Char('/') + viewer.ledger().cellText(r, 4);
    EXPECT_TRUE(names.contains(u("打印往来对账单/操作成功"))) << names.join(' ').toStdString();
}

}  // namespace
}  // namespace qb::contacts
