// Upgrade steps of the fixed-asset, contract, payroll, print-form and
// query tables, the ledger step of first-generation sets, and the whole
// upgrade of a template-made set with sub-ledger rows.

#include "tests/db/support_upgrade.h"
#include "tests/support/query_rows.h"

#include "db/db_utils.h"
#include "db/ini_settings.h"
#include "db/schema/schema.h"
#include "db/upgrade/auto_upgrade.h"
#include "db/upgrade/column_steps.h"
#include "db/upgrade/schema_repair.h"
#include "db/upgrade/steps_subledger.h"
#include "tests/support/scripted_ui.h"

#include <QDate>
#include <QFile>
#include <gmock/gmock.h>

namespace qb::test {
namespace {

namespace MsgResult = qb::common::MsgResult;

// Prepares sets by SQL in the shape an older release left them, runs one upgrade step or the whole
// upgrade, and reads tables, indexes, relations and views back. Where a step may run again, the
// test repeats it and compares text dumps or row counts, so a second run that adds or alters
// something is caught. Helpers that take a path work on the file themselves, which is why
// connections are kept in inner scopes or reset before such calls. Besides the set, tests touch
// state outside it: the ini setting for pay data, the register locator and the scripted answers.
class SubledgerUpgrade : public UpgradeFixture {
protected:
    // The values of a one-column query, in its order.
    QStringList column(Db& db, const QString& sql, const Params& params = {}) { return QueryRows(db, sql, params); }
    ScriptedUi ui;
    ScopedUi installed{ui};
};

// --- Fixed assets ----------------------------------------------------------

TEST_F(SubledgerUpgrade, ImpairmentStepAddsEverythingOnceAndCascadesFromTheCard) {
    const QString set = newSetFromTemplate();
    {
        auto db = open(set);
        // FRate is 0.25 in one table and 0.5 in the other, so a rate copied from the wrong place
        // would show. FAEndBal is created by hand under its older column names FLiftA and
        // FCreditDept, with a row whose values must survive the renaming.
        ASSERT_TRUE(db->execScript(R"(
INSERT INTO GLAcct (FAcctID, FAcctName) VALUES ('1603', '减值准备');
INSERT INTO FACard (FAssetID, FAssetName) VALUES ('A1', '车');
INSERT INTO FABalDept (FPeriod, FAssetID, FDeptID, FRate) VALUES (1, 'A1', 'D1', 0.25);
INSERT INTO FAVchDept (FPeriod, FType, FTypeNum, FAssetID, FDeptID, FRate) VALUES (1, 1, 1, 'A1', 'D1', 0.5);
INSERT INTO FABal (FPeriod, FAssetID) VALUES (1, 'A1');
CREATE TABLE FAEndBal (FPeriod SMALLINT, FAssetID TEXT(20), FLiftA INTEGER, FCreditDept MONEY,
    PRIMARY KEY (FPeriod, FAssetID));
INSERT INTO FAEndBal VALUES (1, 'A1', 60, 12345);
DROP TABLE GLOptions;
)")
                        .ok());
        ASSERT_TRUE(db::CreateCurrentTable(*db, "GLOptions").ok());  // the typed layout of step 3
        // The step writes the name of the part it is working on into this string, so a failed
        // assertion can print where it stopped.
        QString step;
        ASSERT_TRUE(db::CreateImpairmentTables(step, *db).ok()) << step.toStdString();

        // The new rate column starts from the row's existing FRate instead of zero.
        EXPECT_EQ(db->scalar("SELECT FDevalueRate FROM FABalDept")->toDouble(), 0.25);
        EXPECT_EQ(db->scalar("SELECT FDevalueRate FROM FAVchDept")->toDouble(), 0.5);
        EXPECT_EQ(db->scalar("SELECT FAccumDevalue2 + FPreDevalue FROM FABal")->toDouble(), 0.0);
        // Both old columns come back under their new names with the values 60 and 12345 intact.
        // The two checks that follow make sure the old names are gone and not merely copied.
        EXPECT_EQ(db->scalar("SELECT FLifeA || '/' || FCreditDepr FROM FAEndBal")->toText(), "60/12345");
        EXPECT_FALSE(db->columnExists("FAEndBal", "FLiftA"));
        EXPECT_FALSE(db->columnExists("FAEndBal", "FCreditDept"));
        for (const char* c : {"FDevalueService", "FDevalueAcID"})
            EXPECT_TRUE(db->columnExists("FACard", c)) << c;
        EXPECT_TRUE(db->columnExists("FASubLdg", "FBalDevalue"));
        EXPECT_TRUE(db->columnExists("GLPref", "FDevalueAc"));
        EXPECT_TRUE(db->tableExists("FAEndDev"));
        // The option row is created switched off, so an upgraded set does not start using
        // impairment by itself.
        EXPECT_EQ(db->scalar("SELECT YesNoVal FROM GLOptions WHERE OptionName = 'FA_UseDevalue'")->toInt(), 0);
        EXPECT_EQ(column(*db, "SELECT FFunctionName FROM GLFunction WHERE FFunctionID LIKE 'H006%' "
                              "ORDER BY FFunctionID"),
                  QStringList({QString::fromUtf8("固定资产计提减值准备"), QString::fromUtf8("制作固定资产计提减值准备凭证")}));
        for (const char* r : {"FACard_FADvalue", "GLAcct_FADvalue", "FACard_FAVchDvalue", "GLAcct_FAVchDvalue"})
            EXPECT_TRUE(db->relationExists(r)) << r;
        // No relation to the items: an account without items stores class 0
        // and item "*", which GLObj has no row for.
        for (const char* r : {"GLObj_FADvalue", "GLObj_FAVchDvalue"})
            EXPECT_FALSE(db->relationExists(r)) << r;
    }
    // State after the first run. The step is then repeated on a new connection and must leave the
    // same dump, which rules out doubled function or option rows.
    const QString first = DumpText(set);
    {
        auto db = open(set);
        QString step;
        ASSERT_TRUE(db::CreateImpairmentTables(step, *db).ok());
    }
    EXPECT_EQ(DumpText(set), first);

    auto db = open(set);
    // Class 0 with item "*" is stored for an account without items, and both inserts have to be
    // accepted. The account code is then changed in GLAcct to see whether the change reaches the
    // rows that refer to it.
    ASSERT_TRUE(db->execScript(R"(
INSERT INTO FABalDevalue (FPeriod, FAssetID, FDevAcctID, FDevClsID, FDevObjID, FDevalue) VALUES (1, 'A1', '1603', 0, '*', 100);
INSERT INTO FAVchDevalue (FPeriod, FType, FAssetID, FDevAcctID, FDevClsID, FDevObjID) VALUES (1, 1, 'A1', '1603', 0, '*');
UPDATE GLAcct SET FAcctID = '1604' WHERE FAcctID = '1603';
)")
                    .ok());
    // UNION ALL keeps one line per table; a plain UNION would fold the two equal codes into one
    // and hide a table that was missed.
    EXPECT_EQ(column(*db, "SELECT FDevAcctID FROM FABalDevalue UNION ALL SELECT FDevAcctID FROM FAVchDevalue"),
              QStringList({"1604", "1604"}));
    // Deleting the card must clear its rows in both impairment tables, which the summed count of
    // zero checks in one go.
    ASSERT_TRUE(db->exec("DELETE FROM FACard WHERE FAssetID = 'A1'").ok());
    EXPECT_EQ(db->scalar("SELECT (SELECT count(*) FROM FABalDevalue) + (SELECT count(*) FROM FAVchDevalue)")->toInt(), 0);
}

// A set upgraded by an earlier build holds the contra rows' relations to
// GLObj; the schema repair drops them and keeps the rows and the other
// relations.
TEST_F(SubledgerUpgrade, TheRepairDropsTheContraRowsRelationsToTheItems) {
    const QString set = newSetFromTemplate();
    auto db = open(set);
    QString step;
    ASSERT_TRUE(db::CreateImpairmentTables(step, *db).ok()) << step.toStdString();
    constexpr int update = db::RelationFlag::CascadeUpdate;
    // The step no longer makes these relations, so they are added by hand to put the set into the
    // state the repair has to handle. Two column pairs are needed, because an item is identified
    // by class and number together.
    ASSERT_TRUE(db::CreateTableRelation(*db, "GLObj_FADvalue", "GLObj", "FClsID", "FABalDevalue", "FDevClsID", update,
                                        "FObjID", "FDevObjID"));
    ASSERT_TRUE(db::CreateTableRelation(*db, "GLObj_FAVchDvalue", "GLObj", "FClsID", "FAVchDevalue", "FDevClsID",
                                        update, "FObjID", "FDevObjID"));
    // Supplies the account and the card the row below refers to, leaving the missing GLObj row as
    // the reason for its refusal.
    ASSERT_TRUE(db->execScript(R"(
INSERT INTO GLAcct (FAcctID, FAcctName) VALUES ('1603', '减值准备');
INSERT INTO FACard (FAssetID, FAssetName) VALUES ('A1', '车');
)")
                    .ok());
    const char* row = "INSERT INTO FABalDevalue (FPeriod, FAssetID, FDevAcctID, FDevClsID, FDevObjID, FDevalue) "
                      "VALUES (1, 'A1', '1603', 0, '*', 100)";
    EXPECT_FALSE(db->exec(row).ok());  // the fault

    // Only the two item relations may go. The four to cards and accounts are checked right after,
    // since losing one would also make the insert below succeed.
    db::RunSchemaRepair(*db);
    EXPECT_FALSE(db->relationExists("GLObj_FADvalue"));
    EXPECT_FALSE(db->relationExists("GLObj_FAVchDvalue"));
    for (const char* r : {"FACard_FADvalue", "GLAcct_FADvalue", "FACard_FAVchDvalue", "GLAcct_FAVchDvalue"})
        EXPECT_TRUE(db->relationExists(r)) << r;
    // The very statement that was refused before the repair now goes through.
    ASSERT_TRUE(db->exec(row).ok());
    ASSERT_TRUE(db->exec("INSERT INTO FAVchDevalue (FPeriod, FType, FAssetID, FDevAcctID, FDevClsID, FDevObjID) "
                         "VALUES (1, 1, 'A1', '1603', 0, '*')")
                    .ok());
    // Once more changes nothing; the card's cascade still holds.
    const QString repaired = DumpText(set);
    // Repeating the repair on a set that is already in order must leave the new rows and the
    // schema untouched.
    db::RunSchemaRepair(*db);
    EXPECT_EQ(DumpText(set), repaired);
    ASSERT_TRUE(db->exec("DELETE FROM FACard WHERE FAssetID = 'A1'").ok());
    EXPECT_EQ(db->scalar("SELECT (SELECT count(*) FROM FABalDevalue) + (SELECT count(*) FROM FAVchDevalue)")->toInt(), 0);
}

// --- Contracts -------------------------------------------------------------

TEST_F(SubledgerUpgrade, ContractStepTwiceLeavesItsRowsOnceAndExtendsOlderTables) {
    const QString set = newSetFromTemplate();
    auto db = open(set);
    // An older report table without its later columns keeps its rows.
    ASSERT_TRUE(db->execScript("CREATE TABLE ContractShow (FID TEXT(20), FName TEXT(120), FUID INTEGER);"
                               "INSERT INTO ContractShow VALUES ('C1', 'n', 7);")
                    .ok());
    ASSERT_TRUE(db::CreateContractTables(*db).ok());
    ASSERT_TRUE(db::CreateContractTables(*db).ok());

    // Counted after two runs: 21 rows in all, so the second run added none.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLFunction WHERE FFunctionID LIKE 'CT%'")->toInt(), 21);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLFunction WHERE FFunctionID = 'CT05004'")->toInt(), 1);
    // Both work tables are listed once each; a doubled entry would appear twice in this list.
    EXPECT_EQ(column(*db, "SELECT FName FROM _TempTable WHERE FName IN ('ContractShow', 'PADataTemp') ORDER BY FName"),
              QStringList({"ContractShow", "PADataTemp"}));
    for (const char* t : {"Contract", "ContractEntry", "ContractType", "ContractShow"})
        EXPECT_TRUE(db->tableExists(t)) << t;
    EXPECT_TRUE(db->relationExists("GLAcct_ContractType"));
    EXPECT_TRUE(db->columnExists("GLPref", "FCloseContractInit"));
    EXPECT_TRUE(db->columnExists("GLPref", "FCTVch"));
    // Added columns go to the end of a table in SQLite, so FInterID as the last one shows that the
    // older table was extended.
    EXPECT_EQ(db->columns("ContractShow").back().name, "FInterID");
    EXPECT_EQ(db->scalar("SELECT FUID FROM ContractShow WHERE FID = 'C1'")->toInt(), 7);
}

// --- Print forms, multi-column data, query schemes ----------------------------

TEST_F(SubledgerUpgrade, ColumnStepRewritesFormTypesAndAddsPrintAndQueryColumns) {
    const QString set = newSetFromTemplate();
    {
        auto db = open(set);
        // Form type 5 starts in use and must end switched off. The 400 in FCol40 marks a cell that
        // has to survive the widening of the table.
        ASSERT_TRUE(db->execScript("INSERT INTO GLNoteType (FID, FCode, FNoteType, FInUse) VALUES (5, '005', 'x', 1);"
                                   "INSERT INTO GLMclData (FUID, FRow, FCol40) VALUES (1, 1, 400);")
                        .ok());
    }
    // Takes the path and not a connection, so the scope above has to let go of its own first.
    ASSERT_TRUE(db::UpgradeAccountSetColumns(set));
    {
        auto db = open(set);
        // A user prints 收款凭证 on a registered form, moved 9 to the right;
        // the next column step (every opening while UpgradeAIS is 1) keeps
        // that.  A type numbered 25 under another code, and a type 23, are
        // not this release's: they are replaced and removed.
        ASSERT_TRUE(db->exec("UPDATE GLNoteType SET FInUse = 1, FLeft = 9, FNotePrintID = 3 WHERE FID = 24").ok());
        ASSERT_TRUE(db->exec("UPDATE GLNoteType SET FCode = '0X1', FInUse = 1 WHERE FID = 25").ok());
        ASSERT_TRUE(db->exec("INSERT INTO GLNoteType (FID, FCode, FNoteType, FInUse) VALUES (23, '0X2', 'y', 1)").ok());
        // Names only the columns it needs, so that FVisible, FEnabled and FValue receive their
        // defaults, which are checked below.
        ASSERT_TRUE(db->exec("INSERT INTO GLQueryScheme (FID, FSchemeType, FSchemeName, FFilterOrSorter, "
                             "FObjectName, FObjectIndex) VALUES (1, 't', 's', 0, 'o', 0)")
                        .ok());
    }
    ASSERT_TRUE(db::UpgradeAccountSetColumns(set));
    EXPECT_TRUE(ui.boxes().empty());

    auto db = open(set);
    EXPECT_EQ(db->columnInfo("GLNoteType", "FID")->baseType, "INTEGER");
    // Type 23 is missing from the list: it was inserted by the test and removed again by the
    // second run.
    EXPECT_EQ(column(*db, "SELECT FID FROM GLNoteType WHERE FID >= 21 ORDER BY FID"),
              QStringList({"21", "22", "24", "25", "26", "27", "28", "29", "30"}));
    // The user's values joined together: in use 1, left 9, print table 0, print form 3. A step
    // that reset the known types on each run would lose them.
    EXPECT_EQ(db->scalar("SELECT FInUse || FLeft || fPrintTable || FNotePrintID FROM GLNoteType WHERE FID = 24")->toText(),
              "1903");
    // Type 25 had a foreign code, so the whole row is replaced: code 00B, the name 付款凭证 and in use
    // 0, although the test had set it to 1.
    EXPECT_EQ(db->scalar("SELECT FCode || FNoteType || FInUse FROM GLNoteType WHERE FID = 25")->toText(),
              QString::fromUtf8("00B付款凭证0"));
    EXPECT_EQ(db->scalar("SELECT FTop || FNotePrintID FROM GLNoteType WHERE FID = 22")->toText(), "302");
    // Type 5 was switched off once, when the layout-file table was created.
    EXPECT_EQ(db->scalar("SELECT FInUse FROM GLNoteType WHERE FID = 5")->toInt(), 0);

    EXPECT_TRUE(db->columnExists("GLMclData", "FCol200"));
    // Three leading columns plus the two hundred numbered ones. The exact size also catches a
    // column added twice or left out.
    EXPECT_EQ(db->columns("GLMclData").size(), 3u + 200u);
    // The comparison is made in SQL, so the result is 1 whether the cell is stored as an integer
    // or as a floating-point number.
    EXPECT_EQ(db->scalar("SELECT FCol40 = 400 FROM GLMclData")->toInt(), 1);
    // Visible and enabled default to 1. FValue adds no characters, but it cannot be NULL, because
    // joining NULL with || would make the whole result NULL.
    EXPECT_EQ(db->scalar("SELECT FVisible || FEnabled || FValue FROM GLQueryScheme")->toText(), "11");
    // The format table and its saved copy must gain the same columns.
    for (const char* t : {"GLPrnFormat", "GLPrnFormatSave"}) {
        for (const char* c : {"fww1", "fww4", "FPrnAcctLevel", "FIncludeObj", "FPutDCEntryOnHead"})
            EXPECT_TRUE(db->columnExists(t, c)) << t << "." << c;
    }
    EXPECT_TRUE(db->columnExists("GLBudgetHist", "FAdjust"));
    EXPECT_TRUE(db->columnExists("FACard", "FDeprAcID"));
    EXPECT_TRUE(db->tableExists("GLRptCellData"));
}

TEST_F(SubledgerUpgrade, LateStepWidensLayoutFileNamesKeepingValuesAndIndex) {
    const QString set = newSetFromTemplate();
    auto db = open(set);
    // Fills the old width of 100 completely, so any shortening while the column is widened would
    // show.
    const QString longName(100, QLatin1Char('f'));
    // Creates the table with the narrow column and an index on a different one. SQLite cannot
    // change a column's declared type with ALTER TABLE, so a widening has to preserve the index as
    // well as the rows.
    ASSERT_TRUE(db->execScript("CREATE TABLE GLNoteFile (FID INTEGER PRIMARY KEY AUTOINCREMENT, FNoteType DOUBLE, "
                               "FName TEXT(50), FFileName TEXT(100), FTag TEXT(50), FPrintSetting BLOB);"
                               "CREATE INDEX GLNoteFile_FName ON GLNoteFile (FName);")
                    .ok());
    ASSERT_TRUE(db->exec("INSERT INTO GLNoteFile (FName, FFileName) VALUES ('n', ?)", {longName}).ok());
    ASSERT_TRUE(db::UpgradeAccountSetTailColumns(*db).ok());

    EXPECT_EQ(db->columnInfo("GLNoteFile", "FFileName")->textWidth, 150);
    EXPECT_EQ(db->scalar("SELECT FFileName FROM GLNoteFile")->toText(), longName);
    // The index covers FName, which is not the widened column, and must still be there under its
    // own name.
    EXPECT_EQ(db::steps::IndexColumns(*db, "GLNoteFile_FName"), QStringList({"FName"}));
    // These columns must be absent from GLPrnFormat once the late step has run.
    for (const char* c : {"FWCover1", "FPrintInHead", "FPrintCover", "FWCover2"})
        EXPECT_FALSE(db->columnExists("GLPrnFormat", c)) << c;
    EXPECT_TRUE(db->tableExists("Saveformat"));
    EXPECT_TRUE(db->indexExists("PAData_Sec"));
    EXPECT_EQ(db->columnInfo("FAExtra", "FQty")->baseType, "DOUBLE");
}

// --- Payroll -----------------------------------------------------------------

struct PayViewCase {
    // Becomes the suffix of the generated test name, so it has to be unique within the suite and
    // made of letters and digits.
    const char* name;
    const char* calcAllPay;  // nullptr: no key
    QStringList employees;   // listed in period 1
};
// Found by GoogleTest through argument lookup; without it a failing case would be printed as raw
// bytes.
void PrintTo(const PayViewCase& c, std::ostream* os) { *os << c.name; }

// Joins the shared fixture with the case parameter, so TEST_P can use both column and GetParam.
class PayView : public SubledgerUpgrade, public testing::WithParamInterface<PayViewCase> {};

TEST_P(PayView, PayDataEmpFollowsCalcAllPay) {
    const PayViewCase& c = GetParam();
    // Written before the upgrade, because the view is expected to follow the setting found while
    // the upgrade runs. A null pointer leaves the key unwritten.
    if (c.calcAllPay)
        db::WriteStdIni(db::StdIni::CalcAllPay, Value(QString::fromUtf8(c.calcAllPay)));
    const QString set = newSetFromTemplate();
    {
        // E1 in group 1; E2 without a group (group row 0); E3 deleted.
        auto db = open(set);
        // The three employees differ in one respect each: E1 is current and grouped, E2 has group
        // 0, E3 is marked deleted. E1 also has a row in period 2, which the query for period 1
        // must not return as a second E1.
        ASSERT_TRUE(db->execScript(R"(
INSERT INTO GLObj (FClsID, FObjID, FObjName, FDeleted) VALUES (2, 'D', '部门', 0), (3, 'E1', '甲', 0),
    (3, 'E2', '乙', 0), (3, 'E3', '丙', 1);
INSERT INTO GLEmpGroup VALUES (0, '无'), (1, '管理');
INSERT INTO GLEmp (FClsID, FObjID, FDeptObjID, FEmpGroup) VALUES (3, 'E1', 'D', 1), (3, 'E2', 'D', 0),
    (3, 'E3', 'D', 1);
INSERT INTO PAItem (FItemID, FItemName) VALUES ('P1', '基本工资');
INSERT INTO PAData (FPeriod, FClsID, FEmpID, FItemID, FData) VALUES (1, 3, 'E1', 'P1', 10000),
    (1, 3, 'E2', 'P1', 20000), (1, 3, 'E3', 'P1', 30000), (2, 3, 'E1', 'P1', 40000);
)")
                        .ok());
    }
    ASSERT_EQ(db::UpgradeAccountSetIfNeeded(set), db::UpgradeOutcome::Upgraded);
    auto db = open(set);
    // Ordered by employee so that the list can be compared directly with the expected one.
    EXPECT_EQ(column(*db, "SELECT FEmpID FROM PADataEmp WHERE FPeriod = ? ORDER BY FEmpID", {1}), c.employees);
}

// With "0" the view leaves out both E2, for its group 0, and E3, for its deleted mark. With "1"
// all three appear, and a missing key counts the same as "1".
INSTANTIATE_TEST_SUITE_P(
    Cases, PayView,
    testing::Values(PayViewCase{"CurrentEmployeesOnly", "0", {"E1"}},
                    PayViewCase{"Everyone", "1", {"E1", "E2", "E3"}},
                    PayViewCase{"NoKey", nullptr, {"E1", "E2", "E3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SubledgerUpgrade, AttributePayDataGoesOnlyFromOldStamps) {
    // Two neighbouring stamps on either side of the limit: the lower one loses a pay row and keeps
    // 1, the next one keeps both.
    for (const auto& [stamp, kept] : {std::pair{20020129, 1}, std::pair{20020130, 2}}) {
        // The stamp is part of the file name, so the second pass does not meet the set already
        // upgraded by the first.
        const QString set = newSetFromTemplate(QStringLiteral("set%1.AIS").arg(stamp));
        {
            auto db = open(set);
            // P1 has an empty FEmpField and is an ordinary pay item, while SEX is tied to the
            // employee field FSex. Only the pay row of such a tied item may be deleted.
            ASSERT_TRUE(db->execScript("INSERT INTO PAItem (FItemID, FEmpField) VALUES ('P1', ''), ('SEX', 'FSex');"
                                       "INSERT INTO PAData (FPeriod, FClsID, FEmpID, FItemID) VALUES "
                                       "(1, 3, 'E1', 'P1'), (1, 3, 'E1', 'SEX');")
                            .ok());
        }
        // Set after the rows are in and the connection is gone, right before the upgrade that
        // reads it.
        setStamp(set, stamp);
        // Queues the reply ahead of time, since nobody is there to answer a question box.
        ui.answer(MsgResult::Yes);
        ASSERT_EQ(db::UpgradeAccountSetIfNeeded(set), db::UpgradeOutcome::Upgraded) << stamp;
        EXPECT_EQ(open(set)->scalar("SELECT count(*) FROM PAData")->toInt(), kept) << stamp;
    }
}

TEST_F(SubledgerUpgrade, PayCrosstabSumsEachItemIntoItsColumn) {
    // PAData alone is enough for the crosstab. B is inserted before A, and E1 has two rows for A,
    // to test both the column order and the summing.
    auto db = open(newFile("p.AIS", "CREATE TABLE PAData (FPeriod SMALLINT, FClsID INTEGER, FEmpID TEXT(20), "
                                    "FItemID TEXT(20), FData MONEY);"
                                    "INSERT INTO PAData VALUES (1, 3, 'E1', 'B', 5), (1, 3, 'E1', 'A', 7), "
                                    "(1, 3, 'E1', 'A', 1), (1, 3, 'E2', 'B', 2);"));
    // Returns the SQL together with its parameters and the item ids. The ids are sorted and name
    // the item columns from left to right, so a caller can label them.
    const db::PayCrosstab cross = db::PayDataCrosstab(*db);
    EXPECT_EQ(cross.itemIds, QStringList({"A", "B"}));
    auto q = db->prepare(cross.sql);
    ASSERT_TRUE(q.ok());
    // The values the statement expects travel in cross.params and have to be bound before the
    // first row is fetched.
    q->bindAll(cross.params);
    QStringList rows;
    while (q->next().valueOr(false))
        rows << q->value(2).toText() + ":" + q->value(3).toText() + ":" + q->value(4).toText();
    // E1 has 7 + 1 = 8 for A and 5 for B. E2 has no row for A, so that cell is empty and not 0,
    // and B is 2.
    EXPECT_EQ(rows, QStringList({"E1:8:5", "E2::2"}));
}

// --- Ledger step of first-generation sets --------------------------------------

TEST_F(SubledgerUpgrade, FirstGenerationSetIsRegisteredOnceAndSplitsItsItems) {
    // A register with just the one table the registration writes to, kept apart from the set
    // itself.
    const QString reg = newFile("VxAisMng.QVM",
                                "CREATE TABLE SysAisMngr (FAisNo INTEGER, FAisYear SMALLINT, FAisName TEXT(60), "
                                "FFullPath TEXT(255), FDesc TEXT(255), FCreateDate DATE, FCreater TEXT(20), "
                                "FDeleted YESNO, PRIMARY KEY (FAisNo, FAisYear))");
    // Points the upgrade at the test's register. The path is captured by value, so the callback
    // does not depend on the local variable.
    db::SetAccountSetRegisterLocator([reg] { return std::optional<QString>(reg); });
    const QString set = newSetFromTemplate();
    {
        // The first generation: one class per entry and account.
        auto db = open(set);
        // Takes the template set back to the older layout: the four class columns leave GLAcct,
        // GLTrans is made again with a single class and item per row, and GLVchDetail goes.
        // Account 113 is given class 1 and account 501 class 2, each of which must end in its own
        // column.
        ASSERT_TRUE(db->execScript(R"(
UPDATE GLPref SET FCurrYear = 2024, FCompany = '样例公司';
ALTER TABLE GLAcct DROP COLUMN FMutiCls; ALTER TABLE GLAcct DROP COLUMN FCustomer;
ALTER TABLE GLAcct DROP COLUMN FDepartment; ALTER TABLE GLAcct DROP COLUMN FEmployee;
INSERT INTO GLAcct (FAcctID, FClsID) VALUES ('113', 1), ('501', 2);
DROP TABLE GLTrans;
CREATE TABLE GLTrans (FAcctID TEXT(15), FClsID INTEGER, FObjID TEXT(20), FCyID TEXT(6), FTransID TEXT(20),
    FDate DATE, FSerialNum INTEGER, FExp TEXT(60),
    CONSTRAINT PrimaryKey PRIMARY KEY (FAcctID, FClsID, FObjID, FCyID, FTransID, FDate, FSerialNum));
INSERT INTO GLTrans VALUES ('501', 2, '03', 'RMB', 'T1', '2024-01-01', 1, 'x');
DROP TABLE GLVchDetail;
)")
                        .ok());
    }
    // The second pass meets an account set that has already been converted and must accept it
    // without registering it again.
    for (int run = 0; run < 2; ++run) {
        auto db = open(set);
        ASSERT_TRUE(db::UpgradeLedgerToItemColumns(*db)) << run;
    }
    // An empty locator takes the test's callback out again, since it was set outside the fixture
    // and would otherwise outlive this test.
    db::SetAccountSetRegisterLocator({});
    EXPECT_TRUE(ui.boxes().empty());

    auto r = open(reg);
    // Two runs, one entry. Fatal, because the queries below read single values and mean something
    // only when there is exactly one row.
    ASSERT_EQ(r->scalar("SELECT count(*) FROM SysAisMngr")->toInt(), 1);
    // Year and name are taken from FCurrYear and FCompany in GLPref, set to 2024 and 样例公司 above.
    EXPECT_EQ(r->scalar("SELECT FAisYear || FAisName FROM SysAisMngr")->toText(), QString::fromUtf8("2024样例公司"));
    EXPECT_EQ(r->scalar("SELECT FFullPath FROM SysAisMngr")->toText(), set);
    // The product title, as a new set's description names it (before, the
    // bare product name).
    const QStringList version = QStringLiteral(QB_VERSION).split(QLatin1Char('.'));
    // Built from the first two parts of the version, with "0" standing in when there is no second
    // part. The text uses single carriage returns as separators, and the date is the day of the
    // run.
    EXPECT_EQ(r->scalar("SELECT FDesc FROM SysAisMngr")->toText(),
              QString::fromUtf8("样例公司账套\r") + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")) +
                  QString::fromUtf8("：由Quillbook财务软件.") + version.value(0) + QLatin1Char('.') +
                  version.value(1, QStringLiteral("0")) + QString::fromUtf8("自动升级\r"));
    auto db = open(set);
    // The number given out by the register is also written into the set, and the two have to agree
    // or the set could not be matched to its entry.
    EXPECT_EQ(db->scalar("SELECT FAisNo FROM GLPref")->toInt(), r->scalar("SELECT FAisNo FROM SysAisMngr")->toInt());
    // The old row had class 2 and item 03, so 03 moves to the department column while customer and
    // employee receive the placeholder "*".
    EXPECT_EQ(db->scalar("SELECT FCustID || FDeptID || FEmplID FROM GLTrans")->toText(), "*03*");
    // The old key had seven columns; with items in columns of their own it needs ten to keep the
    // rows apart.
    EXPECT_EQ(db::steps::KeyColumns(*db, "GLTrans", "PrimaryKey").size(), 10);
    EXPECT_EQ(column(*db, "SELECT FAcctID FROM GLAcct WHERE FCustomer = 1"), QStringList({"113"}));
    EXPECT_EQ(column(*db, "SELECT FAcctID FROM GLAcct WHERE FDepartment = 1"), QStringList({"501"}));
    EXPECT_TRUE(db->relationExists("EntryInterID"));
    // The "*" used in ledger rows has an item row of its own in class 1, recognised here by the
    // last two characters of its name, 小计.
    EXPECT_EQ(db->scalar("SELECT FObjName FROM GLObj WHERE FClsID = 1 AND FObjID = '*'")->toText().right(2),
              QString::fromUtf8("小计"));
    // This connection is not in an inner scope, so it is released by hand before the file is
    // checked.
    db.reset();
    expectSound(set);
}

// --- The whole upgrade ---------------------------------------------------------

TEST_F(SubledgerUpgrade, TemplateMadeSetWithSubledgerRowsUpgradesSoundlyAndOnce) {
    const QString set = newSetFromTemplate();
    {
        auto db = open(set);
        // A few rows from each area whose tables the upgrade changes. The print setting is plain
        // text in a column that ends as a BLOB, and the bank statement line carries the old mark
        // 贷.
        ASSERT_TRUE(db->execScript(R"(
INSERT INTO GLBankAccount (FID, FBankID, FBankName, FAcctID, FCyID) VALUES (1, 'B1', '工行', '10201', 'RMB');
INSERT INTO GLBankJnl (FDate, FAcctID, FCyID, FDebit) VALUES ('2024-03-01', '10201', 'RMB', 10000);
INSERT INTO GLBankChkNote (FDate, FAcctID, FCyID, FDC, FAmount) VALUES ('2024-03-01', '10201', 'RMB', '贷', 10000);
INSERT INTO FACard (FAssetID, FLife, FPeriodsBeforeService) VALUES ('A1', 10, 3);
INSERT INTO FABal (FPeriod, FAssetID, FLife) VALUES (1, 'A1', 120);
INSERT INTO GLNotePrint (FID, FPrintSetting) VALUES (1, 'text');
)")
                        .ok());
    }
    // No stamp is set and no answer is queued, so this first upgrade has to get through without a
    // question.
    ASSERT_EQ(db::UpgradeAccountSetIfNeeded(set), db::UpgradeOutcome::Upgraded);
    EXPECT_TRUE(ui.boxes().empty());
    {
        auto db = open(set);
        // Shows that the cashier step ran as part of the whole upgrade: 贷 has become C.
        EXPECT_EQ(db->scalar("SELECT FDC FROM TRBankChkNote")->toText(), "C");
        EXPECT_FALSE(db->tableExists("GLBankJnl"));
        for (const char* t : {"TRCashBankJnlTemp", "FAEndBal", "FABalDevalue", "Contract", "PADataTemp", "IcNegQty",
                              "ICQueueInit", "GLQueryScheme", "Saveformat", "BankPayFile"})
            EXPECT_TRUE(db->tableExists(t)) << t;
        EXPECT_TRUE(db->columnExists("TRBankJnl", "FBeenClosed"));
        // Equal up to the two extra columns only if the work table has each column the journal
        // ends up with, including FBeenClosed.
        EXPECT_EQ(db->columns("TRCashBankJnlTemp").size(), db->columns("TRBankJnl").size() + 2);
        // The balance row keeps its 120; the upgrade may not convert or scale the life stored
        // there.
        EXPECT_EQ(db->scalar("SELECT FLife FROM FABal")->toDouble(), 120.0);
        EXPECT_EQ(db->columnInfo("FACard", "FPeriodsBeforeService")->baseType, "DOUBLE");
        EXPECT_EQ(db->columnInfo("GLNotePrint", "FPrintSetting")->baseType, "BLOB");
        EXPECT_FALSE(db->indexExists("GLMclData_SecondaryKey"));
        EXPECT_TRUE(db->columnExists("ICBill", "FPoster"));
        // Checks a removal, like the index above: the finished set must have no ICPrice table.
        EXPECT_FALSE(db->tableExists("ICPrice"));
        EXPECT_TRUE(db->viewExists("PADataEmp"));
        EXPECT_TRUE(db->viewExists("PADataDB"));
    }
    expectSound(set);

    // A forced second run rewrites only what is rewritten on every run.
    const QString first = DumpText(set);
    // The set already carries the current stamp, so the second run has to be forced through this
    // setting.
    setUpgradeAis("1");
    // Unlike the first run, the forced one is given a Yes in advance.
    ui.answer(MsgResult::Yes);
    ASSERT_EQ(db::UpgradeAccountSetIfNeeded(set), db::UpgradeOutcome::Upgraded);
    // Compares the entire set, so even the parts that are written again have to come out with the
    // same content.
    EXPECT_EQ(DumpText(set), first);
    expectSound(set);
}

}  // namespace
}  // namespace qb::test
