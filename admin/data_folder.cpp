#include "admin/data_folder.h"

#include "admin/account_register.h"
#include "admin/manager_db.h"
#include "admin/sample_set.h"
#include "admin/user_identity.h"
#include "common/messages.h"
#include "db/schema/template.h"
#include "platform/current_error.h"
#include "platform/file_replace.h"
#include "platform/profile/app_paths.h"
#include "platform/sql/db.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace qb::admin {

namespace {

// How long a start waits for another one that prepares the folder (it may
// be showing a message to its user); afterwards it goes on by itself.
constexpr int kStartLockWaitMs = 10 * 60 * 1000;

void removeDatabaseFile(const QString& file) {
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-journal"));
}

// The first start: the manager database made under its own name with the
// register located and the sample set made, then given its name.
Result<void> makeManagerDatabaseWithSample() {
    const QString target = db::ManagerDatabasePath();
    const QString building = target + QLatin1String(kFirstStartSuffix);
    // What a start cut off before its end left behind; nobody else uses it
    // while we hold the start lock.
    removeDatabaseFile(building);
    if (auto built = db::EnsureManagerDatabase(building); !built)
        return built.error();
    {
        auto opened = Db::open(building);
        if (!opened)
            return opened.error();
        Db& manager = **opened;
        if (auto r = EnsureManagerLifecycleTables(manager); !r)
            return r.error();
        EnsureManagerIdentity(manager);
        // The sample reports its own failure; the manager database is
        // needed whatever became of it.
        (void)EnsureSampleAccountSet(manager, true);
        // The register in the data folder, also when the sample was left by
        // an earlier start and so not made now.
        QString registerPath;
        if (!GetManagerDbLocation(manager, registerPath)) {
            registerPath = DataFolder() + QStringLiteral("VxAisMng.QVM");
            if (EnsureRegisterFile(registerPath))
                (void)SetManagerDbLocation(manager, registerPath);
        }
    }
    if (auto moved = MoveToNewFile(building, target, DefaultNewFileMode()); !moved) {
        removeDatabaseFile(building);
        return moved.error();
    }
    return {};
}

}  // namespace

bool OpenDataFolderAtStart() {
    QLockFile lock(DataFolder() + QLatin1String(kStartLockName));
    lock.setStaleLockTime(0);  // only a running process keeps it
    // A folder where the lock cannot be made (read-only) cannot be prepared
    // by anyone either: go on and open what is there.
    (void)lock.tryLock(kStartLockWaitMs);
    (void)db::EnsureTemplateAccountSet();
    if (!QFileInfo::exists(db::ManagerDatabasePath())) {
        if (auto made = makeManagerDatabaseWithSample(); !made)
            ClearCurrentError();  // the opening below reports the manager database
    }
    if (auto opened = OpenManagerDb(); !opened) {
        if (lock.isLocked())
            lock.unlock();
        common::ReportFileError(db::ManagerDatabasePath());
        return false;
    }
    return true;
}

}  // namespace qb::admin
