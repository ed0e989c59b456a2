#pragma once
// Schema text that comes from a file (the stored CREATE statements of a
// damaged set being repaired, the layout of a table the upgrade rebuilds) is
// outside input: it may carry more than the statement it claims to be
// ("CREATE TABLE t (...); ATTACH 'other.AIS' AS v; DELETE FROM v.GLAcct").
// Such text runs only through ExecSchemaStatement, never through
// Db::execScript.

#include "platform/result.h"

#include <QString>
#include <optional>

namespace qb {

class Db;

enum class SchemaObjectKind { Table, Index, View, Trigger };

// The kind named by sqlite_schema.type ("table", "index", "view",
// "trigger"); nullopt for anything else.
std::optional<SchemaObjectKind> SchemaObjectKindFromType(const QString& type);

// Runs `sql` when it is exactly one statement that creates one object of
// `kind` in the main database, with nothing after it but blanks and
// comments.  The statement is prepared under an authorizer that allows only
// that creation and the engine's own bookkeeping of it: attaching, pragmas,
// writes to other tables, temporary objects and references to other
// databases are refused before anything runs.  A refused text is a
// DataError naming the statement's first words; nothing has changed then.
Result<void> ExecSchemaStatement(Db& db, const QString& sql, SchemaObjectKind kind);

// A connection may carry a standing authorizer of its own (a test watching
// what the upgrade writes).  The schema check installs its guard only while it
// prepares and then puts the standing one back; set it through here so the
// check knows it.  Forget it before the connection closes.
using SqlAuthorizer = int (*)(void*, int, const char*, const char*, const char*, const char*);
void SetStandingAuthorizer(void* sqliteHandle, SqlAuthorizer fn, void* context);
void ForgetStandingAuthorizer(void* sqliteHandle);

}  // namespace qb
