/*
 * Copies an account set into a backup file and turns such a file back into an account set. A
 * backup runs from the live database through an online copy, the clearing of scratch tables and an
 * optional VACUUM to a plain or zlib-packed file, which then takes the target name in one step. A
 * restore unpacks or copies into a working file, checks it, and only then moves it to its new
 * name. Both build their result beside the destination in WorkFile objects, which delete it on any
 * exit unless released. Compacting a set in place is a separate path under a SetReplacement.
 */
#include "admin/backup_restore.h"

#include "admin/account_set.h"
#include "admin/account_set_version.h"
#include "admin/admin_globals.h"
#include "admin/dlgBackup.h"
#include "admin/set_replacement.h"
#include "admin/shell_hooks.h"
#include "common/file_dialogs.h"

#include "common/messages.h"
#include "common/ui_service.h"
#include "common/progress.h"
#include "db/db_utils.h"
#include "platform/current_error.h"
#include "platform/file_replace.h"
#include "platform/profile/app_paths.h"
#include "platform/profile/settings_store.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"
#include "platform/sql/online_backup.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QThread>
#include <zlib.h>

namespace qb::admin {

namespace {

const QString kApp = QStringLiteral("Quillbook");
const QString kSection = QStringLiteral("Backup");
// A packed file starts with these five bytes, then one version byte, the unpacked size with its
// highest byte first, and one zlib stream.
constexpr char kMagic[] = "QBAIB";
constexpr char kVersionQCompress = 1;  // 4-byte size + zlib stream (read only)
constexpr char kVersionStream = 2;     // 8-byte size + zlib stream
// 65536 bytes, the size of the input and output buffers in packing and unpacking; it must fit
// zlib's uInt counters.
constexpr qint64 kChunk = 1 << 16;

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Pairs BeginWait with EndWait on every return path and clears the status text, so early error
// returns need no cleanup of their own.
struct WaitScope {
    WaitScope() { common::BeginWait(); }
    ~WaitScope() {
        common::SetStatusText(QString());
        common::EndWait();
    }
};

// A leftover journal has to go with its database: SQLite could take it for the journal of a new
// file of the same name and roll it back into that file.
void removeDbFile(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// Removes a working file on every way out unless it was handed on.
class WorkFile {
public:
    // Also clears what an interrupted earlier run left under this name, so the work starts without
    // a file.
    explicit WorkFile(QString path) : m_path(std::move(path)) { removeDbFile(m_path); }
    ~WorkFile() {
        if (!m_path.isEmpty())
            removeDbFile(m_path);
    }
    const QString& path() const { return m_path; }
    // Call this once the file has been moved to its final name; the empty path keeps the
    // destructor from deleting anything under the working name.
    void release() { m_path.clear(); }

private:
    QString m_path;
};

Error damagedBackup(const QString& backup, const QString& why) {
    return Error{Error::DataError, u8("备份文件'") + backup + u8("'已损坏或不完整，不能恢复（") + why + u8("）。")};
}

}  // namespace

BackupSettings ReadBackupSettings() {
    BackupSettings s;
    s.folder = GetSetting(kApp, kSection, QStringLiteral("BackupPath"), DataFolder());
    // Both switches are off only when the stored text is exactly "0"; a missing key, "1" and "-1"
    // all count as on.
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

// Returns the base name to write, without folder and extension, or nullopt when the user declines.
// `folder` must end with "/", because the parts are simply joined. With base "Books" and an
// existing Books.AIB, the proposal is "Books" followed by the day as yyyy-MM-dd; if that file
// exists too, a second question asks about overwriting it. Declining the first question never
// overwrites Books.AIB.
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

bool IsPackedBackup(const QString& path) {
    QFile f(path);
    // A file that cannot be opened or is shorter than five bytes gives false. The version byte is
    // left to UnpackBackupFile.
    return f.open(QIODevice::ReadOnly) && f.read(5) == QByteArray(kMagic, 5);
}

// Reads and deflates the database chunk by chunk, so memory use does not grow with the file. After
// an error a partial output file may remain; the backup holds it in a WorkFile, which removes it.
Result<void> PackBackupFile(const QString& database, const QString& packed) {
    QFile in(database);
    QFile out(packed);
    if (!in.open(QIODevice::ReadOnly))
        return Error{DbErrc::CannotOpen, u8("不能打开文件'") + database + u8("'。")};
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Error{DbErrc::CannotOpen, u8("不能打开文件'") + packed + u8("'。")};
    QByteArray header(kMagic, 5);
    header.append(kVersionStream);
    const quint64 size = quint64(in.size());
    // Highest byte first: a size of 4096 is written as 00 00 00 00 00 00 10 00, the order in which
    // UnpackBackupFile shifts the bytes back in.
    for (int shift = 56; shift >= 0; shift -= 8)
        header.append(char((size >> shift) & 0xff));
    const auto full = [&] { return Error{61, u8("磁盘已满，不能复制文件。")}; };
    if (out.write(header) != header.size())
        return full();
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK)
        return Error{Error::DataError, QStringLiteral("zlib")};
    QByteArray input(int(kChunk), Qt::Uninitialized);
    QByteArray output(int(kChunk), Qt::Uninitialized);
    Result<void> result;
    bool finished = false;
    while (!finished && result) {
        const qint64 n = in.read(input.data(), kChunk);
        if (n < 0) {
            result = Error{DbErrc::CannotOpen, u8("不能读取文件'") + database + u8("'。")};
            break;
        }
        // A read of zero bytes means the end of the input; Z_FINISH then makes deflate write out
        // what it still holds, with the stream's trailer.
        const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(input.data());
        z.avail_in = uInt(n);
        do {
            z.next_out = reinterpret_cast<Bytef*>(output.data());
            z.avail_out = uInt(kChunk);
            const int rc = deflate(&z, flush);
            const qint64 have = kChunk - z.avail_out;
            if (have > 0 && out.write(output.constData(), have) != have) {
                result = full();
                break;
            }
            // A completely filled output buffer means deflate may hold more, so it is called again
            // before the next read. A partly filled one means this chunk has been consumed.
            finished = rc == Z_STREAM_END;
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    // QFile buffers its writes, so a full disk may show only here.
    if (result && !out.flush())
        result = full();
    return result;
}

// Reverses PackBackupFile and also reads the layout with a four-byte size. The output is created
// only after the header and the free space have been checked; an error later on can leave it
// partial, for the caller's WorkFile to remove.
Result<void> UnpackBackupFile(const QString& packed, const QString& database) {
    QFile in(packed);
    if (!in.open(QIODevice::ReadOnly))
        return Error{DbErrc::CannotOpen, u8("不能打开文件'") + packed + u8("'。")};
    const QByteArray head = in.read(6);
    if (head.size() < 6 || !head.startsWith(QByteArray(kMagic, 5)))
        return damagedBackup(packed, u8("不是备份文件"));
    const int sizeBytes = head.at(5) == kVersionStream ? 8 : head.at(5) == kVersionQCompress ? 4 : 0;
    if (sizeBytes == 0)
        return damagedBackup(packed, u8("未知的格式"));
    const QByteArray sizeField = in.read(sizeBytes);
    if (sizeField.size() != sizeBytes)
        return damagedBackup(packed, u8("文件头不完整"));
    // The first byte read ends up highest: a four-byte field 00 01 00 00 gives 65536.
    quint64 size = 0;
    for (const char c : sizeField)
        size = (size << 8) | quint8(c);
    // Nothing that large fits a database page count; a header claiming it
    // is forged.
    if (size == 0 || size > (quint64(1) << 46))
        return damagedBackup(packed, u8("文件头中的大小不对"));
    // The header tells the size before any data is written, so a restore that cannot fit is
    // refused at once instead of after filling the disk. A volume that does not report its free
    // space skips this test.
    const QStorageInfo volume(QFileInfo(database).absolutePath());
    if (volume.isValid() && volume.bytesAvailable() >= 0 && quint64(volume.bytesAvailable()) < size)
        return Error{61, u8("磁盘已满，不能复制文件。")};
    QFile out(database);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Error{DbErrc::CannotOpen, u8("不能打开文件'") + database + u8("'。")};

    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return Error{Error::DataError, QStringLiteral("zlib")};
    QByteArray input(int(kChunk), Qt::Uninitialized);
    QByteArray output(int(kChunk), Qt::Uninitialized);
    quint64 written = 0;
    Result<void> result;
    bool ended = false;
    while (!ended && result) {
        const qint64 n = in.read(input.data(), kChunk);
        // The input must not run out before zlib has seen the end of its stream, so a truncated
        // backup ends here.
        if (n <= 0) {
            result = damagedBackup(packed, u8("数据不完整"));
            break;
        }
        z.next_in = reinterpret_cast<Bytef*>(input.data());
        z.avail_in = uInt(n);
        while (z.avail_in > 0 && !ended) {
            z.next_out = reinterpret_cast<Bytef*>(output.data());
            z.avail_out = uInt(kChunk);
            const int rc = inflate(&z, Z_NO_FLUSH);
            // Z_BUF_ERROR is not fatal in zlib; with a full output buffer it is passed over, and
            // the next pass offers an empty one.
            if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && z.avail_out == 0)) {
                result = damagedBackup(packed, u8("数据已损坏"));
                break;
            }
            const qint64 have = kChunk - z.avail_out;
            written += quint64(have);
            // Never more than the header promised: a packed bomb stops here.
            if (written > size) {
                result = damagedBackup(packed, u8("数据比文件头中的大小长"));
                break;
            }
            if (have > 0 && out.write(output.constData(), have) != have) {
                result = Error{61, u8("磁盘已满，不能复制文件。")};
                break;
            }
            // The end of the stream stops both loops, so bytes behind it are not unpacked.
            ended = rc == Z_STREAM_END;
        }
    }
    inflateEnd(&z);
    // Together with the test inside the loop this demands an exact match: a header saying 5000
    // accepts neither 4999 nor 5001 bytes.
    if (result && written != size)
        result = damagedBackup(packed, u8("数据比文件头中的大小短"));
    if (result && !out.flush())
        result = Error{61, u8("磁盘已满，不能复制文件。")};
    return result;
}

bool IsDatabaseFile(const QString& path) {
    auto opened = Db::open(path, Db::Options{Db::Mode::ReadOnly});
    if (!opened)
        return false;
    // Opening alone proves little, because SQLite reads the file's header only when a statement
    // needs it; this query forces that read.
    return (*opened)->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")).ok();
}

void ClearScratchTablesOfFile(const QString& path) {
    auto opened = Db::open(path);
    if (opened)
        db::ClearScratchTables(**opened);
}

// Rewrites the set without its free pages. The file is held by a SetReplacement, copied to the Old
// name, vacuumed into the Compact name, checked, and then swapped in. Until the check has passed,
// the set's own file is only read from, so an earlier error leaves it as it was.
Result<void> CompactSetFile(const QString& path) {
    auto held = SetReplacement::begin(path);
    if (!held)
        return held.error();
    SetReplacement& replacement = **held;
    // VACUUM INTO below runs on the connection of the hold, so a hold without one is refused.
    if (!replacement.db())
        return RaiseError(Error{DbErrc::CannotOpen, u8("不能打开文件'") + path + u8("'。")});
    // The copy made before: a crash leaves the set whole under its name, and
    // the next opening removes the copy (RecoverInterruptedReplacement).
    WorkFile old(path + QLatin1String(SetFileSuffix::Old));
    if (auto r = CopyFileDurably(path, old.path(), FileMode(path)); !r)
        return r;
    // Both working files are declared after `held` and are therefore deleted before it is
    // destroyed.
    WorkFile compacted(path + QLatin1String(SetFileSuffix::Compact));
    if (auto r = replacement.db()->exec(QStringLiteral("VACUUM INTO ?"), {compacted.path()}); !r)
        return r.error();
    {
        // The check uses a connection of its own, whose scope ends with this block, before the
        // file is swapped in.
        auto check = Db::open(compacted.path(), Db::Options{Db::Mode::ReadOnly});
        if (!check)
            return check.error();
        auto ok = (*check)->scalar(QStringLiteral("PRAGMA integrity_check"));
        if (!ok || ok->toText() != QLatin1String("ok"))
            return RaiseError(Error{Error::DataError, u8("整理后的账套文件没有通过完整性检查，原账套文件没有改动。")});
    }
    if (auto r = replacement.replaceWith(compacted.path()); !r)
        return r;
    compacted.release();
    return {};
}

bool CompactAccountSetFile(const QString& path) {
    WaitScope wait;
    return CompactSetFile(path).ok();
}

// Writes a backup of `source` into `folderIn`. False can mean a declined question, a refusal by
// `release` or an error reported here. `release` runs once the file name is settled, and nothing
// is copied if it returns false; `reattach` runs on every exit after that point. Either function
// may be empty.
bool BackupAccountSetFile(const QString& source, const QString& folderIn, bool compact, bool compress,
                          const std::function<bool()>& release, const std::function<void()>& reattach) {
    QString folder = folderIn.trimmed();
    // Stops at one character to keep the root: "/data//" becomes "/data", but "/" stays. The
    // single closing slash is put back below, after the folder test.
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
    // Only the last dot counts: "Books.2.AIS" gives "Books.2".
    if (base.contains(QLatin1Char('.')))
        base = base.left(base.lastIndexOf(QLatin1Char('.')));
    auto chosen = ChooseBackupBase(folder, base, QDate::currentDate());
    if (!chosen)
        return false;
    base = *chosen;
    if (release && !release())
        return false;
    // Declared after `release` has succeeded and before the working files, so on any return it
    // runs after they have been deleted.
    struct Reattach {
        const std::function<void()>& fn;
        ~Reattach() {
            if (fn)
                fn();
        }
    } reattachOnExit{reattach};

    WaitScope wait;
    const QString target = folder + base + QStringLiteral(".AIB");
    // Working files beside the backup, never in the system's temp folder: a
    // killed backup leaves no copy of the books where others can read it.
    WorkFile copy(target + QStringLiteral(".copy"));
    WorkFile part(target + QStringLiteral(".part"));
    // Reports the error and returns false, so a failing step can leave with one statement.
    const auto failWith = [&](const Error& e) {
        QString text;
        switch (e.code) {
        case 61: text = u8("磁盘已满，不能复制文件。"); break;
        case DbErrc::PermissionDenied:
            text = u8("磁盘可能写保护或本账套已被其他应用程序打开。如果是其他应用程序正在使用本账套，请关闭打开本账套的应用程序。");
            break;
        default: text = u8("备份没有完成：") + e.text; break;
        }
        common::ReportError(text);
        return false;
    };
    common::SetStatusText(u8("正在读取账套数据..."));
    {
        // The backup needs one moment in which nobody writes; opening the
        // source meets the same writers, and is retried the same way.
        Db::Options options{Db::Mode::ReadOnly};
        // A lock comes back at once instead of being waited for in the engine; the loop below does
        // the waiting.
        options.busyTimeoutMs = 0;
        Result<void> copied = Error{};
        // Only lock errors are retried. The pauses run from 1 to 7 ms, 4 ms on average, so 6000
        // tries sleep for about 24 seconds in all before the backup gives up. The changing length
        // helps to avoid meeting another program's regular writes each time.
        for (int tries = 0; tries < 6000; ++tries) {
            auto opened = Db::open(source, options);
            copied = opened ? BackupDatabaseToFile(**opened, copy.path()) : Result<void>(opened.error());
            const int code = copied ? 0 : copied.error().code;
            if (copied || (code != DbErrc::OpenedExclusively && !DbErrc::isLock(code)))
                break;
            QThread::msleep(1 + tries % 7);
        }
        if (!copied)
            return failWith(copied.error());
        // Failed tries may have left a current error behind, which no longer applies once the copy
        // has succeeded.
        ClearCurrentError();
    }
    {
        // Clearing and VACUUM work on the copy, so the live set is not changed. The connection's
        // scope ends with this block, before the file is read as plain bytes.
        auto opened = Db::open(copy.path());
        if (!opened)
            return failWith(opened.error());
        db::ClearScratchTables(**opened);
        if (compact) {
            common::SetStatusText(u8("正在整理账套碎片..."));
            if (auto r = (*opened)->exec(QStringLiteral("VACUUM")); !r)
                return failWith(r.error());
        }
    }
    common::SetStatusText(u8("正在备份..."));
    if (compress) {
        if (auto r = PackBackupFile(copy.path(), part.path()); !r)
            return failWith(r.error());
    } else if (auto r = CopyFileDurably(copy.path(), part.path(), DefaultNewFileMode()); !r) {
        return failWith(r.error());
    }
    // Until this step an older backup of the same name is untouched; a failure in packing or
    // copying costs only the working files.
    if (auto r = ReplaceFileAtomically(part.path(), target, DefaultNewFileMode()); !r)
        return failWith(r.error());
    part.release();
    ClearCurrentError();
    common::ShowNotice(u8("备份完成，请妥善保存备份的数据。"));
    // Stored without extension and only after success, including an added day; RestoreAccountSet
    // proposes this file.
    SaveSetting(kApp, kSection, QStringLiteral("BackupFile"), base);
    return true;
}

// Makes a new file `target` from a packed backup or a plain database. Restored means the file
// passed the account-set check, Kept that the user wanted to keep it although it did not, Declined
// that he did not want it, and Failed that an error was reported. With the last two, the restored
// data is not left under the target name.
RestoreOutcome RestoreBackupFile(const QString& backup, const QString& target) {
    if (QFileInfo::exists(target)) {
        common::ShowMessageBox(u8("账套文件") + target + u8("已经存在，请更换文件名。"), 48, u8("信息提示"));
        return RestoreOutcome::Failed;
    }
    WaitScope wait;
    common::SetStatusText(u8("正在恢复..."));
    // Beside the target, so the last step is a rename on one volume.
    WorkFile temp(target + QStringLiteral(".restore"));
    const auto fail = [&](const Error& e) {
        common::ReportError(e.text);
        return RestoreOutcome::Failed;
    };
    // The content decides, not the extension, because an uncompressed backup is a plain database
    // that also ends in .AIB.
    if (IsPackedBackup(backup)) {
        if (auto r = UnpackBackupFile(backup, temp.path()); !r)
            return fail(r.error());
    } else if (IsDatabaseFile(backup)) {
        if (auto r = CopyFileDurably(backup, temp.path(), DefaultNewFileMode()); !r)
            return fail(r.error());
    } else {
        return fail(damagedBackup(backup, u8("既不是账套文件也不是压缩的备份")));
    }
    bool isSet = false;
    {
        auto opened = Db::open(temp.path());
        if (!opened)
            return fail(damagedBackup(backup, opened.error().text));
        Db& db = **opened;
        // A truncated or damaged copy must not become a set that fails later.
        auto check = db.scalar(QStringLiteral("PRAGMA integrity_check"));
        if (!check || check->toText() != QLatin1String("ok"))
            return fail(damagedBackup(backup, check ? check->toText().left(200) : check.error().text));
        // CheckAccountSetVersion reports an FDbVersion below 1280 as another kind of set, so 1024
        // is raised first. This changes the working file and not the backup. The column test keeps
        // the statement away from databases that have no such field.
        if (db.columnExists(QStringLiteral("GLPref"), QStringLiteral("FDbVersion")))
            (void)db.exec(QStringLiteral("UPDATE GLPref SET FDbVersion = 1280 WHERE FDbVersion = 1024"));
        isSet = CheckAccountSetVersion(db) == VersionCheck::Ok;
        ClearCurrentError();
    }
    // The connection's scope has ended, so the working file can now be moved or deleted.
    RestoreOutcome outcome = RestoreOutcome::Restored;
    if (!isSet) {
        // On a no, the WorkFile deletes the restored data as the function returns.
        if (!common::AskYesNo(u8("经过恢复的文件不是一个") + ProductTitle() + u8("账套文件。是否保留该文件？"), 0))
            return RestoreOutcome::Declined;
        outcome = RestoreOutcome::Kept;
    }
    // A new set gets the mode every new file gets, so the other users of a
    // shared folder can open it.
    if (auto r = MoveToNewFile(temp.path(), target, DefaultNewFileMode()); !r)
        return fail(r.error());
    temp.release();
    ClearCurrentError();
    return outcome;
}

// Backs up the open set; an empty path gives false. With closeWindows set, a false from
// closeOtherWindows cancels the backup after the name is chosen and before any data is read.
bool BackupAccountSet(const QString& folder, bool closeWindows, bool compact, bool compress) {
    const QString source = CurrentAccountSetPath();
    if (source.isEmpty())
        return false;
    // The set stays attached: the online backup reads it through a
    // connection of its own, and detaching it under windows that keep using
    // it (closeWindows false) would leave them with a closed database.
    return BackupAccountSetFile(source, folder, compact, compress,
                                [&] { return !closeWindows || Shell().closeOtherWindows(true); });
}

bool RunBackupDialog(bool closeWindows, bool hideCancel) {
    dlgBackup dialog;
    if (hideCancel)
        dialog.btnCancel()->hide();
    if (RunBackupDialogModal(dialog) != QDialog::Accepted)
        return false;
    const QString folder = dialog.txtPath()->text().trimmed();
    // BackupAccountSetFile would take an empty folder for the current directory, so an empty box
    // ends here.
    if (folder.isEmpty())
        return false;
    return BackupAccountSet(folder, closeWindows, dialog.compact(), dialog.compress());
}

// Asks for a backup and for a new file name, restores, and opens the result if no set is open by
// then. Cancelling either dialog ends the command silently, while a failed dialog is reported.
void RestoreAccountSet() {
    using common::FileDialogAnswer;
    common::FileDialogRequest open;
    open.title = QStringLiteral("恢复账套");
    open.filter = QStringLiteral("备份文件 (*.AIB)|*.AIB");
    open.defaultExt = QStringLiteral("AIB");
    open.fileMustExist = true;
    const BackupSettings settings = ReadBackupSettings();
    const QString last = QDir(settings.folder).filePath(LastBackupBase() + QStringLiteral(".AIB"));
    // Without a remembered name the path would end in a bare ".AIB", and a backup moved since then
    // no longer exists; in both cases nothing is proposed.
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
    // An existing name is refused below with our own message; Qt's replace
    // question would only come first and mislead.
    save.confirmOverwrite = false;
    save.fileName = DataFolder() + base;
    QString target;
    // Repeats until a free name is given or the dialog is left. RestoreBackupFile tests the name
    // again, since a file may appear in between.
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
    // A Kept file did not pass as an account set and is not opened. If a set is already open, it
    // stays the current one and the restored file is just left on disk.
    if (outcome != RestoreOutcome::Restored || IsAccountSetOpen())
        return;
    if (OpenAccountSet(target, true)) {
        common::BeginWait();
        Shell().showNavigator();
        common::EndWait();
    }
}

}  // namespace qb::admin
