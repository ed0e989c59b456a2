#include "db/schema/template.h"

#include "db/schema/template_seed.h"
#include "platform/profile/app_paths.h"
#include "platform/sql/db.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QDir>

namespace qb::db {

namespace {

std::vector<TemplateContribution>& contributions() {
    static std::vector<TemplateContribution> list;
    return list;
}

// Bump when the core seed rows change without a DDL change.
constexpr int kCoreSeedVersion = 2;

Result<void> createTables(Db& db, const std::vector<TableDdl>& tables) {
    for (const TableDdl& t : tables) {
        if (auto r = db.execScript(t.ddl); !r)
            return Error{r.error().code,
                         QStringLiteral("%1: %2").arg(t.name, r.error().text)};
    }
    return {};
}

// Builds into a file beside the target and renames it over the target at the
// end, so a failed build never leaves a half-made template in place.
Result<void> buildInto(const QString& path,
                       const std::function<Result<void>(Db&)>& fill,
                       std::uint32_t version) {
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    {
        auto opened = Db::open(temp, Db::Options{Db::Mode::Create});
        if (!opened)
            return opened.error();
        Db& db = **opened;
        WriteTransaction tx(db);
        if (!tx.active())
            return tx.beginError();
        if (auto r = fill(db); !r)
            return r;
        if (auto r = tx.commit(); !r)
            return r;
        if (auto r = db.exec(QStringLiteral("PRAGMA user_version = %1").arg(qint64(version)));
            !r)
            return r.error();
    }
    QFile::remove(path);
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        return Error{Error::SetupError, QStringLiteral("cannot write %1").arg(path)};
    }
    return {};
}

std::uint32_t fileVersion(const QString& path) {
    auto opened = Db::open(path, Db::Options{Db::Mode::ReadOnly});
    if (!opened)
        return 0;
    auto v = (*opened)->scalar(QStringLiteral("PRAGMA user_version"));
    return v ? std::uint32_t(v->toInt()) : 0;
}

}  // namespace

void RegisterTemplateTables(TemplateContribution contribution) {
    contributions().push_back(std::move(contribution));
}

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

std::uint32_t TemplateVersion() {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    auto add = [&hash](const QString& s) { hash.addData(s.toUtf8()); hash.addData(QByteArrayView("\n")); };
    add(QString::number(kCoreSeedVersion));
    for (const TableDdl& t : OldLayoutTables()) {
        add(t.name);
        add(t.ddl);
    }
    for (const TemplateContribution& c : contributions()) {
        add(c.owner);
        add(QString::number(c.seedVersion));
        for (const TableDdl& t : c.tables) {
            add(t.name);
            add(t.ddl);
        }
    }
    const QByteArray digest = hash.result();
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | std::uint8_t(digest[i]);
    // user_version is a signed 32-bit number; 0 means "not made by us".
    v &= 0x7fffffffu;
    return v == 0 ? 1 : v;
}

QString TemplateAccountSetPath() {
    return DataFolder() + QStringLiteral("TEMPLATE.MSA");
}

QString ManagerDatabasePath() {
    return DataFolder() + QStringLiteral("Manager.MDA");
}

Result<void> BuildTemplateAccountSet(const QString& path) {
    return buildInto(path, [](Db& db) -> Result<void> {
        if (auto r = createTables(db, OldLayoutTables()); !r)
            return r;
        for (const TemplateContribution& c : contributions()) {
            if (auto r = createTables(db, c.tables); !r)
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
    if (QFileInfo::exists(path) && fileVersion(path) == TemplateVersion())
        return false;
    if (auto r = BuildTemplateAccountSet(path); !r)
        return r.error();
    return true;
}

Result<bool> EnsureTemplateAccountSet() {
    return EnsureTemplateAccountSet(TemplateAccountSetPath());
}

Result<void> BuildManagerDatabase(const QString& path) {
    return buildInto(path, [](Db& db) -> Result<void> {
        if (auto r = CreateCurrentTable(db, QStringLiteral("SysUsers")); !r)
            return r;
        return SeedManagerDatabase(db);
    }, 1);
}

Result<bool> EnsureManagerDatabase(const QString& path) {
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
