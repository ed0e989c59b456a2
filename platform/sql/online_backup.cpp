#include "platform/sql/online_backup.h"

#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QFile>

namespace qb {

Result<void> BackupDatabaseToFile(Db& source, const QString& target) {
    sqlite3* to = nullptr;
    const QByteArray name = target.toUtf8();
    int rc = sqlite3_open_v2(name.constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(to, 5000);
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", source.handle().getHandle(), "main");
        if (!backup) {
            rc = sqlite3_extended_errcode(to);
        } else {
            // One step for the whole file: one read transaction on the source.
            // A workstation that writes without pause frees the file only for
            // moments, which a short, steady retry catches (the engine's own
            // busy handler backs off too far); 30 seconds at most.
            for (int tries = 0; tries < 6000; ++tries) {
                rc = sqlite3_backup_step(backup, -1);
                if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                    break;
                sqlite3_sleep(1 + tries % 7);
            }
            sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
    }
    const QString message = to ? QString::fromUtf8(sqlite3_errmsg(to)) : QString();
    sqlite3_close_v2(to);
    if (rc != SQLITE_OK)
        return RaiseError(Error{MapSqliteError(rc), message + QStringLiteral(" [backup to ") + target + u']'});
    return {};
}

}  // namespace qb
