/*
 * Starts the test program again as a child process for one named test, with file, user and action
 * passed as variables, and judges the child by its output or its crash.
 */
#include "tests/period/other_workstation.h"
#include "tests/support/second_workstation.h"

#include <gtest/gtest.h>

namespace qb::test {

namespace {

// Runs this test program again as the other workstation, to its end.
ChildRun RunToItsEnd(const QString& file, const QString& action, const QString& user) {
    const ChildRun run = RunThisTestProgram(
        "OtherWorkstation.Acts",
        {{kOtherSetVariable, file}, {kOtherUserVariable, user}, {kOtherActionVariable, action}});
    // Non-fatal, since gtest's fatal checks need a void function; the caller still gets the run.
    EXPECT_TRUE(run.finished);
    return run;
}

}  // namespace

QString RunOtherWorkstation(const QString& file, const QString& action, const QString& user) {
    const ChildRun run = RunToItsEnd(file, action, user);
    // A filter matching nothing also ends normally, so the summary must count one passed test.
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
    return SecondWorkstationSays(run.output);
}

bool RunOtherWorkstationToItsDeath(const QString& file, const QString& action) {
    const ChildRun run = RunToItsEnd(file, action, QStringLiteral("Manager"));
    EXPECT_TRUE(run.crashed) << run.output.toStdString();
    return run.crashed;
}

}  // namespace qb::test
