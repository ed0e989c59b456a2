/*
 * Checks a user name and password against an account set or the manager database and hands back
 * the verified row, which reaches the session only when the caller passes it to ApplyVerifiedUser.
 * For a chosen file, LogonAttempts::verify runs any pending recovery, opens the file with at most
 * one repair, confirms its kind, brings SysUsers up to date and then compares the password. Both
 * verify routes share one attempt counter, and refuse turns its value into an ordinary or a final
 * refusal. A successful set logon also moves the last-user mark in the manager database, which
 * LastLogon reads back.
 */
#include "admin/logon.h"

#include "admin/account_set.h"
#include "admin/account_set_version.h"
#include "admin/create_account_set.h"
#include "admin/manager_db.h"
#include "admin/password.h"
#include "admin/rights.h"
#include "admin/set_replacement.h"
#include "admin/sample_set.h"
#include "admin/shell_hooks.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/path_helpers.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/column_values.h"
#include "db/db_utils.h"
#include "platform/current_error.h"
#include "platform/profile/app_paths.h"
#include "platform/profile/settings_store.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <QFileInfo>
#include <QStringList>

namespace qb::admin {

namespace {

const QString kUsers = QStringLiteral("SysUsers");
const QString kRegistryKey = QStringLiteral("SOFTWARE\\Corvane");

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Returns an owning connection, or null with *outcome set to Stopped and the user already asked or
// told. The loop allows one repair: the first failure asks and repairs, and a second failure after
// that repair gives up.
std::unique_ptr<Db> openCheckConnection(const QString& path, LogonOutcome* outcome) {
    for (int tries = 0;; ++tries) {
        auto opened = Db::open(path);
        // SQLite reads a file lazily, so opening can succeed on a damaged one; counting the schema
        // rows forces a real read and shows the damage here.
        if (opened && (*opened)->scalar(QStringLiteral("SELECT count(*) FROM sqlite_schema")))
            return std::move(*opened);
        if (tries > 0) {
            common::ShowInfo(u8("修复账套失败，无法打开指定的账套文件。"));
            *outcome = LogonOutcome::Stopped;
            return nullptr;
        }
        if (!common::AskYesNo(RepairQuestion(path), 1)) {
            *outcome = LogonOutcome::Stopped;
            return nullptr;
        }
        if (!RepairAccountSet(path)) {
            common::ShowInfo(u8("修复账套失败，无法打开指定的账套文件。"));
            *outcome = LogonOutcome::Stopped;
            return nullptr;
        }
    }
}

}  // namespace

// Any failure on the way (no register, not openable, no row, a missing value) counts as not
// stopped, so a logon does not depend on the register being there. The path is matched as stored
// text.
bool AccountSetStoppedInRegister(const QString& path) {
    QString registerPath;
    if (!GetManagerDbLocation(registerPath))
        return false;
    auto reg = Db::open(registerPath, Db::Options{Db::Mode::ReadOnly});
    if (!reg)
        return false;
    // The register may list one path several times; the row with the latest creation date decides.
    auto deleted = (*reg)->scalar(QStringLiteral("SELECT FDeleted FROM SysAisMngr WHERE FFullPath = ? "
                                                 "ORDER BY FCreateDate DESC LIMIT 1"),
                                  {path});
    return deleted && !deleted->isMissing() && deleted->toBool();
}

// Each column is added only when absent, so repeated logons leave a complete table as it is. A
// failed ALTER does not change the result.
bool PrepareSetUsersTable(Db& db) {
    if (!db.tableExists(kUsers))
        return EnsureSysUsersTable(db);
    const auto add = [&](const char* column, const char* type) {
        if (!db.columnExists(kUsers, QString::fromLatin1(column)))
            (void)db.exec(QStringLiteral("ALTER TABLE SysUsers ADD COLUMN %1 %2")
                              .arg(QLatin1String(column), QLatin1String(type)));
    };
    add("FLastDb", "TEXT(80)");
    add("FShowToolbar", "YESNO");
    add("FShowStatusBar", "YESNO");
    add("FErrLog", "YESNO");
    add("FCashFlow", "SMALLINT");
    add("FLastUser", "YESNO");
    db::WidenTextColumn(db, kUsers, QStringLiteral("FUser"), 16);
    ClearCurrentError();  // a locked table is tried again at the next logon
    return true;
}

// Only fetches the row; comparing the password is left to the caller. *out is written only when a
// row was found, and its name is the stored one rather than the typed one.
bool ReadVerifiedUser(Db& db, const QString& userName, VerifiedUser* out) {
    auto q = db.prepare(QStringLiteral("SELECT FUser, FbinPID, FbinPWD, FRole, FUserGroupID, FUID "
                                       "FROM SysUsers WHERE FUser = ?"));
    if (!q)
        return false;
    q->bind(1, userName);
    if (!q->next().valueOr(false))
        return false;
    out->name = q->getText(0);
    out->pid = q->getBlob(1);
    out->pwd = StoredBytes(q->value(2));
    // Reads from column 3 onward, so the order of the targets must follow FRole, FUserGroupID,
    // FUID in the SELECT.
    ReadColumns(*q, 3, out->role, out->groupId, out->uid);
    return true;
}

// Expects m_attempts to be raised already for this try: at 1 and 2 the answer is Refused, at 3 it
// is Final. Only the final refusal sets FErrLog, and only for a user who exists in the set; verify
// shows the warning at his next accepted logon.
LogonOutcome LogonAttempts::refuse(Db* db, bool userFound, const QString& userName) {
    if (m_attempts > 2) {
        common::ShowInfo(u8(LogonText::FinalRefusal));
        if (db && userFound)
            (void)db->exec(QStringLiteral("UPDATE SysUsers SET FErrLog = 1 WHERE FUser = ?"), {userName});
        common::Ui().beep();
        return LogonOutcome::Final;
    }
    common::ShowInfo(u8(LogonText::Refused));
    return LogonOutcome::Refused;
}

LogonOutcome LogonAttempts::verify(const QString& pathIn, const QString& userIn, const QString& password) {
    const QString path = pathIn.trimmed();
    const QString userName = userIn.trimmed();
    // Owns the connection for a chosen path until the function returns; db merely points to it or
    // to the already open set.
    std::unique_ptr<Db> own;
    Db* db = nullptr;
    if (!path.isEmpty()) {
        // A creation cut off before its last step is finished first.
        for (const QString& message : RecoverInterruptedCreations(QFileInfo(path).absolutePath()))
            common::ShowInfo(message);
        if (!common::FileExists(path)) {
            common::ShowInfo(u8(LogonText::FileMissing));
            return LogonOutcome::FileMissing;
        }
        // Has to come before the check connection, which should see the file as the recovery left
        // it.
        if (const QString recovered = RecoverInterruptedReplacement(path); !recovered.isEmpty())
            common::ShowInfo(recovered);
        LogonOutcome outcome = LogonOutcome::Stopped;
        own = openCheckConnection(path, &outcome);
        if (!own)
            return outcome;
        // Nothing is written into a file that is no account set of ours (an
        // empty file, another program's database): its kind and version
        // are read first, on a read-only connection.
        if (const int kind = CheckAccountSetKindReadOnly(path); kind != VersionCheck::Ok) {
            ShowVersionRefusal(kind, path);
            return LogonOutcome::Stopped;
        }
        db = own.get();
    } else {
        // A blank path means the open account set; with no set open or no user name there is
        // nothing to check, so it beeps without counting an attempt.
        if (userName.isEmpty() || !db::CurrentDb()) {
            common::Ui().beep();
            return LogonOutcome::Stopped;
        }
        db = db::CurrentDb();
    }

    PrepareSetUsersTable(*db);
    // The table itself is the test here, since the result of the preparation above is not used.
    if (!db->tableExists(kUsers)) {
        common::ShowInfo(u8(LogonText::UsersTableFailed));
        return LogonOutcome::Stopped;
    }

    // Counting starts here, so a missing file, a declined repair or a foreign file does not use up
    // one of the three tries.
    ++m_attempts;
    VerifiedUser row;
    const bool found = ReadVerifiedUser(*db, userName, &row);
    // An unknown name and a wrong password lead to the same message; found is passed on only so
    // that refuse knows whether there is a row to mark.
    if (!found || !VerifyPassword(row.pwd, password))
        return refuse(db, found, userName);

    // Comes after the password check, so only a verified user is told that the set is stopped.
    // Returning here leaves m_user and the last-user mark unchanged, though the attempt has been
    // counted.
    if (!path.isEmpty() && AccountSetStoppedInRegister(path)) {
        common::ShowInfo(u8("您选定的账套：\r'") + path + u8("'\r已停止使用，请与系统管理员联系。"));
        return LogonOutcome::SetStopped;
    }

    m_user = row;
    MarkLastUser(row, password);
    auto errLog = db->scalar(QStringLiteral("SELECT FErrLog FROM SysUsers WHERE FUser = ?"), {row.name});
    if (errLog && !errLog->isMissing() && errLog->toBool()) {
        (void)db->exec(QStringLiteral("UPDATE SysUsers SET FErrLog = 0 WHERE FUser = ?"), {row.name});
        // The mark is reset before the message, so the warning normally appears once. The advice
        // to tell the administrator is dropped when the user has the administrator role himself.
        common::ShowInfo(row.name + u8("：\r  在您最近使用本系统后，某非法用户曾试图以您的名义\r进入本系统！请提高警惕") +
                         ((row.role & kAdministratorRole) ? QString() : u8("并及时向系统管理员反映")) + u8("！"));
    }
    ClearCurrentError();
    return LogonOutcome::Accepted;
}

LogonOutcome LogonAttempts::verifyForNewSet(const QString&, const QString& userIn, const QString& password) {
    return verifyManagerAdministrator(userIn, password);
}

// The number is appended to the whole base name, not counted up: with Sample1.ais given, the first
// candidate is Sample11.ais, then Sample12.ais. A name without an extension gets AIS. The file is
// not created, so the name is free only at the time of the check.
QString FreeAccountSetPath(const QString& existing) {
    const QFileInfo info(existing.trimmed());
    const QString folder = info.absolutePath() + QLatin1Char('/');
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("AIS") : info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate = folder + info.completeBaseName() + QString::number(n) + QLatin1Char('.') + suffix;
        if (!common::FileExists(candidate))
            return candidate;
    }
}

// Uses the same counter as verify: two refusals there followed by one here end in Final. An
// unavailable manager database or a missing administrator role is refused like a wrong password,
// and no FErrLog mark is written.
LogonOutcome LogonAttempts::verifyManagerAdministrator(const QString& userIn, const QString& password) {
    Db* manager = ManagerDb();
    ++m_attempts;
    VerifiedUser row;
    const bool found = manager && ReadVerifiedUser(*manager, userIn.trimmed(), &row);
    if (!found || !(row.role & kAdministratorRole) || !VerifyPassword(row.pwd, password))
        return refuse(nullptr, false, QString());
    m_user = row;
    return LogonOutcome::Accepted;
}

void MarkLastUser(const VerifiedUser& user, const QString& password) {
    Db* manager = ManagerDb();
    if (!manager)
        return;
    db::KeepCurrentError keep;
    // A user the manager database lacks arrives with a digest of the
    // password he has just been verified with, never without one: an empty
    // digest would let anybody in under his name at the logon's New.
    QByteArray digest;
    auto there = manager->scalar(QStringLiteral("SELECT count(*) FROM SysUsers WHERE FUser = ?"), {user.name});
    const bool known = there && there->toInt() > 0;
    // A known user keeps the role and digest of his manager row, even where the account set holds
    // different ones. For a new user the digest is made before the transaction, so a failure
    // leaves the previous mark in place.
    if (!known) {
        digest = HashPassword(password);
        if (digest.isEmpty())
            return;
    }
    // Clearing the old mark and setting the new one belong together, because LastLogon takes the
    // first marked row it finds.
    WriteTransaction tx(*manager);
    (void)manager->exec(QStringLiteral("UPDATE SysUsers SET FLastUser = 0"));
    if (known)
        (void)manager->exec(QStringLiteral("UPDATE SysUsers SET FLastUser = 1 WHERE FUser = ?"), {user.name});
    else
        (void)manager->exec(QStringLiteral("INSERT INTO SysUsers (FUserGroupID, FUser, FUID, FbinPID, FbinPWD, FRole, "
                                           "FLastUser, FShowToolbar, FShowStatusBar, FErrLog) "
                                           "VALUES (?, ?, ?, ?, ?, ?, 1, 1, 1, 0)"),
                            {user.groupId, user.name, user.uid, user.pid, digest, user.role});
    (void)tx.commit();
}

// The group and user ids stay behind in VerifiedUser; only these four values go into the session.
void ApplyVerifiedUser(const VerifiedUser& user) {
    common::AppSession& s = common::CurrentSession;
    s.userName = user.name;
    s.FbinPID = user.pid;
    s.FbinPWD = user.pwd;
    s.FRole = user.role;
}

QString GetAisPath() {
    return ReadRegistryValue(kRegistryKey, QStringLiteral("AisPath"));
}

QString GetUserName() {
    return ReadRegistryValue(kRegistryKey, QStringLiteral("UserName"));
}

void SaveLogonChoice(const QString& aisPath, const QString& userName) {
    WriteRegistryValue(kRegistryKey, QStringLiteral("AisPath"), aisPath);
    WriteRegistryValue(kRegistryKey, QStringLiteral("UserName"), userName);
}

// An unavailable manager database gives an empty list, and a read error ends the list with the
// names fetched so far.
QStringList ManagerUserNames() {
    QStringList names;
    Db* manager = ManagerDb();
    if (!manager)
        return names;
    db::KeepCurrentError keep;
    auto q = manager->prepare(QStringLiteral("SELECT FUser FROM SysUsers ORDER BY FUser LIMIT 51"));
    if (!q)
        return names;
    while (q->next().valueOr(false))
        names << q->getText(0);
    return names;
}

// Both outputs stay untouched when the result is false.
bool LastLogon(QString* userName, QString* aisPath) {
    Db* manager = ManagerDb();
    if (!manager)
        return false;
    db::KeepCurrentError keep;
    auto q = manager->prepare(QStringLiteral("SELECT FUser, FLastDb FROM SysUsers WHERE FLastUser = 1"));
    if (!q || !q->next().valueOr(false))
        return false;
    *userName = q->getText(0);
    // A stored path is returned without checking that the file still exists; verify reports a
    // missing one. Only the sample set is tested, and without it the path is empty.
    const QString last = q->getText(1);
    // No set used yet: the sample, when the first start made one.
    *aisPath = !common::IsBlank(last)                          ? last
               : QFileInfo::exists(SampleAccountSetPath()) ? SampleAccountSetPath()
                                                           : QString();
    return true;
}

}  // namespace qb::admin
