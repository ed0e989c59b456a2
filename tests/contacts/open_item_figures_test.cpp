// One business, one balance: the open-item list (核销 and the business-number
// picker), the contact statement and the aging show the same figure for an
// item, whatever lines it holds: a line with only a base amount (an
// exchange difference), and the rows the year-end carries into the new
// year, whose balance column runs on and which a line of that kind leaves
// without debit or credit.
#include "tests/contacts/contacts_fixture.h"

#include "contacts/openitems/aging.h"
#include "contacts/openitems/open_item_list.h"
#include "contacts/openitems/statement_builder.h"
#include "contacts/openitems/write_off.h"
#include "period/year_end.h"
#include "platform/sql/db.h"

#include <gtest/gtest.h>

namespace qb::contacts {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class OneBalance : public test::ContactsFixture {
protected:
    void SetUp() override {
        ContactsFixture::SetUp();
        dollar();
        openItemAccount(QStringLiteral("1123"), u("外币应收"), QStringLiteral("D"), 1, QStringLiteral("*"));
        customer(QStringLiteral("001"), u("华光"));
    }
    // USD 1,000 sold, USD 400 received, then an exchange difference of 60
    // (no foreign amount), then USD 500 sold: all in period `period`.
    void businessWithADifference(int period) {
        voucher(period, 1, 1, {L("1123", 7000, 0, "S1", "001").foreign("USD", 1000).summary(u("销售"))});
        voucher(period, 2, 2, {L("1123", 0, 2800, "S1", "001").foreign("USD", 400).summary(u("收款"))});
        voucher(period, 3, 3, {L("1123", 60, 0, "S1", "001").foreign("USD", 0).summary(u("汇兑差额"))});
        voucher(period, 4, 4, {L("1123", 3500, 0, "S1", "001").foreign("USD", 500).summary(u("销售"))});
        post(period);
    }
    // The running balances the open-item list shows for 1123 in USD.
    QStringList listBalances() {
        OpenItemList list(*db, *temp, 3);
        OpenItemListFilter f;
        f.acct = QStringLiteral("1123");
        f.cy = QStringLiteral("USD");
        EXPECT_TRUE(list.refresh(f).ok());
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.cells(i)[15];
        return out;
    }
    // The statement's balance after each line of the item, then its 合计 row's.
    QStringList statementBalances(const QDate& close) {
        StatementFilter f;
        f.closeDate = close;
        f.currency = QStringLiteral("USD");
        f.acctPrefix = QStringLiteral("1123");
        f.includeDue = false;  // as the list shows it
        f.subtotals = false;
        EXPECT_TRUE(BuildContactStatement(*db, *temp, 4, f).ok());
        QStringList out;
        auto q = temp->prepare("SELECT FBal FROM GLShowTrans WHERE FUID = 4 ORDER BY FRow");
        while (q->next().valueOr(false))
            out << q->getMoney(0).toString(4);
        return out;
    }
    // The aging's amount of the item in USD, or in base currency.
    QString agingAmount(const QDate& cutoff, bool composite = false) {
        AgingFilter f;
        f.acct = QStringLiteral("1123");
        f.cutoff = cutoff;
        f.currency = QStringLiteral("USD");
        if (composite)
            f.mode = AgingCurrencyMode::Composite;
        AgingTexts t, d;
        d[0] = QStringLiteral("30");
        d[1] = QStringLiteral("...");
        RecomputeAgingTitles(t, d);
        f.groups = *ReadAgingGroups(t, d);
        AgingReport report;
        EXPECT_TRUE(report.build(*db, *temp, 5, f).ok());
        if (report.rows().size() != 1)
            return QStringLiteral("<%1 rows>").arg(report.rows().size());
        return report.rows()[0].amount().toString(4);
    }
};

// The line without a foreign amount moves no USD balance: the list's
// running balance goes on past it, as the statement's does.
TEST_F(OneBalance, ALineWithOnlyABaseAmountLeavesTheRunningBalanceAsItWas) {
    businessWithADifference(1);
    EXPECT_EQ(listBalances().join(' ').toStdString(), "1000.0000 600.0000 600.0000 1100.0000");
    const QStringList statement = statementBalances(QDate(2024, 1, 31));
    ASSERT_FALSE(statement.isEmpty());
    EXPECT_EQ(statement.last().toStdString(), "1100.0000") << statement.join(' ').toStdString();
    EXPECT_EQ(agingAmount(QDate(2024, 1, 31)).toStdString(), "1100.0000");
    // In base currency the difference counts: 7,000 - 2,800 + 60 + 3,500.
    EXPECT_EQ(agingAmount(QDate(2024, 1, 31), true).toStdString(), "7760.0000");
}

// Carried by the year-end, the difference becomes an opening row with
// neither debit nor credit and the running balance in FBal: only a
// business's first opening row carries its balance alone, so it adds
// nothing in the new year either.
TEST_F(OneBalance, AfterTheYearEndTheCarriedDifferenceAddsNothing) {
    businessWithADifference(12);
    ui.answer(common::MsgResult::Yes);
    ASSERT_EQ(period::CloseYear(*db, period::YearArchivePath(file, 2024)), period::RunOutcome::Done)
        << ui.prompts().join("|").toStdString();
    ui.clearRecords();
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLVch"), 0);
    // As the year-end writes them: the difference carries the balance so far.
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLTrans WHERE FAcctID = '1123' AND FDebit = 0 AND FCredit = 0 AND FBal = ?",
                    {Money::units(600)}),
              1);
    EXPECT_EQ(listBalances().join(' ').toStdString(), "1000.0000 600.0000 600.0000 1100.0000");
    const QStringList statement = statementBalances(QDate(2025, 1, 31));
    ASSERT_FALSE(statement.isEmpty());
    EXPECT_EQ(statement.last().toStdString(), "1100.0000") << statement.join(' ').toStdString();
    EXPECT_EQ(agingAmount(QDate(2025, 1, 31)).toStdString(), "1100.0000");

    // The sale and the receipt written off by hand in the new year: what is
    // left open is the difference (nothing) and the second sale, in every
    // window; the difference's FBal (600) is no balance of its own.
    {
        OpenItemList list(*db, *temp, 3);
        OpenItemListFilter f;
        f.acct = QStringLiteral("1123");
        f.cy = QStringLiteral("USD");
        ASSERT_TRUE(list.refresh(f).ok());
        for (int i : {0, 1})
            ASSERT_TRUE(SetWrittenOff(*db, f.acct, f.cy, *list.record(i), true).valueOr(false)) << i;
    }
    EXPECT_EQ(listBalances().join(' ').toStdString(), "0.0000 500.0000");
    const QStringList open = statementBalances(QDate(2025, 1, 31));
    ASSERT_FALSE(open.isEmpty());
    EXPECT_EQ(open.join(' ').toStdString(), "0.0000 500.0000 500.0000");
    EXPECT_EQ(agingAmount(QDate(2025, 1, 31)).toStdString(), "500.0000");
}

}  // namespace
}  // namespace qb::contacts
