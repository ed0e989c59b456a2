#pragma once
// Two account sets made by CreateAccountSet (enterprise chart, RMB, 2024
// from period 1, levels 4-2-2): the source, opened after the manager's
// logon, and an empty target made beside it.  Accounts and items come from
// the chart editor's and item list's rules; vouchers from SaveVoucher.

#include "platform/money.h"
#include "tests/admin/admin_fixture.h"
#include "voucher/store/voucher_record.h"

#include <utility>
#include <vector>

namespace qb::test {

// The other workstation of the concurrency tests: this test program run
// with --gtest_filter=StdVoucherChild.SavesOneVoucher saves one voucher
// (1001 / 6602, 7.00, summary "另一工作站") of the group, number and date
// given into the set, after a real logon.
inline constexpr char kChildSet[] = "QB_STDVCH_SET";
inline constexpr char kChildGroup[] = "QB_STDVCH_GROUP";
inline constexpr char kChildNumber[] = "QB_STDVCH_NUMBER";
inline constexpr char kChildDate[] = "QB_STDVCH_DATE";
void RunChildSave(const QString& set, const QString& group, int number, const QDate& date = QDate(2024, 1, 28));
// Runs the one test `filter` of this program as another process with the
// variables given, offscreen, and fails unless it passed.
void RunChild(const char* filter, const std::vector<std::pair<const char*, QString>>& variables);

class ExchangeFixture : public AdminFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A set made as the new-set wizard makes it (enterprise chart, 2024),
    // starting in `period`.
    QString createStartingIn(const QString& name, int period);
    // Opens `file` after a real logon of Manager (closing the open set).
    void openSet(const QString& file);
    // A sub-account made as the chart editor makes it.
    void addAccount(const QString& code, const QString& name, int classId = 0);
    void addItem(int classId, const QString& code, const QString& name);
    // Saves a voucher of the open set (number 0: the next one).
    int saveVoucher(const QString& group, int number, const QDate& date,
                    std::vector<voucher::VoucherEntry> entries);
    static voucher::VoucherEntry entry(const QString& account, Money debit, Money credit,
                                       const QString& summary = QStringLiteral("摘要"));
    std::int64_t count(const QString& sql, const Params& params = {});

    QString source;
    QString target;
    Db* db = nullptr;
};

}  // namespace qb::test
