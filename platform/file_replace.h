#pragma once
// Replacing a shared file so that a crash at any moment leaves either the
// old or the new file under its name: the new file is finished and synced
// beside its target, then takes the target's place with one rename().

#include "platform/result.h"

#include <QString>

namespace qb {

// Permission bits of an existing file, or -1.
int FileMode(const QString& path);
// The mode of a newly made file: 0666 less the process's umask.
int DefaultNewFileMode();

// Flushes a file, or a folder's entries, to the disk.
Result<void> SyncPath(const QString& path);

// Copies `from` into the new file `to` (replacing a leftover of that name)
// with the given mode, and syncs it.  A failure removes `to`.
Result<void> CopyFileDurably(const QString& from, const QString& to, int mode);

// Gives the finished file the target's mode (or `modeIfNew` when there is
// no target), syncs it, renames it over the target in one step and syncs the
// folder.  The finished file must be in the target's folder.
Result<void> ReplaceFileAtomically(const QString& finished, const QString& target, int modeIfNew = -1);

// Moves the finished file to `target`, which must not exist (never replaced,
// also when another process makes it meanwhile); mode as given.
Result<void> MoveToNewFile(const QString& finished, const QString& target, int mode);

}  // namespace qb
