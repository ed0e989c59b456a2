/*
 * Prepares the account set the cashier tests run on, and writes and reads its rows for them. SetUp
 * lets the voucher store's set-up run first, since the accounts, currencies and checks that follow
 * go through db; the scratch database is opened separately from a copy built under path(). Journal
 * rows added by addRow pass through entry, CheckJournalEntry and SaveJournalEntry, while
 * balanceRow and closeThrough write their tables directly. The void helpers report with ASSERT,
 * which leaves only the helper: the calling test runs on with the failure recorded.
 */
#include "tests/cashier/cashier_fixture.h"
#include "tests/support/second_workstation.h"

#include "books/shell/book_window.h"
#include "db/glpref.h"
#include "db/scratch_db.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <gtest/gtest.h>

namespace qb::test {

QByteArray RunTestInSecondProcess(const char* test, const std::vector<std::pair<const char*, QString>>& env) {
    return RunThisTestProgram(test, env, 120000).output.toUtf8();
}

void CashierFixture::SetUp() {
    VoucherStoreFixture::SetUp();
    const QString clean = path("PlumeTempDB.bak");
    ASSERT_TRUE(db::BuildScratchCleanCopy(clean).ok());
    auto opened = Db::open(clean);
    ASSERT_TRUE(opened.ok());
    scratch = std::move(*opened);
    // Checked here so that a clean copy without the journals' scratch tables stops the set-up,
    // before a window fails on them halfway through a test.
    ASSERT_TRUE(scratch->tableExists("TRCashBankJnlShow") && scratch->tableExists("TRCashBankJnlTemp"));

    setPref("FCashAc", QStringLiteral("1001"));
    addAccount("100101", QStringLiteral("人民币现金"));
    addAccount("100102", QStringLiteral("外币现金"));
    addAccount("100103", QStringLiteral("美元现金"));
    addAccount("100202", QStringLiteral("建行"));
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = '*' WHERE FAcctID = '100102'").ok());
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = 'USD' WHERE FAcctID = '100103'").ok());
    // 100201 is not among the accounts added above, so it has to be in the set already.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FIsBankAc = 1 WHERE FAcctID IN ('100201', '100202')").ok());
    // The two currencies carry the same rates of 7.0 and opposite FOper values, so a difference
    // between their converted amounts comes from the operator and not from the rate.
    ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES "
                         "('USD', '美元', '*', 7.0, 7.0), ('USD2', '美元二', '/', 7.0, 7.0)")
                    .ok());
    // As the set's creation leaves the cashier: started with period 1.
    ASSERT_EQ(db->scalar("SELECT FBankStatement FROM GLPref")->toDate(), QDate(2024, 1, 1));
    // The day before the start: no day of 2024 counts as closed until a test calls closeThrough.
    ASSERT_EQ(db->scalar("SELECT FTRClosedDate FROM GLPref")->toDate(), QDate(2023, 12, 31));
    // Tests compare the whole list of prompts, so nothing recorded during the set-up may remain in
    // it.
    ui.clearRecords();
}

void CashierFixture::TearDown() {
    // Released while the base is still set up, in the reverse order of SetUp.
    scratch.reset();
    VoucherStoreFixture::TearDown();
}

// Only fills in the draft and stores nothing; the test saves it, after any change it needs.
cashier::ChequeDraft CashierFixture::chequeDraft(const char* number, const QString& bank) const {
    cashier::ChequeDraft d;
    d.bank = bank;
    d.account = "111";
    d.currency = "RMB";
    d.ledgerAccount = "100201";
    d.number = QString::fromUtf8(number);
    d.useDate = QDate(2024, 1, 10);
    d.deptName = QString::fromUtf8("财务部");
    d.useEmpName = QString::fromUtf8("张三");
    d.planAmount = m(500);
    d.planDate = QDate(2024, 1, 20);
    return d;
}

std::vector<std::int64_t> CashierFixture::logStates(const char* id) {
    std::vector<std::int64_t> out;
    // The rowid puts the rows in the order they were written, so repeated runs of a function read
    // as one sequence.
    auto q = db->prepare("SELECT FStatement FROM GLLog WHERE FFunctionID = ? ORDER BY rowid");
    q->bind(1, QString::fromLatin1(id));
    while (q->next().valueOr(false))
        out.push_back(q->getInt(0));
    return out;
}

QStringList CashierFixture::column(books::BookWindow& w, int col) {
    QStringList out;
    LedgerGrid& g = w.screenGrid();
    // Grid rows count from 1 with the fixed rows first, and rows() includes them: with 2 fixed
    // rows of 5, the loop reads rows 3, 4 and 5.
    for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
        out << g.cellText(r, col);
    return out;
}

cashier::JournalEntry CashierFixture::entry(cashier::JournalKind kind, const QString& account, const QDate& date,
                                            double debit, double credit, int order) const {
    cashier::JournalEntry e;
    e.kind = kind;
    e.account = account;
    e.currency = QStringLiteral("RMB");
    e.date = date;
    e.order = order;
    // Order 0 asks for the next number of that journal and day, or 1 if the lookup fails; another
    // value is kept, which lets a test place a row itself.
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
    // entry sets RMB, so the currency is replaced before the check sees the row. The order number
    // stays valid, as it is looked up by journal and day only.
    e.currency = currency;
    const auto checked = cashier::CheckJournalEntry(*db, e);
    ASSERT_EQ(checked.kind, cashier::EntryOutcome::Kind::Passed) << checked.message.toStdString();
    const auto saved = cashier::SaveJournalEntry(*db, e);
    ASSERT_EQ(saved.kind, cashier::EntryOutcome::Kind::Saved) << saved.message.toStdString();
}

// The opening goes into both FBegBal and FEndBal because the movements are 0: an opening of 100
// has to end at 100.
void CashierFixture::balanceRow(int period, const QString& account, double opening, const QString& currency) {
    ASSERT_TRUE(db->exec("INSERT INTO TRBankJnlBal (FPeriod, FAcctID, FCyID, FBase, FBegBal, FDebit, FCredit, "
                         "FYtdDebit, FYtdCredit, FEndBal) VALUES (?, ?, ?, 0, ?, 0, 0, 0, 0, ?)",
                         {period, account, currency, m(opening), m(opening)})
                    .ok());
}

// Call it after the rows are added: the flag reaches only rows already stored. The date itself is
// included, so closing 2024-01-10 marks the rows of the 10th and leaves those of the 11th.
void CashierFixture::closeThrough(const QDate& date) {
    ASSERT_TRUE(db::SetPref(65, date));
    // A table name cannot be a bound parameter, so it is put into the text from this fixed list;
    // the date is bound.
    for (const char* table : {"TRCashJnl", "TRBankJnl", "TRBankChkNote"})
        ASSERT_TRUE(db->exec(QStringLiteral("UPDATE %1 SET FBeenClosed = 1 WHERE FDate <= ?").arg(QLatin1String(table)),
                             {date})
                        .ok());
}

// Looks for an RMB row only; a row added in another currency is not found by it.
Money CashierFixture::storedBalance(cashier::JournalKind kind, const QString& account, const QDate& date, int order) {
    auto v = db->scalar(QStringLiteral("SELECT FBalance FROM %1 WHERE FAcctID = ? AND FCyID = 'RMB' AND FDate = ? AND "
                                       "FOrderID = ?")
                            .arg(cashier::JournalTable(kind)),
                        {account, date, order});
    EXPECT_TRUE(v.ok());
    return v ? v->toMoney() : Money();
}

}  // namespace qb::test
