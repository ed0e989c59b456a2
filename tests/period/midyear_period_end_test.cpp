// The period-end runs that read balances, on a set that starts in period 4
// of its year with the year's earlier movements in its opening data: the
// exchange-rate adjustment, the automatic transfer and the profit-and-loss
// transfer, each against the figures worked out by hand beside the set.
#include "tests/admin/admin_fixture.h"
#include "tests/support/midyear_set.h"
#include "tests/support/query_rows.h"

#include "common/ui_service.h"
#include "period/autotrans/transfer_generate.h"
#include "period/period_close.h"
#include "period/posting_run.h"
#include "period/autotrans/transfer_template.h"
#include "period/period_end/pnl_schemes.h"
#include "period/period_end/pnl_transfer.h"
#include "period/period_end/rate_adjustment_run.h"

#include <gtest/gtest.h>

namespace qb::period {
namespace {

namespace MsgResult = common::MsgResult;
using test::midyear::U;

// Each test runs one period-end operation on a freshly built set and compares the rows it left in
// the database with the figures kept in memory beside that set. SetUp builds the set and borrows
// its database pointer, and a test then runs its operation and reads the outcome back through
// rows, lines or a prepared query. Both sides are compared as text, which is why amount prints
// money in the four-decimal form the query rows have. Answers to prompts have to be queued before
// the operation that asks for them.
class MidYearPeriodEnd : public test::AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        ASSERT_TRUE(test::MakeMidYearSet(path("midyear.AIS"), set));
        // Borrowed from the set, so it is null until the set is built. If building fails, the
        // assertion above leaves SetUp early and the test body does not run.
        db = set.db;
        ui.clearRecords();
    }
    void TearDown() override {
        // Runs while the set member still exists, since members are destroyed only after TearDown.
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }
    // No matching rows give an empty text, so a missing entry shows up as a mismatch against the
    // expected lines.
    QString rows(const QString& sql, const Params& params = {}) {
        return test::QueryRows(*db, sql, params).join('\n');
    }
    // "account|debit|credit" of each entry of a voucher, in entry order.
    QString lines(int period, const QString& group, int number) {
        return rows(QStringLiteral("SELECT FAcctID, FDebit, FCredit FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND "
                                   "FNum = ? ORDER BY FEntryID"),
                    {period, group, number});
    }
    static QString amount(Money m) { return m.toString(4); }

    test::MidYearSet set;
    Db* db = nullptr;
};

// The adjustment converts the closing foreign balances of the period (the
// year's earlier dollars included) at the new rate, against their base
// balances on the books.
TEST_F(MidYearPeriodEnd, TheRateAdjustmentRevaluesThePeriodsClosingBalances) {
    const double rate = 7.2;
    RateAdjustmentRequest r;
    r.rates = {{set.foreignCy, rate}};
    r.exchangeAccount = QStringLiteral("6603");
    r.group = U("转");
    r.summary = U("结转汇兑损益");
    const RateAdjustmentResult done = AdjustExchangeRates(*db, r);
    ASSERT_EQ(done.outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    QStringList expected;
    Money total;
    for (const char* acct : {"100202", "1012"}) {
        const test::MidYearFigure* f = set.figure(U(acct), set.foreignCy);
        ASSERT_TRUE(f) << acct;
        // The foreign balance is converted and rounded to the cent per account, before summing:
        // 1234.56 at 7.2 is 8888.832 and is kept as 8888.83.
        const Money after = f->own.closing.scaled(rate, Rounding::HalfAwayFromZero, 2);
        expected << QStringLiteral("%1|%2|%3|%4").arg(U(acct), amount(f->own.closing), amount(f->base.closing), amount(after));
        // Positive when the balance is worth more at the new rate than on the books.
        total += after - f->base.closing;
    }
    // The query sorts by account, so the expected lines have to be in the same text order.
    expected.sort();
    EXPECT_EQ(rows("SELECT FAcctID, FBalFor, FBalBase, FBalAdj FROM GLRateAdj WHERE FCyID = 'USD' ORDER BY FAcctID")
                  .toStdString(),
              expected.join('\n').toStdString());
    // The difference is expected on the debit side whatever its sign: a gain of 50 reads as a
    // debit of -50.0000, a loss of 50 as 50.0000.
    EXPECT_EQ(rows("SELECT FDebit FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FAcctID = '6603'",
                   {set.period, done.group, done.number})
                  .toStdString(),
              amount(-total).toStdString());
}

// A balance transfer moves the period's closing balance of the income
// account, an occurrence transfer the period's debits of the expense
// account; neither takes the year's earlier movements.
TEST_F(MidYearPeriodEnd, TheAutomaticTransferTakesThePeriodsFigures) {
    auto entry = [](int type, const char* account, const char* dc) {
        TransferTemplateEntry e = BlankTransferEntry();
        e.type = type;
        e.account = QString::fromLatin1(account);
        e.dc = QString::fromLatin1(dc);
        // The whole figure is moved: the entries expected below carry it unscaled.
        e.ratio = 100;
        e.exp = U("结转");
        e.currency = QStringLiteral("RMB");
        return e;
    };
    auto make = [&](const char* name, std::vector<TransferTemplateEntry> entries) {
        TransferTemplate t;
        t.name = U(name);
        t.group = U("转");
        t.periods = QStringLiteral("1-12");
        t.entries = std::move(entries);
        return t;
    };
    TransferTemplate income = make("结转收入", {entry(TransferType::In, "4103", "C"), entry(TransferType::OutBalance, "6001", "D")});
    TransferTemplate expense =
        make("结转费用", {entry(TransferType::In, "4103", "D"), entry(TransferType::OutOccurrence, "660201", "C")});
    // Both templates are written before the run, because the run refers to them by recurId, which
    // make does not set.
    ASSERT_TRUE(WriteTransferTemplate(*db, income, set.baseCy).ok());
    ASSERT_TRUE(WriteTransferTemplate(*db, expense, set.baseCy).ok());
    ui.answer({MsgResult::Yes, MsgResult::Yes});
    ASSERT_EQ(RunAutoTransferGeneration(*db, {{income.recurId, income.periods, true}, {expense.recurId, expense.periods, true}},
                                        true),
              2)
        << ui.prompts().join("|").toStdString();

    // Closing balances are debit less credit, so an income balance of -500 means sales of 500.
    const Money sales = -set.figure(QStringLiteral("6001"))->base.closing;  // posted only
    Money spent;
    // The expense is kept by department, and the period's debits of both together make the amount
    // transferred.
    for (const char* dept : {"D01", "D02"})
        spent += set.figure(QStringLiteral("660201"), QStringLiteral("RMB"), 2, U(dept))->base.debit;
    // Zero figures would make the entries below unable to show which figure the transfer took.
    ASSERT_FALSE(sales.isZero());
    ASSERT_FALSE(spent.isZero());
    // The vouchers' numbers are looked up, not assumed. The income template is first in the
    // request, so its voucher has the lowest number and the expense voucher the next one.
    const int first = int(db->scalar("SELECT min(FNum) FROM GLVch WHERE FPeriod = ? AND FModule = 'AZ'", {set.period})
                              ->toInt());
    EXPECT_EQ(lines(set.period, U("转"), first).toStdString(),
              QStringLiteral("4103|0.0000|%1\n6001|%1|0.0000").arg(amount(sales)).toStdString());
    // The single 660201 template entry becomes one entry per department: with debits of 30 and 20,
    // account 4103 is debited 50 and the departments are credited 30 and 20.
    EXPECT_EQ(lines(set.period, U("转"), first + 1).toStdString(),
              QStringLiteral("4103|%1|0.0000\n660201|0.0000|%2\n660201|0.0000|%3")
                  .arg(amount(spent),
                       amount(set.figure(QStringLiteral("660201"), QStringLiteral("RMB"), 2, QStringLiteral("D01"))->base.debit),
                       amount(set.figure(QStringLiteral("660201"), QStringLiteral("RMB"), 2, QStringLiteral("D02"))->base.debit))
                  .toStdString());
}

// The profit-and-loss transfer moves the period's closing balances of the
// profit-and-loss accounts onto the current-year profit account.
TEST_F(MidYearPeriodEnd, TheProfitAndLossTransferMovesThePeriodsBalances) {
    PnlTransferRequest r;
    r.summary = U("结转本期损益");
    r.group = U("转");
    r.earnAccount = QStringLiteral("4103");
    // The mapping is built for the profit account chosen just above, so that account has to be set
    // first.
    auto mapping = DefaultTransferMapping(*db, r.earnAccount);
    ASSERT_TRUE(mapping.ok());
    r.mapping = MappingOf(*mapping);
    ui.answer({MsgResult::Yes, MsgResult::Yes});
    const PnlTransferResult done = TransferProfitAndLoss(*db, r);
    ASSERT_EQ(done.outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    const Money income = -set.figure(QStringLiteral("6001"))->base.closing;
    const Money expense = set.figure(QStringLiteral("660201"))->base.closing;
    Money profit;
    // Account 4103 may have several entries in the voucher, on either side, so the profit is the
    // sum of credits less debits.
    auto q = db->prepare("SELECT FDebit, FCredit FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND "
                         "FAcctID = '4103'");
    ASSERT_TRUE(q.ok());
    q->bindAll({set.period, done.group, done.number});
    // A failed read ends the loop just as the last row does, and the comparison below then works
    // on what was summed so far.
    while (q->next().valueOr(false))
        profit += q->getMoney(1) - q->getMoney(0);
    EXPECT_EQ(amount(profit).toStdString(), amount(income - expense).toStdString());
    EXPECT_EQ(rows("SELECT FDebit FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FAcctID = '6001'",
                   {set.period, done.group, done.number})
                  .toStdString(),
              amount(income).toStdString());
}

// The close carries every balance of the period into the next: its
// closing balance as the opening, the year's movements (those before the
// set's first period included) as the year to date.
TEST_F(MidYearPeriodEnd, TheCloseCarriesTheYearsFiguresIntoTheNextPeriod) {
    PostingRequest all;
    all.gapRule = GapRule::Allow;
    // Posting comes first, so entries still unposted in the set reach the balances. The expected
    // figures below therefore add the unposted amounts.
    ASSERT_EQ(RunPosting(*db, all).outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
    ui.answer({MsgResult::Yes, MsgResult::Yes, MsgResult::Yes});
    ASSERT_EQ(ClosePeriod(*db), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    int checked = 0;
    for (const test::MidYearFigure& f : set.figures) {
        SCOPED_TRACE(QString(f.acct + "/" + QString::number(f.cls) + "/" + f.obj + "/" + f.cy).toStdString());
        auto q = db->prepare("SELECT FBegBal, FYtdDebit, FYtdCredit FROM GLBal WHERE FPeriod = ? AND FAcctID = ? AND "
                             "FClsID = ? AND FObjID = ? AND FCyID = ? AND FBase = 0");
        ASSERT_TRUE(q.ok());
        q->bindAll({set.period + 1, f.acct, f.cls, f.obj, f.cy});
        const bool found = q->next().valueOr(false);
        const test::MidYearAmounts& a = f.own;
        // The set's closing figure leaves out unposted entries: 100 with 30 unposted debit and 10
        // unposted credit is carried as 120.
        const Money closing = a.closing + a.unpostedDebit - a.unpostedCredit;
        // A balance may lack a row in the next period only if it had nothing to carry, neither a
        // closing amount nor movements in the year.
        if (!found) {
            EXPECT_TRUE(closing.isZero() && a.ytdDebit.isZero() && a.ytdCredit.isZero());
            continue;
        }
        EXPECT_EQ(amount(q->getMoney(0)).toStdString(), amount(closing).toStdString());
        EXPECT_EQ(amount(q->getMoney(1)).toStdString(), amount(a.ytdDebit + a.unpostedDebit).toStdString());
        EXPECT_EQ(amount(q->getMoney(2)).toStdString(), amount(a.ytdCredit + a.unpostedCredit).toStdString());
        ++checked;
    }
    // Figures without a row are skipped above, so this keeps the test from passing when few or no
    // rows were carried.
    EXPECT_GT(checked, 10);
}

}  // namespace
}  // namespace qb::period
