#pragma once
// The cashier on an account set made by CreateAccountSet and opened after a
// real logon (the voucher store's fixture), 2024 in calendar months from
// period 1, the cashier started on 2024-01-01 as the set's creation leaves
// it.  Cash accounts under 1001 (100101 in RMB, 100102 in any currency,
// 100103 in USD), bank accounts 100201 and 100202 under 1002; the
// currencies USD and USD2 beside RMB; a scratch database from the clean
// copy of the registered scratch tables.
//
// Journal rows are added through SaveJournalEntry, the entry dialogs' save.
// Two kinds of rows come from parts of the cashier not built yet and are
// written here as those parts write them: the opening balance rows of
// TRBankJnlBal (FBase 0) and the day close (FTRClosedDate and FBeenClosed of
// every row up to the close date).

#include "cashier/cheques.h"
#include "cashier/journal_entry.h"
#include "tests/voucher/store_fixture.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qb::books {
class BookWindow;
}

namespace qb::test {

// Runs one test of this program in a second process (offscreen), with the
// environment variables given, until it ends; its output (both channels).
QByteArray RunTestInSecondProcess(const char* test, const std::vector<std::pair<const char*, QString>>& env);

class CashierFixture : public VoucherStoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A journal row saved as the entry dialog saves it (order 0: the day's
    // next number).  Fails the test when the save does not store it.
    void addRow(cashier::JournalKind kind, const QString& account, const QDate& date, double debit, double credit,
                int order = 0, const QString& currency = QStringLiteral("RMB"));
    void cash(const QDate& date, double debit, double credit, int order = 0,
              const QString& account = QStringLiteral("100101")) {
        addRow(cashier::JournalKind::Cash, account, date, debit, credit, order);
    }
    void bank(const QDate& date, double debit, double credit, int order = 0,
              const QString& account = QStringLiteral("100201")) {
        addRow(cashier::JournalKind::Bank, account, date, debit, credit, order);
    }
    // The entry a test changes before saving.
    cashier::JournalEntry entry(cashier::JournalKind kind, const QString& account, const QDate& date, double debit,
                                double credit, int order = 0) const;
    // An opening balance row of TRBankJnlBal as the opening balances write it.
    void balanceRow(int period, const QString& account, double opening, const QString& currency = QStringLiteral("RMB"));
    // The day close up to the date, as the cashier close leaves it.
    void closeThrough(const QDate& date);
    // FBalance of a stored row.
    Money storedBalance(cashier::JournalKind kind, const QString& account, const QDate& date, int order);

    // A cheque of the book "A" (account 111, RMB) on ledger account 100201,
    // used on 2024-01-10 by 张三 of 财务部, 500 planned for 2024-01-20.
    cashier::ChequeDraft chequeDraft(const char* number, const QString& bank = QStringLiteral("A")) const;
    // FStatement of the operation log's rows of the function, oldest first.
    std::vector<std::int64_t> logStates(const char* id);
    // The body cells of a column of a book window's screen grid.
    static QStringList column(books::BookWindow& w, int col);

    static Money m(double v) { return *Money::fromDouble(v); }

    std::unique_ptr<Db> scratch;
};

}  // namespace qb::test
