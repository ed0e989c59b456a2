#pragma once
// What the account-set code needs of the application shell, which sits above
// this module: closing the other windows, showing the navigator again, the
// bar flags kept per user, the administrator tools, the repair of a damaged
// file and the immediate end of the program.  The shell installs its own
// ShellWindows; until then the defaults below answer (no windows to close,
// both bars shown, the repair of admin/compact_repair.h).

#include <QString>
#include <functional>

namespace qb::admin {

class ShellWindows {
public:
    virtual ~ShellWindows() = default;
    // Unloads every loaded window but the frame (and the navigator when
    // keepNavigator).  False when a window refused to close.
    virtual bool closeOtherWindows(bool keepNavigator) {
        (void)keepNavigator;
        return true;
    }
    // Shows the navigator again after an opening was abandoned.
    virtual void showNavigator() {}
    virtual bool toolbarVisible() const { return true; }
    virtual bool statusBarVisible() const { return true; }
    // The register and account-set maintenance tools, for administrators only.
    virtual void setAccountSetToolsEnabled(bool enabled) { (void)enabled; }
    // The open set is about to close (detached, or another set opened in its
    // place): every window that works on it goes now, also one already
    // closed and waiting for its deletion, so none outlives the database it
    // holds.  Nothing is asked here: the roads that let a user keep his work
    // ask through closeOtherWindows first.  The navigator stays.
    virtual void releaseAccountSetWindows() {}
};

ShellWindows& Shell();
// Installs (not owned) and returns the previous; nullptr puts the default back.
ShellWindows* InstallShellWindows(ShellWindows* shell);

// Repairs a damaged account-set file; true when it succeeded.  The default
// is RepairAccountSet(path, errorText) of admin/compact_repair.h.
using AccountSetRepairer = std::function<bool(const QString& path)>;
AccountSetRepairer InstallAccountSetRepairer(AccountSetRepairer repairer);
bool RepairAccountSet(const QString& path);

// Ends the program at once (the third refused password).  The default quits
// the process; tests install their own.
using ProgramEnder = std::function<void()>;
ProgramEnder InstallProgramEnder(ProgramEnder ender);
void EndProgramNow();

}  // namespace qb::admin
