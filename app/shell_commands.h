#pragma once
// The frame's own commands: the account-set commands of the File menu, the
// help menu and the calculator.

#include "platform/qt_fwd.h"

#include <QString>

namespace qb {
class CommandBar;
}

namespace qb::app {

class MainFrame;

void AddAccountSetTools(CommandBar& bar, const QString& band);
// The set-bound commands are enabled only while a set is open.
void UpdateAccountSetTools(CommandBar& bar, bool setOpen);
// The register tools, for administrators only (the change of operator sets it).
void SetRegisterToolsEnabled(CommandBar& bar, bool enabled);
void AddHelpTools(CommandBar& bar, const QString& band);
// Runs a frame command by tool name; false when it is not one.
bool RunShellCommand(MainFrame& frame, const QString& name);

// Help menu commands.
void ShowHelpContents();
void ShowReadMe();
void ShowAgreementText();
void OpenHomePage();
void MailSupport();
void ShowAboutBox();
// The tip of the day, not modal.
void ShowDiary();
// The support addresses of the help menu: the program's INI file
// (VxwinStd.ini), section "Support", keys "HomePage" and "Mail"; an item
// whose address is not set is not shown.
QString HomePageAddress();
QString SupportMailAddress();
// Shows the help items that lead somewhere: the support items with an
// address set, the read-me and the licence when their files exist.
void UpdateHelpTools(CommandBar& bar, const QString& band);

}  // namespace qb::app
