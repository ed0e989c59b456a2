/*
 * Builds the template account set and the manager database as files, and rebuilds the template
 * when its schema or seed versions change. Modules put their tables, seeds and repairs into
 * process-wide lists. They must register before a Build or Ensure call for the template, because
 * the file's content and its version are both taken from the contributions present at that moment.
 */
#include "db/schema/template.h"

#include "db/schema/schema_file.h"
#include "db/schema/template_seed.h"
#include "platform/profile/app_paths.h"
#include "platform/sql/db.h"

#include <QFileInfo>

namespace qb::db {

namespace {

// A function-local static is constructed on first use, so registering from another file's static
// initialiser works in whatever order those run.
std::vector<TemplateContribution>& contributions() {
    static std::vector<TemplateContribution> list;
    return list;
}

// Bump when the core seed rows change without a DDL change.
constexpr int kCoreSeedVersion = 4;

}  // namespace

// Appends without comparing owners; a caller that may run twice can ask HasTemplateContribution
// first.
void RegisterTemplateTables(TemplateContribution contribution) {
    contributions().push_back(std::move(contribution));
}

// Registered repairs stay in place; only the contributions go, which also changes the input of
// TemplateVersion.
void ClearTemplateContributions() {
    contributions().clear();
}

bool HasTemplateContribution(const QString& owner) {
    for (const TemplateContribution& c : contributions()) {
        if (c.owner == owner)
            return true;
    }
    return false;
}

const std::vector<TemplateContribution>& TemplateContributions() {
    return contributions();
}

namespace {
std::vector<std::pair<QString, std::function<Result<void>(Db&)>>>& repairs() {
    static std::vector<std::pair<QString, std::function<Result<void>(Db&)>>> list;
    return list;
}
}  // namespace

void RegisterTemplateRepair(const QString& owner, std::function<Result<void>(Db&)> repair) {
    // Registering an owner again replaces its repair in place, so an owner has at most one and
    // keeps its position.
    for (auto& r : repairs())
        if (r.first == owner) {
            r.second = std::move(repair);
            return;
        }
    repairs().emplace_back(owner, std::move(repair));
}

const std::vector<std::pair<QString, std::function<Result<void>(Db&)>>>& TemplateRepairs() {
    return repairs();
}

std::uint32_t TemplateVersion() {
    SchemaFingerprint fingerprint;
    auto add = [&fingerprint](const QString& s) { fingerprint.add(s); };
    add(QString::number(kCoreSeedVersion));
    for (const TableDdl& t : OldLayoutTables()) {
        add(t.name);
        add(t.ddl);
    }
    for (const TemplateContribution& c : contributions()) {
        add(c.owner);
        // A seed is a function and cannot be fingerprinted, so new seed rows count only once
        // seedVersion is raised, say from 3 to 4.
        add(QString::number(c.seedVersion));
        for (const TableDdl& t : c.tables) {
            add(t.name);
            add(t.ddl);
        }
    }
    return fingerprint.result();
}

QString TemplateAccountSetPath() {
    return DataFolder() + QStringLiteral("TEMPLATE.MSA");
}

QString ManagerDatabasePath() {
    return DataFolder() + QStringLiteral("Manager.MDA");
}

Result<void> BuildTemplateAccountSet(const QString& path) {
    return BuildSchemaFile(path, [](Db& db) -> Result<void> {
        if (auto r = CreateSchemaTables(db, OldLayoutTables()); !r)
            return r;
        // Every contributor's tables exist before the first seed runs, so a seed may fill tables
        // of another owner.
        for (const TemplateContribution& c : contributions()) {
            if (auto r = CreateSchemaTables(db, c.tables); !r)
                return Error{r.error().code, c.owner + QStringLiteral(": ") + r.error().text};
        }
        if (auto r = SeedTemplateCore(db); !r)
            return r;
        for (const TemplateContribution& c : contributions()) {
            if (!c.seed)
                continue;
            if (auto r = c.seed(db); !r)
                return Error{r.error().code, c.owner + QStringLiteral(": ") + r.error().text};
        }
        return {};
    }, TemplateVersion());
}

Result<bool> EnsureTemplateAccountSet(const QString& path) {
    // Versions are fingerprints without an order, so any difference, not just a lower number,
    // triggers a rebuild. False means the file was kept, true that it was built.
    if (QFileInfo::exists(path) && SchemaFileVersion(path) == TemplateVersion())
        return false;
    if (auto r = BuildTemplateAccountSet(path); !r)
        return r.error();
    return true;
}

Result<bool> EnsureTemplateAccountSet() {
    return EnsureTemplateAccountSet(TemplateAccountSetPath());
}

Result<void> BuildManagerDatabase(const QString& path) {
    return BuildSchemaFile(path, [](Db& db) -> Result<void> {
        if (auto r = CreateCurrentTable(db, QStringLiteral("SysUsers")); !r)
            return r;
        return SeedManagerDatabase(db);
    }, 1);
}

Result<bool> EnsureManagerDatabase(const QString& path) {
    // Unlike the template, an existing manager file is kept whatever its version.
    if (QFileInfo::exists(path))
        return false;
    if (auto r = BuildManagerDatabase(path); !r)
        return r.error();
    return true;
}

Result<bool> EnsureManagerDatabase() {
    return EnsureManagerDatabase(ManagerDatabasePath());
}

}  // namespace qb::db
