#include "platform/sql/schema_statement.h"

#include <map>
#include <mutex>

#include "platform/sql/db.h"
#include "platform/sql/sql_internal.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cstring>

namespace qb {

namespace {

struct Guard {
    int createAction = 0;
    int creations = 0;      // authorised creations of the expected kind
    QString refused;        // the first refused action, for the message
};

bool isMain(const char* database) {
    return database == nullptr || std::strcmp(database, "main") == 0;
}

int authorize(void* user, int action, const char* a, const char* b, const char* database, const char*) {
    auto* g = static_cast<Guard*>(user);
    const auto deny = [&](const char* what) {
        if (g->refused.isEmpty())
            g->refused = QString::fromLatin1(what) + QStringLiteral(" (%1 %2 %3)")
                             .arg(QString::fromUtf8(a ? a : ""), QString::fromUtf8(b ? b : ""),
                                  QString::fromUtf8(database ? database : ""))
                             .simplified();
        return SQLITE_DENY;
    };
    if (!isMain(database))
        return deny("another database");
    const bool engineOwn = a && std::strncmp(a, "sqlite_", 7) == 0;
    // A table makes the engine's own objects on the way: the index of a
    // UNIQUE or PRIMARY KEY constraint, sqlite_sequence for AUTOINCREMENT.
    if (engineOwn && (action == SQLITE_CREATE_INDEX || action == SQLITE_CREATE_TABLE) &&
        g->createAction == SQLITE_CREATE_TABLE)
        return SQLITE_OK;
    if (action == g->createAction) {
        if (engineOwn)
            return deny("an object of the engine's own");
        ++g->creations;
        return SQLITE_OK;
    }
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
        // The engine records the new object in its catalogue.
        if (a && std::strncmp(a, "sqlite_", 7) == 0)
            return SQLITE_OK;
        return deny("write");
    case SQLITE_READ:     // columns named by an index, a view or a check
    case SQLITE_FUNCTION: // functions of defaults and checks
    case SQLITE_REINDEX:  // filling a new index
        return SQLITE_OK;
    default:
        return deny("statement");
    }
}

int createActionOf(SchemaObjectKind kind) {
    switch (kind) {
    case SchemaObjectKind::Table: return SQLITE_CREATE_TABLE;
    case SchemaObjectKind::Index: return SQLITE_CREATE_INDEX;
    case SchemaObjectKind::View: return SQLITE_CREATE_VIEW;
    case SchemaObjectKind::Trigger: return SQLITE_CREATE_TRIGGER;
    }
    return -1;
}

Error refusal(const QString& sql, const QString& why) {
    return sqlinternal::raise(Error::DataError, QStringLiteral("refused schema statement%1: %2")
                                                    .arg(sqlinternal::sqlHead(sql), why));
}

}  // namespace

std::optional<SchemaObjectKind> SchemaObjectKindFromType(const QString& type) {
    if (type == QLatin1String("table")) return SchemaObjectKind::Table;
    if (type == QLatin1String("index")) return SchemaObjectKind::Index;
    if (type == QLatin1String("view")) return SchemaObjectKind::View;
    if (type == QLatin1String("trigger")) return SchemaObjectKind::Trigger;
    return std::nullopt;
}

namespace {

struct Standing {
    SqlAuthorizer fn = nullptr;
    void* context = nullptr;
};

std::mutex& standingMutex() {
    static std::mutex m;
    return m;
}

std::map<void*, Standing>& standingAuthorizers() {
    static std::map<void*, Standing> m;
    return m;
}

void restoreStanding(sqlite3* h) {
    Standing standing;
    {
        std::lock_guard lock(standingMutex());
        const auto it = standingAuthorizers().find(h);
        if (it != standingAuthorizers().end())
            standing = it->second;
    }
    sqlite3_set_authorizer(h, standing.fn, standing.context);
}

}  // namespace

void SetStandingAuthorizer(void* sqliteHandle, SqlAuthorizer fn, void* context) {
    {
        std::lock_guard lock(standingMutex());
        standingAuthorizers()[sqliteHandle] = Standing{fn, context};
    }
    sqlite3_set_authorizer(static_cast<sqlite3*>(sqliteHandle), fn, context);
}

void ForgetStandingAuthorizer(void* sqliteHandle) {
    std::lock_guard lock(standingMutex());
    standingAuthorizers().erase(sqliteHandle);
}

Result<void> ExecSchemaStatement(Db& db, const QString& sql, SchemaObjectKind kind) {
    sqlite3* h = db.handle().getHandle();
    const QByteArray utf8 = sql.toUtf8();
    Guard guard;
    guard.createAction = createActionOf(kind);

    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    sqlite3_set_authorizer(h, authorize, &guard);
    int rc = sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &stmt, &tail);
    // Whatever follows the statement must prepare to nothing: blanks and
    // comments only.  It is prepared under the same guard and never run.
    sqlite3_stmt* rest = nullptr;
    int restRc = SQLITE_OK;
    if (rc == SQLITE_OK && stmt && tail && *tail)
        restRc = sqlite3_prepare_v2(h, tail, -1, &rest, nullptr);
    restoreStanding(h);

    const QString message = QString::fromUtf8(sqlite3_errmsg(h));
    const bool restEmpty = restRc == SQLITE_OK && rest == nullptr;
    sqlite3_finalize(rest);
    if (rc != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return refusal(sql, guard.refused.isEmpty() ? message : guard.refused);
    }
    if (!restEmpty) {
        sqlite3_finalize(stmt);
        return refusal(sql, QStringLiteral("more than one statement"));
    }
    if (guard.creations != 1 || sqlite3_stmt_readonly(stmt)) {
        sqlite3_finalize(stmt);
        return refusal(sql, QStringLiteral("not the statement its catalogue row names"));
    }
    // From here on it is a statement like any other of the connection: it
    // takes an injected failure and counts as a step, and a failure of the
    // engine (a lock, a full disk) keeps its own code, so callers can tell it
    // from a refused text.
    int injected = 0;
    if (db.consumeInjectedFailure(&injected)) {
        sqlite3_finalize(stmt);
        return db.fail(injected, sqlinternal::codeText(injected) + sqlinternal::sqlHead(sql));
    }
    do rc = sqlite3_step(stmt);
    while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_extended_errcode(h);
        const QString failed = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_finalize(stmt);
        return db.fail((code & 0xff) == (rc & 0xff) ? code : rc, failed + sqlinternal::sqlHead(sql));
    }
    ++sqlinternal::g_successfulSteps;
    sqlite3_finalize(stmt);
    return {};
}

}  // namespace qb
