/*
 * Describes the settings tables as constant data and turns such descriptions into SQL. Each column
 * array fixes a table's columns and their order, and kCoreTables joins the arrays to table names
 * and keys. CreateCoreTables walks that list through CreateTableIfMissing, which asks
 * CreateTableSql for the statement when the database lacks the table. Layouts of other modules can
 * take the same path, since those two functions accept a TableLayout from anywhere.
 */
#include "db/schema_core.h"

#include "platform/sql/db.h"

#include <array>

namespace qb::db {

namespace {

// Account codes are at most 15 characters (six levels of cumulative length);
// item codes 20; free texts without a stated size take the 255 of a plain TEXT.
#define QB_ACCOUNT "TEXT(15) COLLATE NOCASE"
// These are string literals so that they fit straight into the constexpr column arrays. SQLite
// does not enforce the declared length; NOCASE makes comparisons ignore the case of ASCII letters.
#define QB_ITEM "TEXT(20) COLLATE NOCASE"

// The array order becomes the column order of a new table. An INSERT that leaves a column out
// stores its DEFAULT, such as 1 for FYearEnd, or NULL where none is declared, as for FExchAc. No
// key is declared, so the table itself does not hold the row count to one.
constexpr ColumnLayout kGLPrefColumns[] = {
    {"FDbVersion", "INTEGER"},
    {"FProgramVersion", "INTEGER"},
    {"FCompany", "TEXT(100)"},
    {"FStartYear", "INTEGER"},
    {"FstartPeriod", "INTEGER"},
    {"FCurrYear", "INTEGER"},
    {"FCurrPeriod", "INTEGER"},
    {"FPeriodByMonth", "INTEGER"},
    {"FDaysPerPeriod", "INTEGER"},
    {"FPeriodsPerYear", "INTEGER"},
    {"FAcctYearBeginMonth", "INTEGER"},
    {"FAcctYearBeginDay", "INTEGER"},
    {"FAcLevels", "INTEGER"},
    {"fAcLen1", "INTEGER"},
    {"FAcLen2", "INTEGER"},
    {"FAcLen3", "INTEGER"},
    {"FAcLen4", "INTEGER"},
    {"FAcLen5", "INTEGER"},
    {"FAcLen6", "INTEGER"},
    {"FBaseCy", "TEXT(3) COLLATE NOCASE"},
    {"FCashAc", QB_ACCOUNT},
    {"FBankAc", QB_ACCOUNT},
    {"FAssetAc", QB_ACCOUNT},
    {"FDeprAc", QB_ACCOUNT},
    {"FARAc", QB_ACCOUNT},
    {"FAPAc", QB_ACCOUNT},
    {"FPurchaseAc", QB_ACCOUNT},
    {"FCostDiffAc", QB_ACCOUNT},
    {"FPurchaseTaxAc", QB_ACCOUNT},
    {"FSaleTaxAc", QB_ACCOUNT},
    {"FEarnAc", QB_ACCOUNT},
    {"FExchAc", QB_ACCOUNT},
    {"FPLAdjAc", QB_ACCOUNT},
    {"FTempStoreAcct", QB_ACCOUNT},
    {"FTempStoreObj", QB_ITEM},
    {"FDCAPLAcct", QB_ACCOUNT},
    {"FDCAPLObj", QB_ITEM},
    {"FClosed", "YESNO"},
    {"FInitChanged", "YESNO"},
    {"FICInitChanged", "YESNO"},
    {"FGroupVch", "YESNO"},
    {"fCheckVch", "YESNO"},
    {"FDeprDiffer", "YESNO"},
    {"fDeprMade", "YESNO"},
    {"FUpgrade", "YESNO"},
    {"FBankCheck", "YESNO"},
    {"FBankStatement", "DATE"},
    {"fModifyVchNum", "YESNO"},
    {"FAutoBalDC", "YESNO"},
    {"FAttendCs", "YESNO"},
    {"FCompanyID", "TEXT(50) COLLATE NOCASE"},
    {"FSortBalViaVchNum", "YESNO"},
    {"FSymmetry", "YESNO"},
    {"FShowDailyTip", "YESNO"},
    {"FAddress", "TEXT"},
    {"FPhone", "TEXT"},
    {"FTax", "TEXT"},
    {"FBank", "TEXT"},
    {"FTaxRate", "DOUBLE"},
    {"FCheckAcctInVoucher", "YESNO"},
    {"FCheckAcctInPosting", "YESNO"},
    {"FAddAfterSave", "YESNO"},
    {"FDBName", "TEXT"},
    {"FAisNo", "INTEGER"},
    {"FPrintJnl", "YESNO"},
    {"FTRClosedDate", "DATE"},
    {"FConverseCal", "YESNO"},
    {"FAutoNum", "YESNO DEFAULT 0"},
    {"FVchNeedDecimal", "YESNO"},
    {"ChkSngEntryVch", "YESNO"},
    {"FCloseContractInit", "YESNO"},
    {"FCTVch", "YESNO"},
    {"FDevalueAc", "TEXT COLLATE NOCASE"},
    {"FChkHelperCode", "YESNO"},
    {"FAllowModifyICbillVch", "YESNO"},
    {"FItemIterant", "YESNO DEFAULT 0"},
    {"FUseGXC", "INTEGER"},
    {"FICClosed", "YESNO"},
    {"FUseMode", "INTEGER"},
    {"FIsAdmin", "INTEGER"},
    {"FIsTypeGH", "YESNO"},
    {"FWorkBalAc", QB_ACCOUNT},
    {"FOperationBalAc", QB_ACCOUNT},
    {"FCoType", "INTEGER"},
    // Read and written by name only, never through a field index.
    {"LastAppWriterID", "INTEGER"},
    {"LastAppWriterID2", "INTEGER"},
    {"FIsDriftVer", "YESNO"},
    {"FSubLdgMoreSideAcRecord", "YESNO"},
    {"FNegCheck", "INTEGER"},
    {"FRateYtoB", "YESNO DEFAULT 0"},
    {"FNoFanLog", "YESNO DEFAULT 0"},
    {"MasOverLongNum", "YESNO DEFAULT 0"},
    {"FYearEnd", "YESNO DEFAULT 1"},
    {"FAutoCalcVchEntPrice", "YESNO"},
    {"FAmtExistNotCalc", "YESNO"},
    {"FSaleCalc", "YESNO"},
    {"FSaleEqual", "YESNO"},
    {"FPurCalc", "YESNO"},
    {"FPurEqual", "YESNO"},
    {"FPANeedReCalc", "YESNO"},
    {"FDBMajor", "INTEGER"},
    {"FDBMinor", "INTEGER"},
    {"FMCLdgParam", "TEXT(255)"},
    {"FBeginTrans", "YESNO"},
};

#undef QB_ACCOUNT
#undef QB_ITEM

// One value column per type code; only the column of the row's own type is
// used (1 LongNumVal ... 6 TextVal).
constexpr ColumnLayout kGLOptionsColumns[] = {
    {"OptionName", "TEXT(40) COLLATE NOCASE NOT NULL"},
    {"ValType", "INTEGER"},
    {"LongNumVal", "INTEGER"},
    {"DoubleVal", "DOUBLE"},
    {"YesNoVal", "YESNO"},
    {"CurrencyVal", "MONEY"},
    {"DateTimeVal", "DATETIME"},
    {"TextVal", "TEXT(255)"},
    {"Describe", "TEXT(72)"},
};

// FLogID only grows (AUTOINCREMENT never reuses a number), so the first row
// in key order is the oldest: the one dropped when the log is full.
constexpr ColumnLayout kGLLogColumns[] = {
    {"FLogID", "INTEGER PRIMARY KEY AUTOINCREMENT"},
    {"FDate", "DATETIME"},
    {"FUser", "TEXT(40) COLLATE NOCASE"},
    {"FFunctionID", "TEXT(10) COLLATE NOCASE"},
    {"FStatement", "INTEGER"},
    {"FOS", "TEXT(40)"},
    {"FComputer", "TEXT(40)"},
};

// The work tables of the file that are emptied on request.
constexpr ColumnLayout kTempTableColumns[] = {
    {"FName", "TEXT(64) COLLATE NOCASE NOT NULL"},
};

// GLLog has nullptr here because its key stands on FLogID itself: AUTOINCREMENT is accepted only
// in that form, and SQLite rejects a table with two primary keys.
const std::array<TableLayout, 4> kCoreTables = {{
    {"GLPref", kGLPrefColumns, nullptr},
    {"GLOptions", kGLOptionsColumns, "OptionName"},
    {"GLLog", kGLLogColumns, nullptr},
    {"_TempTable", kTempTableColumns, "FName"},
}};

}  // namespace

// For _TempTable this gives CREATE TABLE "_TempTable" ("FName" TEXT(64) COLLATE NOCASE NOT NULL,
// PRIMARY KEY ("FName")). The type text goes in unquoted because it also carries constraints.
QString CreateTableSql(const TableLayout& table) {
    QStringList parts;
    for (const ColumnLayout& col : table.columns)
        parts << Db::quoteName(QString::fromLatin1(col.name)) + u' ' + QString::fromLatin1(col.type);
    if (table.primaryKey) {
        QStringList keys;
        // Splitting "FUid, FPeriod" leaves a blank before FPeriod. Without the trim it would end
        // up inside the quotes and name a column that does not exist.
        for (const QString& k : QString::fromLatin1(table.primaryKey).split(u',', Qt::SkipEmptyParts))
            keys << Db::quoteName(k.trimmed());
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QStringLiteral(", ")));
    }
    // Both texts are filled in by one arg call, so a percent sign inside the first is not taken
    // for a placeholder.
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(Db::quoteName(QString::fromLatin1(table.name)), parts.join(QStringLiteral(", ")));
}

Result<void> CreateTableIfMissing(Db& db, const TableLayout& table) {
    // A table that is already there counts as success whatever its columns are, so a caller cannot
    // conclude from success that the layout is current.
    if (db.tableExists(QString::fromLatin1(table.name))) return {};
    auto r = db.exec(CreateTableSql(table));
    if (!r) return r.error();
    return {};
}

std::span<const TableLayout> CoreTables() { return kCoreTables; }

const TableLayout* FindCoreTable(const QString& name) {
    // SQLite ignores ASCII case in table names too, so "glpref" finds GLPref. The result points
    // into the static array and must not be freed.
    for (const TableLayout& t : kCoreTables)
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

Result<void> CreateCoreTables(Db& db) {
    // No transaction is opened here: tables made before a failure stay unless the caller holds
    // one. Calling again then creates just those still missing.
    for (const TableLayout& t : kCoreTables)
        if (auto r = CreateTableIfMissing(db, t); !r) return r;
    return {};
}

}  // namespace qb::db
