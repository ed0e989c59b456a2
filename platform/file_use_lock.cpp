#include "platform/file_use_lock.h"

#include "platform/current_error.h"
#include "platform/sql/db_error.h"

#include <QFile>
#include <QThread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace qb {

namespace {

// A holder that unlinks the lock file does so while it holds it
// exclusively, and only for the moment before it closes: a refusal met then
// is gone a moment later.  A real holder (a compact, an open set) keeps it
// far longer than these retries wait.
constexpr int kRefusalRetries = 5;
constexpr int kRefusalPauseMs = 10;
// How often a lock taken on a file that was unlinked meanwhile is taken
// again on the new one before the opening gives up.
constexpr int kReplacedRetries = 20;

// True when the descriptor is still the file under the lock path: a lock on
// an unlinked (or replaced) lock file guards nothing.
bool isCurrentFile(int fd, const QByteArray& name) {
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || ::stat(name.constData(), &named) != 0)
        return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

std::function<void()>& beforeLockHook() {
    static std::function<void()> hook;
    return hook;
}

Error inUse(const QString& file) {
    return RaiseError(Error{DbErrc::InUse, QStringLiteral("文件'") + file + QStringLiteral("'正在被使用。")});
}

}  // namespace

FileUseLock::Taken FileUseLock::take(const QString& file, Mode mode, int refusalRetries) {
    const QByteArray lockName = QFile::encodeName(lockPath(file));
    // Everyone who may open the set must be able to open its lock file.
    struct stat st {};
    const mode_t perms = ::stat(QFile::encodeName(file).constData(), &st) == 0 ? (st.st_mode & 0666) : 0666;
    std::unique_ptr<FileUseLock> lock(new FileUseLock);
    lock->m_name = lockName;
    lock->m_mode = mode;
    int refusals = 0;
    int replaced = 0;
    while (true) {
        lock->m_fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, perms);
        if (lock->m_fd < 0 && errno != ENOENT && errno != ENOTDIR)
            lock->m_fd = ::open(lockName.constData(), O_RDONLY | O_CLOEXEC);
        if (lock->m_fd < 0) {
            if (mode == Mode::Shared)
                return {std::move(lock), Outcome::Granted};
            return {nullptr, Outcome::NoLockFile};
        }
        if (auto hook = std::exchange(beforeLockHook(), nullptr))
            hook();
        struct flock fl {};
        fl.l_type = mode == Mode::Shared ? F_RDLCK : F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 0;
        const bool locked = ::fcntl(lock->m_fd, F_OFD_SETLK, &fl) == 0;
        const int err = errno;
        const bool current = isCurrentFile(lock->m_fd, lockName);
        if (locked && current)
            return {std::move(lock), Outcome::Granted};
        ::close(lock->m_fd);
        lock->m_fd = -1;
        if (!locked && err != EAGAIN && err != EACCES) {
            // A file system without locks: a shared opening goes on as
            // before; nothing may replace the file on it.
            if (mode == Mode::Shared)
                return {std::move(lock), Outcome::Granted};
            return {nullptr, Outcome::InUse};
        }
        if (!current) {
            // Its last holder removed this lock file meanwhile: a lock on it
            // guards nothing, so the one now under the name is taken.
            if (++replaced > kReplacedRetries)
                return {nullptr, Outcome::InUse};
            continue;
        }
        if (refusals++ >= refusalRetries)
            return {nullptr, Outcome::InUse};
        QThread::msleep(kRefusalPauseMs);
    }
}

Result<std::unique_ptr<FileUseLock>> FileUseLock::acquire(const QString& file, Mode mode) {
    Taken taken = take(file, mode, kRefusalRetries);
    switch (taken.outcome) {
    case Outcome::Granted:
        return std::move(taken.lock);
    case Outcome::NoLockFile:
        return RaiseError(
            Error{DbErrc::InvalidPath, QStringLiteral("无效的路径或文件名'") + file + QStringLiteral("'。")});
    case Outcome::InUse:
        break;
    }
    return inUse(file);
}

void FileUseLock::SetBeforeLockHook(std::function<void()> hook) {
    beforeLockHook() = std::move(hook);
}

std::unique_ptr<FileUseLock> FileUseLock::tryAcquire(const QString& file, Mode mode) {
    return take(file, mode, kRefusalRetries).lock;
}

FileUseLock::~FileUseLock() {
    if (m_fd < 0)
        return;
    if (m_mode == Mode::Exclusive) {
        // Nobody else holds it: the file goes while we still do, so an
        // opening that took a lock on it meanwhile sees it gone and retries.
        if (isCurrentFile(m_fd, m_name))
            ::unlink(m_name.constData());
        ::close(m_fd);
        return;
    }
    ::close(m_fd);
    // The last one out removes the lock file; while anyone else holds it
    // the exclusive lock is refused and the file stays.
    removeIfUnused(QFile::decodeName(m_name.chopped(int(sizeof("-lock") - 1))));
}

void FileUseLock::removeIfUnused(const QString& file) {
    if (QFile::exists(lockPath(file)))
        take(file, Mode::Exclusive, 0);  // the exclusive holder removes it as it lets go
}

}  // namespace qb
