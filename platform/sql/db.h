#pragma once
// Db: one open SQLite database (an account set, the manager database, the
// scratch database, the print settings).  A thin layer over SQLiteCpp:
//  - foreign keys on, journal mode DELETE (WAL does not work on network
//    folders), a busy timeout so that another workstation's short lock is
//    waited for instead of failing at once;
//  - every outside value is a bound parameter (Value), never pasted into SQL;
//  - SQLiteCpp's exceptions stop here: every call returns Result<T>, and a
//    failure also becomes the current error (platform/current_error.h) with a
//    DbErrc number, so the message helpers can classify it.
//
// Value binding: Empty and Null bind NULL; Bool 0/1; Int and Double as is;
// Money as INTEGER ten-thousandths; Date as "YYYY-MM-DD"; DateTime as
// "YYYY-MM-DD HH:MM:SS"; Text as UTF-8 text; Blob as a blob.
//
// Reading: Query::value() maps the declared column type back (MONEY or
// CURRENCY -> Money, DATE -> Date, DATETIME -> DateTime, YESNO or BOOLEAN
// -> Bool), otherwise the storage class (INTEGER -> Int, REAL -> Double,
// TEXT -> Text, BLOB -> Blob, NULL -> Null).  Expressions (SUM, CASE) have no
// declared type: read them with the typed getters, e.g. getMoney() for a sum
// of a money column.

#include "platform/result.h"
#include "platform/value.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3_stmt;

namespace SQLite {
class Database;
}  // namespace SQLite

namespace qb {

class Db;
enum class SchemaObjectKind;
Result<void> ExecSchemaStatement(Db& db, const QString& sql, SchemaObjectKind kind);

using Params = std::vector<Value>;

// A prepared statement.  Positional parameters are "?" (bound from 1) or
// named ":name".  Obtain one from Db::prepare.
class Query {
public:
    Query(Query&&) noexcept;
    Query& operator=(Query&&) noexcept;
    ~Query();

    Query& bind(int index, const Value& value);  // index from 1
    Query& bind(const QString& name, const Value& value);  // ":name"
    Query& bindAll(const Params& params);

    // Steps once: true when a row is available, false when done.
    Result<bool> next();
    // Steps through the remaining rows and calls onRow() on each one, which
    // reads the row through the getters; the first failed step ends the walk
    // and is returned.
    template <class F>
    Result<void> forEach(F&& onRow) {
        while (true) {
            auto more = next();
            if (!more)
                return more.error();
            if (!*more)
                return {};
            onRow();
        }
    }
    // Runs to completion; the number of rows changed.
    Result<int> exec();
    // Resets for another run with new bindings (bindings are kept).  A query
    // left in the middle of its rows keeps the file's read lock: reset it or
    // let it go out of scope before a long pause.
    void reset();

    int columnCount() const;
    QString columnName(int col) const;
    int columnIndex(const QString& name) const;  // -1 when absent (case-insensitive)

    Value value(int col) const;
    Value value(const QString& name) const;
    bool isNull(int col) const;
    std::int64_t getInt(int col) const;
    double getDouble(int col) const;
    QString getText(int col) const;
    // The column's text as SQLite holds it (UTF-8, a number as its digits),
    // without a copy: valid until the next step or reset.  Empty for NULL.
    QByteArrayView getUtf8(int col) const;
    Money getMoney(int col) const;  // INTEGER ten-thousandths, 0 for NULL
    QDate getDate(int col) const;
    bool getBool(int col) const;
    QByteArray getBlob(int col) const;

private:
    friend class Db;
    Query(Db& db, sqlite3_stmt* stmt);  // takes the statement over
    // The database is closing: finish the statement and forget the database,
    // so a query kept past its database fails cleanly instead of keeping the
    // file from closing.
    void detach();
    Result<bool> step();
    bool hasColumn(int col) const;
    int readKind(int col) const;
    void rewind();  // sqlite3_reset, ready for a new run

    Db* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;  // finalized by detach()
    int m_columnCount = 0;
    bool m_hasRow = false;  // the last step gave a row
    bool m_done = false;    // the last step ran out of rows: reset before stepping again
    std::optional<Error> m_bindError;  // reported by the next step
    mutable std::vector<signed char> m_kinds;  // per column: how value() reads it
};

// Column description for createTable / addColumn.  `type` is the declared
// type as written in DDL ("TEXT(20) COLLATE NOCASE", "MONEY", "INTEGER").
struct ColumnDef {
    QString name;
    QString type;
    bool notNull = false;
    QString defaultSql;  // DEFAULT expression as SQL text, our own constants only
};

struct ColumnInfo {
    QString name;
    QString declaredType;  // as declared: "TEXT(50)"
    QString baseType;      // upper case, without width or collation: "TEXT"
    int textWidth = 0;     // n of TEXT(n)/VARCHAR(n); 255 for TEXT without a width
    bool notNull = false;
    bool primaryKey = false;
    Value defaultValue;    // Empty when none
};

class Db {
public:
    enum class Mode { ReadWrite, ReadOnly, Create };
    struct Options {
        Mode mode = Mode::ReadWrite;
        bool exclusive = false;   // locking_mode=EXCLUSIVE (the scratch database)
        int busyTimeoutMs = 5000; // how long a statement waits for another user's lock
    };

    // Opens a database file.  A missing file is FileNotFound unless the mode
    // is Create; a missing folder is InvalidPath; a file that is not a
    // database is CannotOpen; a file held exclusively is OpenedExclusively.
    static Result<std::unique_ptr<Db>> open(const QString& path, const Options& options);
    static Result<std::unique_ptr<Db>> open(const QString& path) { return open(path, Options{}); }
    static Result<std::unique_ptr<Db>> openMemory();

    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    QString path() const;

    // Statements with bound values.
    Result<Query> prepare(const QString& sql);
    Result<int> exec(const QString& sql, const Params& params = {});      // rows changed
    Result<Value> scalar(const QString& sql, const Params& params = {});  // Empty when no row
    // Runs several statements separated by ";" with no parameters (DDL).
    Result<void> execScript(const QString& sql);
    std::int64_t lastInsertId() const;
    int changes() const;

    // Transactions.  Use WriteTransaction rather than these directly.
    bool inTransaction() const;
    int transactionDepth() const { return m_depth; }

    // Catalogue questions.  They never fail: an error reads as "no".
    bool tableExists(const QString& table);
    bool viewExists(const QString& view);
    bool columnExists(const QString& table, const QString& column);
    bool indexExists(const QString& index);
    bool indexExists(const QString& table, const QString& index);
    // A named relation is a foreign key declared "CONSTRAINT <name> FOREIGN KEY".
    bool relationExists(const QString& name);
    std::optional<ColumnInfo> columnInfo(const QString& table, const QString& column);
    std::vector<ColumnInfo> columns(const QString& table);
    QStringList tables();  // user tables, without sqlite_ internals

    // Catalogue changes.  Names come from our own code and are quoted as
    // identifiers; DDL text is our own.
    Result<void> createTable(const QString& table, const std::vector<ColumnDef>& cols,
                             const QStringList& primaryKey = {});
    Result<void> dropTable(const QString& table);
    Result<void> addColumn(const QString& table, const ColumnDef& col);
    // Drops a column, dropping first the indexes that name it.
    Result<void> dropColumn(const QString& table, const QString& column);
    Result<void> createIndex(const QString& index, const QString& table, const QStringList& cols,
                             bool unique = false);
    Result<void> dropIndex(const QString& index);

    // Quotes an identifier of our own ("GLVch" -> "\"GLVch\"").
    static QString quoteName(const QString& name);

    // Test hook: the n-th statement step from now (1 = the next one) fails
    // with the given SQLite result code (SQLITE_BUSY, SQLITE_FULL, ...), as if
    // the engine had reported it.  0 switches injection off.
    void injectFailure(int sqliteCode, int afterSteps = 1);

    // Counts successful statement steps; the conflict-retry classifier uses it
    // to tell a new conflict from a retry of the same failing statement.
    static std::uint64_t successfulSteps();

    SQLite::Database& handle();

private:
    friend class Query;
    friend class WriteTransaction;
    // Runs its one checked statement as a statement step of this database.
    friend Result<void> ExecSchemaStatement(Db& db, const QString& sql, SchemaObjectKind kind);
    explicit Db(std::unique_ptr<SQLite::Database> db);
    Error fail(int sqliteExtendedCode, const QString& message);  // maps, sets current error
    Error failFromException(const std::exception& e);
    bool consumeInjectedFailure(int* code);
    // Runs one statement of our own without parameters, stepping it to the end.
    // `injectable`: the step counts as a statement step (failure injection and
    // successfulSteps); rollbacks and catalogue reads do not.  Returns the
    // SQLite result code (SQLITE_OK on success) and its message.
    int runInternal(const char* sql, bool injectable, QString* message);
    Result<void> execInternal(const QString& sql);

    std::unique_ptr<SQLite::Database> m_db;
    QString m_path;
    int m_busyTimeoutMs = 5000;
    int m_depth = 0;
    int m_injectCode = 0;
    int m_injectAfter = 0;
    std::vector<Query*> m_queries;  // live prepared statements, detached on close
};

// One guard per multi-step write.  The outermost guard runs BEGIN IMMEDIATE
// (retried for a bounded time while another workstation writes); an inner
// guard becomes a SAVEPOINT.  Leaving the scope without commit() rolls back
// what the guard began.  Never hold one across a modal dialog.
class WriteTransaction {
public:
    explicit WriteTransaction(Db& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // False when BEGIN failed; every write through the guard should then stop.
    bool active() const { return m_active; }
    const Error& beginError() const { return m_beginError; }
    Result<void> commit();
    void rollback();

private:
    Db& m_db;
    QString m_savepoint;  // empty for the outermost transaction
    bool m_active = false;
    Error m_beginError;
};

// Maps a SQLite extended result code onto a DbErrc number (see db_error.h).
int MapSqliteError(int sqliteExtendedCode);

}  // namespace qb
