#include "tests/period/other_workstation.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace qb::test {

namespace {

// Runs this test program again as the other workstation, to its end.
void RunToItsEnd(QProcess& p, const QString& file, const QString& action, const QString& user) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kOtherSetVariable, file);
    env.insert(kOtherUserVariable, user);
    env.insert(kOtherActionVariable, action);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=OtherWorkstation.Acts"});
    EXPECT_TRUE(p.waitForFinished(300000));
}

}  // namespace

QString RunOtherWorkstation(const QString& file, const QString& action, const QString& user) {
    QProcess p;
    RunToItsEnd(p, file, action, user);
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    const int at = out.indexOf("WS2 ");
    return at < 0 ? out : out.mid(at + 4, out.indexOf('\n', at) - at - 4);
}

bool RunOtherWorkstationToItsDeath(const QString& file, const QString& action) {
    QProcess p;
    RunToItsEnd(p, file, action, QStringLiteral("Manager"));
    const bool killed = p.exitStatus() == QProcess::CrashExit;
    EXPECT_TRUE(killed) << p.readAll().toStdString();
    return killed;
}

}  // namespace qb::test
