/*
 * Copies files and moves finished ones into place with plain POSIX calls, turning errno into
 * raised errors. Both placing functions keep one order: set the mode, flush the file through
 * SyncPath, switch the name, then flush the folder. The target name therefore leads to the
 * finished file only after its contents and mode were synced. Nothing is kept between calls.
 */
#include "platform/file_replace.h"

#include "platform/current_error.h"
#include "platform/sql/db_error.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qb {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// A full disk, refused access and a missing file get their own codes; anything else becomes
// CannotOpen. Where cleanup could overwrite errno, callers save it first and pass the saved value.
Error fileError(const QString& what, const QString& path, int err) {
    const int code = err == ENOSPC ? 61 : err == EACCES || err == EPERM || err == EROFS ? DbErrc::PermissionDenied
                                    : err == ENOENT ? DbErrc::FileNotFound : DbErrc::CannotOpen;
    return RaiseError(Error{code, what + QStringLiteral(" '") + path + QStringLiteral("': ") +
                                      QString::fromLocal8Bit(std::strerror(err))});
}

}  // namespace

int FileMode(const QString& path) {
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0)
        return -1;
    // The mask drops the file type but keeps the setuid, setgid and sticky bits with the
    // permissions: 0100644 gives 0644.
    return int(st.st_mode & 07777);
}

int DefaultNewFileMode() {
    // umask() can be read only by setting it, so it is set to 0 and put back at once. A mask of
    // 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return int(0666 & ~mask);
}

Result<void> SyncPath(const QString& path) {
    // Read-only is enough for fsync(), and a folder cannot be opened for writing.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fileError(QStringLiteral("cannot open"), path, errno);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; that is no failure of ours.
    if (rc != 0 && err != EINVAL && err != EBADF && err != EISDIR)
        return fileError(QStringLiteral("cannot sync"), path, err);
    return {};
}

Result<void> CopyFileDurably(const QString& from, const QString& to, int mode) {
    const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fileError(QStringLiteral("cannot read"), from, errno);
    ::unlink(native(to).constData());
    // O_EXCL after the unlink ensures that the bytes go into a file made here, not into one
    // already under that name.
    const int out = ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode < 0 ? 0666 : mode);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return fileError(QStringLiteral("cannot create"), to, err);
    }
    if (mode >= 0)
        ::fchmod(out, mode_t(mode));  // the umask must not narrow it
    char buffer[1 << 16];
    int err = 0;
    while (true) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        // write() may take fewer bytes than offered: if 40000 of 65536 go out, the next pass
        // offers the remaining 25536.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                err = errno;
                break;
            }
            done += w;
        }
        if (err)
            break;
    }
    if (!err && ::fsync(out) != 0)
        err = errno;
    ::close(in);
    // close() can report a delayed write error, so it counts as a failure too; an earlier error
    // takes precedence.
    if (::close(out) != 0 && !err)
        err = errno;
    if (err) {
        ::unlink(native(to).constData());
        return fileError(QStringLiteral("cannot copy to"), to, err);
    }
    return {};
}

Result<void> ReplaceFileAtomically(const QString& finished, const QString& target, int modeIfNew) {
    // With neither a target nor a modeIfNew, mode stays -1 and the finished file keeps its own.
    const int mode = FileMode(target) >= 0 ? FileMode(target) : modeIfNew;
    if (mode >= 0 && ::chmod(native(finished).constData(), mode_t(mode)) != 0)
        return fileError(QStringLiteral("cannot set the mode of"), finished, errno);
    if (auto r = SyncPath(finished); !r)
        return r;
    if (::rename(native(finished).constData(), native(target).constData()) != 0)
        return fileError(QStringLiteral("cannot replace"), target, errno);
    (void)SyncPath(QFileInfo(target).absolutePath());
    // The folder sync's result is dropped because the new file already has the target name by now.
    return {};
}

Result<void> MoveToNewFile(const QString& finished, const QString& target, int mode) {
    if (mode >= 0 && ::chmod(native(finished).constData(), mode_t(mode)) != 0)
        return fileError(QStringLiteral("cannot set the mode of"), finished, errno);
    if (auto r = SyncPath(finished); !r)
        return r;
    // link() refuses an existing name, so a file made meanwhile is kept.
    if (::link(native(finished).constData(), native(target).constData()) != 0) {
        // Saved because the fallback makes further calls; if that fails too, link()'s error is the
        // one reported.
        const int err = errno;
        if (err == EEXIST)
            return RaiseError(Error{DbErrc::InUse, QStringLiteral("文件'") + target + QStringLiteral("'已经存在。")});
        // File systems without hard links: rename after a last look.
        if (QFileInfo::exists(target) || ::rename(native(finished).constData(), native(target).constData()) != 0)
            return fileError(QStringLiteral("cannot create"), target, err);
    } else {
        ::unlink(native(finished).constData());
    }
    (void)SyncPath(QFileInfo(target).absolutePath());
    return {};
}

}  // namespace qb
