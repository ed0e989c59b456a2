#pragma once
// A set of the voucher store's fixture (the enterprise chart, period 1 of
// 2024, logged on as Manager) for the period-end vouchers: accounts changed
// and currencies and items added through the base-data editors' rules,
// vouchers saved through the store and posted by the posting run.

#include "tests/support/test_text.h"
#include "tests/voucher/store_fixture.h"

#include "basedata/account_maintenance.h"
#include "voucher/store/voucher_record.h"

#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace qb::test {

// Lines joined for a failure's message.
inline std::string S(const QStringList& lines) {
    return lines.join("\n").toStdString();
}

class PeriodEndFixture : public VoucherStoreFixture {
protected:
    void SetUp() override;

    // Changes a stored account through the account editor's rule.
    void changeAccount(const QString& code, const std::function<void(basedata::AccountRecord&)>& change);
    // Adds a sub-account through the account editor's rule.
    void addSubAccount(const QString& parent, const QString& code, const QString& name);
    // Adds a currency through the currency editor's rule.
    void addCurrency(const QString& code, double rate, const QString& oper = QStringLiteral("*"));
    // Adds an item through the item editor's rule.
    void addItem(int cls, const QString& code, const QString& name);
    // An entry in a foreign currency: the foreign amount on the given side
    // at the rate, its base equivalent the product.
    static voucher::VoucherEntry foreign(const QString& account, const QString& currency, double rate, Money amount,
                                         bool debit, Money base);
    // Saves a new voucher of group 记 in the current period (generated
    // number); asserts it was saved.
    void voucher(std::vector<voucher::VoucherEntry> entries);
    // Posts the current period.
    void post();
    // "account|D debit|C credit|cy|rate|fcy|module|exp" per entry of the
    // voucher, in entry order.
    QStringList voucherLines(const QString& group, int number, int period = 1);
    QStringList logStates(const char* functionId);
};

}  // namespace qb::test
