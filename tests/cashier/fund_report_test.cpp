// The fund daily and period reports over journal rows saved by the entry
// dialogs' save, and the cash count.

#include "cashier/cash_count.h"
#include "cashier/fund_report.h"
#include "period/period_close.h"
#include "period/posting_run.h"
#include "cashier/journal_helpers.h"
#include "cashier/opening_balances.h"
#include "common/ui_service.h"
#include "tests/cashier/cashier_fixture.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::test {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

class FundReportTest : public CashierFixture {
protected:
    cashier::FundReport build(int kind, const QString& currency, QDate date = QDate(2024, 1, 15),
                              const cashier::FundProgress& progress = {}) {
        cashier::FundReportSettings s;
        s.startAccount = "1001";
        s.endAccount = "100299";
        s.kind = kind;
        s.currency = currency;
        s.date = date;
        auto r = cashier::BuildFundReport(*db, s, progress);
        EXPECT_TRUE(r.ok());
        return r ? *r : cashier::FundReport{};
    }
    cashier::FundReport buildPeriod(int kind, const QString& currency, int from, int to) {
        cashier::FundReportSettings s;
        s.periodReport = true;
        s.startAccount = "1001";
        s.endAccount = "100299";
        s.kind = kind;
        s.currency = currency;
        s.startPeriod = from;
        s.endPeriod = to;
        auto r = cashier::BuildFundReport(*db, s);
        EXPECT_TRUE(r.ok());
        return r ? *r : cashier::FundReport{};
    }
    static const cashier::DailyReportRow* find(const cashier::FundReport& r, const char* account) {
        for (const auto& row : r.rows)
            if (row.account == QLatin1String(account))
                return &row;
        return nullptr;
    }
    void rate(const char* cy, int period, double value) {
        ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLRate (FCyID, FPeriod, FBegRate, FEndRate) VALUES (?, ?, ?, ?)",
                             {QString::fromLatin1(cy), period, value, value})
                        .ok());
    }
};

TEST_F(FundReportTest, DailyBaseCurrency) {
    balanceRow(1, "100101", -50);
    cash(QDate(2024, 1, 10), 30, 0);  // before the day: opening only
    cash(QDate(2024, 1, 15), 100, 0);
    cash(QDate(2024, 1, 15), 0, 40);
    cash(QDate(2024, 1, 15), 0, 5);
    // A row of the day with both sides 0 counts as one payment.
    ASSERT_TRUE(db->exec("UPDATE TRCashJnl SET FCredit = 0 WHERE FCredit = ?", {Value(m(5))}).ok());
    cash(QDate(2024, 1, 16), 7, 0);  // after the day
    bank(QDate(2024, 1, 5), 80, 0, 0, "100202");  // no balance row for its code: its journal's balance

    const cashier::FundReport r = build(0, "RMB");
    // Parents and detail accounts in code order; 100103 (USD only) left out.
    QStringList codes;
    for (const auto& row : r.rows)
        codes << row.account;
    EXPECT_EQ(codes, QStringList({"1001", "100101", "100102", "1002", "100201", "100202"}));
    const auto* row = find(r, "100101");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->openingDirection, u("贷"));
    EXPECT_EQ(row->openingBase, m(20));
    EXPECT_EQ(row->receiptsBase, m(100));
    EXPECT_EQ(row->paymentsBase, m(40));
    EXPECT_EQ(row->receiptCount, 1);
    EXPECT_EQ(row->paymentCount, 2);
    EXPECT_EQ(row->closingDirection, u("借"));
    EXPECT_EQ(row->closingBase, m(40));
    EXPECT_EQ(row->shownName, u("    人民币现金"));
    const auto* parent = find(r, "1001");
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->closingBase, m(40));
    const auto* bank = find(r, "100202");
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->openingDirection, u("借"));
    EXPECT_EQ(bank->openingBase, m(80));
    EXPECT_EQ(bank->closingDirection, u("借"));
    EXPECT_EQ(bank->closingBase, m(80));
    EXPECT_EQ(cashier::FundRowCells(r, 0, *row),
              QStringList({"100101", u("    人民币现金"), u("贷"), "20.00", "100.00", "40.00", u("借"), "40.00", "1",
                           "2"}));
}

TEST_F(FundReportTest, DailyCurrencyKinds) {
    balanceRow(1, "100103", 10, "USD");
    balanceRow(1, "100102", 0, "USD2");
    rate("USD", 1, 0);  // a stored 0 counts as 1
    addRow(cashier::JournalKind::Cash, "100103", QDate(2024, 1, 15), 10, 0, 0, "USD");
    // Kind 1: USD, rate 0 → 1.
    cashier::FundReport r = build(1, "USD");
    const auto* row = find(r, "100103");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->opening, m(10));
    EXPECT_EQ(row->openingBase, m(10));
    EXPECT_EQ(row->receiptsBase, m(10));
    EXPECT_EQ(row->closing, m(20));
    EXPECT_FALSE(find(r, "100101"));  // RMB only

    // Kinds 2 and 4 at the period's rates: USD multiplies by 7, USD2 divides.
    rate("USD", 1, 7);
    rate("USD2", 1, 7);
    addRow(cashier::JournalKind::Cash, "100102", QDate(2024, 1, 15), 14, 0, 0, "USD2");
    r = build(2, "*");
    row = find(r, "1001");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->openingBase, m(70));
    EXPECT_EQ(row->receiptsBase, m(72));
    EXPECT_EQ(row->closingBase, m(142));
    r = build(4, "*");
    ASSERT_EQ(r.n(), 3);
    row = find(r, "1001");
    ASSERT_TRUE(row);
    ASSERT_EQ(row->perCurrency.size(), 4u);
    EXPECT_EQ(row->perCurrency[1].opening, m(10));   // USD
    EXPECT_EQ(row->perCurrency[1].closing, m(20));
    EXPECT_EQ(row->perCurrency[2].receipts, m(14));  // USD2
    EXPECT_EQ(cashier::FundRowCells(r, 4, *row).size(), cashier::FundColumnCount(4, 3));

    // Without any rate row of the period every rate counts as 1: the
    // foreign openings at face value, as the movements.
    ASSERT_TRUE(db->exec("DELETE FROM GLRate").ok());
    r = build(2, "*");
    row = find(r, "1001");
    EXPECT_EQ(row->openingBase, m(10));
    EXPECT_EQ(row->receiptsBase, m(24));
    EXPECT_EQ(row->closingBase, m(34));
    r = build(4, "*");
    row = find(r, "1001");
    ASSERT_TRUE(row);
    ASSERT_EQ(row->perCurrency.size(), 4u);
    EXPECT_EQ(row->perCurrency[1].opening, m(10));  // USD
    EXPECT_EQ(row->perCurrency[1].closing, m(20));
    EXPECT_EQ(row->openingBase, m(10));
}

// A bank account the opening dialog never saw (added later, or a cashier
// that never closed) has no balance row: the report opens it at its
// journal's balance before the day, as the journal window shows it, and the
// parent account's row sums it.
TEST_F(FundReportTest, AnAccountWithoutABalanceRowOpensAtItsJournalBalance) {
    ASSERT_EQ(count("SELECT COUNT(*) FROM TRBankJnlBal"), 0);
    bank(QDate(2024, 1, 1), 1000, 0, 0, "100202");
    bank(QDate(2024, 1, 5), 200, 0, 0, "100202");
    const cashier::FundReport r = build(0, "RMB", QDate(2024, 1, 5));
    for (const char* account : {"100202", "1002"}) {
        SCOPED_TRACE(account);
        const auto* row = find(r, account);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->openingDirection, u("借"));
        EXPECT_EQ(row->openingBase, m(1000));
        EXPECT_EQ(row->receiptsBase, m(200));
        EXPECT_EQ(row->closingBase, m(1200));
    }
    const auto* row = find(r, "100202");
    EXPECT_EQ(row->openingBase, *cashier::JournalBalanceAt(*db, cashier::JournalKind::Bank, "100202", "RMB",
                                                           QDate(2024, 1, 5), 0));
    EXPECT_EQ(row->closingBase, *cashier::JournalBalanceAt(*db, cashier::JournalKind::Bank, "100202", "RMB",
                                                           QDate(2024, 1, 5), 99));
    // The period report opens February at January's end the same way.
    bank(QDate(2024, 2, 3), 0, 300, 0, "100202");
    const cashier::FundReport feb = buildPeriod(0, "RMB", 2, 2);
    row = find(feb, "100202");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->openingBase, m(1200));
    EXPECT_EQ(row->paymentsBase, m(300));
    EXPECT_EQ(row->closingBase, m(900));
}

TEST_F(FundReportTest, EscapeKeepsTheRowsMade) {
    const cashier::FundReport r = build(0, "RMB", QDate(2024, 1, 15), [](int done, int) { return done < 1; });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.rows.size(), 1u);
}

TEST_F(FundReportTest, PeriodReportRatesOfEachPeriod) {
    rate("USD", 1, 7);
    rate("USD", 2, 8);
    balanceRow(1, "100103", 10, "USD");
    addRow(cashier::JournalKind::Cash, "100103", QDate(2024, 1, 20), 10, 0, 0, "USD");
    addRow(cashier::JournalKind::Cash, "100103", QDate(2024, 2, 3), 10, 0, 0, "USD");
    cashier::FundReport r = buildPeriod(2, "*", 1, 2);
    const auto* row = find(r, "100103");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->openingBase, m(70));
    EXPECT_EQ(row->receiptsBase, m(150));
    EXPECT_EQ(row->receiptCount, 2);
    EXPECT_EQ(row->closingBase, m(80 + 150));
    // The period report keeps foreign detail accounts in kind 0.
    r = buildPeriod(0, "RMB", 2, 2);
    row = find(r, "100103");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->receiptsBase, Money());
}

TEST(FundReportLayout, HeadersAndNames) {
    const std::vector<cashier::FundCurrency> one{{"RMB", u("人民币")}, {"*", u("综合本位币")}};
    EXPECT_EQ(cashier::FundColumnCount(4, 1), 14);
    EXPECT_EQ(cashier::FundHeaderRow1(false, 4, 1),
              u("科目编码$|科目名称$|方$|昨日余额+||今日借方+||今日贷方+||方$|今日余额+||借方$|贷方$|"));
    EXPECT_EQ(cashier::FundHeaderRow2(4, one), u("||向|人民币|综合本位币|人民币|综合本位币|人民币|综合本位币|向|人民币|"
                                                "综合本位币|笔数|笔数|"));
    EXPECT_EQ(cashier::FundHeaderRow1(true, 0, 1),
              u("科目编码$|科目名称$|方$|期初余额$|本期借方$|本期贷方$|方$|期末余额$|借方$|贷方$|"));
    EXPECT_EQ(cashier::FundExportNames(false, 4, one).size(), 14);
    EXPECT_EQ(cashier::FundExportNames(false, 4, one)[3], u("人民币昨日余额"));
    EXPECT_EQ(cashier::FundPageSetupNames(true, 4, one)[3], u("期初余额人民币"));
    EXPECT_EQ(cashier::FundExportNames(true, 1, one)[4], u("本位币期初余额"));
    EXPECT_EQ(cashier::FundLayoutId(false, 4, 3, QString()), "TRDayRptAllCy3");
    EXPECT_EQ(cashier::FundLayoutId(true, 2, 3, u("综合本位币")), u("TRPRpt综合本位币"));
}

class CashCountTest : public CashierFixture {};

TEST_F(CashCountTest, JournalAgainstPostedLedger) {
    balanceRow(1, "100101", 1000);
    cash(QDate(2024, 1, 10), 300, 0);
    cash(QDate(2024, 1, 15), 0, 100);
    cash(QDate(2024, 1, 16), 0, 7);
    // Vouchers of the ledger: one posted, one unposted, one deleted.
    auto voucherOf = [&](int n) {
        auto h = header(u("记"), 0);
        std::vector<voucher::VoucherEntry> e{VoucherStoreFixture::entry("100101", m(50 * n), {}), VoucherStoreFixture::entry("100201", {}, m(50 * n))};
        ASSERT_EQ(voucher::SaveVoucher(*db, {voucher::VoucherMode::New, 1, h.FGroup, 0}, h, e), 0)
            << ui.prompts().join("|").toStdString();
    };
    voucherOf(1);
    period::PostingRequest post;
    post.gapRule = period::GapRule::Allow;
    ASSERT_EQ(period::RunPosting(*db, post).outcome, period::PostingOutcome::Posted)
        << ui.prompts().join("|").toStdString();
    voucherOf(2);
    voucherOf(3);
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, u("记"), 3, false, false, true, false));
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 3 AND IFNULL(FDeleted, 0) = 0"), 0);

    auto c = cashier::ComputeCashCount(*db, "100101", "RMB", QDate(2024, 1, 15));
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->period, 1);
    const cashier::CashCountRow journal{m(1300), Money(), m(100), m(1200), m(1000), m(300), m(100), m(1200)};
    EXPECT_EQ(c->journal, journal);
    const cashier::CashCountRow ledger{Money(), m(50), Money(), m(50), Money(), m(50), Money(), m(50)};
    EXPECT_EQ(c->ledger, ledger);
    EXPECT_EQ(c->difference()[3], m(50 - 1200));
    // A date after the current period uses the current period.
    c = cashier::ComputeCashCount(*db, "100101", "RMB", QDate(2024, 3, 1));
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->period, 1);
    EXPECT_EQ(c->journal[0], m(1193));
    // A date of the year before lies in period 0 (the last of 2023), which
    // starts on 1 December 2023: a start taken in the date's calendar year
    // would put it in December 2022.
    c = cashier::ComputeCashCount(*db, "100101", "RMB", QDate(2023, 12, 20));
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->period, 0);
    EXPECT_EQ(c->periodStart, QDate(2023, 12, 1));
}

// The ledger still in January, the count of a February day takes every
// journal row up to the day, as the journal and the fund daily report do: a
// correct count shows no difference the journal does not have.
TEST_F(CashCountTest, ACountAfterTheLedgersPeriodTakesEveryRowUpToTheDay) {
    ASSERT_TRUE(cashier::SaveOpeningBalance(*db, false, {"100101", "RMB"}, 1, m(1000), Money()).ok());
    cash(QDate(2024, 1, 10), 200, 0);
    cash(QDate(2024, 2, 3), 0, 100);
    cash(QDate(2024, 2, 20), 50, 0);
    const QDate day(2024, 2, 20);
    auto c = cashier::ComputeCashCount(*db, "100101", "RMB", day);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->period, 1);
    const cashier::CashCountRow journal{m(1100), m(50), Money(), m(1150), m(1000), m(250), m(100), m(1150)};
    EXPECT_EQ(c->journal, journal);
    EXPECT_EQ(c->journal[3], *cashier::JournalBalanceAt(*db, cashier::JournalKind::Cash, "100101", "RMB", day, 99));
    cashier::FundReportSettings s;
    s.startAccount = "100101";
    s.endAccount = "100101";
    s.currency = "RMB";
    s.date = day;
    auto report = cashier::BuildFundReport(*db, s);
    ASSERT_TRUE(report.ok());
    ASSERT_FALSE(report->rows.empty());
    EXPECT_EQ(report->rows[0].opening, c->journal[0]);
    EXPECT_EQ(report->rows[0].closing, c->journal[3]);
}

// The ledger's period 1 closed (its question about the cashier's close
// answered to go on) while the cashier has not closed January: the count of
// a February day starts from the balance brought forward, as the fund daily
// report and the journal's own balance do.
TEST_F(CashCountTest, ACashierCloseLaggingTheLedgersKeepsTheBalanceBroughtForward) {
    balanceRow(1, "100101", 1000);
    cash(QDate(2024, 1, 10), 300, 0);
    cash(QDate(2024, 1, 15), 0, 100);
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes, common::MsgResult::Yes});
    ASSERT_EQ(period::ClosePeriod(*db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(ui.prompts().value(0).contains(u("出纳期末轧账"))) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(count("SELECT FCurrPeriod FROM GLPref"), 2);
    ASSERT_EQ(count("SELECT MAX(FPeriod) FROM TRBankJnlBal"), 1);
    cash(QDate(2024, 2, 3), 50, 0);
    cash(QDate(2024, 2, 5), 0, 20);

    const QDate day(2024, 2, 5);
    auto c = cashier::ComputeCashCount(*db, "100101", "RMB", day);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->period, 2);
    const cashier::CashCountRow journal{m(1250), Money(), m(20), m(1230), m(1200), m(50), m(20), m(1230)};
    EXPECT_EQ(c->journal, journal);
    // The same figures as the journal's balance and the fund daily report.
    EXPECT_EQ(c->journal[0], *cashier::JournalBalanceAt(*db, cashier::JournalKind::Cash, "100101", "RMB", day, -1));
    EXPECT_EQ(c->journal[3], *cashier::JournalBalanceAt(*db, cashier::JournalKind::Cash, "100101", "RMB", day, 99));
    cashier::FundReportSettings s;
    s.startAccount = "100101";
    s.endAccount = "100101";
    s.currency = "RMB";
    s.date = day;
    auto report = cashier::BuildFundReport(*db, s);
    ASSERT_TRUE(report.ok());
    const auto row = std::find_if(report->rows.begin(), report->rows.end(),
                                  [](const cashier::DailyReportRow& r) { return r.account == "100101"; });
    ASSERT_NE(row, report->rows.end());
    EXPECT_EQ(row->opening, c->journal[0]);
    EXPECT_EQ(row->closing, c->journal[3]);
}

}  // namespace qb::test
