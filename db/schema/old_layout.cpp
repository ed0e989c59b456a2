// The older layout of the account set: the tables as the release before the
// current one wrote them.  The template account set is created in this
// layout, so the automatic upgrade has real work on every new account set:
// the columns and tables that its steps add are absent here.

#include "db/schema/schema.h"
#include "db/schema/subledger_tables.h"

namespace qb::db {

namespace {

std::vector<TableDdl> makeOldLayout() {
    return {
        // One row of fixed set-up.  The columns that the upgrade adds
        // (stamps, later switches, wider company texts) are absent.
        {"GLPref", R"(CREATE TABLE GLPref (
    FDbVersion SMALLINT, FProgramVersion INTEGER, FCompany TEXT(60),
    FStartYear SMALLINT, FstartPeriod SMALLINT, FCurrYear SMALLINT, FCurrPeriod SMALLINT,
    FPeriodByMonth SMALLINT, FDaysPerPeriod SMALLINT, FPeriodsPerYear SMALLINT,
    FAcctYearBeginMonth SMALLINT, FAcctYearBeginDay SMALLINT, FAcLevels SMALLINT,
    fAcLen1 SMALLINT, FAcLen2 SMALLINT, FAcLen3 SMALLINT, FAcLen4 SMALLINT, FAcLen5 SMALLINT,
    FAcLen6 SMALLINT, FBaseCy TEXT(3),
    FCashAc TEXT(15), FBankAc TEXT(15), FAssetAc TEXT(15), FDeprAc TEXT(15), FARAc TEXT(15),
    FAPAc TEXT(15), FPurchaseAc TEXT(15), FCostDiffAc TEXT(15), FPurchaseTaxAc TEXT(15),
    FSaleTaxAc TEXT(15), FEarnAc TEXT(15), FExchAc TEXT(15), FPLAdjAc TEXT(15),
    FTempStoreAcct TEXT(15), FTempStoreObj TEXT(20), FDCAPLAcct TEXT(15), FDCAPLObj TEXT(20),
    FClosed YESNO, FInitChanged YESNO, FICInitChanged YESNO, FGroupVch YESNO, fCheckVch YESNO,
    FDeprDiffer YESNO, fDeprMade YESNO, FUpgrade YESNO, FBankCheck YESNO, FBankStatement DATE,
    fModifyVchNum YESNO, FAutoBalDC YESNO, FAttendCs YESNO, FCompanyID TEXT(10),
    FSortBalViaVchNum YESNO, FSymmetry YESNO, FShowDailyTip YESNO, FAddress TEXT(80),
    FPhone TEXT(30), FTax TEXT(30), FBank TEXT(80), FCheckAcctInVoucher YESNO,
    FCheckAcctInPosting YESNO, FAddAfterSave YESNO, FDBName TEXT(20), FAisNo INTEGER,
    FUseMode INTEGER, FIsDriftVer YESNO, FIsAdmin INTEGER, FIsTypeGH SMALLINT, FCoType SMALLINT,
    FWorkBalAc TEXT(15), FOperationBalAc TEXT(15), FICStartYear SMALLINT,
    FICstartPeriod SMALLINT, FICCurrYear SMALLINT, FICCurrPeriod SMALLINT,
    FDevalueAc TEXT(15), FICClosed YESNO))"},

        {"GLOptions", R"(CREATE TABLE GLOptions (
    OptionName TEXT(40) COLLATE NOCASE NOT NULL, OptionValue TEXT(255),
    CONSTRAINT PrimaryKey PRIMARY KEY (OptionName)))"},

        {"GLLog", R"(CREATE TABLE GLLog (
    FLogID INTEGER PRIMARY KEY AUTOINCREMENT, FDate DATETIME, FUser TEXT(16),
    FFunctionID TEXT(10), FStatement SMALLINT))"},

        {"GLFunction", R"(CREATE TABLE GLFunction (
    FFunctionID TEXT(10) COLLATE NOCASE NOT NULL, FFunctionName TEXT(60),
    CONSTRAINT PrimaryKey PRIMARY KEY (FFunctionID)))"},

        {"_TempTable", R"(CREATE TABLE _TempTable (
    FName TEXT(40) COLLATE NOCASE NOT NULL, CONSTRAINT PrimaryKey PRIMARY KEY (FName)))"},

        {"GLCls", R"(CREATE TABLE GLCls (
    FClsID INTEGER NOT NULL, FClsName TEXT(40), FObjTableName TEXT(40), FQtyAux YESNO,
    CONSTRAINT PrimaryKey PRIMARY KEY (FClsID)))"},

        {"GLAcct", R"(CREATE TABLE GLAcct (
    FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FAcctName TEXT(60), FLevel SMALLINT,
    FDetail YESNO, FDC SMALLINT, FClsID INTEGER, FCyID TEXT(6), FQtyUnit TEXT(10),
    FHasQty YESNO, FDeleted YESNO, FHelperCode TEXT(10), FMutiCls YESNO, FCustomer YESNO,
    FDepartment YESNO, FEmployee YESNO, FGroup INTEGER, FJrnl YESNO, FBank YESNO,
    FInventory YESNO, FTrans YESNO, FQtyAux YESNO, FForCy TEXT(6), FRateAdj YESNO,
    CONSTRAINT PrimaryKey PRIMARY KEY (FAcctID));
CREATE INDEX GLAcct_HelperCode ON GLAcct (FHelperCode))"},

        {"GLObj", R"(CREATE TABLE GLObj (
    FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL, FObjName TEXT(60),
    FDeleted YESNO, FParentID TEXT(20) COLLATE NOCASE, FLevel INTEGER, FDetail YESNO,
    FUnit TEXT(10), FCompanyID TEXT(20),
    CONSTRAINT PrimaryKey PRIMARY KEY (FClsID, FObjID)))"},

        {"GLCust", R"(CREATE TABLE GLCust (
    FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL, FAddress TEXT(80),
    FPhone TEXT(30), FContact TEXT(20), FBank TEXT(80), FTaxID TEXT(30),
    CONSTRAINT PrimaryKey PRIMARY KEY (FClsID, FObjID)))"},

        {"GLEmp", R"(CREATE TABLE GLEmp (
    FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL,
    FDeptObjID TEXT(20) COLLATE NOCASE, FEmpGroup SMALLINT, FSex YESNO, FBirthday DATE,
    FDegree TEXT(20), FAddress TEXT(80), FPhone TEXT(30), FId TEXT(15), FDuty TEXT(20),
    FHireDate DATE, FLeaveDate DATE, FDeptClsID INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FClsID, FObjID)))"},

        // Education degrees of employees; GLEmp.FDegree holds the code as
        // text, as FDuty does for GLDuty.
        {"GLDegree", R"(CREATE TABLE GLDegree (
    FDegree SMALLINT NOT NULL, FDegreeName TEXT(255),
    CONSTRAINT PrimaryKey PRIMARY KEY (FDegree)))"},

        // Currencies with their rates at the start and the end of the
        // current period; the base currency has 1 and 1.
        {"GLCy", R"(CREATE TABLE GLCy (
    FCyID TEXT(3) COLLATE NOCASE NOT NULL, FCyName TEXT(20), FOper TEXT(1), FBegRate DOUBLE,
    FEndRate DOUBLE, FPayItem INTEGER, CONSTRAINT PrimaryKey PRIMARY KEY (FCyID)))"},

        // The rates of each currency in each period of the year: the voucher
        // entry takes the rate of a voucher's own period from here, and the
        // period close carries the next period's rates into GLCy.
        {"GLRate", R"(CREATE TABLE GLRate (
    FCyID TEXT(3) COLLATE NOCASE NOT NULL, FPeriod SMALLINT NOT NULL, FBegRate DOUBLE,
    FEndRate DOUBLE, CONSTRAINT PrimaryKey PRIMARY KEY (FCyID, FPeriod)))"},

        // The calendar of a set whose periods are not calendar months.
        {"GLPeriod", R"(CREATE TABLE GLPeriod (
    FYear SMALLINT NOT NULL, FPeriod SMALLINT NOT NULL, FStartDate DATE, FEndDate DATE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FYear, FPeriod)))"},

        {"GLSettle", R"(CREATE TABLE GLSettle (
    FSettCode TEXT(10) COLLATE NOCASE NOT NULL, FSettName TEXT(40),
    CONSTRAINT PrimaryKey PRIMARY KEY (FSettCode)))"},

        // Voucher groups with their list position and the six account-range
        // lists of their rules (kept whole: a list may exceed a display column).
        {"GLVchGroup", R"(CREATE TABLE GLVchGroup (
    FGroup TEXT(8) COLLATE NOCASE NOT NULL, FGroupName TEXT(20), FOrder INTEGER,
    FDRange TEXT(255), FCRange TEXT(255), FDCRange TEXT(255), FNDRange TEXT(255),
    FNCRange TEXT(255), FNDCRange TEXT(255),
    CONSTRAINT PrimaryKey PRIMARY KEY (FGroup));
CREATE INDEX GLVchGroup_Order ON GLVchGroup (FOrder))"},

        // Voucher entries with the quantity as a single and a 60-character
        // entry text.  FID, the entry's internal id, is the row key; the
        // voucher's own key (period, group, number, entry) is unique.
        // GLVch_Unposted holds only the lines not yet posted (few beside
        // the posted ones): the books that add them to the balances read
        // them from the index alone, and posting a line only drops its
        // entry.
        {"GLVch", R"(CREATE TABLE GLVch (
    FID INTEGER PRIMARY KEY AUTOINCREMENT,
    FPeriod SMALLINT NOT NULL, FGroup TEXT(8) COLLATE NOCASE NOT NULL, FNum SMALLINT NOT NULL,
    FEntryID SMALLINT NOT NULL, FSerialNum INTEGER, FDate DATE, FAttachment SMALLINT,
    FExp TEXT(60), FAcctID TEXT(15) COLLATE NOCASE, FClsID INTEGER,
    FObjID TEXT(20) COLLATE NOCASE, FCustID TEXT(20) COLLATE NOCASE,
    FDeptID TEXT(20) COLLATE NOCASE, FEmplID TEXT(20) COLLATE NOCASE, FTransID TEXT(20),
    FCyID TEXT(6), FExchRate DOUBLE, FFcyAmt MONEY, FDebit MONEY, FCredit MONEY, FQty FLOAT,
    FPrice MONEY, FSettleCode TEXT(10), FSettleNo TEXT(20), FPreparer TEXT(16),
    FChecker TEXT(16), FPoster TEXT(16), FChecked YESNO, FPosted YESNO, FDeleted YESNO,
    FModule TEXT(2), FInterCompanyID TEXT(20), FDue YESNO,
    FAutoChecked YESNO, fSorted YESNO,
    CONSTRAINT PrimaryKey UNIQUE (FPeriod, FGroup, FNum, FEntryID));
CREATE INDEX GLVch_SerialNum ON GLVch (FSerialNum);
CREATE INDEX GLVch_Module ON GLVch (FPeriod, FModule, FEntryID, FDeleted);
CREATE INDEX GLVch_Settle ON GLVch (FSettleCode, FSettleNo);
CREATE INDEX GLVch_TransID ON GLVch (FTransID);
CREATE INDEX GLVch_Account ON GLVch (FAcctID, FPeriod);
CREATE INDEX GLVch_Unposted ON GLVch (FPeriod, FGroup, FNum, FEntryID, FAcctID, FCyID, FDebit, FCredit, FFcyAmt,
    FPosted, FDeleted)
    WHERE NOT COALESCE(FPosted, 0) AND NOT COALESCE(FDeleted, 0))"},

        // Voucher templates: a header keyed by an automatic id and its entry
        // lines by (template, position).  The upgrade adds the type, the
        // frequent flag and the settlement dates and widens the summary.
        {"GLVchTemplate", R"(CREATE TABLE GLVchTemplate (
    FID INTEGER PRIMARY KEY AUTOINCREMENT, FName TEXT(20) COLLATE NOCASE, FVchGroup TEXT(8),
    fDate DATE, FAttachment INTEGER, FCreater TEXT(20));
CREATE INDEX GLVchTemplate_FName ON GLVchTemplate (FName))"},

        {"GLVchTemplate1", R"(CREATE TABLE GLVchTemplate1 (
    FGroupID INTEGER NOT NULL, FIndex SMALLINT NOT NULL, FExp TEXT(60),
    FAcctID TEXT(15) COLLATE NOCASE, FClsID INTEGER, FObjID TEXT(20) COLLATE NOCASE,
    FCustID TEXT(20) COLLATE NOCASE, FDeptID TEXT(20) COLLATE NOCASE,
    FEmplID TEXT(20) COLLATE NOCASE, FTransID TEXT(20), FCyID TEXT(6), FExchrate DOUBLE, FFcyAmt MONEY, FQty DOUBLE,
    FPrice DOUBLE, FSettleCode TEXT(10), FSettleNo TEXT(20), FDebit MONEY, FCredit MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FGroupID, FIndex),
    CONSTRAINT GroupID FOREIGN KEY (FGroupID) REFERENCES GLVchTemplate (FID) ON DELETE CASCADE))"},

        {"GLVchDetail", R"(CREATE TABLE GLVchDetail (
    FID INTEGER NOT NULL, FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL,
    FFcyAmt MONEY, FAmt MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FID, FClsID, FObjID),
    CONSTRAINT EntryInterID FOREIGN KEY (FID) REFERENCES GLVch (FID) ON DELETE CASCADE,
    CONSTRAINT ObjID FOREIGN KEY (FClsID, FObjID) REFERENCES GLObj (FClsID, FObjID)
        ON UPDATE CASCADE))"},

        {"GLTrans", R"(CREATE TABLE GLTrans (
    FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FClsID INTEGER NOT NULL,
    FObjID TEXT(20) COLLATE NOCASE NOT NULL, FCustID TEXT(20) COLLATE NOCASE NOT NULL,
    FDeptID TEXT(20) COLLATE NOCASE NOT NULL, FEmplID TEXT(20) COLLATE NOCASE NOT NULL,
    FCyID TEXT(6) COLLATE NOCASE NOT NULL, FTransID TEXT(20) COLLATE NOCASE NOT NULL,
    FDate DATE NOT NULL, FSerialNum INTEGER NOT NULL, FPeriod SMALLINT, FGroup TEXT(8),
    FNum SMALLINT, FEntryID SMALLINT, FExp TEXT(60), FDebit MONEY, FCredit MONEY,
    FDebitFor MONEY, FCreditFor MONEY, FBal MONEY, FDue YESNO DEFAULT 0, FSrc YESNO,
    CONSTRAINT PrimaryKey PRIMARY KEY (FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID,
                                       FCyID, FTransID, FDate, FSerialNum)))"},

        {"GLTransBal", R"(CREATE TABLE GLTransBal (
    FUID INTEGER NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FClsID INTEGER NOT NULL,
    FObjID TEXT(20) COLLATE NOCASE NOT NULL, FCustID TEXT(20) COLLATE NOCASE NOT NULL,
    FDeptID TEXT(20) COLLATE NOCASE NOT NULL, FEmplID TEXT(20) COLLATE NOCASE NOT NULL,
    FCyID TEXT(6) COLLATE NOCASE NOT NULL, FTransID TEXT(20) COLLATE NOCASE NOT NULL,
    FBegBal MONEY, FDebit MONEY, FCredit MONEY, FEndBal MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FAcctID, FClsID, FObjID, FCustID, FDeptID,
                                       FEmplID, FCyID, FTransID)))"},

        {"GLShowTrans", R"(CREATE TABLE GLShowTrans (
    FUID INTEGER NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FClsID INTEGER NOT NULL,
    FObjID TEXT(20) COLLATE NOCASE NOT NULL, FCyID TEXT(6) COLLATE NOCASE NOT NULL,
    FRow INTEGER NOT NULL, FTransID TEXT(20), FDate DATE, FSerialNum INTEGER,
    FPeriod SMALLINT, FGroup TEXT(8), FNum SMALLINT, FEntryID SMALLINT, FExp TEXT(60),
    FDebit MONEY, FCredit MONEY, FBal MONEY, FFirstDate DATE,
    FCustID TEXT(20) COLLATE NOCASE NOT NULL, FDeptID TEXT(20) COLLATE NOCASE NOT NULL,
    FEmplID TEXT(20) COLLATE NOCASE NOT NULL,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FAcctID, FClsID, FObjID, FCustID, FDeptID,
                                       FEmplID, FCyID, FRow)))"},

        {"GLObjBal", R"(CREATE TABLE GLObjBal (
    FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL,
    FCyID TEXT(6) COLLATE NOCASE NOT NULL, FBase YESNO NOT NULL, FBegBal MONEY,
    FDebit MONEY, FCredit MONEY, FYtdDebit MONEY, FYtdCredit MONEY, FEndBal MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase)))"},

        // Period balances that posting writes and every book reads through
        // the balance key; amounts signed debit minus credit.
        {"GLBal", R"(CREATE TABLE GLBal (
    FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL,
    FCyID TEXT(6) COLLATE NOCASE NOT NULL, FBase YESNO NOT NULL, FBegBal MONEY,
    FDebit MONEY, FCredit MONEY, FYtdDebit MONEY, FYtdCredit MONEY, FEndBal MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase)))"},
        // Profit-and-loss movement before the period's transfer, same key.
        {"GLPnL", R"(CREATE TABLE GLPnL (
    FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL,
    FCyID TEXT(6) COLLATE NOCASE NOT NULL, FBase YESNO NOT NULL, fAmt MONEY, FYTD MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase)))"},

        {"GLInitObjBal", R"(CREATE TABLE GLInitObjBal (
    FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FClsID INTEGER NOT NULL,
    FObjID TEXT(20) COLLATE NOCASE NOT NULL, FCyID TEXT(6) COLLATE NOCASE NOT NULL,
    FQty YESNO, FDebit MONEY, FDebitFor MONEY, FCredit MONEY, FCreditFor MONEY, FBal MONEY,
    FBalFor MONEY, FFcyYtd MONEY, FYtd MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FAcctID, FClsID, FObjID, FCyID)))"},

        // Quantity balances with single-precision quantities.
        {"GLQtyBal", R"(CREATE TABLE GLQtyBal (
    FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL, FBegQty FLOAT,
    FDebit FLOAT, FCredit FLOAT, FYTDDebit FLOAT, FYTDCredit FLOAT, FEndQty FLOAT,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FAcctID, FClsID, FObjID)))"},
        // The closed years' balance and profit-and-loss rows, written by the
        // year-end close under the year they belong to.
        {"GLBalHist", R"(CREATE TABLE GLBalHist (
    FYear SMALLINT NOT NULL, FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL,
    FCyID TEXT(6) COLLATE NOCASE NOT NULL, FBase YESNO NOT NULL, FBegBal MONEY,
    FDebit MONEY, FCredit MONEY, FYtdDebit MONEY, FYtdCredit MONEY, FEndBal MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FYear, FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase)))"},
        {"GLPnLHist", R"(CREATE TABLE GLPnLHist (
    FYear SMALLINT NOT NULL, FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL,
    FCyID TEXT(6) COLLATE NOCASE NOT NULL, FBase YESNO NOT NULL, fAmt MONEY, FYTD MONEY,
    CONSTRAINT PrimaryKey PRIMARY KEY (FYear, FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase)))"},
        {"GLQtyBalHist", R"(CREATE TABLE GLQtyBalHist (
    FYear SMALLINT NOT NULL, FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL, FBegQty FLOAT,
    FDebit FLOAT, FCredit FLOAT, FYTDDebit FLOAT, FYTDCredit FLOAT, FEndQty FLOAT,
    CONSTRAINT PrimaryKey PRIMARY KEY (FYear, FPeriod, FAcctID, FClsID, FObjID)))"},
        {"GLQtyBalUnposted", R"(CREATE TABLE GLQtyBalUnposted (
    FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL, FBegQty FLOAT,
    FDebit FLOAT, FCredit FLOAT, FYTDDebit FLOAT, FYTDCredit FLOAT, FEndQty FLOAT,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FAcctID, FClsID, FObjID)))"},
        {"GLQtyUnposted", R"(CREATE TABLE GLQtyUnposted (
    FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL,
    FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL, FBegQty FLOAT,
    FDebit FLOAT, FCredit FLOAT, FYTDDebit FLOAT, FYTDCredit FLOAT, FEndQty FLOAT,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FAcctID, FClsID, FObjID)))"},
        {"GLSubLdg", R"(CREATE TABLE GLSubLdg (
    FUID INTEGER NOT NULL, FRow INTEGER NOT NULL, FDate DATE, FPeriod SMALLINT,
    FGroup TEXT(8), FNum SMALLINT, FExp TEXT(60), FDebit MONEY, FCredit MONEY, FBal MONEY,
    FDebitQty FLOAT, FCreditQty FLOAT, FBalQty FLOAT,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FRow)))"},

        // Opening data with money amounts (the current layout holds doubles),
        // one row per account, item class, item and currency.  The key and
        // FQty come first: every column after FQty is an amount.
        {"GLInitBal", R"(CREATE TABLE GLInitBal (
    FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FClsID INTEGER NOT NULL DEFAULT 0,
    FObjID TEXT(20) COLLATE NOCASE NOT NULL DEFAULT '*', FCyID TEXT(6) COLLATE NOCASE NOT NULL,
    FQty YESNO DEFAULT 0, FDebit MONEY DEFAULT 0, FDebitFor MONEY DEFAULT 0, FCredit MONEY DEFAULT 0,
    FCreditFor MONEY DEFAULT 0, FBal MONEY DEFAULT 0, FBalFor MONEY DEFAULT 0,
    FFcyYTD MONEY DEFAULT 0, FYTD MONEY DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (FAcctID, FClsID, FObjID, FCyID)))"},
        {"GLInitBalTemp", R"(CREATE TABLE GLInitBalTemp (
    FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FClsID INTEGER NOT NULL DEFAULT 0,
    FObjID TEXT(20) COLLATE NOCASE NOT NULL DEFAULT '*', FCyID TEXT(6) COLLATE NOCASE NOT NULL,
    FQty YESNO DEFAULT 0, FDebit MONEY DEFAULT 0, FDebitFor MONEY DEFAULT 0, FCredit MONEY DEFAULT 0,
    FCreditFor MONEY DEFAULT 0, FBal MONEY DEFAULT 0, FBalFor MONEY DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (FAcctID, FClsID, FObjID, FCyID)))"},
        {"GLInitData", R"(CREATE TABLE GLInitData (
    FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FClsID INTEGER NOT NULL,
    FObjID TEXT(20) COLLATE NOCASE NOT NULL, FCyID TEXT(6) COLLATE NOCASE NOT NULL,
    FQty YESNO DEFAULT 0, FDebit MONEY DEFAULT 0, FDebitFor MONEY DEFAULT 0, FCredit MONEY DEFAULT 0,
    FCreditFor MONEY DEFAULT 0, FBal MONEY DEFAULT 0, FBalFor MONEY DEFAULT 0,
    FFcyYTD MONEY DEFAULT 0, FYTD MONEY DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (FAcctID, FClsID, FObjID, FCyID)))"},
        // One row per foreign-currency entry of a rate-adjustment voucher,
        // keyed by the voucher and the entry's account, item and currency;
        // FBegRate/FEndRate are the currency's rates before the run, which
        // deleting the voucher gives back.
        {"GLRateAdjHist", R"(CREATE TABLE GLRateAdjHist (
    FPeriod SMALLINT NOT NULL, FGroup TEXT(8) COLLATE NOCASE NOT NULL, FNum SMALLINT NOT NULL,
    FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FClsID INTEGER NOT NULL,
    FObjID TEXT(20) COLLATE NOCASE NOT NULL, FCyID TEXT(6) COLLATE NOCASE NOT NULL,
    FBalFor MONEY, FBalBase MONEY, FBalAdj MONEY, FBegRate FLOAT, FEndRate FLOAT,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FGroup, FNum, FAcctID, FClsID, FObjID, FCyID));
CREATE INDEX GLRateAdjHist_SecondaryKey ON GLRateAdjHist (FPeriod, FGroup, FNum))"},

        // Ledger layouts per ledger id.  FColorPrint, FFixedCols and FPageMode
        // of the page row and FColHidden of the column row come with the
        // upgrade; margins are twips, the three page switches 16-bit flags.
        {"GLLdgPage", R"(CREATE TABLE GLLdgPage (
    FLdgID TEXT(40) COLLATE NOCASE NOT NULL, FLdgName TEXT(80), FWholeTextLine YESNO,
    FTabExtBottom YESNO, fPrintPageNo SMALLINT, fForcePage SMALLINT, fRerangePageNo SMALLINT,
    FLeftMargin INTEGER, FRightMargin INTEGER, FTopMargin INTEGER, FBottomMargin INTEGER,
    FPageType SMALLINT, FPageWidth SMALLINT, FPageHeight SMALLINT, FPageOrient SMALLINT,
    FFontName TEXT(40), fFontSize FLOAT, fFontBold YESNO, FFontItalic YESNO,
    FHeadFontName TEXT(40), FHeadFontSize FLOAT, FHeadFontBold YESNO, FHeadFontItalic YESNO,
    FCols SMALLINT, FFreezenCols SMALLINT,
    CONSTRAINT PrimaryKey PRIMARY KEY (FLdgID)))"},
        {"GLLdgCol", R"(CREATE TABLE GLLdgCol (
    FLdgID TEXT(40) COLLATE NOCASE NOT NULL, FCol SMALLINT NOT NULL, FColWidth INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FLdgID, FCol)))"},
        // Multi-column ledger definitions, numbered by the database.
        {"GLMcLdg", R"(CREATE TABLE GLMcLdg (
    FLdgID INTEGER PRIMARY KEY AUTOINCREMENT, FLdgName TEXT(40), FAcctID TEXT(15) COLLATE NOCASE))"},
        {"GraphWork", R"(CREATE TABLE GraphWork (
    FAnalysisID INTEGER NOT NULL, FTypeID INTEGER NOT NULL, FAcctName TEXT(40) NOT NULL,
    FShowMode SMALLINT, FGraphType INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FAnalysisID, FTypeID, FAcctName)))"},

        // Old rights words per user, before the binary user key and the
        // cashier word.
        {"GLRight", R"(CREATE TABLE GLRight (
    FID INTEGER NOT NULL, FUser TEXT(16) COLLATE NOCASE NOT NULL, FRight INTEGER,
    FRight2 INTEGER, FLevel SMALLINT,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUser)))"},
        {"GLAcctRight", R"(CREATE TABLE GLAcctRight (
    FID INTEGER NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FRight YESNO,
    CONSTRAINT PrimaryKey PRIMARY KEY (FID, FAcctID)))"},

        // The rights catalogue is current in the template: the rights step
        // of the upgrade copies its rows from here.
        {"GLAccessObject", CurrentTableDdl("GLAccessObject")},
        {"GLAccessType", CurrentTableDdl("GLAccessType")},
        {"GLAccessTypeRpt", CurrentTableDdl("GLAccessTypeRpt")},
        {"GLUserAccess", CurrentTableDdl("GLUserAccess")},
        {"GLAnaRptRight", CurrentTableDdl("GLAnaRptRight")},
    };
}

}  // namespace

const std::vector<TableDdl>& OldLayoutTables() {
    static const std::vector<TableDdl> tables = [] {
        std::vector<TableDdl> list = makeOldLayout();
        for (const TableDdl& t : SubledgerOldLayoutTables())
            list.push_back(t);
        return list;
    }();
    return tables;
}

}  // namespace qb::db
