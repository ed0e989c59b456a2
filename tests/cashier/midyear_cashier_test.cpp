// The cashier's balance runs on a set that starts in a later period of its
// year: made by CreateAccountSet with start period 4 of 2024 (the cashier
// starting on 2024-04-01), the accounts added as the chart editor adds them,
// the openings stored through the opening-balance dialog's save and the rows
// through the entry dialogs' save.  The close, the fund daily report and the
// cash count read their balances from the start period's openings.

#include "admin/account_set.h"
#include "basedata/account_maintenance.h"
#include "cashier/cash_count.h"
#include "cashier/day_close.h"
#include "cashier/dlgTRClose.h"
#include "cashier/dlgTRBegBal.h"
#include "platform/entry_form/amount_box.h"
#include "cashier/fund_report.h"
#include "cashier/journal_entry.h"
#include "cashier/journal_helpers.h"
#include "cashier/opening_balances.h"
#include "cashier/voucher_import.h"
#include "db/current_db.h"
#include "platform/entry_form/date_box.h"
#include "tests/admin/admin_fixture.h"
#include "tests/admin/test_set.h"
#include "tests/support/midyear_set.h"
#include "voucher/journal/journal_selection.h"

#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace qb::cashier {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

Money m(double v) {
    return *Money::fromDouble(v);
}

class MidYearCashier : public test::AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        file = path("midyear.AIS");
        admin::NewAccountSetPlan plan = test::TestSetPlan(-1);
        plan.startPeriod = 4;
        ASSERT_TRUE(test::CreateSetAsManager(file, plan)) << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
        ASSERT_TRUE(db);
        ASSERT_EQ(db->scalar("SELECT FBankStatement FROM GLPref")->toDate(), QDate(2024, 4, 1));
        ASSERT_EQ(db->scalar("SELECT FCurrPeriod FROM GLPref")->toInt(), 4);
        addAccount("1001", "100101", u("人民币现金"), false);
        addAccount("1002", "100201", u("工行"), true);
        // The opening-balance dialogs: the start period's rows, then the
        // balances typed (the year's earlier movements are in them).
        auto period = OpeningPeriod(*db);
        ASSERT_TRUE(period.ok());
        ASSERT_EQ(*period, 4);
        ASSERT_TRUE(InitOpeningBalanceRows(*db, false, 4).ok());
        ASSERT_TRUE(InitOpeningBalanceRows(*db, true, 4).ok());
        ASSERT_TRUE(SaveOpeningBalance(*db, false, {"100101", "RMB"}, 4, m(1000), Money()).ok());
        ASSERT_TRUE(SaveOpeningBalance(*db, true, {"100201", "RMB"}, 4, m(5000), m(5000)).ok());
        ui.clearRecords();
    }
    void TearDown() override {
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }

    void addAccount(const char* parent, const char* code, const QString& name, bool bank) {
        basedata::AccountRecord r = basedata::ProposeChildAccount(*db, QString::fromLatin1(parent));
        r.code = QString::fromLatin1(code);
        r.name = name;
        r.bank = bank;
        auto refused = basedata::CheckAccount(*db, r, QString());
        ASSERT_TRUE(refused.ok() && !*refused) << (refused.ok() && *refused ? (*refused)->text.toStdString() : "");
        ASSERT_TRUE(basedata::AddAccount(*db, r).ok()) << code;
    }
    void row(JournalKind kind, const char* account, const QDate& date, double debit, double credit) {
        JournalEntry e;
        e.kind = kind;
        e.account = QString::fromLatin1(account);
        e.currency = QStringLiteral("RMB");
        e.date = date;
        e.order = NextJournalOrderId(*db, kind, date).valueOr(1);
        e.debit = m(debit);
        e.credit = m(credit);
        e.handler = u("张三");
        e.description = u("摘要");
        const EntryOutcome checked = CheckJournalEntry(*db, e);
        ASSERT_EQ(checked.kind, EntryOutcome::Kind::Passed) << checked.message.toStdString();
        ASSERT_EQ(SaveJournalEntry(*db, e).kind, EntryOutcome::Kind::Saved);
    }
    Money begBal(int period, const char* account) {
        auto v = db->scalar("SELECT FBegBal FROM TRBankJnlBal WHERE FPeriod = ? AND FAcctID = ? AND FCyID = 'RMB'",
                            {period, QString::fromLatin1(account)});
        EXPECT_TRUE(v.ok() && !v->isMissing()) << period << account;
        return v ? v->toMoney() : Money();
    }
    // The wizard's close at the date as its user finishes it: a day that is
    // no period's last is closed plainly (the tick taken off 期末轧账).
    bool closeAt(const QDate& date) {
        dlgTRClose d(*db);
        d.btnOK->click();
        d.txtDateNow->setDate(date);
        Q_EMIT d.txtDateNow->editingFinished();
        if (date.addDays(1).day() != 1 && d.chkMonthEnd->isChecked())
            d.chkMonthEnd->click();
        return d.finish();
    }
    const DailyReportRow* reportRow(const FundReport& r, const char* account) {
        for (const DailyReportRow& x : r.rows)
            if (x.account == QLatin1String(account))
                return &x;
        return nullptr;
    }

    Db* db = nullptr;
    QString file;
};

// The close starts from April's openings, proposes April's end, and never
// leaves May without its end close; each period's opening is the journal's
// balance on its first day.
TEST_F(MidYearCashier, TheCloseCarriesTheStartPeriodsOpeningsForward) {
    row(JournalKind::Cash, "100101", {2024, 4, 3}, 200, 0);
    row(JournalKind::Cash, "100101", {2024, 4, 20}, 0, 50);
    row(JournalKind::Bank, "100201", {2024, 4, 8}, 0, 700);
    {
        dlgTRClose d(*db);
        EXPECT_EQ(d.txtDateNow->date(), QDate(2024, 4, 30));
        EXPECT_TRUE(d.chkMonthEnd->isChecked());
    }
    ASSERT_TRUE(closeAt({2024, 4, 30})) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(begBal(5, "100101"), m(1150));
    EXPECT_EQ(begBal(5, "100201"), m(4300));
    EXPECT_EQ(db->scalar("SELECT FYtdDebit FROM TRBankJnlBal WHERE FPeriod = 4 AND FAcctID = '100101'")->toMoney(),
              m(1200));
    row(JournalKind::Cash, "100101", {2024, 5, 6}, 30, 0);
    ASSERT_TRUE(closeAt({2024, 5, 10})) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
    EXPECT_FALSE(closeAt({2024, 6, 30}));
    EXPECT_EQ(ui.prompts(),
              QStringList{u("第5期期末还未轧账，请轧账！") + QStringLiteral("\r\n") + u("提示：不能隔期轧账。")});
    EXPECT_TRUE(db->scalar("SELECT 1 FROM TRBankJnlBal WHERE FPeriod = 6")->isMissing());
    ASSERT_TRUE(closeAt({2024, 5, 31})) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(closeAt({2024, 6, 30})) << ui.prompts().join("|").toStdString();
    for (int p : {5, 6, 7})
        EXPECT_EQ(begBal(p, "100101"),
                  JournalBalanceAt(*db, JournalKind::Cash, "100101", "RMB", QDate(2024, p, 1), 0).valueOr(Money()))
            << p;
    EXPECT_EQ(begBal(7, "100101"), m(1180));
}

// The fund daily report and the cash count read the journal's balance of a
// mid-year start: the openings of period 4 and every row up to the day,
// also for an account that has no balance row and for a day after the
// ledger's current period.
TEST_F(MidYearCashier, TheFundReportAndTheCashCountAgreeWithTheJournal) {
    row(JournalKind::Cash, "100101", {2024, 4, 3}, 200, 0);
    row(JournalKind::Cash, "100101", {2024, 5, 2}, 0, 100);
    row(JournalKind::Cash, "100101", {2024, 5, 20}, 40, 0);
    // 100202 is added after the opening dialogs: it has no balance row.
    addAccount("1002", "100202", u("建行"), true);
    row(JournalKind::Bank, "100202", {2024, 5, 1}, 1000, 0);
    row(JournalKind::Bank, "100202", {2024, 5, 5}, 200, 0);
    ASSERT_TRUE(db->scalar("SELECT 1 FROM TRBankJnlBal WHERE FAcctID = '100202'")->isMissing());

    FundReportSettings s;
    s.startAccount = "1001";
    s.endAccount = "100299";
    s.currency = "RMB";
    s.date = QDate(2024, 5, 5);
    auto report = BuildFundReport(*db, s);
    ASSERT_TRUE(report.ok());
    struct Case {
        const char* account;
        Money opening, closing;
    };
    const Case cases[] = {{"100101", m(1100), m(1100)},
                          {"100202", m(1000), m(1200)},
                          {"1002", m(6000), m(6200)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        const DailyReportRow* r = reportRow(*report, c.account);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->openingBase, c.opening);
        EXPECT_EQ(r->closingBase, c.closing);
        EXPECT_EQ(r->openingDirection, u("借"));
        const JournalKind kind = QByteArray(c.account).startsWith("1001") ? JournalKind::Cash : JournalKind::Bank;
        EXPECT_EQ(r->openingBase,
                  JournalBalanceAt(*db, kind, QString::fromLatin1(c.account), "RMB", s.date, 0).valueOr(Money()));
        EXPECT_EQ(r->closingBase,
                  JournalBalanceAt(*db, kind, QString::fromLatin1(c.account), "RMB", s.date, 99).valueOr(Money()));
    }

    // The ledger is still in April: the count of 20 May takes May's rows.
    auto count = ComputeCashCount(*db, "100101", "RMB", {2024, 5, 20});
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(count->period, 4);
    EXPECT_EQ(count->journal[0], m(1100));
    EXPECT_EQ(count->journal[3], m(1140));
    EXPECT_EQ(count->journal[4], m(1000));
    EXPECT_EQ(count->journal[3],
              JournalBalanceAt(*db, JournalKind::Cash, "100101", "RMB", {2024, 5, 20}, 99).valueOr(Money()));
}

// The shared set started in period 4 with its ledger figures worked out by
// hand: the bank account 100201 opens at 1,000.00 and its vouchers of the
// period (one voided) leave 1,025.10.  The cashier types the ledger's
// opening into the opening dialog, takes the vouchers over, and
// closes April: the journal, its period balance rows and the fund daily
// report all end at the ledger's figure.
class SharedMidYearSet : public test::AdminFixture {
protected:
    void TearDown() override {
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }
};

TEST_F(SharedMidYearSet, TheBankJournalEndsAprilAtTheLedgersFigure) {
    test::MidYearSet set;
    ASSERT_TRUE(test::MakeMidYearSet(path("shared.AIS"), set));
    Db& db = *set.db;
    const test::MidYearFigure* ledger = set.figure("100201");
    ASSERT_TRUE(ledger);
    ASSERT_EQ(ledger->base.opening, m(1000));
    ASSERT_EQ(ledger->base.closing, *Money::parse(QStringLiteral("1025.10")));

    // The bank opening dialog: its rows made when it opens, the ledger's
    // opening typed for the journal and the statement.
    auto period = OpeningPeriod(db);
    ASSERT_TRUE(period.ok());
    ASSERT_EQ(*period, 4);
    ASSERT_TRUE(InitOpeningBalanceRows(db, true, 4).ok());
    ASSERT_TRUE(SaveOpeningBalance(db, true, {"100201", "RMB"}, 4, ledger->base.opening, ledger->base.opening).ok());

    // Every voucher of the period, whatever its state; the voided one is
    // never taken over.
    VoucherImportFilter f;
    f.post = voucher::PostFilter::All;
    f.check = voucher::CheckFilter::All;
    auto plan = PlanVoucherImport(db, JournalKind::Bank, QStringLiteral("RMB"), QDate(2024, 4, 1),
                                  JournalImportCondition(f, {}));
    ASSERT_TRUE(plan.ok());
    auto written = WriteVoucherImport(db, JournalKind::Bank, plan->entries);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(*written, 3);  // 收-1, 转-3 and 转-4 (red ink)
    const QDate end(2024, 4, 30);
    EXPECT_EQ(JournalBalanceAt(db, JournalKind::Bank, "100201", "RMB", end, 9999).valueOr(Money()),
              ledger->base.closing);

    ASSERT_TRUE(ClosePeriodEnd(db, end, {}).valueOr(false));
    auto closing = db.scalar("SELECT FEndBal FROM TRBankJnlBal WHERE FPeriod = 4 AND FAcctID = '100201'");
    ASSERT_TRUE(closing.ok());
    EXPECT_EQ(closing->toMoney(), ledger->base.closing);
    auto may = db.scalar("SELECT FBegBal FROM TRBankJnlBal WHERE FPeriod = 5 AND FAcctID = '100201'");
    ASSERT_TRUE(may.ok());
    EXPECT_EQ(may->toMoney(), ledger->base.closing);

    FundReportSettings s;
    s.startAccount = "100201";
    s.endAccount = "100201";
    s.currency = "RMB";
    s.date = end;
    auto report = BuildFundReport(db, s);
    ASSERT_TRUE(report.ok());
    ASSERT_EQ(report->rows.size(), 1u);
    EXPECT_EQ(report->rows[0].closingBase, ledger->base.closing);
}

// The bank opening dialog offers, for the rows its opening makes, the
// ledger's opening balance of the account in the row's currency (dollars
// for the USD account): 确定 stores it, and the journal then starts at the
// ledger's figure.  A row stored before shows what it holds.
TEST_F(SharedMidYearSet, TheOpeningDialogOffersTheLedgersOpeningForTheRowsItMakes) {
    test::MidYearSet set;
    ASSERT_TRUE(test::MakeMidYearSet(path("shared.AIS"), set));
    Db& db = *set.db;
    const test::MidYearFigure* rmb = set.figure("100201");
    const test::MidYearFigure* usd = set.figure("100202", "USD");
    ASSERT_TRUE(rmb && usd);
    ASSERT_EQ(usd->own.opening, m(700));
    ui.clearRecords();
    {
        dlgTRBegBal d(db, true);
        ASSERT_EQ(d.rowCount(), 2);
        ASSERT_EQ(d.row().account, "100201");
        EXPECT_EQ(d.txtJnlBegBal[1]->value(), rmb->base.opening);
        EXPECT_EQ(d.txtChkBegBal->value(), rmb->base.opening);
        d.move(2);
        ASSERT_EQ(d.row().account, "100202");
        ASSERT_EQ(d.row().currency, "USD");
        EXPECT_EQ(d.txtJnlBegBal[1]->value(), usd->own.opening);
        EXPECT_EQ(d.txtChkBegBal->value(), usd->own.opening);
        d.move(0);
        d.btnOk->click();
        EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    }
    EXPECT_EQ(JournalBalanceAt(db, JournalKind::Bank, "100201", "RMB", {2024, 4, 1}, 0).valueOr(Money()),
              rmb->base.opening);
    // Stored rows show what they hold, a stored 0 too.
    ASSERT_TRUE(SaveOpeningBalance(db, true, {"100202", "USD"}, 4, Money(), Money()).ok());
    {
        dlgTRBegBal d(db, true);
        EXPECT_EQ(d.txtJnlBegBal[1]->value(), rmb->base.opening);
        d.move(2);
        EXPECT_EQ(d.txtJnlBegBal[1]->value(), Money());
        EXPECT_EQ(d.txtChkBegBal->value(), Money());
    }
}

}  // namespace
}  // namespace qb::cashier
