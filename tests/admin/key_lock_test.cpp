#include "admin/account_set.h"
#include "admin/key_lock.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "tests/admin/admin_fixture.h"

#include <QCoreApplication>
#include <QProcess>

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
    std::printf("KEYLOCK=%d BOXES=%d\n", got ? 1 : 0, int(ui.boxes().size()));
    if (!got && !ui.boxes().empty())
        std::printf("TEXT=%s\n", ui.lastBox().prompt.toUtf8().constData());
    // The loser closes its set: that must not clear the winner's lock.  The
    // winner leaves while still holding it, as if its operation went on.
    if (!got)
        ReleaseKeyLock();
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
    ASSERT_TRUE(a->waitForFinished(60000));
    ASSERT_TRUE(b->waitForFinished(60000));
    const QString outA = QString::fromUtf8(a->readAllStandardOutput());
    const QString outB = QString::fromUtf8(b->readAllStandardOutput());
    const int winners = int(outA.contains("KEYLOCK=1")) + int(outB.contains("KEYLOCK=1"));
    EXPECT_EQ(winners, 1) << outA.toStdString() << outB.toStdString();
    const QString loser = outA.contains("KEYLOCK=0") ? outA : outB;
    EXPECT_TRUE(loser.contains(QString::fromUtf8("TEXT=") + QString::fromUtf8(kKeyLockHeldText)))
        << loser.toStdString();

    // The winner's lock stays set after both have closed.
    ASSERT_TRUE(AttachAccountSet(file));
    EXPECT_TRUE(KeyLockIsSet());
    EXPECT_FALSE(AcquireKeyLock(false));
    ClearKeyLock();
    EXPECT_FALSE(KeyLockIsSet());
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
