#pragma once
// A small account set in memory: the core settings tables (GLPref with one
// row, GLOptions with the registered options, GLLog, _TempTable), made the
// current account set, with the scripted UI installed to catch every box.

#include "db/current_db.h"
#include "platform/sql/db.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace qb::test {

// A fresh in-memory database holding the core tables and the GLPref row.
std::unique_ptr<qb::Db> MakeCoreAccountSet();

// Empty when PRAGMA integrity_check says "ok" and foreign_key_check finds
// nothing; otherwise what they reported.
QString IntegrityProblems(qb::Db& db);

// Rows of a table, counted.
std::int64_t RowCount(qb::Db& db, const QString& table);

// Runs SQL of the test's own and fails the test when it does not run.
void Exec(qb::Db& db, const QString& sql, const qb::Params& params = {});
qb::Value Scalar(qb::Db& db, const QString& sql, const qb::Params& params = {});

class CoreDbTest : public ::testing::Test {
protected:
    CoreDbTest();
    ~CoreDbTest() override;

    qb::Db& db() { return *m_db; }
    ScriptedUi ui;

private:
    std::unique_ptr<qb::Db> m_db;
    ScopedUi m_installedUi;
    std::optional<qb::db::ScopedCurrentDb> m_current;
};

}  // namespace qb::test
