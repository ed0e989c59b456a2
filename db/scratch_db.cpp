#include "db/scratch_db.h"

#include "db/schema/schema_file.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"

#include <QDir>
#include <QFile>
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
    const QString file = dir.filePath(QString::fromLatin1(kScratchDbName));
    if (auto made = EnsureScratchCleanCopy(clean); !made)
        return made.error();
    // Whatever the last run left behind goes: the scratch rows are worthless
    // once their windows are gone.
    if (QFile::exists(file) && !QFile::remove(file))
        return Error{DbErrc::OpenedExclusively, QString::fromUtf8("无法重建临时数据库：") + file};
    if (!QFile::copy(clean, file))
        return Error{DbErrc::CannotOpen, QString::fromUtf8("无法重建临时数据库：") + file};
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    Db::Options options;
    options.exclusive = true;
    auto opened = Db::open(file, options);
    if (!opened)
        return opened.error();
    handle() = std::move(*opened);
    return {};
}

void CloseScratchDatabase() {
    handle().reset();
}

Db* TempDb() {
    return handle().get();
}

}  // namespace qb::db
