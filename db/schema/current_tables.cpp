// Tables in their current layout that the upgrade creates when a file lacks
// them, and the rights catalogue that the template carries.

#include "db/schema/schema.h"
#include "db/schema/subledger_tables.h"

#include "platform/sql/db.h"

#include <QHash>

namespace qb::db {

namespace {

// Gives the CREATE script of each table by its exact name; the lookup is case-sensitive although
// SQLite treats table names without regard to case. Key columns carry COLLATE NOCASE where they
// hold text codes, so GLOptions cannot hold both "Abc" and "ABC" as OptionName.
const QHash<QString, QString>& currentTables() {
    // Built on the first call and kept for the life of the program, so the static list of the old
    // layout can ask for a script whenever it is built.
    static const QHash<QString, QString> tables = {
        {"GLOptions", R"(CREATE TABLE GLOptions (
    OptionName TEXT(40) COLLATE NOCASE NOT NULL, ValType SMALLINT, LongNumVal INTEGER,
    DoubleVal DOUBLE, YesNoVal YESNO, CurrencyVal MONEY, DateTimeVal DATETIME,
    TextVal TEXT(255), Describe TEXT(72),
    CONSTRAINT PrimaryKey PRIMARY KEY (OptionName)))"},

        {"GLRegion", R"(CREATE TABLE GLRegion (
    FRegionID INTEGER NOT NULL, FRegionName TEXT(40) COLLATE NOCASE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FRegionID),
    CONSTRAINT SecondaryKey UNIQUE (FRegionName)))"},

        {"GLCustType", R"(CREATE TABLE GLCustType (
    FTypeID INTEGER NOT NULL, FTypeName TEXT(40),
    CONSTRAINT PrimaryKey PRIMARY KEY (FTypeID)))"},

        {"GLUnit", R"(CREATE TABLE GLUnit (
    FUnit TEXT(10) COLLATE NOCASE NOT NULL, FUnitAux TEXT(10), FOper TEXT(1), FCoef DOUBLE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUnit)))"},

        {"GLDuty", R"(CREATE TABLE GLDuty (
    FDuty SMALLINT NOT NULL, FDutyName TEXT(255),
    CONSTRAINT PrimaryKey PRIMARY KEY (FDuty)))"},

        {"GLVchMaxNum", R"(CREATE TABLE GLVchMaxNum (
    FPeriod SMALLINT NOT NULL, FGroup TEXT(8) COLLATE NOCASE NOT NULL, FNum SMALLINT,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FGroup)))"},
        {"GLVchMaxNumCheck", R"(CREATE TABLE GLVchMaxNumCheck (
    FPeriod SMALLINT NOT NULL, FGroup TEXT(8) COLLATE NOCASE NOT NULL, FNum SMALLINT,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FGroup)))"},

        {"GLVchTemplateType", R"(CREATE TABLE GLVchTemplateType (
    FTypeID INTEGER PRIMARY KEY AUTOINCREMENT, FTypeName TEXT(20) COLLATE NOCASE NOT NULL,
    CONSTRAINT TypeName UNIQUE (FTypeName)))"},

        {"GLAcctWarning", R"(CREATE TABLE GLAcctWarning (
    FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FClsID INTEGER NOT NULL,
    FObjID TEXT(20) COLLATE NOCASE NOT NULL, FCyID TEXT(6) COLLATE NOCASE NOT NULL,
    FPeriod INTEGER NOT NULL,
    FDStartBal MONEY, FDEndBal MONEY, FStartDebit MONEY, FEndDebit MONEY,
    FStartYtdDebit MONEY, FEndYtdDebit MONEY, FCStartBal MONEY, FCEndBal MONEY,
    FStartCredit MONEY, FEndCredit MONEY, FStartYtdCredit MONEY, FEndYtdCredit MONEY,
    FPnlStartAmt MONEY, FPnlEndAmt MONEY, FPnlStartYtdAmt MONEY, FPnlEndYtdAmt MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FAcctID, FClsID, FObjID, FCyID, FPeriod)))"},

        {"GLAcctCheck1", R"(CREATE TABLE GLAcctCheck1 (
    FID INTEGER PRIMARY KEY AUTOINCREMENT, FAcct TEXT(60) NOT NULL, FValid TEXT(60),
    FInValid TEXT(60)))"},

        {"SysUsers", R"(CREATE TABLE SysUsers (
    FUserGroupID SMALLINT, FUser TEXT(16) COLLATE NOCASE NOT NULL, FUID SMALLINT,
    FbinPID BINARY(16), FPID TEXT(16), FbinPWD TEXT(128), FPWD TEXT(16), FRole SMALLINT,
    FCashFlow SMALLINT, FLastUser YESNO, FLastDb TEXT(80), FShowToolbar YESNO,
    FShowStatusBar YESNO, FErrLog YESNO,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUser)))"},

        {"GLAccessObject", R"(CREATE TABLE GLAccessObject (
    FMainVersion INTEGER NOT NULL, FObjectTypeID INTEGER NOT NULL, FObjectID INTEGER NOT NULL,
    FName TEXT(80), FDescription TEXT(255),
    CONSTRAINT PrimaryKey PRIMARY KEY (FMainVersion, FObjectTypeID, FObjectID)))"},
        {"GLAccessType", R"(CREATE TABLE GLAccessType (
    FMainVersion INTEGER NOT NULL, FObjectTypeID INTEGER NOT NULL, FObjectID INTEGER NOT NULL,
    FIndex INTEGER NOT NULL, FAccessMask INTEGER, FAccessUse INTEGER, FName TEXT(80),
    FDescription TEXT(255), FOldRightIndex INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FMainVersion, FObjectTypeID, FObjectID, FIndex)))"},
        {"GLUserAccess", R"(CREATE TABLE GLUserAccess (
    FBinUser BINARY(16) NOT NULL, FObjectTypeID INTEGER NOT NULL, FObjectID INTEGER NOT NULL,
    FAccessMask INTEGER NOT NULL,
    CONSTRAINT PrimaryKey PRIMARY KEY (FBinUser, FObjectTypeID, FObjectID, FAccessMask)))"},
        {"GLAccessTypeRpt", R"(CREATE TABLE GLAccessTypeRpt (
    FRightID INTEGER NOT NULL, FRightName TEXT(50), FRightUse INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FRightID)))"},
        {"GLAnaRptRight", R"(CREATE TABLE GLAnaRptRight (
    FBinUser BINARY(16) NOT NULL, FRptID INTEGER NOT NULL, FUser TEXT(16), FRight INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FBinUser, FRptID)))"},
    };
    return tables;
}

}  // namespace

// Joins table and role with an underscore: "GLVch" and "Module" give "GLVch_Module", the form the
// index names in the old layout have. SQLite keeps index names in one namespace per database, so
// the table prefix lets two tables use the same role.
QString IndexName(const QString& table, const QString& role) {
    return table + QLatin1Char('_') + role;
}

// Looks among the general tables first and hands other names to the subledger list, so a name
// present in both gets the script from here. The old layout takes its rights tables through this
// function too, so a change to one of those scripts also changes new template files.
QString CurrentTableDdl(const QString& table) {
    const auto found = currentTables().constFind(table);
    if (found != currentTables().constEnd())
        return *found;
    return SubledgerTableDdl(table);
}

// Runs the script without asking whether the table exists. The scripts here have no IF NOT EXISTS,
// so SQLite refuses them for a table that is already there; use CreateCurrentTableIfMissing when
// that can happen.
Result<void> CreateCurrentTable(Db& db, const QString& table) {
    const QString ddl = CurrentTableDdl(table);
    // An empty script is the sign of an unknown name. It becomes an error that carries the name,
    // before anything is sent to the database.
    if (ddl.isEmpty())
        return Error{Error::SetupError, QStringLiteral("no layout for table %1").arg(table)};
    return db.execScript(ddl);
}

// Returns true only when the table was created by this call, and false when it was already there.
// An existing table is not compared with the current layout: a GLOptions that still has the old
// OptionValue column gives false and stays as it is.
Result<bool> CreateCurrentTableIfMissing(Db& db, const QString& table) {
    if (db.tableExists(table))
        return false;
    if (auto r = CreateCurrentTable(db, table); !r)
        return r.error();
    return true;
}

// Names the tables that describe rights in general. GLUserAccess and GLAnaRptRight are left out
// because their rows are keyed by user and hold what each user was granted, which the catalogue
// cannot supply.
QStringList AccessCatalogueTables() {
    return {"GLAccessObject", "GLAccessType", "GLAccessTypeRpt"};
}

}  // namespace qb::db
