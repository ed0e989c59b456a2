#pragma once
// The detail ledger's account set with quantity accounts: 1403 (debit, unit
// 吨) and 2241 (credit, unit 件) kept with quantities, 1405 kept with
// quantities by customer (class 1, whose items carry units), all made
// through the base-data editors' rules, and vouchers with quantities saved
// through SaveVoucher and posted by the posting run.

#include "basedata/account_maintenance.h"
#include "books/quantity/qty_subledger.h"
#include "tests/books/ledger_fixture.h"

#include <functional>

namespace qb::test {

// Joined with "|" for readable failures.
std::string Joined(const std::vector<QString>& texts);

struct QtyLine {
    int rid = 0;
    QString acct;
    int cls = 0;
    QString obj;
    int period = 0;
    QString exp;
    Value debitQty, creditQty, debitPrice, creditPrice;
    Money debit, credit;
    Value bal, balQty, balPrice;
};

class QtyLedgerFixture : public LedgerFixture {
protected:
    void SetUp() override;

    // Adds an account through the account editor's rules: a sub-account
    // starts from its parent, a first-level one from group 101 (201 for a
    // code of class 2); `change` sets what differs.
    void addAccount(const QString& code, const QString& dc,
                    const std::function<void(basedata::AccountRecord&)>& change = {});
    // Changes a stored account through the account editor's rules.
    void changeAccount(const QString& code, const std::function<void(basedata::AccountRecord&)>& change);

    // A voucher line: account, debit, credit, quantity, price; `customer`
    // an item of class 1.
    struct Q {
        QString acct;
        double debit = 0, credit = 0;
        double qty = 0, price = 0;
        QString exp = QStringLiteral("摘要");
        QString customer = {};
    };
    void qtyVoucher(int period, int number, std::vector<Q> entries, int day = 15);
    // Posts and closes the periods before `period` as a user does, then
    // posts `period`.
    void postThrough(int period);

    books::QtySubLedgerFilter qtyFilter(const QString& from, const QString& to, int start, int end) const;
    books::QtySubLedgerRun buildQty(const books::QtySubLedgerFilter& f, std::int32_t key = 9);
    std::vector<QtyLine> qtyLines(std::int32_t key = 9);
    std::vector<QString> qtyTexts(std::int32_t key = 9);
    // "acct/cls/obj start len" of every page index row, in key order.
    std::vector<QString> navRows(std::int32_t key = 9);
};

}  // namespace qb::test
