// The contract register over one set: 5,000 contracts with 50,000
// execution entries (ten each; receipts, payments, a deposit per contract,
// 20,000 of them linked to vouchers of the year), made once per run the way
// the program makes a set (CreateAccountSet by the Manager, a real logon)
// and filled in bulk with the rows the contract document writes.
//
//   build/bench/qb_bench --benchmark_filter=Contract
//
// Targets: the journal's rebuild over every contract (the voucher-link
// check included, rows written to the scratch table) under 1 s; the
// contract list report over them under 1 s.

#include "bench/bench_set.h"
#include "common/app_session.h"
#include "contacts/contracts/contract_report.h"
#include "contacts/contracts/contract_rows.h"
#include "db/current_db.h"
#include "db/schema/schema.h"
#include "platform/sql/db.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace qb;
using namespace qb::bench;

constexpr int kContracts = 5000;
constexpr int kEntriesPerContract = 10;
constexpr int kVouchers = 20000;

class ContractSet {
public:
    static ContractSet& instance() {
        static ContractSet set;
        return set;
    }
    bool ok() const { return m_ok; }
    Db& temp() { return *m_temp; }

private:
    ContractSet() {
        BenchHome& home = BenchHome::instance();
        home.createAndOpen(home.filePath(QStringLiteral("contracts.AIS")), SetPlan{2024, 0});
        if (auto r = fill(*db::CurrentDb()); !r) {
            std::fprintf(stderr, "contract set: %s\n", qPrintable(r.error().text));
            return;
        }
        auto temp =
            Db::open(home.filePath(QStringLiteral("contracts-temp.dat")), Db::Options{Db::Mode::Create, true, 5000});
        if (!temp)
            return;
        m_temp = std::move(*temp);
        if (!m_temp->execScript(db::CurrentTableDdl(QStringLiteral("ContractShow"))))
            return;
        m_ok = true;
    }

    static Result<void> fill(Db& db) {
        WriteTransaction tx(db);
        if (!tx.active())
            return tx.beginError();
        (void)db.exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES ('记', 9)");
        auto vch = db.prepare("INSERT INTO GLVch (FDate, FPeriod, FGroup, FNum, FEntryID, FPreparer, FExp, FAcctID, "
                              "FCyID, FExchRate, FDebit, FCredit, FDeleted, FSerialNum) VALUES (?, ?, '记', ?, 0, ?, "
                              "'兑现', '1001', 'RMB', 1, 100, 0, 0, ?)");
        if (!vch)
            return vch.error();
        for (int v = 0; v < kVouchers; ++v) {
            vch->reset();
            const int period = 1 + v % 12;
            vch->bindAll({QDate(2024, period, 10), period, 1 + v / 12, common::CurrentSession.userName, v + 1});
            if (auto r = vch->exec(); !r)
                return r.error();
        }
        auto contract = db.prepare(
            "INSERT INTO Contract (FID, FName, FNote, FIsClose, FTypeID, FDate, FAgentDate, FBeginDate, FEndDate, "
            "FTotal, FBudget, FFinal, FYJ, FBal, FPreparer, FChecker, FOtherName) VALUES (?, ?, ' ', ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, 'Lee', ?, '对方')");
        auto entry = db.prepare(
            "INSERT INTO ContractEntry (FDate, FID, FEntry, FAcctID, FVchYear, FPeriod, FNum, FGroup, FGetMoney, "
            "FOutMoney, FExp, FIsInit, FIsYj) VALUES (?, ?, ?, '1001', ?, ?, ?, ?, ?, ?, '兑现', 0, ?)");
        if (!contract)
            return contract.error();
        if (!entry)
            return entry.error();
        int linked = 0;
        for (int c = 0; c < kContracts; ++c) {
            const QString id = QStringLiteral("HT%1").arg(c, 5, 10, QLatin1Char('0'));
            const QDate date(2024, 1 + c % 12, 1 + c % 28);
            contract->reset();
            contract->bindAll({id, QStringLiteral("合同%1").arg(c), c % 7 == 0, 1 + c % 5, date, date, date,
                               date.addYears(1), Money::units(100000), Money::units(90000), Money::units(95000),
                               Money::units(500), Money::units(100000),
                               c % 3 == 0 ? Value(QStringLiteral("Manager")) : Value::null()});
            if (auto r = contract->exec(); !r)
                return r.error();
            for (int e = 0; e < kEntriesPerContract; ++e) {
                const bool deposit = e == 0;
                const bool withVoucher = e >= 6 && linked < kVouchers;
                int period = 0, number = 0;
                if (withVoucher) {
                    period = 1 + linked % 12;
                    number = 1 + linked / 12;
                    ++linked;
                }
                entry->reset();
                entry->bindAll({date.addDays(e), id, e, withVoucher ? 2024 : 0, period, number,
                                withVoucher ? QStringLiteral("记") : QString(), e % 2 ? Money::units(1000) : Money(),
                                e % 2 ? Money() : Money::units(700), deposit});
                if (auto r = entry->exec(); !r)
                    return r.error();
            }
        }
        (void)db.exec("UPDATE GLPref SET FCurrYear = 2024, FCurrPeriod = 12, FClosed = 1, FCTVch = 1");
        return tx.commit();
    }

    std::unique_ptr<Db> m_temp;
    bool m_ok = false;
};

void ContractJournalRefresh(benchmark::State& state) {
    ContractSet& set = ContractSet::instance();
    if (!set.ok()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        auto built = contacts::BuildContractJournal(*db::CurrentDb(), &set.temp(), 1, contacts::ContractQuery());
        if (!built) {
            state.SkipWithError(qPrintable(built.error().text));
            return;
        }
        rows = built->rows.size();
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(ContractJournalRefresh)->Unit(benchmark::kMillisecond)->Iterations(5);

void ContractListReport(benchmark::State& state) {
    ContractSet& set = ContractSet::instance();
    if (!set.ok()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    contacts::ContractReportFilter f;
    f.reportId = 1;
    f.from = QDate(2024, 1, 1);
    f.to = QDate(2024, 12, 31);
    std::size_t rows = 0;
    for (auto _ : state) {
        auto built = contacts::BuildContractReport(*db::CurrentDb(), &set.temp(), 2, f);
        if (!built) {
            state.SkipWithError(qPrintable(built.error().text));
            return;
        }
        rows = built->size();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(ContractListReport)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
