// Two workstations saving into one account set: two processes of this test
// program each save 1,000 new vouchers into the same file.  Neither number
// (per period and group) nor serial number may be given out twice.
//
// The processes save in rounds, both starting voucher i at the same moment,
// so that every round is a real race for the serial number, the key lock
// and the voucher number.  The parent paces them by what they report, never
// by time: a process that is refused (the other holds the key lock, or kept
// the file locked past the busy timeout) says so and waits until the other
// has ended an attempt of its own, then tries again.  A refusal while the
// other process has finished its voucher and holds nothing is a fault.
#include "tests/voucher/store_fixture.h"

#include "admin/key_lock.h"
#include "platform/sql/db_error.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <array>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace qb::voucher {
namespace {

constexpr int kVouchersPerProcess = 1000;
constexpr char kSetVariable[] = "QB_CONCURRENCY_SET";
// What a child reports on its standard output (one line each); everything
// else there is the test program's own output.
constexpr char kReady[] = "@ready";
constexpr char kSaved[] = "@saved";
constexpr char kRefused[] = "@refused";

void report(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The parent's next word: "go" (start the next voucher) or "retry".
std::string nextCommand() {
    char line[64];
    if (!std::fgets(line, sizeof line, stdin))
        return {};
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// The child: saves into the set the parent names, one voucher a round.
class ConcurrentSaver : public test::AdminFixture {};

TEST_F(ConcurrentSaver, SavesIntoTheSharedSet) {
    const QString file = qEnvironmentVariable(kSetVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by VoucherConcurrency only";
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    Db& db = *db::CurrentDb();
    report(kReady);
    int refusals = 0;
    for (int i = 0; i < kVouchersPerProcess; ++i) {
        ASSERT_EQ(nextCommand(), "go") << "voucher " << i;
        VoucherHeader h = test::VoucherStoreFixture::header(QStringLiteral("记"), 0);
        bool haveSerial = false;
        for (;;) {
            // Saving back to back, the other process can keep the file's
            // write lock past the busy timeout: the reservation is then
            // refused as locked, and a user would simply try again.
            if (!haveSerial) {
                auto serial = ReserveSerialNumber(db);
                if (serial.ok()) {
                    h.FSerialNum = *serial;
                    haveSerial = true;
                } else {
                    ASSERT_TRUE(DbErrc::isLock(serial.error().code)) << serial.error().text.toStdString();
                }
            }
            if (haveSerial) {
                std::vector<VoucherEntry> e = {test::VoucherStoreFixture::entry("1001", Money::units(i + 1), {}),
                                               test::VoucherStoreFixture::entry("1002", {}, Money::units(i + 1))};
                ui.clearRecords();
                if (SaveVoucher(db, {VoucherMode::New, 1, h.FGroup, 0}, h, e) == SaveResult::Saved) {
                    report(kSaved);
                    break;
                }
                // Refused because the other process holds the key lock, or
                // because its save kept the file locked past the busy
                // timeout and the lock could not even be asked for.
                const QString refusal = ui.prompts().join("|");
                ASSERT_TRUE(refusal == QString::fromUtf8(admin::kKeyLockHeldText) ||
                            refusal == QString::fromUtf8(admin::kKeyLockFailedText))
                    << "voucher " << i << ": " << refusal.toStdString();
            }
            ++refusals;
            report(kRefused);
            ASSERT_EQ(nextCommand(), "retry") << "voucher " << i;
        }
    }
    std::printf("refusals %d\n", refusals);
}

// The parent's view of one child.
struct Saver {
    std::unique_ptr<QProcess> process;
    QByteArray output;        // everything but the reports, for the failure text
    bool ready = false;
    bool roundDone = false;   // saved the voucher of this round
    bool waiting = false;     // refused, waiting for the other's next report
    bool otherEnded = false;  // the other ended an attempt since this one was last sent a word
    int saved = 0;
    int refusals = 0;
};

// The test is about numbers, not about the disk: each save commits several
// times, and on a shared disk the flushes of 4,000 commits cost minutes.  The
// set is made in memory-backed storage where the machine has it: the fixture's
// folder is made when the fixture is constructed, so the folder of temporary
// files is switched before that and put back after.
class InMemoryTemp {
protected:
    InMemoryTemp() : m_hadOld(qEnvironmentVariableIsSet("TMPDIR")), m_old(qgetenv("TMPDIR")) {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        if (shm.isDir() && shm.isWritable())
            qputenv("TMPDIR", "/dev/shm");
    }
    void restoreTemp() {
        if (m_hadOld)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }

private:
    bool m_hadOld;
    QByteArray m_old;
};

class VoucherConcurrency : private InMemoryTemp, public test::VoucherStoreFixture {
protected:
    VoucherConcurrency() { restoreTemp(); }
};

TEST_F(VoucherConcurrency, TwoProcessesNeverShareANumberOrASerial) {
    admin::DetachAccountSet();
    std::array<Saver, 2> savers;
    QEventLoop loop;
    QString fault;
    int round = 0;
    bool progressed = false;
    auto fail = [&](const QString& text) {
        if (fault.isEmpty())
            fault = text;
        loop.quit();
    };
    auto send = [](Saver& s, const char* word) {
        s.process->write(word);
        s.process->write("\n");
        s.otherEnded = false;
    };
    auto startRound = [&] {
        for (Saver& s : savers) {
            s.roundDone = s.waiting = false;
            send(s, "go");
        }
    };
    std::function<void(int)> start = [&](int k) {
        Saver& s = savers[size_t(k)];
        s.process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kSetVariable, file);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        s.process->setProcessEnvironment(env);
        QObject::connect(s.process.get(), &QProcess::finished, &loop, [&, k](int code) {
            Saver& me = savers[size_t(k)];
            if (me.saved < kVouchersPerProcess || code != 0)
                fail(QStringLiteral("child %1 ended in round %2 (exit %3):\n").arg(k).arg(round).arg(code) +
                     QString::fromUtf8(me.output + me.process->readAllStandardError()));
            else if (savers[size_t(1 - k)].process->state() == QProcess::NotRunning)
                loop.quit();
        });
        QObject::connect(s.process.get(), &QProcess::readyReadStandardOutput, &loop, [&, k] {
            Saver& me = savers[size_t(k)];
            Saver& other = savers[size_t(1 - k)];
            while (me.process->canReadLine()) {
                const QByteArray line = me.process->readLine().trimmed();
                if (line == kReady) {
                    progressed = me.ready = true;
                    if (k == 0)
                        start(1);  // one opening at a time
                    else
                        startRound();
                } else if (line == kSaved || line == kRefused) {
                    progressed = true;
                    // The other may be waiting for exactly this.
                    other.otherEnded = true;
                    if (other.waiting) {
                        other.waiting = false;
                        send(other, "retry");
                    }
                    if (line == kSaved) {
                        me.roundDone = true;
                        ++me.saved;
                        if (other.roundDone && ++round < kVouchersPerProcess)
                            startRound();
                        else if (other.roundDone)
                            for (Saver& s : savers)
                                s.process->closeWriteChannel();
                    } else {
                        ++me.refusals;
                        if (me.otherEnded)
                            send(me, "retry");
                        else if (other.roundDone)
                            fail(QStringLiteral("child %1 refused in round %2 while the other held nothing").arg(k).arg(round));
                        else
                            me.waiting = true;
                    }
                } else {
                    me.output += line + '\n';
                }
            }
        });
        s.process->start(QCoreApplication::applicationFilePath(),
                         {"--gtest_filter=ConcurrentSaver.SavesIntoTheSharedSet"});
        if (!s.process->waitForStarted())
            fail(QStringLiteral("child %1 did not start").arg(k));
    };
    // Not a patience bound: a run that reports nothing for this long has
    // hung, and failing says where instead of leaving it to the harness.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        if (!progressed)
            fail(QStringLiteral("no report for two minutes in round %1").arg(round));
        progressed = false;
    });
    watchdog.start(120000);
    start(0);
    if (fault.isEmpty())
        loop.exec();
    for (Saver& s : savers)
        if (s.process && s.process->state() != QProcess::NotRunning) {
            s.process->kill();
            s.process->waitForFinished();
        }
    ASSERT_TRUE(fault.isEmpty()) << fault.toStdString();
    for (Saver& s : savers) {
        const QByteArray out = s.output + s.process->readAllStandardError();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        std::printf("child: %d refusals\n", s.refusals);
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
