/*
 * Plans, carries out and recovers the copying of a pack's files to their targets. PlanInstallation
 * turns the component list into PlannedFile entries with source, target and digest. SetUseLocks
 * takes those entries to hold the database targets, and InstallTransaction::install takes them one
 * at a time. The transaction keeps its progress twice: in memory for rollback and commit, and in a
 * journal on disk that RecoverInterruptedInstall replays when the process did not live to do
 * either. Opening the journal for a new run empties it, so recovery has to come before the first
 * install.
 */
#include "setup/install_run.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSet>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setup {
namespace {

// The parameter is a copy, so the caller's string keeps its backslashes.
QString slashes(QString name) { return name.replace(u'\\', u'/'); }

// Reads errno as it stands at the call, so it describes whichever system call set it last.
QString systemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// The digests of Setup.SHA256 by name ("\" read as "/"); a line that
// sha256sum escaped (a name with a backslash or a line break) begins with
// "\".
QHash<QString, QByteArray> readDigests(const QString& path, bool* found) {
    QHash<QString, QByteArray> digests;
    QFile f(path);
    *found = f.open(QIODevice::ReadOnly);
    if (!*found) return digests;
    for (QByteArray line : f.readAll().split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        bool escaped = false;
        if (line.startsWith('\\')) {
            escaped = true;
            line.remove(0, 1);
        }
        // The shortest accepted line has 67 bytes: 64 hex digits, a blank, a second blank or "*",
        // and a name of one byte at offset 66. Shorter or differently spaced lines are skipped
        // without an error, and their files then count as having no digest.
        if (line.size() < 67 || line.at(64) != ' ' || (line.at(65) != ' ' && line.at(65) != '*')) continue;
        const QByteArray hex = line.left(64).toLower();
        // fromHex skips characters that are not hex digits, so 64 characters with a "g" among them
        // come back shorter and the comparison fails.
        if (QByteArray::fromHex(hex).toHex() != hex) continue;
        QByteArray name = line.mid(66);
        if (escaped) name.replace("\\n", "\n").replace("\\\\", "\\");
        // A name listed twice keeps the digest of its last line.
        digests.insert(slashes(QString::fromUtf8(name)), hex);
    }
    return digests;
}

bool isAccountSetFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // The SQLite header is 16 bytes including its closing zero, hence the explicit length. A file
    // shorter than that compares unequal.
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Compares device and inode, not names: a lock file that was removed, or removed and created
// again, while the descriptor was open gives false.
bool isCurrentFile(int fd, const QByteArray& name) {
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || ::stat(name.constData(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// A name beside `path` that does not exist yet: "<folder>/.<name>.<tag>-<n>".
QString besideName(const QString& path, const char* tag) {
    // For "/d/a.db" and the tag "sp-old" the first candidate is "/d/.a.db.sp-old-1", then "-2" and
    // so on. Staying in the target's folder lets a later rename or hard link work within one file
    // system.
    const QFileInfo info(path);
    for (int n = 1;; ++n) {
        const QString candidate = info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' +
                                  QLatin1String(tag) + u'-' + QString::number(n);
        struct stat st {};
        // lstat does not follow links, so a dangling link also counts as a name that is taken.
        if (::lstat(encoded(candidate).constData(), &st) != 0) return candidate;
    }
}


// One journal record: its kind and its paths, each in base64 (a name may
// hold any character), separated by blanks.
QByteArray journalLine(const char* kind, const QStringList& paths) {
    // Base64 contains neither blanks nor line breaks, so readJournal can split on both. Without
    // paths the record is the bare kind, as in "commit".
    QByteArray line(kind);
    for (const QString& p : paths) line += ' ' + p.toUtf8().toBase64();
    return line + '\n';
}

// The paths depend on the kind: "folder", "temp", "keep" and "add" carry one, "replace" carries
// the target and then the aside, "commit" carries none. Readers check the count before they index.
struct JournalRecord {
    QByteArray kind;
    QStringList paths;
};

// The whole records of a journal; a last line cut short by the end of the
// run is no record.
std::vector<JournalRecord> readJournal(const QByteArray& bytes) {
    std::vector<JournalRecord> records;
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting leaves one piece after the last line break, empty for a whole journal or the torn
    // end of a cut one, and the loop stops before it. "temp QQ==" with a line break followed by
    // "kee" gives one record.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        JournalRecord r{fields.value(0), {}};
        for (qsizetype f = 1; f < fields.size(); ++f) r.paths << QString::fromUtf8(QByteArray::fromBase64(fields[f]));
        records.push_back(std::move(r));
    }
    return records;
}

bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0;
}

// The result is dropped on purpose of its callers' cleanup: a name that is already gone needs no
// further work.
void removeFile(const QString& path) { ::unlink(encoded(path).constData()); }

}  // namespace

// With the separator allowed, "\data" passes and so does an empty name, since a suffix may be
// absent. "//host/x", "C:x" and "a/../b" fail in either mode, while "a..b" passes because only a
// whole part equal to ".." is refused.
bool IsPlainRelativeName(const QString& name, bool leadingSeparatorAllowed) {
    QString n = slashes(name);
    if (n.size() >= 2 && n.at(1) == u':') return false;  // a drive
    if (n.startsWith(u'/')) {
        if (!leadingSeparatorAllowed) return false;
        n.remove(0, 1);
        if (n.startsWith(u'/')) return false;  // a network path
    }
    if (n.isEmpty()) return leadingSeparatorAllowed;
    for (const QString& part : n.split(u'/'))
        if (part == u"..") return false;
    return true;
}

// Works in two passes: names and targets for the whole list first, then presence and digest of
// each source. An early return leaves plan.files partly filled, so refusal and cancelled must be
// looked at before the files are used.
InstallPlan PlanInstallation(const SetupList& list, const std::vector<clsComponent>& components,
                             const QString& chosenFolder, const std::function<bool(const QString&)>& checking) {
    InstallPlan plan;
    QString chosen = slashes(chosenFolder.trimmed());
    // The size test keeps the root folder: "/opt/app/" becomes "/opt/app", but "/" stays.
    if (chosen.size() > 1 && chosen.endsWith(u'/')) chosen.chop(1);
    const QString pack = list.places().packFolder;
    for (int c = 0; c < int(components.size()); ++c) {
        for (const clsFile& file : components[size_t(c)].Files) {
            if (file.HasNoTargetFolder()) {
                plan.refusal = QStringLiteral("安装清单中文件“") + file.Name + QStringLiteral("”的目标位置") +
                               file.TargetPathFlag() + QStringLiteral("在本系统中没有对应的目录，不能安装。");
                return plan;
            }
            // The source name and the target name must be non-empty and relative; the suffix alone
            // may be empty or start with a separator.
            for (const auto& [name, leading] : {std::pair{file.Name, false}, std::pair{file.TargetName, false},
                                                std::pair{file.Suffix(), true}}) {
                if (!IsPlainRelativeName(name, leading)) {
                    plan.refusal = QStringLiteral("安装清单中的文件名“") + name +
                                   QStringLiteral("”无效（不能含有“..”或绝对路径），不能安装。");
                    return plan;
                }
            }
            PlannedFile planned;
            planned.component = c;
            // Points into the caller's component list, which must outlive the plan and stay
            // unchanged while the plan is in use.
            planned.file = &file;
            planned.source = QDir::cleanPath(pack + u'/' + slashes(file.Name));
            // A fixed target path wins over the chosen folder. The suffix is appended with no
            // separator added: "/opt/app" and "\data" give "/opt/app/data".
            const QString folder = file.TargetPath.isEmpty() ? chosen + slashes(file.ChosenSuffix)
                                                             : slashes(file.TargetPath);
            planned.target = QDir::cleanPath(folder + u'/' + slashes(file.TargetName));
            plan.files.push_back(std::move(planned));
        }
    }
    // Every file is checked before anything is copied.
    bool haveDigests = false;
    const QHash<QString, QByteArray> digests =
        readDigests(QDir(pack).filePath(QStringLiteral("Setup.SHA256")), &haveDigests);
    // A list without files passes here, since there is nothing to verify.
    if (!haveDigests && !plan.files.empty()) {
        plan.refusal = QStringLiteral("SP包中没有校验文件Setup.SHA256，不能安装。");
        return plan;
    }
    for (PlannedFile& planned : plan.files) {
        const QString& name = planned.file->Name;
        if (!QFileInfo(planned.source).isFile()) {
            plan.refusal = QStringLiteral("SP包中没有文件“") + name + QStringLiteral("”，不能安装。");
            return plan;
        }
        if (checking && !checking(name)) {
            plan.cancelled = true;
            return plan;
        }
        planned.digest = digests.value(slashes(name));
        // The empty test is needed by itself: FileDigest also returns an empty array for an
        // unreadable file, and two empty values would compare equal.
        if (planned.digest.isEmpty() || FileDigest(planned.source) != planned.digest) {
            plan.refusal = QStringLiteral("SP包中文件“") + name + QStringLiteral("”的校验值不符，不能安装。");
            return plan;
        }
    }
    return plan;
}

// Feeds the open file to the hash as a stream, so a large file is not loaded whole. toHex gives
// lower case, the same form readDigests stores, so the two compare byte for byte.
QByteArray FileDigest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return QByteArray();
    return hash.result().toHex();
}

SetUseLocks::~SetUseLocks() {
    // As the program's exclusive holders do: the lock file goes while it is
    // still held, so an opening that took it meanwhile sees it gone.
    for (const Held& h : m_held) {
        // The name is removed only while it still leads to the held file; otherwise it would be
        // another process's lock file that disappears. Closing the descriptor then releases the
        // lock.
        if (isCurrentFile(h.fd, h.name)) ::unlink(h.name.constData());
        ::close(h.fd);
    }
}

// Locks gathered before a refusal stay in m_held and are released by the destructor, not here.
// Targets that do not exist yet or are not SQLite files are passed over.
QString SetUseLocks::acquire(const std::vector<PlannedFile>& files) {
    for (const PlannedFile& planned : files) {
        if (!isAccountSetFile(planned.target)) continue;
        const QByteArray name = encoded(planned.target + QStringLiteral("-lock"));
        bool already = false;
        // Open file description locks conflict even within one process, so locking the same name
        // through a second descriptor would be refused by our own first lock.
        for (const Held& h : m_held) already = already || h.name == name;
        if (already) continue;
        struct stat st {};
        // The lock file takes the set's read and write bits, less the umask, so that users who can
        // open the set can open its lock too. A set with mode 0755 gives 0644.
        const mode_t perms = ::stat(encoded(planned.target).constData(), &st) == 0 ? (st.st_mode & 0666) : 0666;
        int fd = -1;
        // A last holder removes the lock file as it lets go: a refusal then
        // lasts a moment, and a lock taken on the removed file is taken again.
        for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
            // Twenty tries with 10 ms between them wait about 200 ms for a holder that is letting
            // go. A failure to open the file at all ends the tries at once.
            const int candidate = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, perms);
            if (candidate < 0) break;
            // The zeroed start and length cover the whole file, and open file description locks
            // require l_pid to be zero.
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            const bool locked = ::fcntl(candidate, F_OFD_SETLK, &fl) == 0;
            if (locked && isCurrentFile(candidate, name)) {
                fd = candidate;
                break;
            }
            ::close(candidate);
            QThread::msleep(10);
        }
        if (fd < 0)
            return QStringLiteral("文件'") + planned.target +
                   QStringLiteral("'正在被使用。请先关闭使用它的程序，再执行本SP的安装。");
        m_held.push_back({fd, name});
    }
    return QString();
}

QString InstallJournalPath(const SetupPlaces& places) {
    return QDir(places.configFolder).filePath(QStringLiteral("setup-run.journal"));
}

// Defined here so that the header needs no QLockFile.
struct SetupRunLock::Held {
    explicit Held(const QString& path) : file(path) {}
    QLockFile file;
};

SetupRunLock::SetupRunLock(const SetupPlaces& places)
    : m_held(std::make_unique<Held>(QDir(places.configFolder).filePath(QStringLiteral("setup-run.lock")))) {
    // Only a running process keeps it: one left by a killed run is taken.
    m_held->file.setStaleLockTime(0);
}

// Defaulted here because unique_ptr can destroy Held only where that type is complete.
SetupRunLock::~SetupRunLock() = default;

bool SetupRunLock::acquire() {
    QDir().mkpath(QFileInfo(m_held->file.fileName()).absolutePath());
    // A second call by the same holder succeeds at once, and a timeout of zero means that a lock
    // held elsewhere is reported without waiting.
    return m_held->file.isLocked() || m_held->file.tryLock(0);
}

// Reads the whole journal first, then picks a direction: a "commit" record anywhere means cleaning
// up forwards, none means undoing backwards. If no journal can be opened, the outcome stays at its
// defaults.
RecoveryOutcome RecoverInterruptedInstall(const QString& journalPath) {
    RecoveryOutcome outcome;
    QFile journal(journalPath);
    if (!journal.open(QIODevice::ReadOnly)) return outcome;
    const std::vector<JournalRecord> records = readJournal(journal.readAll());
    journal.close();
    outcome.found = true;
    for (const JournalRecord& r : records) outcome.finished = outcome.finished || r.kind == "commit";

    // A set the program opened since is not touched under it.
    std::vector<PlannedFile> sets;
    for (const JournalRecord& r : records)
        if ((r.kind == "replace" || r.kind == "add") && !r.paths.isEmpty()) {
            // Only the target is filled in, as it is the one field SetUseLocks::acquire reads.
            PlannedFile f;
            f.target = r.paths.first();
            sets.push_back(f);
        }
    // Lives until the function returns, so the sets stay locked through all the renames and
    // removals below.
    SetUseLocks locks;
    if (const QString refusal = locks.acquire(sets); !refusal.isEmpty()) {
        outcome.refused = true;
        outcome.message = QStringLiteral("上次安装没有正常结束，需要恢复其中的文件。") + refusal;
        return outcome;
    }

    if (outcome.finished) {
        // Every file was in place: what is left is to drop the old ones.
        for (const JournalRecord& r : records) {
            if ((r.kind == "keep" || r.kind == "temp") && r.paths.size() == 1) removeFile(r.paths[0]);
            if (r.kind == "replace" && r.paths.size() == 2) removeFile(r.paths[1]);
        }
    } else {
        // Undone from the last change back to the first.
        QSet<QString> putBack;
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            const JournalRecord& r = *it;
            if (r.kind == "replace" && r.paths.size() == 2) {
                const QString& target = r.paths[0];
                const QString& aside = r.paths[1];
                putBack.insert(aside);
                if (!exists(aside)) continue;  // the link was never made: the target is the old file
                if (::rename(encoded(aside).constData(), encoded(target).constData()) != 0) {
                    outcome.unrestored << target;
                    continue;
                }
                // Not yet replaced, the aside is a second name of the target
                // itself, which rename leaves.
                if (exists(aside)) removeFile(aside);
            } else if (r.kind == "keep" && r.paths.size() == 1) {
                // A "keep" with no "replace" means the run stopped before touching the target, so
                // the aside is merely a spare.
                if (!putBack.contains(r.paths[0])) removeFile(r.paths[0]);
            } else if ((r.kind == "add" || r.kind == "temp") && r.paths.size() == 1) {
                removeFile(r.paths[0]);
            } else if (r.kind == "folder" && r.paths.size() == 1) {
                // rmdir removes only an empty folder, so one that has since received other files
                // stays. Its record was written before those of the files in it, so it is reached
                // after them.
                QDir().rmdir(r.paths[0]);
            }
        }
    }
    // With a target still unrestored, the journal is kept so that the next recovery can try again.
    if (outcome.unrestored.isEmpty()) QFile::remove(journalPath);
    outcome.message =
        outcome.finished ? QStringLiteral("上次安装在结束前中断，已完成其余的清理工作。")
        : outcome.unrestored.isEmpty()
            ? QStringLiteral("上次安装没有完成，已恢复安装前的文件。")
            : QStringLiteral("上次安装没有完成，以下文件不能恢复，原文件保留在其旁边以“.sp-old”结尾的文件中：") +
                  outcome.unrestored.join(QStringLiteral("，"));
    return outcome;
}

InstallTransaction::InstallTransaction(QString journalPath) : m_journalPath(std::move(journalPath)) {}

InstallTransaction::~InstallTransaction() {
    // Both lists are empty after commit or rollback, so this acts only on a transaction left open.
    // The close that follows covers a run whose journal was started but which put nothing in
    // place.
    if (!m_done.empty() || !m_createdFolders.empty()) rollback();
    closeJournal(false);
}

bool InstallTransaction::record(const char* kind, const QStringList& paths) {
    if (m_journalPath.isEmpty()) return true;
    // The journal is opened at the first record, so a transaction that changes nothing leaves an
    // existing journal alone. From then on O_TRUNC has discarded whatever it held.
    if (m_journal < 0) {
        const QString folder = QFileInfo(m_journalPath).absolutePath();
        QDir().mkpath(folder);
        m_journal = ::open(encoded(m_journalPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        if (m_journal < 0) return false;
        // The journal's name reaches the disk before any change it guards.
        const int dir = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    const QByteArray line = journalLine(kind, paths);
    // A short write counts as failure just like an error, and fdatasync must succeed before the
    // caller goes on to the change.
    return ::write(m_journal, line.constData(), size_t(line.size())) == line.size() && ::fdatasync(m_journal) == 0;
}

// The order is temporary copy, digest check, aside, rename, each with its journal record written
// beforehand. A failure returns without undoing earlier files; that is left to rollback or the
// destructor.
bool InstallTransaction::install(const PlannedFile& planned, QString* reason) {
    const QFileInfo targetInfo(planned.target);
    const QString folder = targetInfo.absolutePath();
    const QString journalFailure = QStringLiteral("不能写入安装记录") + m_journalPath;
    if (!QFileInfo(folder).isDir()) {
        // Only the last level is made.
        if (!record("folder", {folder})) {
            *reason = journalFailure;
            return false;
        }
        if (!QDir().mkdir(folder)) {
            *reason = QStringLiteral("不能建立目录") + folder;
            return false;
        }
        m_createdFolders.push_back(folder);
    }
    struct stat old {};
    // lstat looks at the name itself, so a symbolic link at the target is refused as not being a
    // regular file instead of being followed.
    const bool replacing = ::lstat(encoded(planned.target).constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        *reason = planned.target + QStringLiteral("不是一个文件");
        return false;
    }
    struct stat src {};
    if (::stat(encoded(planned.source).constData(), &src) != 0) {
        *reason = QStringLiteral("不能读取") + planned.source + QStringLiteral("：") + systemReason();
        return false;
    }

    const QString tempName = besideName(planned.target, "sp-new");
    if (!record("temp", {tempName})) {
        *reason = journalFailure;
        return false;
    }
    QFile source(planned.source);
    // O_EXCL fails if the name was taken since besideName looked, and mode 0600 keeps the
    // unfinished copy private until fchmod below.
    const int fd = ::open(encoded(tempName).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    QFile temp;
    if (!source.open(QIODevice::ReadOnly) || fd < 0 ||
        !temp.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        // A valid descriptor proves that this call created the temporary file, so only then is it
        // removed.
        if (fd >= 0) {
            ::close(fd);
            removeFile(tempName);
        }
        *reason = QStringLiteral("不能写入目录") + folder;
        return false;
    }
    bool written = true;
    while (written && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        written = source.error() == QFileDevice::NoError && temp.write(chunk) == chunk.size();
    }
    // flush hands Qt's buffer to the system before fsync forces it to disk, so the later rename
    // cannot publish a name whose data was never written.
    written = written && temp.flush() && ::fsync(fd) == 0;
    // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644.
    const mode_t mode = (replacing ? old.st_mode : src.st_mode) & 07777;
    written = written && ::fchmod(fd, mode) == 0;
    if (replacing) (void)!::fchown(fd, old.st_uid, old.st_gid);  // kept where allowed
    temp.close();
    if (!written) {
        *reason = QStringLiteral("不能写入") + planned.target + QStringLiteral("：") + systemReason();
        removeFile(tempName);
        return false;
    }
    // Reads the copy again through its name, which also catches a source that changed after
    // planning.
    if (FileDigest(tempName) != planned.digest) {
        *reason = QStringLiteral("复制到") + planned.target + QStringLiteral("的文件与SP包中的不符");
        removeFile(tempName);
        return false;
    }

    // Stays empty for a new target, and rollback and commit rely on that to tell an added file
    // from a replaced one.
    QString aside;
    if (replacing) {
        aside = besideName(planned.target, "sp-old");
        if (!record("keep", {aside})) {
            *reason = journalFailure;
            removeFile(tempName);
            return false;
        }
        // A hard link gives the old file a second name without copying it, and the target never
        // goes missing meanwhile. Where links are not possible, a real copy takes its place.
        if (::link(encoded(planned.target).constData(), encoded(aside).constData()) != 0 &&
            !QFile::copy(planned.target, aside)) {
            *reason = QStringLiteral("不能保留原文件") + planned.target;
            removeFile(tempName);
            return false;
        }
    }
    if (!(replacing ? record("replace", {planned.target, aside}) : record("add", {planned.target}))) {
        *reason = journalFailure;
        removeFile(tempName);
        if (!aside.isEmpty()) removeFile(aside);
        return false;
    }
    // The rename swaps the target in one step, so a reader finds either the old file or the new
    // one. The old contents live on under the aside.
    if (::rename(encoded(tempName).constData(), encoded(planned.target).constData()) != 0) {
        *reason = QStringLiteral("不能替换") + planned.target + QStringLiteral("：") + systemReason();
        removeFile(tempName);
        if (!aside.isEmpty()) removeFile(aside);
        return false;
    }
    m_done.push_back({planned.target, aside});
    return true;
}

QStringList InstallTransaction::rollback() {
    QStringList unrestored;
    // Backwards, so that a target installed twice ends at its original: the second aside brings
    // back the first new file, then the first aside brings back the old one.
    for (auto it = m_done.rbegin(); it != m_done.rend(); ++it) {
        const QByteArray target = encoded(it->target);
        // An added file that has already vanished counts as undone.
        const bool ok = it->aside.isEmpty() ? (::unlink(target.constData()) == 0 || errno == ENOENT)
                                            : ::rename(encoded(it->aside).constData(), target.constData()) == 0;
        if (!ok) unrestored << it->target;
    }
    for (auto it = m_createdFolders.rbegin(); it != m_createdFolders.rend(); ++it) QDir().rmdir(*it);
    m_done.clear();
    m_createdFolders.clear();
    // If any target could not be put back, its journal stays for RecoverInterruptedInstall.
    closeJournal(!unrestored.isEmpty());
    return unrestored;
}

void InstallTransaction::commit() {
    // From the commit record on, an interrupted run is finished, not undone.
    record("commit", {});
    // The asides go only after the commit record is attempted, since until then they are what an
    // undo would need.
    for (const Done& d : m_done)
        if (!d.aside.isEmpty()) ::unlink(encoded(d.aside).constData());
    // Emptying the lists is what keeps the destructor from rolling back a finished run.
    m_done.clear();
    m_createdFolders.clear();
    closeJournal(false);
}

void InstallTransaction::closeJournal(bool keep) {
    // Also makes a repeated close do nothing, as when the destructor follows commit or rollback.
    if (m_journal < 0) return;  // this run wrote none
    ::close(m_journal);
    m_journal = -1;
    // A journal whose files could not all be put back stays for the next
    // start, which tries again.
    if (!keep) QFile::remove(m_journalPath);
}

}  // namespace setup
