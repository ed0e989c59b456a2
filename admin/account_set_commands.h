#pragma once
// Commands of the frame around the register: opening another account set,
// asking for account-set files.

#include <QString>

namespace qb::admin {

// The File-menu command that opens another account set.
void ChooseAndOpenAccountSet();
// An existing account-set file; false when cancelled or the register
// location is not valid.
bool AskAccountSetFile(QString& path, const QString& title);
// A new account-set file name (asked again while the name exists); empty
// when cancelled.  The dialog opens on `proposal` when one is given.
QString AskNewAccountSetFileName(const QString& proposal = QString());

// The File menu's and the toolbar's new account set: an administrator of the
// manager database must first be verified (as the logon's New requires),
// then the wizard runs for a file still to be chosen.
void OpenNewAccountSetWizard();

// The separate upgrade program "Upgrate.exe" of the program folder, started
// in its folder without waiting for it.  Where it is not installed (or will
// not start) the user is told so.  True when it was started.
inline constexpr char kUpgradeProgramName[] = "Upgrate.exe";
bool RunUpgradeProgram();

}  // namespace qb::admin
