// Saving vouchers into a large account set: 10,000 three-entry vouchers
// saved one by one (key lock, numbering, rows, counter) into a set of
// 100,000 vouchers (300,000 entries) on 1,000 accounts, with the first-gap
// numbering (FAutoNum) on and off.  The set is made once by CreateAccountSet
// and filled with rows generated from a fixed seed.

#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/create_account_set.h"
#include "admin/manager_db.h"
#include "common/app_session.h"
#include "db/current_db.h"
#include "db/schema/template.h"
#include "modules/module_list.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

namespace {

using namespace qb;

constexpr int kAccounts = 1000;
constexpr int kStoredVouchers = 100000;
constexpr int kEntries = 3;
constexpr int kSaved = 10000;
const QStringList kGroups = {QStringLiteral("记"), QStringLiteral("收"), QStringLiteral("付"), QStringLiteral("转")};

QString accountCode(int i) {
    return QStringLiteral("9%1").arg(i, 3, 10, QLatin1Char('0'));
}

// The big set, made once per run; each benchmark works on a copy.
class BigSet {
public:
    static BigSet& instance() {
        static BigSet set;
        return set;
    }
    QString masterFile() const { return m_master; }
    QString workFile() const { return m_dir.filePath(QStringLiteral("work.AIS")); }

private:
    BigSet() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "qb_bench";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        qputenv("QUILLBOOK_HOME", (m_dir.path() + "/home/").toUtf8());
        qputenv("QUILLBOOK_CONFIG", (m_dir.path() + "/config/").toUtf8());
        QDir(m_dir.path()).mkpath("home");
        QDir(m_dir.path()).mkpath("config");
        modules::RegisterModules();
        (void)admin::OpenManagerDb();
        (void)admin::EnsureRegisterLocation();
        common::CurrentSession.userName = QStringLiteral("Manager");
        admin::NewAccountSetPlan plan;
        plan.company = QStringLiteral("基准公司");
        plan.presetChart = -1;
        plan.baseCyID = "RMB";
        plan.baseCyName = QStringLiteral("人民币");
        plan.codeLevels = 3;
        plan.levelLengths = {4, 2, 2};
        plan.startYear = 2024;
        plan.startPeriod = 1;
        m_master = m_dir.filePath(QStringLiteral("big.AIS"));
        (void)db::EnsureTemplateAccountSet();
        if (!admin::CreateAccountSet(m_master, plan, false) || !admin::OpenAccountSet(m_master, false))
            std::abort();
        fill(*db::CurrentDb());
        admin::DetachAccountSet();
    }

    static void fill(Db& db) {
        std::mt19937 random(20240101);
        WriteTransaction tx(db);
        for (int i = 0; i < kAccounts; ++i)
            (void)db.exec("INSERT INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC) VALUES (?, ?, 1, 1, 'D')",
                          {accountCode(i), QStringLiteral("科目%1").arg(i)});
        for (const QString& g : kGroups)
            (void)db.exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES (?, 9)", {g});
        auto insert = db.prepare("INSERT INTO GLVch (FPeriod, FGroup, FNum, FEntryID, FSerialNum, FDate, FExp, "
                                 "FAcctID, FCyID, FExchRate, FFcyAmt, FDebit, FCredit, FPreparer, FPosted, FDeleted) "
                                 "VALUES (?, ?, ?, ?, ?, ?, '摘要', ?, 'RMB', 1, ?, ?, ?, 'Manager', 0, 0)");
        std::vector<int> next(12 * kGroups.size(), 1);
        std::uniform_int_distribution<int> account(0, kAccounts - 1), cents(1, 10000000);
        for (int v = 0; v < kStoredVouchers; ++v) {
            const int period = 1 + v % 12;
            const int g = (v / 12) % int(kGroups.size());
            const int number = next[std::size_t((period - 1) * kGroups.size() + g)]++;
            const Money amount = Money::fromRaw(std::int64_t(cents(random)) * 100);
            for (int e = 0; e < kEntries; ++e) {
                const Money debit = e == 0 ? amount + amount : Money();
                const Money credit = e == 0 ? Money() : amount;
                insert->reset();
                insert->bindAll({period, kGroups[g], number, e, v + 1, QDate(2024, period, 10),
                                 accountCode(account(random)), debit + credit, debit, credit});
                (void)insert->exec();
            }
        }
        (void)db.exec("INSERT INTO GLVchMaxNum (FPeriod, FGroup, FNum) "
                      "SELECT FPeriod, FGroup, max(FNum) FROM GLVch GROUP BY FPeriod, FGroup");
        (void)db.exec("INSERT INTO GLVchSerialNum (FVchSerialNum) VALUES (?)", {kStoredVouchers});
        (void)tx.commit();
    }

    QTemporaryDir m_dir;
    QString m_master;
};

void SaveVouchers(benchmark::State& state) {
    BigSet& big = BigSet::instance();
    const bool autoNum = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(big.workFile());
        QFile::copy(big.masterFile(), big.workFile());
        if (!admin::OpenAccountSet(big.workFile(), false)) {
            state.SkipWithError("cannot open the set");
            return;
        }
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
            const Money amount = Money::fromRaw(std::int64_t(cents(random)) * 100);
            std::vector<voucher::VoucherEntry> entries(kEntries);
            for (int e = 0; e < kEntries; ++e) {
                entries[std::size_t(e)].FAcctID = accountCode(account(random));
                entries[std::size_t(e)].FCyID = "RMB";
                entries[std::size_t(e)].FExchRate = 1;
                (e == 0 ? entries[0].FDebit : entries[std::size_t(e)].FCredit) = e == 0 ? amount + amount : amount;
            }
            if (voucher::SaveVoucher(db, {voucher::VoucherMode::New, 6, h.FGroup, 0}, h, entries) != 0) {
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
