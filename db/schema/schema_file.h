#pragma once
// Data files of ours generated from schema data (the template account set,
// the manager database, the scratch database's clean copy): built into a file
// beside the target and renamed over it, stamped with a layout fingerprint in
// PRAGMA user_version so that a file made by another build is noticed.

#include "db/schema/schema.h"
#include "platform/result.h"

#include <QCryptographicHash>
#include <QString>
#include <cstdint>
#include <functional>

namespace qb {
class Db;
}

namespace qb::db {

// Creates a file of its own beside `path` (path + ".<pid>-<random>.new"), runs
// `fill` in one write transaction, stamps `version` and renames the file
// over `path` in one step; a failed build leaves whatever was at `path`
// untouched and no half-made file behind.  Builds running at once in
// several processes each leave a whole file.
Result<void> BuildSchemaFile(const QString& path, const std::function<Result<void>(Db&)>& fill,
                             std::uint32_t version);

// Runs each table's DDL in order; a failure names the table.
Result<void> CreateSchemaTables(Db& db, const std::vector<TableDdl>& tables);

// The stamp of a file made by BuildSchemaFile; 0 when it cannot be read.
std::uint32_t SchemaFileVersion(const QString& path);

// Folds texts into a positive 31-bit fingerprint for PRAGMA user_version
// (0 is kept for "not made by us").
class SchemaFingerprint {
public:
    void add(const QString& text);
    std::uint32_t result() const;

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha1};
};

}  // namespace qb::db
