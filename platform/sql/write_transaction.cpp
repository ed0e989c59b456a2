#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"
#include "platform/sql/sql_internal.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace qb {

using namespace sqlinternal;

WriteTransaction::WriteTransaction(Db& db) : m_db(db) {
    sqlite3* h = db.handle().getHandle();
    // A transaction begun by someone else (a plain BEGIN) is nested into too,
    // so the guard never tries a second BEGIN.
    if (db.m_depth == 0 && sqlite3_get_autocommit(h)) {
        // The busy handler already waits inside each attempt; the retry covers
        // the BUSY that SQLite returns without waiting (and an injected one),
        // bounded by the same timeout overall.
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(db.m_busyTimeoutMs);
        for (;;) {
            QString message;
            const int rc = db.runInternal("BEGIN IMMEDIATE", true, &message);
            if (rc == SQLITE_OK) break;
            const int primary = rc & 0xff;
            const auto now = Clock::now();
            if ((primary == SQLITE_BUSY || primary == SQLITE_LOCKED) && now < deadline) {
                std::this_thread::sleep_for(
                    std::min<Clock::duration>(std::chrono::milliseconds(50), deadline - now));
                continue;
            }
            m_beginError = db.fail(rc, message + QStringLiteral(" [BEGIN IMMEDIATE]"));
            return;
        }
    } else {
        m_savepoint = QStringLiteral("sp_") + QString::number(db.m_depth + 1);
        if (const Result<void> r = db.execInternal(QStringLiteral("SAVEPOINT ") + m_savepoint); !r) {
            m_beginError = r.error();
            return;
        }
    }
    ++db.m_depth;
    m_active = true;
}

WriteTransaction::~WriteTransaction() { rollback(); }

Result<void> WriteTransaction::commit() {
    if (!m_active) {
        if (m_beginError.code != 0) return RaiseError(m_beginError);
        return RaiseError(Error{DbErrc::OtherBase + SQLITE_MISUSE, QStringLiteral("no transaction to commit")});
    }
    const Result<void> r = m_db.execInternal(m_savepoint.isEmpty() ? QStringLiteral("COMMIT")
                                                                   : QStringLiteral("RELEASE ") + m_savepoint);
    if (!r) {
        // A COMMIT refused (another reader held the file past the timeout)
        // leaves the transaction open: undo it rather than leave it hanging.
        rollback();
        return r.error();
    }
    m_active = false;
    --m_db.m_depth;
    return {};
}

void WriteTransaction::rollback() {
    if (!m_active) return;
    m_active = false;
    --m_db.m_depth;
    // After some failures (disk full, I/O) SQLite has already rolled the whole
    // transaction back; there is nothing left to undo then.
    if (sqlite3_get_autocommit(m_db.handle().getHandle())) return;
    if (m_savepoint.isEmpty()) {
        m_db.runInternal("ROLLBACK", false, nullptr);
    } else {
        const QByteArray name = m_savepoint.toUtf8();
        const QByteArray undo = "ROLLBACK TO " + name;
        const QByteArray release = "RELEASE " + name;
        m_db.runInternal(undo.constData(), false, nullptr);
        m_db.runInternal(release.constData(), false, nullptr);
    }
}

}  // namespace qb
