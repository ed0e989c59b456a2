#pragma once
// The rules of the logon dialog: a user and a password checked against the
// SysUsers table of the chosen account set (not the manager database),
// three refusals per showing, and the manager database's upkeep after a
// logon.  The dialog (dlgLogon) reads its boxes, calls these and shows the
// outcome; nothing here touches a widget.
//
// Nothing here changes CurrentSession: the verified user is handed back and
// the caller applies it once the whole logon (or change of operator) has
// succeeded.  The typed password is used for the check only and not kept.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace qb {
class Db;
}

namespace qb::admin {

namespace LogonText {
inline constexpr char FileMissing[] = "指定的账套文件不存在。";
inline constexpr char UsersTableFailed[] = "无法更新指定账套的权限系统。";
inline constexpr char Refused[] = "系统无法让您登录！请确定您的密码无误，且使用了\r正确的大小写。";
inline constexpr char FinalRefusal[] = "对不起！系统拒绝让您继续登录，且将立即自动关闭。";
}  // namespace LogonText

// A name for a new account set beside an existing one: the same folder and
// extension, the name followed by the first number no file has yet
// (".../Sample.ais" -> ".../Sample1.ais").
QString FreeAccountSetPath(const QString& existing);
// Whether the register marks the set of that path as no longer in use
// (its latest row, FDeleted); false without a valid register.
bool AccountSetStoppedInRegister(const QString& path);

// A user as the verified SysUsers row holds it.
struct VerifiedUser {
    QString name;
    QByteArray pid;   // FbinPID
    QByteArray pwd;   // FbinPWD: the stored digest
    int role = 0;     // FRole
    int groupId = 0;  // FUserGroupID
    int uid = 0;      // FUID
};

enum class LogonOutcome {
    Accepted,     // verified; see LogonAttempts::user()
    Stopped,      // told (or beeped); the boxes stay
    FileMissing,  // the account-set box is to be emptied
    SetStopped,   // the set is stopped in the register; empty the set box
    Refused,      // wrong user or password; empty the password box
    Final,        // the third refusal: the program ends now
};

// One showing of the dialog: counts the attempts.
class LogonAttempts {
public:
    // Checks the user and password against the set at `path`, or against
    // the open account set when `path` is blank.
    LogonOutcome verify(const QString& path, const QString& userName, const QString& password);
    // The New button: only an administrator of the manager database whose
    // password checks may ask for a new account set (counts as an attempt).
    // The path is not checked: a box naming an existing set makes the
    // new-set dialog propose a free name beside it (the dialog's caller).
    LogonOutcome verifyForNewSet(const QString& path, const QString& userName, const QString& password);
    // An administrator of the manager database whose password checks (the
    // File menu's new set asks for one); counts as an attempt.
    LogonOutcome verifyManagerAdministrator(const QString& userName, const QString& password);

    int attempts() const { return m_attempts; }
    const VerifiedUser& user() const { return m_user; }

private:
    LogonOutcome refuse(qb::Db* db, bool userFound, const QString& userName);
    int m_attempts = 0;
    VerifiedUser m_user;
};

// Makes sure the set's SysUsers has the columns the logon writes; creates
// the table from the manager database's "Manager" when it is missing.
bool PrepareSetUsersTable(qb::Db& db);

// The user's row of SysUsers in `db`.
bool ReadVerifiedUser(qb::Db& db, const QString& userName, VerifiedUser* out);

// The last-user mark of the manager database after a logon; a user the
// manager database lacks gets a row with the identity and role of the
// verified row (never a copy of another user's row) and a digest of the
// password he was verified with.
void MarkLastUser(const VerifiedUser& user, const QString& password);

// The user's password of an account set being opened whose digest the
// session cannot vouch for (the logon's own box, asked once); nullopt when
// the user cancels.  Tests install their own asker; nullptr puts the dialog
// back.
using SetPasswordAsker = std::function<std::optional<QString>(const QString& path, const QString& userName)>;
SetPasswordAsker InstallSetPasswordAsker(SetPasswordAsker asker);
std::optional<QString> AskPasswordOfSet(const QString& path, const QString& userName);

// Asks for an administrator of the manager database and his password (the
// logon's own box); true when one was verified.
bool AskManagerAdministrator();

// Puts the verified user into CurrentSession.
void ApplyVerifiedUser(const VerifiedUser& user);

// The registry values the dialog proposes: "AisPath" and "UserName".
QString GetAisPath();
QString GetUserName();
void SaveLogonChoice(const QString& aisPath, const QString& userName);

// Up to 51 user names of the manager database, in key order.
QStringList ManagerUserNames();
// The last user of the manager database and the set he used (FLastDb, or
// the sample set in the data folder when blank); false when none is marked.
bool LastLogon(QString* userName, QString* aisPath);

}  // namespace qb::admin
