#pragma once
// The start road of the frame: the logon, then the opening of the chosen
// account set (or the new-set wizard) and the navigator.

#include "admin/shell_hooks.h"

#include <QPointer>
#include <functional>

namespace qb::app {

class MainFrame;

// What the frame offers the account-set code: its child windows, the
// navigator and its bars.
class FrameShell : public admin::ShellWindows {
public:
    explicit FrameShell(MainFrame& frame);
    bool closeOtherWindows(bool keepNavigator) override;
    void showNavigator() override;
    bool toolbarVisible() const override;
    bool statusBarVisible() const override;
    void setAccountSetToolsEnabled(bool enabled) override;
    void releaseAccountSetWindows() override;

private:
    MainFrame& m_frame;
    QPointer<MainFrame> m_alive;  // the frame may go before the set closes
};

// Deletes every window of the open set: the frame's child windows (also
// those closed and waiting for deletion) but its navigator, and the
// top-level windows the launcher opened.  `frame` may be nullptr.
void ReleaseSetWindows(MainFrame* frame);

// The new-account-set wizard, run when the logon's New was granted; the
// account-set lifecycle installs it.  Until then New opens nothing.
using NewSetWizard = std::function<void()>;
void InstallNewSetWizard(NewSetWizard wizard);

// Shows the logon modally; false when it was cancelled (the program ends).
// Otherwise opens the chosen set (or runs the wizard) and shows the
// navigator when the set opened.
bool RunStartRoad(MainFrame& frame);

// Shows the tool bar and status bar as the current user left them in the
// open set (SysUsers.FShowToolbar / FShowStatusBar).
void ApplyUserBarFlags(MainFrame& frame);

// Shows the navigator of the open set in the frame (inside the wait cursor).
void ShowNavigator(MainFrame& frame);

}  // namespace qb::app
