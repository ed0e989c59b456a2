// The second-instance guard, with real second processes: this test binary
// started again on a hidden test plays the other instance.
#include "app/single_instance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalServer>
#include <QProcess>
#include <QUuid>
#include <cstdlib>
#include <gtest/gtest.h>

namespace qb::app {
namespace {

constexpr int kRefused = 20;   // exit code: another instance answered
constexpr int kPrimary = 10;   // exit code: this one became the only instance

// The other process.  Not run in a normal test run (disabled); the tests
// below start it with the mode in QB_INSTANCE_CHILD.
TEST(SingleInstanceChild, DISABLED_Process) {
    const QByteArray mode = qgetenv("QB_INSTANCE_CHILD");
    const QString name = QString::fromUtf8(qgetenv("QB_INSTANCE_NAME"));
    if (mode == "second") {
        SingleInstance instance(name);
        std::_Exit(instance.tryBecomePrimary(2000) ? kPrimary : kRefused);
    }
    if (mode == "killed") {
        // Listens and dies without closing: the socket file stays behind,
        // as after a crash or a kill.
        QLocalServer server;
        if (!server.listen(name)) std::_Exit(1);
        std::_Exit(0);
    }
}

// Waits for a started child while this process's event loop turns, so that
// a primary instance here can answer it; its exit code, or -2 after 20 s.
// The child's end may be seen by processEvents (the process's notifier) as
// well as by waitForFinished, which answers false for a process that has
// already finished: the state, not the wait, ends the loop.
int waitForChild(QProcess& child) {
    QElapsedTimer clock;
    clock.start();
    while (child.state() != QProcess::NotRunning && !child.waitForFinished(10)) {
        QCoreApplication::processEvents();
        if (clock.elapsed() > 20000) {
            child.kill();
            child.waitForFinished(1000);
            return -2;
        }
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -3;
}

// Runs the child (this test binary on the hidden test) in `mode`.
int runChild(const char* mode, const QString& name) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QB_INSTANCE_CHILD"), QString::fromLatin1(mode));
    env.insert(QStringLiteral("QB_INSTANCE_NAME"), name);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=SingleInstanceChild.DISABLED_Process")});
    if (!child.waitForStarted(5000))
        return -1;
    return waitForChild(child);
}

// The flake of the guard's test: a child that had ended while the event
// loop turned was waited for until the bound ran out.
TEST(SingleInstance, TheWaitEndsForAChildWhoseEndTheEventLoopSaw) {
    QProcess child;
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 7")});
    ASSERT_TRUE(child.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    while (child.state() != QProcess::NotRunning && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(child.state(), QProcess::NotRunning);
    EXPECT_EQ(waitForChild(child), 7);  // not the bound's -2
}

QString uniqueName() {
    return QStringLiteral("qb-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

TEST(SingleInstance, ASecondInstanceAsksTheFirstToComeForwardAndEnds) {
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_TRUE(first.tryBecomePrimary());
    int asked = 0;
    QObject::connect(&first, &SingleInstance::activateRequested, [&] { ++asked; });

    EXPECT_EQ(runChild("second", name), kRefused);
    EXPECT_EQ(asked, 1);
}

TEST(SingleInstance, ASocketLeftByAKilledInstanceDoesNotStopTheStart) {
    const QString name = uniqueName();
    ASSERT_EQ(runChild("killed", name), 0);

    SingleInstance next(name);
    EXPECT_TRUE(next.tryBecomePrimary(500));
    // And the new instance guards in its turn.
    EXPECT_EQ(runChild("second", name), kRefused);
}

TEST(SingleInstance, WithNoOtherInstanceItStartsAndTheNameIsPerUser) {
    SingleInstance only(uniqueName());
    EXPECT_TRUE(only.tryBecomePrimary(200));
    EXPECT_TRUE(SingleInstance::defaultName().contains(QString::fromLocal8Bit(qgetenv("USER"))));
}

}  // namespace
}  // namespace qb::app
