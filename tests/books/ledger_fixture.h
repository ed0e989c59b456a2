#pragma once
// An account set made the way the program makes it (the voucher store's
// fixture), with a small chart for the detail ledger, vouchers saved through
// SaveVoucher, and a scratch database in memory.

#include "books/subledger/subledger_filter.h"
#include "books/subledger/subledger_generator.h"
#include "tests/voucher/store_fixture.h"

#include <QStringList>
#include <initializer_list>
#include <memory>
#include <utility>

namespace qb::test {

// Texts and amounts as the book tests write them.
inline QString u(const char* s) {
    return QString::fromUtf8(s);
}
inline Money yuan(double v) {
    return *Money::fromDouble(v);
}

// One stored ledger line, as the tests compare it.
struct LedgerLine {
    int rid = 0;
    QString acct;
    int cls = 0;
    QString obj;
    Value period;
    QString exp;
    QString side;
    Money debit, credit;
    QString dc;
    Money bal;
};

class LedgerFixture : public VoucherStoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A detail account; dc "D" or "C".
    void account(const QString& code, const QString& dc, bool journal = false, bool bank = false, int cls = 0);
    // Saves a voucher of the period (dated the 15th of its month unless a
    // day is given); entries are (account, debit, credit, explanation).
    struct E {
        QString acct;
        double debit = 0, credit = 0;
        QString exp = QStringLiteral("摘要");
        QString customer = {};
    };
    void voucher(int period, int number, std::vector<E> entries, int day = 15);
    // Posts every unposted voucher of the period.
    void post(int period);
    // Writes a balance row as posting and closing leave it.
    void balanceRow(int period, const QString& acct, Money beg, Money debit, Money credit, Money ytdDebit,
                    Money ytdCredit, Money end, const QString& cy = QStringLiteral("RMB"), int cls = 0,
                    const QString& obj = QStringLiteral("*"));
    // The currency USD (rate 7) and period 1's opening rows of the bank
    // account 100201: 100 RMB and 10 USD worth 70, 170 over all.
    void bankInTwoCurrencies();

    // Makes the ordinary user "clerk" through the users window's code,
    // grants him the rights (object type 110, object, mask) through the
    // rights window's code, and logs him on.
    void logOnAsClerk(std::initializer_list<std::pair<int, int>> rights = {});

    // A pre-printed form of the document type `type` (layout type
    // `layoutType`) with head and detail fields of `rows` lines, written to
    // a file, registered and bound to the type through the form set-up's
    // code (switched off).
    void registerForm(const QString& type, const char* layoutType, const QStringList& head, const QStringList& detail,
                      int rows);

    // A filter over one account (or a range) in base currency.
    books::SubLedgerFilter filter(const QString& from, const QString& to, int start, int end) const;
    // Runs the generator over the whole filter under `key`.
    Result<books::SubLedgerRun> build(const books::SubLedgerFilter& f, std::int32_t key = 7);
    std::vector<LedgerLine> lines(std::int32_t key = 7);
    std::vector<QString> texts(std::int32_t key = 7);

    std::unique_ptr<Db> scratch;
};

}  // namespace qb::test
