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
    const bool autoNum = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenWorkCopy(state, autoNum);
        if (state.error_occurred())
            return;
        Db& db = *db::CurrentDb();
        VoucherMaker maker;
        voucher::VoucherHeader h;
        std::vector<voucher::VoucherEntry> entries;
        state.ResumeTiming();
        for (int i = 0; i < kSaved; ++i) {
            maker.make(i, h, entries);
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
