/*
 * Keeps the replaceable hooks to the shell in file-level variables and falls back to a built-in
 * default for whichever one is not installed.
 */
#include "admin/shell_hooks.h"

#include "admin/compact_repair.h"

#include <QCoreApplication>
#include <cstdlib>

namespace qb::admin {

namespace {

ShellWindows& defaultShell() {
    static ShellWindows shell;
    return shell;
}

ShellWindows* g_shell = nullptr;
AccountSetRepairer g_repairer;
ProgramEnder g_ender;

}  // namespace

ShellWindows& Shell() {
    return g_shell ? *g_shell : defaultShell();
}

ShellWindows* InstallShellWindows(ShellWindows* shell) {
    ShellWindows* previous = g_shell;
    g_shell = shell;
    return previous;
}

AccountSetRepairer InstallAccountSetRepairer(AccountSetRepairer repairer) {
    std::swap(g_repairer, repairer);
    // After the swap the parameter holds the previous repairer, which the caller can install again
    // to restore it.
    return repairer;
}

bool RepairAccountSet(const QString& path) {
    if (g_repairer)
        return g_repairer(path);
    // The repair of admin/compact_repair.h; the caller reports a failure.
    QString error;
    return RepairAccountSet(path, error);
}

ProgramEnder InstallProgramEnder(ProgramEnder ender) {
    std::swap(g_ender, ender);
    return ender;
}

void EndProgramNow() {
    if (g_ender) {
        // An installed ender may return, and then so does this call.
        g_ender();
        return;
    }
    std::exit(1);
}

}  // namespace qb::admin
