#include "tests/cashier/cashier_fixture.h"

#include "db/glpref.h"
#include "db/scratch_db.h"

#include <gtest/gtest.h>

namespace qb::test {

void CashierFixture::SetUp() {
    VoucherStoreFixture::SetUp();
    const QString clean = path("PlumeTempDB.bak");
    ASSERT_TRUE(db::BuildScratchCleanCopy(clean).ok());
    auto opened = Db::open(clean);
    ASSERT_TRUE(opened.ok());
    scratch = std::move(*opened);
    ASSERT_TRUE(scratch->tableExists("TRCashBankJnlShow") && scratch->tableExists("TRCashBankJnlTemp"));

    setPref("FCashAc", QStringLiteral("1001"));
    addAccount("100101", QStringLiteral("人民币现金"));
    addAccount("100102", QStringLiteral("外币现金"));
    addAccount("100103", QStringLiteral("美元现金"));
    addAccount("100202", QStringLiteral("建行"));
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = '*' WHERE FAcctID = '100102'").ok());
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = 'USD' WHERE FAcctID = '100103'").ok());
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FIsBankAc = 1 WHERE FAcctID IN ('100201', '100202')").ok());
    ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES "
                         "('USD', '美元', '*', 7.0, 7.0), ('USD2', '美元二', '/', 7.0, 7.0)")
                    .ok());
    // As the set's creation leaves the cashier: started with period 1.
    ASSERT_EQ(db->scalar("SELECT FBankStatement FROM GLPref")->toDate(), QDate(2024, 1, 1));
    ASSERT_EQ(db->scalar("SELECT FTRClosedDate FROM GLPref")->toDate(), QDate(2023, 12, 31));
    ui.clearRecords();
}

void CashierFixture::TearDown() {
    scratch.reset();
    VoucherStoreFixture::TearDown();
}

cashier::JournalEntry CashierFixture::entry(cashier::JournalKind kind, const QString& account, const QDate& date,
                                            double debit, double credit, int order) const {
    cashier::JournalEntry e;
    e.kind = kind;
    e.account = account;
    e.currency = QStringLiteral("RMB");
    e.date = date;
    e.order = order;
    if (order == 0) {
        auto next = cashier::NextJournalOrderId(*db, kind, date);
        e.order = next ? *next : 1;
    }
    e.debit = m(debit);
    e.credit = m(credit);
    e.handler = QStringLiteral("张三");
    e.description = QStringLiteral("摘要");
    return e;
}

void CashierFixture::addRow(cashier::JournalKind kind, const QString& account, const QDate& date, double debit,
                            double credit, int order, const QString& currency) {
    cashier::JournalEntry e = entry(kind, account, date, debit, credit, order);
    e.currency = currency;
    const auto checked = cashier::CheckJournalEntry(*db, e);
    ASSERT_EQ(checked.kind, cashier::EntryOutcome::Kind::Passed) << checked.message.toStdString();
    const auto saved = cashier::SaveJournalEntry(*db, e, false);
    ASSERT_EQ(saved.kind, cashier::EntryOutcome::Kind::Saved) << saved.message.toStdString();
}

void CashierFixture::balanceRow(int period, const QString& account, double opening, const QString& currency) {
    ASSERT_TRUE(db->exec("INSERT INTO TRBankJnlBal (FPeriod, FAcctID, FCyID, FBase, FBegBal, FDebit, FCredit, "
                         "FYtdDebit, FYtdCredit, FEndBal) VALUES (?, ?, ?, 0, ?, 0, 0, 0, 0, ?)",
                         {period, account, currency, m(opening), m(opening)})
                    .ok());
}

void CashierFixture::closeThrough(const QDate& date) {
    ASSERT_TRUE(db::SetPref(65, date));
    for (const char* table : {"TRCashJnl", "TRBankJnl", "TRBankChkNote"})
        ASSERT_TRUE(db->exec(QStringLiteral("UPDATE %1 SET FBeenClosed = 1 WHERE FDate <= ?").arg(QLatin1String(table)),
                             {date})
                        .ok());
}

Money CashierFixture::storedBalance(cashier::JournalKind kind, const QString& account, const QDate& date, int order) {
    auto v = db->scalar(QStringLiteral("SELECT FBalance FROM %1 WHERE FAcctID = ? AND FCyID = 'RMB' AND FDate = ? AND "
                                       "FOrderID = ?")
                            .arg(cashier::JournalTable(kind)),
                        {account, date, order});
    EXPECT_TRUE(v.ok());
    return v ? v->toMoney() : Money();
}

}  // namespace qb::test
