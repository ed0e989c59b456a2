/*
 * Builds the core account set and the SQL helpers that the database tests share. CoreDbTest makes
 * the set, installs the scripted UI, then registers the set as current, and lets go of that
 * registration first on the way out. The helpers report bad SQL as test failures, so tests need
 * not check each statement.
 */
#include "tests/db/core_fixture.h"

#include "db/gloptions.h"
#include "db/schema_core.h"
#include "platform/current_error.h"

namespace qb::test {

std::unique_ptr<Db> MakeCoreAccountSet() {
    auto opened = Db::openMemory();
    EXPECT_TRUE(opened.ok());
    if (!opened) return nullptr;
    std::unique_ptr<Db> db = std::move(*opened);
    const auto created = db::CreateCoreTables(*db);
    EXPECT_TRUE(created.ok()) << created.error().text.toStdString();
    // Columns not named here stay null; the lookup tests count on that for FExchAc.
    Exec(*db, QStringLiteral(
                  "INSERT INTO GLPref (FDbVersion, FProgramVersion, FCompany, FStartYear, FstartPeriod, "
                  "FCurrYear, FCurrPeriod, FPeriodByMonth, FAcctYearBeginMonth, FAcctYearBeginDay, "
                  "FAcLevels, fAcLen1, FAcLen2, FAcLen3, FAcLen4, FBaseCy, FCashAc, FBankAc, FClosed, "
                  "FBankStatement, FTaxRate, FDBName, FAisNo, FVchNeedDecimal, FDevalueAc, FUseMode, "
                  "FIsTypeGH, FCoType) "
                  "VALUES (1280, 1, '测试公司', 2024, 1, 2024, 3, -1, 1, 1, 4, 4, 6, 8, 10, 'RMB', "
                  "'1001', '1002', 1, '2024-01-01', 17, '标准版', 123, 1, '1603', 1, 0, 0)"));
    // The options are rows of GLOptions, so this has to follow the creation of the tables.
    db::RegisterDefaultOptions(*db);
    return db;
}

QString IntegrityProblems(Db& db) {
    QStringList problems;
    auto check = db.prepare(QStringLiteral("PRAGMA integrity_check"));
    if (!check) return check.error().text;
    while (true) {
        auto row = check->next();
        if (!row || !*row) break;
        if (check->getText(0) != QLatin1String("ok")) problems << check->getText(0);
    }
    auto fk = db.prepare(QStringLiteral("PRAGMA foreign_key_check"));
    if (!fk) return fk.error().text;
    while (true) {
        auto row = fk->next();
        if (!row || !*row) break;
        problems << QStringLiteral("orphan row %1 in %2").arg(fk->getText(1), fk->getText(0));
    }
    return problems.join(u'\n');
}

std::int64_t RowCount(Db& db, const QString& table) {
    return Scalar(db, QStringLiteral("SELECT count(*) FROM ") + Db::quoteName(table)).toInt();
}

void Exec(Db& db, const QString& sql, const Params& params) {
    const auto r = db.exec(sql, params);
    // A fatal assertion leaves only this function; the calling test carries on.
    ASSERT_TRUE(r.ok()) << sql.toStdString() << ": " << r.error().text.toStdString();
}

Value Scalar(Db& db, const QString& sql, const Params& params) {
    const auto r = db.scalar(sql, params);
    EXPECT_TRUE(r.ok()) << sql.toStdString() << ": " << r.error().text.toStdString();
    // ASSERT cannot be used in a function that returns a value, so a failed query yields a default
    // Value after the failure is recorded.
    return r ? *r : Value();
}

CoreDbTest::CoreDbTest() : m_db(MakeCoreAccountSet()), m_installedUi(ui) {
    // The registration is made last because it needs the finished set. Clearing the error then
    // lets each test start without one left by the setup.
    m_current.emplace(m_db.get());
    ClearCurrentError();
}

CoreDbTest::~CoreDbTest() { m_current.reset(); }

}  // namespace qb::test
