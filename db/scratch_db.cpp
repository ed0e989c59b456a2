#include "db/scratch_db.h"

#include "db/schema/schema_file.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <memory>

namespace qb::db {

namespace {

std::vector<ScratchContribution>& contributions() {
    static std::vector<ScratchContribution> list;
    return list;
}

std::unique_ptr<Db>& handle() {
    static std::unique_ptr<Db> temp;
    return temp;
}

// The claim on this instance's file, held while it is open.
std::unique_ptr<QLockFile>& claim() {
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

QString& openPath() {
    static QString path;
    return path;
}

// The k-th scratch file name of a folder: PlumeTempDB.dat, then
// PlumeTempDB-2.dat, PlumeTempDB-3.dat ...
QString scratchName(int k) {
    if (k <= 1)
        return QString::fromLatin1(kScratchDbName);
    QString name = QString::fromLatin1(kScratchDbName);
    return name.insert(name.lastIndexOf(QLatin1Char('.')), QStringLiteral("-%1").arg(k));
}

// A lock that only a running process of this computer keeps: QLockFile
// takes over one whose process is gone, and never one by age alone.
std::unique_ptr<QLockFile> tryClaim(const QString& file) {
    auto lock = std::make_unique<QLockFile>(file + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

void removeScratchFiles(const QString& file) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

// The files of instances that are gone, other than the first name (which
// the next instance reuses anyway): each is claimed before it is removed, so
// a file in use is never touched.
void cleanGoneInstances(const QDir& dir, const QString& mine) {
    const QString pattern = QString::fromLatin1(kScratchDbName).replace(QStringLiteral(".dat"), QStringLiteral("-*.dat"));
    for (const QString& name : dir.entryList({pattern}, QDir::Files)) {
        const QString file = dir.filePath(name);
        if (file == mine)
            continue;
        if (auto lock = tryClaim(file)) {
            removeScratchFiles(file);
            lock->unlock();
        }
    }
}

}  // namespace

void RegisterScratchTables(ScratchContribution contribution) {
    if (HasScratchContribution(contribution.owner))
        return;
    contributions().push_back(std::move(contribution));
}

bool HasScratchContribution(const QString& owner) {
    for (const ScratchContribution& c : contributions())
        if (c.owner == owner)
            return true;
    return false;
}

void ClearScratchContributions() {
    contributions().clear();
}

std::uint32_t ScratchVersion() {
    SchemaFingerprint fingerprint;
    for (const ScratchContribution& c : contributions()) {
        fingerprint.add(c.owner);
        for (const TableDdl& t : c.tables) {
            fingerprint.add(t.name);
            fingerprint.add(t.ddl);
        }
    }
    return fingerprint.result();
}

Result<void> BuildScratchCleanCopy(const QString& path) {
    return BuildSchemaFile(path, [](Db& db) -> Result<void> {
        for (const ScratchContribution& c : contributions()) {
            if (auto r = CreateSchemaTables(db, c.tables); !r)
                return Error{r.error().code, c.owner + QStringLiteral(": ") + r.error().text};
        }
        return {};
    }, ScratchVersion());
}

Result<bool> EnsureScratchCleanCopy(const QString& path) {
    if (QFile::exists(path) && SchemaFileVersion(path) == ScratchVersion())
        return false;
    if (auto r = BuildScratchCleanCopy(path); !r)
        return r.error();
    return true;
}

Result<void> OpenScratchDatabase(const QString& folder) {
    CloseScratchDatabase();
    QDir dir(folder);
    const QString clean = dir.filePath(QString::fromLatin1(kScratchCleanName));
    if (auto made = EnsureScratchCleanCopy(clean); !made)
        return made.error();
    // The first file no running instance claims is this instance's; one in
    // use by another instance of this data folder is left alone, and so is
    // its journal.
    QString file;
    std::unique_ptr<QLockFile> lock;
    for (int k = 1; !lock && k <= kMaxScratchInstances; ++k) {
        file = dir.filePath(scratchName(k));
        lock = tryClaim(file);
    }
    if (!lock)
        return Error{DbErrc::OpenedExclusively, QString::fromUtf8("无法重建临时数据库：") + file};
    // Whatever the last run of this file left behind goes: the scratch rows
    // are worthless once their windows are gone.
    removeScratchFiles(file);
    if (QFile::exists(file))
        return Error{DbErrc::OpenedExclusively, QString::fromUtf8("无法重建临时数据库：") + file};
    if (!QFile::copy(clean, file))
        return Error{DbErrc::CannotOpen, QString::fromUtf8("无法重建临时数据库：") + file};
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    Db::Options options;
    options.exclusive = true;
    auto opened = Db::open(file, options);
    if (!opened)
        return opened.error();
    // The file is made anew from the clean copy at every start, so what a
    // crash or power cut leaves in it is never read again: no write waits
    // for the disk, and the rollback journal stays in memory (a transaction
    // still rolls back whole).  Deleted rows are zeroed where their page is
    // written anyway, but a page they free is not rewritten with zeros: that
    // would copy every freed page into the journal in memory (SQLite may be
    // built to rewrite them).  The rows a window writes are read back page by
    // page in order, so a page cache of 16 MB serves them as well as the
    // account set's 64 MB: a large book's rows spill to the file (which the
    // system caches) instead of staying in the process for good.
    for (const char* pragma : {"PRAGMA synchronous=OFF", "PRAGMA journal_mode=MEMORY", "PRAGMA secure_delete=FAST",
                               "PRAGMA cache_size=-16384"})
        if (auto r = (*opened)->exec(QString::fromLatin1(pragma)); !r)
            return r.error();
    handle() = std::move(*opened);
    claim() = std::move(lock);
    openPath() = file;
    cleanGoneInstances(dir, file);
    return {};
}

void CloseScratchDatabase() {
    handle().reset();
    if (claim()) {
        // A numbered file is this instance's alone: it goes with it.
        if (openPath() != QFileInfo(openPath()).dir().filePath(scratchName(1)))
            removeScratchFiles(openPath());
        claim()->unlock();
        claim().reset();
    }
    openPath().clear();
}

QString ScratchDatabasePath() {
    return openPath();
}

Db* TempDb() {
    return handle().get();
}

}  // namespace qb::db
