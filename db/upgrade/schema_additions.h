#pragma once
// What later builds added to the template that a set made by an earlier
// build lacks: the tables, columns and indexes the modules register
// (RegisterTemplateTables) and the tables and columns added since to the
// core tables of the template.  Runs at every opening (RunSchemaRepair);
// it only adds, never drops or rewrites a row.

#include "platform/result.h"

#include <QStringList>

namespace qb {
class Db;
}

namespace qb::db {

// Creates what the set lacks, all in one transaction (a savepoint inside a
// caller's).  Returns what it added ("GLCy", "GLAcct.FTrans",
// "index GLVch_SerialNum"), empty when nothing was missing; nothing is
// written then, so an up-to-date set is not locked at its opening.  An index
// the rows refuse (duplicates under a unique index) is passed over.
Result<QStringList> AddMissingTemplateSchema(Db& db);

}  // namespace qb::db
