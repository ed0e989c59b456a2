#pragma once
// The frame's own commands: the account-set commands of the File menu, the
// help menu, the calculator, and the navigator commands the shell wires for
// the subsystems already built (base-data lists, operation log).

#include <QString>

class QWidget;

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

// Registers the navigator commands whose subsystems are built.
void RegisterShellCommands();

// Function id and right of the operation-log viewer.
inline constexpr char kShowLogFunctionId[] = "A009";
inline constexpr int kShowLogObjectType = 90;
inline constexpr int kShowLogObject = 0;
inline constexpr int kShowLogMask = 256;
void ShowOperationLog();

// Help menu commands.
void ShowHelpContents();
void ShowReadMe();
void ShowAgreementText();
void OpenHomePage();
void MailSupport();
void ShowAboutBox();
// The tip of the day, not modal.
void ShowDiary();
inline constexpr char kHomePage[] = "https://quillbook.example.org/";
inline constexpr char kSupportMail[] = "support@quillbook.example.org";

}  // namespace qb::app
