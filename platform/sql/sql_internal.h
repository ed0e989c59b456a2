#pragma once
// Helpers shared by the files of platform/sql; not for use outside it.

#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>

struct sqlite3;
struct sqlite3_stmt;

namespace qb::sqlinternal {

// Counts steps that succeeded, for Db::successfulSteps.
extern std::uint64_t g_successfulSteps;

// The first words of a statement, for error texts: enough to tell which
// statement failed, never a value (values are bound, not part of the text).
QString sqlHead(const QString& sql);

// Sets the current error and hands it back.
Error raise(int code, const QString& text);

// The SQLite result code a caught exception stands for.
int exceptionCode(const std::exception& e);

// The SQLite message for a result code when the connection has none.
QString codeText(int sqliteCode);

// A statement of our own on the raw connection, for catalogue reads: no
// failure injection, no step counting, and a failure does not touch the
// current error (a catalogue question reads an error as "no").
class RawStatement {
public:
    RawStatement(sqlite3* db, const QString& sql, const QStringList& textParams = {});
    ~RawStatement();
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    bool next();
    bool isNull(int col) const;
    QString text(int col) const;
    std::int64_t integer(int col) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
};

}  // namespace qb::sqlinternal
