// The cashier's second year, on rows saved by the entry dialogs and the
// line editor, closed by the cashier's period-end close and carried over by
// the ledger's year-end close: the balances the long-outstanding items show
// and store on the rows they walk are the journal's own, and the fund daily
// report and the balance-adjustment statement of a day of the year before
// start from that day's balances.  And a statement line closed before the
// statement window gave it a balance gets its running balance, as a journal
// row does.

#include "cashier/bank_balance_statement.h"
#include "cashier/day_close.h"
#include "cashier/fund_report.h"
#include "cashier/journal_helpers.h"
#include "cashier/journal_view.h"
#include "cashier/opening_balances.h"
#include "cashier/statement_files.h"
#include "cashier/statement_lines.h"
#include "common/ui_service.h"
#include "db/calendar.h"
#include "period/year_end.h"
#include "tests/cashier/cashier_fixture.h"

#include <gtest/gtest.h>

namespace qb::cashier {
namespace {

namespace MsgResult = common::MsgResult;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class OutstandingItemsSecondYear : public test::CashierFixture {
protected:
    void SetUp() override {
        CashierFixture::SetUp();
        ASSERT_TRUE(InitOpeningBalanceRows(*db, true, 1).ok());
        ASSERT_TRUE(SaveOpeningBalance(*db, true, {QStringLiteral("100201"), QStringLiteral("RMB")}, 1, m(1000),
                                       m(1000))
                        .ok());
        // The ledger in its last period (as the ledger's monthly closes
        // leave it); the cashier enters each month's rows and closes its
        // end, then the ledger closes the year.
        setPref("FCurrPeriod", 12);
        for (int month = 1; month <= 12; ++month) {
            if (month == 3) {
                bank({2024, 3, 10}, 200, 0);
                line({2024, 3, 12}, 'C', 200);
            } else if (month == 12) {
                bank({2024, 12, 10}, 0, 50);
                line({2024, 12, 20}, 'D', 80);
            }
            auto closed = ClosePeriodEnd(*db, QDate(2024, month, 1).addMonths(1).addDays(-1), {});
            ASSERT_TRUE(closed.ok() && *closed) << month << ui.prompts().join("|").toStdString();
        }
        ui.answer({MsgResult::Yes, MsgResult::Yes});
        ASSERT_EQ(period::CloseYear(*db, period::YearArchivePath(file, 2024)), period::RunOutcome::Done)
            << ui.prompts().join("|").toStdString();
        ASSERT_EQ(db->scalar("SELECT FCurrYear FROM GLPref")->toInt(), 2025);
        ui.clearRecords();
        bank({2025, 2, 10}, 30, 0);
        line({2025, 2, 11}, 'C', 40);
    }
    void line(const QDate& date, char side, double amount) {
        StatementLineEntry e;
        e.key = {QStringLiteral("100201"), QStringLiteral("RMB"), date,
                 NextJournalOrderId(*db, JournalKind::Statement, date).valueOr(1)};
        (side == 'D' ? e.debit : e.credit) = m(amount);
        e.handler = u("李四");
        e.description = u("对账单");
        ASSERT_EQ(SaveStatementLine(*db, e).kind, LineOutcome::Kind::Saved) << ui.prompts().join("|").toStdString();
        // The statement window lists the lines again after the editor's
        // save, giving them their balances.
        ASSERT_TRUE(RunStatementBalancePass(*db, QStringLiteral("100201"), QStringLiteral("RMB"),
                                            db::PeriodDate(*db, date.year(), 1, 1))
                        .ok());
    }
    Money storedLine(const QDate& date) {
        return db->scalar("SELECT FBalance FROM TRBankChkNote WHERE FAcctID = '100201' AND FDate = ?", {date})
            ->toMoney();
    }
};

// Every row's balance is the journal's balance after it, in the list and in
// the row as stored, before and after the journal's own balance pass: this
// year's as JournalBalanceAt gives it, the year before's as its close froze
// it.
TEST_F(OutstandingItemsSecondYear, TheBalancesAreTheJournals) {
    struct Case {
        bool statement;
        QDate date;
        double balance;  // the journal's (statement: the bank's) balance after the row
    };
    const Case cases[] = {
        {false, {2024, 3, 10}, 1200}, {false, {2024, 12, 10}, 1150}, {false, {2025, 2, 10}, 1180},
        {true, {2024, 3, 12}, 1200},  {true, {2024, 12, 20}, 1120},  {true, {2025, 2, 11}, 1160},
    };
    const JournalKind kinds[2] = {JournalKind::Bank, JournalKind::Statement};
    // The journal's own balance after a row of this year, by its own rule
    // (the year before is in the opening).
    for (const Case& c : cases) {
        if (c.date.year() < 2025)
            continue;
        auto at = JournalBalanceAt(*db, kinds[c.statement], QStringLiteral("100201"), QStringLiteral("RMB"),
                                   c.date.addDays(1), 0);
        ASSERT_TRUE(at.ok());
        ASSERT_EQ(at->toString().toStdString(), m(c.balance).toString().toStdString()) << c.date.toString(Qt::ISODate).toStdString();
    }
    const QDate cutOff(2025, 2, 28);
    for (bool statement : {false, true}) {
        SCOPED_TRACE(statement ? "银行对账单" : "银行日记账");
        for (int pass = 0; pass < 2; ++pass) {
            auto items = BuildOutstandingItems(*db, statement, QStringLiteral("100201"), QStringLiteral("RMB"), cutOff, 0);
            ASSERT_TRUE(items.ok());
            ASSERT_EQ(items->size(), 3u);
            for (const OutstandingItem& it : *items) {
                const Case* c = std::find_if(std::begin(cases), std::end(cases), [&](const Case& k) {
                    return k.statement == statement && k.date == it.key.date;
                });
                ASSERT_NE(c, std::end(cases));
                SCOPED_TRACE(it.key.date.toString(Qt::ISODate).toStdString());
                EXPECT_EQ(it.balance.toString().toStdString(), m(c->balance).toString().toStdString());
                const Money stored = statement ? storedLine(it.key.date)
                                               : storedBalance(JournalKind::Bank, QStringLiteral("100201"),
                                                               it.key.date, it.key.order);
                EXPECT_EQ(stored.toString().toStdString(), m(c->balance).toString().toStdString());
            }
            // The journal's own pass over the year leaves the rows as the
            // list showed them.
            if (statement)
                ASSERT_TRUE(RunStatementBalancePass(*db, QStringLiteral("100201"), QStringLiteral("RMB"),
                                                    QDate(2025, 1, 1))
                                .ok());
            else
                ASSERT_TRUE(RunBalancePass(*db, JournalKind::Bank, QStringLiteral("100201"), QStringLiteral("RMB"),
                                           QDate(2025, 1, 1), {})
                                .ok());
        }
    }
}

// The fund daily report of a day of the year before (the year-end close
// done, the days before it looked at again): the opening is the balance
// before that day, the closing the balance after it, as the journal of that
// year stands, not the opening of the year after.
TEST_F(OutstandingItemsSecondYear, TheFundDailyReportOfADayOfTheYearBefore) {
    struct Case {
        QDate day;
        double opening, receipts, payments, closing;
    };
    for (const Case& c : {Case{{2024, 12, 10}, 1200, 0, 50, 1150}, Case{{2024, 3, 10}, 1000, 200, 0, 1200},
                          Case{{2024, 6, 30}, 1200, 0, 0, 1200}, Case{{2025, 2, 10}, 1150, 30, 0, 1180}}) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        FundReportSettings s;
        s.startAccount = QStringLiteral("100201");
        s.endAccount = QStringLiteral("100201");
        s.kind = 0;
        s.currency = QStringLiteral("RMB");
        s.date = c.day;
        auto r = BuildFundReport(*db, s);
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r->rows.size(), 1u);
        const DailyReportRow& row = r->rows.front();
        EXPECT_EQ(row.openingDirection, u("借"));
        EXPECT_EQ(row.openingBase.toString().toStdString(), m(c.opening).toString().toStdString());
        EXPECT_EQ(row.receiptsBase.toString().toStdString(), m(c.receipts).toString().toStdString());
        EXPECT_EQ(row.paymentsBase.toString().toStdString(), m(c.payments).toString().toStdString());
        EXPECT_EQ(row.closingBase.toString().toStdString(), m(c.closing).toString().toStdString());
    }
}

// The balance-adjustment statement at a day of the year before: the
// journal's and the bank's balances at the end of that day, each side's
// outstanding items as they stood then; it balances, as it did that year.
TEST_F(OutstandingItemsSecondYear, TheBalanceStatementOfADayOfTheYearBefore) {
    struct Case {
        QDate day;
        double journal, statement, adjusted;
    };
    // 30 June: the receipt of 10 March and the bank's credit of 12 March
    // are outstanding on both sides; 31 December: the payment of 10
    // December and the bank's debit of 20 December too.
    for (const Case& c : {Case{{2024, 6, 30}, 1200, 1200, 1400}, Case{{2024, 12, 31}, 1150, 1120, 1270},
                          Case{{2025, 2, 28}, 1180, 1160, 1340}}) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        auto s = BuildBalanceStatement(*db, QStringLiteral("100201"), QStringLiteral("RMB"), c.day);
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s->journalBalance.toString().toStdString(), m(c.journal).toString().toStdString());
        EXPECT_EQ(s->statementBalance.toString().toStdString(), m(c.statement).toString().toStdString());
        EXPECT_EQ(s->companyAdjusted.toString().toStdString(), m(c.adjusted).toString().toStdString());
        EXPECT_EQ(s->bankAdjusted.toString().toStdString(), m(c.adjusted).toString().toStdString());
        EXPECT_TRUE(s->balanced);
    }
}

// Lines brought in by the older file import (which lists nothing again)
// and closed by a plain close before the statement window was opened: the
// window's balance pass, and the long-outstanding list, give them their
// running balances, as the journal's pass gives a journal row closed
// before it had one; a closed line's balance stays as it was otherwise.
class ClosedStatementLines : public test::CashierFixture {};

TEST_F(ClosedStatementLines, ALineClosedWithoutABalanceGetsItsRunningBalance) {
    ASSERT_TRUE(InitOpeningBalanceRows(*db, true, 1).ok());
    ASSERT_TRUE(SaveOpeningBalance(*db, true, {QStringLiteral("100201"), QStringLiteral("RMB")}, 1, m(1000),
                                   m(1000))
                    .ok());
    std::vector<StatementRecord> records(2);
    records[0].key = {QStringLiteral("100201"), QStringLiteral("RMB"), QDate(2024, 1, 5), 1};
    records[0].credit = m(300);
    records[0].description = u("货款");
    records[1].key = {QStringLiteral("100201"), QStringLiteral("RMB"), QDate(2024, 1, 8), 1};
    records[1].debit = m(100);
    records[1].description = u("手续费");
    auto written = WriteStatementImport(*db, records, {});
    ASSERT_TRUE(written.ok());
    ASSERT_EQ(*written, 2);
    ASSERT_TRUE(CloseJournals(*db, QDate(2024, 1, 10)).ok());
    auto stored = [&](const QDate& d) {
        return db->scalar("SELECT FBalance FROM TRBankChkNote WHERE FAcctID = '100201' AND FDate = ?", {d});
    };
    ASSERT_TRUE(stored(QDate(2024, 1, 5))->isNull());  // the import and the close gave it none

    ASSERT_TRUE(RunStatementBalancePass(*db, QStringLiteral("100201"), QStringLiteral("RMB"), QDate(2024, 1, 1)).ok());
    EXPECT_EQ(stored(QDate(2024, 1, 5))->toMoney().toString().toStdString(), m(1300).toString().toStdString());
    EXPECT_EQ(stored(QDate(2024, 1, 8))->toMoney().toString().toStdString(), m(1200).toString().toStdString());
    auto items = BuildOutstandingItems(*db, true, QStringLiteral("100201"), QStringLiteral("RMB"), QDate(2024, 1, 31), 0);
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ(items->back().balance.toString().toStdString(), m(1200).toString().toStdString());
    // A closed line that has its balance keeps it.
    ASSERT_TRUE(db->exec("UPDATE TRBankChkNote SET FBalance = ? WHERE FDate = '2024-01-08'", {Value(m(7))}).ok());
    ASSERT_TRUE(RunStatementBalancePass(*db, QStringLiteral("100201"), QStringLiteral("RMB"), QDate(2024, 1, 1)).ok());
    EXPECT_EQ(stored(QDate(2024, 1, 8))->toMoney().toString().toStdString(), m(7).toString().toStdString());
}

}  // namespace
}  // namespace qb::cashier
