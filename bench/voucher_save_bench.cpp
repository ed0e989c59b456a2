// Saving vouchers into a large account set: 10,000 three-entry vouchers
// saved one by one through SaveVoucher (checks, key lock, numbering, rows,
// counter) into a set of 100,000 vouchers (300,000 entries) on 1,000
// accounts, with the first-gap numbering (FAutoNum) on and off.
//
// The set is made once per run the way the program makes one
// (CreateAccountSet by the manager database's Manager, then a real logon and
// OpenAccountSet), and filled in bulk: one transaction, one prepared
// statement per table, the rows SaveVoucher itself writes (same columns and
// values), no per-voucher checks.  Each benchmark works on a copy of it.
// Numbers run 1, 2, ... per period and group with every 50th left out, so
// the first-gap numbering has gaps to find.
//
// Run: build/bench/qb_bench --benchmark_filter=SaveVouchers

#include "bench/big_set.h"

#include "admin/account_set.h"
#include "admin/create_account_set.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "common/app_session.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/schema/template.h"
#include "modules/module_list.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>

namespace {

using namespace qb;
using namespace qb::bench;

constexpr int kSaved = 10000;

void SaveVouchers(benchmark::State& state) {
    BigSet& big = BigSet::instance();
    const bool autoNum = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(big.workFile());
        if (!QFile::copy(big.masterFile(), big.workFile())) {
            state.SkipWithError("cannot copy the set");
            return;
        }
        big.logOnAndOpen(big.workFile());
        Db& db = *db::CurrentDb();
        (void)db.exec("UPDATE GLPref SET FAutoNum = ?, fModifyVchNum = 0", {autoNum});
        std::mt19937 random(7);
        std::uniform_int_distribution<int> account(0, kAccounts - 1), cents(1, 10000000);
        state.ResumeTiming();
        for (int i = 0; i < kSaved; ++i) {
            voucher::VoucherHeader h;
            h.FPeriod = 6;
            h.FGroup = kGroups[i % kGroups.size()];
            h.FDate = QDate(2024, 6, 15);
            h.FAttachment = 1;
            const Money amount = Money::fromRaw(std::int64_t(cents(random)) * 100);
            std::vector<voucher::VoucherEntry> entries(kEntries);
            for (int e = 0; e < kEntries; ++e) {
                voucher::VoucherEntry& x = entries[std::size_t(e)];
                x.FExp = QStringLiteral("摘要");
                x.FAcctID = accountCode(account(random));
                x.FCyID = "RMB";
                x.FExchRate = 1;
                (e == 0 ? x.FDebit : x.FCredit) = e == 0 ? amount + amount : amount;
            }
            if (voucher::SaveVoucher(db, {voucher::VoucherMode::New, 6, h.FGroup, 0}, h, entries) !=
                voucher::SaveResult::Saved) {
                state.SkipWithError("a save failed");
                break;
            }
        }
        state.PauseTiming();
        admin::DetachAccountSet();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSaved);
}
BENCHMARK(SaveVouchers)->Arg(0)->Arg(1)->ArgName("FAutoNum")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
