/*
 * Defines the scratch tables behind a report window's pages and sub-ledger lines, and deletes or
 * writes rows under the window's key. Both operations go through RunStep, which repeats a failed
 * step as long as the conflict handler asks for it.
 */
#include "assets/reports/fa_scratch.h"

#include "common/messages.h"
#include "db/scratch_db.h"
#include "platform/sql/db.h"

namespace qb::assets {

namespace {

// The limit on retries lies in HandleDbConflictError: any answer but 1 ends the loop with false. A
// step is run again from its beginning, so it must be repeatable.
template <typename Step>
bool RunStep(Step step) {
    for (;;) {
        if (step())
            return true;
        if (common::HandleDbConflictError() != 1)
            return false;
    }
}

}  // namespace

std::vector<db::TableDdl> FAReportScratchTables() {
    return {
        // One row per page of a report window's run: the page's first row
        // and its row count.
        {QStringLiteral("FASLNav"), QStringLiteral(R"(CREATE TABLE FASLNav (
    FUID INTEGER NOT NULL, FNavID TEXT(30) COLLATE NOCASE NOT NULL, FStart INTEGER, FLen INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FNavID)))")},
        // The lines of the asset sub-ledgers; FRID runs on across the pages.
        {QStringLiteral("FASubLdg"), QStringLiteral(R"(CREATE TABLE FASubLdg (
    FUID INTEGER NOT NULL, FRID INTEGER NOT NULL, FNavID TEXT(30) COLLATE NOCASE,
    FAssetID TEXT(20) COLLATE NOCASE, FPeriod SMALLINT, fDate DATE, FGroup TEXT(8), FNum INTEGER,
    fType SMALLINT, FTypeNum SMALLINT, FExp TEXT(120), FCyID TEXT(30), FExchrate TEXT(60),
    FFcyAmt TEXT(80), FDebitOrg MONEY, FCreditOrg MONEY, FBalOrg MONEY, FDebitDepr MONEY,
    FCreditDepr MONEY, FBalDepr MONEY, FDebitDevalue MONEY, FCreditDevalue MONEY, FBalDeValue MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FRID)))")},
    };
}

void RegisterFAReportScratchTables() {
    // Keeps a second call from registering the "assets" tables twice.
    if (!db::HasScratchContribution(QStringLiteral("assets")))
        db::RegisterScratchTables({QStringLiteral("assets"), FAReportScratchTables()});
}

bool DeleteFAReportRows(Db& scratch, std::int32_t key) {
    // The two deletes are separate steps, so when the second fails the page rows may already be
    // gone.
    for (const char* sql : {"DELETE FROM FASLNav WHERE FUID = ?", "DELETE FROM FASubLdg WHERE FUID = ?"}) {
        if (!RunStep([&] { return scratch.exec(QString::fromLatin1(sql), {Value(key)}).ok(); }))
            return false;
    }
    return true;
}

bool WriteFAReportPages(Db& scratch, std::int32_t key, const std::vector<FAReportPage>& pages) {
    return RunStep([&] {
        // Opened inside the step, so that each retry starts a new transaction and writes all pages
        // again.
        WriteTransaction tx(scratch);
        if (!tx.active())
            return false;
        // A page whose key is already there for this window, ignoring ASCII case, is replaced.
        // Pages of an earlier run under other keys stay until DeleteFAReportRows removes them.
        auto q = scratch.prepare(QStringLiteral("INSERT OR REPLACE INTO FASLNav (FUID, FNavID, FStart, FLen) VALUES (?, ?, ?, ?)"));
        if (!q)
            return false;
        for (const FAReportPage& p : pages) {
            q->reset();
            q->bindAll({key, p.key, p.start, p.length});
            if (!q->exec())
                return false;
        }
        return tx.commit().ok();
    });
}

}  // namespace qb::assets
