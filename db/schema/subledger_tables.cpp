// Sub-ledger tables: cashier journals and cheques, fixed-asset impairment,
// contracts, payroll report tables, inventory layers, pre-printed forms,
// query schemes and mapping schemes.  Types follow schema.h.

#include "db/schema/subledger_tables.h"

#include <QHash>

namespace qb::db {

namespace {

// The bank journal's columns, shared by the statement-less journal tables.
#define QB_BANK_JNL_COLUMNS                                                                        \
    "FDate DATE, FOrderID INTEGER, FPeriod INTEGER, FGroup TEXT(8) COLLATE NOCASE, "               \
    "FNum INTEGER, FEntryID INTEGER, FAcctID TEXT(15) COLLATE NOCASE, "                             \
    "FCyID TEXT(6) COLLATE NOCASE, FSettleCode TEXT(8), FSettleNo TEXT(8), FDebit MONEY, " \
    "FCredit MONEY, FBalance MONEY, FAcctIDSide TEXT(15), FHandler TEXT(10), FExp TEXT(60), "       \
    "FChecked YESNO, FAutoChecked YESNO"

// TRBankJnlBal and TRBankChkBal both take their whole column list from here, so a change reaches
// the two together. It has to be a macro of string literals, because the table entries join it to
// their CREATE TABLE text by placing literals side by side. Unlike QB_BANK_JNL_COLUMNS it already
// ends with the key, and SQLite accepts no column after a table constraint, so a new column goes
// before CONSTRAINT. FBase is part of the key: period 3, account 1002 and currency USD can have
// one row with FBase 0 and another with FBase 1. NOT NULL is spelled out because SQLite otherwise
// lets NULL into such a key.
#define QB_PERIOD_BAL_COLUMNS                                                                      \
    "FPeriod INTEGER NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL, "                          \
    "FCyID TEXT(6) COLLATE NOCASE NOT NULL, FBase YESNO NOT NULL, FBegBal MONEY, FDebit MONEY, "    \
    "FCredit MONEY, FYtdDebit MONEY, FYtdCredit MONEY, FEndBal MONEY, "                             \
    "CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FAcctID, FCyID, FBase)"

// The print formats and the copy of them kept while a format is edited
// have one layout.
QString printFormatDdl(const QString& table) {
    // A single arg() call replaces every %1, so the table name goes into CREATE TABLE, into the
    // index name and after ON. For GLPrnFormatSave the index becomes GLPrnFormatSave_Type; a fixed
    // index name would make the second of the two tables fail, since index names are shared by the
    // whole file. FNote and fType have defaults, but FID has none and is not numbered by SQLite,
    // because it is only one part of a three-part key. An insert must therefore supply it, and the
    // same FID may occur again under another FNote or fType.
    return QStringLiteral(R"(CREATE TABLE %1 (
    FNote SMALLINT NOT NULL DEFAULT 0, fType SMALLINT NOT NULL DEFAULT -1,
    FID INTEGER NOT NULL, FName TEXT(40), FWCover1 SMALLINT, FPrintInHead YESNO,
    FPrintCover YESNO, FWCover2 SMALLINT, FDefaultID INTEGER, FUnit SMALLINT,
    FW1 SMALLINT, FW2 SMALLINT, FW3 SMALLINT, FW4 SMALLINT, FW5 SMALLINT, FW6 SMALLINT, FW7 SMALLINT,
    FLeftMargin INTEGER, FRightMargin INTEGER, FTopMargin INTEGER, FBottomMargin INTEGER,
    FHLine INTEGER, FLinesPerNote INTEGER, FH0 INTEGER, FH1 INTEGER, FH2 INTEGER, FH3 INTEGER,
    FH4 INTEGER, FH5 INTEGER, FH6 INTEGER, FH7 INTEGER, FH8 INTEGER,
    FEntryBorder SMALLINT, FFrameBorder SMALLINT, FPrintQty SMALLINT, FPrintFcy SMALLINT,
    FPrintCata YESNO, FCataID INTEGER, FPrintCataMode YESNO,
    CONSTRAINT PrimaryKey PRIMARY KEY (FNote, fType, FID));
CREATE INDEX %1_Type ON %1 (FNote, fType))").arg(table);
}

// Holds the current layout of the sub-ledger tables, looked up by table name. The name stands
// twice in each entry, as the key and inside the DDL, and the two must agree: the lookup goes by
// the key, but SQLite creates whatever the DDL names. Keys are compared with their case, so
// IcNegQty is found and ICNegQty is not, although SQLite itself would treat both as one table. An
// index created in an entry needs a name that no other table uses, which is why each starts with
// its table's name. If a key were entered twice, the later entry would replace the earlier one.
const QHash<QString, QString>& tables() {
    // The indexes of open rows are partial, and SQLite uses one only when the query's own WHERE
    // implies the index condition. A query should therefore repeat IFNULL(FChecked, 0) = 0 AND
    // IFNULL(FAutoChecked, 0) = 0 as written here. IFNULL makes an unset flag count as not
    // checked: NULL gives 0 = 0 and the row is indexed, while 1 gives 1 = 0 and the row drops out.
    // TRCashJnl declares its journal key as UNIQUE because FID already takes the one primary key a
    // table may have. SQLite holds NULLs distinct, so the journal keys stop duplicates only when
    // all four parts are filled.
    static const QHash<QString, QString> t = {
        // --- Cashier ------------------------------------------------------
        // FID numbers the lines for the windows; the journal's own key is
        // (account, currency, date, order within the date).  The rows not yet
        // reconciled are indexed in the reconciliation lists' usual order
        // (OpenByDate), and the statement lines among them by account,
        // currency, direction and amount for the automatic match (Open).
        {"TRCashJnl", R"(CREATE TABLE TRCashJnl (
    FID INTEGER PRIMARY KEY AUTOINCREMENT, FDate DATE, FOrderID INTEGER,
    FPeriod INTEGER, FGroup TEXT(8) COLLATE NOCASE, FNum INTEGER, FEntryID INTEGER,
    FAcctID TEXT(15) COLLATE NOCASE, FCyID TEXT(6) COLLATE NOCASE,
    FDebit MONEY, FCredit MONEY, FBalance MONEY, FAcctIDSide TEXT(15), FHandler TEXT(10),
    FExp TEXT(60),
    CONSTRAINT PrimaryKey UNIQUE (FAcctID, FCyID, FDate, FOrderID));
CREATE INDEX TRCashJnl_VoucherKey ON TRCashJnl (FPeriod, FGroup, FNum, FEntryID))"},
        {"TRBankJnl", "CREATE TABLE TRBankJnl (" QB_BANK_JNL_COLUMNS
                      ", CONSTRAINT PrimaryKey PRIMARY KEY (FAcctID, FCyID, FDate, FOrderID));"
                      "CREATE INDEX TRBankJnl_VoucherKey ON TRBankJnl (FPeriod, FGroup, FNum, FEntryID);"
                      "CREATE INDEX TRBankJnl_OpenByDate ON TRBankJnl (FAcctID, FDate, FCyID, FSettleCode, FSettleNo) "
                      "WHERE IFNULL(FChecked, 0) = 0 AND IFNULL(FAutoChecked, 0) = 0"},
        {"TRBankChkNote", R"(CREATE TABLE TRBankChkNote (
    FDate DATE, FOrderID INTEGER, FPeriod INTEGER, FAcctID TEXT(15) COLLATE NOCASE,
    FCyID TEXT(6) COLLATE NOCASE, FSettleCode TEXT(8), FSettleNo TEXT(8), FDC TEXT(1), FAmount MONEY, FBalance MONEY,
    FHandler TEXT(10), FExp TEXT(60), FChecked YESNO, FAutoChecked YESNO, FVPeriod INTEGER,
    FVGroup TEXT(8) COLLATE NOCASE, FVNum INTEGER, FVEntryID INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FAcctID, FCyID, FDate, FOrderID));
CREATE INDEX TRBankChkNote_VoucherKey ON TRBankChkNote (FVPeriod, FVGroup, FVNum, FVEntryID);
CREATE INDEX TRBankChkNote_Open ON TRBankChkNote (FAcctID, FCyID, FDC, FAmount, FDate, FOrderID)
    WHERE IFNULL(FChecked, 0) = 0 AND IFNULL(FAutoChecked, 0) = 0;
CREATE INDEX TRBankChkNote_OpenByDate ON TRBankChkNote (FAcctID, FDate, FCyID, FSettleCode, FSettleNo)
    WHERE IFNULL(FChecked, 0) = 0 AND IFNULL(FAutoChecked, 0) = 0)"},
        {"TRBankJnlBal", "CREATE TABLE TRBankJnlBal (" QB_PERIOD_BAL_COLUMNS ")"},
        {"TRBankChkBal", "CREATE TABLE TRBankChkBal (" QB_PERIOD_BAL_COLUMNS ")"},
        {"TRBankAccount", R"(CREATE TABLE TRBankAccount (
    FID INTEGER PRIMARY KEY AUTOINCREMENT, FBankID TEXT(10) COLLATE NOCASE,
    FBankName TEXT(30), FBankAccount TEXT(30), FAcctID TEXT(15) COLLATE NOCASE, FClsID INTEGER,
    FObjID TEXT(20) COLLATE NOCASE, FCyID TEXT(6) COLLATE NOCASE, FChqNoArea TEXT(255),
    FDateDiff INTEGER, FDate DATE);
CREATE UNIQUE INDEX TRBankAccount_FBankID ON TRBankAccount (FBankID);
CREATE INDEX TRBankAccount_FAcctID ON TRBankAccount (FAcctID, FClsID, FObjID);
CREATE INDEX TRBankAccount_SecondaryKey ON TRBankAccount (FBankName, FBankAccount, FCyID))"},
        {"TRCheque", R"(CREATE TABLE TRCheque (
    FID INTEGER PRIMARY KEY AUTOINCREMENT, FAccountID INTEGER, FCyID TEXT(6) COLLATE NOCASE,
    FChequeNo TEXT(30) COLLATE NOCASE, FUseDate DATE, FDept INTEGER, FDeptID TEXT(20) COLLATE NOCASE,
    FUseEmp INTEGER, FUseEmpID TEXT(20) COLLATE NOCASE, FApplication TEXT(20), FPlanDate DATE,
    FPlanAmt MONEY, FCloseDate DATE, FCloseAmt MONEY, FCloseEmp INTEGER,
    FCloseEmpID TEXT(20) COLLATE NOCASE, FRemarks LONGTEXT, FCloseFlag INTEGER, FFromVch YESNO,
    FCreater TEXT(10), FChecker TEXT(10), FLastDate DATE);
CREATE UNIQUE INDEX TRCheque_FChequeNo ON TRCheque (FChequeNo))"},
        {"TRChequeSetting", R"(CREATE TABLE TRChequeSetting (
    FID INTEGER PRIMARY KEY AUTOINCREMENT, FName TEXT(30) COLLATE NOCASE, FSetting LONGTEXT,
    CONSTRAINT SecondaryKey UNIQUE (FName)))"},
        {"TRChequeSettle", R"(CREATE TABLE TRChequeSettle (
    FSettleCode TEXT(8) COLLATE NOCASE NOT NULL,
    CONSTRAINT PrimaryKey PRIMARY KEY (FSettleCode)))"},
        {"TRBankChkSort", R"(CREATE TABLE TRBankChkSort (
    FSortID INTEGER PRIMARY KEY AUTOINCREMENT, FSortName TEXT(40) COLLATE NOCASE,
    CONSTRAINT SecondaryKey UNIQUE (FSortName)))"},
        {"TRBankChkSortItem", R"(CREATE TABLE TRBankChkSortItem (
    FSortID INTEGER NOT NULL, FSortOrderID INTEGER NOT NULL, FItemID TEXT(20), FItemName TEXT(20),
    FSortAscendant YESNO,
    CONSTRAINT PrimaryKey PRIMARY KEY (FSortID, FSortOrderID)))"},

        // --- Fixed assets ---------------------------------------------------
        {"FAEndBal", R"(CREATE TABLE FAEndBal (
    FPeriod SMALLINT NOT NULL, FAssetID TEXT(20) COLLATE NOCASE NOT NULL,
    FDebitOrg MONEY, FCreditOrg MONEY, FDebitDepr MONEY, FCreditDepr MONEY, FDepr MONEY,
    FDebitDevalue MONEY, FCreditDevalue MONEY, FDevalue MONEY, FYtdDebitOrg MONEY,
    FYtdCreditOrg MONEY, FYtdDebitDepr MONEY, FYtdCreditDepr MONEY, FYtdDepr MONEY,
    FYtdDebitDevalue MONEY, FYtdCreditDevalue MONEY, FYtdDevalue MONEY, FGroupID INTEGER,
    FStatus SMALLINT, FDeprMethod SMALLINT, FLife INTEGER, FPeriods INTEGER, FOrgVal MONEY,
    FAccumDepr MONEY, FAccumDevalue MONEY, FSalvage MONEY, FLifeA INTEGER, FPeriodsA INTEGER,
    FOrgValA MONEY, FAccumDeprA MONEY, FDeprPerPeriod MONEY, FPost SMALLINT, FService YESNO,
    FPreDevalue MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FAssetID)))"},
        {"FABalDevalue", R"(CREATE TABLE FABalDevalue (
    FPeriod SMALLINT NOT NULL, FAssetID TEXT(20) COLLATE NOCASE NOT NULL,
    FDevAcctID TEXT(15) COLLATE NOCASE NOT NULL, FDevClsID SMALLINT NOT NULL DEFAULT 0,
    FDevObjID TEXT(20) COLLATE NOCASE NOT NULL, FRate DOUBLE DEFAULT 0, FDevalue MONEY DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FAssetID, FDevAcctID, FDevClsID, FDevObjID));
CREATE INDEX FABalDevalue_FABalKey ON FABalDevalue (FPeriod, FAssetID))"},
        {"FAVchDevalue", R"(CREATE TABLE FAVchDevalue (
    FPeriod SMALLINT NOT NULL, FType SMALLINT NOT NULL, FTypeNum SMALLINT NOT NULL DEFAULT 0,
    FAssetID TEXT(20) COLLATE NOCASE NOT NULL, FDevAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FDevClsID SMALLINT NOT NULL DEFAULT 0, FDevObjID TEXT(20) COLLATE NOCASE NOT NULL,
    FRate DOUBLE DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FType, FTypeNum, FAssetID, FDevAcctID, FDevClsID,
                                       FDevObjID));
CREATE INDEX FAVchDevalue_FAVchKey ON FAVchDevalue (FPeriod, FType, FTypeNum, FAssetID))"},
        {"FAEndDev", R"(CREATE TABLE FAEndDev (
    FPeriod SMALLINT NOT NULL, FAssetID TEXT(20) COLLATE NOCASE NOT NULL, FValue MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FAssetID)))"},

        // --- Contracts ------------------------------------------------------
        {"Contract", R"(CREATE TABLE Contract (
    FID TEXT(20) COLLATE NOCASE NOT NULL, FName TEXT(120), FNote LONGTEXT, FIsClose YESNO,
    FTypeID INTEGER, FDate DATE, FItem TEXT(120), FAddress TEXT(200), FOtherName TEXT(120),
    FAgent TEXT(20), FOtherAgent TEXT(20), FAgentDate DATE, FBeginDate DATE, FEndDate DATE,
    FTotal MONEY, FBudget MONEY, FFinal MONEY, FYJ MONEY, FBal MONEY, FExp TEXT(200),
    FTransacter TEXT(20), FCompanyID TEXT(20), FCasher TEXT(12), FPreparer TEXT(12),
    FChecker TEXT(20), FItem1 TEXT(200), FItem2 TEXT(200), FOtherInfo TEXT(200), FCloseDate DATE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FID)))"},
        {"ContractEntry", R"(CREATE TABLE ContractEntry (
    FDate DATE, FID TEXT(20) COLLATE NOCASE NOT NULL, FEntry SMALLINT NOT NULL,
    FAcctID TEXT(15) COLLATE NOCASE, FVchYear SMALLINT, FPeriod SMALLINT, FNum INTEGER,
    FGroup TEXT(10) COLLATE NOCASE, FGetMoney MONEY, FOutMoney MONEY, FExp TEXT(200),
    FIsInit YESNO, FIsYj YESNO, FCompanyID TEXT(20),
    CONSTRAINT PrimaryKey PRIMARY KEY (FID, FEntry)))"},
        {"ContractType", R"(CREATE TABLE ContractType (
    FTypeID INTEGER PRIMARY KEY AUTOINCREMENT, FTypeName TEXT(40),
    FAcctID TEXT(15) COLLATE NOCASE))"},
        {"ContractShow", R"(CREATE TABLE ContractShow (
    FInterID INTEGER, FID TEXT(20) COLLATE NOCASE, FName TEXT(120), FNote LONGTEXT, FIsClose YESNO,
    FCloseDate DATE, FTypeID INTEGER, FDate DATE, FItem TEXT(120), FAddress TEXT(200),
    FOtherName TEXT(120), FAgent TEXT(20), FOtherAgent TEXT(20), FAgentDate DATE,
    FBeginDate DATE, FEndDate DATE, FTotal MONEY, FBudget MONEY, FFinal MONEY, FYJ MONEY,
    FBal MONEY, FGetMoney MONEY, FOutMoney MONEY, FAcctID TEXT(15) COLLATE NOCASE,
    FVchYear SMALLINT, FPeriod SMALLINT, FGroup TEXT(8) COLLATE NOCASE, FNum INTEGER,
    FEntry SMALLINT, FExp TEXT(200), FTransacter TEXT(20), FCompanyID TEXT(20), FCasher TEXT(12),
    FPreparer TEXT(12), FChecker TEXT(20), FItem1 TEXT(200), FItem2 TEXT(200),
    FOtherInfo TEXT(200), FIsYj YESNO, FIsInit YESNO, FUID INTEGER))"},

        // --- Payroll --------------------------------------------------------
        {"BankPayFile", R"(CREATE TABLE BankPayFile (
    FSerialID INTEGER PRIMARY KEY AUTOINCREMENT, FSNO SMALLINT, FItemName TEXT(255),
    FItemType SMALLINT, FItemLen SMALLINT, FPointLen SMALLINT, FPayItemID TEXT(255)))"},
        {"GLEmpFilter", R"(CREATE TABLE GLEmpFilter (
    FSerial INTEGER PRIMARY KEY AUTOINCREMENT, FFilterID SMALLINT, FMore SMALLINT,
    FEmpItem SMALLINT, FComp SMALLINT, FValue TEXT(255)))"},
        {"LdgDblHead", R"(CREATE TABLE LdgDblHead (
    FFilterID INTEGER, FSecName TEXT(50), FBegFSNO INTEGER, FEndFSNO INTEGER))"},
        {"PADataTemp", R"(CREATE TABLE PADataTemp (
    FUid INTEGER NOT NULL, FPeriod SMALLINT NOT NULL, FEmpID TEXT(20) COLLATE NOCASE NOT NULL,
    FEmpName TEXT(50), FDeptObjID TEXT(20) COLLATE NOCASE, FDeptName TEXT(50), FEmpGroup INTEGER,
    FEmpGroupName TEXT(20), FSex YESNO, FBirthday DATE, FDegree INTEGER, FAddress TEXT(50),
    FPhone TEXT(40), FID TEXT(18), FDuty TEXT(20), FHireDate DATE, FLeaveDate DATE,
    FBankAccount TEXT(255),
    CONSTRAINT PrimaryKey PRIMARY KEY (FUid, FPeriod, FEmpID)))"},

        // --- Inventory ------------------------------------------------------
        {"ICQueueInit", R"(CREATE TABLE ICQueueInit (
    FItemID TEXT(20) COLLATE NOCASE NOT NULL, FSerial SMALLINT NOT NULL, FStockID INTEGER,
    FRsvVchPeriod SMALLINT, FRsvVchNum SMALLINT, FRsvQty DOUBLE, FRsvAmount MONEY, FQty DOUBLE,
    FAmount MONEY, FUnitCost DOUBLE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FItemID, FSerial));
CREATE INDEX ICQueueInit_Serial ON ICQueueInit (FSerial))"},
        {"IcNegQty", R"(CREATE TABLE IcNegQty (
    FDate DATE, FNoteNum INTEGER, FPeriod TEXT(50) COLLATE NOCASE NOT NULL, FNum INTEGER NOT NULL,
    FEntryId SMALLINT NOT NULL, FItemId TEXT(50) COLLATE NOCASE, FStockId TEXT(50) COLLATE NOCASE,
    FTrack INTEGER, FQty DOUBLE, FPlanPrice DOUBLE, FsendQty DOUBLE, FactualAmount DOUBLE,
    FDiff DOUBLE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FNum, FEntryId)))"},

        // --- Print forms, query and mapping schemes, report texts -----------
        {"GLNoteFile", R"(CREATE TABLE GLNoteFile (
    FID INTEGER PRIMARY KEY AUTOINCREMENT, FNoteType DOUBLE, FName TEXT(50), FFileName TEXT(150),
    FTag TEXT(50), FPrintSetting BLOB);
CREATE INDEX GLNoteFile_FName ON GLNoteFile (FName);
CREATE INDEX GLNoteFile_FNoteType ON GLNoteFile (FNoteType))"},
        // The six columns a scheme row is found by; the others are added
        // after it by the column step.
        {"GLQueryScheme", R"(CREATE TABLE GLQueryScheme (
    FID INTEGER NOT NULL, FSchemeType TEXT(30) COLLATE NOCASE NOT NULL,
    FSchemeName TEXT(80) COLLATE NOCASE NOT NULL, FFilterOrSorter YESNO NOT NULL,
    FObjectName TEXT(50) COLLATE NOCASE NOT NULL, FObjectIndex INTEGER NOT NULL,
    CONSTRAINT PrimaryKey PRIMARY KEY (FID, FSchemeType, FSchemeName, FFilterOrSorter,
                                       FObjectName, FObjectIndex)))"},
        {"Saveformat", R"(CREATE TABLE Saveformat (
    FName TEXT(120) COLLATE NOCASE NOT NULL, CONSTRAINT PrimaryKey PRIMARY KEY (FName)))"},
        {"SaveformatEntry", R"(CREATE TABLE SaveformatEntry (
    FName TEXT(120) COLLATE NOCASE NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FAcctID2 TEXT(255),
    CONSTRAINT PrimaryKey PRIMARY KEY (FName, FAcctID)))"},
        {"GLRptCellData", R"(CREATE TABLE GLRptCellData (
    FRptID INTEGER NOT NULL, FRow SMALLINT NOT NULL, FCol SMALLINT NOT NULL, FCellText TEXT(255),
    CONSTRAINT PrimaryKey PRIMARY KEY (FRptID, FRow, FCol)))"},
    };
    // The reference stays good until the program ends, as the map is static, and nothing changes
    // it after it is built. The map has no order of its own, so each script must be able to run
    // alone, whichever tables exist already; none of them names another table in a FOREIGN KEY. A
    // script that came to depend on another table would need its order kept by the callers, as
    // this map cannot express it.
    return t;
}

// Builds the older layout; the vector keeps the order written here, which is the creation order.
// No name in it also appears in tables(), so the older and the current form of a table that was
// renamed can exist in one file side by side. GLBankJnl, for example, has neither FOrderID nor a
// key, while TRBankJnl is keyed by account, currency, date and order; GLCheque has no FCyID, and
// TRCheque has one. The upgrade starts from these differences, so a column that one of its steps
// adds does not belong here as well: the template would then no longer have the older layout.
std::vector<TableDdl> makeOldLayout() {
    // Some key parts have a default so that a row without that detail still gets a full key:
    // FIdent in ICInitData is one space, FObjID and FCyID in the budgets are '*'. A GLBudget row
    // inserted with only period 1 and account 5501 gets the key (1, 5501, 0, *, *, 0), and a
    // second such insert is refused. With NULL in those parts SQLite would store both. A key that
    // begins with FPeriod does not serve a search by asset over all periods, for which FAVch has
    // an index of its own. FAGroup's unique names lack NOCASE, so Car and car are two names.
    return {
        // The cashier of the previous generation: bank tables under GL names,
        // statement lines marked "借"/"贷" and no order within a date.
        {"GLBankAccount", R"(CREATE TABLE GLBankAccount (
    FID INTEGER PRIMARY KEY AUTOINCREMENT, FBankID TEXT(10) COLLATE NOCASE,
    FBankName TEXT(30), FBankAccount TEXT(30), FAcctID TEXT(15) COLLATE NOCASE, FClsID INTEGER,
    FObjID TEXT(20) COLLATE NOCASE, FCyID TEXT(6) COLLATE NOCASE, FChqNoArea TEXT(255),
    FDateDiff INTEGER))"},
        {"GLBankJnl", "CREATE TABLE GLBankJnl (" R"(
    FDate DATE, FPeriod INTEGER, FGroup TEXT(8), FNum INTEGER, FEntryID INTEGER,
    FAcctID TEXT(15) COLLATE NOCASE, FCyID TEXT(6) COLLATE NOCASE, FSettleCode TEXT(8),
    FSettleNo TEXT(8), FDebit MONEY, FCredit MONEY, FBalance MONEY, FAcctIDSide TEXT(15),
    FHandler TEXT(10), FExp TEXT(60), FChecked YESNO, FAutoChecked YESNO))"},
        {"GLBankChkNote", R"(CREATE TABLE GLBankChkNote (
    FDate DATE, FPeriod INTEGER, FAcctID TEXT(15) COLLATE NOCASE, FCyID TEXT(6) COLLATE NOCASE,
    FSettleCode TEXT(8), FSettleNo TEXT(8), FDC TEXT(2), FAmount MONEY, FBalance MONEY,
    FChecked YESNO, FAutoChecked YESNO, FVPeriod INTEGER, FVGroup TEXT(8), FVNum INTEGER,
    FVEntryID INTEGER))"},
        {"GLCheque", R"(CREATE TABLE GLCheque (
    FID INTEGER PRIMARY KEY AUTOINCREMENT, FAccountID INTEGER, FChequeNo TEXT(30) COLLATE NOCASE,
    FUseDate DATE, FDept INTEGER, FDeptID TEXT(20) COLLATE NOCASE, FUseEmp INTEGER,
    FUseEmpID TEXT(20) COLLATE NOCASE, FApplication TEXT(20), FPlanDate DATE, FPlanAmt MONEY,
    FCloseDate DATE, FCloseAmt MONEY, FCloseEmp INTEGER, FCloseEmpID TEXT(20) COLLATE NOCASE,
    FRemarks LONGTEXT, FCloseFlag INTEGER, FFromVch YESNO, FCreater TEXT(10), FChecker TEXT(10),
    FLastDate DATE))"},
        {"GLChequeSetting", R"(CREATE TABLE GLChequeSetting (
    FID INTEGER PRIMARY KEY AUTOINCREMENT, FName TEXT(30) COLLATE NOCASE, FSetting LONGTEXT))"},
        {"GLChequeSettle", R"(CREATE TABLE GLChequeSettle (
    FSettleCode TEXT(8) COLLATE NOCASE NOT NULL, CONSTRAINT PrimaryKey PRIMARY KEY (FSettleCode)))"},
        {"GLShowTransBal", R"(CREATE TABLE GLShowTransBal (
    FUID INTEGER, FAcctID TEXT(15), FClsID INTEGER, FObjID TEXT(20), FCyID TEXT(6),
    FTransID TEXT(20), FBegBal MONEY, FDebit MONEY, FCredit MONEY, FEndBal MONEY))"},

        // Fixed assets before the impairment provision: counts and lives are
        // whole numbers or singles, no impairment columns.
        {"FACard", R"(CREATE TABLE FACard (
    FAssetID TEXT(20) COLLATE NOCASE NOT NULL, FAssetName TEXT(60), FGroupID INTEGER,
    FDeptID TEXT(20) COLLATE NOCASE, FDate DATE, FOrgVal MONEY, FSalvage MONEY, FLife SMALLINT,
    FPeriodsBeforeService SMALLINT, FDeprMethod SMALLINT, FStatus SMALLINT,
    FDeprAll YESNO, FServiceDate DATE, FFormularyType SMALLINT, FOrgValService MONEY DEFAULT 0,
    FDeprService MONEY DEFAULT 0, FModel TEXT(40), FUse TEXT(20), FLocation TEXT(20),
    FRemark TEXT(50), FUseBeforeService YESNO DEFAULT 0, FBeginUseDate DATE, FAlterID INTEGER,
    FJobUnit TEXT(10),
    CONSTRAINT PrimaryKey PRIMARY KEY (FAssetID)))"},
        // Asset categories.
        {"FAGroup", R"(CREATE TABLE FAGroup (
    FGroupID INTEGER NOT NULL, FGroupName TEXT(40), FDeprMethod SMALLINT DEFAULT 1,
    FSalvageRate INTEGER DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (FGroupID));
CREATE UNIQUE INDEX FAGroup_SecondaryKey ON FAGroup (FGroupName))"},
        // Period 0 is the asset's current state, the others one row per
        // period; the impairment columns come with the upgrade.
        {"FABal", R"(CREATE TABLE FABal (
    FPeriod SMALLINT NOT NULL, FAssetID TEXT(20) COLLATE NOCASE NOT NULL, FOrgVal MONEY,
    FAccumDepr MONEY, FDepr MONEY, FLife INTEGER, FPeriods INTEGER, FLifeA INTEGER,
    FPeriodsA INTEGER, FSalVage MONEY, FDeprMethod SMALLINT, FGroupID INTEGER,
    FStatus SMALLINT, FService YESNO, FPost SMALLINT, FYtdDepr MONEY,
    FDebitOrg MONEY, FYtdDebitOrg MONEY, FCreditOrg MONEY, FYtdCreditOrg MONEY,
    FDebitDepr MONEY, FYtdDebitDepr MONEY, FCreditDepr MONEY, FYtdCreditDepr MONEY,
    FOrgValA MONEY, FAccumDeprA MONEY, FDeprPerPeriod MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FAssetID)))"},
        // Currency components of an asset's original value.
        {"FABalFor", R"(CREATE TABLE FABalFor (
    FPeriod SMALLINT NOT NULL, FAssetID TEXT(20) COLLATE NOCASE NOT NULL,
    FCyID TEXT(6) COLLATE NOCASE NOT NULL, FExchRate DOUBLE, FOrgValFor MONEY, FOrgVal MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FAssetID, FCyID)))"},
        {"FAVchFor", R"(CREATE TABLE FAVchFor (
    FPeriod SMALLINT NOT NULL, FType SMALLINT NOT NULL, FTypeNum SMALLINT NOT NULL,
    FAssetID TEXT(20) COLLATE NOCASE NOT NULL, FCyID TEXT(6) COLLATE NOCASE NOT NULL,
    FExchRate DOUBLE, FOrgValFor MONEY, FOrgVal MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FType, FTypeNum, FAssetID, FCyID)))"},
        // Change documents; FGroup and FNum name the document's voucher
        // (in FPeriod), which deleting the voucher looks them up by.
        {"FAVch", R"(CREATE TABLE FAVch (
    FPeriod SMALLINT NOT NULL, FType SMALLINT NOT NULL, FTypeNum SMALLINT NOT NULL,
    FAssetID TEXT(20) COLLATE NOCASE NOT NULL, FOrgVal MONEY, FAccumDepr MONEY, FLife SMALLINT,
    FGroup TEXT(8) COLLATE NOCASE, FNum SMALLINT, FSalVage MONEY, FDeprMethod SMALLINT,
    FAdjType SMALLINT, FGroupID INTEGER, FStatus SMALLINT, FPosted YESNO, FPoster TEXT(16),
    FSerial INTEGER, fDate DATE, FAlterID INTEGER, FAdjAccumDepr SMALLINT, FEnterDeprAlter YESNO,
    FPreparer TEXT(16), FChecker TEXT(16),
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FType, FTypeNum, FAssetID));
CREATE INDEX FAVch_VchKey ON FAVch (FPeriod, FGroup, FNum);
CREATE INDEX FAVch_PeriodTypeAsset ON FAVch (FPeriod, FType, FAssetID);
CREATE INDEX FAVch_AssetID ON FAVch (FAssetID))"},
        {"FABalDept", R"(CREATE TABLE FABalDept (
    FPeriod SMALLINT NOT NULL, FAssetID TEXT(20) COLLATE NOCASE NOT NULL,
    FDeptID TEXT(20) COLLATE NOCASE NOT NULL, FRate DOUBLE, FDepr MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FAssetID, FDeptID)))"},
        {"FAVchDept", R"(CREATE TABLE FAVchDept (
    FPeriod SMALLINT NOT NULL, FType SMALLINT NOT NULL, FTypeNum SMALLINT NOT NULL,
    FAssetID TEXT(20) COLLATE NOCASE NOT NULL, FDeptID TEXT(20) COLLATE NOCASE NOT NULL,
    FRate DOUBLE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FType, FTypeNum, FAssetID, FDeptID)))"},
        {"FABalExpense", R"(CREATE TABLE FABalExpense (
    FPeriod SMALLINT NOT NULL, FAssetID TEXT(20) COLLATE NOCASE NOT NULL,
    FExpenseAcctID TEXT(15) COLLATE NOCASE NOT NULL, FExpenseClsID INTEGER NOT NULL DEFAULT 0,
    FExpenseObjID TEXT(20) COLLATE NOCASE NOT NULL, FRate DOUBLE DEFAULT 0, FDepr MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FAssetID, FExpenseAcctID, FExpenseClsID,
                                       FExpenseObjID));
CREATE INDEX FABalExpense_FABalKey ON FABalExpense (FPeriod, FAssetID))"},
        {"FAVchExpense", R"(CREATE TABLE FAVchExpense (
    FPeriod SMALLINT NOT NULL, FType SMALLINT NOT NULL, FTypeNum SMALLINT NOT NULL,
    FAssetID TEXT(20) COLLATE NOCASE NOT NULL, FExpenseAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FExpenseClsID INTEGER NOT NULL DEFAULT 0, FExpenseObjID TEXT(20) COLLATE NOCASE NOT NULL,
    FRate DOUBLE DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FType, FTypeNum, FAssetID, FExpenseAcctID,
                                       FExpenseClsID, FExpenseObjID));
CREATE INDEX FAVchExpense_FAVchKey ON FAVchExpense (FPeriod, FType, FTypeNum, FAssetID))"},
        {"FAInitBal", R"(CREATE TABLE FAInitBal (
    FAssetID TEXT(20) COLLATE NOCASE NOT NULL, FYtdDepr MONEY, FDebitOrg MONEY DEFAULT 0,
    FCreditOrg MONEY DEFAULT 0, FDebitDepr MONEY DEFAULT 0, FCreditDepr MONEY DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (FAssetID)))"},
        {"FASubLdg", R"(CREATE TABLE FASubLdg (
    FUID INTEGER NOT NULL, FRow INTEGER NOT NULL, FAssetID TEXT(20), FDebit MONEY, FCredit MONEY,
    FBal MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FRow)))"},
        {"FAJob", R"(CREATE TABLE FAJob (
    FPeriod SMALLINT NOT NULL, FAssetID TEXT(20) COLLATE NOCASE NOT NULL, FJob FLOAT,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FAssetID)))"},
        {"FAExtra", R"(CREATE TABLE FAExtra (
    FAssetID TEXT(20) COLLATE NOCASE NOT NULL, FRowID INTEGER NOT NULL, FName TEXT(60),
    FModel TEXT(40), FUnit TEXT(10), FQty FLOAT, FAmount MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FAssetID, FRowID)))"},
        {"FAAlter", R"(CREATE TABLE FAAlter (
    FAlterID SMALLINT NOT NULL, FAlterName TEXT(40), FVchGroup TEXT(8), FMode SMALLINT DEFAULT 0,
    FAcctID TEXT(15) COLLATE NOCASE, FExp TEXT(60),
    CONSTRAINT PrimaryKey PRIMARY KEY (FAlterID));
CREATE UNIQUE INDEX FAAlter_SecondaryKey ON FAAlter (FAlterName))"},

        // Payroll: pay items, pay values per employee and period, groups.
        {"GLEmpGroup", R"(CREATE TABLE GLEmpGroup (
    FEmpGroupID INTEGER NOT NULL, FEmpGroupName TEXT(20),
    CONSTRAINT PrimaryKey PRIMARY KEY (FEmpGroupID)))"},
        {"PAItem", R"(CREATE TABLE PAItem (
    FItemID TEXT(20) COLLATE NOCASE NOT NULL, FItemName TEXT(40), FIsPayrollData YESNO,
    FEmpField TEXT(40),
    CONSTRAINT PrimaryKey PRIMARY KEY (FItemID)))"},
        {"PAData", R"(CREATE TABLE PAData (
    FPeriod SMALLINT NOT NULL, FClsID INTEGER NOT NULL, FEmpID TEXT(20) COLLATE NOCASE NOT NULL,
    FItemID TEXT(20) COLLATE NOCASE NOT NULL, FData MONEY, FDataText TEXT(255),
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FClsID, FEmpID, FItemID)))"},

        // Inventory documents and layers before the cost and signature columns.
        // FAcctID is the inventory account that carries the item's amounts,
        // FTrack its costing method (0 moving average .. 5 planned cost).
        {"ICItem", R"(CREATE TABLE ICItem (
    FItemID TEXT(20) COLLATE NOCASE NOT NULL, FItemName TEXT(60), FModel TEXT(40), FUnit TEXT(10),
    FAcctID TEXT(15) COLLATE NOCASE, FTrack SMALLINT DEFAULT 0, FLowLimit DOUBLE, FHighLimit DOUBLE,
    FCost DOUBLE, FPrice DOUBLE, FForSale YESNO, FSaleAcctID TEXT(15) COLLATE NOCASE,
    FCOGSAcctID TEXT(15) COLLATE NOCASE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FItemID)))"},
        {"ICStock", R"(CREATE TABLE ICStock (
    FStockID INTEGER PRIMARY KEY AUTOINCREMENT, FStockName TEXT(20)))"},
        {"ICInitData", R"(CREATE TABLE ICInitData (
    FStockID INTEGER NOT NULL, FItemID TEXT(20) COLLATE NOCASE NOT NULL,
    FIdent TEXT(20) COLLATE NOCASE NOT NULL DEFAULT ' ', FReceive DOUBLE DEFAULT 0,
    FDebit MONEY DEFAULT 0, FSend DOUBLE DEFAULT 0, FCredit MONEY DEFAULT 0,
    FBegQty DOUBLE DEFAULT 0, FBegBal MONEY DEFAULT 0, FBegDiff MONEY DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (FStockID, FItemID, FIdent));
CREATE INDEX ICInitData_SecondaryKey ON ICInitData (FStockID, FItemID))"},
        {"ICBill", R"(CREATE TABLE ICBill (
    FPeriod SMALLINT NOT NULL, FNum INTEGER NOT NULL, FDate DATE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FNum)))"},
        {"ICInvoice", R"(CREATE TABLE ICInvoice (
    FPeriod SMALLINT NOT NULL, FNum INTEGER NOT NULL, FDate DATE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FNum)))"},
        {"ICInvoiceEntry", R"(CREATE TABLE ICInvoiceEntry (
    FPeriod SMALLINT NOT NULL, FNum INTEGER NOT NULL, FEntryID SMALLINT NOT NULL,
    FItemID TEXT(20) COLLATE NOCASE, FQty DOUBLE, FAmount MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FNum, FEntryID)))"},
        {"ICQueue", R"(CREATE TABLE ICQueue (
    FItemID TEXT(20) COLLATE NOCASE NOT NULL, FSerial SMALLINT NOT NULL, FQty DOUBLE,
    FAmount MONEY, FRsvVchPeriod SMALLINT, FRsvVchNum SMALLINT, FRsvQty DOUBLE, FRsvAmount MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FItemID, FSerial)))"},
        {"ICQueueHist", R"(CREATE TABLE ICQueueHist (
    FYear SMALLINT NOT NULL, FItemID TEXT(20) COLLATE NOCASE NOT NULL, FSerial SMALLINT NOT NULL,
    FQty DOUBLE, FAmount MONEY, FPeriod SMALLINT, FRsvQty DOUBLE, FRsvAmount MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FYear, FItemID, FSerial)))"},
        // Inventory balances per period, location (0: all locations) and item.
        {"ICBal", R"(CREATE TABLE ICBal (
    FPeriod SMALLINT NOT NULL, FStockID INTEGER NOT NULL, FItemID TEXT(20) COLLATE NOCASE NOT NULL,
    FBegQty DOUBLE DEFAULT 0, FReceive DOUBLE DEFAULT 0, FSend DOUBLE DEFAULT 0,
    FYtdReceive DOUBLE DEFAULT 0, FYtdSend DOUBLE DEFAULT 0, FEndQty DOUBLE DEFAULT 0,
    FBegBal MONEY DEFAULT 0, FDebit MONEY DEFAULT 0, FCredit MONEY DEFAULT 0,
    FYtdDebit MONEY DEFAULT 0, FYtdCredit MONEY DEFAULT 0, FEndBal MONEY DEFAULT 0,
    FBegDiff MONEY DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FStockID, FItemID)))"},
        // Opening batches of batch-identified items.
        {"ICIdentBal", R"(CREATE TABLE ICIdentBal (
    FItemID TEXT(20) COLLATE NOCASE NOT NULL, FIdent TEXT(20) COLLATE NOCASE NOT NULL,
    FPeriod SMALLINT NOT NULL, FStockID INTEGER NOT NULL, FBegQty DOUBLE DEFAULT 0,
    FPrice DOUBLE DEFAULT 0, FBegAmt MONEY DEFAULT 0, FQty DOUBLE DEFAULT 0, FAmount MONEY DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (FItemID, FIdent, FPeriod, FStockID)))"},
        // First and last cost layer of an item, now and per period.
        {"ICTrack", R"(CREATE TABLE ICTrack (
    FItemID TEXT(20) COLLATE NOCASE NOT NULL, ffirst SMALLINT, FLast SMALLINT,
    CONSTRAINT PrimaryKey PRIMARY KEY (FItemID)))"},
        {"ICTrackHist", R"(CREATE TABLE ICTrackHist (
    FPeriod SMALLINT NOT NULL, FItemID TEXT(20) COLLATE NOCASE NOT NULL, ffirst SMALLINT, FLast SMALLINT,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FItemID)))"},

        // Consolidation: the companies and cycle of a received template.
        {"MMCompany", R"(CREATE TABLE MMCompany (
    FCompanyID TEXT(20) COLLATE NOCASE NOT NULL, FCompanyName TEXT(80),
    CONSTRAINT PrimaryKey PRIMARY KEY (FCompanyID)))"},
        {"MMVersion", R"(CREATE TABLE MMVersion (
    FID INTEGER PRIMARY KEY AUTOINCREMENT, FMotherID TEXT(20) COLLATE NOCASE,
    FCsPeriodsPerYear SMALLINT))"},

        // Voucher print formats with the cover columns of the old layout (the
        // upgrade adds the receipt widths and the print level), one list of
        // formats per document kind and type; form types keyed by a 16-bit
        // number, print definitions as memo.  Lengths are twips.
        {"GLPrnFormat", printFormatDdl(QStringLiteral("GLPrnFormat"))},
        {"GLPrnFormatSave", printFormatDdl(QStringLiteral("GLPrnFormatSave"))},
        {"GLNoteType", R"(CREATE TABLE GLNoteType (
    FID SMALLINT NOT NULL, FCode TEXT(3), FNoteType TEXT(40), FNotePrintID INTEGER,
    FInUse YESNO, fPrintTable YESNO, FLeft INTEGER, FTop INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FID)))"},
        {"GLNotePrint", R"(CREATE TABLE GLNotePrint (
    FID INTEGER NOT NULL, FNoteType SMALLINT, FPrintSetting LONGTEXT,
    CONSTRAINT PrimaryKey PRIMARY KEY (FID)))"},
        // Budgets by period, account, item and currency row (the balance
        // key); the closed years' under their year.  The upgrade adds the
        // adjustment FAdjust; the budget that counts is FBudget + FAdjust.
        {"GLBudget", R"(CREATE TABLE GLBudget (
    FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FClsID INTEGER NOT NULL DEFAULT 0, FObjID TEXT(20) COLLATE NOCASE NOT NULL DEFAULT '*',
    FCyID TEXT(6) COLLATE NOCASE NOT NULL DEFAULT '*', FBase YESNO NOT NULL DEFAULT 0, FBudget MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase)))"},
        {"GLBudgetHist", R"(CREATE TABLE GLBudgetHist (
    FYear SMALLINT NOT NULL, FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FClsID INTEGER NOT NULL DEFAULT 0, FObjID TEXT(20) COLLATE NOCASE NOT NULL DEFAULT '*',
    FCyID TEXT(6) COLLATE NOCASE NOT NULL DEFAULT '*', FBase YESNO NOT NULL DEFAULT 0, FBudget MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FYear, FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase)))"},
        {"GLMclData", [] {
             // The function around this line is called where it stands, so the list entry receives
             // the finished text and not a function. It exists because forty numbered columns are
             // easier to keep right in a loop than written out. The string collects only the
             // numbered columns; FUID, FRow and FAcctID stand in the text that it is put into
             // below. It starts empty and every piece brings its own leading comma, so it can
             // follow FAcctID directly, with no separator to add before the first piece or to cut
             // after the last.
             QString cols;
             // The numbering starts at 1 and includes 40: the first pass adds ', FCol1 MONEY' and
             // the last ', FCol40 MONEY', which makes 43 columns with the three fixed ones. There
             // is no FCol0, so code that counts its columns from zero must add one before it forms
             // a name. The columns have neither NOT NULL nor a default, so one that an insert
             // leaves out holds NULL and not 0, and a sum of several columns in SQL becomes NULL
             // unless each is wrapped in IFNULL. Changing the limit changes only the tables
             // created afterwards.
             for (int i = 1; i <= 40; ++i)
                 cols += QStringLiteral(", FCol%1 MONEY").arg(i);
             // The collected columns go in at %1, after FAcctID and before the constraint, because
             // SQLite wants all columns ahead of the table constraints. The text then reads
             // 'FAcctID TEXT(15) COLLATE NOCASE, FCol1 MONEY' and so on up to 'FCol40 MONEY,
             // CONSTRAINT PrimaryKey'. The key is the pair of FUID and FRow, so rows (1, 1) and
             // (2, 1) can stand together, while a second (1, 1) is refused until the first is
             // deleted. The index on FAcctID is not unique: an account may appear in several rows,
             // and a row may have none. The semicolon separates the two statements, which makes
             // this a script like the other entries.
             return QStringLiteral("CREATE TABLE GLMclData (FUID INTEGER NOT NULL, FRow INTEGER NOT NULL, "
                                   "FAcctID TEXT(15) COLLATE NOCASE%1, "
                                   "CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FRow));"
                                   "CREATE INDEX GLMclData_SecondaryKey ON GLMclData (FAcctID)")
                 .arg(cols);
         }()},
    };
}

}  // namespace

// Hands out the script and runs nothing, so whether the table exists already is for the caller to
// check: the CREATE TABLE has no IF NOT EXISTS and fails on a second run. A script may hold
// several statements, as for TRBankChkNote with its three indexes, and has to be run as a whole,
// or the table would be left without them. SQLite does not enforce the lengths in the declared
// types: a text of 20 characters goes into a TEXT(15) column uncut, so the code that writes has to
// keep to them.
QString SubledgerTableDdl(const QString& table) {
    // value() gives an empty string for a name that is not in the map and adds no entry for it, so
    // asking for an unknown table changes nothing. The same empty string comes back for tables
    // that stand only in the older layout: FACard, for example, gives no text here although
    // SubledgerOldLayoutTables lists it. A caller must therefore test for empty text before
    // running it, and must not take it to mean that the program does not know the table.
    return tables().value(table);
}

// Gives the sub-ledger part of the older layout in creation order, for building a file from
// nothing. Callers should run the entries from first to last and not sort them by name. Each entry
// carries its indexes along with its table, so no separate pass for indexes is needed. The tables
// of the current layout are not included, not even those that have no older form, such as
// Contract; they are to be had only one at a time, through SubledgerTableDdl.
const std::vector<TableDdl>& SubledgerOldLayoutTables() {
    // The list is built at the first call and kept, so the forty-column loop and the formatted
    // scripts are worked out once. C++ guarantees that only one thread builds it while others that
    // arrive meanwhile wait. Being local to the function, it is also ready when a static object in
    // another source file asks for it during program start, where a list at file level might not
    // be built yet.
    static const std::vector<TableDdl> list = makeOldLayout();
    // Callers get the shared list itself and not a copy. It lives until the program ends and is
    // constant, so references to its entries may be kept; whoever needs a changed or longer list
    // has to copy it first.
    return list;
}

}  // namespace qb::db
