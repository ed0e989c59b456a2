#include "admin/account_set.h"
#include "admin/key_lock.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "tests/admin/admin_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSysInfo>
#include <iostream>
#include <memory>
#include <string>

namespace qb::admin {
namespace {

using test::AdminFixture;

// The second workstation: this test binary run again on the same file,
// answering on stdout whether it got the lock.
TEST(KeyLockHelper, TakeLockOfFile) {
    const QString file = qEnvironmentVariable("QB_KEYLOCK_FILE");
    if (file.isEmpty())
        GTEST_SKIP() << "only run as the second process";
    ASSERT_TRUE(AttachAccountSet(file));
    test::ScriptedUi ui;
    test::ScopedUi scoped(ui);
    const bool got = AcquireKeyLock(true);
    if (!got && !ui.boxes().empty())
        std::printf("TEXT=%s\n", ui.lastBox().prompt.toUtf8().constData());
    std::printf("KEYLOCK=%d BOXES=%d\n", got ? 1 : 0, int(ui.boxes().size()));
    std::fflush(stdout);
    // Both stay until both have tried: a holder whose process is gone would
    // be taken over by the other, which is no race.
    std::string line;
    std::getline(std::cin, line);
    // The loser closes its set: that must not clear the winner's lock.  The
    // winner leaves while still holding it, as if its operation went on.
    if (!got)
        ReleaseKeyLock();
    DetachAccountSet();
}

// A holder that stays: takes the lock, says so, waits for a line on stdin
// and then releases, as a long operation of a workstation would.
TEST(KeyLockHelper, HoldUntilToldThenRelease) {
    const QString file = qEnvironmentVariable("QB_KEYLOCK_HOLD_FILE");
    if (file.isEmpty())
        GTEST_SKIP() << "only run as the holding process";
    ASSERT_TRUE(AttachAccountSet(file));
    test::ScriptedUi ui;
    test::ScopedUi scoped(ui);
    std::printf("KEYLOCK=%d\n", AcquireKeyLock(true) ? 1 : 0);
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    ReleaseKeyLock();
    std::printf("RELEASED STILLSET=%d BOXES=%d\n", KeyLockIsSet() ? 1 : 0, int(ui.boxes().size()));
    DetachAccountSet();
}

QProcess* startSecond(const QString& file) {
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QB_KEYLOCK_FILE", file);
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(),
             {"--gtest_filter=KeyLockHelper.TakeLockOfFile"});
    return p;
}

TEST_F(AdminFixture, KeyLockGoesToExactlyOneOfTwoProcesses) {
    const QString file = newSet();
    ASSERT_TRUE(OpenAccountSet(file, true));  // upgraded: the option row exists
    DetachAccountSet();

    std::unique_ptr<QProcess> a(startSecond(file)), b(startSecond(file));
    QByteArray bytesA, bytesB;
    for (auto [p, out] : {std::pair{a.get(), &bytesA}, std::pair{b.get(), &bytesB}})
        while (!out->contains("KEYLOCK=") && p->waitForReadyRead(60000))
            *out += p->readAllStandardOutput();
    for (QProcess* p : {a.get(), b.get()}) {
        p->write("done\n");
        p->closeWriteChannel();
    }
    ASSERT_TRUE(a->waitForFinished(60000));
    ASSERT_TRUE(b->waitForFinished(60000));
    const QString outA = QString::fromUtf8(bytesA + a->readAllStandardOutput());
    const QString outB = QString::fromUtf8(bytesB + b->readAllStandardOutput());
    const int winners = int(outA.contains("KEYLOCK=1")) + int(outB.contains("KEYLOCK=1"));
    EXPECT_EQ(winners, 1) << outA.toStdString() << outB.toStdString();
    const QString loser = outA.contains("KEYLOCK=0") ? outA : outB;
    EXPECT_TRUE(loser.contains(QString::fromUtf8("TEXT=") + QString::fromUtf8(kKeyLockHeldText)))
        << loser.toStdString();

    // The winner's lock stays set after both have closed; its process is
    // gone, so this workstation takes it over.
    ASSERT_TRUE(AttachAccountSet(file));
    EXPECT_TRUE(KeyLockIsSet());
    EXPECT_TRUE(AcquireKeyLock(false));
    ReleaseKeyLock();
    EXPECT_FALSE(KeyLockIsSet());
}

// A takes the lock, the administrator clears it (A seemed gone), B takes
// it and holds it, and then A's late release comes: it must not free B's
// lock, so C is refused while B still works.
TEST_F(AdminFixture, ALateReleaseLeavesTheNextHoldersLock) {
    const QString file = newSet();
    ASSERT_TRUE(OpenAccountSet(file, true));
    DetachAccountSet();

    auto holder = [&] {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QB_KEYLOCK_HOLD_FILE", file);
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KeyLockHelper.HoldUntilToldThenRelease"});
        QByteArray out;
        while (!out.contains("KEYLOCK=") && p->waitForReadyRead(60000))
            out += p->readAllStandardOutput();
        return std::pair{std::move(p), out};
    };
    auto release = [](QProcess& p, QByteArray& out) {
        p.write("release\n");
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        out += p.readAllStandardOutput();
    };
    auto [a, outA] = holder();
    ASSERT_TRUE(outA.contains("KEYLOCK=1")) << outA.toStdString();

    // The administrator sees who holds it and since when, and clears it.
    ASSERT_TRUE(AttachAccountSet(file));
    const KeyLockHolder shown = CurrentKeyLockHolder();
    ASSERT_TRUE(shown.set && shown.known) << shown.record.toStdString();
    EXPECT_EQ(shown.processId, a->processId());
    EXPECT_EQ(shown.workstation, QSysInfo::machineHostName().left(63));
    EXPECT_LE(qAbs(shown.since.secsTo(QDateTime::currentDateTime())), 120);
    EXPECT_TRUE(DescribeKeyLockHolder(shown).contains(QString::number(a->processId())));
    EXPECT_TRUE(ClearKeyLockOf(shown));
    EXPECT_FALSE(KeyLockIsSet());

    auto [b, outB] = holder();
    ASSERT_TRUE(outB.contains("KEYLOCK=1")) << outB.toStdString();
    const KeyLockHolder afterB = CurrentKeyLockHolder();
    EXPECT_TRUE(afterB.known);
    EXPECT_EQ(afterB.processId, b->processId());  // B's own record

    // A clear of what was shown earlier no longer matches B's holding.
    EXPECT_FALSE(ClearKeyLockOf(shown));
    EXPECT_TRUE(KeyLockIsSet());

    release(*a, outA);
    EXPECT_TRUE(outA.contains("RELEASED STILLSET=1 BOXES=0")) << outA.toStdString();

    std::unique_ptr<QProcess> c(startSecond(file));
    c->write("done\n");
    c->closeWriteChannel();
    ASSERT_TRUE(c->waitForFinished(60000));
    const QString outC = QString::fromUtf8(c->readAllStandardOutput());
    EXPECT_TRUE(outC.contains("KEYLOCK=0")) << outC.toStdString();
    EXPECT_TRUE(outC.contains(QString::fromUtf8("TEXT=") + QString::fromUtf8(kKeyLockHeldText))) << outC.toStdString();
    EXPECT_EQ(CurrentKeyLockHolder().record, afterB.record);
    release(*b, outB);
    EXPECT_TRUE(outB.contains("RELEASED STILLSET=0 BOXES=0")) << outB.toStdString();
}

// A holder of this workstation killed while it held the lock (kill -9 in the
// middle of a save, a posting, an enabling): its process is gone, so the
// next taker here goes on and says so.  The dead holder's late release, were
// it ever to come, could not free the new holding.
TEST_F(AdminFixture, AKilledHoldersLockIsTakenOverOnItsWorkstation) {
    const QString file = newSet();
    ASSERT_TRUE(OpenAccountSet(file, true));
    DetachAccountSet();

    QProcess a;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QB_KEYLOCK_HOLD_FILE", file);
    a.setProcessEnvironment(env);
    a.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KeyLockHelper.HoldUntilToldThenRelease"});
    QByteArray out;
    while (!out.contains("KEYLOCK=") && a.waitForReadyRead(60000))
        out += a.readAllStandardOutput();
    ASSERT_TRUE(out.contains("KEYLOCK=1")) << out.toStdString();
    const qint64 killed = a.processId();

    ASSERT_TRUE(AttachAccountSet(file));
    ui.clearRecords();
    // Alive, it is a holder like any other.
    EXPECT_FALSE(AcquireKeyLock(true));
    EXPECT_EQ(ui.prompts(), QStringList{QString::fromUtf8(kKeyLockHeldText)});

    a.kill();  // SIGKILL: no release, no rollback of the file's row
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(KeyLockIsSet());
    ui.clearRecords();
    EXPECT_TRUE(AcquireKeyLock(true));
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join('|').toStdString();
    EXPECT_EQ(ui.statusText(), QString::fromUtf8(kKeyLockTakenOverText).arg(killed));
    const KeyLockHolder now = CurrentKeyLockHolder();
    EXPECT_EQ(now.processId, QCoreApplication::applicationPid());
    EXPECT_TRUE(KeyLockHeldHere());
    ReleaseKeyLock();
    EXPECT_FALSE(KeyLockIsSet());
}

// What cannot be seen from here is not taken: a holder on another
// workstation (the refusal names it, for the administrator's clear), and a
// lock without an owner record (set by an older program).
TEST_F(AdminFixture, ALockOfAnotherWorkstationOrWithoutARecordIsNotTakenOver) {
    const QString file = newSet();
    ASSERT_TRUE(OpenAccountSet(file, true));
    ui.clearRecords();
    // What another workstation writes when it takes the lock: token, process,
    // time, workstation, user; that process does not run here.
    const QString elsewhere = QStringLiteral("0123456789abcdef0123456789abcdef|999999999|2024-03-01 09:30:00|WS-EAST|李审核");
    ASSERT_TRUE(db::CurrentDb()->exec("UPDATE GLOptions SET LongNumVal = 1, TextVal = ? WHERE OptionName = 'SYS_KeyLock'",
                                      {elsewhere}).ok());
    EXPECT_FALSE(AcquireKeyLock(true));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kKeyLockHeldText) + QStringLiteral("\n\n") +
                                       QString::fromUtf8("持有者：工作站 WS-EAST，进程 999999999，用户 李审核，"
                                                         "加锁时间 2024-03-01 09:30:00。"));
    EXPECT_EQ(CurrentKeyLockHolder().record, elsewhere);

    ASSERT_TRUE(db::CurrentDb()->exec("UPDATE GLOptions SET LongNumVal = 1, TextVal = NULL WHERE OptionName = 'SYS_KeyLock'").ok());
    ui.clearRecords();
    EXPECT_FALSE(AcquireKeyLock(true));
    EXPECT_EQ(ui.prompts(), QStringList{QString::fromUtf8(kKeyLockHeldText)});
    ClearKeyLock();
}

TEST_F(AdminFixture, KeyLockGuardReleasesOnEveryWayOut) {
    const QString file = newSet();
    ASSERT_TRUE(OpenAccountSet(file, true));
    ui.clearRecords();
    {
        KeyLockGuard lock(true);
        ASSERT_TRUE(lock);
        EXPECT_TRUE(KeyLockHeldHere());
        KeyLockGuard second(true);  // the lock is not taken twice
        EXPECT_FALSE(second.held());
        EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kKeyLockHeldText));
    }  // the refused guard released nothing, the first one its lock
    EXPECT_FALSE(KeyLockIsSet());
    EXPECT_FALSE(KeyLockHeldHere());

    KeyLockGuard early(false);
    ASSERT_TRUE(early.held());
    early.release();
    EXPECT_FALSE(KeyLockIsSet());
    // Cleared by the administrator while held: the guard's release is a no-op
    // on whatever was taken since.
    KeyLockGuard cleared(false);
    ASSERT_TRUE(cleared.held());
    ClearKeyLock();
    ASSERT_TRUE(db::CurrentDb()->exec("UPDATE GLOptions SET LongNumVal = 1, TextVal = 'other' "
                                      "WHERE OptionName = 'SYS_KeyLock'").ok());
    cleared.release();
    EXPECT_EQ(CurrentKeyLockHolder().record, "other");
}

TEST_F(AdminFixture, KeyLockOnOneWorkstation) {
    const QString file = newSet();
    ASSERT_TRUE(OpenAccountSet(file, true));
    ui.clearRecords();

    ASSERT_TRUE(AcquireKeyLock(true));
    EXPECT_TRUE(KeyLockHeldHere());
    // A second take here is refused like one from elsewhere.
    EXPECT_FALSE(AcquireKeyLock(true));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kKeyLockHeldText));
    ReleaseKeyLock();
    EXPECT_FALSE(KeyLockIsSet());
    ReleaseKeyLock();  // nothing held: nothing written, nothing shown
    EXPECT_EQ(ui.boxes().size(), 1u);

    // A set that was never upgraded has no option row.
    ASSERT_TRUE(db::CurrentDb()->exec("DELETE FROM GLOptions WHERE OptionName = 'SYS_KeyLock'").ok());
    EXPECT_FALSE(AcquireKeyLock(true));
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kKeyLockFailedText));
}

}  // namespace
}  // namespace qb::admin
