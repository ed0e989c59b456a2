#include "platform/file_use_lock.h"

#include "platform/current_error.h"
#include "platform/sql/db_error.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qb {

Result<std::unique_ptr<FileUseLock>> FileUseLock::acquire(const QString& file, Mode mode) {
    const QByteArray lockName = QFile::encodeName(lockPath(file));
    // Everyone who may open the set must be able to open its lock file.
    struct stat st {};
    const mode_t perms = ::stat(QFile::encodeName(file).constData(), &st) == 0 ? (st.st_mode & 0666) : 0666;
    std::unique_ptr<FileUseLock> lock(new FileUseLock);
    lock->m_fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, perms);
    if (lock->m_fd < 0 && errno != ENOENT && errno != ENOTDIR)
        lock->m_fd = ::open(lockName.constData(), O_RDONLY | O_CLOEXEC);
    if (lock->m_fd < 0) {
        if (mode == Mode::Shared)
            return lock;
        return RaiseError(Error{DbErrc::InvalidPath, QStringLiteral("无效的路径或文件名'") + file + QStringLiteral("'。")});
    }
    struct flock fl {};
    fl.l_type = mode == Mode::Shared ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    if (::fcntl(lock->m_fd, F_OFD_SETLK, &fl) != 0) {
        const int err = errno;
        ::close(lock->m_fd);
        lock->m_fd = -1;
        if (err == EAGAIN || err == EACCES)
            return RaiseError(Error{DbErrc::InUse, QStringLiteral("文件'") + file + QStringLiteral("'正在被使用。")});
        // A file system without locks: a shared opening goes on as before;
        // nothing may replace the file on it.
        if (mode == Mode::Shared)
            return lock;
        return RaiseError(Error{DbErrc::InUse, QStringLiteral("文件'") + file + QStringLiteral("'正在被使用。")});
    }
    return lock;
}

FileUseLock::~FileUseLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

}  // namespace qb
