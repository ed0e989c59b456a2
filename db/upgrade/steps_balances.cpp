// Upgrade steps of the quantity balances, the opening data and the ledger
// work tables: narrower numbers become doubles, the entry text is widened.

#include "db/upgrade/steps_internal.h"

namespace qb::db::steps {

namespace {

const char* const kQuantityColumns[] = {"FBegQty", "FDebit", "FCredit", "FYTDDebit", "FYTDCredit", "FEndQty"};

}  // namespace

void QuantityColumnsToDouble(UpgradeRun& run) {
    Db& db = run.db();
    // Each column is tested on its own, so a run stopped half-way converts
    // the rest next time.
    for (const char* table : {"GLQtyBal", "GLQtyBalHist", "GLQtyBalUnposted", "GLQtyUnposted"}) {
        for (const char* column : kQuantityColumns) {
            if (db.columnExists(table, column) && !ColumnHasType(db, table, column, "DOUBLE"))
                run.act([&] {
                    return ReplaceColumnByCopy(db, table, column, "DOUBLE", QString::fromUtf8(column) + "1");
                });
        }
    }
    for (const char* column : {"FDebitQty", "FCreditQty", "FBalQty"}) {
        if (db.columnExists("GLSubLdg", column) && !ColumnHasType(db, "GLSubLdg", column, "DOUBLE"))
            run.act([&] {
                return ReplaceColumnByCopy(db, "GLSubLdg", column, "DOUBLE", QString::fromUtf8(column) + "1");
            });
    }
}

void AccountWarningTable(UpgradeRun& run) {
    CreateIfMissing(run, "GLAcctWarning");
}

void RateHistoryToDouble(UpgradeRun& run) {
    Db& db = run.db();
    for (const char* column : {"FBegRate", "FEndRate"}) {
        if (db.columnExists("GLRateAdjHist", column) && !ColumnHasType(db, "GLRateAdjHist", column, "DOUBLE"))
            run.act([&] {
                return ReplaceColumnByCopy(db, "GLRateAdjHist", column, "DOUBLE DEFAULT 0",
                                           QString::fromUtf8(column) + "1");
            });
    }
}

// The amounts of an opening-data table become doubles in place.
void openingToDouble(UpgradeRun& run, const QString& table, std::initializer_list<const char*> columns) {
    Db& db = run.db();
    // Each column is tested on its own, so a run stopped half-way through
    // the table converts the rest next time.
    for (const char* column : columns) {
        if (db.columnExists(table, column) && !ColumnHasType(db, table, column, "DOUBLE") && run.leaveBatch())
            run.act([&] { return ChangeColumnType(db, table, column, "DOUBLE"); });
    }
}

void OpeningAmountsToDouble(UpgradeRun& run) {
    openingToDouble(run, "GLInitBal",
                    {"FDebit", "FDebitFor", "FCredit", "FCreditFor", "FBal", "FBalFor", "FFcyYTD", "FYTD"});
    openingToDouble(run, "GLInitBalTemp", {"FDebit", "FDebitFor", "FCredit", "FCreditFor", "FBal", "FBalFor"});
    openingToDouble(run, "GLInitData",
                    {"FDebit", "FDebitFor", "FCredit", "FCreditFor", "FBal", "FBalFor", "FFcyYTD", "FYTD"});
}

void ItemOpeningToDouble(UpgradeRun& run) {
    openingToDouble(run, "GLInitObjBal",
                    {"FDebit", "FDebitFor", "FCredit", "FCreditFor", "FBal", "FBalFor", "FFcyYtd", "FYtd"});
}

void SubLedgerTextWidth(UpgradeRun& run) {
    const int width = ColumnWidth(run.db(), "GLSubLdg", "FExp");
    if (width != 0 && width <= 119)
        run.act([&] { return ReplaceColumnByCopy(run.db(), "GLSubLdg", "FExp", "TEXT(120)", "FExpBk"); });
}

}  // namespace qb::db::steps
