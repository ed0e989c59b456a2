#include "platform/sql/db.h"

#include "platform/current_error.h"
#include "platform/sql/db_error.h"
#include "platform/sql/sql_internal.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

namespace qb {

namespace sqlinternal {

std::uint64_t g_successfulSteps = 0;

QString sqlHead(const QString& sql) {
    QString head = sql.simplified();
    if (head.size() > 60) head = head.left(60) + QStringLiteral("...");
    return QStringLiteral(" [") + head + QLatin1Char(']');
}

Error raise(int code, const QString& text) { return RaiseError(Error{code, text}); }

QString codeText(int sqliteCode) { return QString::fromUtf8(sqlite3_errstr(sqliteCode)); }

RawStatement::RawStatement(sqlite3* db, const QString& sql, const QStringList& textParams) {
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return;
    }
    for (int i = 0; i < textParams.size(); ++i) {
        const QByteArray utf8 = textParams[i].toUtf8();
        sqlite3_bind_text(m_stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
}

RawStatement::~RawStatement() { sqlite3_finalize(m_stmt); }

bool RawStatement::next() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_ROW; }

bool RawStatement::isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

QString RawStatement::text(int col) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, col)) : QString();
}

int exceptionCode(const std::exception& e) {
    if (const auto* se = dynamic_cast<const SQLite::Exception*>(&e)) {
        if (se->getExtendedErrorCode() > 0) return se->getExtendedErrorCode();
        if (se->getErrorCode() > 0) return se->getErrorCode();
        return SQLITE_MISUSE;  // SQLiteCpp's own checks (no row, column out of range)
    }
    return SQLITE_ERROR;
}

std::int64_t RawStatement::integer(int col) const { return sqlite3_column_int64(m_stmt, col); }

}  // namespace sqlinternal

using namespace sqlinternal;

namespace {

// Failures while opening: a file that is not a database, or one that another
// connection holds exclusively, need their own numbers; the rest map as
// statements do.
int openErrc(int sqliteCode) {
    switch (sqliteCode & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN: return DbErrc::CannotOpen;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return DbErrc::OpenedExclusively;
    default: return MapSqliteError(sqliteCode);
    }
}

}  // namespace

int MapSqliteError(int sqliteExtendedCode) {
    if (sqliteExtendedCode == SQLITE_CONSTRAINT_UNIQUE || sqliteExtendedCode == SQLITE_CONSTRAINT_PRIMARYKEY)
        return DbErrc::DuplicateKey;
    switch (sqliteExtendedCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return DbErrc::RecordLocked;
    case SQLITE_CANTOPEN: return DbErrc::CannotOpen;
    case SQLITE_READONLY:
    case SQLITE_PERM: return DbErrc::PermissionDenied;
    default: return DbErrc::OtherBase + sqliteExtendedCode;
    }
}

Db::Db(std::unique_ptr<SQLite::Database> db) : m_db(std::move(db)) {}

Db::~Db() {
    // A statement still open keeps SQLite from closing the file.
    while (!m_queries.empty()) m_queries.back()->detach();
}

namespace {
// Extended result codes, so constraint kinds can be told apart; and no
// double-quoted string literals: with them a double-quoted name that matches
// no column silently reads as text instead of failing.
void configureHandle(sqlite3* h) {
    sqlite3_extended_result_codes(h, 1);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}
}  // namespace

Result<std::unique_ptr<Db>> Db::open(const QString& path, const Options& options) {
    const QFileInfo info(path);
    if (path.isEmpty() || info.isDir() || !info.absoluteDir().exists())
        return raise(DbErrc::InvalidPath, QStringLiteral("invalid database path: ") + path);
    // Checked here because SQLite would create the file; only Create may.
    if (options.mode != Mode::Create && !info.exists())
        return raise(DbErrc::FileNotFound, QStringLiteral("database file not found: ") + path);

    int flags = SQLite::OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (options.mode == Mode::ReadOnly) flags = SQLite::OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
    if (options.mode == Mode::Create) flags |= SQLite::OPEN_CREATE;

    std::unique_ptr<SQLite::Database> handle;
    try {
        handle = std::make_unique<SQLite::Database>(path.toUtf8().toStdString(), flags,
                                                    options.busyTimeoutMs);
    } catch (const std::exception& e) {
        const int code = exceptionCode(e);
        return raise(openErrc(code), QString::fromUtf8(e.what()) + QStringLiteral(": ") + path);
    }
    configureHandle(handle->getHandle());

    std::unique_ptr<Db> db(new Db(std::move(handle)));
    db->m_path = path;
    db->m_busyTimeoutMs = options.busyTimeoutMs;

    // sqlite3_open does not read the file: the first read below tells a
    // garbage file (NOTADB) or another connection's exclusive lock (BUSY).
    // A page cache of up to 64 MB (SQLite's default is 2 MB): posting a
    // period or rebuilding a book rewrites tens of megabytes of pages in one
    // transaction, and a small cache spills them to the file before the
    // commit and reads them back.  The cache grows only as pages are used.
    std::vector<const char*> setup = {"PRAGMA foreign_keys=ON", "PRAGMA cache_size=-65536"};
    if (options.exclusive) setup.push_back("PRAGMA locking_mode=EXCLUSIVE");
    setup.push_back("SELECT count(*) FROM sqlite_schema");
    if (options.mode != Mode::ReadOnly) setup.push_back("PRAGMA journal_mode=DELETE");
    // In exclusive locking mode the lock taken by a write transaction is kept
    // until the connection closes, so others see the file as held at once.
    if (options.exclusive && options.mode != Mode::ReadOnly) {
        setup.push_back("BEGIN EXCLUSIVE");
        setup.push_back("COMMIT");
    }
    for (const char* sql : setup) {
        QString message;
        const int rc = db->runInternal(sql, false, &message);
        if (rc != SQLITE_OK)
            return raise(openErrc(rc), message + QStringLiteral(": ") + path);
    }
    return db;
}

Result<std::unique_ptr<Db>> Db::openMemory() {
    std::unique_ptr<SQLite::Database> handle;
    try {
        handle = std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    } catch (const std::exception& e) {
        return raise(openErrc(exceptionCode(e)), QString::fromUtf8(e.what()));
    }
    configureHandle(handle->getHandle());
    std::unique_ptr<Db> db(new Db(std::move(handle)));
    db->m_path = QStringLiteral(":memory:");
    QString message;
    if (const int rc = db->runInternal("PRAGMA foreign_keys=ON", false, &message); rc != SQLITE_OK)
        return raise(openErrc(rc), message);
    return db;
}

QString Db::path() const { return m_path; }

SQLite::Database& Db::handle() { return *m_db; }

Error Db::fail(int sqliteExtendedCode, const QString& message) {
    return raise(MapSqliteError(sqliteExtendedCode), message);
}

Error Db::failFromException(const std::exception& e) {
    return fail(exceptionCode(e), QString::fromUtf8(e.what()));
}

void Db::injectFailure(int sqliteCode, int afterSteps) {
    if (sqliteCode == 0 || afterSteps <= 0) {
        m_injectCode = 0;
        m_injectAfter = 0;
        return;
    }
    m_injectCode = sqliteCode;
    m_injectAfter = afterSteps;
}

bool Db::consumeInjectedFailure(int* code) {
    if (m_injectAfter <= 0 || --m_injectAfter > 0) return false;
    *code = m_injectCode;
    m_injectCode = 0;
    return true;
}

std::uint64_t Db::successfulSteps() { return g_successfulSteps; }

int Db::runInternal(const char* sql, bool injectable, QString* message) {
    if (injectable) {
        int injected = 0;
        if (consumeInjectedFailure(&injected)) {
            if (message) *message = codeText(injected);
            return injected;
        }
    }
    sqlite3* h = m_db->getHandle();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(h, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        do rc = sqlite3_step(stmt);
        while (rc == SQLITE_ROW);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc == SQLITE_OK) {
        if (injectable) ++g_successfulSteps;
    } else if (message) {
        *message = QString::fromUtf8(sqlite3_errmsg(h));
    }
    sqlite3_finalize(stmt);
    return rc;
}

Result<void> Db::execInternal(const QString& sql) {
    QString message;
    const int rc = runInternal(sql.toUtf8().constData(), true, &message);
    if (rc != SQLITE_OK) return fail(rc, message + sqlHead(sql));
    return {};
}

Result<Query> Db::prepare(const QString& sql) {
    // An empty text prepares to no statement at all.
    if (sql.trimmed().isEmpty()) return fail(SQLITE_MISUSE, QStringLiteral("empty statement"));
    const QByteArray utf8 = sql.toUtf8();
    sqlite3* h = m_db->getHandle();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        int code = sqlite3_extended_errcode(h);
        if ((code & 0xff) != (rc & 0xff)) code = rc;
        const QString message = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_finalize(stmt);
        return fail(code, message + sqlHead(sql));
    }
    // Only a comment: nothing to step.
    if (!stmt) return fail(SQLITE_MISUSE, QStringLiteral("empty statement") + sqlHead(sql));
    return Query(*this, stmt);
}

Result<int> Db::exec(const QString& sql, const Params& params) {
    Result<Query> q = prepare(sql);
    if (!q) return q.error();
    q->bindAll(params);
    return q->exec();
}

Result<Value> Db::scalar(const QString& sql, const Params& params) {
    Result<Query> q = prepare(sql);
    if (!q) return q.error();
    q->bindAll(params);
    const Result<bool> row = q->next();
    if (!row) return row.error();
    Value v = *row ? q->value(0) : Value();
    q->reset();
    return v;
}

Result<void> Db::execScript(const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    sqlite3* h = m_db->getHandle();
    const char* rest = utf8.constData();
    while (rest && *rest) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(h, rest, -1, &stmt, &tail);
        const QString head = sqlHead(QString::fromUtf8(rest, int(tail && tail > rest ? tail - rest : 0)));
        if (rc != SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(h));
            sqlite3_finalize(stmt);
            return fail(sqlite3_extended_errcode(h), message + sqlHead(QString::fromUtf8(rest)));
        }
        if (!stmt) {  // only blanks or a comment left
            if (tail == rest) break;
            rest = tail;
            continue;
        }
        int injected = 0;
        if (consumeInjectedFailure(&injected)) {
            sqlite3_finalize(stmt);
            return fail(injected, codeText(injected) + head);
        }
        do rc = sqlite3_step(stmt);
        while (rc == SQLITE_ROW);
        if (rc != SQLITE_DONE) {
            const int code = sqlite3_extended_errcode(h);
            const QString message = QString::fromUtf8(sqlite3_errmsg(h));
            sqlite3_finalize(stmt);
            return fail((code & 0xff) == (rc & 0xff) ? code : rc, message + head);
        }
        ++g_successfulSteps;
        sqlite3_finalize(stmt);
        rest = tail;
    }
    return {};
}

std::int64_t Db::lastInsertId() const { return sqlite3_last_insert_rowid(m_db->getHandle()); }

int Db::changes() const { return sqlite3_changes(m_db->getHandle()); }

bool Db::inTransaction() const { return !sqlite3_get_autocommit(m_db->getHandle()); }

}  // namespace qb
