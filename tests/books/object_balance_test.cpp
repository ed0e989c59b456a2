// The item balance sheet: its rows over posted balances and unposted
// vouchers, its filter dialog's lists and checks, and the window with its
// launcher, on account sets made by the program.
#include "tests/books/ledger_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/account_set.h"
#include "admin/manager_db.h"
#include "books/items/dlgObjBalFLT.h"
#include "books/items/frmObjItemBalRpt.h"
#include "books/items/object_balance_book.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "db/schema/template.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "voucher/store/voucher_store.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

using test::u;
using test::yuan;

// Fixture for the item balance sheet. Tests book customer entries with customerVoucher, post the
// period where posted figures are needed, then query an ItemBalanceBook with settings taken from
// base() and altered per case. The dialog tests need no vouchers and work on the set's accounts
// and currencies alone.
class ItemBalance : public test::LedgerFixture {
protected:
    void SetUp() override {
        // The base fixture has to run first: the statements below go through db, and so does the
        // calendar.
        LedgerFixture::SetUp();
        // 1122 carries customers (class 1); items 01 > 0101, and 02.
        ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDetail, FLevel) VALUES "
                             "(1, '01', ?, 1, 1), (1, '0101', ?, 1, 2), (1, '02', ?, 1, 1)",
                             {u("华东"), u("上海"), u("华北")})
                        .ok());
        // Built from the set db points at now. A test that later points db at another set does not
        // get a new calendar with it.
        calendar = std::make_unique<db::AccountSetCalendar>(*db);
    }
    // OR IGNORE leaves a USD row that is already there untouched, so the call does not fail on a
    // set that has one. With the operator '*' and rate 7, USD 10 stands for 70 in base currency,
    // the figures the foreign-currency vouchers use.
    void addUsd() {
        ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) "
                             "VALUES ('USD', ?, '*', 7, 7)",
                             {u("美元")})
                        .ok());
    }
    // A customer entry (account 1122) against 6001, in base currency or,
    // with a rate, in USD of `fcy`.
    void customerVoucher(int period, int number, const QString& customer, double debit, double credit,
                         double rate = 0, double fcy = 0) {
        // The voucher is dated the 15th of the month numbered like the period, so period has to be
        // a valid month number, and number has to differ between the vouchers of a period.
        voucher::VoucherHeader h = header(QStringLiteral("记"), number);
        h.FPeriod = period;
        h.FDate = QDate(2024, period, 15);
        // Debit and credit are base-currency amounts even when a rate is given. The helper does
        // not compute them from fcy, so the caller passes figures that agree: 70 for USD 10 at
        // rate 7.
        auto e = entry("1122", yuan(debit), yuan(credit));
        e.FCustID = customer;
        e.FClsID = 1;
        e.FObjID = customer;
        // A rate of 0, the default, leaves the entry in base currency, and fcy is then ignored.
        if (rate > 0) {
            e.FCyID = "USD";
            e.FExchRate = rate;
            e.FFcyAmt = yuan(fcy);
        }
        // The 6001 line takes the two amounts swapped, so the voucher balances: a customer credit
        // of 5 is matched by a 6001 debit of 5.
        auto other = entry("6001", yuan(credit), yuan(debit));
        std::vector<voucher::VoucherEntry> es = {e, other};
        // A failed ASSERT here returns from this helper but not from the calling test, which runs
        // on with the failure recorded.
        ASSERT_EQ(save(voucher::VoucherMode::New, h, es), 0) << ui.prompts().join("|").toStdString();
        // Drops what saving recorded, so a test's later look at the prompts does not meet messages
        // from its own preparation.
        ui.clearRecords();
    }
    // Posted figures of class 1 in RMB. Level 9 lies above the items' levels 1 and 2 and so
    // excludes none of them. Tests that need unposted vouchers, another currency mode or a zero
    // filter set that on the returned copy.
    ItemBalanceSettings base(int p0, int p1) const {
        ItemBalanceSettings s;
        s.firstPeriod = p0;
        s.lastPeriod = p1;
        s.itemLevel = 9;
        s.cls = 1;
        s.cyCode = QStringLiteral("RMB");
        s.cyName = u("人民币");
        return s;
    }
    // One "period:item:currency" text per record, in the book's order, so a single comparison
    // checks which lines exist and how they are sorted. Total lines are not included.
    QStringList lines(const ItemBalanceBook& b) {
        QStringList out;
        for (int i = 0; i < b.recordCount(); ++i)
            out << QStringLiteral("%1:%2:%3").arg(b.row(i).period).arg(b.row(i).obj, b.row(i).cyName);
        return out;
    }
    std::unique_ptr<db::AccountSetCalendar> calendar;
};

// --- Rows -------------------------------------------------------------------

TEST_F(ItemBalance, ItemConditionsLevelAndAccountPrefix) {
    // Each item gets its own amount, 10 and 20 in debit and 5 in credit. They are posted because
    // base() leaves unposted vouchers out.
    customerVoucher(1, 1, "01", 10, 0);
    customerVoucher(1, 2, "0101", 20, 0);
    customerVoucher(1, 3, "02", 0, 5);
    post(1);
    ItemBalanceBook book;
    // The items are listed in the order expected from the book. The range 01 to 02 includes 0101
    // because codes compare as text, and a condition that matches nothing still ends in Done, with
    // an empty list.
    struct Case {
        const char* start;
        const char* end;
        int level;
        const char* account;
        QStringList items;
    } cases[] = {
        {"01", "", 9, "", {"01", "0101"}},           // a start alone is a prefix
        {"01", "02", 9, "", {"01", "0101", "02"}},    // a range
        {"", "01", 9, "", {"01", "0101", "02"}},      // an end alone is ignored
        {"", "", 1, "", {"01", "02"}},                // items above the level stay out
        {"", "", 9, "11", {"01", "0101", "02"}},      // an account prefix
        {"", "", 9, "1001", {}},
        {"0'1", "", 9, "", {}},                       // a quote is a character, not SQL
    };
    // One book serves all the cases, so this also checks that a query replaces the rows of the one
    // before.
    for (const Case& c : cases) {
        ItemBalanceSettings s = base(1, 1);
        s.startItem = QString::fromUtf8(c.start);
        s.endItem = QString::fromUtf8(c.end);
        s.itemLevel = c.level;
        s.account = QString::fromUtf8(c.account);
        ASSERT_EQ(book.query(*db, *calendar, s), ItemBalanceOutcome::Done) << c.start;
        QStringList got;
        for (int i = 0; i < book.recordCount(); ++i)
            got << book.row(i).obj;
        EXPECT_EQ(got, c.items) << c.start << "-" << c.end << " level " << c.level << " acct " << c.account;
    }
    // Sides by sign: 02's credit balance of 5 is a credit whatever 1122's side.
    ItemBalanceSettings s = base(1, 1);
    // As a prefix, 02 matches one item, so body row 1 is that item and row 2 the total. bodyCells
    // counts from 1, while row() and total() count from 0.
    s.startItem = "02";
    ASSERT_EQ(book.query(*db, *calendar, s), ItemBalanceOutcome::Done);
    const QStringList cells = book.bodyCells(1);
    // Cells 0 to 3 are period, code, name and currency. Cells 4 to 11 are debit and credit pairs:
    // opening, movement, year to date, closing. The credit of 5 therefore stands in cells 7, 9 and
    // 11.
    EXPECT_EQ(cells.mid(0, 4), (QStringList{"1", "02", u("华北"), QString()}));
    EXPECT_EQ(cells.mid(4), (QStringList{"0", "0", "0", "5", "0", "5", "0", "5"}));
    ASSERT_EQ(book.totalCount(), 1);
    EXPECT_EQ(book.bodyCells(2).mid(2, 2), (QStringList{u("   合    计  "), u("   人民币(原币)")}));
    EXPECT_EQ(book.periodLabel(), u("会计期间：2024年1月初始数据"));
    EXPECT_FALSE(book.showPeriodColumn());
}

TEST_F(ItemBalance, ForeignCurrencyShowsOwnAndBaseLinesWithOneTotalEach) {
    addUsd();
    // The foreign currency is set on the account before the USD entries are saved to it.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = 'USD' WHERE FAcctID = '1122'").ok());
    // Both amounts follow the rate: 10 × 7 = 70 and 20 × 7 = 140.
    customerVoucher(1, 1, "01", 70, 0, 7, 10);
    customerVoucher(1, 2, "02", 140, 0, 7, 20);
    post(1);
    ItemBalanceSettings s = base(1, 1);
    s.mode = BookCyMode::Foreign;
    s.cyCode = "USD";
    s.cyName = u("美元");
    ItemBalanceBook book;
    ASSERT_EQ(book.query(*db, *calendar, s), ItemBalanceOutcome::Done);
    EXPECT_EQ(lines(book), (QStringList{u("1:01:美元(原币)"), u("1:01:美元(折合本位币)"), u("1:02:美元(原币)"),
                                        u("1:02:美元(折合本位币)")}));
    EXPECT_EQ(book.bodyCells(1).mid(0, 5), (QStringList{"1", "01", u("华东"), u("美元(原币)"), "0"}));
    // Cell 10 is the closing debit, the same figure as amounts[6] after the four leading cells: 10
    // on the USD line, 70 on its base-currency line below.
    EXPECT_EQ(book.bodyCells(1)[10], "10");
    // The second line of an item leaves period, code and name empty.
    EXPECT_EQ(book.bodyCells(2).mid(0, 4), (QStringList{QString(), QString(), QString(), u("美元(折合本位币)")}));
    EXPECT_EQ(book.bodyCells(2)[10], "70");
    EXPECT_EQ(book.bodyCells(3)[1], "02");
    ASSERT_EQ(book.totalCount(), 2);
    // The totals are sorted before the comparison, so the test does not depend on which of the two
    // comes first. They are 10 + 20 = 30 in USD and 70 + 140 = 210 in base currency.
    QStringList totals;
    for (int i = 0; i < book.totalCount(); ++i)
        totals << book.total(i).cyName + QLatin1Char('=') + AmountText(book.total(i).amounts[6]);
    totals.sort();
    EXPECT_EQ(totals, (QStringList{u("美元(原币)=30"), u("美元(折合本位币)=210")}));
    EXPECT_EQ(book.currencyLabel(), u("币别：美元"));

    // Base currency: no equivalents of foreign balances.
    ASSERT_EQ(book.query(*db, *calendar, base(1, 1)), ItemBalanceOutcome::Done);
    EXPECT_EQ(book.recordCount(), 0);
    // Composite mode takes no currency code and gives one line per item instead of the foreign
    // mode's two.
    s.mode = BookCyMode::Composite;
    s.cyCode.clear();
    ASSERT_EQ(book.query(*db, *calendar, s), ItemBalanceOutcome::Done);
    EXPECT_EQ(lines(book), (QStringList{u("1:01:综合本位币"), u("1:02:综合本位币")}));
    EXPECT_EQ(book.bodyCells(1)[3], QString());  // no currency column in mode 2
}

TEST_F(ItemBalance, UnpostedVouchersAddToTheBalanceAndDeletedOnesNothing) {
    customerVoucher(1, 1, "01", 100, 0);
    post(1);
    customerVoucher(1, 2, "01", 0, 30);
    customerVoucher(1, 3, "01", 0, 1000);  // voided below: its rows stay, marked deleted
    customerVoucher(1, 4, "01", 0, 7);
    // Number 3 is voided while still unposted. The two rows counted next are its 1122 and 6001
    // lines, which shows that the query must skip them by their mark.
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, QStringLiteral("记"), 3, true, false, true, false));
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 3 AND FDeleted = 1"), 2);
    // A null deletion mark is not deleted.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDeleted = NULL WHERE FNum = 4").ok());

    ItemBalanceSettings s = base(1, 1);
    ItemBalanceBook book;
    ASSERT_EQ(book.query(*db, *calendar, s), ItemBalanceOutcome::Done);
    ASSERT_EQ(book.recordCount(), 1);
    EXPECT_EQ(book.bodyCells(1).mid(4, 4), (QStringList{"0", "0", "100", "0"}));  // posted only

    // The unposted credit becomes 30 + 7 = 37. The voided 1,000 stays out, and the 7 counts
    // although its deletion mark is null.
    s.includeUnposted = true;
    ASSERT_EQ(book.query(*db, *calendar, s), ItemBalanceOutcome::Done);
    ASSERT_EQ(book.recordCount(), 1);
    // Opening 0; period debit 100, credit 37; ytd the same; the closing
    // balance nets the unposted credit 37 against the posted debit 100.
    EXPECT_EQ(book.bodyCells(1).mid(4), (QStringList{"0", "0", "100", "37", "100", "37", "63", "0"}));
    ASSERT_EQ(book.totalCount(), 1);
    EXPECT_EQ(book.total(0).amounts[6], yuan(63));
    EXPECT_EQ(book.total(0).amounts[7], yuan(0));

    // The zero filters run on the sums.
    s.hideZeroMovement = true;
    // With both filters on, item 01 stays, since it has movement and a closing balance of 63.
    s.hideZeroBalance = true;
    ASSERT_EQ(book.query(*db, *calendar, s), ItemBalanceOutcome::Done);
    EXPECT_EQ(book.recordCount(), 1);
    s.includeUnposted = false;
    // Item 02 has no entries here, and an empty result brings no total line either.
    s.startItem = "02";
    ASSERT_EQ(book.query(*db, *calendar, s), ItemBalanceOutcome::Done);
    EXPECT_EQ(book.recordCount(), 0);
    EXPECT_EQ(book.totalCount(), 0);
}

// An unposted line is netted with the item's posted balance on its own
// account: a posted debit 100 settled by an unposted credit 100 closes at
// zero and goes with "余额为零不显示"; balances on two accounts keep their
// own sides.
TEST_F(ItemBalance, UnpostedLinesNetWithThePostedBalanceOfTheirAccount) {
    // A second account carrying class 1, so that one customer can hold balances on two accounts.
    account("2203", "C", false, false, 1);
    customerVoucher(1, 1, "01", 100, 0);
    customerVoucher(1, 2, "02", 40, 0);
    voucher(1, 3, {{"6602", 25, 0, u("预收")}, {"2203", 0, 25, u("预收"), "02"}});
    post(1);
    // Left unposted, this settles the posted 100 of item 01 on the same account.
    customerVoucher(1, 4, "01", 0, 100);
    ItemBalanceSettings s = base(1, 1);
    s.includeUnposted = true;
    ItemBalanceBook book;
    ASSERT_EQ(book.query(*db, *calendar, s), ItemBalanceOutcome::Done);
    ASSERT_EQ(lines(book), (QStringList{u("1:01:人民币(原币)"), u("1:02:人民币(原币)")}));
    EXPECT_EQ(book.bodyCells(1).mid(4), (QStringList{"0", "0", "100", "100", "100", "100", "0", "0"}));
    // 02 owes 40 on 1122 and has 25 in advance on 2203: both sides stay.
    EXPECT_EQ(book.bodyCells(2).mid(10), (QStringList{"40", "25"}));
    ASSERT_EQ(book.totalCount(), 1);
    // The total adds each side by itself, 40 and 25. It does not net them to 15.
    EXPECT_EQ(book.total(0).amounts[6], yuan(40));
    EXPECT_EQ(book.total(0).amounts[7], yuan(25));

    // Item 01 now drops out despite its movement of 100 on both sides, because this filter looks
    // at the balance. Item 02 stays with 40 and 25.
    s.hideZeroBalance = true;
    ASSERT_EQ(book.query(*db, *calendar, s), ItemBalanceOutcome::Done);
    EXPECT_EQ(lines(book), (QStringList{u("1:02:人民币(原币)")}));
}

// --- Filter -----------------------------------------------------------------

TEST_F(ItemBalance, FilterCurrencyListFollowsTheAccount) {
    addUsd();
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = 'USD' WHERE FAcctID = '1122'").ok());
    dlgObjBalFLT d(*db);
    // Reads the list afresh at each call, as name/number. The number tells the kinds of choice
    // apart: 0 base currency, 1 a foreign currency, 2 composite, 3 all currencies.
    auto entries = [&] {
        QStringList out;
        for (int i = 0; i < d.currencyList()->count(); ++i)
            out << common::ComboItemName(d.currencyList(), i) + QLatin1Char('/') +
                       QString::number(common::GetComboItemData(d.currencyList(), i));
        return out;
    };
    EXPECT_EQ(entries(), (QStringList{u("人民币/0"), u("美元/1"), u("(综合本位币)/2"), u("(所有币别)/3")}));
    d.accountBox()->setText("1122");
    EXPECT_EQ(entries(), (QStringList{u("美元/1"), u("(综合本位币)/2")}));
    EXPECT_EQ(d.classList()->count(), 1);
    // 112 is a prefix of 1122, which the book would accept as a condition, but the dialog's lists
    // need an account with exactly this code. With no class to choose, settings() reports class 0.
    d.accountBox()->setText("112");  // no such account
    EXPECT_EQ(d.currencyList()->count(), 0);
    EXPECT_EQ(d.classList()->count(), 0);
    EXPECT_EQ(d.settings().cls, 0);
    d.accountBox()->setText("6001");  // no foreign currency, no class
    EXPECT_EQ(entries(), (QStringList{u("人民币/0")}));
    EXPECT_EQ(d.classList()->count(), 0);
    d.accountBox()->clear();
    EXPECT_EQ(d.currencyList()->count(), 4);
}

// Checks that the dialog takes the base currency from the open set and does not assume the code
// RMB.
TEST_F(ItemBalance, FilterInASetWhoseBaseCurrencyIsNotRmb) {
    // A second set, made and opened the program's way, in CNY.
    admin::NewAccountSetPlan plan = test::TestSetPlan(-1);
    plan.baseCyID = "CNY";
    const QString other = path("cny.AIS");
    ASSERT_TRUE(test::CreateSetAsManager(other, plan)) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(logOnAndOpen(other, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    // Opening the other set changes the current database, so the fixture's pointer has to follow
    // before accounts are added through it.
    db = db::CurrentDb();
    ASSERT_EQ(common::CurrentSession.baseCurrency, "CNY");
    addUsd();
    addAccount("1122", u("应收账款"), 1);
    addAccount("112201", u("美元户"), 1);
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = 'USD' WHERE FAcctID = '112201'").ok());
    dlgObjBalFLT d(*db);
    // The parent has no foreign currency of its own, so it offers CNY alone even though its child
    // 112201 is kept in USD.
    d.accountBox()->setText("1122");
    ASSERT_EQ(d.currencyList()->count(), 1);
    EXPECT_EQ(common::ComboItemCode(d.currencyList()), "CNY");
    EXPECT_EQ(common::GetComboItemData(d.currencyList()), 0);
    d.accountBox()->setText("112201");
    ASSERT_EQ(d.currencyList()->count(), 2);
    EXPECT_EQ(common::ComboItemCode(d.currencyList(), 0), "USD");
    EXPECT_EQ(common::GetComboItemData(d.currencyList(), 0), 1);
    EXPECT_EQ(common::ComboItemName(d.currencyList(), 1), u("(综合本位币)"));
    EXPECT_EQ(common::GetComboItemData(d.currencyList(), 1), 2);
}

TEST_F(ItemBalance, FilterChecksOnOk) {
    // Both preferences are set before the dialog is made, so that it starts from period 5.
    setPref("FClosed", true);
    setPref("FCurrPeriod", 5);
    dlgObjBalFLT d(*db);
    EXPECT_EQ(d.levelBox()->text(), "1");
    d.setPeriod(1, 3);  // the start follows the end down
    EXPECT_EQ(d.periodBox(0)->value(), 3);
    d.setPeriod(0, 4);  // the end follows the start up
    EXPECT_EQ(d.periodBox(1)->value(), 4);
    // An empty level makes ok() prompt and leave the tag unset, so the dialog does not count as
    // confirmed. The same dialog can then be corrected and confirmed below.
    d.levelBox()->clear();
    d.ok();
    EXPECT_NE(d.tag(), "OK");
    EXPECT_EQ(ui.prompts().value(0), u("项目级次不能为空"));
    d.levelBox()->setText("2");
    // Ticking the box replaces the range 4 to 4 and pins both ends to period 5, with the end box's
    // minimum and maximum equal.
    d.unpostedBox()->setChecked(true);  // the current period only
    EXPECT_EQ(d.periodBox(0)->value(), 5);
    EXPECT_EQ(d.periodBox(1)->maximum(), 5);
    EXPECT_EQ(d.periodBox(1)->minimum(), 5);
    d.ok();
    EXPECT_EQ(d.tag(), "OK");
    const ItemBalanceSettings s = d.settings();
    EXPECT_EQ(s.itemLevel, 2);
    EXPECT_EQ(s.cls, 1);  // the first class
    EXPECT_TRUE(s.includeUnposted);
}

// --- Window and launcher ----------------------------------------------------

class ItemBalanceWindow : public ItemBalance {
protected:
    void SetUp() override {
        ItemBalance::SetUp();
        // Stands in for the program's launcher and logs state 1 at the start, 2 on cancel and 3
        // once open. A window whose filter is cancelled is deleted here; a confirmed one passes to
        // the fixture's window member.
        m_previous = common::InstallWindowLauncher([this](const common::LaunchPlan& plan) {
            db::WriteLog(db::CurrentDb(), plan.functionId, 1);
            QWidget* w = plan.create();
            if (!plan.filter(w)) {
                delete w;
                db::WriteLog(db::CurrentDb(), plan.functionId, 2);
                return common::LaunchOutcome::Cancelled;
            }
            window.reset(w);
            db::WriteLog(db::CurrentDb(), plan.functionId, 3);
            return common::LaunchOutcome::Opened;
        });
        RegisterItemBalanceCommands();
        // Two items of 10 and 20 give the window two records and a total of 30.
        customerVoucher(1, 1, "01", 10, 0);
        customerVoucher(1, 2, "02", 20, 0);
        post(1);
    }
    void TearDown() override {
        // The window goes first, while the set is still open. The launcher captures this fixture,
        // so the previous one has to be back before the fixture is destroyed.
        window.reset();
        common::InstallWindowLauncher(m_previous);
        common::UnregisterNavigatorCommand(QStringLiteral("mnuWObjItemBalRpt"));
        ItemBalance::TearDown();
    }
    std::int64_t logCount(int state) {
        return count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'F004021' AND FStatement = ?", {state});
    }
    std::unique_ptr<QWidget> window;
    common::WindowLauncher m_previous;
};

TEST_F(ItemBalanceWindow, LauncherOpensTheWindowAndAgainShowsItsFilter) {
    // Queued before the command runs, because the command blocks in the modal filter. The timer
    // fires in that dialog's event loop and confirms it.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<dlgObjBalFLT*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->levelBox()->setText("2");
        d->ok();
    });
    ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWObjItemBalRpt")));
    auto* w = qobject_cast<frmObjBal*>(window.get());
    ASSERT_TRUE(w);
    EXPECT_EQ(frmObjBal::openWindow(), w);
    LedgerGrid& g = w->screenGrid();
    // Two header rows precede the records, so the first item stands in grid row 3. Grid columns
    // count from 1: column 11 is the closing debit, cell 10 of bodyCells.
    ASSERT_EQ(g.rows(), 2 + 2 + 1);  // two items and the total
    EXPECT_TRUE(g.colHidden(4));
    EXPECT_TRUE(g.colHidden(1));  // one period
    EXPECT_EQ(g.cellText(3, 2), "01");
    EXPECT_EQ(g.cellText(4, 2), "02");
    EXPECT_EQ(g.cellText(5, 3), u("   合    计  "));
    EXPECT_EQ(g.cellText(5, 11), "30");
    EXPECT_EQ(w->periodLabel()->text(), u("会计期间：2024年1月初始数据"));
    EXPECT_EQ(logCount(1), 1);
    EXPECT_EQ(logCount(3), 1);

    // Again while it is open: its filter, modeless, nothing logged; OK
    // there only stores the conditions until the next refresh.
    ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWObjItemBalRpt")));
    dlgObjBalFLT& f = w->filterDialog();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.isModal());
    // The count stays at 1 because showing the open window's filter does not go through the
    // launcher.
    EXPECT_EQ(logCount(1), 1);
    f.startItemBox()->setText("02");
    f.ok();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(g.rows(), 5);
    EXPECT_TRUE(w->Bar_Click(QStringLiteral("Refresh")));
    // The refresh applies the stored start item: two header rows, item 02 and the total.
    EXPECT_EQ(g.rows(), 2 + 1 + 1);
    EXPECT_EQ(g.cellText(3, 2), "02");
    // Bar_Click returns false for a button this window does not handle.
    EXPECT_FALSE(w->Bar_Click(QStringLiteral("SubLdg")));  // no drill-down here
}

// A filter run cancelled, in the modal filter or in the one shown over the
// open window: 刷新 queries the conditions last confirmed, whatever the
// dialog was left holding.
TEST_F(ItemBalanceWindow, RefreshQueriesTheConditionsLastConfirmed) {
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<dlgObjBalFLT*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->levelBox()->setText("2");
        d->ok();
    });
    ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWObjItemBalRpt")));
    auto* w = qobject_cast<frmObjBal*>(window.get());
    ASSERT_TRUE(w);
    LedgerGrid& g = w->screenGrid();
    ASSERT_EQ(g.rows(), 2 + 2 + 1);
    dlgObjBalFLT& f = w->filterDialog();

    // The window's own filter: edited, then cancelled.
    QTimer::singleShot(0, [&f] {
        f.startItemBox()->setText("02");
        f.findChild<QPushButton*>("cmdNo")->click();
    });
    EXPECT_TRUE(w->Bar_Click(QStringLiteral("Filter")));
    EXPECT_EQ(f.startItemBox()->text(), "02");  // left edited
    EXPECT_TRUE(w->Bar_Click(QStringLiteral("Refresh")));
    EXPECT_EQ(g.rows(), 2 + 2 + 1);
    // The window keeps its confirmed settings apart from the dialog's boxes, so the cancelled 02
    // has not reached them.
    EXPECT_TRUE(w->settings().startItem.isEmpty());

    // The launcher's, over the open window: edited, then cancelled.
    ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWObjItemBalRpt")));
    ASSERT_TRUE(f.isVisible());
    f.startItemBox()->setText("02");
    f.findChild<QPushButton*>("cmdNo")->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(w->Bar_Click(QStringLiteral("Refresh")));
    EXPECT_EQ(g.rows(), 2 + 2 + 1);

    // Confirmed there: the next refresh takes it.
    ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWObjItemBalRpt")));
    // Nothing is typed this time. The 02 left from the cancelled edit is still in the box, and
    // confirming makes it a condition, so the refresh shrinks the grid from 5 rows to 4.
    f.ok();
    EXPECT_TRUE(w->Bar_Click(QStringLiteral("Refresh")));
    EXPECT_EQ(g.rows(), 2 + 1 + 1);
    EXPECT_EQ(g.cellText(3, 2), "02");
}

}  // namespace
}  // namespace qb::books
