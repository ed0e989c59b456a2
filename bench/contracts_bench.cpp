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
//
// The contract file import (引入合同) over a file of 300,000 contracts with
// one receipt each (600,000 records, written by the export's writer), into
// an empty set made the program's way: reading and checking the file, and
// reading it and adding every contract in one transaction.  Figures of
// earlier turns: 10.8 s and 59 s (a loaded machine) for the whole import.
// The 59 s came from the balance, made once per contract by asking the set
// (GetContractBalance: the GLPref column list read again and four
// statements prepared for each contract): on a machine at a load of 8 the
// writes alone took 130 s that way against 8.3 s before; made from the
// records in hand they take 6.9 s, the whole import 19 s of which 12 s is
// reading and checking the file.

#include "bench/bench_set.h"
#include "common/app_session.h"
#include "contacts/contracts/contract_files.h"
#include "contacts/contracts/contract_report.h"
#include "contacts/contracts/contract_rows.h"
#include "db/current_db.h"
#include "db/schema/schema.h"
#include "platform/sql/db.h"

#include <benchmark/benchmark.h>

#include <QFile>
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

constexpr int kFileContracts = 300000;

// The file and an empty set to import it into, made once; the set is
// copied for each run and opened beside the set open in the program, which
// stays the current one.
class ContractFile {
public:
    static ContractFile& instance() {
        static ContractFile file;
        return file;
    }
    bool ok() const { return m_ok; }
    const QString& path() const { return m_path; }
    // A copy of the empty set, opened.
    std::unique_ptr<Db> freshSet() {
        const QString work = BenchHome::instance().filePath(QStringLiteral("contract-import-run.AIS"));
        QFile::remove(work);
        if (!QFile::copy(m_emptySet, work))
            return nullptr;
        auto db = Db::open(work);
        return db ? std::move(*db) : nullptr;
    }

private:
    ContractFile() {
        BenchHome& home = BenchHome::instance();
        m_path = home.filePath(QStringLiteral("contracts-300k.DBF"));
        m_emptySet = home.filePath(QStringLiteral("contract-import.AIS"));
        std::vector<contacts::ContractShowRow> rows;
        rows.reserve(2 * kFileContracts);
        for (int c = 0; c < kFileContracts; ++c) {
            contacts::ContractShowRow r;
            r.FInterID = 2 * c;
            r.FID = QStringLiteral("HT%1").arg(c, 6, 10, QLatin1Char('0'));
            r.FEntry = -1;
            r.FDate = QDate(2024, 1 + c % 12, 1 + c % 28);
            r.FName = QStringLiteral("合同%1").arg(c);
            r.FTotal = r.FBal = Money::units(100000);
            r.FPreparer = QStringLiteral("Lee");
            rows.push_back(r);
            contacts::ContractShowRow e;
            e.FInterID = 2 * c + 1;
            e.FID = r.FID;
            e.FEntry = 0;
            e.FDate = r.FDate;
            e.FExp = QStringLiteral("兑现");
            e.FGetMoney = Money::units(1000);
            e.FAcctID = QStringLiteral("1001");
            e.FBal = Money::units(99000);
            rows.push_back(e);
        }
        QFile::remove(m_path);
        if (auto w = contacts::WriteContractFile(m_path, rows); !w) {
            std::fprintf(stderr, "contract file: %s\n", qPrintable(w.error().text));
            return;
        }
        // The empty set: made as the wizard makes one and opened once (the
        // opening adds the module tables), then the set open before is
        // opened again.
        const QString previous = db::CurrentDb() ? db::CurrentDb()->path() : QString();
        QFile::remove(m_emptySet);
        home.createAndOpen(m_emptySet, SetPlan{2024, -1});
        if (!previous.isEmpty())
            home.logOnAndOpen(previous);
        m_ok = true;
    }

    QString m_path, m_emptySet;
    bool m_ok = false;
};

// Reading and checking the whole file, as the import does before it adds
// anything.
void ContractFileRead(benchmark::State& state) {
    ContractSet::instance();  // the program's set, opened first as for the others
    ContractFile& file = ContractFile::instance();
    if (!file.ok()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    std::size_t records = 0;
    for (auto _ : state) {
        auto read = contacts::ReadContractFile(file.path());
        if (!read) {
            state.SkipWithError(qPrintable(read.error().text));
            return;
        }
        records = read->size();
    }
    state.counters["records"] = double(records);
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(ContractFileRead)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole import: the file read and checked, every contract added with
// its entry and its balance, in one transaction, into an empty set.
void ContractFileImport(benchmark::State& state) {
    ContractSet::instance();
    ContractFile& file = ContractFile::instance();
    if (!file.ok()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Db> set = file.freshSet();
        state.ResumeTiming();
        if (!set) {
            state.SkipWithError("the set could not be copied");
            return;
        }
        auto read = contacts::ReadContractFile(file.path());
        if (!read) {
            state.SkipWithError(qPrintable(read.error().text));
            return;
        }
        auto imported = contacts::ImportContractRecords(*set, *read, common::CurrentSession.userName);
        if (!imported) {
            state.SkipWithError(qPrintable(imported.error().text));
            return;
        }
        added = imported->added;
    }
    state.counters["added"] = double(added);
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(ContractFileImport)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
