#pragma once
// An account set made by CreateAccountSet (enterprise chart, RMB, 2024
// from period 1) as the manager database's "Manager", who then logs on to it
// and opens it (OpenAccountSet), with a few accounts of our own and the
// voucher group "记".

#include "admin/account_set.h"
#include "admin/create_account_set.h"
#include "db/current_db.h"
#include "platform/sql/db.h"
#include "tests/admin/admin_fixture.h"
#include "voucher/store/voucher_record.h"

#include <vector>

namespace qb::test {

class VoucherStoreFixture : public AdminFixture {
public:
    // A voucher header of 2024-01-15 (period 1) and an RMB entry.
    static voucher::VoucherHeader header(const QString& group, int number);
    static voucher::VoucherEntry entry(const QString& account, Money debit, Money credit);

protected:
    void SetUp() override;
    void TearDown() override;

    // A detail account; cls > 0 gives it that item class.
    void addAccount(const QString& code, const QString& name, int cls = 0, bool trans = false);
    // Sets GLPref switches: "FAutoNum", "fModifyVchNum", "FVchNeedDecimal", ...
    void setPref(const char* column, const Value& value);
    // Saves the voucher with the given key (mode and replaced voucher);
    // returns SaveVoucher's result.
    int save(int mode, voucher::VoucherHeader& h, std::vector<voucher::VoucherEntry>& e,
             const voucher::VoucherKey& replaced = {});
    // Stores vouchers numbered `numbers` in period 1 of the group, each a
    // balanced 1001/1002 voucher of 10, typed numbers (fModifyVchNum on for
    // the run, restored afterwards).
    void storeNumbers(const QString& group, std::initializer_list<int> numbers);
    std::int64_t count(const QString& sql, const Params& params = {});
    // A user of the ordinary group made as the administrator makes one: the
    // users window's 新增..., then 授权... with the voucher rights `masks`
    // (object type 0, object 1) and the visibility of the vouchers of
    // `visibility` (admin::VoucherVisibility: all users' by default).
    // The set must be open with an administrator logged on.
    void addUserThroughUsersWindow(const QString& name, std::initializer_list<int> masks, int visibility = 0);

    Db* db = nullptr;
    QString file;
};

}  // namespace qb::test
