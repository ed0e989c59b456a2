#include "setup/install_run.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setup {
namespace {

QString slashes(QString name) { return name.replace(u'\\', u'/'); }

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
        if (line.size() < 67 || line.at(64) != ' ' || (line.at(65) != ' ' && line.at(65) != '*')) continue;
        const QByteArray hex = line.left(64).toLower();
        if (QByteArray::fromHex(hex).toHex() != hex) continue;
        QByteArray name = line.mid(66);
        if (escaped) name.replace("\\n", "\n").replace("\\\\", "\\");
        digests.insert(slashes(QString::fromUtf8(name)), hex);
    }
    return digests;
}

bool isAccountSetFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

bool isCurrentFile(int fd, const QByteArray& name) {
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || ::stat(name.constData(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// A name beside `path` that does not exist yet: "<folder>/.<name>.<tag>-<n>".
QString besideName(const QString& path, const char* tag) {
    const QFileInfo info(path);
    for (int n = 1;; ++n) {
        const QString candidate = info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' +
                                  QLatin1String(tag) + u'-' + QString::number(n);
        struct stat st {};
        if (::lstat(encoded(candidate).constData(), &st) != 0) return candidate;
    }
}

}  // namespace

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

InstallPlan PlanInstallation(const SetupList& list, const std::vector<clsComponent>& components,
                             const QString& chosenFolder, const std::function<bool(const QString&)>& checking) {
    InstallPlan plan;
    QString chosen = slashes(chosenFolder.trimmed());
    if (chosen.size() > 1 && chosen.endsWith(u'/')) chosen.chop(1);
    const QString pack = list.places().packFolder;
    for (int c = 0; c < int(components.size()); ++c) {
        for (const clsFile& file : components[size_t(c)].Files) {
            if (file.HasNoTargetFolder()) {
                plan.refusal = QStringLiteral("安装清单中文件“") + file.Name + QStringLiteral("”的目标位置") +
                               file.TargetPathFlag() + QStringLiteral("在本系统中没有对应的目录，不能安装。");
                return plan;
            }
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
            planned.file = &file;
            planned.source = QDir::cleanPath(pack + u'/' + slashes(file.Name));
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
        if (planned.digest.isEmpty() || FileDigest(planned.source) != planned.digest) {
            plan.refusal = QStringLiteral("SP包中文件“") + name + QStringLiteral("”的校验值不符，不能安装。");
            return plan;
        }
    }
    return plan;
}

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
        if (isCurrentFile(h.fd, h.name)) ::unlink(h.name.constData());
        ::close(h.fd);
    }
}

QString SetUseLocks::acquire(const std::vector<PlannedFile>& files) {
    for (const PlannedFile& planned : files) {
        if (!isAccountSetFile(planned.target)) continue;
        const QByteArray name = encoded(planned.target + QStringLiteral("-lock"));
        bool already = false;
        for (const Held& h : m_held) already = already || h.name == name;
        if (already) continue;
        struct stat st {};
        const mode_t perms = ::stat(encoded(planned.target).constData(), &st) == 0 ? (st.st_mode & 0666) : 0666;
        int fd = -1;
        // A last holder removes the lock file as it lets go: a refusal then
        // lasts a moment, and a lock taken on the removed file is taken again.
        for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
            const int candidate = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, perms);
            if (candidate < 0) break;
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

InstallTransaction::~InstallTransaction() {
    if (!m_done.empty() || !m_createdFolders.empty()) rollback();
}

bool InstallTransaction::install(const PlannedFile& planned, QString* reason) {
    const QFileInfo targetInfo(planned.target);
    const QString folder = targetInfo.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        // Only the last level is made.
        if (!QDir().mkdir(folder)) {
            *reason = QStringLiteral("不能建立目录") + folder;
            return false;
        }
        m_createdFolders.push_back(folder);
    }
    struct stat old {};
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

    QFile source(planned.source);
    QTemporaryFile temp(folder + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".XXXXXX"));
    temp.setAutoRemove(true);
    if (!source.open(QIODevice::ReadOnly) || !temp.open()) {
        *reason = QStringLiteral("不能写入目录") + folder;
        return false;
    }
    bool written = true;
    while (written && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        written = source.error() == QFileDevice::NoError && temp.write(chunk) == chunk.size();
    }
    written = written && temp.flush() && ::fsync(temp.handle()) == 0;
    const mode_t mode = (replacing ? old.st_mode : src.st_mode) & 07777;
    written = written && ::fchmod(temp.handle(), mode) == 0;
    if (replacing) (void)!::fchown(temp.handle(), old.st_uid, old.st_gid);  // kept where allowed
    temp.close();
    if (!written) {
        *reason = QStringLiteral("不能写入") + planned.target + QStringLiteral("：") + systemReason();
        return false;
    }
    if (FileDigest(temp.fileName()) != planned.digest) {
        *reason = QStringLiteral("复制到") + planned.target + QStringLiteral("的文件与SP包中的不符");
        return false;
    }

    QString aside;
    if (replacing) {
        aside = besideName(planned.target, "sp-old");
        if (::link(encoded(planned.target).constData(), encoded(aside).constData()) != 0 &&
            !QFile::copy(planned.target, aside)) {
            *reason = QStringLiteral("不能保留原文件") + planned.target;
            return false;
        }
    }
    if (::rename(encoded(temp.fileName()).constData(), encoded(planned.target).constData()) != 0) {
        *reason = QStringLiteral("不能替换") + planned.target + QStringLiteral("：") + systemReason();
        if (!aside.isEmpty()) ::unlink(encoded(aside).constData());
        return false;
    }
    temp.setAutoRemove(false);  // it is the target now
    m_done.push_back({planned.target, aside});
    return true;
}

QStringList InstallTransaction::rollback() {
    QStringList unrestored;
    for (auto it = m_done.rbegin(); it != m_done.rend(); ++it) {
        const QByteArray target = encoded(it->target);
        const bool ok = it->aside.isEmpty() ? (::unlink(target.constData()) == 0 || errno == ENOENT)
                                            : ::rename(encoded(it->aside).constData(), target.constData()) == 0;
        if (!ok) unrestored << it->target;
    }
    for (auto it = m_createdFolders.rbegin(); it != m_createdFolders.rend(); ++it) QDir().rmdir(*it);
    m_done.clear();
    m_createdFolders.clear();
    return unrestored;
}

void InstallTransaction::commit() {
    for (const Done& d : m_done)
        if (!d.aside.isEmpty()) ::unlink(encoded(d.aside).constData());
    m_done.clear();
    m_createdFolders.clear();
}

}  // namespace setup
