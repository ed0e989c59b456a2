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
// exclude each other just as two workstations do.  The lock file is left in
// place: removing it would race with the next opening.

#include "platform/result.h"

#include <QString>
#include <memory>

namespace qb {

class FileUseLock {
public:
    enum class Mode { Shared, Exclusive };

    // Never waits.  Refused (DbErrc::InUse, "文件'<file>'正在被使用。") while
    // the other mode is held.  A shared lock in a folder where the lock file
    // cannot be made (a read-only share) is granted without a file: such a
    // set cannot be replaced by anyone either.
    static Result<std::unique_ptr<FileUseLock>> acquire(const QString& file, Mode mode);
    ~FileUseLock();
    FileUseLock(const FileUseLock&) = delete;
    FileUseLock& operator=(const FileUseLock&) = delete;

    static QString lockPath(const QString& file) { return file + QStringLiteral("-lock"); }

private:
    FileUseLock() = default;
    int m_fd = -1;
};

}  // namespace qb
