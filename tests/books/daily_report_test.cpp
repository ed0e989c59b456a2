// The daily account report: its account list, its rows (opening period,
// replayed entries, directions, the side-by-side shape), the filter dialog's
// checks and options, and the window's build with ESC and its totals row,
// on account sets made by the program.
#include "tests/books/ledger_fixture.h"
#include "tests/books/book_window_helpers.h"

#include "admin/rights.h"
#include "books/balances/balance_window_helpers.h"
#include "books/daily/daily_report.h"
#include "books/daily/dlgLine.h"
#include "books/daily/frmDayRpt.h"
#include "common/app_session.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <tuple>

namespace qb::books {
namespace {

using test::u;
using test::yuan;

// --- The account list ----------------------------------------------------------

TEST(DailyAccountListTest, RefusesQuotesEmptyItemsSpacesAndDoubleRanges) {
    // These texts break the list's syntax in different ways: an empty item between, after or
    // before commas, a quote of either kind, a second dash in one item, a space inside a code, or
    // a range with one end missing. The text is streamed into the check so that a failure names
    // it.
    for (const char* bad : {"1001,,1002", "1001,", ",1001", "10'1", "10\"1", "1-2-3", "10 01", "1001-", "-1002", "10 01-1002"})
        EXPECT_FALSE(DailyAccountList::parse(u(bad))) << bad;
    // An empty or blank text parses too, and spaces around codes, commas and dashes are accepted,
    // unlike the space inside a code above.
    for (const char* good : {"", "  ", "1001", " 1001 , 1002 - 1122 ", "1002-1122,2202"})
        EXPECT_TRUE(DailyAccountList::parse(u(good))) << good;
}

// The hint's example on a chart of levels 3/2/2: a range in text order, every
// account below its high end and below a single code, and the parents of the
// low end and of the single code.
TEST(DailyAccountListTest, SelectsRangesSubAccountsAndParentsInTextOrder) {
    // The chart's code lengths come from the global session, so it is copied here and put back as
    // the last step; later tests would otherwise run on this chart.
    common::AppSession saved = common::CurrentSession;
    common::CurrentSession.codeLevels = 3;
    // The lengths are cumulative: 3, then 3+2=5, then 5+2=7. The entries past the third level are
    // zero.
    common::CurrentSession.codeLengths = {3, 5, 7, 0, 0, 0};
    auto list = DailyAccountList::parse(u("101-109,203"));
    ASSERT_TRUE(list);
    QStringList chosen;
    // 1019 is chosen because as text it lies between 101 and 109, though its four digits fit no
    // level. 10901 and 1090101 sort after 109 but begin with it, so they count as below the high
    // end. 11 and 110 sort after 109 without beginning with it, and 100 sorts before 101.
    for (const char* code : {"100", "101", "10101", "1019", "105", "109", "10901", "1090101", "11", "110", "202",
                             "203", "20301", "204"})
        if (list->matches(u(code)))
            chosen << u(code);
    EXPECT_EQ(chosen, (QStringList{"101", "10101", "1019", "105", "109", "10901", "1090101", "203", "20301"}));

    // A low end and a single code at level 2 and 3 bring their parents.
    auto deep = DailyAccountList::parse(u("10102-10203,2030101"));
    ASSERT_TRUE(deep);
    QStringList parents;
    // 101 comes in as the parent of the low end 10102, while 10101 sorts before that end and stays
    // out. 102 lies inside the range by itself, and 1020301 is below the high end 10203. 203 and
    // 20301 are the parents of 2030101; its neighbour 2030102 is not taken.
    for (const char* code : {"101", "102", "10101", "10102", "10203", "1020301", "10204", "203", "20301",
                             "2030101", "2030102"})
        if (deep->matches(u(code)))
            parents << u(code);
    EXPECT_EQ(parents, (QStringList{"101", "102", "10102", "10203", "1020301", "203", "20301", "2030101"}));
    common::CurrentSession = saved;
}

// --- Rows ------------------------------------------------------------------------

class DailyReportTest : public test::LedgerFixture {
protected:
    // The common starting point that the tests then alter: levels 1 to 2, rows without movement
    // shown, unposted entries counted, no totals row, RMB alone. The account list and the currency
    // mode keep their defaults.
    DailyReportFilter filter(const QDate& date) {
        DailyReportFilter f;
        f.date = date;
        f.lowLevel = 1;
        f.highLevel = 2;
        f.showNoMovement = true;
        f.includeUnposted = true;
        f.totals = false;
        f.cyCode = QStringLiteral("RMB");
        f.cyName = u("人民币");
        return f;
    }
    // Finds a row by its code, which for an item row is account and item joined by a dash. Null
    // means the report has no such row, which some tests expect. The pointer leads into the
    // report's own rows, so it must not outlive the report.
    const DailyReportRow* row(const DailyReport& r, const QString& code) {
        for (const DailyReportRow& x : r.rows())
            if (x.code == code)
                return &x;
        return nullptr;
    }
};

// An entry with zero on both sides still has to be counted, and it goes to the credit side: the
// count there is 1 although the amount stays zero.
TEST_F(DailyReportTest, AZeroEntryOnTheDayIsOneCreditEntry) {
    // The last argument is the day of the month; 20 in period 3 puts the voucher on the report
    // date.
    voucher(3, 1, {{"1001", 100, 0}, {"6001", 0, 100}, {"6602", 0, 0}}, 20);
    auto report = BuildDailyReport(*db, filter(QDate(2024, 3, 20)));
    ASSERT_TRUE(report);
    const DailyReportRow* r = row(*report, "6602");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->creditCount, 1);
    EXPECT_EQ(r->debitCount, 0);
    EXPECT_EQ(r->credit, Money());
    EXPECT_EQ(r->todayDir, u("平"));
}

TEST_F(DailyReportTest, OpensFromTheLatestPeriodWithRowsAndReplaysEntriesFromThere) {
    // Posted period 1 is superseded by the rows of period 2; the rows stop
    // there, so period 3 is replayed from period 2's opening.
    voucher(1, 1, {{"1001", 40, 0}, {"6001", 0, 40}});
    post(1);
    // An opening of 500 cannot come from the 40 entered in period 1, so the figures below tell
    // which period the report opened from.
    balanceRow(2, "1001", yuan(500), {}, {}, {}, {}, yuan(500));
    voucher(2, 1, {{"1001", 10, 0}, {"6001", 0, 10}}, 5);
    // The three vouchers of period 3 lie before, on and after the report date. The 20 of day 10
    // goes into yesterday's balance, the 600 of day 20 is the day's credit, and the 7 of day 21
    // must not count; with it the closing amount would be 63.
    voucher(3, 1, {{"1001", 20, 0}, {"6001", 0, 20}}, 10);
    voucher(3, 2, {{"1001", 0, 600}, {"6602", 600, 0}}, 20);
    voucher(3, 3, {{"1001", 7, 0}, {"6001", 0, 7}}, 21);
    auto report = BuildDailyReport(*db, filter(QDate(2024, 3, 20)));
    ASSERT_TRUE(report);
    const DailyReportRow* r = row(*report, "1001");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->yesterdayDir, u("借"));
    EXPECT_EQ(r->yesterday, yuan(530));  // 500 + 10 + 20
    EXPECT_EQ(r->credit, yuan(600));
    EXPECT_EQ(r->creditCount, 1);
    // 530 - 600 = -70, so the balance has changed sides during the day.
    EXPECT_EQ(r->todayDir, u("贷"));
    EXPECT_EQ(r->today, yuan(70));  // a credit balance shows positive

    // Unposted entries left out: only the opening of period 2 remains.
    DailyReportFilter posted = filter(QDate(2024, 3, 20));
    posted.includeUnposted = false;
    auto onlyPosted = BuildDailyReport(*db, posted);
    ASSERT_TRUE(onlyPosted);
    ASSERT_TRUE(row(*onlyPosted, "1001"));
    EXPECT_EQ(row(*onlyPosted, "1001")->today, yuan(500));
    // ... and without movement the row is left out when asked.
    posted.showNoMovement = false;
    // A standing balance of 500 is not movement, so it does not keep the row once rows without
    // movement are unwanted.
    EXPECT_FALSE(row(*BuildDailyReport(*db, posted), "1001"));
}

// The side is decided on the raw amount, before any rounding: a single raw unit is already a debit
// or a credit balance, and only an exact zero gives 平.
TEST_F(DailyReportTest, DirectionGoesByTheExactSignOfTheBaseAmount) {
    balanceRow(3, "1001", Money::fromRaw(1), {}, {}, {}, {}, Money::fromRaw(1));
    balanceRow(3, "2202", Money::fromRaw(-1), {}, {}, {}, {}, Money::fromRaw(-1));
    auto report = BuildDailyReport(*db, filter(QDate(2024, 3, 20)));
    ASSERT_TRUE(report);
    ASSERT_TRUE(row(*report, "1001") && row(*report, "2202"));
    EXPECT_EQ(row(*report, "1001")->yesterdayDir, u("借"));
    EXPECT_EQ(row(*report, "2202")->todayDir, u("贷"));
    // The amount loses its sign because the direction beside it carries it: raw -1 becomes 贷 with
    // raw 1.
    EXPECT_EQ(row(*report, "2202")->today, Money::fromRaw(1));
    EXPECT_EQ(DailyDirection(Money()), u("平"));
}

// Four columns per currency are yesterday's balance, debit, credit and today's balance. The other
// ten are code, name, two directions, the combined base amount of those four groups and two entry
// counts. With three currencies that makes 4 * 3 + 10 = 22.
TEST_F(DailyReportTest, SideBySideModeHasFourColumnsPerCurrencyPlusTen) {
    for (const char* cy : {"USD", "HKD"})
        ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES (?, ?, '*', 1, 1)",
                             {u(cy), u(cy)})
                        .ok());
    voucher(3, 1, {{"1001", 100, 0}, {"6001", 0, 100}}, 20);
    DailyReportFilter f = filter(QDate(2024, 3, 20));
    f.mode = BookCyMode::AllColumns;
    // The star stands in for a single currency code in the side-by-side mode.
    f.cyCode = QStringLiteral("*");
    f.cyName = u("所有币别多栏式");
    auto report = BuildDailyReport(*db, f);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->currencyCount(), 3);
    EXPECT_EQ(report->columnCount(), 22);
    EXPECT_EQ(report->layoutId(), QStringLiteral("LineAllCy3"));
    // Code, name and yesterday's direction take columns 1 to 3. Three groups of 3 + 1 amounts
    // follow up to column 15, so today's direction is column 16.
    EXPECT_EQ(report->todayDirectionColumn(), 16);
    // Splitting gives one piece more than there are columns, hence the subtraction.
    EXPECT_EQ(report->headerRow2().split('|').size() - 1, 22);
    EXPECT_EQ(report->columnCaption(5), u("昨日余额HKD"));
    EXPECT_EQ(report->columnCaption(7), u("昨日余额综合本位币"));
    EXPECT_EQ(report->columnCaption(16), u("今日余额方向"));
    EXPECT_EQ(report->columnCaption(22), u("贷方笔数"));
    const DailyReportRow* r = row(*report, "1001");
    ASSERT_TRUE(r);
    // One slot per currency; the combined base amount has its own columns in the row but no slot
    // here.
    ASSERT_EQ(r->slots.size(), 3u);
    EXPECT_EQ(r->slots[0].debit, yuan(100));  // the RMB slot comes first
    // Rows count from 0 here, while the captions above count their columns from 1.
    EXPECT_EQ(report->rowCells(0).size(), 22);
}

// Item rows follow their detail account in item-code order; deleted items
// are left out while their account keeps its row.
TEST_F(DailyReportTest, ItemRowsFollowTheirDetailAccount) {
    // C02 is inserted ahead of C01 so that the order of the item rows cannot simply be the order
    // of insertion.
    for (auto [code, name, deleted] : {std::tuple{"C02", "乙公司", false}, {"C01", "甲公司", false},
                                       {"C03", "丙公司", true}})
        ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDeleted, FLevel, FDetail) "
                             "VALUES (1, ?, ?, ?, 1, 1)",
                             {u(code), u(name), deleted})
                        .ok());
    E c1{"1122", 60, 0};
    c1.customer = "C01";
    E c2{"1122", 40, 0};
    c2.customer = "C02";
    voucher(3, 1, {c1, c2, {"6001", 0, 100}}, 20);
    DailyReportFilter f = filter(QDate(2024, 3, 20));
    f.includeItems = true;
    // Leaving out accounts without movement keeps the rest of the chart away, so the list of codes
    // below can be compared as a whole.
    f.showNoMovement = false;
    auto report = BuildDailyReport(*db, f);
    ASSERT_TRUE(report);
    QStringList codes;
    for (const DailyReportRow& r : report->rows())
        codes << r.code + "=" + AmountText(r.debit) + "/" + QString::number(r.debitCount);
    // The account row sums its items: 60 + 40 = 100 over two entries. 6001 shows 0/0 because the
    // text holds the debit side alone; its credit of 100 is the movement that keeps the row.
    EXPECT_EQ(codes, (QStringList{"1122=100/2", "1122-C01=60/1", "1122-C02=40/1", "6001=0/0"}));
    // Two leading spaces indent an item's name below its account.
    EXPECT_EQ(row(*report, "1122-C01")->name, u("  甲公司"));
}

// --- The filter dialog -------------------------------------------------------------

class DailyFilterTest : public test::LedgerFixture {};

TEST_F(DailyFilterTest, OkRefusesBadListsAndEarlyDates) {
    dlgLine d(*db);
    // A date that passes the check leaves the account list as the one possible reason for a
    // refusal.
    d.txtDate->setDate(QDate(2024, 3, 20));
    for (const char* bad : {"1001,,1002", "10'1", "1-2-3", "10 01"}) {
        ui.clearRecords();
        // ok() reports acceptance through the tag, so it is emptied before each try; a leftover OK
        // would hide a wrong result.
        d.setTag(QString());
        d.txtAcctRange->setText(u(bad));
        d.ok();
        EXPECT_EQ(ui.prompts(), QStringList{u(kDailyBadAccountList)}) << bad;
        EXPECT_NE(d.tag(), QStringLiteral("OK"));
    }
    ui.clearRecords();
    d.txtAcctRange->setText(u("1001-1002,2202"));
    // The list is good now, so the date alone is refused. 31 December 2023 and 1 January 2024 are
    // the two sides of the limit.
    d.txtDate->setDate(QDate(2023, 12, 31));
    d.ok();
    EXPECT_EQ(ui.prompts(), QStringList{u(kDailyDateTooEarly)});
    ui.clearRecords();
    d.txtDate->setDate(QDate(2024, 1, 1));
    d.ok();
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_EQ(d.tag(), QStringLiteral("OK"));
    // Only the accepted list is used; what is typed afterwards waits for OK.
    d.txtAcctRange->setText(u("6001"));
    EXPECT_TRUE(d.filter().accounts.matches("2202"));
    EXPECT_FALSE(d.filter().accounts.matches("6001"));
}

// A total makes sense when the rows do not contain one another. A parent account already holds the
// amounts of its sub-accounts, and an account those of its items, so adding such rows would count
// the same money twice.
TEST_F(DailyFilterTest, TotalsAreOfferedForOneLevelWithoutItems) {
    dlgLine d(*db);
    EXPECT_TRUE(d.ckTotal->isEnabled());
    EXPECT_TRUE(d.ckTotal->isChecked());
    // Real keystrokes let the box react as it does for a user. The Backspace removes the one digit
    // already there, so that 2 replaces the level instead of being appended to it.
    QTest::keyClick(d.txtAcctHi, Qt::Key_Backspace);
    QTest::keyClicks(d.txtAcctHi, "2");
    EXPECT_FALSE(d.ckTotal->isEnabled());
    EXPECT_FALSE(d.ckTotal->isChecked());
    QTest::keyClick(d.txtAcctHi, Qt::Key_Backspace);
    QTest::keyClicks(d.txtAcctHi, "1");
    EXPECT_TRUE(d.ckTotal->isEnabled());
    EXPECT_FALSE(d.ckTotal->isChecked());  // stays unticked
    d.ckTotal->setChecked(true);
    // The levels are equal again at this point, so it is the items alone that take the total away.
    d.ckObj->setChecked(true);
    EXPECT_FALSE(d.ckTotal->isEnabled());
    EXPECT_FALSE(d.ckTotal->isChecked());
    // A lower level above the upper raises the upper.
    QTest::keyClick(d.txtAcctLo, Qt::Key_Backspace);
    QTest::keyClicks(d.txtAcctLo, "3");
    EXPECT_EQ(d.txtAcctHi->value(), 3);
}

TEST_F(DailyFilterTest, OneCurrencyOffersTheBaseAndTheSideBySideEntry) {
    dlgLine d(*db);
    QStringList entries;
    for (int i = 0; i < d.lstCy->count(); ++i)
        entries << d.lstCy->itemText(i).left(3) + "=" + d.lstCy->itemData(i).toString();
    // The number after the equals sign is the entry's item data: 0 for the base currency and 4 for
    // the side-by-side mode. The captions are cut to three characters.
    EXPECT_EQ(entries, (QStringList{u("人民币=0"), u("(所有=4")}));
    EXPECT_EQ(d.lstCy->currentIndex(), 0);
}

// --- The window --------------------------------------------------------------------

class DailyWindowTest : public test::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        // The replaced launcher puts each window it opens into the opened list, which then owns
        // it. The previous launcher is kept for TearDown.
        m_previousLauncher = common::InstallWindowLauncher(test::OwningLauncher(opened, true));
        RegisterDailyReportCommand();
        // Two vouchers on the report date touch three accounts, with 1001 on both sides. The
        // window tests take their three rows and their totals from these.
        voucher(3, 1, {{"1001", 100, 0}, {"6001", 0, 100}}, 20);
        voucher(3, 2, {{"6602", 30, 0}, {"1001", 0, 30}}, 20);
    }
    void TearDown() override {
        // The windows are destroyed while the fixture and its database still stand; the base class
        // clears those away last.
        opened.clear();
        common::InstallWindowLauncher(m_previousLauncher);
        common::UnregisterNavigatorCommand(QStringLiteral("mnuWDayRpt"));
        LedgerFixture::TearDown();
    }
    // Opens the report through the navigator command, the filter answered
    // with OK on 20 March, unposted vouchers included.
    frmLine* open(std::function<void(dlgLine&)> prepare = {}) {
        // The command blocks inside the dialog's modal loop, so the answers are queued beforehand.
        // The zero timer fires when that loop runs and finds the dialog as the active modal
        // widget.
        QTimer::singleShot(0, [prepare] {
            auto* d = qobject_cast<dlgLine*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            d->txtDate->setDate(QDate(2024, 3, 20));
            d->ckPost->setChecked(true);
            // The caller's changes come after the defaults, so they can override them, and before
            // OK.
            if (prepare)
                prepare(*d);
            d->btnOK->click();
        });
        EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWDayRpt")));
        // Null when nothing was opened, which the caller has to check before using the window.
        return opened.empty() ? nullptr : static_cast<frmLine*>(opened.back().get());
    }
    // Splits the row text at its null characters. Rows count from 1 and include the two heading
    // rows, so the first account is row 3. When given, back receives the row's colour.
    QStringList cells(frmLine& w, int row, QColor* back = nullptr) {
        return w.ProvideDailyReportRow(row, back).split(QChar(QChar::Null));
    }
    std::vector<std::unique_ptr<QWidget>> opened;
    common::WindowLauncher m_previousLauncher;
};

TEST_F(DailyWindowTest, ShowsRowsAndTheTotalsRowAndLogsTheOpening) {
    frmLine* w = open();
    ASSERT_TRUE(w);
    LedgerGrid& g = w->screenGrid();
    EXPECT_EQ(g.cols(), 10);
    // 1001, 6001, 6602 and the totals row under the two heading rows.
    ASSERT_EQ(g.rows(), 2 + 3 + 1);
    // 1001 opens at zero, takes 100 in debit and 30 in credit and closes at 70 on the debit side,
    // with one entry each way.
    EXPECT_EQ(cells(*w, 3).mid(0, 10),
              (QStringList{"1001", "1001", u("平"), "0", "100", "30", u("借"), "70", "1", "1"}));
    QColor back;
    const QStringList total = cells(*w, 6, &back);
    EXPECT_EQ(back, TotalRowColor());
    // Both sides add up to 100 + 30 = 130 over two entries each. Directions and balances have no
    // total and stay empty.
    EXPECT_EQ(total.mid(0, 10), (QStringList{u("合计"), "", "", "", "130", "130", "", "", "2", "2"}));
    EXPECT_TRUE(w->ProvideDailyReportRow(7, nullptr).isEmpty());
    EXPECT_EQ(w->currencyLabel()->text(), u("币别:人民币"));
    EXPECT_EQ(w->periodLabel()->text(), u("日期:2024年03月20日"));

    // The command again brings the open window forward without the dialog.
    EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWDayRpt")));
    // No timer was queued for this second run, so a dialog would have left the test waiting.
    EXPECT_EQ(opened.size(), 1u);
}

// A filter run edited and cancelled (another day, posted vouchers only)
// leaves the dialog edited; 刷新 builds the report the user confirmed.
TEST_F(DailyWindowTest, RefreshBuildsTheConditionsLastConfirmed) {
    frmLine* w = open();
    ASSERT_TRUE(w);
    LedgerGrid& g = w->screenGrid();
    ASSERT_EQ(g.rows(), 2 + 3 + 1);
    // The edits are queued like those in open(), because the filter button blocks until the dialog
    // closes, here by Cancel.
    QTimer::singleShot(0, [w] {
        dlgLine& d = w->filterDialog();
        d.txtDate->setDate(QDate(2024, 3, 21));
        d.ckPost->setChecked(false);
        d.btnCancel->click();
    });
    EXPECT_TRUE(w->Bar_Click(QStringLiteral("Filter")));
    EXPECT_FALSE(w->filterDialog().ckPost->isChecked());  // left edited
    EXPECT_TRUE(w->Bar_Click(QStringLiteral("Refresh")));
    // Refresh must take its conditions from the last confirmed run, not from the dialog's boxes,
    // which now say 21 March and posted vouchers only.
    EXPECT_EQ(w->report().filter().date, QDate(2024, 3, 20));
    EXPECT_TRUE(w->report().filter().includeUnposted);
    EXPECT_EQ(g.rows(), 2 + 3 + 1);
    EXPECT_EQ(w->periodLabel()->text(), u("日期:2024年03月20日"));
}

TEST_F(DailyWindowTest, EscapeAnsweredYesKeepsTheRowsSoFarWithoutTotals) {
    // The key and the answer are set up before the window opens, because the first build already
    // runs inside open().
    ui.escapeAfterPolls(2);
    ui.answer(common::MsgResult::Yes);
    frmLine* w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(ui.prompts().contains(u(kDailyReportStopQuestion)));
    EXPECT_TRUE(w->report().stopped());
    EXPECT_FALSE(w->report().hasTotalRow());
    const int stored = int(w->report().rows().size());
    EXPECT_GE(stored, 1);
    // Fewer than the three accounts proves that the build broke off; at least one proves that
    // finished rows are kept.
    EXPECT_LT(stored, 3);
    EXPECT_EQ(w->screenGrid().rows(), 2 + stored);
    QColor back;
    // Rows count from 1, so the row count is also the number of the last row. It has to be an
    // ordinary account row.
    EXPECT_NE(cells(*w, w->screenGrid().rows(), &back).value(0), u("合计"));
    EXPECT_NE(back, TotalRowColor());
    EXPECT_FALSE(ui.progressVisible());

    // Answered No, the build goes on to the end with its totals.
    ui.clearRecords();
    ui.escapeAfterPolls(1);
    ui.answer(common::MsgResult::No);
    w->Bar_Click(QStringLiteral("Refresh"));
    EXPECT_TRUE(ui.prompts().contains(u(kDailyReportStopQuestion)));
    EXPECT_FALSE(w->report().stopped());
    EXPECT_TRUE(w->report().hasTotalRow());
    EXPECT_EQ(w->screenGrid().rows(), 2 + 3 + 1);
}

TEST_F(DailyWindowTest, ExportGivesZeroInEmptyAmountCellsOfTheTotalsRow) {
    frmLine* w = open();
    ASSERT_TRUE(w);
    common::ExpData exp;
    w->describeExport(exp);
    common::ColData data(10);
    // The export counts data rows from 1 without the headings: three accounts, then the totals as
    // row 4, which is grid row 6.
    w->ExpData_LoadData(4, data);  // the totals row
    using Cell = common::ColData::Cell;
    EXPECT_EQ(data.value(1), Cell(u("合计")));
    EXPECT_EQ(data.value(2), Cell(QString()));
    EXPECT_EQ(data.value(3), Cell(QString()));
    // Column 4, yesterday's balance, is empty on screen in this row but is exported as an amount
    // of zero. The text columns around it stay empty texts, and comparing cells tells the two
    // apart.
    EXPECT_EQ(data.value(4), Cell(Money()));
    EXPECT_EQ(data.value(5), Cell(yuan(130)));
    EXPECT_EQ(data.value(7), Cell(QString()));  // today's direction stays a blank text
}

}  // namespace
}  // namespace qb::books
