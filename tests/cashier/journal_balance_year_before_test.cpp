// The journals' balance at a day of the year before, once the ledger's
// year-end close has carried the cashier into the next year: the year's
// opening less the rows from that day to the year's first day, for the bank
// journal and for the statement lines alike, and the figures built on it
// (the statement line editor's balance preview, the cash count's journal
// opening) agree.

#include "cashier/cash_count.h"
#include "cashier/day_close.h"
#include "cashier/journal_helpers.h"
#include "cashier/opening_balances.h"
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

// 100201 opens 2024 at 1,000.00; the bank journal takes 200.00 on 10 March
// and pays 50.00 on 10 December, the bank credits 200.00 on 12 March and
// debits 80.00 on 20 December; every month is closed and the ledger closes
// the year.  In 2025 the journal holds 30.00 on 10 February, the bank 40.00
// on 11 February.  Cash 100101 opens 2024 at 500.00, takes 300.00 on 10 May
// and pays 100.00 on 5 November.
class JournalBalanceYearBefore : public test::CashierFixture {
protected:
    void SetUp() override {
        CashierFixture::SetUp();
        ASSERT_TRUE(InitOpeningBalanceRows(*db, true, 1).ok());
        ASSERT_TRUE(SaveOpeningBalance(*db, true, {QStringLiteral("100201"), QStringLiteral("RMB")}, 1, m(1000),
                                       m(1000))
                        .ok());
        ASSERT_TRUE(InitOpeningBalanceRows(*db, false, 1).ok());
        ASSERT_TRUE(SaveOpeningBalance(*db, false, {QStringLiteral("100101"), QStringLiteral("RMB")}, 1, m(500),
                                       Money())
                        .ok());
        setPref("FCurrPeriod", 12);
        for (int month = 1; month <= 12; ++month) {
            if (month == 5)
                cash({2024, 5, 10}, 300, 0);
            if (month == 11)
                cash({2024, 11, 5}, 0, 100);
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
    }
    static std::string text(Money v) { return v.toString().toStdString(); }
};

TEST_F(JournalBalanceYearBefore, ADayOfTheYearBeforeIsTheYearsOpeningLessTheRowsSince) {
    struct Case {
        JournalKind kind;
        QDate date;
        int order;
        double balance;
    };
    const JournalKind B = JournalKind::Bank, S = JournalKind::Statement;
    const Case cases[] = {
        // Before the year's first row, mid-year, around each row, the last
        // day of the year, and the new year.
        {B, {2024, 1, 1}, 0, 1000},   {B, {2024, 3, 10}, 0, 1000},  {B, {2024, 3, 10}, 1, 1200},
        {B, {2024, 7, 1}, 0, 1200},   {B, {2024, 12, 10}, 0, 1200}, {B, {2024, 12, 10}, 1, 1150},
        {B, {2024, 12, 31}, 99, 1150}, {B, {2025, 1, 1}, 0, 1150},  {B, {2025, 2, 10}, 1, 1180},
        {S, {2024, 1, 1}, 0, 1000},   {S, {2024, 3, 12}, 1, 1200},  {S, {2024, 7, 1}, 0, 1200},
        {S, {2024, 12, 20}, 0, 1200}, {S, {2024, 12, 20}, 1, 1120}, {S, {2025, 2, 11}, 1, 1160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.kind == S ? "对账单 " : "银行日记账 ") + c.date.toString(Qt::ISODate).toStdString() + " #" +
                     std::to_string(c.order));
        auto at = JournalBalanceAt(*db, c.kind, QStringLiteral("100201"), QStringLiteral("RMB"), c.date, c.order);
        ASSERT_TRUE(at.ok());
        EXPECT_EQ(text(*at), text(m(c.balance)));
        // The parent code sums the same rows.
        auto parent = JournalBalanceAt(*db, c.kind, QStringLiteral("1002"), QStringLiteral("RMB"), c.date, c.order);
        ASSERT_TRUE(parent.ok());
        EXPECT_EQ(text(*parent), text(m(c.balance)));
    }
}

// The statement line editor's preview of a new line dated in the year
// before: the bank's balance before it plus the line.
TEST_F(JournalBalanceYearBefore, TheLineEditorsPreviewOfADayOfTheYearBefore) {
    auto preview = StatementBalancePreview(*db, QStringLiteral("100201"), QStringLiteral("RMB"), {2024, 7, 1}, 1,
                                           Money(), m(10));
    ASSERT_TRUE(preview.ok());
    EXPECT_EQ(text(*preview), text(m(1210)));
}

// The cash count of a day of the year before: the journal's side opens the
// day and the period at the balance the journal had then.
TEST_F(JournalBalanceYearBefore, TheCashCountOfADayOfTheYearBefore) {
    auto count = ComputeCashCount(*db, QStringLiteral("100101"), QStringLiteral("RMB"), {2024, 8, 15});
    ASSERT_TRUE(count.ok());
    // 昨日余额, 今日借方, 今日贷方, 今日余额, 期初余额, 本期借方, 本期贷方, 期末余额
    const double want[8] = {800, 0, 0, 800, 800, 0, 0, 800};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(text(count->journal[size_t(i)]), text(m(want[i]))) << i;
}

}  // namespace
}  // namespace qb::cashier
