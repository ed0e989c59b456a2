#pragma once
// The large account set of the voucher benchmarks: 100,000 three-entry
// vouchers (300,000 entries) on 1,000 accounts, made once per run the way
// the program makes a set (CreateAccountSet by the manager database's
// Manager, then a real logon and OpenAccountSet) and filled in bulk with the
// rows SaveVoucher itself writes.  Numbers run 1, 2, ... per period and
// group with every 50th left out.

#include "bench_set.h"

#include "common/app_session.h"
#include "db/current_db.h"
#include "platform/sql/db.h"

#include "voucher/store/voucher_record.h"

#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>

namespace qb::bench {

inline constexpr int kAccounts = 1000;
inline constexpr int kStoredVouchers = 100000;
inline constexpr int kEntries = 3;
inline constexpr int kGapEvery = 50;  // every 50th number of a period and group is missing
inline const QStringList kGroups = {QStringLiteral("记"), QStringLiteral("收"), QStringLiteral("付"), QStringLiteral("转")};

// Accounts 6001 .. 6999 and 7000: first-level detail accounts (levels 4/2/2).
inline QString accountCode(int i) {
    return QString::number(6001 + i);
}

// The big set, made once per run; each benchmark works on a copy.
class BigSet {
public:
    static BigSet& instance() {
        static BigSet set;
        return set;
    }
    QString masterFile() const { return m_master; }
    QString workFile() const { return BenchHome::instance().filePath(QStringLiteral("work.AIS")); }

private:
    BigSet() {
        BenchHome& home = BenchHome::instance();
        m_master = home.filePath(QStringLiteral("big.AIS"));
        home.createAndOpen(m_master, SetPlan{2024, 0});

        QElapsedTimer timer;
        timer.start();
        if (auto r = fill(*db::CurrentDb()); !r) home.giveUp(qPrintable(r.error().text));
        std::fprintf(stderr, "big set: %d vouchers, %d entries, %d accounts written in %.1f s\n",
                     kStoredVouchers, kStoredVouchers * kEntries, kAccounts, timer.elapsed() / 1000.0);
        admin::DetachAccountSet();
    }

public:
    void logOnAndOpen(const QString& file) { BenchHome::instance().logOnAndOpen(file); }

private:
    // The rows SaveVoucher writes for a new balanced voucher of the base
    // currency, without its checks, in one transaction.
    static Result<void> fill(Db& db) {
        std::mt19937 random(20240101);
        WriteTransaction tx(db);
        if (!tx.active()) return tx.beginError();

        auto account = db.prepare("INSERT INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FDeleted, "
                                  "FMutiCls) VALUES (?, ?, 1, 1, 1, 0, 0)");
        if (!account) return account.error();
        for (int i = 0; i < kAccounts; ++i) {
            account->reset();
            account->bindAll({accountCode(i), QStringLiteral("科目%1").arg(i)});
            if (auto r = account->exec(); !r) return r.error();
        }
        for (const QString& g : kGroups) {
            if (auto r = db.exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES (?, 9)", {g}); !r)
                return r.error();
        }

        const QString user = common::CurrentSession.userName;
        auto entry = db.prepare(
            "INSERT INTO GLVch (FDate, FPeriod, FGroup, FNum, FEntryID, FPreparer, FChecker, FPoster, FPosted, "
            "FExp, FAcctID, FCyID, FExchRate, FFcyAmt, FDebit, FCredit, FSettleCode, FSettleNo, FModule, "
            "FSerialNum, FAttachment) "
            "VALUES (?, ?, ?, ?, ?, ?, NULL, NULL, 0, '摘要', ?, 'RMB', 1, ?, ?, ?, '', '', '', ?, 1)");
        if (!entry) return entry.error();
        std::vector<int> next(12 * kGroups.size(), 1);
        std::uniform_int_distribution<int> pickAccount(0, kAccounts - 1), cents(1, 10000000);
        for (int v = 0; v < kStoredVouchers; ++v) {
            const int period = 1 + v % 12;
            const int g = (v / 12) % int(kGroups.size());
            int& counter = next[std::size_t((period - 1) * kGroups.size() + g)];
            if (counter % kGapEvery == 0) ++counter;
            const int number = counter++;
            const Money amount = Money::fromRaw(std::int64_t(cents(random)) * 100);
            for (int e = 0; e < kEntries; ++e) {
                const Money debit = e == 0 ? amount + amount : Money();
                const Money credit = e == 0 ? Money() : amount;
                entry->reset();
                entry->bindAll({QDate(2024, period, 10), period, kGroups[g], number, e, user,
                                accountCode(pickAccount(random)), debit + credit, debit, credit, v + 1});
                if (auto r = entry->exec(); !r) return r.error();
            }
        }
        if (auto r = db.exec("INSERT INTO GLVchMaxNum (FPeriod, FGroup, FNum) "
                             "SELECT FPeriod, FGroup, max(FNum) FROM GLVch GROUP BY FPeriod, FGroup "
                             "ON CONFLICT (FPeriod, FGroup) DO UPDATE SET FNum = excluded.FNum");
            !r)
            return r.error();
        if (auto r = db.exec("DELETE FROM GLVchSerialNum"); !r) return r.error();
        if (auto r = db.exec("INSERT INTO GLVchSerialNum (FVchSerialNum) VALUES (?)", {kStoredVouchers}); !r)
            return r.error();
        return tx.commit();
    }

    QString m_master;
};

// A balanced three-entry voucher of period 6 on random accounts.
struct VoucherMaker {
    std::mt19937 random{7};
    std::uniform_int_distribution<int> account{0, kAccounts - 1}, cents{1, 10000000};
    void make(int i, voucher::VoucherHeader& h, std::vector<voucher::VoucherEntry>& entries) {
        h = {};
        h.FPeriod = 6;
        h.FGroup = kGroups[i % kGroups.size()];
        h.FDate = QDate(2024, 6, 15);
        h.FAttachment = 1;
        const Money amount = Money::fromRaw(std::int64_t(cents(random)) * 100);
        entries.assign(kEntries, {});
        for (int e = 0; e < kEntries; ++e) {
            voucher::VoucherEntry& x = entries[std::size_t(e)];
            x.FExp = QStringLiteral("摘要");
            x.FAcctID = accountCode(account(random));
            x.FCyID = "RMB";
            x.FExchRate = 1;
            (e == 0 ? x.FDebit : x.FCredit) = e == 0 ? amount + amount : amount;
        }
    }
};

// A fresh copy of the big set, opened after a logon, with automatic
// numbering on or off and typed numbers refused.
inline void OpenWorkCopy(benchmark::State& state, bool autoNum) {
    BigSet& big = BigSet::instance();
    QFile::remove(big.workFile());
    if (!QFile::copy(big.masterFile(), big.workFile())) {
        state.SkipWithError("cannot copy the set");
        return;
    }
    big.logOnAndOpen(big.workFile());
    (void)db::CurrentDb()->exec("UPDATE GLPref SET FAutoNum = ?, fModifyVchNum = 0", {autoNum});
}

}  // namespace qb::bench
