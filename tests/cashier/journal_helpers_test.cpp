// The cashier's shared computations over journals made by the entry save:
// balances up to a row, order numbers, proposed dates, the last closed
// period, sums, and what each does when a read fails.
#include "tests/cashier/cashier_fixture.h"

#include "cashier/cashier_close.h"
#include "cashier/cashier_lookups.h"
#include "cashier/journal_helpers.h"
#include "db/glpref.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::cashier {
namespace {

using test::CashierFixture;

class JournalHelpers : public CashierFixture {};

Money M(double v) {
    return *Money::fromDouble(v);
}

TEST_F(JournalHelpers, BalanceAtADate) {
    // Period 1 and 2 rows of two bank accounts under 1002, and a statement.
    bank({2024, 1, 5}, 100, 0);
    bank({2024, 1, 5}, 0, 30);
    bank({2024, 2, 10}, 50, 0);
    bank({2024, 2, 10}, 7, 0, 0, "100202");
    // Rows of period 4 may be entered once period 2 is closed.
    closeThrough({2024, 2, 29});
    bank({2024, 4, 2}, 1, 0);
    struct Case {
        const char* name;
        const char* account;
        QDate date;
        int order;
        double want;
    } cases[] = {
        // An empty TRBankJnlBal: from period 1 with opening 0.
        {"empty_balances_before_day", "100201", {2024, 1, 5}, 0, 0},
        {"order_counts_up_to_n", "100201", {2024, 1, 5}, 1, 100},
        {"all_rows_of_the_day", "100201", {2024, 1, 5}, 2, 70},
        {"later_period", "100201", {2024, 3, 1}, -1, 120},
        {"parent_sums_prefix", "1002", {2024, 3, 1}, -1, 127},
    };
    for (const Case& c : cases) {
        auto b = JournalBalanceAt(*db, JournalKind::Bank, c.account, "RMB", c.date, c.order);
        ASSERT_TRUE(b.ok()) << c.name;
        EXPECT_EQ(*b, M(c.want)) << c.name;
    }

    // A balance row of period 2: a date two periods later takes its opening
    // plus every row from its first day (the period-1 rows are in the
    // opening).
    balanceRow(2, "100201", 1000);
    balanceRow(2, "100202", 500);
    auto later = JournalBalanceAt(*db, JournalKind::Bank, "100201", "RMB", {2024, 4, 30}, -1);
    ASSERT_TRUE(later.ok());
    EXPECT_EQ(*later, M(1000 + 50 + 1));
    auto parent = JournalBalanceAt(*db, JournalKind::Bank, "1002", "RMB", {2024, 4, 30}, -1);
    ASSERT_TRUE(parent.ok());
    EXPECT_EQ(*parent, M(1500 + 50 + 7 + 1));
    // A date before the last balance period reads from its own period: no
    // row of period 1, so only the rows from 1 January count.
    auto early = JournalBalanceAt(*db, JournalKind::Bank, "100201", "RMB", {2024, 1, 31}, -1);
    ASSERT_TRUE(early.ok());
    EXPECT_EQ(*early, M(70));
}

TEST_F(JournalHelpers, StatementCreditsAddAndDebitsSubtract) {
    ASSERT_TRUE(db->exec("INSERT INTO TRBankChkNote (FDate, FOrderID, FPeriod, FAcctID, FCyID, FDC, FAmount) VALUES "
                         "('2024-01-03', 1, 1, '100201', 'RMB', 'C', 1000000), "
                         "('2024-01-04', 1, 1, '100201', 'RMB', 'D', 300000)")
                    .ok());
    auto b = JournalBalanceAt(*db, JournalKind::Statement, "100201", "RMB", {2024, 1, 31}, -1);
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(*b, M(70));
}

TEST_F(JournalHelpers, NextOrderNumberRunsOverEveryAccountOfTheDay) {
    cash({2024, 1, 8}, 10, 0, 0, "100102");
    cash({2024, 1, 8}, 10, 0, 0, "100102");
    cash({2024, 1, 8}, 10, 0, 0, "100102");
    auto next = NextJournalOrderId(*db, JournalKind::Cash, {2024, 1, 8});
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(*next, 4);
    auto empty = NextJournalOrderId(*db, JournalKind::Cash, {2024, 1, 9});
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, 1);
    // The bank journal counts its own rows only.
    EXPECT_EQ(*NextJournalOrderId(*db, JournalKind::Bank, {2024, 1, 8}), 1);
}

TEST_F(JournalHelpers, DefaultDateStaysInTheCurrentPeriod) {
    setPref("FCurrPeriod", 3);
    auto proposed = [&](bool opening) {
        auto d = DefaultJournalDate(*db, JournalKind::Bank, opening);
        EXPECT_TRUE(d.ok());
        return d ? *d : QDate();
    };
    EXPECT_EQ(proposed(false), QDate(2024, 3, 1));  // no row yet
    bank({2024, 1, 20}, 10, 0);
    EXPECT_EQ(proposed(false), QDate(2024, 3, 1));  // latest in an earlier period
    closeThrough({2024, 1, 31});
    bank({2024, 3, 12}, 10, 0);
    EXPECT_EQ(proposed(false), QDate(2024, 3, 12));
    closeThrough({2024, 3, 31});
    bank({2024, 5, 2}, 10, 0);
    EXPECT_EQ(proposed(false), QDate(2024, 3, 31));  // latest in a later period
    // Opening items: the latest before the cashier start, else the first day
    // of the period before the current one.
    EXPECT_EQ(proposed(true), QDate(2024, 2, 1));
    setPref("FBankStatement", QDate(2024, 3, 1));
    EXPECT_EQ(proposed(true), QDate(2024, 1, 20));
}

TEST_F(JournalHelpers, LastClosedCashierPeriod) {
    // No closed row and an empty close date: 0.
    setPref("FTRClosedDate", Value::null());
    auto none = LastClosedCashierPeriod(*db, 2024, 1);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, 0);
    closeThrough({2024, 2, 29});
    EXPECT_EQ(*LastClosedCashierPeriod(*db, 2024, 1), 2);  // the close date's period
    cash({2024, 3, 10}, 10, 0);
    bank({2024, 4, 10}, 10, 0);
    closeThrough({2024, 5, 31});
    EXPECT_EQ(*LastClosedCashierPeriod(*db, 2024, 1), 5);
    setPref("FTRClosedDate", Value::null());
    EXPECT_EQ(*LastClosedCashierPeriod(*db, 2024, 1), 3);  // the closed rows
    EXPECT_EQ(*LastClosedCashierPeriod(*db, 2024, 2), 4);
    EXPECT_EQ(*LastClosedCashierPeriod(*db, 2023, 2), 0);  // rows of another calendar year
}

TEST_F(JournalHelpers, AFailedReadIsReportedNotReadAsZero) {
    bank({2024, 1, 5}, 100, 0);
    db->injectFailure(SQLITE_IOERR);
    EXPECT_FALSE(LastClosedCashierPeriod(*db, 2024, 2).ok());
    db->injectFailure(SQLITE_IOERR);
    EXPECT_FALSE(NextJournalOrderId(*db, JournalKind::Bank, {2024, 1, 5}).ok());
    // Every step of the balance may fail; none gives a partial figure.
    for (int step = 1; step <= 8; ++step) {
        db->injectFailure(SQLITE_IOERR, step);
        auto b = JournalBalanceAt(*db, JournalKind::Bank, "100201", "RMB", {2024, 2, 1}, -1);
        db->injectFailure(0);
        if (b.ok()) {
            EXPECT_EQ(*b, M(100)) << "step " << step;
        }
    }
    db->injectFailure(0);
}

TEST_F(JournalHelpers, EnabledByBalancesOrAStartInTheCurrentPeriod) {
    EXPECT_TRUE(*CashierEnabled(*db));  // started with the current period
    setPref("FCurrPeriod", 2);
    EXPECT_FALSE(*CashierEnabled(*db));  // started in an earlier period, no balances
    balanceRow(1, "100201", 0);
    EXPECT_TRUE(*CashierEnabled(*db));
}

TEST_F(JournalHelpers, SumsAndRates) {
    bank({2024, 1, 5}, 100, 0);
    bank({2024, 1, 6}, 0, 40);
    bank({2024, 2, 6}, 0, 5);
    // Marked on 1 February: open at the end of January, closed after.
    ASSERT_TRUE(db->exec("UPDATE TRBankJnl SET FChecked = 1, FCheckedDate = '2024-02-01' WHERE FDate = '2024-01-05'").ok());
    EXPECT_EQ(*SumUnreconciledAmount(*db, false, "100201", "RMB", {2024, 1, 31}, true), M(100));
    EXPECT_EQ(*SumUnreconciledAmount(*db, false, "100201", "RMB", {2024, 2, 29}, true), M(0));
    EXPECT_EQ(*SumJournalMovement(*db, true, JournalKind::Bank, "100201", "RMB", {2024, 1, 15}, false), M(40));
    EXPECT_EQ(*SumJournalMovement(*db, false, JournalKind::Bank, "100201", "RMB", {2024, 1, 5}, true), M(100));
    EXPECT_EQ(*SumJournalMovement(*db, true, JournalKind::Bank, "1002", "RMB", {2024, 1, 15}, true), M(0));
    EXPECT_DOUBLE_EQ(*RateFactor(*db, "USD", 7), 7.0);
    EXPECT_DOUBLE_EQ(*RateFactor(*db, "USD2", 4), 0.25);
    EXPECT_DOUBLE_EQ(*RateFactor(*db, "USD2", 0), 0.0);
    EXPECT_DOUBLE_EQ(*RateFactor(*db, "EUR", 3), 3.0);
}

TEST(ChequeRanges, NumbersAgainstRanges) {
    struct Case {
        const char* number;
        const char* ranges;
        bool want;
    } cases[] = {
        {"1025", "1001-1050", true}, {"1051", "1001-1050", false}, {"5", "-9", true},
        {"5000", "3000-", true},     {"7", "1-9", true},           {"50", "1-9", false},
        {"8", "1-5,,8", true},       {"3", ",1-5", true},          {"12", "", false},
        {"abc", "", false},  // an empty text holds no number
        {"0", "1-5,", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsChequeNoInRanges(QString::fromUtf8(c.number), QString::fromUtf8(c.ranges)), c.want)
            << c.number << " in " << c.ranges;
}

TEST_F(JournalHelpers, AccountTestsFailClosed) {
    EXPECT_TRUE(IsCashAccount(*db, "100101"));
    EXPECT_FALSE(IsCashAccount(*db, "100201"));
    EXPECT_TRUE(IsFlaggedBankAccount(*db, "100202"));
    EXPECT_FALSE(IsFlaggedBankAccount(*db, "100101"));
    EXPECT_TRUE(AccountExists(*db, "100103"));
    EXPECT_FALSE(AccountExists(*db, "9999"));
    db->injectFailure(SQLITE_IOERR);
    EXPECT_FALSE(AccountExists(*db, "100103"));
    db->injectFailure(SQLITE_IOERR);
    EXPECT_FALSE(IsFlaggedBankAccount(*db, "100202"));
    db->injectFailure(SQLITE_IOERR);
    EXPECT_FALSE(IsCashAccount(*db, "100101"));
    db->injectFailure(0);
    EXPECT_EQ(CashAccountCodes(*db).valueOr({}), (QStringList{"100101", "100102", "100103"}));
    EXPECT_EQ(BankAccountCodes(*db).valueOr({}), (QStringList{"100201", "100202"}));
    EXPECT_EQ(FirstCashAccount(*db), "1001");
    EXPECT_EQ(LastBankAccountId(*db), "100202");
    setPref("FCashAc", QString());
    EXPECT_TRUE(CashAccountCodes(*db).valueOr({"x"}).isEmpty());
}

}  // namespace
}  // namespace qb::cashier
