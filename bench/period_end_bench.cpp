// The period-end vouchers on a generated set: the profit-and-loss transfer
// over 400 profit-and-loss accounts of 25 departments each (10,000 balance
// rows) and the exchange-rate adjustment over 5,000 dollar balances (50
// receivable accounts of 100 customers each), each run writing its voucher.
//
//   build/bench/qb_bench --benchmark_filter=PeriodEnd
//
// The set is made once (accounts, items and currency through the base-data
// editors' rules, vouchers through the bulk voucher writer, the posting
// run); every iteration runs on a fresh copy of it.  Reported: the run's
// time, its voucher's entries and the process's peak memory before and
// after the runs.

#include "bench_set.h"

#include "admin/key_lock.h"
#include "basedata/account_maintenance.h"
#include "basedata/currency_maintenance.h"
#include "basedata/item_maintenance.h"
#include "db/current_db.h"
#include "period/period_end/pnl_schemes.h"
#include "period/period_end/pnl_transfer.h"
#include "period/period_end/rate_adjustment_run.h"
#include "period/posting_run.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_writer.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

using namespace qb;

// Account codes are the parent code plus this counter padded to two digits, so the value can go up
// to 99 before the codes become longer than six characters.
constexpr int kPnlAccountsPerParent = 80;  // under five parents: 400
constexpr int kDepartments = 25;
constexpr int kReceivables = 50;
// Padded to three digits in the item codes. The editor loop and the voucher loop build the codes
// separately, so both must keep the same format.
constexpr int kCustomers = 100;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Owns the master file and the working copy. The master is built on the first call of instance(),
// and the runs touch only the copy, so each one starts from the same balances.
class PeriodEndSet {
public:
    static PeriodEndSet& instance() {
        static PeriodEndSet set;
        return set;
    }
    QString master() const { return bench::BenchHome::instance().filePath(QStringLiteral("period_end.AIS")); }
    QString work() const { return bench::BenchHome::instance().filePath(QStringLiteral("period_end_work.AIS")); }

    // A fresh copy, logged on to and open.
    Db& openCopy() {
        // The set left open by the previous iteration has to be let go before its file is
        // replaced.
        admin::DetachAccountSet();
        // QFile::copy does not overwrite, so the old copy must go first. The result is ignored
        // because there is no file on the first call; a file that could not be removed makes the
        // copy fail instead.
        QFile::remove(work());
        if (!QFile::copy(master(), work()))
            bench::BenchHome::instance().giveUp("copy");
        bench::BenchHome::instance().logOnAndOpen(work());
        return *db::CurrentDb();
    }

private:
    // The order matters: items and the currency come first, then the accounts that use them, then
    // vouchers naming all three, and posting last.
    PeriodEndSet() {
        bench::BenchHome& home = bench::BenchHome::instance();
        home.createAndOpen(master());
        Db& db = *db::CurrentDb();
        auto must = [&](const Result<void>& r, const char* what) {
            if (!r)
                home.giveUp(what);
        };
        for (int d = 1; d <= kDepartments; ++d) {
            basedata::ItemRecord item;
            item.classId = 2;
            // D01 to D25; the voucher entries below rebuild the same codes for FObjID.
            item.code = QStringLiteral("D%1").arg(d, 2, 10, QLatin1Char('0'));
            item.name = u("部门") + item.code;
            must(basedata::AddItem(db, item), "department");
        }
        for (int c = 1; c <= kCustomers; ++c) {
            basedata::ItemRecord item;
            item.classId = 1;
            item.code = QStringLiteral("C%1").arg(c, 3, 10, QLatin1Char('0'));
            item.name = u("客户") + item.code;
            must(basedata::AddItem(db, item), "customer");
        }
        // The same 7.0 is used as the rate of the dollar entries below, so base and dollar amounts
        // agree until the adjustment brings in another rate.
        must(basedata::AddCurrency(db, {QStringLiteral("USD"), QStringLiteral("USD"), 7.0, QStringLiteral("*")}),
             "currency");
        // Starts from the proposal for a child of the parent and overrides only what the set
        // needs. The class number also picks the item flag: 1 for customers, 2 for departments.
        auto addAccount = [&](const QString& parent, const QString& code, int cls, bool dollars) {
            basedata::AccountRecord a = basedata::ProposeChildAccount(db, parent);
            a.code = code;
            a.name = code;
            a.classId = cls;
            a.multiClass = false;
            a.customer = cls == 1;
            a.department = cls == 2;
            a.trans = false;
            if (dollars) {
                a.forCy = QStringLiteral("USD");
                a.rateAdj = true;
            }
            must(basedata::AddAccount(db, a), "account");
        };
        QStringList pnl;
        // The two parents beginning with 60 are treated as income and the other three as expense;
        // the voucher loop tells them apart by that prefix. Parent 6001 with i = 7 gives 600107.
        for (const char* parent : {"6001", "6051", "6401", "6601", "6602"}) {
            for (int i = 1; i <= kPnlAccountsPerParent; ++i) {
                const QString code = QString::fromLatin1(parent) + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
                addAccount(QString::fromLatin1(parent), code, 2, false);
                pnl << code;
            }
        }
        QStringList receivables;
        for (int i = 1; i <= kReceivables; ++i) {
            const QString code = QStringLiteral("1122%1").arg(i, 2, 10, QLatin1Char('0'));
            addAccount(QStringLiteral("1122"), code, 1, true);
            receivables << code;
        }

        // One voucher per account: an entry per item and the cash line.
        admin::KeyLockGuard lock(false);
        if (!lock)
            home.giveUp("key lock");
        // One transaction spans all 450 vouchers (400 and 50) and the stored highest number, so
        // they are committed together.
        WriteTransaction tx(db);
        voucher::VoucherWriter writer(db);
        writer.setKeepNumbers(true);
        int number = 0;
        // Numbers run on through both loops, from 1 to 450, because the counter is captured by
        // reference.
        auto save = [&](std::vector<voucher::VoucherEntry>& entries) {
            voucher::VoucherHeader h;
            h.FPeriod = 1;
            h.FGroup = u("转");
            h.FNum = ++number;
            h.FDate = QDate(2026, 1, 20);
            const voucher::SaveOutcome o = writer.save({voucher::VoucherMode::New, 1, h.FGroup, 0}, h, entries);
            if (!o.saved()) {
                home.ui().last = o.message + o.error.text;
                home.giveUp("voucher");
            }
        };
        // A plain base-currency entry at rate 1; the receivable loop overrides currency and rate
        // afterwards.
        auto line = [](const QString& account, Money debit, Money credit) {
            voucher::VoucherEntry e;
            e.FExp = u("业务");
            e.FAcctID = account;
            e.FCyID = QStringLiteral("RMB");
            e.FExchRate = 1;
            e.FDebit = debit;
            e.FCredit = credit;
            return e;
        };
        for (int a = 0; a < pnl.size(); ++a) {
            const bool income = pnl[a].startsWith(QLatin1String("60"));
            std::vector<voucher::VoucherEntry> entries;
            Money total;
            for (int d = 1; d <= kDepartments; ++d) {
                // Amounts differ by account and department: the first account's entries run from
                // 101 to 125 and add up to 2,825, the last account's end at 524.
                const Money amount = Money::units(100 + a + d);
                voucher::VoucherEntry e = income ? line(pnl[a], {}, amount) : line(pnl[a], amount, {});
                e.FClsID = 2;
                e.FObjID = QStringLiteral("D%1").arg(d, 2, 10, QLatin1Char('0'));
                entries.push_back(e);
                total += amount;
            }
            // Cash takes the opposite side of the whole total, so each voucher balances: debited
            // for income, credited for expense.
            entries.push_back(income ? line(QStringLiteral("1001"), total, {}) : line(QStringLiteral("1001"), {}, total));
            save(entries);
        }
        for (int a = 0; a < receivables.size(); ++a) {
            std::vector<voucher::VoucherEntry> entries;
            Money total;
            for (int c = 1; c <= kCustomers; ++c) {
                const Money dollars = Money::units(10 + c);
                // The debit is in base currency: customer C001 owes 11 dollars, booked as 77.
                voucher::VoucherEntry e = line(receivables[a], dollars.scaled(7.0, Rounding::HalfAwayFromZero), {});
                e.FCyID = QStringLiteral("USD");
                e.FExchRate = 7.0;
                e.FFcyAmt = dollars;
                e.FClsID = 1;
                e.FObjID = QStringLiteral("C%1").arg(c, 3, 10, QLatin1Char('0'));
                // Adds the rounded base amounts, not the dollars, so the cash credit equals the
                // debits exactly: 6,050 dollars give 42,350 per voucher.
                total += e.FDebit;
                entries.push_back(e);
            }
            entries.push_back(line(QStringLiteral("1001"), {}, total));
            save(entries);
        }
        // The last number is stored inside the same transaction, and the commit is tried only when
        // that succeeded.
        if (!voucher::StoreVoucherMaxNumber(db, 1, u("转"), number) || !tx.commit())
            home.giveUp("commit");
        // Released by hand because the guard would otherwise hold the lock through the posting run
        // to the end of the constructor.
        lock.release();
        period::PostingRequest posting;
        posting.gapRule = period::GapRule::Allow;
        if (period::RunPosting(db, posting).outcome != period::PostingOutcome::Posted)
            home.giveUp("posting");
        // openCopy copies the master by its path, so the master is not left open here.
        admin::DetachAccountSet();
    }
};

std::int64_t EntriesOf(Db& db, const char* module) {
    // A failed query gives -1, which shows in the counter and cannot be taken for a run that wrote
    // nothing.
    auto v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM GLVch WHERE FModule = ?"), {QString::fromLatin1(module)});
    return v ? v->toInt() : -1;
}

// Runs a period-end step on a fresh copy of the set each iteration:
// `prepare` makes the request on the copy (not timed) and gives the run that
// is timed; the entries of `module` it wrote and the peak memory reported.
using PeriodEndRun = std::function<period::RunOutcome()>;
void RunOnCopies(benchmark::State& state, const char* module, const std::function<PeriodEndRun(Db&)>& prepare) {
    // Fetched before the first memory reading, so the cost of building the set is already in
    // peak_MB_before.
    PeriodEndSet& set = PeriodEndSet::instance();
    const double before = bench::peakMegabytes();
    std::int64_t entries = 0;
    for (auto _ : state) {
        // Copying, logging on and preparing the request stay outside the measured time.
        state.PauseTiming();
        Db& db = set.openCopy();
        // The returned run refers to this iteration's database and must not be kept beyond the
        // next openCopy.
        const PeriodEndRun run = prepare(db);
        state.ResumeTiming();
        if (run() != period::RunOutcome::Done) {
            // Returning here leaves the counters unset, so a failed run reports only its message.
            state.SkipWithError(qPrintable(bench::BenchHome::instance().ui().last));
            return;
        }
        state.PauseTiming();
        // Overwritten each time; the counter shows the last iteration's count.
        entries = EntriesOf(db, module);
        state.ResumeTiming();
    }
    state.counters["entries"] = double(entries);
    state.counters["peak_MB_before"] = before;
    state.counters["peak_MB_after"] = bench::peakMegabytes();
}

void PeriodEndProfitAndLossTransfer(benchmark::State& state) {
    RunOnCopies(state, "GL", [](Db& db) -> PeriodEndRun {
        period::PnlTransferRequest r;
        r.summary = u("结转本期损益");
        r.group = u("转");
        r.earnAccount = QStringLiteral("4103");
        // Looked up from the earnings account set just above, and outside the measured time.
        r.mapping = period::MappingOf(*period::DefaultTransferMapping(db, r.earnAccount));
        // The request is captured by value because it is local to this lambda, which has returned
        // by the time the run is called.
        return [&db, r] { return period::TransferProfitAndLoss(db, r).outcome; };
    });
}
// A fixed count keeps the library from choosing its own number of iterations, each of which would
// need another untimed copy.
BENCHMARK(PeriodEndProfitAndLossTransfer)->Unit(benchmark::kMillisecond)->Iterations(3);

void PeriodEndRateAdjustment(benchmark::State& state) {
    RunOnCopies(state, "RA", [](Db& db) -> PeriodEndRun {
        period::RateAdjustmentRequest r;
        // Against the booked 7.0, C001's 11 dollars go from 77 to 78.10, a difference of 1.10; one
        // account's 6,050 dollars differ by 605.
        r.rates = {{QStringLiteral("USD"), 7.1}};
        r.exchangeAccount = QStringLiteral("6603");
        r.group = u("转");
        r.summary = u("结转汇兑损益");
        return [&db, r] { return period::AdjustExchangeRates(db, r).outcome; };
    });
}
BENCHMARK(PeriodEndRateAdjustment)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
