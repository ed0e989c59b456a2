// The balance books' rows: the general ledger's pages, row index and row
// text, the account balance sheet's selection, unposted replay and totals,
// the trial balance, and the pre-printed field answers, on account sets made
// by the program.
#include "tests/books/ledger_fixture.h"

#include "admin/admin_globals.h"
#include "books/balances/account_balance_book.h"
#include "books/balances/book_note_fields.h"
#include "books/balances/general_ledger_book.h"
#include "books/balances/trial_balance_book.h"
#include "db/calendar.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::books {
namespace {

using test::u;
using test::yuan;

// Runs the book queries against an account set built per test and reads back what they list. A
// test stores balance rows or saves vouchers, fills a settings struct, calls the book's query with
// the database and the shared calendar, and then checks outcome, row count, cells and totals. The
// chart made here is common to the tests below: 1002 and 1003 are parents with sub-accounts, and
// 7001 stands in group 600. Stored data and preferences must be in place before query, because the
// book is read from its last query.
class BalanceBooks : public test::LedgerFixture {
protected:
    // The base SetUp goes first because it supplies the database everything else here writes to.
    // The updates follow the account calls since they change rows those calls create: 1002 and
    // 1003 stop being detail accounts because they now have sub-accounts.
    void SetUp() override {
        LedgerFixture::SetUp();
        account("100202", "D");
        account("100203", "D");
        account("1003", "D");
        account("100301", "D");
        account("7001", "D");
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FGroup = 600 WHERE FAcctID = '7001'").ok());
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FDetail = 0 WHERE FAcctID IN ('1002', '1003')").ok());
        calendar = std::make_unique<db::AccountSetCalendar>(*db);
    }
    void TearDown() override {
        // The switch is a global that outlives the test. Resetting it here also covers a test that
        // left early on a failed assertion; otherwise later tests would run with account rights
        // on.
        admin::AcctRightsOn = false;
        LedgerFixture::TearDown();
    }
    // A voucher of another group, saved as the entry window saves it.
    void groupVoucher(const QString& group, int period, int number, const QString& debitAcct, double amount) {
        // The header's period and date are set together, the tenth of the month whose number is
        // the period, so the two agree.
        voucher::VoucherHeader h = header(group, number);
        h.FPeriod = period;
        h.FDate = QDate(2024, period, 10);
        // One amount goes to the debit of the given account and to the credit of 2202, so the
        // voucher balances.
        std::vector<voucher::VoucherEntry> es = {entry(debitAcct, yuan(amount), {}), entry("2202", {}, yuan(amount))};
        // A fatal failure returns from this helper only. The calling test carries on and fails
        // again where it misses the voucher.
        ASSERT_EQ(save(voucher::VoucherMode::New, h, es), 0) << ui.prompts().join("|").toStdString();
    }
    // Gives "period:account" in the book's own row order, so comparing with a list checks the
    // sorting as well as the selection.
    QStringList codes(const AccountBalanceBook& b) {
        QStringList out;
        for (int i = 0; i < b.recordCount(); ++i)
            out << QStringLiteral("%1:%2").arg(b.row(i).period).arg(b.row(i).acct);
        return out;
    }
    AccountBalanceSettings balanceSettings(int p0, int p1) {
        AccountBalanceSettings s;
        s.cyCode = QStringLiteral("RMB");
        s.cyName = u("人民币");
        s.firstPeriod = p0;
        s.lastPeriod = p1;
        // Zero rows are kept by default so that an account with nothing but year-to-date figures
        // is listed too; the test of zero rows turns this off.
        s.includeZeroRows = true;
        s.accountFirst = true;
        return s;
    }
    GeneralLedgerSettings ledgerSettings(int start, int end) {
        GeneralLedgerSettings s;
        s.cyCode = QStringLiteral("RMB");
        s.cyName = u("人民币");
        s.startPeriod = start;
        s.endPeriod = end;
        return s;
    }
    std::unique_ptr<db::AccountSetCalendar> calendar;
};

// --- The direction rule ----------------------------------------------------

TEST(BalanceDirection, SignAndSideRules) {
    // The raw balance is positive on the debit side. With autoBalDC on, the sign picks the side
    // and the amount is shown positive: -30 becomes 贷 30. With it off, the account keeps its own
    // side and the sign stays: 50 on a credit account becomes 贷 -50. Inputs of 0.004 either way
    // read as 平 with the amount unchanged, while -0.005 already counts as a balance.
    struct Case {
        double balance;
        bool autoBalDC, debitAccount;
        const char* direction;
        double shown;
    } cases[] = {
        {0.004, false, true, "平", 0.004},   {-0.004, true, false, "平", -0.004}, {-0.005, false, true, "借", -0.005},
        {50, true, false, "借", 50},          {50, false, false, "贷", -50},       {-30, true, true, "贷", 30},
        {-30, false, true, "借", -30},        {0, true, false, "平", 0},
    };
    for (const Case& c : cases) {
        const DirectedAmount d = BalanceDirection(yuan(c.balance), c.autoBalDC, c.debitAccount);
        EXPECT_EQ(d.direction, u(c.direction)) << c.balance << " " << c.autoBalDC << c.debitAccount;
        EXPECT_EQ(d.amount, yuan(c.shown)) << c.balance;
    }
    // The balance sheets split by the same switches, without "平".
    EXPECT_EQ(SplitBalance(yuan(-20), true, true).credit, yuan(20));
    // With the switch off the side is the account's own: -20 stays in a debit account's debit
    // column, and below, a debit balance of 20 turns up as -20 in a credit account's credit
    // column.
    EXPECT_EQ(SplitBalance(yuan(-20), false, true).debit, yuan(-20));
    EXPECT_EQ(SplitBalance(yuan(20), false, false).credit, yuan(-20));
}

// --- General ledger ---------------------------------------------------------

TEST_F(BalanceBooks, GeneralLedgerPagesRowsAndLayoutIds) {
    // The amounts are opening, period debit, period credit, year-to-date debit, year-to-date
    // credit and closing. Period 3 closes at 100 + 50 - 20 = 130, which period 4 opens with; 10
    // more gives 140 and a year-to-date debit of 60. Credit balances are stored negative, as in
    // 2202's -40.
    balanceRow(3, "1002", yuan(100), yuan(50), yuan(20), yuan(50), yuan(20), yuan(130));
    balanceRow(4, "1002", yuan(130), yuan(10), {}, yuan(60), yuan(20), yuan(140));
    balanceRow(3, "2202", {}, {}, yuan(40), {}, yuan(40), yuan(-40));
    GeneralLedgerBook book;
    // The range runs to period 5, for which no balances are stored; it adds no rows to either
    // page.
    ASSERT_EQ(book.query(*db, *calendar, ledgerSettings(3, 5)), GeneralLedgerOutcome::Done);
    EXPECT_EQ(book.layoutId(), u("CGLBaseCy"));
    EXPECT_EQ(book.pageCount(), 2);
    // 1002: opening, 2 x (period, year to date); 2202: opening, period, ytd.
    ASSERT_EQ(book.bodyRows(), 8);
    // 1002 fills rows 1 to 5, so 2202's page starts at row 6.
    EXPECT_EQ(book.pageFirstRows(), (std::vector<int>{1, 6}));
    QStringList c = book.bodyCells(1);
    EXPECT_EQ(c.mid(4, 3), (QStringList{"1002", "1002", u("人民币")}));
    EXPECT_EQ(c[10], u("期 初 余 额"));
    // Direction, foreign amount and base amount of the balance. The middle cell stays blank in a
    // base-currency book.
    EXPECT_EQ(c.mid(15, 3), (QStringList{u("借"), QString(), "100"}));
    c = book.bodyCells(4);  // period 4's total
    EXPECT_EQ(c[10], u("本 期 合 计"));
    EXPECT_EQ(c[7], "4");
    // A period's total carries the last day of its month, 30 for April.
    EXPECT_EQ(c[8], "30");
    EXPECT_EQ(c[12], "10");
    c = book.bodyCells(5);
    EXPECT_EQ(c[10], u("本 年 累 计"));
    EXPECT_EQ(c[12], "60");
    // Rules under the opening, under each period's year to date and under
    // the page's last row; none between a period's total and its year to
    // date.
    std::vector<bool> rules;
    for (int r = 1; r <= book.bodyRows(); ++r)
        rules.push_back(book.rowLine(r));
    EXPECT_EQ(rules, (std::vector<bool>{true, false, true, false, true, true, false, true}));
    c = book.bodyCells(8);  // a credit account's credit balance
    // The stored -40 is shown as 贷 with a positive 40.
    EXPECT_EQ(c.mid(15, 3), (QStringList{u("贷"), QString(), "40"}));
    EXPECT_EQ(c.size(), 19);

    // An end of 0 lies before the start and is lifted to it, giving the range 4 to 4. Only 1002
    // has balances in period 4, so the reused book holds three rows: opening, period total and
    // year to date.
    ASSERT_EQ(book.query(*db, *calendar, ledgerSettings(4, 0)), GeneralLedgerOutcome::Done);  // end raised
    EXPECT_EQ(book.endPeriod(), 4);
    EXPECT_EQ(book.layoutId(), u("GLBaseCy"));
    EXPECT_EQ(book.bodyRows(), 3);
    EXPECT_EQ(book.bodyCells(1)[10], u("期 初 余 额"));
}

TEST_F(BalanceBooks, GeneralLedgerCarriesToNextYearOnlyAtTheYearEnd) {
    balanceRow(12, "2202", yuan(10), {}, yuan(5), {}, yuan(15), yuan(-15));
    // The carry-over row needs both a range that ends in period 12 and a current period of 12, so
    // the preference is set before the query.
    setPref("FCurrPeriod", 12);
    GeneralLedgerBook book;
    ASSERT_EQ(book.query(*db, *calendar, ledgerSettings(12, 12)), GeneralLedgerOutcome::Done);
    ASSERT_TRUE(book.yearEnd());
    ASSERT_EQ(book.bodyRows(), 4);
    const QStringList above = book.bodyCells(3);
    // The carry-over is the fourth row, after opening, period total and year to date. It repeats
    // the balance of the row above without a direction and is dated to the last day of period 12.
    const QStringList carry = book.bodyCells(4);
    EXPECT_EQ(carry[10], u("结 转 下 年"));
    EXPECT_EQ(carry[15], QString());  // no direction
    EXPECT_EQ(carry[17], above[17]);
    EXPECT_EQ(carry[17], "15");
    EXPECT_EQ(carry[7], "12");
    EXPECT_EQ(carry[8], "31");
    // The period's total, its year to date and the carry-over share a box.
    EXPECT_TRUE(book.rowLine(1));
    EXPECT_FALSE(book.rowLine(2));
    EXPECT_FALSE(book.rowLine(3));
    EXPECT_TRUE(book.rowLine(4));

    // The same range with the current period one short of the year end: the carry-over row goes
    // and three rows remain.
    setPref("FCurrPeriod", 11);
    ASSERT_EQ(book.query(*db, *calendar, ledgerSettings(12, 12)), GeneralLedgerOutcome::Done);
    EXPECT_FALSE(book.yearEnd());
    EXPECT_EQ(book.bodyRows(), 3);
}

TEST_F(BalanceBooks, GeneralLedgerRefusesMoreRowsThanTheGridTakes) {
    {
        // The block closes the statement and the transaction before the book is queried. One
        // transaction also spares a commit for each of the 16384 inserts.
        WriteTransaction tx(*db);
        auto q = db->prepare("INSERT INTO GLBal (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBegBal, FDebit, "
                             "FCredit, FYtdDebit, FYtdCredit, FEndBal) VALUES (1, '1002', 1, ?, 'RMB', 0, 0, 0, 0, 0, 0, 0)");
        ASSERT_TRUE(q.ok());
        for (int i = 0; i < 16384; ++i) {
            // Padding to five digits gives keys of equal length, C00000 to C16383, each a
            // different object under account 1002.
            q->bind(1, QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')));
            ASSERT_TRUE(q->exec().ok());
        }
        ASSERT_TRUE(tx.commit().ok());
    }
    GeneralLedgerSettings s = ledgerSettings(1, 1);
    // The inserted balances belong to objects, not to the bare account, so the book has to be
    // asked for items to reach them.
    s.includeItems = true;
    GeneralLedgerBook book;
    EXPECT_EQ(book.query(*db, *calendar, s), GeneralLedgerOutcome::TooManyRows);
    // A refused query leaves the book empty, not cut off at the limit.
    EXPECT_EQ(book.bodyRows(), 0);
}

TEST_F(BalanceBooks, VoucherCellListsPostedVouchersOfTheAccountBranch) {
    ASSERT_TRUE(db->exec("INSERT INTO GLVchGroup (FGroup, FGroupName, FOrder) VALUES (?, ?, 99)", {u("现"), u("现金")}).ok());
    groupVoucher(u("记"), 2, 1, "100201", 10);
    groupVoucher(u("记"), 2, 25, "100201", 10);
    groupVoucher(u("现"), 2, 3, "100202", 10);
    // Posts what has been saved for period 2 so far. Vouchers 26 and 27 are saved afterwards and
    // so stay unposted.
    post(2);
    groupVoucher(u("记"), 2, 26, "100201", 10);  // unposted
    groupVoucher(u("记"), 2, 27, "100201", 10);
    // Number 27 is marked posted as well as deleted, so only the deletion mark can keep it out of
    // the cell.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPosted = 1, FDeleted = 1 WHERE FNum = 27").ok());
    // A stored null is no deletion mark.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDeleted = NULL WHERE FNum = 25").ok());
    // The parent 1002 gathers the vouchers of 100201 and 100202. Within a group the cell gives the
    // first and last number, so 1 and 25 read as 1～25 though nothing lies between them.
    EXPECT_EQ(VoucherNumberCell(*db, 2, "1002", "RMB"), u("记1～25,现3"));
    // "*" takes vouchers of any currency, while a currency without vouchers gives an empty cell on
    // the next line.
    EXPECT_EQ(VoucherNumberCell(*db, 2, "100202", "*"), u("现3"));
    EXPECT_EQ(VoucherNumberCell(*db, 2, "1002", "USD"), QString());
    // The whole string is compared as an account code; it matches none and the cell is empty.
    EXPECT_EQ(VoucherNumberCell(*db, 2, "1002' OR '1'='1", "RMB"), QString());

    // The period-total row shows it; a period without movement does not.
    GeneralLedgerBook book;
    ASSERT_EQ(book.query(*db, *calendar, ledgerSettings(2, 2)), GeneralLedgerOutcome::Done);
    // Counting the matches keeps the loop from passing when no row fits: exactly one period total
    // of 1002 must turn up.
    int found = 0;
    for (int r = 1; r <= book.bodyRows(); ++r) {
        const QStringList c = book.bodyCells(r);
        if (c[0] == "1002" && c[10] == u("本 期 合 计")) {
            ++found;
            EXPECT_EQ(c[9], u("记1～25,现3"));
        }
    }
    EXPECT_EQ(found, 1);
}

TEST_F(BalanceBooks, GeneralLedgerWithoutTheAccountRightMasksAmounts) {
    balanceRow(3, "1002", yuan(100), yuan(50), yuan(20), yuan(50), yuan(20), yuan(130));
    admin::AcctRightsOn = true;
    // No window of the program takes an account right away (the account
    // rights are granted with every new account): the row goes by hand.
    if (db->tableExists("GLAcctRight")) {
        ASSERT_TRUE(db->exec("DELETE FROM GLAcctRight WHERE FAcctID = '1002'").ok());
    }
    GeneralLedgerBook book;
    ASSERT_EQ(book.query(*db, *calendar, ledgerSettings(3, 3)), GeneralLedgerOutcome::Done);
    const QStringList opening = book.bodyCells(1);
    // The account stays listed with its code and summary. Only the direction and the amounts are
    // replaced by asterisks.
    EXPECT_EQ(opening[4], "1002");
    EXPECT_EQ(opening[10], u("期 初 余 额"));
    EXPECT_EQ(opening[15], u("**"));
    EXPECT_EQ(opening[17], u("*****"));
    EXPECT_EQ(book.bodyCells(2)[12], u("*****"));
}

TEST_F(BalanceBooks, GeneralLedgerHeadingsByMode) {
    GeneralLedgerBook book;
    GeneralLedgerSettings s = ledgerSettings(1, 1);
    s.mode = BookCyMode::AllColumns;
    s.currencies = {{"RMB", u("人民币")}, {"USD", u("美元")}};
    ASSERT_EQ(book.query(*db, *calendar, s), GeneralLedgerOutcome::Done);
    // Each of the debit, credit and balance blocks takes one column per currency plus one for the
    // base currency. Two currencies give 11 leading columns + 3 + 3 + direction + 3 + the last
    // column = 22.
    EXPECT_EQ(book.columnCount(), 22);
    EXPECT_EQ(book.headerText(1), u("||||科目代码$|科目名称$|币别$|2024年+||凭证$|摘要$|借方+|+||贷方+|+||余额+|+|+||√$|"));
    EXPECT_EQ(book.headerText(2), u("|||||||月|日|字号||人民币|美元|本位币|人民币|美元|本位币||人民币|美元|本位币|"));
    // Each heading ends with a bar, so the bars count the columns.
    EXPECT_EQ(book.headerText(1).count('|'), 22);
    EXPECT_EQ(GeneralLedgerLayoutId(BookCyMode::AllColumns, false), "GLAllCyMC");
    EXPECT_EQ(GeneralLedgerLayoutId(BookCyMode::Foreign, true), "CGLForCy");
}

// --- Account balance sheet ----------------------------------------------------

class AccountBalance : public BalanceBooks {
protected:
    void SetUp() override {
        BalanceBooks::SetUp();
        // Parent and children hold the same figures on purpose: 1002 is not the sum of its
        // sub-accounts, so a total shows which rows went into it.
        for (const char* a : {"1002", "100201", "100202"})
            balanceRow(1, a, yuan(100), yuan(10), {}, yuan(10), {}, yuan(110));
        balanceRow(1, "1003", yuan(5), {}, {}, {}, {}, yuan(5));
        balanceRow(1, "100301", yuan(5), {}, {}, {}, {}, yuan(5));
        balanceRow(1, "7001", yuan(9), {}, {}, {}, {}, yuan(9));
        // Opening, period and closing amounts are all zero here; the year-to-date credit of 30 is
        // the row's only figure.
        balanceRow(1, "2202", {}, {}, {}, {}, yuan(30), {});  // year-to-date only
        // An account without a group is no off-balance account.
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FGroup = NULL WHERE FAcctID = '2202'").ok());
    }
};

TEST_F(AccountBalance, AccountBoundsAndOffBalanceAccounts) {
    // A start without an end lists that account's branch alone. An end without a start lists from
    // the beginning through the end account's branch, so 1003 brings 100301 along. With both
    // blank, 7001 is left out; naming it as the end brings it in. A code that matches nothing
    // gives an empty book, still with the outcome Done.
    struct Case {
        const char *start, *end;
        QStringList listed;
    } cases[] = {
        {"1002", "", {"1:1002", "1:100201", "1:100202"}},
        {"", "1003", {"1:1002", "1:100201", "1:100202", "1:1003", "1:100301"}},
        {"", "", {"1:1002", "1:100201", "1:100202", "1:1003", "1:100301", "1:2202"}},
        {"", "7001", {"1:1002", "1:100201", "1:100202", "1:1003", "1:100301", "1:2202", "1:7001"}},
        {"1002'", "", {}},
    };
    for (const Case& c : cases) {
        AccountBalanceSettings s = balanceSettings(1, 1);
        s.startAcct = c.start;
        s.endAcct = c.end;
        AccountBalanceBook book;
        ASSERT_EQ(book.query(*db, *calendar, s), AccountBalanceOutcome::Done) << c.start;
        EXPECT_EQ(codes(book), c.listed) << c.start << "/" << c.end;
    }
}

TEST_F(AccountBalance, ZeroRowsAreDroppedUnlessAskedForEvenWithYearToDateMovement) {
    AccountBalanceSettings s = balanceSettings(1, 1);
    // 2202's year-to-date credit does not save it: opening, period and closing amounts decide
    // whether a row is zero.
    s.includeZeroRows = false;
    AccountBalanceBook book;
    ASSERT_EQ(book.query(*db, *calendar, s), AccountBalanceOutcome::Done);
    EXPECT_FALSE(codes(book).contains("1:2202"));
    s.includeZeroRows = true;
    ASSERT_EQ(book.query(*db, *calendar, s), AccountBalanceOutcome::Done);
    EXPECT_TRUE(codes(book).contains("1:2202"));
}

TEST_F(AccountBalance, TotalsCountAccountsWithoutListedSubAccounts) {
    AccountBalanceSettings s = balanceSettings(1, 1);
    // Which accounts have listed sub-accounts must not depend on the sort order, so both orders
    // have to give the same totals.
    for (bool accountFirst : {true, false}) {
        s.accountFirst = accountFirst;
        AccountBalanceBook book;
        ASSERT_EQ(book.query(*db, *calendar, s), AccountBalanceOutcome::Done);
        // 100201 + 100202 + 100301 (not 1002, 1003); 2202's ytd credit.
        EXPECT_EQ(book.totals()[0], yuan(205));
        // Period debit of 100201 and 100202, 10 each. The closing debit below is 110 + 110 + 5 =
        // 225.
        EXPECT_EQ(book.totals()[2], yuan(20));
        EXPECT_EQ(book.totals()[5], yuan(30));
        EXPECT_EQ(book.totals()[6], yuan(225));
        const QStringList total = book.bodyCells(book.bodyRows());
        EXPECT_EQ(total[2], u("   合   计  "));
        EXPECT_EQ(total[4], "205");
    }
    // With the level limit the first level counts.
    s.acctLevel = 1;
    AccountBalanceBook book;
    ASSERT_EQ(book.query(*db, *calendar, s), AccountBalanceOutcome::Done);
    // At level 1 no sub-accounts are listed, so the parents themselves count: 100 for 1002 and 5
    // for 1003.
    EXPECT_EQ(book.totals()[0], yuan(105));
}

TEST_F(AccountBalance, UnpostedVouchersAreAddedUpTheChartWithoutWriting) {
    setPref("FCurrPeriod", 1);
    voucher(1, 1, {{"100201", 700, 0}, {"2202", 0, 700}});
    // 100203 has no stored balance row, so the replay has to make one for it.
    voucher(1, 2, {{"100203", 40, 0}, {"2202", 0, 40}});
    voucher(1, 3, {{"100201", 5000, 0}, {"2202", 0, 5000}});
    // The deleted voucher's 5000 must not show up in any figure below.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDeleted = 1 WHERE FNum = 3").ok());
    // Takes a sorted text copy of the stored balances. Comparing it before and after the query
    // shows that the replay stays in the book and leaves GLBal alone.
    const auto dump = [&] {
        QStringList rows;
        auto q = db->prepare("SELECT FPeriod || FAcctID || FCyID || FBegBal || FDebit || FEndBal FROM GLBal ORDER BY 1");
        while (q->next().valueOr(false))
            rows << q->getText(0);
        return rows;
    };
    const QStringList before = dump();
    AccountBalanceSettings s = balanceSettings(1, 1);
    s.includeUnposted = true;
    AccountBalanceBook book;
    ASSERT_EQ(book.query(*db, *calendar, s), AccountBalanceOutcome::Done);
    EXPECT_EQ(dump(), before);
    auto find = [&](const char* acct) -> const BalanceRow* {
        for (int i = 0; i < book.recordCount(); ++i)
            if (book.row(i).acct == acct)
                return &book.row(i);
        return nullptr;
    };
    ASSERT_TRUE(find("100201") && find("1002") && find("100203"));
    // Stored 10 plus the unposted 700. The year to date grows by the same 700, and the closing
    // balance goes from 110 to 810.
    EXPECT_EQ(find("100201")->debit, yuan(710));
    EXPECT_EQ(find("100201")->ytdDebit, yuan(710));
    EXPECT_EQ(find("100201")->end, yuan(810));
    EXPECT_EQ(find("1002")->end, yuan(850));  // 110 + 700 + 40
    // The new row opens at zero and closes at the voucher's 40.
    EXPECT_EQ(find("100203")->beg, Money());
    EXPECT_EQ(find("100203")->end, yuan(40));
    // 700 + 40 from the two live vouchers.
    EXPECT_EQ(find("2202")->credit, yuan(740));
    // The new row sorts into its place.
    EXPECT_EQ(codes(book).indexOf("1:100203"), codes(book).indexOf("1:100202") + 1);
}

TEST_F(AccountBalance, AllCurrenciesRowsRepeatNoCodeUnderTheRowAbove) {
    ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLCy (FCyID, FCyName) VALUES ('USD', '美元')").ok());
    // Together with the RMB row from SetUp, 100202 now has three rows: USD, RMB and the composite
    // one stored under "*".
    balanceRow(1, "100202", yuan(7), {}, {}, {}, {}, yuan(7), "USD");
    balanceRow(1, "100202", yuan(50), {}, {}, {}, {}, yuan(50), "*");
    AccountBalanceSettings s = balanceSettings(1, 1);
    s.mode = BookCyMode::All;
    // With no end given, the start limits the book to this one account.
    s.startAcct = "100202";
    AccountBalanceBook book;
    ASSERT_EQ(book.query(*db, *calendar, s), AccountBalanceOutcome::Done);
    // There is no total row in this mode, so the row count below is that of the balance rows.
    ASSERT_FALSE(book.hasTotalRow());
    ASSERT_EQ(book.bodyRows(), 3);  // USD, RMB, "*" (descending codes)
    // Asked out of order: a row depends only on the row above.
    const QStringList third = book.bodyCells(3);
    const QStringList first = book.bodyCells(1);
    EXPECT_EQ(first[1], "100202");
    EXPECT_EQ(first[3], "USD");
    EXPECT_EQ(third[1], QString());
    EXPECT_EQ(third[2], QString());
    EXPECT_EQ(third[3], u("综合本位币"));
    EXPECT_EQ(book.bodyCells(2)[1], QString());
}

// --- Trial balance ------------------------------------------------------------

TEST_F(AccountBalance, TrialBalanceLeavesOutOffBalanceAccountsAndTotalsFirstLevel) {
    TrialBalanceSettings s;
    s.period = 1;
    // Level 3 is deep enough to list the sub-accounts, which must still stay out of the totals
    // checked below.
    s.acctLevel = 3;
    s.composite = false;
    s.cyCode = "RMB";
    s.cyName = u("人民币");
    s.includeItems = true;
    TrialBalanceBook book;
    ASSERT_TRUE(book.query(*db, *calendar, s));
    QStringList listed;
    for (int i = 0; i < book.recordCount(); ++i)
        listed << book.row(i).acct;
    EXPECT_FALSE(listed.contains("7001"));
    EXPECT_TRUE(listed.contains("100201"));
    // 100 + 5. The sub-accounts are listed but not added, and the 9 of 7001 is missing although it
    // is a first-level account.
    EXPECT_EQ(book.totals()[0], yuan(105));  // 1002 + 1003
    EXPECT_EQ(book.totals()[2], yuan(10));
    EXPECT_EQ(book.totals()[5], Money());    // 2202 closes at 0 on the credit side
    const QStringList total = book.bodyCells(book.bodyRows());
    EXPECT_EQ(total[1], u("    合  计"));
    // The export puts period and currency ahead of the code and writes an empty amount as "0".
    const QStringList fields = book.exportFields(1);
    ASSERT_EQ(fields.size(), 10);
    EXPECT_EQ(fields[0], "1");
    EXPECT_EQ(fields[1], u("人民币"));
    EXPECT_EQ(fields[2], "1002");
    EXPECT_EQ(fields[5], "0");  // empty opening credit
    // A second-level account is indented by four spaces. The name reads as the code in this chart.
    EXPECT_EQ(book.bodyCells(2)[1], u("    100201"));
}

// --- Pre-printed fields -----------------------------------------------------

TEST(BookNoteFields, AnswersByName) {
    const QStringList balance{"3", "1002", u("银行存款"), "", "100", "", "5", "6", "7", "8", "9", "10"};
    EXPECT_EQ(BalanceNoteFieldValue("FPeriod", balance), "3");
    // Field names match whatever their case. An unknown name gives no value, which differs from an
    // empty one.
    EXPECT_EQ(BalanceNoteFieldValue("acctname", balance), u("银行存款"));
    EXPECT_EQ(BalanceNoteFieldValue("FEndCreditBal", balance), "10");
    EXPECT_EQ(BalanceNoteFieldValue("Other", balance), std::nullopt);

    const QStringList trial{"1002 ", u("  银行存款"), "1", "2", "3", "4", "5", "6"};
    const QString label = u("会计期间：2024年3月");
    // Code and name come back as one text; the padding and the indent of the cells shrink to a
    // single space.
    EXPECT_EQ(TrialBalanceNoteFieldValue("AcctName", trial, label, u("人民币")), u("1002 银行存款"));
    EXPECT_EQ(TrialBalanceNoteFieldValue("ENDCREDIT", trial, label, u("人民币")), "6");
    // No cell holds the year or the period, so both are read out of the label: 2024年3月 gives 2024
    // and 3.
    EXPECT_EQ(TrialBalanceNoteFieldValue("year", trial, label, u("人民币")), "2024");
    EXPECT_EQ(TrialBalanceNoteFieldValue("PERIOD", trial, label, u("人民币")), "3");
    EXPECT_EQ(TrialBalanceNoteFieldValue("CYNAME", trial, label, u("人民币")), u("人民币"));
    EXPECT_EQ(TrialBalanceNoteFieldValue("X", trial, label, u("人民币")), std::nullopt);

    // The cells follow the order of the general ledger's body rows, 19 in a base-currency book.
    // The day cell, index 8, is left empty, so the day has to come from the context.
    QStringList gl(19);
    gl[4] = "1002";
    gl[5] = u("银行存款");
    gl[7] = "3";
    gl[9] = u("记1～2");
    gl[10] = u("期 初 余 额");
    gl[12] = "10";
    gl[15] = u("借");
    gl[17] = "99";
    // The callback turns a period into its first or last date. For period 3 the end is 1 March
    // plus a month less a day, 31 March.
    GeneralLedgerFieldContext ctx{2024, u("币别：人民币"), [](int period, bool end) {
                                      const QDate first(2024, period, 1);
                                      return end ? first.addMonths(1).addDays(-1) : first;
                                  }};
    EXPECT_EQ(GeneralLedgerNoteFieldValue("DAY", gl, ctx), "1");  // opening: the start date
    // Only the summary text changes: it alone moves the day from the start of the period to its
    // end.
    gl[10] = u("本 期 合 计");
    EXPECT_EQ(GeneralLedgerNoteFieldValue("day", gl, ctx), "31");
    EXPECT_EQ(GeneralLedgerNoteFieldValue(u("科目代码"), gl, ctx), "1002");
    EXPECT_EQ(GeneralLedgerNoteFieldValue("ACCTNAME2", gl, ctx), u("银行存款"));
    EXPECT_EQ(GeneralLedgerNoteFieldValue("VCHGROUPNUM", gl, ctx), u("记1～2"));
    EXPECT_EQ(GeneralLedgerNoteFieldValue("BALANCE", gl, ctx), "99");
    EXPECT_EQ(GeneralLedgerNoteFieldValue("DC", gl, ctx), u("借"));
    // The currency name is the label without its 币别： prefix.
    EXPECT_EQ(GeneralLedgerNoteFieldValue("CYNAME", gl, ctx), u("人民币"));
    EXPECT_EQ(GeneralLedgerNoteFieldValue("YEAR", gl, ctx), "2024");
    // Unlike the other two lookups, this one answers an unknown name with the name itself.
    EXPECT_EQ(GeneralLedgerNoteFieldValue("Unknown", gl, ctx), "Unknown");
}

}  // namespace
}  // namespace qb::books
