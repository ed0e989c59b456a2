#pragma once
// The shell's runner of launch plans (common/commands/launch_plan.h): the
// one place where a document window is opened.  The user's right is checked,
// an open window of the same name is brought to the front, otherwise the
// start is logged (state 1), the window's filter dialog runs modally and the
// window is shown (state 3) or given up (state 2).

#include "common/commands/launch_plan.h"
#include "platform/qt_fwd.h"

namespace qb::app {

using common::LaunchOutcome;
using common::LaunchPlan;

// mdi: where the window lives (nullptr: a top-level window).
LaunchOutcome LaunchWindow(QMdiArea* mdi, const LaunchPlan& desc);

// True for a top-level window LaunchWindow opened (no frame to hold it).
bool IsLaunchedWindow(const QWidget* window);

// Installs LaunchWindow into the frame's document area (Frame()'s, looked up
// at each launch) as the program's window launcher.
void InstallFrameLauncher();

}  // namespace qb::app
