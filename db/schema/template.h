#pragma once
// The template account set TEMPLATE.MSA and the manager database Manager.MDA:
// data files of ours, generated from the schema data at first start into the
// data folder (and again when the build's layout differs from the file's).
//
// The template is created in the older layout (schema.h), so that every new
// account set is brought to the current layout by the automatic upgrade on
// its first opening.  Each module owns the DDL of its own tables: a module
// adds them (and their seed rows) with RegisterTemplateTables before the
// template is first ensured, normally from its start-up registration.

#include "db/schema/schema.h"
#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace qb::db {

struct TemplateContribution {
    QString owner;                  // the module, for messages
    std::vector<TableDdl> tables;   // created in order after the core tables
    // Seed rows, run after every table exists; may be empty.
    std::function<Result<void>(Db&)> seed;
    // Raise it when the rows written by `seed` change without a DDL change, so that the
    // template file is regenerated.
    int seedVersion = 1;
};

void RegisterTemplateTables(TemplateContribution contribution);
// A module's repair of its tables in sets made by an earlier build (a
// record brought to its current layout, rows kept).  Runs at every schema
// repair, after the missing tables were added; writes nothing when there is
// nothing to do.  Registering an owner again replaces its repair.
void RegisterTemplateRepair(const QString& owner, std::function<Result<void>(Db&)> repair);
const std::vector<std::pair<QString, std::function<Result<void>(Db&)>>>& TemplateRepairs();
// Forgets contributions (tests).
void ClearTemplateContributions();
// True when a contribution of that owner is registered; a module's
// registration checks it so that registering twice changes nothing.
bool HasTemplateContribution(const QString& owner);
// The registered contributions, in registration order (the schema repair
// creates what a set lacks of them).
const std::vector<TemplateContribution>& TemplateContributions();

// The fingerprint of the template this build makes: changes whenever a table
// or a seed version changes.  Stored in the file as PRAGMA user_version.
std::uint32_t TemplateVersion();

QString TemplateAccountSetPath();   // DataFolder() + "TEMPLATE.MSA"
QString ManagerDatabasePath();      // DataFolder() + "Manager.MDA"

// Writes a new template at the path (replacing any file there).
Result<void> BuildTemplateAccountSet(const QString& path);
// Writes the template when it is missing or was made by another build;
// true when it was (re)written.
Result<bool> EnsureTemplateAccountSet();
Result<bool> EnsureTemplateAccountSet(const QString& path);

// The manager database: the tables and rows that the account-set code needs
// of it (the built-in user "Manager").  Missing -> created; an existing file
// is never replaced, since it holds the users of this installation.
Result<void> BuildManagerDatabase(const QString& path);
Result<bool> EnsureManagerDatabase();
Result<bool> EnsureManagerDatabase(const QString& path);

}  // namespace qb::db
