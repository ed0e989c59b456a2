/*
 * Starts the running test executable again as a child process limited to one gtest filter, waits
 * for it and collects its exit state and output. The second workstation's reply is then cut out of
 * that output by its marker.
 */
#include "tests/support/second_workstation.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace qb::test {

ChildRun RunThisTestProgram(const char* filter, const std::vector<std::pair<const char*, QString>>& variables,
                            int timeoutMs) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables)
        env.insert(QString::fromLatin1(name), value);
    // Set after the caller's variables, so it wins over a platform given there.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(filter)});
    ChildRun run;
    // On a timeout the exit code and status below tell nothing, so look at finished first.
    run.finished = p.waitForFinished(timeoutMs);
    run.crashed = p.exitStatus() == QProcess::CrashExit;
    run.exitCode = p.exitCode();
    run.output = QString::fromUtf8(p.readAll());
    return run;
}

QString RunSecondWorkstation(const char* filter, const char* setVariable, const QString& file) {
    const ChildRun run = RunThisTestProgram(filter, {{setVariable, file}});
    EXPECT_TRUE(run.finished);
    return SecondWorkstationSays(run.output);
}

QString SecondWorkstationSays(const QString& output) {
    const int at = output.indexOf("WS2 ");
    // For "WS2 saved" and a newline at 9, the length is 9 - 0 - 4 = 5: "saved".
    return at < 0 ? output : output.mid(at + 4, output.indexOf('\n', at) - at - 4);
}

}  // namespace qb::test
