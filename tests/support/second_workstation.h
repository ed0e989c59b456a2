#pragma once
// This test program run again as another process: the second workstation of
// the tests in which another workstation writes while the first one's
// question is open, and the children of the tests that need a process of
// their own.

#include <QString>

#include <utility>
#include <vector>

namespace qb::test {

struct ChildRun {
    bool finished = false;  // ended within the time given
    bool crashed = false;   // ended by a signal
    int exitCode = -1;
    QString output;  // standard output and error, merged
};

// Runs only the test `filter` (a gtest filter) of this program, offscreen,
// with `variables` added to its environment, to its end (`timeoutMs` at
// most).
ChildRun RunThisTestProgram(const char* filter, const std::vector<std::pair<const char*, QString>>& variables,
                            int timeoutMs = 300000);

// RunThisTestProgram with the environment variable `setVariable` naming the
// set `file`: what its "WS2 <...>" line says, without "WS2 "; its whole
// output when it printed no such line.
QString RunSecondWorkstation(const char* filter, const char* setVariable, const QString& file);

// The text of the "WS2 <...>" line of a second workstation's output,
// without "WS2 " (the whole output when there is none).
QString SecondWorkstationSays(const QString& output);

}  // namespace qb::test
