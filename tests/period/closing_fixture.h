#pragma once
// A set of the voucher store's fixture with the accounts the closing tests
// post to: a customer account, a foreign-currency entry, a profit-and-loss
// account (class 500) and a quantity account, and the helpers that post,
// dump the balance tables and read the operation log.

#include "tests/voucher/store_fixture.h"

#include "voucher/store/voucher_record.h"

#include <QStringList>
#include <vector>

namespace qb::test {

class ClosingFixture : public VoucherStoreFixture {
protected:
    void SetUp() override;

    // A detail account with its class (GLAcct.FGroup) and item class.
    void account(const QString& code, int group, int cls = 0, bool qty = false);
    // Saves the voucher in `period` (typed number) and clears the records.
    void saveVoucher(const QString& group, int number, std::vector<voucher::VoucherEntry> entries, int period = 1);
    // The day's vouchers of the standard fixture: 记 1 (customer C01 and a
    // quantity), 记 2 (a foreign entry), 转 1 (an expense of class 500).
    void standardVouchers(int period = 1);
    // Posts the current period, every question answered Yes.
    void post();
    // GLBal, GLPnL and GLQtyBal, one line per row in key order.
    QString balanceDump();
    // The states logged under the function id, oldest first.
    QStringList logStates(const char* functionId);
    void setPeriod(int period);
};

// Every table of a file but the operation log, rows in key order, and the
// option rows without the key lock: what a killed run must leave as it was.
QString SetDump(Db& db);

}  // namespace qb::test
