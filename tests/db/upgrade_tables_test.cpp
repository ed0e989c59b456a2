// What the upgrade steps do to the tables: derived values, conversions that
// keep every row, the rights conversion and the voucher-detail cascade.

#include "tests/db/support_upgrade.h"

#include "db/schema/template.h"
#include "db/upgrade/access_tables.h"
#include "db/upgrade/auto_upgrade.h"
#include "tests/support/scripted_ui.h"

#include <gmock/gmock.h>

namespace qb::test {
namespace {

class UpgradeTables : public UpgradeFixture {
protected:
    ScriptedUi ui;
    ScopedUi installed{ui};

    QString upgradedTemplateSet(const QString& rows) {
        const QString set = newSetFromTemplate();
        auto r = open(set)->execScript(rows);
        EXPECT_TRUE(r.ok()) << (r ? QString() : r.error().text).toStdString();
        EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), db::UpgradeOutcome::Upgraded);
        return set;
    }
};

TEST_F(UpgradeTables, BankAndCashFlagsComeFromTheAccountCode) {
    const QString set = upgradedTemplateSet(
        "INSERT INTO GLAcct (FAcctID, FAcctName) VALUES ('101', '现金'), ('102', '银行存款'), "
        "('10201', '工行'), ('1102', '短期投资');");
    auto db = open(set);
    struct Row { const char* code; bool bank; bool cash; };
    for (const Row& r : {Row{"101", false, true}, Row{"102", true, false}, Row{"10201", true, false},
                         Row{"1102", false, false}}) {
        EXPECT_EQ(db->scalar("SELECT FIsBankAc FROM GLAcct WHERE FAcctID = ?", {r.code})->toBool(), r.bank)
            << r.code;
        EXPECT_EQ(db->scalar("SELECT FIsCash FROM GLAcct WHERE FAcctID = ?", {r.code})->toBool(), r.cash)
            << r.code;
    }
}

// Every code begins with the empty text: a blank bank deposit code must mark
// no account at all.
TEST_F(UpgradeTables, BlankBankDepositCodeMarksNoBankAccount) {
    for (const char* code : {"NULL", "''", "'  '"}) {
        SCOPED_TRACE(code);
        const QString set = upgradedTemplateSet(
            QStringLiteral("UPDATE GLPref SET FBankAc = %1;"
                           "INSERT INTO GLAcct (FAcctID, FAcctName) VALUES ('101', '现金'), ('102', '银行存款');")
                .arg(QString::fromUtf8(code)));
        EXPECT_EQ(open(set)->scalar("SELECT count(*) FROM GLAcct WHERE FIsBankAc = 1")->toInt(), 0);
    }
}

// Old files kept the properties of a user class in two tables of their own
// (definitions and values); the upgrade makes them columns of the class's
// item table and copies the values over.
TEST_F(UpgradeTables, OldClassPropertiesBecomeColumnsOfTheItemTable) {
    setUpgradeAis("");
    const QString set = newSetFromTemplate();
    ASSERT_TRUE(open(set)->execScript(R"(
ALTER TABLE GLCls ADD COLUMN FPropertyName TEXT(40);
ALTER TABLE GLCls ADD COLUMN FObjProperty TEXT(40);
INSERT INTO GLCls (FClsID, FClsName, FObjTableName, FPropertyName, FObjProperty)
    VALUES (4, '工程项目', 'Cstm_Proj', 'Cstm_ProjDef', 'Cstm_ProjVal');
CREATE TABLE Cstm_Proj (FClsID INTEGER NOT NULL, FObjID TEXT(20) NOT NULL, FObjName TEXT(60),
    PRIMARY KEY (FClsID, FObjID));
INSERT INTO Cstm_Proj VALUES (4, 'P1', '一号楼'), (4, 'P2', '二号楼'), (4, 'P3', '三号楼');
INSERT INTO GLObj (FClsID, FObjID, FObjName, FLevel, FDetail) VALUES (4, '*', '工程项目小计', 0, 0);
CREATE TABLE Cstm_ProjDef (FName TEXT(20), fType TEXT(10), FTypeOfNum TEXT(10), flonger INTEGER, FClsID TEXT(10));
INSERT INTO Cstm_ProjDef VALUES ('负责人', '字符', NULL, 20, 'F1'), ('预算', '数值', '双精度', NULL, 'F2'),
    ('开工日期', '日期', NULL, NULL, 'F3'), ('合同额', '货币', NULL, NULL, 'F4'), ('完工', '是/否', NULL, NULL, 'F5'),
    ('层数', '数值', '长整型', NULL, 'F6');
CREATE TABLE Cstm_ProjVal (FClsID INTEGER, FObjID TEXT(20), F1 TEXT(20), F2 DOUBLE, F3 DATE, F4 MONEY,
    F5 YESNO, F6 INTEGER);
INSERT INTO Cstm_ProjVal VALUES (4, 'P1', '王工', 1250000.5, '2003-04-01', 123456789, 1, 18),
    (4, 'P2', '', NULL, NULL, NULL, NULL, NULL), (4, 'P9', '无此项目', 1, NULL, NULL, NULL, NULL);
)").ok());

    ASSERT_EQ(db::UpgradeAccountSetIfNeeded(set), db::UpgradeOutcome::Upgraded);
    {
        auto db = open(set);
        const std::pair<const char*, const char*> types[] = {{"负责人", "TEXT(20)"}, {"预算", "DOUBLE"},
                                                              {"开工日期", "DATE"},  {"合同额", "MONEY"},
                                                              {"完工", "YESNO"},     {"层数", "INTEGER"}};
        for (const auto& [column, type] : types) {
            const auto info = db->columnInfo("Cstm_Proj", QString::fromUtf8(column));
            ASSERT_TRUE(info) << column;
            EXPECT_EQ(info->declaredType, type) << column;
        }
        auto row = [&](const char* item) {
            auto q = db->prepare("SELECT \"负责人\", \"预算\", \"开工日期\", \"合同额\", \"完工\", \"层数\" "
                                 "FROM Cstm_Proj WHERE FObjID = ?");
            q->bind(1, item);
            EXPECT_TRUE(q->next().valueOr(false));
            QStringList values;
            for (int i = 0; i < 6; ++i)
                values << (q->isNull(i) ? QStringLiteral("null") : q->value(i).toText());
            return values.join(QLatin1Char('|'));
        };
        EXPECT_EQ(row("P1"), QString::fromUtf8("王工|1250000.5|2003-04-01|12345.6789|1|18"));
        // Blank numbers become 0; a blank date or text stays empty.
        EXPECT_EQ(row("P2"), QString::fromUtf8("|0|null|0.0000|0|0"));
        // An item without old values keeps its columns empty; the value row
        // of an item that no longer exists changes nothing.
        EXPECT_EQ(row("P3"), QString::fromUtf8("null|null|null|null|null|null"));
        EXPECT_EQ(db->scalar("SELECT count(*) FROM Cstm_Proj")->toInt(), 3);
    }
    expectSound(set);

    // A second run finds the columns and writes the same values again.
    const QString first = DumpText(set);
    setUpgradeAis("1");
    ui.answer(qb::common::MsgResult::Yes);
    ASSERT_EQ(db::UpgradeAccountSetIfNeeded(set), db::UpgradeOutcome::Upgraded);
    EXPECT_EQ(DumpText(set), first);
}

TEST_F(UpgradeTables, GroupTypeComesFromTheGroupName) {
    const QString set = upgradedTemplateSet("INSERT INTO GLVchGroup (FGroup, FGroupName) VALUES ('记', '记账凭证');");
    auto db = open(set);
    for (auto [group, type] : std::initializer_list<std::pair<const char*, int>>{
             {"收", 0}, {"付", 1}, {"转", 3}, {"记", 4}}) {
        EXPECT_EQ(db->scalar("SELECT FGroupType FROM GLVchGroup WHERE FGroup = ?", {group})->toInt(), type)
            << group;
    }
}

TEST_F(UpgradeTables, DeletingAVoucherEntryDeletesItsDetailAndItemCodesFollow) {
    const QString set = upgradedTemplateSet(
        "INSERT INTO GLObj (FClsID, FObjID, FObjName) VALUES (1, 'C01', '甲公司');"
        "INSERT INTO GLVch (FPeriod, FGroup, FNum, FEntryID, FAcctID) VALUES (1, '记', 1, 1, '113');"
        "INSERT INTO GLVch (FPeriod, FGroup, FNum, FEntryID, FAcctID) VALUES (1, '记', 1, 2, '501');");
    auto db = open(set);
    const auto fid = db->scalar("SELECT FID FROM GLVch WHERE FEntryID = 1")->toInt();
    ASSERT_TRUE(db->exec("INSERT INTO GLVchDetail (FID, FClsID, FObjID, FAmt) VALUES (?, 1, 'C01', 1000000)",
                         {fid}).ok());
    ASSERT_TRUE(db->exec("UPDATE GLObj SET FObjID = 'C02' WHERE FObjID = 'C01'").ok());
    EXPECT_EQ(db->scalar("SELECT FObjID FROM GLVchDetail")->toText(), "C02");

    ASSERT_TRUE(db->exec("DELETE FROM GLVch WHERE FID = ?", {fid}).ok());
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLVchDetail")->toInt(), 0);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLVch")->toInt(), 1);
}

TEST_F(UpgradeTables, ClosedDateAndTaxRateOfTheParameterRow) {
    const QString set = upgradedTemplateSet("UPDATE GLPref SET FBankStatement = '2003-03-01', FCompanyID = 'C1';");
    auto db = open(set);
    EXPECT_EQ(db->scalar("SELECT FTRClosedDate FROM GLPref")->toDate(), QDate(2003, 2, 28));
    EXPECT_DOUBLE_EQ(db->scalar("SELECT FTaxRate FROM GLPref")->toDouble(), 17.0);
    EXPECT_EQ(db->columnInfo("GLPref", "FCompanyID")->textWidth, 50);
    EXPECT_EQ(db->columnInfo("GLPref", "FCompany")->textWidth, 100);
    EXPECT_EQ(db->scalar("SELECT FCompanyID FROM GLPref")->toText(), "C1");
}

// A file of an earlier layout, built by hand: narrower columns, single and
// money quantities, duty texts, no voucher internal id.  Every row must come
// through into the current layout with its values.
constexpr char kOldLayout[] = R"(
CREATE TABLE GLPref (FCurrYear SMALLINT, FCurrPeriod SMALLINT, FPeriodsPerYear SMALLINT, FBankAc TEXT(15),
    FClosed YESNO, FBankStatement DATE, FCompanyID TEXT(20), FCompany TEXT(60), FProgramVersion INTEGER);
INSERT INTO GLPref VALUES (2001, 5, 12, '102', 1, NULL, 'ABC', '旧公司', 1);
CREATE TABLE GLVch (FPeriod SMALLINT NOT NULL, FGroup TEXT(8) COLLATE NOCASE NOT NULL, FNum SMALLINT NOT NULL,
    FEntryID SMALLINT NOT NULL, FExp TEXT(60), FAcctID TEXT(15), FClsID INTEGER, FObjID TEXT(20),
    FDebit MONEY, FCredit MONEY, FQty FLOAT, FSettleCode TEXT(10), FSettleNo TEXT(20), FTransID TEXT(20),
    FModule TEXT(2), FDeleted YESNO,
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FGroup, FNum, FEntryID));
INSERT INTO GLVch VALUES (1, '记', 1, 1, '提现', '101', 0, NULL, 10000000, 0, 1.5, NULL, 'S1', NULL, NULL, 0);
INSERT INTO GLVch VALUES (1, '记', 1, 2, '提现', '102', 0, NULL, 0, 10000000, NULL, NULL, NULL, NULL, NULL, 0);
INSERT INTO GLVch VALUES (2, '', 1, 1, '空凭证字', '101', 0, NULL, 5000, 0, NULL, NULL, NULL, NULL, NULL, 0);
CREATE TABLE GLVchGroup (FGroup TEXT(8) COLLATE NOCASE NOT NULL PRIMARY KEY);
INSERT INTO GLVchGroup VALUES ('记');
CREATE TABLE GLEmp (FClsID INTEGER NOT NULL, FObjID TEXT(20) NOT NULL, FId TEXT(15), FDuty TEXT(20),
    PRIMARY KEY (FClsID, FObjID));
INSERT INTO GLEmp VALUES (3, 'E1', '110101650101001', '会计');
INSERT INTO GLEmp VALUES (3, 'E2', '110101650101002', '出纳');
INSERT INTO GLEmp VALUES (3, 'E3', NULL, NULL);
INSERT INTO GLEmp VALUES (3, 'E4', NULL, '会计');
CREATE TABLE GLInitBal (FAcctID TEXT(15) NOT NULL, FCyID TEXT(6) NOT NULL, FDebit MONEY, FDebitFor MONEY,
    FCredit MONEY, FCreditFor MONEY, FBal MONEY, FBalFor MONEY, FFcyYTD MONEY, FYTD MONEY,
    PRIMARY KEY (FAcctID, FCyID));
INSERT INTO GLInitBal VALUES ('101', 'RMB', 125000, 0, 0, 0, 125000, 0, 0, 0);
CREATE TABLE GLQtyBal (FPeriod SMALLINT, FAcctID TEXT(15), FBegQty FLOAT, FDebit FLOAT, FCredit FLOAT,
    FYTDDebit FLOAT, FYTDCredit FLOAT, FEndQty FLOAT);
INSERT INTO GLQtyBal VALUES (1, '1211', 2.5, 1, 0.5, 1, 0.5, 3);
CREATE TABLE GLTrans (FAcctID TEXT(15), FTransID TEXT(20), FExp TEXT(60), FCustID TEXT(20),
    FDeptID TEXT(20), FEmplID TEXT(20), FObjID TEXT(20));
INSERT INTO GLTrans VALUES ('113', 'T1', '销售', '', 'D1', '', '');
CREATE TABLE GLObj (FClsID INTEGER NOT NULL, FObjID TEXT(20) NOT NULL, FObjName TEXT(60), FDeleted YESNO,
    FParentID TEXT(20), FLevel INTEGER, FDetail YESNO, PRIMARY KEY (FClsID, FObjID));
INSERT INTO GLObj VALUES (3, '*', '职员小计', 0, NULL, 0, 0);
INSERT INTO GLObj VALUES (3, 'E1', '张三', 1, '*', 1, 1);
CREATE TABLE GLRight (FID INTEGER NOT NULL, FUser TEXT(16) NOT NULL PRIMARY KEY, FRight INTEGER,
    FRight2 INTEGER);
INSERT INTO GLRight VALUES (1, 'wang', 9, 0);
INSERT INTO GLRight VALUES (2, 'li', 0, 1099511627775);
)";

TEST_F(UpgradeTables, HandBuiltOldLayoutCarriesEveryRowIntoTheNewLayout) {
    const QString set = newFile("old.AIS", QString::fromUtf8(kOldLayout));

    EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), db::UpgradeOutcome::Upgraded);
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("\n").toStdString();
    expectSound(set);

    auto db = open(set);
    // Vouchers: every entry, with an internal id, the wider text and the
    // blank group of an old release replaced by four spaces.
    EXPECT_EQ(db->scalar("SELECT count(DISTINCT FID) FROM GLVch")->toInt(), 3);
    EXPECT_EQ(db->columnInfo("GLVch", "FExp")->textWidth, 120);
    EXPECT_EQ(db->columnInfo("GLVch", "FSettleNo")->textWidth, 10);
    EXPECT_EQ(db->columnInfo("GLVch", "FQty")->baseType, "DOUBLE");
    EXPECT_EQ(db->scalar("SELECT FExp FROM GLVch WHERE FPeriod = 1 AND FEntryID = 2")->toText(), "提现");
    EXPECT_EQ(db->scalar("SELECT FDebit FROM GLVch WHERE FEntryID = 1 AND FPeriod = 1")->toMoney(),
              Money::fromRaw(10000000));
    EXPECT_DOUBLE_EQ(db->scalar("SELECT FQty FROM GLVch WHERE FEntryID = 1 AND FPeriod = 1")->toDouble(), 1.5);
    EXPECT_EQ(db->scalar("SELECT FSettleNo FROM GLVch WHERE FEntryID = 1 AND FPeriod = 1")->toText(), "S1");
    EXPECT_EQ(db->scalar("SELECT FGroup FROM GLVch WHERE FPeriod = 2")->toText(), "    ");
    EXPECT_TRUE(db->scalar("SELECT FClsID FROM GLVch WHERE FPeriod = 2")->isNull() ||
                db->scalar("SELECT FClsID FROM GLVch WHERE FPeriod = 2")->toInt() == 0);
    // The set was enabled: the number table starts from the numbers in use.
    EXPECT_EQ(db->scalar("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 1 AND FGroup = '记'")->toInt(), 1);

    // Employees: duties become consecutive codes, employees point at them,
    // those without a duty get the general post (after the old duties, not
    // the first of them); identity numbers widened.
    EXPECT_EQ(db->scalar("SELECT group_concat(FDuty || '=' || FDutyName, ',') FROM "
                         "(SELECT * FROM GLDuty ORDER BY FDuty)")->toText(),
              QString::fromUtf8("1=会计,2=出纳,3=一般工作人员"));
    EXPECT_EQ(db->scalar("SELECT group_concat(FObjID || ':' || FDuty, ',') FROM "
                         "(SELECT * FROM GLEmp ORDER BY FObjID)")->toText(),
              "E1:1,E2:2,E3:3,E4:1");
    EXPECT_EQ(db->columnInfo("GLEmp", "FId")->textWidth, 18);
    EXPECT_EQ(db->scalar("SELECT FId FROM GLEmp WHERE FObjID = 'E2'")->toText(), "110101650101002");

    // Opening amounts: money became plain numbers with the same value.
    EXPECT_EQ(db->columnInfo("GLInitBal", "FDebitFor")->baseType, "DOUBLE");
    EXPECT_DOUBLE_EQ(db->scalar("SELECT FDebit FROM GLInitBal")->toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(db->scalar("SELECT FEndQty FROM GLQtyBal")->toDouble(), 3.0);
    EXPECT_EQ(db->columnInfo("GLQtyBal", "FEndQty")->baseType, "DOUBLE");

    // Business numbers: wider text.
    EXPECT_EQ(db->columnInfo("GLTrans", "FExp")->textWidth, 120);
    EXPECT_EQ(db->scalar("SELECT FExp FROM GLTrans")->toText(), QString::fromUtf8("销售"));

    // Items: per-period flags copy the deleted flag from the current period.
    EXPECT_TRUE(db->columnExists("GLObj", "A13"));
    EXPECT_FALSE(db->columnExists("GLObj", "A14"));
    EXPECT_FALSE(db->scalar("SELECT A4 FROM GLObj WHERE FObjID = 'E1'")->toBool());
    EXPECT_TRUE(db->scalar("SELECT A5 FROM GLObj WHERE FObjID = 'E1'")->toBool());
    EXPECT_TRUE(db->scalar("SELECT A13 FROM GLObj WHERE FObjID = 'E1'")->toBool());

    // Rights: the binary user key, and the old words converted.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLRight")->toInt(), 2);
    EXPECT_EQ(db->scalar("SELECT FbinUser FROM GLRight WHERE FUser = 'wang'")->toBlob(), QByteArray("wang"));
    EXPECT_GT(db->scalar("SELECT count(*) FROM GLUserAccess")->toInt(), 0);

    EXPECT_EQ(db->scalar("SELECT LastAppWriterID FROM GLPref")->toInt(), db::kCurrentWriterStamp);
}

// The duty list the upgrade makes from the employees' old duty texts, and
// the duty an employee without one is given: the general post, never the
// first old duty; with a list of the user's own that has no general post,
// such an employee keeps no duty.
struct DutyCase {
    const char* name;
    const char* rows;    // SQL run on the template-made set before its upgrade
    const char* duties;  // GLDuty after: code=name, by code
    const char* staff;   // GLEmp after: code:duty ('-' for none), by code
};
void PrintTo(const DutyCase& c, std::ostream* os) { *os << c.name; }

class DutyUpgrade : public UpgradeTables, public ::testing::WithParamInterface<DutyCase> {};

TEST_P(DutyUpgrade, EmployeesWithoutADutyGetTheGeneralPost) {
    const DutyCase& c = GetParam();
    QString rows = QString::fromUtf8(c.rows);
    // Every employee is an item of class 3.
    for (const char* id : {"E1", "E2", "E3", "E4"})
        rows += QStringLiteral("INSERT INTO GLObj (FClsID, FObjID, FObjName, FDeleted, FParentID, FLevel, FDetail) "
                               "VALUES (3, '%1', '%1', 0, '*', 1, 1);")
                    .arg(QLatin1String(id));
    const QString set = upgradedTemplateSet(rows);
    auto db = open(set);
    EXPECT_EQ(db->scalar("SELECT coalesce(group_concat(FDuty || '=' || FDutyName, ','), '') FROM "
                         "(SELECT * FROM GLDuty ORDER BY FDuty)")->toText().toStdString(),
              c.duties);
    EXPECT_EQ(db->scalar("SELECT coalesce(group_concat(FObjID || ':' || coalesce(nullif(trim(FDuty), ''), '-'), ','), "
                         "'') FROM (SELECT * FROM GLEmp ORDER BY FObjID)")->toText().toStdString(),
              c.staff);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DutyUpgrade,
    ::testing::Values(
        DutyCase{"DutiesAndEmployeesWithout",
                 "INSERT INTO GLEmp (FClsID, FObjID, FDuty) VALUES (3, 'E1', '会计'), (3, 'E2', '出纳'), "
                 "(3, 'E3', NULL), (3, 'E4', '  ');",
                 "1=会计,2=出纳,3=一般工作人员", "E1:1,E2:2,E3:3,E4:3"},
        DutyCase{"EveryEmployeeHasADuty",
                 "INSERT INTO GLEmp (FClsID, FObjID, FDuty) VALUES (3, 'E1', '会计'), (3, 'E2', '出纳');",
                 "1=会计,2=出纳", "E1:1,E2:2"},
        DutyCase{"NoEmployeeHasADuty", "INSERT INTO GLEmp (FClsID, FObjID, FDuty) VALUES (3, 'E1', NULL);",
                 "1=一般工作人员", "E1:1"},
        DutyCase{"NoEmployees", "", "1=一般工作人员", ""},
        DutyCase{"AnOldDutyIsTheGeneralPost",
                 "INSERT INTO GLEmp (FClsID, FObjID, FDuty) VALUES (3, 'E1', '会计'), (3, 'E2', '一般工作人员'), "
                 "(3, 'E3', '');",
                 "1=会计,2=一般工作人员", "E1:1,E2:2,E3:2"},
        DutyCase{"AListOfTheUsersOwnWithoutTheGeneralPost",
                 "CREATE TABLE GLDuty (FDuty SMALLINT NOT NULL PRIMARY KEY, FDutyName TEXT(255));"
                 "INSERT INTO GLDuty VALUES (1, '经理');"
                 "INSERT INTO GLEmp (FClsID, FObjID, FDuty) VALUES (3, 'E1', '1'), (3, 'E2', NULL);",
                 "1=经理", "E1:1,E2:-"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file whose asset lost its card while its balance rows stayed: the
// upgrade removes those rows (and their splits) and keeps every other
// asset's.
TEST_F(UpgradeTables, BalanceRowsOfAnAssetWithoutItsCardGo) {
    const QString set = upgradedTemplateSet(
        "INSERT INTO FACard (FAssetID, FAssetName) VALUES ('A1', '车床');"
        "INSERT INTO FABal (FPeriod, FAssetID, FOrgVal) VALUES (0, 'A1', 10000000), (1, 'A1', 10000000), "
        "(0, 'A2', 5000000), (1, 'a2', 5000000);"
        "INSERT INTO FABalDept (FPeriod, FAssetID, FDeptID, FRate) VALUES (1, 'A1', 'D1', 100), (1, 'A2', 'D1', 100);"
        "INSERT INTO FAJob (FPeriod, FAssetID, FJob) VALUES (1, 'A2', 3);");
    auto db = open(set);
    EXPECT_EQ(db->scalar("SELECT group_concat(FAssetID || ':' || FPeriod, ',') FROM "
                         "(SELECT * FROM FABal ORDER BY FAssetID, FPeriod)")->toText().toStdString(),
              "A1:0,A1:1");
    EXPECT_EQ(db->scalar("SELECT group_concat(FAssetID, ',') FROM FABalDept")->toText().toStdString(), "A1");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM FAJob")->toInt(), 0);
}

// The rights step on its own, against the template's catalogue.
class RightsConversion : public UpgradeFixture {
protected:
    QStringList grantedOldIndexes(Db& db, const QByteArray& user) {
        QStringList out;
        auto q = db.prepare("SELECT t.FOldRightIndex FROM GLUserAccess u JOIN GLAccessType t "
                            "ON t.FMainVersion = 1 AND t.FObjectTypeID = u.FObjectTypeID "
                            "AND t.FObjectID = u.FObjectID AND t.FAccessMask = u.FAccessMask "
                            "WHERE u.FBinUser = ? ORDER BY t.FOldRightIndex");
        q->bind(1, user);
        while (q->next().valueOr(false))
            out << q->getText(0);
        return out;
    }
};

TEST_F(RightsConversion, OldWordsBecomeTheGrantedRights) {
    const QString file = newFile("rights.AIS", R"(
CREATE TABLE GLPref (FProgramVersion INTEGER, FUseMode INTEGER);
INSERT INTO GLPref VALUES (31, 3);
CREATE TABLE GLRight (FID INTEGER, FUser TEXT(16), FbinUser BINARY(16) NOT NULL PRIMARY KEY, FRight INTEGER,
    FRight2 INTEGER, FRightTR INTEGER);
INSERT INTO GLRight VALUES (1, 'wang', X'0102', 9, 0, 0);
INSERT INTO GLRight VALUES (2, 'li', X'0304', 0, 67108864, 2);
CREATE TABLE SysUsers (FUser TEXT(8), FbinPID BINARY(16), FCashFlow SMALLINT);
INSERT INTO SysUsers VALUES ('wang', X'0102', 0);
INSERT INTO SysUsers VALUES ('li', X'0304', 1);
CREATE TABLE GLRptRight (FBinUser BINARY(16), FRptID INTEGER, FRight INTEGER);
INSERT INTO GLRptRight VALUES (X'0304', -1, 1);
INSERT INTO GLRptRight VALUES (X'0102', -1, 0);
)");
    auto db = open(file);
    ASSERT_TRUE(db::CreateAccessTables(*db, db::TemplateAccountSetPath()).ok());

    // Bits 0 and 3, the refusal bit 57 clear, and the right everyone has.
    EXPECT_EQ(grantedOldIndexes(*db, QByteArray("\x01\x02", 2)), QStringList({"-999", "0", "3", "57"}));
    // Bit 26 of the second word is old right 57 (a refusal), bit 1 of the
    // cashier word old right 62; and the report right.
    EXPECT_EQ(grantedOldIndexes(*db, QByteArray("\x03\x04", 2)), QStringList({"-999", "-1", "62"}));
    EXPECT_GT(db->scalar("SELECT count(*) FROM GLAccessObject")->toInt(), 0);
}

TEST_F(RightsConversion, EmptyCatalogueLeftByAFailureIsRefilledNextRun) {
    const QString file = newFile("rights.AIS", R"(
CREATE TABLE GLRight (FID INTEGER, FUser TEXT(16), FbinUser BINARY(16) NOT NULL PRIMARY KEY, FRight INTEGER,
    FRight2 INTEGER);
INSERT INTO GLRight VALUES (1, 'wang', X'0102', 1, 0);
)");
    auto db = open(file);
    // The template is missing: the tables are made, the copy fails.
    EXPECT_FALSE(db::CreateAccessTables(*db, path("missing.MSA")).ok());
    EXPECT_FALSE(QFile::exists(path("missing.MSA")));
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLAccessType")->toInt(), 0);

    ASSERT_TRUE(db::CreateAccessTables(*db, db::TemplateAccountSetPath()).ok());
    EXPECT_GT(db->scalar("SELECT count(*) FROM GLAccessType")->toInt(), 0);
    EXPECT_EQ(grantedOldIndexes(*db, QByteArray("\x01\x02", 2)), QStringList({"-999", "0", "57"}));

    // A third run, with rights granted since, changes nothing.
    const auto rows = db->scalar("SELECT count(*) FROM GLUserAccess")->toInt();
    ASSERT_TRUE(db::CreateAccessTables(*db, db::TemplateAccountSetPath()).ok());
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLUserAccess")->toInt(), rows);
}

}  // namespace
}  // namespace qb::test
