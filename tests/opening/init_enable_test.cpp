// Enabling a set made by CreateAccountSet: the figures written at period 5,
// the refusals with their texts, cancel and failure roll-backs, the key
// lock, inventory and asset opening rows.
#include "tests/voucher/store_fixture.h"

#include "admin/account_set.h"
#include "admin/key_lock.h"
#include "opening/init_enable.h"
#include "opening/init_rows.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace qb::opening {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Records what EnableAccountSet reports, so a test can read message, colour and statuses back once
// the run has returned, and can ask for a cancel after a chosen number of progress steps.
class FakeReporter : public EnableReporter {
public:
    void setStatus(const QString& text) override { statuses << text; }
    void setRange(int maximum) override { max = maximum; }
    // max starts at 0, so the run has to announce its range through setRange before it reports a
    // positive value. A value past the announced end fails here, at the step that sent it.
    void setValue(int value) override {
        ++ticks;
        EXPECT_LE(value, max);
    }
    // ticks counts the calls of setValue, not the values passed. With cancelAfter at 2 the first
    // two calls leave the answer false and the third turns it true, where it stays. The default of
    // -1 fails the first condition, so a run with it is not cancelled.
    bool cancelRequested() override { return cancelAfter >= 0 && ticks > cancelAfter; }
    void setMessage(const QString& text, const QColor& colour) override {
        message = text;
        // The parameter hides the member of the same name; without this-> the assignment would not
        // reach the member.
        this->colour = colour;
    }
    QStringList statuses;
    QString message;
    QColor colour;
    int max = 0;
    int ticks = 0;
    int cancelAfter = -1;
};

// Starts from a set that is not yet enabled and has no opening balances, plus three bare accounts.
// A test types its opening with typed(), runs EnableAccountSet with rep and reads the result by
// SQL. Stored amounts are in ten-thousandths, so 8000000 in an expected string means 800.
class InitEnable : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        // OR IGNORE keeps rows the new set already has. The USD rate of 7 fits the foreign example
        // below, where 10 USD stand beside 70 in base currency.
        for (const char* sql : {"INSERT OR IGNORE INTO GLCy (FCyID, FCyName, FBegRate) VALUES ('USD', 'USD', 7)",
                                "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, '*', '*', 1)",
                                "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'C1', 'C1', 1)",
                                "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (2, '*', '*', 1)",
                                "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (2, 'D1', 'D1', 1)",
                                "DELETE FROM GLInitBal", "UPDATE GLPref SET FClosed = 0, FEarnAc = '3196'"})
            ASSERT_TRUE(db->exec(QString::fromUtf8(sql)).ok()) << sql;
        account("1196", 100);
        account("3196", 300);
        account("5196", 501);
    }
    // The level follows from the length of the code: up to four characters is level 1, longer is
    // level 2, so 1195 sits above 119501. An empty forCy is stored as NULL rather than as empty
    // text. OR REPLACE lets a test redefine a code the chart already has.
    void account(const QString& code, int group, const QString& forCy = {}) {
        auto r = db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup, FQtyAux, "
                          "FMutiCls, FForCy) VALUES (?, ?, ?, 1, 0, ?, 0, 0, ?)",
                          {code, code, code.size() <= 4 ? 1 : 2, group, forCy.isEmpty() ? Value::null() : Value(forCy)});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    void typed(const QString& acct, const QString& cy, std::initializer_list<std::pair<InitColumn, double>> values,
               int cls = 0, const QString& obj = "*") {
        // Columns not named in values keep the defaults of InitRow. Typing the same account,
        // class, object and currency again replaces the row instead of adding to it; tests use
        // this to change one figure of an example, such as 1196 from 800 to 720.
        InitRow row;
        for (const auto& [c, v] : values)
            row.v[c] = *Money::fromDouble(v);
        ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {acct, cls, obj, cy}, row).ok());
    }
    // The balanced opening of the income example: the year's income of 800
    // already carried to the current-year profit account.
    void incomeExample() {
        // Debits are 800 + 800 and credits 800 + 800, and the balances 800 and -800 cancel out, so
        // the trial balance holds. Movements are positive on both sides while a credit balance is
        // negative, which is why income of 800 is a year-to-date of -800.
        typed("1196", "RMB", {{kDebit, 800}, {kBal, 800}});
        typed("5196", "RMB", {{kDebit, 800}, {kCredit, 800}, {kYTD, -800}});
        typed("3196", "RMB", {{kCredit, 800}, {kBal, -800}});
    }
    // The column name is put into the SQL text because a name cannot be bound as a parameter. A
    // failed read returns raw -1, which is -0.0001 and matches no expected figure, so the failure
    // is not mistaken for a zero amount.
    Money pnl(int period, const char* column) {
        auto v = db->scalar(QStringLiteral("SELECT %1 FROM GLPnL WHERE FPeriod = ? AND FAcctID = '5196' AND FClsID = 0 "
                                           "AND FCyID = '*'")
                                .arg(u(column)),
                            {period});
        return v ? v->toMoney() : Money::fromRaw(-1);
    }
    bool closed() { return db->scalar("SELECT FClosed FROM GLPref")->toBool(); }
    FakeReporter rep;
};

TEST_F(InitEnable, PeriodFiveWritesPeriodOneMovementsAndTheYearToDate) {
    setPref("FCurrPeriod", 5);
    incomeExample();
    account("1195", 100);
    account("119501", 100);
    account("1194", 100, "USD");
    account("119401", 100, "USD");
    typed("119501", "RMB", {{kBal, 10}});
    typed("119401", "USD", {{kBal, 70}, {kBalFor, 10}});
    typed("1196", "RMB", {{kDebit, 800}, {kBal, 720}});  // balances the two above
    ASSERT_TRUE(EnableAccountSet(*db, rep)) << rep.message.toStdString() << ui.prompts().join("|").toStdString();

    // The income was earned before period 5, so its movement is booked in period 1 and period 5
    // starts with none. The year-to-date figure of -800 stands in both periods.
    EXPECT_EQ(pnl(1, "fAmt"), Money::units(-800));
    EXPECT_EQ(pnl(1, "FYTD"), Money::units(-800));
    EXPECT_EQ(pnl(5, "fAmt"), Money());
    EXPECT_EQ(pnl(5, "FYTD"), Money::units(-800));
    // Base currency: "*" and RMB per level; foreign: "*", USD in base, USD.
    for (const char* acct : {"119501", "1195"})
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal WHERE FPeriod = 1 AND FAcctID = ?", {u(acct)}), 2) << acct;
    for (const char* acct : {"119401", "1194"})
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal WHERE FPeriod = 1 AND FAcctID = ?", {u(acct)}), 3) << acct;
    // FBase = 0 picks the row kept in USD itself, 10, and not its base-currency counterpart of 70.
    // Nothing was typed for 1194, so the figure has come up from 119401.
    EXPECT_EQ(db->scalar("SELECT FEndBal FROM GLBal WHERE FPeriod = 1 AND FAcctID = '1194' AND FCyID = 'USD' AND "
                         "FBase = 0")
                  ->toMoney(),
              Money::units(10));
    // Period 1 carries the year's movements before 5, period 5 opens with
    // the balance and no movements of its own.
    EXPECT_EQ(db->scalar("SELECT FBegBal || ',' || FDebit || ',' || FEndBal FROM GLBal WHERE FPeriod = 1 AND "
                         "FAcctID = '1196' AND FCyID = '*'")
                  ->toText(),
              "-800000,8000000,7200000");
    // Period 1 begins with the typed balance less the year's movement, 720 - 800 = -80, stored as
    // -800000. In period 5 the 800 remains as year-to-date while FDebit is 0, so that period
    // begins and ends at 720.
    EXPECT_EQ(db->scalar("SELECT FBegBal || ',' || FDebit || ',' || FYtdDebit || ',' || FEndBal FROM GLBal WHERE "
                         "FPeriod = 5 AND FAcctID = '1196' AND FCyID = '*'")
                  ->toText(),
              "7200000,0,8000000,7200000");
    EXPECT_TRUE(closed());
    // After a successful run the opening tables are empty, so the live balances could not be built
    // a second time from them.
    for (const char* t : {"GLInitBal", "GLInitData", "GLInitObjBal", "ICInitData", "FAInitBal", "GLInitBalTemp"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(u(t))), 0) << t;
    EXPECT_FALSE(admin::KeyLockIsSet());
}

TEST_F(InitEnable, OutOfBalanceAndDisagreeingClassesAreRefusedAndLeaveNothing) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        bool enabled;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"half a cent of balance passes",
         [this] { typed("1196", "RMB", {{kBal, 0.005}}); }, true, ""},
        {"debits and credits apart by 0.0001",
         [this] {
             // The balances cancel out at 10 - 10, so the refusal comes from the movements:
             // 10.0001 against 10 differ by a single stored unit. The case above passes with
             // balances 0.005 apart, so the two checks do not share one tolerance.
             typed("1196", "RMB", {{kDebit, 10.0001}, {kBal, 10}});
             typed("3196", "RMB", {{kCredit, 10}, {kBal, -10}});
         },
         false, "初始数据试算表不平衡，不能启用此账套。"},
        {"class totals of 1122 disagree",
         [this] {
             // 1122 is updated, not inserted, so the set's own chart has to contain it. With
             // several classes switched on, class 1 and class 2 each break down the same account
             // total, and 100 under C1 contradicts 90 under D1.
             ASSERT_TRUE(db->exec("UPDATE GLAcct SET FMutiCls = 1, FCustomer = 1, FDepartment = 1, FClsID = NULL "
                                    "WHERE FAcctID = '1122'")
                             .ok());
             typed("1122", "RMB", {{kBal, 100}}, 1, "C1");
             typed("1122", "RMB", {{kBal, 90}}, 2, "D1");
         },
         false, "科目1122的核算项目初始数据不平衡，不能启用此账套。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both resets undo the previous case: its typed rows would enter the next trial balance,
        // and a successful case leaves FClosed set.
        ASSERT_TRUE(db->exec("DELETE FROM GLInitBal").ok());
        ASSERT_TRUE(db->exec("UPDATE GLPref SET FClosed = 0").ok());
        c.setUp();
        // A new reporter per case keeps the message of a refused case from being read as the
        // result of the next one.
        FakeReporter r;
        EXPECT_EQ(EnableAccountSet(*db, r), c.enabled);
        EXPECT_EQ(r.message, u(c.message));
        EXPECT_EQ(closed(), c.enabled);
        if (!c.enabled) {
            // A refusal leaves no live balance behind and keeps the typed rows, so the user can
            // correct them and try again.
            EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal"), 0);
            EXPECT_GT(count("SELECT COUNT(*) FROM GLInitBal"), 0);
        }
        // The successful case leaves live balances. They are removed so that the zero count after
        // a later refusal speaks for that run alone.
        ASSERT_TRUE(db->exec("DELETE FROM GLBal").ok());
        ASSERT_TRUE(db->exec("DELETE FROM GLPnL").ok());
    }
}

TEST_F(InitEnable, KeyLockHeldElsewhereRefusesBeforeAnyWrite) {
    incomeExample();
    // The lock is taken in this same process and still turns the run away, so holding it
    // beforehand is no way to prepare for EnableAccountSet, which takes the lock itself.
    ASSERT_TRUE(admin::AcquireKeyLock(false));
    EXPECT_FALSE(EnableAccountSet(*db, rep));
    // Released before the expectations, so that a failing one does not leave the lock behind for
    // later tests.
    admin::ReleaseKeyLock();
    // The joined prompts must equal the text exactly; a second prompt would fail the comparison
    // too.
    EXPECT_EQ(ui.prompts().join("|"), u(admin::kKeyLockHeldText));
    EXPECT_FALSE(closed());
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLInitData"), 0);  // not even rebuilt
}

// The other workstation: this program run again, enabling the set named in
// QB_ENABLE_SET as Manager after a real logon.
class OtherWorkstation : public test::AdminFixture {};

TEST_F(OtherWorkstation, EnablesTheSet) {
    const QString file = qEnvironmentVariable("QB_ENABLE_SET");
    // In an ordinary run of the test program the variable is unset and the test skips itself. It
    // does its work when the test below starts the program again with the variable filled in.
    if (file.isEmpty())
        GTEST_SKIP() << "started by the enabling test only";
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager")));
    FakeReporter rep;
    // The outcome is printed rather than expected, because the parent process searches the output
    // for ENABLED=1. A refusal prints ENABLED=0 and fails there.
    std::printf("ENABLED=%d\n", EnableAccountSet(*db::CurrentDb(), rep) ? 1 : 0);
}

// Enabled by another workstation while this one's enabling dialog stood open
// (its backup question, its 继续): this one's run finds the opening tables
// empty and the balances live, and must not build them again from nothing.
TEST_F(InitEnable, ASetEnabledElsewhereMeanwhileIsNotEnabledAgain) {
    incomeExample();
    // Lets go of the set in this process before the child opens the same file.
    admin::DetachAccountSet();
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QB_ENABLE_SET", file);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    other.setProcessEnvironment(env);
    other.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same executable with a filter that names a single test. The offscreen platform
    // set above spares the child the need for a display, and the merged channels bring its error
    // output into the same text as its result.
    other.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=OtherWorkstation.EnablesTheSet"});
    // The limit is in milliseconds, five minutes in place of Qt's default of thirty seconds, as
    // the child has a logon and a whole enabling to get through.
    ASSERT_TRUE(other.waitForFinished(300000));
    const QByteArray out = other.readAll();
    ASSERT_TRUE(out.contains("ENABLED=1")) << out.toStdString();

    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager")));
    // The pointer dates from before the set was detached, so it is renewed here. The lambda below
    // captures by reference and reads through the new one.
    db = db::CurrentDb();
    const auto balances = [&] {
        // Condenses the table into one string that can be compared before and after. SQLite's
        // total() gives 0.0 for no rows where sum() would give NULL, and a NULL would turn the
        // whole concatenation into NULL. An empty table therefore reads 0/0.0/0.0, the value ruled
        // out below.
        return db->scalar("SELECT count(*) || '/' || total(FBegBal) || '/' || total(FEndBal) FROM GLBal")->toText();
    };
    const QString live = balances();
    ASSERT_NE(live, QStringLiteral("0/0.0/0.0"));
    EXPECT_FALSE(EnableAccountSet(*db, rep));
    EXPECT_EQ(rep.message, u(kSetEnabledMeanwhileText));
    EXPECT_EQ(ui.lastBox().prompt, u(kSetEnabledMeanwhileText));
    // The second attempt must leave the other workstation's balances as they were, not merely
    // report a refusal.
    EXPECT_EQ(balances(), live);
    EXPECT_FALSE(admin::KeyLockIsSet());
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
}

TEST_F(InitEnable, CancelAndAFailureWhileClearingRollEverythingBack) {
    incomeExample();
    // The third progress step is the first at which the reporter asks for a cancel, so the run is
    // already under way and has work to undo.
    rep.cancelAfter = 2;
    EXPECT_FALSE(EnableAccountSet(*db, rep));
    // A cancel is not reported as a failure: the message stays empty, unlike in the second half of
    // this test.
    EXPECT_EQ(rep.message, "");
    EXPECT_FALSE(closed());
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLPnL"), 0);

    // The clearing of the work copy fails.
    ASSERT_TRUE(db->execScript("CREATE TRIGGER NoClear BEFORE DELETE ON GLInitData BEGIN "
                               "SELECT RAISE(ABORT, 'refused'); END")
                    .ok());
    FakeReporter failing;
    // Drops the prompts recorded so far, so that the check of the first prompt below sees the
    // failing run.
    ui.clearRecords();
    // The rebuild empties the work copy too: let it, then refuse the clearing.
    ASSERT_TRUE(db->execScript("DROP TRIGGER NoClear; CREATE TRIGGER NoClear BEFORE DELETE ON GLInitData "
                               "WHEN (SELECT COUNT(*) FROM GLBal) > 0 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .ok());
    // The trigger's condition becomes true once GLBal has rows, so the failure strikes after
    // balances have been written. It depends on the cancelled run having left GLBal empty;
    // otherwise the rebuild itself would be refused.
    EXPECT_FALSE(EnableAccountSet(*db, failing));
    EXPECT_EQ(failing.message, u(kEnableFailedText));
    EXPECT_EQ(failing.colour, QColor(128, 0, 0));
    // Compared as a prefix, so the prompt may carry further text after the fixed sentence.
    EXPECT_TRUE(ui.prompts().join("|").startsWith(u(kEnableFailedText)));
    EXPECT_FALSE(closed());
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM GLInitBal"), 0);
    EXPECT_FALSE(admin::KeyLockIsSet());
}

TEST_F(InitEnable, InventoryClosesOnlyWithTheModuleInUse) {
    setPref("FCurrPeriod", 5);
    for (const char* sql : {"INSERT INTO ICItem (FItemID, FItemName) VALUES ('I1', 'I1')",
                            "INSERT INTO ICStock (FStockID, FStockName) VALUES (1, 'A')",
                            "INSERT INTO ICStock (FStockID, FStockName) VALUES (2, 'B')",
                            "UPDATE GLPref SET FUseMode = 0, FICClosed = 0"})
        ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
    // Location 9 is no location: left out of both rows.
    const char* insert = "INSERT INTO ICInitData (FStockID, FItemID, FBegQty, FBegBal, FReceive, FDebit) "
                         "VALUES (?, 'I1', ?, ?, ?, ?)";
    ASSERT_TRUE(db->exec(insert, {1, 2.0, Money::units(20), 1.0, Money::units(10)}).ok());
    ASSERT_TRUE(db->exec(insert, {2, 3.0, Money::units(30), 0.0, Money()}).ok());
    ASSERT_TRUE(db->exec(insert, {9, 5.0, Money::units(50), 0.0, Money()}).ok());
    ASSERT_TRUE(EnableAccountSet(*db, rep)) << rep.message.toStdString();
    // The three rows are locations 1 and 2 and their sum under location 0.
    for (int period : {1, 5})
        EXPECT_EQ(count("SELECT COUNT(*) FROM ICBal WHERE FPeriod = ?", {period}), 3);
    // The sum row ends with 2 + 3 = 5 pieces worth 20 + 30 = 50. Taking off the one received and
    // its debit of 10 gives the beginning, 4 pieces worth 40. Counting location 9 as well would
    // have ended at 10 pieces.
    EXPECT_EQ(db->scalar("SELECT FBegQty || ',' || FReceive || ',' || FEndQty || ',' || FBegBal || ',' || FEndBal "
                         "FROM ICBal WHERE FPeriod = 1 AND FStockID = 0")
                  ->toText(),
              "4.0,1.0,5.0,400000,500000");
    // In period 5 the received piece has moved to the year-to-date column, so the period begins
    // with the full 5 and no receipt of its own.
    EXPECT_EQ(db->scalar("SELECT FBegQty || ',' || FYtdReceive || ',' || FReceive FROM ICBal WHERE FPeriod = 5 AND "
                         "FStockID = 0")
                  ->toText(),
              "5.0,1.0,0.0");
    // FUseMode is 0 here: the balances are written all the same, but the inventory flag stays off.
    // The inventory fixture below uses mode 2 and finds it on.
    EXPECT_FALSE(db->scalar("SELECT FICClosed FROM GLPref")->toBool());
}

TEST_F(InitEnable, AssetInServiceDuringTheYearOpensPeriodOneAtZero) {
    setPref("FCurrPeriod", 6);
    for (const char* sql :
         {"INSERT INTO FACard (FAssetID, FAssetName, FServiceDate, FOrgValService, FDeprService) "
          "VALUES ('A1', 'A1', '2024-03-10', 10000000, 0)",
          "INSERT INTO FAInitBal (FAssetID, FYtdDepr, FDebitOrg, FCreditOrg, FDebitDepr, FCreditDepr) "
          "VALUES ('A1', 300000, 0, 0, 0, 0)",
          "INSERT INTO FABal (FPeriod, FAssetID, FOrgVal, FAccumDepr, FDebitOrg) VALUES (6, 'A1', 10000000, 300000, 5)"})
        ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
    ASSERT_TRUE(EnableAccountSet(*db, rep)) << rep.message.toStdString();
    // The card's cost of 1000 appears as an addition during the year, with nothing at the start.
    // FAInitBal has 0 in FDebitOrg, so the addition does not come from there. The depreciation of
    // 30 is the typed FYtdDepr.
    EXPECT_EQ(db->scalar("SELECT FOrgVal || ',' || FDebitOrg || ',' || FDepr || ',' || FYtdDebitOrg FROM FABal "
                         "WHERE FPeriod = 1 AND FAssetID = 'A1'")
                  ->toText(),
              "0,10000000,300000,10000000");
    // The 5 typed into FDebitOrg for period 6 does not survive: the opening period has no addition
    // of its own, and the 1000 is carried as year-to-date.
    EXPECT_EQ(db->scalar("SELECT FDebitOrg || ',' || FYtdDebitOrg || ',' || FOrgVal FROM FABal WHERE FPeriod = 6")
                  ->toText(),
              "0,10000000,10000000");
    // The period 0 row differs from period 1 in FOrgVal: it holds the full cost of 1000, not zero.
    EXPECT_EQ(db->scalar("SELECT FYtdDebitOrg || ',' || FOrgVal FROM FABal WHERE FPeriod = 0")->toText(),
              "10000000,10000000");
}

// With the inventory module in use the inventory accounts open with the
// sums of their items' balances, and first-in-first-out items with their
// opening cost layers.
class InitEnableInventory : public InitEnable {
protected:
    void SetUp() override {
        // The base setup has to come first, because it empties GLInitBal and would wipe the rows
        // typed at the end of this one.
        InitEnable::SetUp();
        setPref("FCurrPeriod", 5);
        account("1496", 100);
        account("2196", 200);
        for (const char* sql :
             {"UPDATE GLAcct SET FInventory = 1, FDC = 'D' WHERE FAcctID = '1496'",
              "INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES ('I1', 'I1', '1496', 2)",
              "INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES ('I2', 'I2', '1496', 0)",
              "INSERT INTO ICStock (FStockID, FStockName) VALUES (1, 'A')",
              // Items and their opening layers arrive by the data import (no
              // window makes items, and the layer window writes no unit
              // cost); these rows are what it leaves.
              "INSERT INTO ICQueueInit (FItemID, FSerial, FQty, FAmount) VALUES ('I1', 1, 2, 200000)",
              "INSERT INTO ICQueueInit (FItemID, FSerial, FQty, FAmount, FUnitCost) VALUES ('I1', 2, 1, 150000, 15)",
              "INSERT INTO ICQueueInit (FItemID, FSerial, FQty, FAmount) VALUES ('I2', 1, 4, 400000)",
              "UPDATE GLPref SET FUseMode = 2, FICClosed = 0"})
            ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
        const char* insert = "INSERT INTO ICInitData (FStockID, FItemID, FBegQty, FBegBal, FReceive, FDebit) "
                             "VALUES (1, ?, ?, ?, 1, ?)";
        // The figures agree across the tables. I1 has 3 pieces for 35, matching its layers of 2
        // for 20 and 1 for 15; I2 has 4 for 40, matching its single layer. Together they give the
        // balance of 75 and the debit of 10 typed for account 1496.
        ASSERT_TRUE(db->exec(insert, {"I1", 3.0, Money::units(35), Money::units(10)}).ok());
        ASSERT_TRUE(db->exec(insert, {"I2", 4.0, Money::units(40), Money::units(0)}).ok());
        // What the inventory roll-up puts into the account before enabling.
        typed("1496", "RMB", {{kDebit, 10}, {kBal, 75}});
        // The counterpart of 1496, without which the trial balance would refuse the set before the
        // inventory is of interest.
        typed("2196", "RMB", {{kCredit, 10}, {kBal, -75}});
    }
};

TEST_F(InitEnableInventory, AccountsTakeTheItemSumsAndFifoItemsTheirLayers) {
    ASSERT_TRUE(EnableAccountSet(*db, rep)) << rep.message.toStdString();
    EXPECT_EQ(db->scalar("SELECT FBegBal || ',' || FDebit FROM GLBal WHERE FPeriod = 5 AND FAcctID = '1496' AND "
                         "FCyID = 'RMB' AND FClsID = 0")
                  ->toText(),
              "750000,0");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ICQueue"), 3);  // every item's opening layers
    // A layer keeps its unit cost in the queue.
    EXPECT_EQ(db->scalar("SELECT FUnitCost FROM ICQueue WHERE FItemID = 'I1' AND FSerial = 2")->toDouble(), 15.0);
    // Pairs of serial and period: both layers of the first-in-first-out item are recorded at
    // period 5, the period in which the set opens.
    EXPECT_EQ(db->scalar("SELECT group_concat(FSerial || ':' || FPeriod, ' ') FROM ICQueueHist WHERE FItemID = 'I1'")
                  ->toText(),
              "1:5 2:5");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ICQueueHist WHERE FItemID = 'I2'"), 0);  // moving average: no history
    EXPECT_EQ(db->scalar("SELECT ffirst || '-' || FLast FROM ICTrack WHERE FItemID = 'I1'")->toText(), "1-2");
    EXPECT_EQ(db->scalar("SELECT FPeriod || ':' || ffirst || '-' || FLast FROM ICTrackHist")->toText(), "5:1-2");
    EXPECT_TRUE(db->scalar("SELECT FICClosed FROM GLPref")->toBool());
}

// An upgraded set brings its ledger and assets along: the enabling sums its
// data items in their place and says so.  An inventory account whose
// opening agrees with its items is enabled, whether it keeps quantities
// (the flag of its rows) or breaks its total down by department (item rows
// that each hold a part of it).
enum class UpgradedAccount { Plain, KeepsQuantities, DepartmentRows };

// The parameter comes through WithParamInterface because the base fixture is already a gtest
// fixture; TestWithParam would bring in testing::Test a second time.
class InitEnableUpgraded : public InitEnableInventory, public testing::WithParamInterface<UpgradedAccount> {};

TEST_P(InitEnableUpgraded, AnUpgradedSetThatAgreesSumsItsDataItems) {
    setPref("FUpgrade", 1);
    switch (GetParam()) {
    // The rows typed by the fixture already agree with the items, so nothing is added.
    case UpgradedAccount::Plain:
        break;
    case UpgradedAccount::KeepsQuantities:
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FQtyAux = 1 WHERE FAcctID = '1496'").ok());
        // Its all-currency row carries the quantities, as the upgraded
        // file keeps them; the balancing account's all-currency row too.
        typed("1496", "*", {{kDebit, 10}, {kBal, 75}, {kBalFor, 7}, {kDebitFor, 1}});
        typed("2196", "*", {{kCredit, 10}, {kBal, -75}});
        ASSERT_TRUE(db->exec("UPDATE GLInitBal SET FQty = 1 WHERE FAcctID = '1496'").ok());
        break;
    case UpgradedAccount::DepartmentRows:
        ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES "
                             "(2, 'D2', 'D2', 1)")
                        .ok());
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FClsID = 2, FDepartment = 1 WHERE FAcctID = '1496'").ok());
        // D1 and D2 split the balance into 40 + 35 = 75. Neither row equals the item total alone,
        // so comparing single rows with it would refuse a set that is in order.
        typed("1496", "RMB", {{kDebit, 10}, {kBal, 40}}, 2, "D1");
        typed("1496", "RMB", {{kBal, 35}}, 2, "D2");
        typed("1496", "RMB", {{kDebit, 10}, {kBal, 75}}, 2, "*");
        break;
    }
    EXPECT_TRUE(EnableAccountSet(*db, rep)) << rep.message.toStdString();
    EXPECT_EQ(rep.message, "");
    EXPECT_TRUE(rep.statuses.contains(u("正在汇总数据项..."))) << rep.statuses.join("|").toStdString();
    EXPECT_TRUE(closed());
}

INSTANTIATE_TEST_SUITE_P(Accounts, InitEnableUpgraded,
                         testing::Values(UpgradedAccount::Plain, UpgradedAccount::KeepsQuantities,
                                         UpgradedAccount::DepartmentRows),
                         [](const auto& info) {
                             // gtest appends the returned text to the test name, so it has to be
                             // unique per value and made of letters, digits and underscores. The
                             // default branch serves DepartmentRows.
                             switch (info.param) {
                             case UpgradedAccount::Plain:
                                 return std::string("plain");
                             case UpgradedAccount::KeepsQuantities:
                                 return std::string("keeps_quantities");
                             default:
                                 return std::string("department_rows");
                             }
                         });

TEST_F(InitEnableInventory, AnUpgradedSetWhoseAccountDisagreesIsNotEnabled) {
    setPref("FUpgrade", 1);
    // The items still add up to 75 while the account now says 70. The counterpart is lowered to
    // -70 as well, so the trial balance holds and the refusal comes from the comparison with the
    // items.
    typed("1496", "RMB", {{kDebit, 10}, {kBal, 70}});
    typed("2196", "RMB", {{kCredit, 10}, {kBal, -70}});
    EXPECT_FALSE(EnableAccountSet(*db, rep));
    EXPECT_EQ(rep.message, u("科目1496的存货项目初始数据与科目初始数据不吻合！"));
    EXPECT_FALSE(closed());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ICBal"), 0);
}

}  // namespace
}  // namespace qb::opening
