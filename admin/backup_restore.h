#pragma once
// Backup and restore of account-set files.
//
// A backup is a copy of the set taken with SQLite's online backup (one
// consistent state, while other workstations go on writing), its scratch
// tables emptied and, on request, compacted, stored either as a plain
// database file or packed: our own header with the unpacked size, followed
// by a zlib stream, so a packed backup never opens as a database.  Every
// working file lies beside its target and is removed on every way out.  A
// restore always writes a new file, and only one that passes the checks of
// an opening.
//
// These functions work on files; the open set is backed up while it stays
// attached.

#include "platform/result.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace qb::admin {

// The settings of the backup dialog, kept per user (section "Backup").
struct BackupSettings {
    QString folder;        // BackupPath, default the data folder
    bool compact = true;   // CompactDB
    bool compress = true;  // Compress ("-1" or "0")
};
BackupSettings ReadBackupSettings();
void SaveBackupSettings(const BackupSettings& settings);
// BackupFile: the base name of the last backup written.
QString LastBackupBase();

// The backup's base name in `folder` for `base`: base itself when free;
// otherwise, after asking, base + today ("YYYY-MM-DD"), asking again before
// overwriting that one.  Nullopt when the user declines.
std::optional<QString> ChooseBackupBase(const QString& folder, const QString& base, const QDate& today);

// The backup of a closed account-set file into folder/base.AIB.  Reports
// every failure itself and returns false; on success shows the closing
// message and remembers the base name.  Once the name is settled, `release`
// runs (closing windows, detaching the set; false stops the backup) and
// `reattach` runs on every way out after it.
bool BackupAccountSetFile(const QString& source, const QString& folder, bool compact, bool compress,
                          const std::function<bool()>& release = {}, const std::function<void()>& reattach = {});

// The backup of the open set: its windows closed first when asked; the set
// stays attached.
bool BackupAccountSet(const QString& folder, bool closeWindows, bool compact, bool compress);
// The backup dialog, then the backup; true when a backup was written.
bool RunBackupDialog(bool closeWindows, bool hideCancel);
// The restore command: a backup file, then a new account-set file to write;
// the restored set is opened when no set was open.
void RestoreAccountSet();

// True when the file opens as a SQLite database with a readable catalogue.
bool IsDatabaseFile(const QString& path);
// Empties the scratch tables that the file's _TempTable lists.
void ClearScratchTablesOfFile(const QString& path);
// Compacts a database file in place: VACUUM INTO a file beside it, which
// then replaces it with one rename (admin/set_replacement.h).  Refused
// (DbErrc::InUse) while any workstation has the file open.
Result<void> CompactSetFile(const QString& path);
bool CompactAccountSetFile(const QString& path);

// Packing, streamed file to file: "QBAIB", version byte 2, the unpacked size
// (8 bytes, big-endian), a zlib stream.  Version 1 (qCompress: a 4-byte size
// and a zlib stream) is still read.  Unpacking writes no more than the size
// the header gives, checks it against the free space first, and fails when
// the stream ends at any other size.
Result<void> PackBackupFile(const QString& database, const QString& packed);
Result<void> UnpackBackupFile(const QString& packed, const QString& database);
// True when the file starts with the packed header.
bool IsPackedBackup(const QString& path);

enum class RestoreOutcome { Restored, Kept, Declined, Failed };
// Restores backup file `backup` into the new file `target` (which must not
// exist).  A file that is not an account set is kept only when the user
// says so.  Failures are reported.
RestoreOutcome RestoreBackupFile(const QString& backup, const QString& target);

}  // namespace qb::admin
