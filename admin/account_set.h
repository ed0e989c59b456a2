#pragma once
// The current account set: at most one file open at a time, as the shared
// connection db::CurrentDb(), with the print-settings database beside the
// program.  OpenAccountSet makes a file the current set after every check
// it must pass; callers show the navigator when it returns true.

#include <QString>

namespace qb {
class Db;
}

namespace qb::admin {

// The texts of the opening, for callers and tests.
namespace OpenText {
inline constexpr char RepairQuestionTail[] =
    "'有可能不是一个账套文件，或者是一个已遭到破坏的账套文件。如果是后一种情况，您需要对账套文件进行修复后才能使用。";
inline constexpr char RepairQuestionAsk[] = "是否对账套文件进行修复？";
inline constexpr char RepairFailed[] = "修复账套失败，无法打开指定的账套文件。";
inline constexpr char WrongPassword[] = "当前准备用来打开账套的密码错误或没有通过指定账套的身份检测。";
inline constexpr char NewerWriterQuestion[] =
    "您正在打开的账套已经被更高版本升级过，如果继续用低版本打开可能会导致不可预计的错误。您需要继续打开本账套吗？";
inline constexpr char DirtyQuestion[] =
    "该账套由于年结时未采用事务机制年结失败，最好不要再用该账套，建议您使用备份账套代替该账套！ 您现在一定要打开该账套吗？";
}  // namespace OpenText

// The repair question for a file that does not open as a database.
QString RepairQuestion(const QString& path);

// Tells the user why the file at `path` is refused, by the result of
// CheckAccountSetVersion (not Ok).
void ShowVersionRefusal(int check, const QString& path);

// Opens the file as the current account set (see account_set.cpp for the
// order of the checks).  closeWindows: every window but the frame is closed
// first (the start road, the File menu, the new-set wizard, the restore);
// the data-exchange wizards pass false and keep theirs.
bool OpenAccountSet(const QString& path, bool closeWindows);

// Makes the file the current set: CurrentDb and the print-settings
// database.  Nothing is shown; a failure is returned as the current error.
bool AttachAccountSet(const QString& path);
// Closes the current set and the print-settings database; harmless when
// nothing is open.
void DetachAccountSet();
bool IsAccountSetOpen();
// The full path of the current set; empty when none is open.
QString CurrentAccountSetPath();
// The print-settings database PrnCnfg.prn, open while a set is attached.
qb::Db* PrintConfigDb();

// Creates SysUsers in a file that lacks it, with the manager database's row
// of the user "Manager".  False (and a beep) when the manager database is
// not open or the table cannot be made.
bool EnsureSysUsersTable(qb::Db& db);

// False only when the user refuses to open a file that a newer release has
// written (LastAppWriterID above this release's stamp).
bool ConfirmOpenAfterNewerWriter(qb::Db& db);

// Closing the current set (the navigator's unload): logs "O001" state 1,
// gives back the key lock when this workstation holds it, detaches, and
// stores the last set and the bar flags in the user's rows of the set and
// the manager database.
void CloseCurrentAccountSet(bool toolbarVisible, bool statusBarVisible);

}  // namespace qb::admin
