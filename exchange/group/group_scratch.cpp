/*
 * Keeps temporary copies of the chart of accounts for the matching and the report. BuildGlAcct1
 * has to run before BuildGlAcctTemp, which reads temp.GLACCT1 and adds the class selection. Both
 * drop their own table first, so they can be repeated; a failed drop is ignored, while an error in
 * a later statement goes back to the caller.
 */
#include "exchange/group/group_scratch.h"

#include "platform/sql/db.h"

namespace qb::exchange::group {

void DropScratch(Db& db, const char* table) {
    (void)db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.") + Db::quoteName(QString::fromLatin1(table)));
}

void DropAllScratch(Db& db) {
    for (const char* t : {"GLACCT1", "GLACCTTEMP", "GLBalTemp", "GLTemp", "GLVchKTemp"})
        DropScratch(db, t);
}

// With codes 1001, 100101 and 1002, the code after 1001 is 100101, which starts with 1001, so 1001
// is left out. 100101 stays because 1002 does not start with it, and 1002 stays because the
// missing next code gives null, read as 0.
Result<void> BuildGlAcct1(Db& db) {
    DropScratch(db, "GLACCT1");
    // A detail account is one whose next code in key order does not lie
    // beneath it.
    if (auto r = db.exec(QStringLiteral(
            "CREATE TEMP TABLE GLACCT1 AS SELECT * FROM main.GLAcct a WHERE coalesce(("
            "SELECT substr(c.FAcctID, 1, length(a.FAcctID)) = a.FAcctID FROM main.GLAcct c "
            "WHERE c.FAcctID > a.FAcctID ORDER BY c.FAcctID LIMIT 1), 0) = 0 ORDER BY a.FAcctID"));
        !r)
        return r.error();
    // Codes that differ only in case make the build fail here.
    if (auto r = db.exec(QStringLiteral("CREATE UNIQUE INDEX temp.GLACCT1_FAcctID ON GLACCT1 (FAcctID COLLATE NOCASE)"));
        !r)
        return r.error();
    return {};
}

Result<void> BuildGlAcctTemp(Db& db) {
    DropScratch(db, "GLACCTTEMP");
    if (auto r = db.exec(QStringLiteral("CREATE TEMP TABLE GLACCTTEMP AS SELECT a.*, k.TqSelect AS TqSelect "
                                        "FROM temp.GLACCT1 a LEFT JOIN main.GLCls k ON k.FClsID = a.FClsID "
                                        "ORDER BY a.FAcctID"));
        !r)
        return r.error();
    const struct {
        const char* column;
        int classId;
    } carried[] = {{"FCustomer", 1}, {"FDepartment", 2}, {"FEmployee", 3}};
    for (const auto& c : carried) {
        // A single-class account carries its class without the flag.
        auto r = db.exec(QStringLiteral("UPDATE temp.GLACCTTEMP SET TqSelect = -1 WHERE (coalesce(%1, 0) <> 0 OR "
                                        "(coalesce(FMutiCls, 0) = 0 AND FClsID = ?1)) AND "
                                        "EXISTS (SELECT 1 FROM main.GLCls WHERE FClsID = ?1 AND coalesce(TqSelect, 0) <> 0)")
                             .arg(QLatin1String(c.column)),
                         {c.classId});
        if (!r)
            return r.error();
    }
    return {};
}

}  // namespace qb::exchange::group
