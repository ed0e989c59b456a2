// The account balance sheet's rows, totals and order on a set whose balances
// come from posting: a three-level branch of sub-accounts, an account with
// customers, vouchers in US dollars, an off-balance account and, in the
// current period, unposted vouchers that reach accounts, items and a
// currency without a stored balance row.  Each case lists every row with its
// key and figures, then the totals, exactly as the sheet holds them.
#include "tests/books/ledger_fixture.h"

#include "books/balances/account_balance_book.h"
#include "db/calendar.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::books {
namespace {

using test::u;
using test::yuan;

// Fixture that gives each test the same small ledger: SetUp builds the accounts, customers and
// vouchers through book() and post(), and dump() turns a queried sheet into text that can be
// compared line by line. The expected figures are sums over these vouchers, so changing one amount
// here moves the rows of its account, of the accounts above it and the totals in many cases at
// once.
class AccountBalanceSheet : public test::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        // OR IGNORE leaves a dollar row that the set already holds as it is. Both rates are 7, the
        // same rate book() writes on its dollar lines.
        ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) "
                             "VALUES ('USD', ?, '*', 7, 7)",
                             {u("美元")})
                        .ok());
        // Three items of class 1, each a level 1 detail item. Item 02 is first used in period 2
        // and a3 only by an unposted voucher, so the sheet has to show items with different
        // histories.
        ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDetail, FLevel) VALUES "
                             "(1, '01', ?, 1, 1), (1, '02', ?, 1, 1), (1, 'a3', ?, 1, 1)",
                             {u("华东"), u("华北"), u("华南")})
                        .ok());
        account("100202", "D");
        account("10020201", "D");
        account("10020202", "D");
        // 1122 is the account kept by items of class 1. Its lines in book() name a customer, and
        // the sheet shows it both as a whole (class 0, item *) and per customer when items are
        // asked for.
        account("1122", "D", false, false, 1);
        account("7001", "D");
        account("7002", "C");
        // Group 600 makes 7001 and 7002 off-balance accounts. They stay out of the sheets queried
        // without an account range and appear in the case that asks for 6602 to 7002.
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FGroup = 600 WHERE FAcctID IN ('7001', '7002')").ok());
        // Accounts that have sub-accounts must not count as detail: the totals add leaf accounts,
        // and counting 1002 beside 100201 would take the same money twice.
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FDetail = 0, FLevel = 2 WHERE FAcctID IN ('1002', '100202')").ok());
        // Each underscore in LIKE stands for exactly one character, so this reaches 10020201 and
        // 10020202 but not 100202 itself.
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FLevel = 3 WHERE FAcctID LIKE '100202__'").ok());
        calendar = std::make_unique<db::AccountSetCalendar>(*db);

        // Periods 1 and 2 posted, period 2 current with unposted vouchers.
        book(1, 1, {{"100201", 100, 0}, {"2202", 0, 100}});
        book(1, 2, {{"1122", 50, 0, "01"}, {"6001", 0, 50}});
        // Ten dollars at 7 make the 70 yuan debit. Only the debit side is in dollars, which is why
        // the RMB sheet for both periods totals 227.5 against 297.5, a gap of 70, while the
        // composite sheet balances at 297.5 on both sides.
        book(1, 3, {{"10020201", 70, 0, {}, 10}, {"2202", 0, 70}});
        book(1, 4, {{"7001", 9, 0}, {"7002", 0, 9}});
        book(2, 1, {{"10020202", 30, 0}, {"100201", 0, 30}});
        // One voucher moves two customers: 1122 as a whole gets 35 debit and 20 credit, closing at
        // 15, while customer 01 closes at -20 and customer 02 at 35.
        book(2, 2, {{"1122", 0, 20, "01"}, {"1122", 35, 0, "02"}, {"6001", 0, 15}});
        book(2, 3, {{"6602", 12.5, 0}, {"1001", 0, 12.5}});
        // Posting comes before the next group of vouchers is booked, because whatever is booked
        // after it stays unposted. Moving a book() call across these two lines changes which
        // sheets show it.
        post(1);
        post(2);
        // Unposted: a sub-account, an item, a dollar line and an off-balance
        // line without a stored row of their own, and one deleted voucher.
        book(2, 4, {{"100201", 40, 0}, {"10020202", 0, 40}});
        // Two dollars at 7 make 14. In period 2 neither 10020201 nor customer a3 has a posted
        // movement, so their rows must come from this voucher alone.
        book(2, 5, {{"10020201", 14, 0, {}, 2}, {"1122", 0, 14, "a3"}});
        book(2, 6, {{"1122", 8, 0, "01"}, {"2202", 0, 8}});
        book(2, 7, {{"7002", 3, 0}, {"7001", 0, 3}});
        // The amount is far larger than the others so that it stands out if it leaks into a sheet:
        // 6602 must stay at 12.5 debit and 1001 at 12.5 credit.
        book(2, 8, {{"6602", 1000, 0}, {"1001", 0, 1000}});
        // The voucher is saved normally first and then marked deleted in the table, so it is
        // present but must not be counted.
        ASSERT_TRUE(db->exec("UPDATE GLVch SET FDeleted = 1 WHERE FPeriod = 2 AND FNum = 8").ok());
    }

    // One voucher line in short form. Debit and credit are in yuan even on a dollar line, so a
    // line with usd 10 must also carry 70 as its debit or credit.
    struct Line {
        QString acct;
        double debit = 0, credit = 0;
        QString customer = {};
        double usd = 0;  // a dollar line at 7
    };
    // Saves one voucher as new, without posting it. The date is the 15th of the month whose number
    // is the period, so period must be a valid month. The lines have to balance in yuan, as those
    // in SetUp do.
    void book(int period, int number, std::vector<Line> lines) {
        voucher::VoucherHeader h = header(QStringLiteral("记"), number);
        h.FPeriod = period;
        h.FDate = QDate(2024, period, 15);
        std::vector<voucher::VoucherEntry> es;
        for (const Line& l : lines) {
            auto e = entry(l.acct, yuan(l.debit), yuan(l.credit));
            // The customer code goes into both the customer field and the class and item pair; the
            // sheet's item rows show class 1 with this code. Lines without a customer keep what
            // entry() set.
            if (!l.customer.isEmpty()) {
                e.FCustID = l.customer;
                e.FClsID = 1;
                e.FObjID = l.customer;
            }
            // Zero means no foreign currency, and the entry then keeps the currency entry() gave
            // it. The exact comparison works because the value is either the default or a literal.
            if (l.usd != 0) {
                e.FCyID = "USD";
                e.FExchRate = 7;
                // yuan() serves here just to turn a number into an amount; the amount itself is in
                // dollars.
                e.FFcyAmt = yuan(l.usd);
            }
            es.push_back(e);
        }
        // A fatal assertion in a helper returns from the helper alone, so SetUp goes on to the
        // next voucher, but the test body is then not run. The prompts in the message tell why the
        // save was refused.
        ASSERT_EQ(save(voucher::VoucherMode::New, h, es), 0) << ui.prompts().join("|").toStdString();
        // Clearing the recorded prompts keeps those of one voucher out of the failure message of
        // the next.
        ui.clearRecords();
    }

    // Writes one line per row: period, account, class, item, currency, then opening, debit,
    // credit, year-to-date debit and credit, and closing. A plus after the currency marks the row
    // holding the yuan value of a foreign currency, so USD 10 is followed by USD+ 70.
    static QString dump(const AccountBalanceBook& b) {
        QStringList out;
        for (int i = 0; i < b.recordCount(); ++i) {
            const BalanceRow& r = b.row(i);
            // Each arg() call fills the lowest numbered places still open, so the order of the
            // calls matters: three single values, then six texts at once for places 4 to 9, then
            // the last three.
            out << QStringLiteral("%1 %2 %3 %4 %5%6 %7 %8 %9 %10 %11 %12")
                       .arg(r.period)
                       .arg(r.acct)
                       .arg(r.cls)
                       .arg(r.obj, r.cy, r.base ? QStringLiteral("+") : QString(), AmountText(r.beg),
                            AmountText(r.debit), AmountText(r.credit))
                       .arg(AmountText(r.ytdDebit), AmountText(r.ytdCredit), AmountText(r.end));
        }
        // The sheets that list all currencies have no total row, so their text must end without a
        // line starting with an equals sign.
        if (b.hasTotalRow()) {
            QStringList totals;
            // Eight figures: opening, movement, year to date and closing, each as a debit and
            // credit pair. Closing is split by the account's direction, not by sign: in the first
            // case 1001, 100201, 10020202, 1122 and 6602 net to 15 and 2202 with 6001 to 185.
            for (const Money& m : b.totals())
                totals << AmountText(m);
            out << QStringLiteral("= ") + totals.join(QLatin1Char(' '));
        }
        return out.join(QLatin1Char('\n'));
    }

    std::unique_ptr<db::AccountSetCalendar> calendar;
};

// Over periods 1 and 2 the totals add up the movements of both periods and
// take each leaf account's opening from its first period and its year to
// date and closing from its last (here period 2's own rows, which the
// posting without a close between leaves without the carry of period 1).
TEST_F(AccountBalanceSheet, RowsTotalsAndOrderOverModesItemsAndUnpostedVouchers) {
    struct Case {
        const char* name;
        BookCyMode mode;
        // First and last period; 0 and 0 give the current period, here 2.
        int p0, p1;
        // With accountFirst the rows run by account and then period, otherwise by period and then
        // account. Rows that close at zero but have movements, such as 1002 in period 2, appear
        // even when zero is false.
        bool items, unposted, zero, accountFirst;
        // A start without an end selects that account and its branch, an end without a start
        // everything up to and including it, and two empty texts the whole sheet without the
        // off-balance accounts.
        const char *start, *end;
        // 0 sets no limit. At level 2 the row of 10020202 disappears and 100202 takes its place in
        // the totals: 40 + 30 + 43 = 113 debit.
        int level;
        const char* expected;
    } cases[] = {
        {"base year", BookCyMode::Base, 1, 2, false, false, false, true, "", "", 0, R"(
2 1001 0 * RMB 0 0 12.5 0 12.5 -12.5
1 1002 0 * RMB 0 100 0 100 0 100
2 1002 0 * RMB 0 30 30 30 30 0
1 100201 0 * RMB 0 100 0 100 0 100
2 100201 0 * RMB 0 0 30 0 30 -30
2 100202 0 * RMB 0 30 0 30 0 30
2 10020202 0 * RMB 0 30 0 30 0 30
1 1122 0 * RMB 0 50 0 50 0 50
2 1122 0 * RMB 0 35 20 35 20 15
1 2202 0 * RMB 0 0 170 0 170 -170
1 6001 0 * RMB 0 0 50 0 50 -50
2 6001 0 * RMB 0 0 15 0 15 -15
2 6602 0 * RMB 0 12.5 0 12.5 0 12.5
= 0 0 227.5 297.5 77.5 247.5 15 185)"},
        {"base current unposted", BookCyMode::Base, 2, 2, false, true, true, false, "", "", 0, R"(
2 1001 0 * RMB 0 0 12.5 0 12.5 -12.5
2 1002 0 * RMB 0 70 70 70 70 0
2 100201 0 * RMB 0 40 30 40 30 10
2 100202 0 * RMB 0 30 40 30 40 -10
2 10020202 0 * RMB 0 30 40 30 40 -10
2 1122 0 * RMB 0 43 34 43 34 9
2 2202 0 * RMB 0 0 8 0 8 -8
2 6001 0 * RMB 0 0 15 0 15 -15
2 6602 0 * RMB 0 12.5 0 12.5 0 12.5
= 0 0 125.5 139.5 125.5 139.5 9 23)"},
        {"base year items unposted", BookCyMode::Base, 1, 2, true, true, false, true, "", "", 0, R"(
2 1001 0 * RMB 0 0 12.5 0 12.5 -12.5
1 1002 0 * RMB 0 100 0 100 0 100
2 1002 0 * RMB 0 70 70 70 70 0
1 100201 0 * RMB 0 100 0 100 0 100
2 100201 0 * RMB 0 40 30 40 30 10
2 100202 0 * RMB 0 30 40 30 40 -10
2 10020202 0 * RMB 0 30 40 30 40 -10
1 1122 0 * RMB 0 50 0 50 0 50
1 1122 1 01 RMB 0 50 0 50 0 50
2 1122 0 * RMB 0 43 34 43 34 9
2 1122 1 01 RMB 0 8 20 8 20 -12
2 1122 1 02 RMB 0 35 0 35 0 35
2 1122 1 a3 RMB 0 0 14 0 14 -14
1 2202 0 * RMB 0 0 170 0 170 -170
2 2202 0 * RMB 0 0 8 0 8 -8
1 6001 0 * RMB 0 0 50 0 50 -50
2 6001 0 * RMB 0 0 15 0 15 -15
2 6602 0 * RMB 0 12.5 0 12.5 0 12.5
= 0 0 275.5 359.5 125.5 139.5 9 23)"},
        {"base current items unposted by period", BookCyMode::Base, 0, 0, true, true, false, false, "", "", 0,
         R"(
2 1001 0 * RMB 0 0 12.5 0 12.5 -12.5
2 1002 0 * RMB 0 70 70 70 70 0
2 100201 0 * RMB 0 40 30 40 30 10
2 100202 0 * RMB 0 30 40 30 40 -10
2 10020202 0 * RMB 0 30 40 30 40 -10
2 1122 0 * RMB 0 43 34 43 34 9
2 1122 1 01 RMB 0 8 20 8 20 -12
2 1122 1 02 RMB 0 35 0 35 0 35
2 1122 1 a3 RMB 0 0 14 0 14 -14
2 2202 0 * RMB 0 0 8 0 8 -8
2 6001 0 * RMB 0 0 15 0 15 -15
2 6602 0 * RMB 0 12.5 0 12.5 0 12.5
= 0 0 125.5 139.5 125.5 139.5 9 23)"},
        {"dollars year items unposted", BookCyMode::Foreign, 1, 2, true, true, true, false, "", "", 0, R"(
1 1002 0 * USD 0 10 0 10 0 10
1 100202 0 * USD 0 10 0 10 0 10
1 10020201 0 * USD 0 10 0 10 0 10
2 1002 0 * USD 0 2 0 2 0 2
2 100202 0 * USD 0 2 0 2 0 2
2 10020201 0 * USD 0 2 0 2 0 2
= 0 0 12 0 2 0 2 0)"},
        {"dollars year", BookCyMode::Foreign, 1, 2, false, false, false, true, "", "", 0, R"(
1 1002 0 * USD 0 10 0 10 0 10
1 100202 0 * USD 0 10 0 10 0 10
1 10020201 0 * USD 0 10 0 10 0 10
= 0 0 10 0 10 0 10 0)"},
        {"composite current items unposted", BookCyMode::Composite, 2, 2, true, true, false, true, "", "", 0,
         R"(
2 1001 0 * * 0 0 12.5 0 12.5 -12.5
2 1002 0 * * 0 84 70 84 70 14
2 100201 0 * * 0 40 30 40 30 10
2 100202 0 * * 0 44 40 44 40 4
2 10020201 0 * * 0 14 0 14 0 14
2 10020202 0 * * 0 30 40 30 40 -10
2 1122 0 * * 0 43 34 43 34 9
2 1122 1 01 * 0 8 20 8 20 -12
2 1122 1 02 * 0 35 0 35 0 35
2 1122 1 a3 * 0 0 14 0 14 -14
2 2202 0 * * 0 0 8 0 8 -8
2 6001 0 * * 0 0 15 0 15 -15
2 6602 0 * * 0 12.5 0 12.5 0 12.5
= 0 0 139.5 139.5 139.5 139.5 23 23)"},
        {"composite year items", BookCyMode::Composite, 1, 2, true, false, true, false, "", "", 0, R"(
1 1002 0 * * 0 170 0 170 0 170
1 100201 0 * * 0 100 0 100 0 100
1 100202 0 * * 0 70 0 70 0 70
1 10020201 0 * * 0 70 0 70 0 70
1 1122 0 * * 0 50 0 50 0 50
1 1122 1 01 * 0 50 0 50 0 50
1 2202 0 * * 0 0 170 0 170 -170
1 6001 0 * * 0 0 50 0 50 -50
2 1001 0 * * 0 0 12.5 0 12.5 -12.5
2 1002 0 * * 0 30 30 30 30 0
2 100201 0 * * 0 0 30 0 30 -30
2 100202 0 * * 0 30 0 30 0 30
2 10020202 0 * * 0 30 0 30 0 30
2 1122 0 * * 0 35 20 35 20 15
2 1122 1 01 * 0 0 20 0 20 -20
2 1122 1 02 * 0 35 0 35 0 35
2 6001 0 * * 0 0 15 0 15 -15
2 6602 0 * * 0 12.5 0 12.5 0 12.5
= 0 0 297.5 297.5 147.5 247.5 85 185)"},
        {"all year items unposted", BookCyMode::All, 1, 2, true, true, false, true, "", "", 0, R"(
2 1001 0 * RMB 0 0 12.5 0 12.5 -12.5
2 1001 0 * * 0 0 12.5 0 12.5 -12.5
1 1002 0 * USD 0 10 0 10 0 10
1 1002 0 * USD+ 0 70 0 70 0 70
1 1002 0 * RMB 0 100 0 100 0 100
1 1002 0 * * 0 170 0 170 0 170
2 1002 0 * USD 0 2 0 2 0 2
2 1002 0 * USD+ 0 14 0 14 0 14
2 1002 0 * RMB 0 70 70 70 70 0
2 1002 0 * * 0 84 70 84 70 14
1 100201 0 * RMB 0 100 0 100 0 100
1 100201 0 * * 0 100 0 100 0 100
2 100201 0 * RMB 0 40 30 40 30 10
2 100201 0 * * 0 40 30 40 30 10
1 100202 0 * USD 0 10 0 10 0 10
1 100202 0 * USD+ 0 70 0 70 0 70
1 100202 0 * * 0 70 0 70 0 70
2 100202 0 * USD 0 2 0 2 0 2
2 100202 0 * USD+ 0 14 0 14 0 14
2 100202 0 * RMB 0 30 40 30 40 -10
2 100202 0 * * 0 44 40 44 40 4
1 10020201 0 * USD 0 10 0 10 0 10
1 10020201 0 * USD+ 0 70 0 70 0 70
1 10020201 0 * * 0 70 0 70 0 70
2 10020201 0 * USD 0 2 0 2 0 2
2 10020201 0 * USD+ 0 14 0 14 0 14
2 10020201 0 * * 0 14 0 14 0 14
2 10020202 0 * RMB 0 30 40 30 40 -10
2 10020202 0 * * 0 30 40 30 40 -10
1 1122 0 * RMB 0 50 0 50 0 50
1 1122 0 * * 0 50 0 50 0 50
1 1122 1 01 RMB 0 50 0 50 0 50
1 1122 1 01 * 0 50 0 50 0 50
2 1122 0 * RMB 0 43 34 43 34 9
2 1122 0 * * 0 43 34 43 34 9
2 1122 1 01 RMB 0 8 20 8 20 -12
2 1122 1 01 * 0 8 20 8 20 -12
2 1122 1 02 RMB 0 35 0 35 0 35
2 1122 1 02 * 0 35 0 35 0 35
2 1122 1 a3 RMB 0 0 14 0 14 -14
2 1122 1 a3 * 0 0 14 0 14 -14
1 2202 0 * RMB 0 0 170 0 170 -170
1 2202 0 * * 0 0 170 0 170 -170
2 2202 0 * RMB 0 0 8 0 8 -8
2 2202 0 * * 0 0 8 0 8 -8
1 6001 0 * RMB 0 0 50 0 50 -50
1 6001 0 * * 0 0 50 0 50 -50
2 6001 0 * RMB 0 0 15 0 15 -15
2 6001 0 * * 0 0 15 0 15 -15
2 6602 0 * RMB 0 12.5 0 12.5 0 12.5
2 6602 0 * * 0 12.5 0 12.5 0 12.5)"},
        {"all year", BookCyMode::All, 1, 2, false, false, true, false, "", "", 0, R"(
1 1002 0 * USD 0 10 0 10 0 10
1 1002 0 * USD+ 0 70 0 70 0 70
1 1002 0 * RMB 0 100 0 100 0 100
1 1002 0 * * 0 170 0 170 0 170
1 100201 0 * RMB 0 100 0 100 0 100
1 100201 0 * * 0 100 0 100 0 100
1 100202 0 * USD 0 10 0 10 0 10
1 100202 0 * USD+ 0 70 0 70 0 70
1 100202 0 * * 0 70 0 70 0 70
1 10020201 0 * USD 0 10 0 10 0 10
1 10020201 0 * USD+ 0 70 0 70 0 70
1 10020201 0 * * 0 70 0 70 0 70
1 1122 0 * RMB 0 50 0 50 0 50
1 1122 0 * * 0 50 0 50 0 50
1 2202 0 * RMB 0 0 170 0 170 -170
1 2202 0 * * 0 0 170 0 170 -170
1 6001 0 * RMB 0 0 50 0 50 -50
1 6001 0 * * 0 0 50 0 50 -50
2 1001 0 * RMB 0 0 12.5 0 12.5 -12.5
2 1001 0 * * 0 0 12.5 0 12.5 -12.5
2 1002 0 * RMB 0 30 30 30 30 0
2 1002 0 * * 0 30 30 30 30 0
2 100201 0 * RMB 0 0 30 0 30 -30
2 100201 0 * * 0 0 30 0 30 -30
2 100202 0 * RMB 0 30 0 30 0 30
2 100202 0 * * 0 30 0 30 0 30
2 10020202 0 * RMB 0 30 0 30 0 30
2 10020202 0 * * 0 30 0 30 0 30
2 1122 0 * RMB 0 35 20 35 20 15
2 1122 0 * * 0 35 20 35 20 15
2 6001 0 * RMB 0 0 15 0 15 -15
2 6001 0 * * 0 0 15 0 15 -15
2 6602 0 * RMB 0 12.5 0 12.5 0 12.5
2 6602 0 * * 0 12.5 0 12.5 0 12.5)"},
        {"branch 1002 unposted", BookCyMode::Base, 1, 2, false, true, false, false, "1002", "", 0, R"(
1 1002 0 * RMB 0 100 0 100 0 100
1 100201 0 * RMB 0 100 0 100 0 100
2 1002 0 * RMB 0 70 70 70 70 0
2 100201 0 * RMB 0 40 30 40 30 10
2 100202 0 * RMB 0 30 40 30 40 -10
2 10020202 0 * RMB 0 30 40 30 40 -10
= 0 0 170 70 70 70 0 0)"},
        {"up to 1122 level 2 unposted", BookCyMode::Base, 2, 2, true, true, true, true, "", "1122", 2, R"(
2 1001 0 * RMB 0 0 12.5 0 12.5 -12.5
2 1002 0 * RMB 0 70 70 70 70 0
2 100201 0 * RMB 0 40 30 40 30 10
2 100202 0 * RMB 0 30 40 30 40 -10
2 1122 0 * RMB 0 43 34 43 34 9
2 1122 1 01 RMB 0 8 20 8 20 -12
2 1122 1 02 RMB 0 35 0 35 0 35
2 1122 1 a3 RMB 0 0 14 0 14 -14
= 0 0 113 116.5 113 116.5 -3.5 0)"},
        {"off-balance range unposted", BookCyMode::Base, 1, 2, false, true, false, true, "6602", "7002", 0, R"(
2 6602 0 * RMB 0 12.5 0 12.5 0 12.5
1 7001 0 * RMB 0 9 0 9 0 9
2 7001 0 * RMB 0 0 3 0 3 -3
1 7002 0 * RMB 0 0 9 0 9 -9
2 7002 0 * RMB 0 3 0 3 0 3
= 0 0 24.5 12 15.5 3 9.5 -3)"},
    };
    for (const Case& c : cases) {
        AccountBalanceSettings s;
        s.mode = c.mode;
        // The currency code narrows the sheet in the base and foreign modes; the composite and
        // all-currency cases pass RMB too, yet their expected rows include the dollar amounts.
        s.cyCode = c.mode == BookCyMode::Foreign ? QStringLiteral("USD") : QStringLiteral("RMB");
        s.firstPeriod = c.p0;
        s.lastPeriod = c.p1;
        s.includeItems = c.items;
        s.includeUnposted = c.unposted;
        s.includeZeroRows = c.zero;
        s.accountFirst = c.accountFirst;
        s.startAcct = c.start;
        s.endAcct = c.end;
        s.acctLevel = c.level;
        AccountBalanceBook sheet;
        // A failed query ends the test, since there is no sheet to compare, while a difference in
        // the text below is recorded and the remaining cases still run.
        ASSERT_EQ(sheet.query(*db, *calendar, s), AccountBalanceOutcome::Done) << c.name;
        // trimmed() drops the line break that follows the opening of each raw string. Comparing as
        // std::string lets a failure print the differing lines.
        EXPECT_EQ(dump(sheet).toStdString(), QString::fromUtf8(c.expected).trimmed().toStdString()) << c.name;
    }
}

// The unposted vouchers read into the sheet move exactly the rows posting
// them moves: in every currency mode, with items, the sheet of the current
// period with unposted vouchers equals the sheet once they are posted.
TEST_F(AccountBalanceSheet, UnpostedVouchersMoveTheRowsPostingMoves) {
    // The order of this list ties the results together: entry i of each returned vector belongs to
    // modes[i], which the failure messages rely on.
    const BookCyMode modes[] = {BookCyMode::Base, BookCyMode::Foreign, BookCyMode::Composite, BookCyMode::All};
    // Queries the sheet of period 2 once per mode and returns the dumps. It reads the database
    // afresh on each call, so the same call before and after a change shows what the change did.
    auto sheets = [&](bool unposted) {
        std::vector<QString> out;
        for (BookCyMode mode : modes) {
            AccountBalanceSettings s;
            s.mode = mode;
            s.cyCode = mode == BookCyMode::Foreign ? QStringLiteral("USD") : QStringLiteral("RMB");
            s.firstPeriod = s.lastPeriod = 2;
            s.includeItems = true;
            s.includeUnposted = unposted;
            AccountBalanceBook sheet;
            // EXPECT is needed here because the ASSERT macros return without a value and cannot be
            // used in a function that returns one.
            EXPECT_EQ(sheet.query(*db, *calendar, s), AccountBalanceOutcome::Done);
            out.push_back(dump(sheet));
        }
        return out;
    };
    const std::vector<QString> before = sheets(true);
    // The unposted lines come from the set's index of them; read from the
    // table alone (a set the index has not reached) they give the same rows.
    ASSERT_TRUE(db->scalar("SELECT 1 FROM sqlite_master WHERE name = 'GLVch_Unposted'")->toBool());
    ASSERT_TRUE(db->dropIndex("GLVch_Unposted").ok());
    const std::vector<QString> fromTable = sheets(true);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i].toStdString(), fromTable[i].toStdString()) << "mode " << int(modes[i]);
    // Both readings with unposted vouchers must be finished by now, because posting moves those
    // vouchers into the stored balances.
    post(2);
    // With unposted vouchers left out, the figures can come only from what posting stored. The
    // deleted voucher has to be missing on both sides for the texts to agree.
    const std::vector<QString> after = sheets(false);
    // The sizes must match before the loop uses one index for both vectors.
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i].toStdString(), after[i].toStdString()) << "mode " << int(modes[i]);
}

}  // namespace
}  // namespace qb::books
