#pragma once
// An account set made by CreateAccountSet and opened after a logon (the
// voucher store's fixture), enabled, with open-item accounts, customers,
// vouchers saved through SaveVoucher and posted through RunPosting, opening
// open items saved through the opening editor's store, and the program's
// scratch database (TempDb) made from its clean copy.

#include "tests/voucher/store_fixture.h"

#include <QDate>
#include <vector>

namespace qb::test {

class ContactsFixture : public VoucherStoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A detail account that follows open items; cls 1 carries customers.
    void openItemAccount(const QString& code, const QString& name, const QString& dc = QStringLiteral("D"),
                         int cls = 1, const QString& forCy = QString());
    void customer(const QString& code, const QString& name);
    // The receivable account 1122 "应收账款" with the first `count` of the
    // customers 001 "华光" and 002 "东方": where most tests start.
    void receivableCustomers(int count = 2);
    void dollar();  // USD at 7

    struct L {
        L(const char* a, double d = 0, double c = 0, const QString& t = {}, const QString& cu = {})
            : acct(QString::fromUtf8(a)), debit(d), credit(c), trans(t), cust(cu) {}
        L(const QString& a, double d = 0, double c = 0, const QString& t = {}, const QString& cu = {})
            : acct(a), debit(d), credit(c), trans(t), cust(cu) {}
        L& foreign(const QString& currency, double amount) {
            cy = currency;
            fcy = amount;
            return *this;
        }
        L& summary(const QString& text) {
            exp = text;
            return *this;
        }
        L& quantity(double q) {
            qty = q;
            return *this;
        }
        QString acct;
        double debit = 0, credit = 0;
        QString trans;
        QString cust;
        QString exp = QStringLiteral("摘要");
        QString cy;      // empty: RMB
        double fcy = 0;  // foreign amount
        double qty = 0;  // 0: none
    };
    // Saves voucher `number` of the period dated (year, period, day) with
    // the lines and, when they do not balance, a cash line for the rest.
    void voucher(int period, int number, int day, std::vector<L> lines);
    // Posts every unposted voucher of the period.
    void post(int period);
    // An opening open item through the opening editor's store.
    void opening(const QString& acct, const QString& cust, const QString& trans, const QDate& date, int serial,
                 double debit, double credit, double bal, const QString& exp = QStringLiteral("期初"),
                 const QString& cy = QStringLiteral("RMB"), double baseBal = 0);
    // FDue of a voucher line / an opening row.
    bool vchDue(int period, int number, int entry);
    bool transDue(const QString& trans, const QDate& date, int serial);

    Db* temp = nullptr;
};

}  // namespace qb::test
