#include "common/commands/launch_plan.h"

namespace qb::common {

namespace {

WindowLauncher& Runner() {
    static WindowLauncher runner;
    return runner;
}

}  // namespace

WindowLauncher InstallWindowLauncher(WindowLauncher launcher) {
    WindowLauncher previous = std::move(Runner());
    Runner() = std::move(launcher);
    return previous;
}

LaunchOutcome LaunchWindow(const LaunchPlan& plan) {
    // A copy: the window's filter dialog may install another runner (tests).
    const WindowLauncher runner = Runner();
    return runner ? runner(plan) : LaunchOutcome::Failed;
}

}  // namespace qb::common
