// Two workstations saving into one account set: two processes of this test
// program each save 1,000 new vouchers into the same file.  Neither number
// (per period and group) nor serial number may be given out twice.
#include "tests/voucher/store_fixture.h"

#include "admin/key_lock.h"
#include "platform/sql/db_error.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace qb::voucher {
namespace {

constexpr int kVouchersPerProcess = 1000;
constexpr char kSetVariable[] = "QB_CONCURRENCY_SET";
// How long a child waits for the set or the key lock before it gives up.  On
// a loaded machine one process can win the lock for most of its own run, so
// the bound is of the order of a whole run, not of one save.
constexpr qint64 kPatienceMs = 480000;

// The child: saves into the set the parent names, retrying while the other
// process holds the key lock.
class ConcurrentSaver : public test::AdminFixture {};

TEST_F(ConcurrentSaver, SavesIntoTheSharedSet) {
    const QString file = qEnvironmentVariable(kSetVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by VoucherConcurrency only";
    // The other process may already be saving: its write lock can outlast
    // the opening's wait, which says so, and a user would open again.
    QElapsedTimer opening;
    opening.start();
    const QString busy = QStringLiteral("文件'") + file + QStringLiteral("'正在被使用。");
    bool opened = admin::OpenAccountSet(file, true);
    while (!opened && ui.prompts().join("|") == busy && opening.elapsed() < kPatienceMs) {
        ui.clearRecords();
        QThread::msleep(10);
        opened = admin::OpenAccountSet(file, true);
    }
    ASSERT_TRUE(opened) << ui.prompts().join("|").toStdString();
    Db& db = *db::CurrentDb();
    int refusals = 0;
    qint64 longestWait = 0;
    for (int i = 0; i < kVouchersPerProcess; ++i) {
        VoucherHeader h = test::VoucherStoreFixture::header(QStringLiteral("记"), 0);
        // The other process may take the lock back many times in a row on
        // a loaded machine: the bound is time, not a count of attempts.
        QElapsedTimer waited;
        waited.start();
        // Saving back to back, the other process can keep the file's write
        // lock past the busy timeout: the reservation is then refused as
        // locked, and a user would simply try again.
        auto serial = ReserveSerialNumber(db);
        while (!serial.ok() && DbErrc::isLock(serial.error().code) && waited.elapsed() < kPatienceMs) {
            ++refusals;
            QThread::msleep(1);
            serial = ReserveSerialNumber(db);
        }
        ASSERT_TRUE(serial.ok()) << serial.error().text.toStdString();
        h.FSerialNum = *serial;
        for (;;) {
            std::vector<VoucherEntry> e = {test::VoucherStoreFixture::entry("1001", Money::units(i + 1), {}),
                                           test::VoucherStoreFixture::entry("1002", {}, Money::units(i + 1))};
            ui.clearRecords();
            const int r = SaveVoucher(db, {VoucherMode::New, 1, h.FGroup, 0}, h, e);
            if (r == SaveResult::Saved) {
                longestWait = std::max(longestWait, waited.elapsed());
                break;
            }
            // Refused because the other process holds the key lock, or, on a
            // loaded machine, because its save kept the file locked past the
            // busy timeout and the lock could not even be asked for.
            const QString refusal = ui.prompts().join("|");
            ASSERT_TRUE(refusal == QString::fromUtf8(admin::kKeyLockHeldText) ||
                        refusal == QString::fromUtf8(admin::kKeyLockFailedText))
                << "voucher " << i << ": " << refusal.toStdString();
            ASSERT_LT(waited.elapsed(), kPatienceMs) << "the key lock never came free for voucher " << i;
            ++refusals;
            QThread::msleep(1);
        }
    }
    std::printf("refusals %d, longest wait for one voucher %lld ms\n", refusals, longestWait);
}

class VoucherConcurrency : public test::VoucherStoreFixture {};

TEST_F(VoucherConcurrency, TwoProcessesNeverShareANumberOrASerial) {
    admin::DetachAccountSet();
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kSetVariable, file);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=ConcurrentSaver.SavesIntoTheSharedSet"});
        ASSERT_TRUE(p->waitForStarted());
        children.push_back(std::move(p));
    }
    for (auto& p : children) {
        ASSERT_TRUE(p->waitForFinished(int(2 * kPatienceMs)));
        const QByteArray out = p->readAll();
        EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        const int at = out.indexOf("refusals ");
        std::printf("child: %s\n", out.mid(at, out.indexOf('\n', at) - at).constData());
    }
    auto opened = Db::open(file);
    ASSERT_TRUE(opened.ok());
    Db& set = **opened;
    EXPECT_EQ(set.scalar("SELECT count(*) FROM (SELECT DISTINCT FPeriod, FGroup, FNum FROM GLVch)")->toInt(),
              2 * kVouchersPerProcess);
    EXPECT_EQ(set.scalar("SELECT count(*) FROM GLVch")->toInt(), 4 * kVouchersPerProcess);
    EXPECT_EQ(set.scalar("SELECT count(DISTINCT FSerialNum) FROM GLVch")->toInt(), 2 * kVouchersPerProcess);
    EXPECT_EQ(set.scalar("SELECT count(*) FROM (SELECT FSerialNum FROM GLVch GROUP BY FSerialNum "
                         "HAVING count(DISTINCT FNum) > 1)")
                  ->toInt(),
              0);
    EXPECT_EQ(set.scalar("SELECT max(FNum) FROM GLVch")->toInt(), 2 * kVouchersPerProcess);
    EXPECT_EQ(set.scalar("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 1 AND FGroup = ?", {QStringLiteral("记")})
                  ->toInt(),
              2 * kVouchersPerProcess);
    EXPECT_EQ(set.scalar("PRAGMA integrity_check")->toText(), "ok");
}

}  // namespace
}  // namespace qb::voucher
