// Opening an account set.  The order of the checks matters and is kept:
//   1  the register location must be valid (no message otherwise);
//   2  the file opens (a damaged file leads to the repair question);
//   3  a 1024 data format is raised to 1280;
//   4  kind and version (a newer format is logged "A002" state 4);
//   5  SysUsers exists and has FCashFlow;
//   6  the user is in the set's SysUsers (identities repaired first);
//   7  the password: the digest held since the logon, or else the user's
//      password of this set, asked once;
//   8-9 the rights row (its absence only informs);
//   10 the other windows close;
//   11-13 the upgrade is decided, a newer writer and the upgrade are asked;
//   14 the previous set is detached, and only now CurrentSession takes the
//      new set's user, so a refusal leaves the old set as it was;
//   15 the upgrade runs;
//   16 "A002" state 1 in the file, before the attach;
//   17 attach; 18 a failed year-end close is asked about;
//   19-21 the fields of CurrentSession, schema repair after an upgrade,
//         the drift flag; 22 "A002" state 3; 23-24 globals and SpecFun.INI.
// Checks 1 to 16 work on a private probe connection.
#include "admin/account_set.h"

#include "admin/account_set_version.h"
#include "admin/admin_globals.h"
#include "admin/create_account_set.h"
#include "admin/key_lock.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "admin/password.h"
#include "admin/set_replacement.h"
#include "admin/shell_hooks.h"
#include "admin/user_identity.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/print_settings.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/ini_settings.h"
#include "db/lookups.h"
#include "db/oplog.h"
#include "db/schema/schema.h"
#include "db/upgrade/asset_orphans.h"
#include "db/upgrade/auto_upgrade.h"
#include "db/upgrade/schema_repair.h"
#include "platform/current_error.h"
#include "platform/file_use_lock.h"
#include "platform/profile/app_paths.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"

#include <QDate>
#include <QFileInfo>
#include <memory>

namespace qb::admin {

namespace {

std::unique_ptr<Db> g_current;
std::unique_ptr<Db> g_printConfig;
// Held while the set is attached: no compact, repair or restore replaces
// the file under an open set (platform/file_use_lock.h).
std::unique_ptr<FileUseLock> g_useLock;

const QString kUsers = QStringLiteral("SysUsers");

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// The wait cursor from the probe's opening to the end, released for the
// repair question and on every way out.
class WaitScope {
public:
    WaitScope() { on(); }
    ~WaitScope() { off(); }
    void on() {
        if (!m_on) common::BeginWait();
        m_on = true;
    }
    void off() {
        if (m_on) common::EndWait();
        m_on = false;
    }

private:
    bool m_on = false;
};

// A file that the engine cannot read as a database.
bool isDamaged(const Error& e) {
    return e.code == DbErrc::CannotOpen;
}

// Opens the file; a damaged file leads to the repair question, and after a
// repair to a second try.  nullptr when it stays closed (reported).
// The repair replaces the file and so needs the use lock for itself: the
// opening gives its shared lock back for the repair and takes it again.
bool repairReleasingLock(const QString& path, std::unique_ptr<FileUseLock>& lock) {
    lock.reset();
    const bool repaired = RepairAccountSet(path);
    auto again = FileUseLock::acquire(path, FileUseLock::Mode::Shared);
    if (!again)
        return false;
    lock = std::move(*again);
    return repaired;
}

std::unique_ptr<Db> openOrRepair(const QString& path, WaitScope& wait, std::unique_ptr<FileUseLock>& lock) {
    while (true) {
        auto opened = Db::open(path);
        if (opened) {
            // The first read tells a file that is no database.
            if ((*opened)->scalar(QStringLiteral("SELECT count(*) FROM sqlite_schema")))
                return std::move(*opened);
            opened = CurrentError();
        }
        if (!isDamaged(opened.error())) {
            common::ReportFileError(path);
            return nullptr;
        }
        wait.off();
        if (!common::AskYesNo(RepairQuestion(path), 1))
            return nullptr;
        if (!repairReleasingLock(path, lock)) {
            common::ShowInfo(u8(OpenText::RepairFailed));
            return nullptr;
        }
        wait.on();
    }
}

bool columnTrue(Query& q, const char* column) {
    const int col = q.columnIndex(QString::fromLatin1(column));
    return col >= 0 && !q.isNull(col) && q.value(col).toBool();
}

void raiseOldFormat(Db& probe) {
    if (!probe.columnExists(QStringLiteral("GLPref"), QStringLiteral("FDbVersion")))
        return;
    (void)probe.exec(QStringLiteral("UPDATE GLPref SET FDbVersion = 1280 WHERE FDbVersion = 1024"));
}

bool refuseByVersion(Db& probe, const QString& path) {
    const std::int16_t check = CheckAccountSetVersion(probe);
    if (check == VersionCheck::Ok)
        return false;
    ShowVersionRefusal(check, path);
    if (check == VersionCheck::Newer)
        db::WriteLog(probe, QStringLiteral("A002"), db::LogState::Failed);
    return true;
}

struct UserRow {
    QString name;
    QByteArray pid;
    QByteArray pwd;
    int role = 0;
};

std::optional<UserRow> findUser(Db& db, const QString& name) {
    auto q = db.prepare(QStringLiteral("SELECT FUser, FbinPID, FbinPWD, FRole FROM SysUsers WHERE FUser = ?"));
    if (!q)
        return std::nullopt;
    q->bind(1, name);
    if (!q->next().valueOr(false))
        return std::nullopt;
    UserRow row;
    row.name = q->getText(0);
    row.pid = q->getBlob(1);
    row.pwd = StoredBytes(q->value(2));
    row.role = int(q->getInt(3));
    return row;
}

// Reads the user's GLRight row: the user number and the account-rights
// switch.  False when there is no row (or no readable table).  A set not yet
// upgraded keys the row by the user's name.
bool readRightsRow(Db& db, const UserRow& user, std::int32_t* number, bool* acctRights) {
    const bool byIdentity = db.columnExists(QStringLiteral("GLRight"), QStringLiteral("FbinUser"));
    auto q = db.prepare(byIdentity ? QStringLiteral("SELECT * FROM GLRight WHERE FbinUser = ?")
                                   : QStringLiteral("SELECT * FROM GLRight WHERE FUser = ?"));
    if (!q)
        return false;
    if (byIdentity)
        q->bind(1, user.pid);
    else
        q->bind(1, user.name);
    if (!q->next().valueOr(false))
        return false;
    const int id = q->columnIndex(QStringLiteral("FID"));
    *number = id >= 0 && !q->isNull(id) ? std::int32_t(q->getInt(id)) : 0;
    *acctRights = columnTrue(*q, "FChkAcctRht");
    return true;
}

// The password of the set being opened.  The digest held since the logon
// is this row's own when the set is the one logged on to (or a copy of it);
// a session without one must find the empty password here.  Otherwise the
// digests are salted apart and say nothing: the user is asked once for his
// password of this set, and it must verify.
bool passwordAccepted(const QString& path, const UserRow& user, const QByteArray& sessionDigest) {
    if (!sessionDigest.isEmpty() && user.pwd == sessionDigest)
        return true;
    if (sessionDigest.isEmpty() && VerifyPassword(user.pwd, QString()))
        return true;
    const std::optional<QString> typed = AskPasswordOfSet(path, user.name);
    return typed && VerifyPassword(user.pwd, *typed);
}

void fillSessionFromPrefs() {
    common::AppSession& s = common::CurrentSession;
    s.codeLevels = int(db::GetPref(12).toInt());
    s.codeLengths.fill(0);
    for (int k = 1; k <= s.codeLevels && k <= 6; ++k)
        s.codeLengths[std::size_t(k - 1)] = int(db::GetPref(12 + k).toInt());
    s.baseCurrency = db::GetPref(19).toText();
    s.depreciationOn = -1;
    s.regimeMode = 0;
    s.FIsTypeGH = 0;
}

bool readDriftRegime(Db& db) {
    if (db.columnExists(QStringLiteral("GLPref"), QStringLiteral("FIsDriftVer"))) {
        auto v = db.scalar(QStringLiteral("SELECT FIsDriftVer FROM GLPref"));
        return v && !v->isMissing() && v->toBool();
    }
    auto v = db.scalar(QStringLiteral("SELECT FProgramVersion FROM GLPref"));
    return v && !v->isMissing() && v->toInt() == 22;
}

void copySpecFunSettings() {
    if (!db::HasSpecFunIni())
        return;
    for (const db::SpecFunSetting& s : db::SpecFunSettings) {
        const QString text = db::ReadSpecFunIni(QString::fromLatin1(s.section), QString::fromLatin1(s.key),
                                                QStringLiteral("1"));
        if (s.prefIndex >= 0)
            db::SetPref(s.prefIndex, Value(text));
        else
            db::SetOption(QString::fromLatin1(s.option), Value(text));
    }
}

// Attach, with the failure handling of the opening: a damaged file leads to
// the repair question, any other failure to a file error.
bool attachOrReport(const QString& path, std::unique_ptr<FileUseLock>& lock) {
    WaitScope wait;
    while (!AttachAccountSet(path)) {
        const Error e = CurrentError();
        if (!isDamaged(e)) {
            common::ReportFileError(path);
            return false;
        }
        wait.off();
        if (!common::AskYesNo(RepairQuestion(path), 1))
            return false;
        if (!repairReleasingLock(path, lock)) {
            common::ShowInfo(u8(OpenText::RepairFailed));
            return false;
        }
        wait.on();
    }
    return true;
}

}  // namespace

void ShowVersionRefusal(int check, const QString& path) {
    const QString title = ProductTitle();
    switch (check) {
    case VersionCheck::Newer:
        common::ShowInfo(u8("账套文件“") + path + u8("”是") + AccountSetVersionText(path) +
                         u8("的账套文件。请使用较新版本的") + title + u8("。"));
        return;
    case VersionCheck::OtherKind: {
        QString copy = path;
        const int v = DetectAccountSetVersion(copy);
        const QString kind = AccountSetKindName(path);
        const QString text = AccountSetVersionText(path);
        static const QStringList known = {"Plume", "Harrow", "Larch", "Gorse"};
        if (!known.contains(kind))
            common::ShowInfo(u8("账套文件“") + path + u8("”是") + text + u8("的账套，不能用") + title + u8("打开!"));
        else if (v < 1281)
            common::ShowInfo(u8("账套文件“") + path + u8("”是") + text + u8("的账套文件，请进行账套升级!"));
        else
            common::ShowInfo(u8("账套文件“") + path + u8("”是") + text + u8("的账套，请更新您的版本!"));
        return;
    }
    case VersionCheck::Busy:
        common::ShowInfo(u8("文件'") + path + u8("'正在被使用。"));
        return;
    default:
        common::ShowInfo(u8("“") + path + u8("”不是一个") + title + u8("账套文件，或者账套文件存在错误。"));
    }
}

QString RepairQuestion(const QString& path) {
    return QStringLiteral("'") + path + u8(OpenText::RepairQuestionTail) + QStringLiteral("\r\n\r\n") +
           u8(OpenText::RepairQuestionAsk);
}

bool OpenAccountSet(const QString& path, bool closeWindows) {
    QString registerPath;
    if (!GetManagerDbLocation(registerPath))
        return false;
    // A creation, compact or repair that died leaves its working files; the
    // set is put right before anything reads it.
    for (const QString& message : RecoverInterruptedCreations(QFileInfo(path).absolutePath(), registerPath))
        common::ShowInfo(message);
    if (const QString recovered = RecoverInterruptedReplacement(path); !recovered.isEmpty())
        common::ShowInfo(recovered);
    WaitScope wait;
    // The checks, the upgrade and the attach see one file: nothing may
    // replace it meanwhile.
    auto useLock = FileUseLock::acquire(path, FileUseLock::Mode::Shared);
    if (!useLock) {
        common::ReportFileError(path);
        return false;
    }
    std::unique_ptr<Db> probe = openOrRepair(path, wait, *useLock);
    if (!probe)
        return false;

    raiseOldFormat(*probe);
    if (refuseByVersion(*probe, path))
        return false;

    // From here to the attach a failing side action is skipped.
    if (!probe->tableExists(kUsers))
        EnsureSysUsersTable(*probe);
    else if (!probe->columnExists(kUsers, QStringLiteral("FCashFlow")))
        (void)probe->exec(QStringLiteral("ALTER TABLE SysUsers ADD COLUMN FCashFlow SMALLINT"));
    ClearCurrentError();

    // Identities first, so the user row read below carries his.
    RekeyRightsByIdentity(*probe);

    common::AppSession& session = common::CurrentSession;
    const std::optional<UserRow> user = findUser(*probe, session.userName);
    if (!user) {
        common::ShowInfo(u8("您当前的用户账号没有被账套文件 '") + path + u8("'所认可。"));
        return false;
    }
    wait.off();
    const bool passwordOk = passwordAccepted(path, *user, session.FbinPWD);
    wait.on();
    if (!passwordOk) {
        common::ShowInfo(u8(OpenText::WrongPassword));
        return false;
    }

    // The session takes the new set's user only once the old set is
    // detached: until then a refusal leaves the old set working as before.
    std::int32_t number = 0;
    bool acctRights = false;
    if (!readRightsRow(*probe, *user, &number, &acctRights)) {
        if (probe->tableExists(QStringLiteral("GLIsDosUpgradeTo61"))) {
            common::ShowInfo(u8("警告：您是第一次打开Dos版升级过来的账套，必须首先进行用户授权或增加新的用户并授权（之后用该用户登录），否则，将不能再次打开本账套！"));
            (void)probe->exec(QStringLiteral("DROP TABLE GLIsDosUpgradeTo61"));
        } else {
            common::ShowMessageBox(u8("在账套：") + path +
                                       u8("中没有发现您的授权信息,请在打开账套后检查您的授权,或者与此账套的管理员联系。"),
                                   64, u8("信息提示"));
        }
        number = 0;
        acctRights = false;
    }
    const auto takeSession = [&] {
        session.userName = user->name;
        session.FbinPID = user->pid;
        session.FRole = user->role;
        session.FbinPWD = user->pwd;
        session.userNumber = number;
        AcctRightsOn = acctRights;
    };
    ClearCurrentError();

    if (closeWindows && !Shell().closeOtherWindows(false)) {
        wait.off();
        common::BeginWait();
        Shell().showNavigator();
        common::EndWait();
        return false;
    }

    // A refusal after the other windows are gone leaves the old set open as
    // it was, session and all, with its navigator shown again.
    const auto abandon = [&] {
        if (closeWindows && IsAccountSetOpen()) {
            common::BeginWait();
            Shell().showNavigator();
            common::EndWait();
        }
        return false;
    };

    std::int64_t stamp = 0;
    const bool needed = db::AccountSetNeedsUpgrade(*probe, &stamp);
    ClearCurrentError();
    wait.off();
    if (!ConfirmOpenAfterNewerWriter(*probe))
        return abandon();
    if (needed && stamp >= 19900101 && !common::AskYesNo(u8(db::kUpgradeQuestion), 1))
        return abandon();
    wait.on();

    DetachAccountSet();
    // The upgrade grants its rights to the user who runs it.
    takeSession();
    if (needed) {
        // The upgrade works on the file through its own connections.
        if (!db::RunAccountSetUpgrade(path, stamp)) {
            DetachAccountSet();
            return false;
        }
    }
    db::WriteLog(*probe, QStringLiteral("A002"), db::LogState::Started);
    probe.reset();

    if (!attachOrReport(path, *useLock))
        return false;

    if (db::GetOption(QStringLiteral("GL_DirtyAis")).toBool()) {
        wait.off();
        if (!common::AskYesNo(u8(OpenText::DirtyQuestion), 1)) {
            DetachAccountSet();
            return false;
        }
        wait.on();
    }

    Db& current = *g_current;
    // Rows the upgrade keyed by name, and the catalogue of an older set.
    RekeyRightsByIdentity(current);
    db::RepairRightsCatalogue(current);
    // The balance rows an earlier build left of assets it deleted, which the
    // stamp of this build's sets never lets the upgrade reach; a failure (a
    // lock) is tried again at the next opening.
    (void)db::RemoveOrphanAssetRows(current);
    ClearCurrentError();
    {
        const QDate start(int(db::GetPref(3).toInt()), int(db::GetPref(4).toInt()), 1);
        if (start.isValid() && current.tableExists(QStringLiteral("FACard")))
            (void)current.exec(QStringLiteral("UPDATE FACard SET FUseBeforeService = 1 WHERE FServiceDate < ?"),
                               {start});
        ClearCurrentError();
    }
    fillSessionFromPrefs();
    if (needed)
        db::RepairAccountSetSchema();
    DriftRegime = readDriftRegime(current);
    db::WriteLog(current, QStringLiteral("A002"), db::LogState::Succeeded);
    RegionalVoucherPrint = std::int16_t(db::GetOption(QStringLiteral("GL_VchPntUseShenZhenFmt")).toInt());
    VchNeedDecimal = db::VchNeedDecimalOf(current);
    copySpecFunSettings();
    ClearCurrentError();
    return true;
}

bool AttachAccountSet(const QString& path) {
    DetachAccountSet();
    auto lock = FileUseLock::acquire(path, FileUseLock::Mode::Shared);
    if (!lock)
        return false;
    auto opened = Db::open(path);
    if (!opened)
        return false;
    if (!(*opened)->scalar(QStringLiteral("SELECT count(*) FROM GLPref")))
        return false;
    // A damaged print-settings file does not keep the set from opening: the
    // print commands report it and print with the engine's current setting.
    auto print = common::OpenPrintConfigDb(DataFolder() + QStringLiteral("PrnCnfg.prn"));
    if (!print)
        ClearCurrentError();
    g_current = std::move(*opened);
    g_useLock = std::move(*lock);
    g_printConfig = print ? std::move(*print) : nullptr;
    db::SetCurrentDb(g_current.get());
    common::SetPrintConfigDb(g_printConfig.get());
    return true;
}

void DetachAccountSet() {
    if (g_current) {
        // The windows and the kept pickers work on the set: they go while it
        // is still open.
        Shell().releaseAccountSetWindows();
        db::ReleasePickerWindows();
    }
    if (g_current && db::CurrentDb() == g_current.get())
        db::SetCurrentDb(nullptr);
    g_current.reset();
    g_useLock.reset();
    common::SetPrintConfigDb(nullptr);
    g_printConfig.reset();
    ForgetKeyLock();
}

bool IsAccountSetOpen() {
    return g_current != nullptr;
}

QString CurrentAccountSetPath() {
    return g_current ? g_current->path() : QString();
}

Db* PrintConfigDb() {
    return g_printConfig.get();
}

bool EnsureSysUsersTable(Db& db) {
    Db* manager = ManagerDb();
    if (!manager)
        return false;
    if (db.tableExists(kUsers))
        return true;
    static const char columns[] =
        "FUserGroupID, FUser, FUID, FbinPID, FPID, FbinPWD, FPWD, FRole, FLastDb, FShowToolbar, "
        "FShowStatusBar, FErrLog";
    WriteTransaction tx(db);
    bool ok = tx.active() && db::CreateCurrentTable(db, kUsers).ok();
    if (ok) {
        auto from = manager->prepare(QStringLiteral("SELECT %1 FROM SysUsers WHERE FUser = 'Manager'")
                                         .arg(QLatin1String(columns)));
        ok = from.ok();
        if (ok && from->next().valueOr(false)) {
            Params row;
            for (int i = 0; i < from->columnCount(); ++i)
                row.push_back(from->value(i));
            ok = db.exec(QStringLiteral("INSERT INTO SysUsers (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                             .arg(QLatin1String(columns)),
                         row)
                     .ok();
        }
    }
    if (ok)
        ok = tx.commit().ok();
    if (!ok) {
        tx.rollback();
        common::Ui().beep();
        return false;
    }
    return true;
}

bool ConfirmOpenAfterNewerWriter(Db& db) {
    if (!db.columnExists(QStringLiteral("GLPref"), QStringLiteral("LastAppWriterID")))
        return true;
    auto stamp = db.scalar(QStringLiteral("SELECT LastAppWriterID FROM GLPref"));
    if (!stamp || stamp->isMissing() || stamp->toInt() <= db::kCurrentWriterStamp)
        return true;
    return common::AskYesNo(u8(OpenText::NewerWriterQuestion), 0);
}

void CloseCurrentAccountSet(bool toolbarVisible, bool statusBarVisible) {
    if (!g_current)
        return;
    db::WriteLog(*g_current, QStringLiteral("O001"), db::LogState::Started);
    ReleaseKeyLock();
    const QString path = CurrentAccountSetPath();
    const QString user = common::CurrentSession.userName;
    if (!user.isEmpty()) {
        (void)g_current->exec(QStringLiteral("UPDATE SysUsers SET FLastDb = ?, FShowToolbar = ?, "
                                             "FShowStatusBar = ? WHERE FUser = ?"),
                              {path, toolbarVisible, statusBarVisible, user});
        if (Db* manager = ManagerDb()) {
            // The user who closes the set is the last user: the next logon
            // proposes him and this set, however he came to it (the logon's
            // New marks nobody).
            WriteTransaction tx(*manager);
            auto mine = manager->exec(QStringLiteral("UPDATE SysUsers SET FLastDb = ?, FShowToolbar = ?, "
                                                     "FShowStatusBar = ? WHERE FUser = ?"),
                                      {path, toolbarVisible, statusBarVisible, user});
            if (mine && *mine > 0)
                (void)manager->exec(QStringLiteral("UPDATE SysUsers SET FLastUser = (FUser = ?)"), {user});
            (void)tx.commit();
        }
    }
    DetachAccountSet();
    ClearCurrentError();
    if (db::ReadStdIniFlag(db::StdIni::AutoCompactDB2)) {
        if (auto db = Db::open(path))
            (void)(*db)->execScript(QStringLiteral("VACUUM"));
        ClearCurrentError();
    }
}

}  // namespace qb::admin
