#include "admin/backup_restore.h"

#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/dlgBackup.h"
#include "admin/shell_hooks.h"
#include "common/file_dialogs.h"

#include "common/messages.h"
#include "common/ui_service.h"
#include "common/progress.h"
#include "db/db_utils.h"
#include "platform/current_error.h"
#include "platform/profile/app_paths.h"
#include "platform/profile/settings_store.h"
#include "platform/sql/db.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace qb::admin {

namespace {

const QString kApp = QStringLiteral("Quillbook");
const QString kSection = QStringLiteral("Backup");
constexpr char kMagic[] = "QBAIB";
constexpr char kVersion = 1;

struct WaitScope {
    WaitScope() { common::BeginWait(); }
    ~WaitScope() {
        common::SetStatusText(QString());
        common::EndWait();
    }
};

// A new empty file in the temp folder with the prefix "AIS"; its name.
QString newTempFile() {
    QTemporaryFile f(QDir::tempPath() + QStringLiteral("/AISXXXXXX"));
    f.setAutoRemove(false);
    if (!f.open())
        return QString();
    return f.fileName();
}

void removeDbFile(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

}  // namespace

BackupSettings ReadBackupSettings() {
    BackupSettings s;
    s.folder = GetSetting(kApp, kSection, QStringLiteral("BackupPath"), DataFolder());
    s.compact = GetSetting(kApp, kSection, QStringLiteral("CompactDB"), QStringLiteral("1")) != QLatin1String("0");
    s.compress = GetSetting(kApp, kSection, QStringLiteral("Compress"), QStringLiteral("-1")) != QLatin1String("0");
    return s;
}

void SaveBackupSettings(const BackupSettings& s) {
    SaveSetting(kApp, kSection, QStringLiteral("BackupPath"), s.folder);
    SaveSetting(kApp, kSection, QStringLiteral("CompactDB"), s.compact ? QStringLiteral("1") : QStringLiteral("0"));
    SaveSetting(kApp, kSection, QStringLiteral("Compress"), s.compress ? QStringLiteral("-1") : QStringLiteral("0"));
}

QString LastBackupBase() {
    return GetSetting(kApp, kSection, QStringLiteral("BackupFile"));
}

std::optional<QString> ChooseBackupBase(const QString& folder, const QString& base, const QDate& today) {
    auto target = [&](const QString& b) -> QString { return folder + b + QStringLiteral(".AIB"); };
    if (!QFileInfo::exists(target(base)))
        return base;
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
    if (!common::AskYesNo(QStringLiteral("文件 ") + target(base) + QStringLiteral(" 已经存在 ，是否重命名备份文件为") +
                              base + day + QStringLiteral(".AIB ?"),
                          1))
        return std::nullopt;
    const QString dated = base + day;
    if (QFileInfo::exists(target(dated)) &&
        !common::AskYesNo(QStringLiteral("文件 ") + target(dated) + QStringLiteral(" 已经存在,是否覆盖?"), 1))
        return std::nullopt;
    return dated;
}

QByteArray PackBackup(const QByteArray& bytes) {
    QByteArray out(kMagic, 5);
    out.append(kVersion);
    out.append(qCompress(bytes, 9));
    return out;
}

std::optional<QByteArray> UnpackBackup(const QByteArray& packed) {
    if (packed.size() < 6 || !packed.startsWith(QByteArray(kMagic, 5)) || packed.at(5) != kVersion)
        return std::nullopt;
    QByteArray bytes = qUncompress(packed.mid(6));
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

bool IsDatabaseFile(const QString& path) {
    auto opened = Db::open(path, Db::Options{Db::Mode::ReadOnly});
    if (!opened)
        return false;
    return (*opened)->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")).ok();
}

void ClearScratchTablesOfFile(const QString& path) {
    auto opened = Db::open(path);
    if (opened)
        db::ClearScratchTables(**opened);
}

bool CompactAccountSetFile(const QString& path) {
    WaitScope wait;
    const QString temp = QFileInfo(path).absolutePath() + QStringLiteral("/ais") +
                         QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".tmp");
    {
        // An exclusive open fails while another workstation has the file.
        Db::Options options;
        options.exclusive = true;
        options.busyTimeoutMs = 0;
        auto opened = Db::open(path, options);
        if (!opened)
            return false;
        if (!(*opened)->exec(QStringLiteral("VACUUM INTO ?"), {temp})) {
            removeDbFile(temp);
            return false;
        }
    }
    const QString aside = path + QStringLiteral(".old");
    QFile::remove(aside);
    if (!QFile::rename(path, aside)) {
        removeDbFile(temp);
        return false;
    }
    if (!QFile::rename(temp, path)) {
        QFile::rename(aside, path);
        removeDbFile(temp);
        return false;
    }
    QFile::remove(aside);
    return true;
}

bool BackupAccountSetFile(const QString& source, const QString& folderIn, bool compact, bool compress,
                          const std::function<bool()>& release, const std::function<void()>& reattach) {
    QString folder = folderIn.trimmed();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (folder.isEmpty())
        folder = QDir::currentPath();
    if (!QFileInfo(folder).isDir()) {
        common::ReportError(QStringLiteral("目录 ") + folder + QStringLiteral(" 不存在。"));
        return false;
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString base = QFileInfo(source).fileName();
    if (base.contains(QLatin1Char('.')))
        base = base.left(base.lastIndexOf(QLatin1Char('.')));
    auto chosen = ChooseBackupBase(folder, base, QDate::currentDate());
    if (!chosen)
        return false;
    base = *chosen;
    if (release && !release())
        return false;
    struct Reattach {
        const std::function<void()>& fn;
        ~Reattach() {
            if (fn)
                fn();
        }
    } reattachOnExit{reattach};

    WaitScope wait;
    const QString copy = newTempFile();
    QFile::remove(copy);
    auto failWith = [&](const QString& text) {
        removeDbFile(copy);
        common::ReportError(text);
        return false;
    };
    common::SetStatusText(QStringLiteral("正在读取账套数据..."));
    {
        Db::Options options;
        options.exclusive = true;
        options.busyTimeoutMs = 0;
        auto opened = Db::open(source, options);
        if (!opened || !(*opened)->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            return failWith(QStringLiteral("磁盘可能写保护或本账套已被其他应用程序打开。如果是其他应用程序正在使用本账套，请关闭打开本账套的应用程序。"));
    }
    if (copy.isEmpty() || !QFile::copy(source, copy))
        return failWith(QStringLiteral("磁盘已满，不能复制文件。"));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFile::WriteOwner);
    ClearScratchTablesOfFile(copy);
    if (compact) {
        common::SetStatusText(QStringLiteral("正在整理账套碎片..."));
        CompactAccountSetFile(copy);
    }
    common::SetStatusText(QStringLiteral("正在备份..."));
    const QString target = folder + base + QStringLiteral(".AIB");
    bool ok = false;
    {
        QFile in(copy);
        QFile out(target + QStringLiteral(".part"));
        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) {
            const QByteArray bytes = in.readAll();
            const QByteArray data = compress ? PackBackup(bytes) : bytes;
            ok = out.write(data) == data.size() && out.flush();
        }
    }
    if (ok) {
        QFile::remove(target);
        ok = QFile::rename(target + QStringLiteral(".part"), target);
    }
    QFile::remove(target + QStringLiteral(".part"));
    removeDbFile(copy);
    if (!ok) {
        common::ReportError(QStringLiteral("磁盘已满，不能复制文件。"));
        return false;
    }
    ClearCurrentError();
    common::ShowInfo(QStringLiteral("备份完成，请妥善保存备份的数据。"));
    SaveSetting(kApp, kSection, QStringLiteral("BackupFile"), base);
    return true;
}

RestoreOutcome RestoreBackupFile(const QString& backup, const QString& target) {
    if (QFileInfo::exists(target)) {
        common::ShowMessageBox(QStringLiteral("账套文件") + target + QStringLiteral("已经存在，请更换文件名。"), 48,
                               QStringLiteral("信息提示"));
        return RestoreOutcome::Failed;
    }
    const QString temp = newTempFile();
    if (temp.isEmpty()) {
        common::ReportError(QStringLiteral("创建临时文件出错！"));
        return RestoreOutcome::Failed;
    }
    WaitScope wait;
    common::SetStatusText(QStringLiteral("正在恢复..."));
    RestoreOutcome outcome = RestoreOutcome::Failed;
    if (IsDatabaseFile(backup)) {
        QFile::remove(temp);
        if (!QFile::copy(backup, temp)) {
            removeDbFile(temp);
            return RestoreOutcome::Failed;
        }
        QFile::setPermissions(temp, QFile::permissions(temp) | QFile::WriteOwner);
    } else {
        QFile in(backup);
        QFile out(temp);
        std::optional<QByteArray> bytes;
        if (in.open(QIODevice::ReadOnly))
            bytes = UnpackBackup(in.readAll());
        if (!bytes || !out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size()) {
            removeDbFile(temp);
            return RestoreOutcome::Failed;
        }
    }
    bool isSet = false;
    {
        auto opened = Db::open(temp);
        if (opened) {
            Db& db = **opened;
            if (db.tableExists(QStringLiteral("GLPref"))) {
                (void)db.exec(QStringLiteral("UPDATE GLPref SET FDbVersion = 1280 WHERE FDbVersion = 1024"));
                isSet = true;
            }
        }
    }
    if (isSet) {
        outcome = RestoreOutcome::Restored;
    } else if (common::AskYesNo(QStringLiteral("经过恢复的文件不是一个") + ProductTitle() + QStringLiteral("账套文件。是否保留该文件？"), 0)) {
        outcome = RestoreOutcome::Kept;
    } else {
        removeDbFile(temp);
        return RestoreOutcome::Declined;
    }
    if (!QFile::copy(temp, target))
        outcome = RestoreOutcome::Failed;
    removeDbFile(temp);
    return outcome;
}

bool BackupAccountSet(const QString& folder, bool closeWindows, bool compact, bool compress) {
    const QString source = CurrentAccountSetPath();
    if (source.isEmpty())
        return false;
    bool detached = false;
    return BackupAccountSetFile(
        source, folder, compact, compress,
        [&] {
            if (closeWindows && !Shell().closeOtherWindows(true))
                return false;
            DetachAccountSet();
            detached = true;
            return true;
        },
        [&] {
            if (detached)
                AttachAccountSet(source);
        });
}

bool RunBackupDialog(bool closeWindows, bool hideCancel) {
    dlgBackup dialog;
    if (hideCancel)
        dialog.btnCancel()->hide();
    if (RunBackupDialogModal(dialog) != QDialog::Accepted)
        return false;
    const QString folder = dialog.txtPath()->text().trimmed();
    if (folder.isEmpty())
        return false;
    return BackupAccountSet(folder, closeWindows, dialog.compact(), dialog.compress());
}

void RestoreAccountSet() {
    using common::FileDialogAnswer;
    common::FileDialogRequest open;
    open.title = QStringLiteral("恢复账套");
    open.filter = QStringLiteral("备份文件 (*.AIB)|*.AIB");
    open.defaultExt = QStringLiteral("AIB");
    open.fileMustExist = true;
    const BackupSettings settings = ReadBackupSettings();
    const QString last = QDir(settings.folder).filePath(LastBackupBase() + QStringLiteral(".AIB"));
    if (!LastBackupBase().isEmpty() && QFileInfo::exists(last))
        open.fileName = last;
    const FileDialogAnswer chosen = common::FileDialogs().ask(open);
    if (chosen.status != FileDialogAnswer::Status::Chosen) {
        if (chosen.status == FileDialogAnswer::Status::Failed)
            common::ReportFileError(QString());
        return;
    }
    QString base = QFileInfo(chosen.fileName).fileName();
    if (base.contains(QLatin1Char('.')))
        base = base.left(base.lastIndexOf(QLatin1Char('.')));
    common::FileDialogRequest save;
    save.title = QStringLiteral("恢复为");
    save.filter = QStringLiteral("账套文件 (*.AIS)|*.AIS");
    save.defaultExt = QStringLiteral("AIS");
    save.save = true;
    save.fileName = DataFolder() + base;
    QString target;
    while (true) {
        const FileDialogAnswer answer = common::FileDialogs().ask(save);
        if (answer.status != FileDialogAnswer::Status::Chosen) {
            if (answer.status == FileDialogAnswer::Status::Failed)
                common::ReportFileError(QString());
            return;
        }
        if (!QFileInfo::exists(answer.fileName)) {
            target = answer.fileName;
            break;
        }
        common::Ui().beep();
        common::ShowMessageBox(QStringLiteral("账套文件") + answer.fileName + QStringLiteral("已经存在，请更换文件名。"), 48,
                               QStringLiteral("信息提示"));
    }
    const RestoreOutcome outcome = RestoreBackupFile(chosen.fileName, target);
    if (outcome != RestoreOutcome::Restored || IsAccountSetOpen())
        return;
    if (OpenAccountSet(target, true)) {
        common::BeginWait();
        Shell().showNavigator();
        common::EndWait();
    }
}

}  // namespace qb::admin
