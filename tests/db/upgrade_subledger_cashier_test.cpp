// The cashier upgrade: the previous generation's GL cashier tables moved
// into the TR tables, older TR tables brought up, the failure policy, and
// the per-user journal work tables.

#include "tests/db/support_upgrade.h"

#include "db/upgrade/auto_upgrade.h"
#include "db/upgrade/steps_subledger.h"
#include "db/upgrade/upgrade_log.h"
#include "tests/support/scripted_ui.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <QFile>

namespace qb::test {
namespace {

// Builds account sets with old-style cashier rows, runs the cashier upgrade on them and reads the
// result back through SQL, schema queries and text dumps of the file. Sets come either from the
// template plus oldCashierSet or from a handwritten schema that holds just the tables a case
// needs. Some tests call the cashier step directly, while the disk-full one goes through the whole
// upgrade so that the stamp and the outcome can be checked too. Message boxes land in a scripted
// UI, whose records show whether a failure was reported once or a success stayed silent.
const QStringList kTrTables = {"TRCashJnl",     "TRBankJnl",       "TRBankChkNote",  "TRBankJnlBal",
                               "TRBankChkBal",  "TRBankAccount",   "TRCheque",       "TRChequeSetting",
                               "TRChequeSettle", "TRBankChkSort",  "TRBankChkSortItem"};
// GLShowTransBal gets a row in oldCashierSet, but the tests only ask that the table disappears; no
// new table is expected to hold that row.
const QStringList kOldTables = {"GLBankChkNote", "GLBankJnl",       "GLCheque",      "GLBankAccount",
                                "GLChequeSetting", "GLChequeSettle", "GLShowTransBal"};

class CashierUpgrade : public UpgradeFixture {
protected:
    // A template-made set with old cashier rows: bank lines of two accounts
    // on two dates, statement lines marked 借/贷, one cheque taken by an
    // employee of a department and not yet closed.
    QString oldCashierSet() {
        // The bank lines go in with the later date first and account 10202 before 10201, so the
        // expected FOrderID values cannot come from insertion order. The cheque points at bank
        // account FID 5 and at items (2, D1) and (3, E1); the names shown later by the Cheque view
        // depend on these links.
        const QString set = newSetFromTemplate();
        auto db = open(set);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value
        // and so cannot be used in a function that returns a QString.
        EXPECT_TRUE(db->execScript(R"(
INSERT INTO GLObj (FClsID, FObjID, FObjName) VALUES (2, 'D1', '财务部');
INSERT INTO GLObj (FClsID, FObjID, FObjName) VALUES (3, 'E1', '李四');
INSERT INTO GLBankAccount (FID, FBankID, FBankName, FBankAccount, FAcctID, FCyID)
    VALUES (5, 'B1', '工行', '6222', '10201', 'RMB');
INSERT INTO GLBankJnl (FDate, FAcctID, FCyID, FDebit, FExp) VALUES ('2024-03-02', '10202', 'RMB', 10000, 'b');
INSERT INTO GLBankJnl (FDate, FAcctID, FCyID, FDebit, FExp) VALUES ('2024-03-01', '10202', 'RMB', 20000, 'c');
INSERT INTO GLBankJnl (FDate, FAcctID, FCyID, FDebit, FExp) VALUES ('2024-03-01', '10201', 'RMB', 30000, 'a');
INSERT INTO GLBankChkNote (FDate, FAcctID, FCyID, FDC, FAmount) VALUES ('2024-03-01', '10201', 'RMB', '借', 30000);
INSERT INTO GLBankChkNote (FDate, FAcctID, FCyID, FDC, FAmount) VALUES ('2024-03-01', '10201', 'RMB', '贷', 5000);
INSERT INTO GLCheque (FAccountID, FChequeNo, FDept, FDeptID, FUseEmp, FUseEmpID, FPlanAmt)
    VALUES (5, 'X001', 2, 'D1', 3, 'E1', 50000);
INSERT INTO GLChequeSetting (FName, FSetting) VALUES ('全部', 's');
INSERT INTO GLSettle (FSettCode, FSettName) VALUES ('01', '支票');
INSERT INTO GLChequeSettle (FSettleCode) VALUES ('01');
INSERT INTO GLShowTransBal (FUID) VALUES (1);
)")
                        .ok());
        return set;
    }
    // Collects the first column of each row as text. An error from next() ends the loop just as
    // the last row does, so it shows up as a list that is too short in the caller's comparison.
    QStringList column(Db& db, const QString& sql) {
        QStringList out;
        auto q = db.prepare(sql);
        EXPECT_TRUE(q.ok());
        while (q->next().valueOr(false))
            out << q->value(0).toText();
        return out;
    }
    // Must be declared before installed, which is given a reference to it; members are destroyed
    // in reverse order, so the reference outlives its use.
    ScriptedUi ui;
    ScopedUi installed{ui};
};

TEST_F(CashierUpgrade, OldTablesMoveIntoTheTrTablesAndGo) {
    const QString set = oldCashierSet();
    {
        // The inner scope lets go of the connection before expectSound is handed the file's path.
        auto db = open(set);
        ASSERT_TRUE(db::UpgradeCashierTables(*db));
        for (const QString& t : kTrTables)
            EXPECT_TRUE(db->tableExists(t)) << t.toStdString();
        for (const QString& t : kOldTables)
            EXPECT_FALSE(db->tableExists(t)) << t.toStdString();

        // FOrderID restarts on each date and runs across the accounts of it.
        EXPECT_EQ(column(*db, "SELECT FDate || '/' || FAcctID || '/' || FOrderID || '/' || FExp FROM TRBankJnl "
                              "ORDER BY FDate, FOrderID"),
                  QStringList({"2024-03-01/10201/1/a", "2024-03-01/10202/2/c", "2024-03-02/10202/1/b"}));
        // The marks are translated, 借 to D and 贷 to C. Both lines share one date and account, so
        // they are numbered 1 and 2 in the order they were inserted.
        EXPECT_EQ(column(*db, "SELECT FDC || FOrderID || ':' || FAmount FROM TRBankChkNote ORDER BY FOrderID"),
                  QStringList({"D1:30000", "C2:5000"}));
        // The account keeps its FID of 5. A new number would cut the cheque off from its bank
        // account.
        EXPECT_EQ(column(*db, "SELECT FBankID FROM TRBankAccount WHERE FID = 5"), QStringList({"B1"}));
        EXPECT_EQ(column(*db, "SELECT FSettleCode FROM TRChequeSettle"), QStringList({"01"}));
        EXPECT_EQ(column(*db, "SELECT FName FROM TRChequeSetting"), QStringList({QString::fromUtf8("全部")}));

        // Two of these relation names are also table names, so the tableExists checks above do not
        // cover them.
        for (const char* relation : {"TRBankCheque", "TRChequeSettle", "TRBankChkSort"})
            EXPECT_TRUE(db->relationExists(relation)) << relation;
        // The view lists the open cheque with its names and no closing employee.
        auto q = db->prepare("SELECT FChequeNo, FBankName, FDeptName, FUseEmpName, FCloseEmpName FROM Cheque");
        ASSERT_TRUE(q.ok());
        ASSERT_TRUE(q->next().valueOr(false));
        EXPECT_EQ(q->getText(0), "X001");
        EXPECT_EQ(q->getText(1), QString::fromUtf8("工行"));
        EXPECT_EQ(q->getText(2), QString::fromUtf8("财务部"));
        EXPECT_EQ(q->getText(3), QString::fromUtf8("李四"));
        // The cheque has no closing employee, so the view has to keep rows whose employee lookup
        // finds nothing and give NULL there.
        EXPECT_TRUE(q->isNull(4));
        q = db->prepare("SELECT 1");  // release the view's statement

        // Deleting the bank account takes its cheques along.
        ASSERT_TRUE(db->exec("DELETE FROM TRBankAccount WHERE FID = 5").ok());
        // The view returned the cheque a moment ago, so a count of zero here is the work of the
        // delete cascade and not of a cheque that was never copied.
        EXPECT_EQ(db->scalar("SELECT count(*) FROM TRCheque")->toInt(), 0);
    }
    EXPECT_TRUE(ui.boxes().empty());
    expectSound(set);
}

TEST_F(CashierUpgrade, SecondRunChangesNothing) {
    const QString set = oldCashierSet();
    // The connection is a temporary that ends with the statement, so DumpText reads the file after
    // the upgrade has let go of it. The second run likewise starts on a fresh connection.
    ASSERT_TRUE(db::UpgradeCashierTables(*open(set)));
    const QString first = DumpText(set);
    ASSERT_TRUE(db::UpgradeCashierTables(*open(set)));
    EXPECT_EQ(DumpText(set), first);
}

TEST_F(CashierUpgrade, OlderTrTablesAreNumberedAndTheirBankNumbersKeptAsText) {
    // TRBankJnl has neither FOrderID nor a primary key, and TRBankAccount stores FBankID as a
    // number with a two-column secondary index. The journal rows are inserted with B before A and
    // USD before RMB, so correct numbers can only come from sorting.
    const QString set = newFile("set.AIS", R"(
CREATE TABLE GLSettle (FSettCode TEXT(10) PRIMARY KEY);
CREATE TABLE GLObj (FClsID INTEGER, FObjID TEXT(20), FObjName TEXT(60), PRIMARY KEY (FClsID, FObjID));
CREATE TABLE _TempTable (FName TEXT(40) PRIMARY KEY);
CREATE TABLE TRBankJnl (FDate DATE, FPeriod INTEGER, FGroup TEXT(8), FNum INTEGER, FEntryID INTEGER,
    FAcctID TEXT(15), FCyID TEXT(6), FDebit MONEY);
INSERT INTO TRBankJnl (FDate, FAcctID, FCyID) VALUES ('2024-01-05', 'B', 'RMB'), ('2024-01-05', 'A', 'RMB'),
    ('2024-01-06', 'B', 'RMB'), ('2024-01-06', 'A', 'USD'), ('2024-01-06', 'A', 'RMB');
CREATE TABLE TRBankAccount (FID INTEGER PRIMARY KEY AUTOINCREMENT, FBankID SMALLINT, FBankName TEXT(30),
    FBankAccount TEXT(30), FAcctID TEXT(15), FClsID INTEGER, FObjID TEXT(20), FCyID TEXT(6),
    FChqNoArea TEXT(255), FDateDiff INTEGER, FDate DATE);
CREATE INDEX TRBankAccount_SecondaryKey ON TRBankAccount (FBankName, FBankAccount);
INSERT INTO TRBankAccount (FBankID, FBankName) VALUES (7, 'x'), (12, 'y');
)");
    {
        auto db = open(set);
        ASSERT_TRUE(db::UpgradeCashierTables(*db));
        // Numbers follow account and then currency within a date. On 2024-01-06 that gives A/RMB
        // 1, A/USD 2 and B/RMB 3, although B/RMB was inserted first.
        EXPECT_EQ(column(*db, "SELECT FDate || FAcctID || FCyID || ':' || FOrderID FROM TRBankJnl "
                              "ORDER BY FDate, FOrderID"),
                  QStringList({"2024-01-05ARMB:1", "2024-01-05BRMB:2", "2024-01-06ARMB:1", "2024-01-06AUSD:2",
                               "2024-01-06BRMB:3"}));
        EXPECT_FALSE(db::steps::KeyColumns(*db, "TRBankJnl", "PrimaryKey").isEmpty());
        EXPECT_EQ(db::steps::IndexColumns(*db, "TRBankJnl_VoucherKey"),
                  QStringList({"FPeriod", "FGroup", "FNum", "FEntryID"}));

        EXPECT_EQ(db->columnInfo("TRBankAccount", "FBankID")->baseType, "TEXT");
        // Sorted by FID because the numbers are text now, and as text "12" would come before "7".
        EXPECT_EQ(column(*db, "SELECT FBankID FROM TRBankAccount ORDER BY FID"), QStringList({"7", "12"}));
        EXPECT_EQ(db::steps::IndexColumns(*db, "TRBankAccount_FBankID"), QStringList({"FBankID"}));
        // The index existed under this name with two columns. Finding FCyID as the third shows
        // that it was rebuilt and not skipped because the name was taken.
        EXPECT_EQ(db::steps::IndexColumns(*db, "TRBankAccount_SecondaryKey"),
                  QStringList({"FBankName", "FBankAccount", "FCyID"}));
        // The first row already holds "7", so a second one has to be refused.
        EXPECT_FALSE(db->exec("INSERT INTO TRBankAccount (FBankID) VALUES ('7')").ok());
    }
    expectSound(set);
}

// The copy of the old bank journal fails (a full disk): the whole upgrade
// stops with the step's error text and the old stamp, nothing of the cashier
// step stays, and the next opening copies every row.
TEST_F(CashierUpgrade, FailedCopyOfAnOldTableFailsTheUpgradeAndTheNextOpeningCopiesIt) {
    const QString set = oldCashierSet();
    {
        // The watch lives in this scope only, so the later retry runs without the hook.
        UpgradeWatch watch;
        // Limits the fault to the first matching insert, and proves afterwards that the hook was
        // reached; without that check a Failed outcome could have another cause.
        bool injected = false;
        watch.onInsertInto = [&](const QString& table, Db& db) {
            if (!injected && table == QLatin1String("TRBankJnl")) {
                injected = true;
                db.injectFailure(SQLITE_FULL);  // this very statement
            }
        };
        EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), db::UpgradeOutcome::Failed);
        EXPECT_TRUE(injected);
    }
    // Fatal, because the next check indexes the first box.
    ASSERT_EQ(ui.boxes().size(), 1u);
    // Only the beginning is compared: it names the routine and the step that failed, while the
    // details after it are the error text of the failure itself.
    EXPECT_THAT(ui.boxes()[0].prompt.toStdString(),
                testing::StartsWith(
                    QString::fromUtf8("出纳系统自动升级时发生错误：在Auto...TR60To61，在[创建TRBankJnl]附近。\r\n错误明细：")
                        .toStdString()));
    EXPECT_EQ(stamp(set).toInt(), 0);
    {
        auto db = open(set);
        EXPECT_FALSE(db->tableExists("TRBankJnl"));
        // The three source rows are still in the old table, so the retry has something to copy.
        EXPECT_EQ(db->scalar("SELECT count(*) FROM GLBankJnl")->toInt(), 3);
    }

    // Forgets the box of the failed run, so the emptiness check below speaks for the retry alone.
    ui.clearRecords();
    EXPECT_EQ(db::UpgradeAccountSetIfNeeded(set), db::UpgradeOutcome::Upgraded);
    EXPECT_TRUE(ui.boxes().empty());
    auto db = open(set);
    // Exactly the three rows of oldCashierSet. Rows left over from the failed attempt would raise
    // the count.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM TRBankJnl")->toInt(), 3);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM TRBankChkNote")->toInt(), 2);
    EXPECT_FALSE(db->tableExists("GLBankJnl"));
    EXPECT_EQ(stamp(set).toInt(), db::kCurrentWriterStamp);
}

// Numeric bank numbers that repeat are kept, made unique by the account
// code (or the row's own number), and each change is written to the log.
TEST_F(CashierUpgrade, RepeatedNumericBankNumbersAreKeptUniqueAndLogged) {
    // Rows 1 to 4 share number 7 and differ in what can tell them apart: 10201, 10202, 10202
    // again, and no account code. Row 5 is unique and must stay as it is.
    const QString set = newFile("set.AIS", R"(
CREATE TABLE GLSettle (FSettCode TEXT(10) PRIMARY KEY);
CREATE TABLE GLObj (FClsID INTEGER, FObjID TEXT(20), FObjName TEXT(60), PRIMARY KEY (FClsID, FObjID));
CREATE TABLE _TempTable (FName TEXT(40) PRIMARY KEY);
CREATE TABLE TRBankAccount (FID INTEGER PRIMARY KEY AUTOINCREMENT, FBankID SMALLINT, FBankName TEXT(30),
    FBankAccount TEXT(30), FAcctID TEXT(15), FClsID INTEGER, FObjID TEXT(20), FCyID TEXT(6),
    FChqNoArea TEXT(255), FDateDiff INTEGER, FDate DATE);
INSERT INTO TRBankAccount (FID, FBankID, FBankName, FAcctID) VALUES (1, 7, 'a', '10201'), (2, 7, 'b', '10202'),
    (3, 7, 'c', '10202'), (4, 7, 'd', NULL), (5, 12, 'e', '10203');
)");
    // Starts from no log, so the line count below covers this run only.
    QFile::remove(db::UpgradeLogPath());
    ASSERT_TRUE(db::UpgradeCashierTables(*open(set)));

    auto db = open(set);
    // The first 7 is kept. Row 2 becomes 7-10202; row 3 has the same account code, so that name is
    // taken and it falls back to its FID, giving 7-3; row 4 has no code and becomes 7-4.
    EXPECT_EQ(column(*db, "SELECT FBankID FROM TRBankAccount ORDER BY FID"),
              QStringList({"7", "7-10202", "7-3", "7-4", "12"}));
    QFile log(db::UpgradeLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(set));
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8("银行账户编号 7 重复")));
    EXPECT_TRUE(lines[0].endsWith(QString::fromUtf8("已改为 7-10202")));
    EXPECT_TRUE(lines[2].endsWith(QString::fromUtf8("已改为 7-4")));
}

TEST_F(CashierUpgrade, FailureAfterTheJournalsRollsBackAndKeepsTheOldTables) {
    const QString set = oldCashierSet();
    // A view under the cash journal's name makes its creation fail.
    ASSERT_TRUE(open(set)->exec("CREATE VIEW TRCashJnl AS SELECT 1 AS x").ok());
    // Taken after the blocking view was added, so the view belongs to the state that must come
    // back.
    const QString before = DumpText(set);

    EXPECT_FALSE(db::UpgradeCashierTables(*open(set)));

    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_THAT(ui.boxes()[0].prompt.toStdString(),
                testing::StartsWith(QString::fromUtf8("出纳系统自动升级时发生错误：在Auto...TR60To61，在[创建TRCashJnl]附近。\r\n错误明细：")
                                        .toStdString()));
    // An identical dump means that whatever the step had done before the failure was undone along
    // with it.
    EXPECT_EQ(DumpText(set), before);
}

TEST_F(CashierUpgrade, WorkTablesAreEmptyCopiesOfTheJournalWithUserAndLineLast) {
    const QString set = oldCashierSet();
    auto db = open(set);
    ASSERT_TRUE(db::UpgradeCashierTables(*db));
    // Gives the journal a column added after the upgrade, so the test passes only if the work
    // tables are made from the journal's layout as it is now.
    ASSERT_TRUE(db->exec("ALTER TABLE TRBankJnl ADD COLUMN FBeenClosed YESNO").ok());
    ASSERT_TRUE(db::CreateCashierWorkTables(*db).ok());
    ASSERT_TRUE(db::CreateCashierWorkTables(*db).ok());  // made again, listed once

    const auto journal = db->columns("TRBankJnl");
    for (const char* table : {"TRCashBankJnlTemp", "TRCashBankJnlShow"}) {
        const auto cols = db->columns(table);
        // Fatal, because the loop and the two name checks below index by these sizes. The two
        // extra columns are FUID and FID.
        ASSERT_EQ(cols.size(), journal.size() + 2) << table;
        for (size_t i = 0; i < journal.size(); ++i)
            EXPECT_EQ(cols[i].declaredType, journal[i].declaredType) << table << " " << i;
        EXPECT_EQ(cols[cols.size() - 2].name, "FUID");
        EXPECT_EQ(cols.back().name, "FID");
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table))->toInt(), 0);
        // The table was created twice, yet its name may stand in the list of temporary tables once
        // only.
        EXPECT_EQ(db->scalar("SELECT count(*) FROM _TempTable WHERE FName = ?", {table})->toInt(), 1);
    }
}

}  // namespace
}  // namespace qb::test
