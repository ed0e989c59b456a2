// Upgrade steps of the quantity balances, the opening data and the ledger
// work tables: narrower numbers become doubles, the entry text is widened.

#include "db/upgrade/steps_internal.h"

namespace qb::db::steps {

void QuantityColumnsToDouble(UpgradeRun& run) {
    Db& db = run.db();
    // One rebuild per table with every column still to convert, so a run
    // stopped half-way converts the rest next time.  The rebuild switches
    // foreign keys off, which only works outside a transaction.
    auto convert = [&](const char* table, std::initializer_list<const char*> columns) {
        // Holds just the columns that exist and are not yet DOUBLE, so a table already converted
        // gives an empty list and is not rebuilt again.
        std::vector<ColumnRetype> pending;
        for (const char* column : columns) {
            // Each entry pairs the column with a second name for the copy, its own name plus "1":
            // FBegQty goes with FBegQty1.
            if (db.columnExists(table, column) && !ColumnHasType(db, table, column, "DOUBLE"))
                pending.push_back({QString::fromUtf8(column), QStringLiteral("DOUBLE"), QString::fromUtf8(column) + "1"});
        }
        // The order of the test matters: leaveBatch() is reached only when there is work, so an
        // up-to-date table leaves the batch as it is. When it returns false the table keeps its
        // old types.
        if (!pending.empty() && run.leaveBatch())
            run.act([&] { return ReplaceColumnsByCopy(db, table, pending); });
    };
    for (const char* table : {"GLQtyBal", "GLQtyBalHist", "GLQtyBalUnposted", "GLQtyUnposted"})
        convert(table, {"FBegQty", "FDebit", "FCredit", "FYTDDebit", "FYTDCredit", "FEndQty"});
    convert("GLSubLdg", {"FDebitQty", "FCreditQty", "FBalQty"});
}

void AccountWarningTable(UpgradeRun& run) {
    CreateIfMissing(run, "GLAcctWarning");
}

void RateHistoryToDouble(UpgradeRun& run) {
    Db& db = run.db();
    std::vector<ColumnRetype> pending;
    for (const char* column : {"FBegRate", "FEndRate"}) {
        // The new type also carries DEFAULT 0, which the quantity columns do not get, while the
        // test looks for plain DOUBLE.
        if (db.columnExists("GLRateAdjHist", column) && !ColumnHasType(db, "GLRateAdjHist", column, "DOUBLE"))
            pending.push_back({QString::fromUtf8(column), QStringLiteral("DOUBLE DEFAULT 0"), QString::fromUtf8(column) + "1"});
    }
    if (!pending.empty() && run.leaveBatch())
        run.act([&] { return ReplaceColumnsByCopy(db, "GLRateAdjHist", pending); });
}

// Shared with the fixed-asset steps. Unlike the steps above it changes the types through
// ChangeColumnTypes, which needs no second column name. Listed columns that the table lacks are
// passed over.
void ToDoubleByRebuild(UpgradeRun& run, const QString& table, std::initializer_list<const char*> columns) {
    Db& db = run.db();
    std::vector<ColumnRetype> pending;
    for (const char* column : columns) {
        if (db.columnExists(table, column) && !ColumnHasType(db, table, column, "DOUBLE"))
            pending.push_back({QString::fromUtf8(column), QStringLiteral("DOUBLE")});
    }
    if (!pending.empty() && run.leaveBatch())
        run.act([&] { return ChangeColumnTypes(db, table, pending); });
}

void OpeningAmountsToDouble(UpgradeRun& run) {
    ToDoubleByRebuild(run, "GLInitBal",
                    {"FDebit", "FDebitFor", "FCredit", "FCreditFor", "FBal", "FBalFor", "FFcyYTD", "FYTD"});
    ToDoubleByRebuild(run, "GLInitBalTemp", {"FDebit", "FDebitFor", "FCredit", "FCreditFor", "FBal", "FBalFor"});
    ToDoubleByRebuild(run, "GLInitData",
                    {"FDebit", "FDebitFor", "FCredit", "FCreditFor", "FBal", "FBalFor", "FFcyYTD", "FYTD"});
}

void ItemOpeningToDouble(UpgradeRun& run) {
    ToDoubleByRebuild(run, "GLInitObjBal",
                    {"FDebit", "FDebitFor", "FCredit", "FCreditFor", "FBal", "FBalFor", "FFcyYtd", "FYtd"});
}

void SubLedgerTextWidth(UpgradeRun& run) {
    const int width = ColumnWidth(run.db(), "GLSubLdg", "FExp");
    // Widens only: a width of 50 or 119 becomes 120, while 120 or 255 stays, so longer text is
    // never cut and a second run does nothing. A reported width of 0 is left alone.
    if (width != 0 && width <= 119)
        run.act([&] { return ReplaceColumnByCopy(run.db(), "GLSubLdg", "FExp", "TEXT(120)", "FExpBk"); });
}

}  // namespace qb::db::steps
