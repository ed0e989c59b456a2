#pragma once
// Who has a shared file open.  SQLite's own locks exist only during a
// transaction, so a workstation that has an account set open but sits idle
// holds none of them; a compact that swapped the file then would leave it
// writing into a deleted file.  Every opening of a set therefore holds a
// shared lock on "<file>-lock" for as long as the set is open, and the
// operations that replace the file (compact, repair, restore) take the
// exclusive lock, which is refused while anyone holds a shared one.
//
// Open-file-description locks (F_OFD_SETLK): they belong to the lock
// file's own descriptor, so closing any other descriptor of the process
// (SQLite's among them) never drops them, and two openings in one process
// exclude each other just as two workstations do.
//
// The lock file goes with its last holder: an exclusive holder removes it
// as it lets go, a shared one that finds nobody else holding it does the
// same.  An opening that took its lock on a file removed meanwhile sees
// that the name no longer leads to that file and takes the lock again on
// the one now there, so two holders never lock two different files.

#include "platform/result.h"

#include <QString>
#include <functional>
#include <memory>

namespace qb {

class FileUseLock {
public:
    enum class Mode { Shared, Exclusive };

    // Never waits for a holder: refused (DbErrc::InUse, "文件'<file>'正在被
    // 使用。") while the other mode is held, after a few retries within a
    // twentieth of a second (the moment a last holder takes to remove the
    // file).  A shared lock in a folder where the lock file
    // cannot be made (a read-only share) is granted without a file: such a
    // set cannot be replaced by anyone either.
    static Result<std::unique_ptr<FileUseLock>> acquire(const QString& file, Mode mode);
    // acquire() for callers that handle a refusal themselves: nullptr when
    // refused, and the current error is left alone.
    static std::unique_ptr<FileUseLock> tryAcquire(const QString& file, Mode mode);
    ~FileUseLock();
    // Removes the lock file of `file` when nobody holds it (a holder killed
    // before it could remove it leaves it behind); never waits, never
    // touches a lock someone holds.
    static void removeIfUnused(const QString& file);
    FileUseLock(const FileUseLock&) = delete;
    FileUseLock& operator=(const FileUseLock&) = delete;

    static QString lockPath(const QString& file) { return file + QStringLiteral("-lock"); }

    // Tests only: runs once, between the opening of the lock file and the
    // lock, the moment at which another holder may remove the file.
    static void SetBeforeLockHook(std::function<void()> hook);

private:
    enum class Outcome { Granted, InUse, NoLockFile };
    struct Taken {
        std::unique_ptr<FileUseLock> lock;
        Outcome outcome;
    };
    FileUseLock() = default;
    // The lock without raising an error; a refusal is tried again
    // `refusalRetries` times after a short pause.
    static Taken take(const QString& file, Mode mode, int refusalRetries);

    int m_fd = -1;
    Mode m_mode = Mode::Shared;
    QByteArray m_name;
};

}  // namespace qb
