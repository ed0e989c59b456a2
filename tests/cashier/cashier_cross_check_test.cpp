// The cashier's figures read from every window that shows them, on the set
// started in period 4 (tests/support/midyear_set.h), with decimals and in
// whole units.  The cashier opens the journals at the ledger's openings
// through the opening dialog, takes the period's vouchers over (the bank
// account in RMB, the dollar account in USD, the voided voucher left out,
// the red-ink voucher taken as it stands), types a bank receipt the ledger
// has not booked and two cash rows, types the bank's statement (two lines
// of the vouchers and a bank charge), reconciles automatically and closes
// April.  Then the journal balances, the period balance rows of the close,
// the fund daily and period reports, the balance-adjustment statement and
// the cash count are compared with the ledger's hand figures and with each
// other.

#include "admin/account_set.h"
#include "cashier/bank_balance_statement.h"
#include "cashier/cash_count.h"
#include "cashier/day_close.h"
#include "cashier/fund_report.h"
#include "cashier/journal_entry.h"
#include "cashier/opening_balances.h"
#include "cashier/reconciliation.h"
#include "cashier/statement_lines.h"
#include "cashier/voucher_import.h"
#include "tests/admin/admin_fixture.h"
#include "tests/support/midyear_set.h"
#include "voucher/journal/journal_selection.h"

#include <gtest/gtest.h>

namespace qb::cashier {
namespace {

std::string T(Money m) {
    return m.toString(2).toStdString();
}

class CashierCrossCheck : public test::AdminFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        test::MidYearOptions options;
        options.wholeUnits = GetParam();
        ASSERT_TRUE(test::MakeMidYearSet(path("cross.AIS"), set, options));
        db = set.db;
    }
    void TearDown() override {
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }

    // The opening dialog's rows of the mode, each stored at the ledger's
    // opening in its own currency (what the dialog offers for them).
    void openAtTheLedgersOpenings(bool bank) {
        auto period = OpeningPeriod(*db);
        ASSERT_TRUE(period.ok());
        ASSERT_EQ(*period, set.period);
        auto rows = InitOpeningBalanceRows(*db, bank, set.period);
        ASSERT_TRUE(rows.ok());
        for (const OpeningRow& r : *rows) {
            const test::MidYearFigure* f = set.figure(r.account, r.currency);
            const Money opening = f ? f->own.opening : Money();
            ASSERT_TRUE(SaveOpeningBalance(*db, bank, r, set.period, opening, opening).ok()) << r.account.toStdString();
        }
    }
    // Every voucher of the period taken over into the journal of the
    // currency; the rows written.
    int takeOver(JournalKind kind, const QString& currency) {
        VoucherImportFilter f;
        f.post = voucher::PostFilter::All;
        f.check = voucher::CheckFilter::All;
        auto plan = PlanVoucherImport(*db, kind, currency, QDate(2024, 4, 1), JournalImportCondition(f, {}));
        EXPECT_TRUE(plan.ok());
        if (!plan.ok())
            return -1;
        auto written = WriteVoucherImport(*db, kind, plan->entries);
        EXPECT_TRUE(written.ok());
        return written.valueOr(-1);
    }
    void typeRow(JournalKind kind, const QString& account, const QDate& date, Money debit, Money credit,
                 const char* text) {
        JournalEntry e;
        e.kind = kind;
        e.account = account;
        e.currency = set.baseCy;
        e.date = date;
        e.groupChosen = kind == JournalKind::Cash;
        e.debit = debit;
        e.credit = credit;
        e.description = QString::fromUtf8(text);
        const EntryOutcome r = SaveJournalEntry(*db, e);
        ASSERT_EQ(r.kind, EntryOutcome::Kind::Saved) << r.message.toStdString();
    }
    void typeStatementLine(const QDate& date, Money debit, Money credit) {
        StatementLineEntry e;
        e.key = {QStringLiteral("100201"), set.baseCy, date, 0};
        e.debit = debit;
        e.credit = credit;
        const LineOutcome r = SaveStatementLine(*db, e);
        ASSERT_EQ(r.kind, LineOutcome::Kind::Saved) << r.message.toStdString();
    }
    // The bank journal's rows of 100201 taken over from vouchers.
    struct Row {
        QDate date;
        Money debit, credit;
        bool reconciled = false;
    };
    std::vector<Row> bankRows(bool fromVouchers) {
        std::vector<Row> rows;
        auto q = db->prepare(QStringLiteral("SELECT FDate, FDebit, FCredit, coalesce(FChecked, 0) FROM TRBankJnl "
                                            "WHERE FAcctID = '100201' AND FCyID = ? AND FNum %1 ORDER BY FDate, "
                                            "FOrderID")
                                 .arg(fromVouchers ? QStringLiteral("> 0") : QStringLiteral("IS NULL OR FNum = 0")));
        EXPECT_TRUE(q.ok());
        q->bind(1, set.baseCy);
        while (q->next().valueOr(false))
            rows.push_back({q->value(0).toDate(), q->getMoney(1), q->getMoney(2), q->getBool(3)});
        return rows;
    }
    const DailyReportRow* rowOf(const FundReport& r, const char* account) {
        for (const DailyReportRow& row : r.rows)
            if (row.account == QLatin1String(account))
                return &row;
        return nullptr;
    }

    test::MidYearSet set;
    Db* db = nullptr;
};

TEST_P(CashierCrossCheck, EveryWindowShowsTheJournalsAndTheLedgersFiguresAlike) {
    const test::MidYearFigure* rmb = set.figure("100201");
    const test::MidYearFigure* usd = set.figure("100202", "USD");
    ASSERT_TRUE(rmb && usd);
    const QDate end(2024, 4, 30);

    openAtTheLedgersOpenings(true);
    openAtTheLedgersOpenings(false);
    EXPECT_EQ(takeOver(JournalKind::Bank, set.baseCy), 3);  // 收-1, 转-3, 转-4 (red ink); 转-5 is voided
    EXPECT_EQ(takeOver(JournalKind::Bank, set.foreignCy), 1);  // 转-1
    // The journal after the take-over is the ledger (every bank voucher is
    // posted), in each currency.
    EXPECT_EQ(T(JournalBalanceAt(*db, JournalKind::Bank, "100201", set.baseCy, end, 9999).valueOr(Money::units(-1))),
              T(rmb->base.closing));
    EXPECT_EQ(T(JournalBalanceAt(*db, JournalKind::Bank, "100202", set.foreignCy, end, 9999).valueOr(Money::units(-1))),
              T(usd->own.closing));

    // What the cashier books that the ledger does not (yet): a receipt of
    // 100.00 in the bank, cash 500.00 in and 120.00 out.
    const Money typed = Money::units(100);
    typeRow(JournalKind::Bank, "100201", {2024, 4, 20}, typed, Money(), "存入现金");
    typeRow(JournalKind::Cash, "1001", {2024, 4, 11}, Money::units(500), Money(), "备用金");
    typeRow(JournalKind::Cash, "1001", {2024, 4, 12}, Money(), Money::units(120), "零星支出");
    const Money journal = rmb->base.closing + typed;

    // The bank's statement: the receipt of 收-1 and the payment of 转-3 as
    // the journal holds them (whole units where the set keeps them), and a
    // bank charge of 5.00 the cashier has not booked.
    const std::vector<Row> taken = bankRows(true);
    ASSERT_EQ(taken.size(), 3u);
    const Row* receipt = nullptr;
    const Row* payment = nullptr;
    const Row* red = nullptr;
    for (const Row& r : taken) {
        if (!r.debit.isZero() && !r.debit.isNegative())
            receipt = &r;
        else if (!r.credit.isZero() && !r.credit.isNegative())
            payment = &r;
        else
            red = &r;
    }
    ASSERT_TRUE(receipt && payment && red);
    ASSERT_TRUE(red->credit.isNegative());
    typeStatementLine(receipt->date, Money(), receipt->debit);
    typeStatementLine(payment->date, payment->credit, Money());
    const Money charge = Money::units(5);
    typeStatementLine({2024, 4, 25}, charge, Money());
    {
        BankReconciliation r(*db);
        ASSERT_TRUE(r.load(QStringLiteral("100201"), false, {}).ok());
        AutoMatchSettings s;
        s.days = 0;
        s.endDate = end;
        auto pairs = r.autoMatch(s);
        ASSERT_TRUE(pairs.ok());
        EXPECT_EQ(*pairs, 2);
        ASSERT_TRUE(r.save(end).ok());
    }

    // The balance-adjustment statement at the end of April.
    auto statement = BuildBalanceStatement(*db, QStringLiteral("100201"), set.baseCy, end);
    ASSERT_TRUE(statement.ok());
    const Money bank = rmb->base.opening + receipt->debit - payment->credit - charge;
    EXPECT_EQ(T(statement->journalBalance), T(journal));
    EXPECT_EQ(T(statement->statementBalance), T(bank));
    EXPECT_EQ(T(statement->statementDebits), T(charge)) << "银行已付企业未付";
    EXPECT_EQ(T(statement->statementCredits), T(Money())) << "银行已收企业未收";
    EXPECT_EQ(T(statement->journalDebits), T(typed)) << "企业已收银行未收";
    EXPECT_EQ(T(statement->journalCredits), T(red->credit)) << "企业已付银行未付 (red ink)";
    EXPECT_EQ(T(statement->companyAdjusted), T(journal - charge));
    EXPECT_EQ(T(statement->bankAdjusted), T(journal - charge));
    EXPECT_TRUE(statement->balanced);

    // The fund daily report on the last day and the period report of April.
    for (const bool periodReport : {false, true}) {
        SCOPED_TRACE(periodReport ? "资金月报表" : "资金日报表");
        FundReportSettings s;
        s.periodReport = periodReport;
        s.startAccount = QStringLiteral("1001");
        s.endAccount = QStringLiteral("100299");
        s.currency = set.baseCy;
        s.date = end;
        s.startPeriod = s.endPeriod = set.period;
        auto report = BuildFundReport(*db, s);
        ASSERT_TRUE(report.ok());
        const DailyReportRow* b = rowOf(*report, "100201");
        ASSERT_TRUE(b);
        EXPECT_EQ(T(b->closingBase), T(journal));
        if (periodReport) {
            EXPECT_EQ(T(b->openingBase), T(rmb->base.opening));
            EXPECT_EQ(T(b->receiptsBase), T(rmb->base.debit + typed));
            EXPECT_EQ(T(b->paymentsBase), T(rmb->base.credit));
        }
        const DailyReportRow* c = rowOf(*report, "1001");
        ASSERT_TRUE(c);
        EXPECT_EQ(T(c->closingBase), T(Money::units(380)));
    }
    {
        FundReportSettings s;
        s.periodReport = true;
        s.startAccount = s.endAccount = QStringLiteral("100202");
        s.currency = set.foreignCy;
        s.startPeriod = s.endPeriod = set.period;
        auto report = BuildFundReport(*db, s);
        ASSERT_TRUE(report.ok());
        const DailyReportRow* d = rowOf(*report, "100202");
        ASSERT_TRUE(d);
        EXPECT_EQ(T(d->opening), T(usd->own.opening));
        EXPECT_EQ(T(d->receipts), T(usd->own.debit));
        EXPECT_EQ(T(d->closing), T(usd->own.closing));
    }

    // The cash count of 12 April: the journal's day and period, the ledger's
    // (no cash voucher), their difference.
    auto count = ComputeCashCount(*db, QStringLiteral("1001"), set.baseCy, {2024, 4, 12});
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(T(count->journal[0]), T(Money::units(500))) << "昨日余额";
    EXPECT_EQ(T(count->journal[2]), T(Money::units(120))) << "今日贷方";
    EXPECT_EQ(T(count->journal[3]), T(Money::units(380))) << "今日余额";
    EXPECT_EQ(T(count->ledger[7]), T(set.figure("1001") ? set.figure("1001")->base.closing : Money()));
    EXPECT_EQ(T(count->difference()[3]), T(-Money::units(380)));

    // The close of April freezes the journal's figures into its balance
    // rows and opens May at them.
    ASSERT_TRUE(ClosePeriodEnd(*db, end, {}).valueOr(false));
    struct Closed {
        const char* account;
        QString currency;
        Money closing;
    } closed[] = {{"100201", set.baseCy, journal},
                  {"100202", set.foreignCy, usd->own.closing},
                  {"1001", set.baseCy, Money::units(380)}};
    for (const Closed& c : closed) {
        SCOPED_TRACE(c.account);
        auto april = db->scalar("SELECT FEndBal FROM TRBankJnlBal WHERE FPeriod = ? AND FAcctID = ? AND FCyID = ?",
                                {set.period, QString::fromLatin1(c.account), c.currency});
        ASSERT_TRUE(april.ok());
        EXPECT_EQ(T(april->toMoney()), T(c.closing));
        auto may = db->scalar("SELECT FBegBal FROM TRBankJnlBal WHERE FPeriod = ? AND FAcctID = ? AND FCyID = ?",
                              {set.period + 1, QString::fromLatin1(c.account), c.currency});
        ASSERT_TRUE(may.ok());
        EXPECT_EQ(T(may->toMoney()), T(c.closing));
    }
    // The statement's own balance rows are the bank's.
    auto statementEnd = db->scalar("SELECT FEndBal FROM TRBankChkBal WHERE FPeriod = ? AND FAcctID = '100201' AND "
                                   "FCyID = ?",
                                   {set.period, set.baseCy});
    ASSERT_TRUE(statementEnd.ok());
    EXPECT_EQ(T(statementEnd->toMoney()), T(bank));
}

INSTANTIATE_TEST_SUITE_P(Units, CashierCrossCheck, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WholeUnits" : "Decimals"; });

}  // namespace
}  // namespace qb::cashier
