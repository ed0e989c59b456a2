// Opening data from another account set: the source's chart, items, class
// tables, balances of its current period with the year-to-date before it,
// open items before the first day of the open period, all or nothing.
#include "tests/exchange/exchange_fixture.h"
#include "tests/support/quiet_enabling.h"
#include "tests/support/second_workstation.h"

#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/create_account_set.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "assets/code_tables.h"
#include "assets/opening_card.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "opening/init_open_items.h"
#include "opening/init_rebuild.h"
#include "opening/init_rows.h"
#include "basedata/account_maintenance.h"
#include "contacts/openitems/init_trans_store.h"
#include "basedata/class_maintenance.h"
#include "exchange/description_import.h"
#include "exchange/init_data_import.h"
#include "exchange/source_set.h"
#include "opening/init_enable.h"
#include "period/period_close.h"
#include "period/posting_run.h"
#include "platform/sql/db.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::exchange {
namespace {

using test::QuietEnabling;

class InitDataImportTest : public test::ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        SetSourcePasswordAsker([](const QString&) { return std::optional<QString>(QString()); });
        // The source: customers on 1122 with open items, a user class whose
        // name needs quoting, an inventory account with quantities.
        addItem(1, "C01", QStringLiteral("客户一"));
        basedata::ClassRecord cls;
        cls.name = QStringLiteral("客户'级");
        cls.properties.push_back({QStringLiteral("地址"), basedata::PropertyKind::Text, 30});
        auto added = basedata::AddClass(*db, cls);
        ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
        userClass = *added;
        addItem(userClass, "K1", QStringLiteral("甲"));
        modify("1122", [](basedata::AccountRecord& r) {
            r.classId = 1;
            r.trans = true;
        });
        modify("1405", [](basedata::AccountRecord& r) {
            r.inventory = true;
            r.qtyAux = true;
            r.qtyUnit = QStringLiteral("件");
        });
        addAccount("100201", QStringLiteral("工行"));
        beforeEnabling();
        QuietEnabling reporter;
        ASSERT_TRUE(opening::EnableAccountSet(*db, reporter)) << reporter.message.toStdString();
        ui.clearRecords();

        saveVoucher(QStringLiteral("记"), 1, QDate(2024, 1, 10),
                    {customer(entry("1122", Money::units(100), {}, QStringLiteral("销售")), "T1"),
                     entry("6001", {}, Money::units(100))});
        saveVoucher(QStringLiteral("记"), 2, QDate(2024, 1, 20),
                    {entry("100201", Money::units(40), {}, QStringLiteral("收款")),
                     customer(entry("1122", {}, Money::units(40), QString()), "T1")});
        auto stock = entry("1405", Money::units(50), {});
        stock.FQty = 10.0;
        stock.FPrice = Money::units(5);
        saveVoucher(QStringLiteral("记"), 3, QDate(2024, 1, 25), {stock, entry("1001", {}, Money::units(50))});
        period::PostingRequest request;
        request.gapRule = period::GapRule::Allow;
        const auto posted = period::RunPosting(*db, request);
        ASSERT_EQ(posted.outcome, period::PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
        ui.clearRecords();
        ui.answer(common::MsgResult::Yes);
        ASSERT_EQ(period::ClosePeriod(*db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
        // Dated in the open period of the target: not an opening open item.
        saveVoucher(QStringLiteral("记"), 1, QDate(2024, 2, 3),
                    {customer(entry("1122", Money::units(7), {}), "T2"), entry("6001", {}, Money::units(7))});
        ui.clearRecords();
        SetSourceSetChooser([this](const QString&) { return source; });
    }
    void TearDown() override {
        SetSourcePasswordAsker({});
        SetSourceSetChooser({});
        SetInitImportPhaseHook({});
        ExchangeFixture::TearDown();
    }

    virtual void beforeEnabling() {}
    template <typename F>
    void modify(const QString& code, F change) {
        auto stored = basedata::ReadAccount(*db, code);
        ASSERT_TRUE(stored && *stored) << code.toStdString();
        basedata::AccountRecord r = **stored;
        change(r);
        auto m = basedata::ModifyAccount(*db, code, r);
        ASSERT_TRUE(m.ok()) << m.error().text.toStdString();
    }
    static voucher::VoucherEntry customer(voucher::VoucherEntry e, const char* business) {
        e.FClsID = 1;
        e.FObjID = QStringLiteral("C01");
        e.FCustID = QStringLiteral("C01");
        e.FTransID = QString::fromUtf8(business);
        return e;
    }
    // Every row of every table but the operation log, as text.
    QString dump() {
        QString out;
        for (const QString& t : db->tables()) {
            if (t == QLatin1String("GLLog"))
                continue;
            auto q = db->prepare(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(Db::quoteName(t)));
            if (!q)
                q = db->prepare(QStringLiteral("SELECT * FROM %1").arg(Db::quoteName(t)));
            EXPECT_TRUE(q.ok()) << t.toStdString();
            out += t + u'\n';
            (void)q->forEach([&] {
                for (int i = 0; i < q->columnCount(); ++i)
                    out += q->value(i).toText() + u'|';
                out += u'\n';
            });
        }
        return out;
    }
    double amount(const QString& column, const QString& acct, int cls, const QString& obj, const QString& cy) {
        auto v = db->scalar(QStringLiteral("SELECT %1 FROM GLInitBal WHERE FAcctID = ? AND FClsID = ? AND FObjID = ? "
                                           "AND FCyID = ?")
                                .arg(column),
                            {acct, cls, obj, cy});
        EXPECT_TRUE(v.ok());
        if (!v || v->isEmpty())
            return -999999;
        return v->isNull() ? 0 : v->toDouble();
    }
    void answerAll() { ui.answer({common::MsgResult::Yes, common::MsgResult::Yes}); }
    // With the target open: sets columns of the source's rows `where` picks
    // (values as SQL), expects the import refused naming `named` and the
    // target unchanged, then puts the source's rows back.  No road of this
    // program writes such values: the test writes them into the source set
    // it made.  `questions`: the questions the import asks first (two when
    // the periods of the sets differ).
    void expectRefused(const QString& table, const QString& where,
                       const std::vector<std::pair<QString, QString>>& values, const QString& named, int questions = 2) {
        SCOPED_TRACE(named.toStdString());
        const QString before = dump();
        QStringList kept, set, back;
        for (const auto& [column, value] : values) {
            kept << column;
            set << column + QStringLiteral(" = ") + value;
            back << QStringLiteral("%1 = (SELECT %1 FROM Kept WHERE r = %2.rowid)").arg(column, table);
        }
        execOn(source, QStringLiteral("CREATE TABLE Kept AS SELECT rowid AS r, %1 FROM %2 WHERE %3")
                           .arg(kept.join(", "), table, where));
        execOn(source, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, set.join(", "), where));
        ui.clearRecords();
        for (int i = 0; i < questions; ++i)
            ui.answer(common::MsgResult::Yes);
        EXPECT_FALSE(ImportInitData(*db, source));
        EXPECT_EQ(ui.pendingAnswers(), 0);
        const QString said = QString(ui.lastBox().prompt).remove(QStringLiteral("\r\n"));
        EXPECT_TRUE(said.startsWith(QStringLiteral("源账套中下列数值不是本系统能够保存的金额，不能引入初始数据：")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(named)) << said.toStdString();
        EXPECT_EQ(dump(), before);
        execOn(source, QStringLiteral("UPDATE %1 SET %2 WHERE rowid IN (SELECT r FROM Kept)").arg(table, back.join(", ")));
        execOn(source, QStringLiteral("DROP TABLE Kept"));
    }

    int userClass = 0;
};

TEST_F(InitDataImportTest, TakesChartItemsBalancesAndOpenItemsOfTheSourcesCurrentPeriod) {
    const QString second = createStartingIn("second.AIS", 2);
    openSet(second);
    addAccount("660201", QStringLiteral("只在目标账套"));
    ui.answer(common::MsgResult::Yes);  // the warning; the periods agree
    ASSERT_TRUE(StartInitDataImport()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("引入初始数据成功。"));
    EXPECT_TRUE(ui.prompts().first().startsWith(QStringLiteral("警告：如果从外部账套引入初始数据")));

    // The chart and items are the source's.
    EXPECT_EQ(count("SELECT count(*) FROM GLAcct WHERE FAcctID = '660201'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLAcct WHERE FAcctID = '100201'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLAcct WHERE FAcctID = '1122' AND FTrans <> 0"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLObj WHERE FClsID = 1 AND FObjID = 'C01'"), 1);
    // The class whose name needs quoting keeps its property table.
    const QString table = db->scalar("SELECT FObjTableName FROM GLCls WHERE FClsID = ?", {userClass})->toText();
    ASSERT_TRUE(db->tableExists(table)) << table.toStdString();
    EXPECT_TRUE(db->columnExists(table, QStringLiteral("地址")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE FObjID = 'K1'").arg(Db::quoteName(table))), 1);

    // Balances at the start of period 2, the year's movements before it.
    EXPECT_DOUBLE_EQ(amount("FBal", "1122", 1, "C01", "RMB"), 60);
    EXPECT_DOUBLE_EQ(amount("FDebit", "1122", 1, "C01", "RMB"), 100);
    EXPECT_DOUBLE_EQ(amount("FCredit", "1122", 1, "C01", "RMB"), 40);
    EXPECT_DOUBLE_EQ(amount("FBalFor", "1122", 1, "C01", "RMB"), 60);
    EXPECT_DOUBLE_EQ(amount("FBal", "100201", 0, "*", "RMB"), 40);
    EXPECT_DOUBLE_EQ(amount("FDebit", "100201", 0, "*", "RMB"), 40);
    // An inventory account: no amount taken, its quantity is.
    EXPECT_EQ(count("SELECT count(*) FROM GLInitBal WHERE FAcctID = '1405' AND FQty = 0 AND FBal <> 0"), 0);
    EXPECT_DOUBLE_EQ(amount("FBalFor", "1405", 0, "*", "*"), 10);
    EXPECT_EQ(count("SELECT count(*) FROM GLInitBal WHERE FAcctID = '1405' AND FCyID = '*' AND FQty <> 0"), 1);

    // Open items dated before 2024-02-01, running balance per business,
    // a blank summary from the voucher's first one.
    auto q = db->prepare("SELECT FTransID, FDate, FDebit, FCredit, FBal, FExp FROM GLTrans ORDER BY FDate");
    ASSERT_TRUE(q.ok());
    QStringList rows;
    (void)q->forEach([&] {
        rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                    .arg(q->getText(0), q->getDate(1).toString(Qt::ISODate), q->getMoney(2).toString(),
                         q->getMoney(3).toString(), q->getMoney(4).toString(), q->getText(5));
    });
    EXPECT_EQ(rows, (QStringList{QStringLiteral("T1 2024-01-10 100.00 0.00 100.00 销售"),
                                 QStringLiteral("T1 2024-01-20 0.00 40.00 60.00 收款")}));
    EXPECT_EQ(count("SELECT FInitChanged FROM GLPref"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLLog WHERE FFunctionID = 'K001' AND FStatement = 3"), 1);

    // The opening data window's rebuild then agrees with what came in.
    ASSERT_TRUE(opening::RebuildInitBalances(*db));
    ASSERT_TRUE(opening::PostOpenItemsToInitBalances(*db));
    EXPECT_DOUBLE_EQ(amount("FBal", "1122", 1, "C01", "RMB"), 60);
    EXPECT_DOUBLE_EQ(amount("FBal", "1122", 0, "*", "RMB"), 60);
    EXPECT_DOUBLE_EQ(amount("FBal", "1002", 0, "*", "RMB"), 40);
}

TEST_F(InitDataImportTest, InPeriodOneEveryYearToDateIsZeroAfterTheQuestionOfThePeriods) {
    openSet(target);
    answerAll();  // the periods differ; the warning
    ASSERT_TRUE(ImportInitData(*db, source)) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.prompts().first().remove(QStringLiteral("\r\n")).startsWith(
        QStringLiteral("警告：源账套会计期间2024年2期与当前账套会计期间2024年1期不匹配")))
        << ui.prompts().first().toStdString();
    EXPECT_DOUBLE_EQ(amount("FBal", "1122", 1, "C01", "RMB"), 60);
    EXPECT_EQ(count("SELECT count(*) FROM GLInitBal WHERE FDebit <> 0 OR FCredit <> 0 OR FDebitFor <> 0 "
                    "OR FCreditFor <> 0 OR FYTD <> 0 OR FFcyYTD <> 0"),
              0);
    EXPECT_EQ(count("SELECT count(*) FROM FAInitBal WHERE FDebitOrg <> 0 OR FCreditOrg <> 0 OR FDebitDepr <> 0 "
                    "OR FCreditDepr <> 0 OR coalesce(FYtdDepr, 0) <> 0"),
              0);
    // Cut off at the first day of period 1: no open item comes.
    EXPECT_EQ(count("SELECT count(*) FROM GLTrans"), 0);
}

TEST_F(InitDataImportTest, RefusalsAndAFailureLeaveTheSetAsItWas) {
    openSet(target);
    const QString before = dump();

    // No at the question of the periods, then at the warning.
    ui.answer(common::MsgResult::No);
    EXPECT_FALSE(ImportInitData(*db, source));
    ui.answer({common::MsgResult::Yes, common::MsgResult::No});
    EXPECT_FALSE(ImportInitData(*db, source));
    EXPECT_EQ(dump(), before);

    // A failure while the open items are written: nothing stays.
    ui.clearRecords();
    SetInitImportPhaseHook([](const char* phase, Db& target) {
        if (QLatin1String(phase) == QLatin1String("open items"))
            target.injectFailure(SQLITE_FULL, 1);
    });
    answerAll();
    EXPECT_FALSE(ImportInitData(*db, source));
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("引入初始数据不成功。"));
    EXPECT_EQ(dump(), before);
    SetInitImportPhaseHook({});

    // A source where the user's role holds the administrator bit among
    // others (no road of this program writes one; older programs' sets
    // carry it): refused after the question of the periods.
    execOn(source, "UPDATE SysUsers SET FRole = 3 WHERE FUser = 'Manager'");
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    EXPECT_FALSE(ImportInitData(*db, source));
    EXPECT_EQ(ui.prompts().mid(1), QStringList{QStringLiteral("当前的用户账号不是指定账套的管理员。")});
    EXPECT_EQ(dump(), before);
    execOn(source, "UPDATE SysUsers SET FRole = 1 WHERE FUser = 'Manager'");

    // A source not yet enabled.
    const QString fresh = createStartingIn("fresh.AIS", 1);
    ui.clearRecords();
    EXPECT_FALSE(ImportInitData(*db, fresh));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("源账套尚未关闭初始化，不能从其中引入初始数据。")});
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(count("SELECT count(*) FROM GLLog WHERE FFunctionID = 'K001' AND FStatement = 2"), 5);

    // The open set itself once enabled.
    openSet(source);
    ui.clearRecords();
    EXPECT_FALSE(ImportInitData(*db, target));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("当前账套已经启用，不能再引入初始数据。")});
}

// A source balance that reads as no amount (a REAL far beyond any amount, a
// text) refuses the import, naming the account, the period and the column,
// and nothing is written.  No road of this program writes such a value: the
// test writes it into the source set it made.
TEST_F(InitDataImportTest, ASourceBalanceThatIsNoAmountRefusesTheImportAndNamesIt) {
    struct Case {
        const char* table;
        const char* column;
        const char* acct;
        const char* value;  // SQL
        const char* named;
    } cases[] = {{"GLBal", "FBegBal", "100201", "1e300", "科目“100201”币别RMB第2期的GLBal.FBegBal“1e+300”"},
                 {"GLBal", "FBegBal", "100201", "'abc'", "科目“100201”币别RMB第2期的GLBal.FBegBal“abc”"},
                 {"GLQtyBal", "FBegQty", "1405", "'abc'", "科目“1405”第2期的GLQtyBal.FBegQty“abc”"}};
    openSet(target);
    const QString before = dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column + " = " + c.value);
        const QString column = QString::fromLatin1(c.column), table = QString::fromLatin1(c.table);
        const QString where = QStringLiteral(" WHERE FAcctID = '%1' AND FPeriod = 2").arg(QString::fromLatin1(c.acct));
        execOn(source, QStringLiteral("CREATE TABLE Kept AS SELECT rowid AS r, %1 AS v FROM %2").arg(column, table) + where);
        execOn(source, QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, column, QString::fromLatin1(c.value)) + where);
        ui.clearRecords();
        answerAll();
        EXPECT_FALSE(ImportInitData(*db, source));
        const QString said = QString(ui.lastBox().prompt).remove(QStringLiteral("\r\n"));
        EXPECT_TRUE(said.startsWith(QStringLiteral("源账套中下列数值不是本系统能够保存的金额，不能引入初始数据：")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.named))) << said.toStdString();
        EXPECT_EQ(dump(), before);
        execOn(source, QStringLiteral("UPDATE %1 SET %2 = (SELECT v FROM Kept WHERE r = %1.rowid)").arg(table, column) +
                           where);
        execOn(source, QStringLiteral("DROP TABLE Kept"));
    }
    EXPECT_EQ(count("SELECT count(*) FROM GLLog WHERE FFunctionID = 'K001' AND FStatement = 2"), 3);
    // The source as it was comes in.
    ui.clearRecords();
    answerAll();
    ASSERT_TRUE(ImportInitData(*db, source)) << ui.prompts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(amount("FBal", "100201", 0, "*", "RMB"), 40);
}

// A text written into a money column is no text the set keeps: the
// column's numeric affinity stores ' 40 ' as the whole number 40, which in
// a money column is 0.0040, however it was written.  A text that stays
// text is read as the amount it spells, or refused.
TEST_F(InitDataImportTest, ATextInAMoneyColumnOfTheSourceIsReadAsWhatTheColumnHolds) {
    struct Case {
        const char* value;  // SQL
        const char* stored; // typeof() in the source
        double imported;    // GLInitBal.FBal; -1: refused
    } cases[] = {{"' 40 '", "integer", 0.004}, {"' 40.50 '", "real", 40.5}, {"'1,040.5'", "text", 1040.5},
                 {"'40 元'", "text", -1}};
    openSet(target);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QString where = QStringLiteral(" WHERE FAcctID = '100201' AND FPeriod = 2 AND FCyID = 'RMB'");
        execOn(source, QStringLiteral("CREATE TABLE Kept AS SELECT rowid AS r, FBegBal AS v FROM GLBal") + where);
        execOn(source, QStringLiteral("UPDATE GLBal SET FBegBal = %1").arg(QString::fromUtf8(c.value)) + where);
        {
            auto src = open(source);
            ASSERT_TRUE(src);
            EXPECT_EQ(src->scalar(QStringLiteral("SELECT typeof(FBegBal) FROM GLBal") + where)->toText(),
                      QString::fromLatin1(c.stored));
        }
        ui.clearRecords();
        answerAll();
        EXPECT_EQ(ImportInitData(*db, source), c.imported >= 0) << ui.prompts().join("|").toStdString();
        if (c.imported >= 0)
            EXPECT_DOUBLE_EQ(amount("FBal", "100201", 0, "*", "RMB"), c.imported);
        else
            EXPECT_TRUE(QString(ui.lastBox().prompt).remove(QStringLiteral("\r\n")).contains(
                QStringLiteral("科目“100201”币别RMB第2期的GLBal.FBegBal“40 元”")))
                << ui.lastBox().prompt.toStdString();
        execOn(source, QStringLiteral("UPDATE GLBal SET FBegBal = (SELECT v FROM Kept WHERE r = GLBal.rowid)") + where);
        execOn(source, QStringLiteral("DROP TABLE Kept"));
    }
}

// A figure the import works out from two source values that are each an
// amount (the year to date before the period: the year's debits less the
// period's) may still be none the set keeps: refused the same way.
TEST_F(InitDataImportTest, AWorkedOutFigureBeyondWhatTheSetKeepsRefusesTheImport) {
    openSet(createStartingIn("second.AIS", 2));
    expectRefused("GLBal", "FAcctID = '100201' AND FPeriod = 2 AND FCyID = 'RMB'",
                  {{"FYtdDebit", "9999999999999.99"}, {"FDebit", "-9999999999999.99"}},
                  QStringLiteral("科目“100201”币别RMB第2期的GLBal.FYtdDebit-GLBal.FDebit“19999999999999.98”"), 1);
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(ImportInitData(*db, source)) << ui.prompts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(amount("FDebit", "100201", 0, "*", "RMB"), 40);
}

// A source with an opening open item besides those of its vouchers.
class InitDataImportOpenItems : public InitDataImportTest {
protected:
    void beforeEnabling() override {
        contacts::InitTransRecord opening;
        opening.acct = "1122";
        opening.cls = 1;
        opening.cust = "C01";
        opening.obj = contacts::InitTransItemCode(opening.cls, opening.cust, opening.dept, opening.empl, opening.obj);
        opening.cy = "RMB";
        opening.transId = "B0";
        opening.date = QDate(2023, 12, 20);
        opening.serial = 1;
        opening.exp = QStringLiteral("期初");
        opening.debit = opening.bal = opening.baseCyBal = Money::units(25);
        ASSERT_EQ(contacts::SaveInitTrans(*db, opening, nullptr), contacts::InitTransSaveOutcome::Saved);
        ASSERT_TRUE(opening::PostOpenItemsToInitBalances(*db));
        opening::InitRow capital;
        capital.v[opening::kBal] = capital.v[opening::kBalFor] = Money::units(-25);
        ASSERT_TRUE(opening::StoreInitRow(*db, "GLInitBal", {"4001", 0, "*", "RMB"}, capital).ok());
        ASSERT_TRUE(opening::RebuildInitBalances(*db));
    }
};

// The open items come through the same reader as the balances: a value
// that is no amount the set keeps refuses the import, naming where it
// stands, rather than becoming an open item of 0.
TEST_F(InitDataImportOpenItems, AnOpenItemThatIsNoAmountRefusesTheImportAndNamesIt) {
    openSet(createStartingIn("second.AIS", 2));
    const QString entry = QStringLiteral("FAcctID = '1122' AND FPeriod = 1 AND FNum = 1 AND FEntryID = 0");
    expectRefused("GLVch", entry, {{"FDebit", "1e300"}},
                  QStringLiteral("第1期凭证“记字1号”第1条分录的GLVch.FDebit“1e+300”"), 1);
    expectRefused("GLVch", entry, {{"FDebit", "'abc'"}}, QStringLiteral("第1期凭证“记字1号”第1条分录的GLVch.FDebit“abc”"),
                  1);
    expectRefused("GLTrans", "FTransID = 'B0'", {{"FDebit", "'abc'"}},
                  QStringLiteral("科目“1122”往来业务“B0”的初始往来的GLTrans.FDebit“abc”"), 1);
    // The source as it was comes in, the opening open item with it.
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(ImportInitData(*db, source)) << ui.prompts().join("|").toStdString();
    auto q = db->prepare("SELECT FTransID, FDebit, FCredit, FBal FROM GLTrans ORDER BY FTransID, FDate");
    ASSERT_TRUE(q.ok());
    QStringList rows;
    (void)q->forEach([&] {
        rows << q->getText(0) + u' ' + q->getMoney(1).toString() + u' ' + q->getMoney(2).toString() + u' ' +
                    q->getMoney(3).toString();
    });
    EXPECT_EQ(rows, (QStringList{"B0 25.00 0.00 25.00", "T1 100.00 0.00 100.00", "T1 0.00 40.00 60.00"}));
}

// A source whose code structure is broken (a second level no longer than
// the first; no road of this program writes one) is no account set to take
// data from.  The version check already finds the field invalid, so the
// refusal is its message, before anything is read; the set stays as it was.
TEST_F(InitDataImportTest, ABrokenCodeStructureOfTheSourceTakesNothing) {
    execOn(source, "UPDATE GLPref SET FAcLen2 = FAcLen1");
    openSet(target);
    const QString before = dump();
    ui.clearRecords();
    answerAll();
    EXPECT_FALSE(ImportInitData(*db, source));
    const QStringList said = QStringList(ui.prompts()).replaceInStrings("\r\n", "");
    ASSERT_FALSE(said.isEmpty());
    EXPECT_EQ(said, QStringList{QStringLiteral("'") + source + QStringLiteral("'不是一个") + admin::ProductTitle() +
                                QStringLiteral("账套文件或者是一个错误的账套文件。")});
    EXPECT_EQ(dump(), before);
}

constexpr char kEnableSetVariable[] = "QB_INIT_IMPORT_WS2_SET";

// The other workstation: this program run again on the same file.  It logs
// on, enables the set and prints "WS2 enabled" or "WS2 refused".
class OtherInitWorkstation : public test::AdminFixture {};

TEST_F(OtherInitWorkstation, EnablesTheSet) {
    const QString file = qEnvironmentVariable(kEnableSetVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by the second-workstation test only";
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    QuietEnabling reporter;
    const bool enabled = opening::EnableAccountSet(*db::CurrentDb(), reporter);
    std::printf("WS2 %s\n", enabled ? "enabled" : "refused");
    std::fflush(stdout);
}

// Another workstation enables the set while the import's question is open:
// the import, asked to go on, writes nothing and says why.
TEST_F(InitDataImportTest, ASetEnabledElsewhereWhileTheQuestionIsOpenTakesNothing) {
    openSet(target);
    const std::int64_t accountsBefore = count("SELECT count(*) FROM GLAcct");
    QString otherSaid;
    ui.whileBoxOpen([&](const QString&) {
        if (!otherSaid.isEmpty())
            return;
        otherSaid = test::RunSecondWorkstation("OtherInitWorkstation.EnablesTheSet", kEnableSetVariable, target);
    });
    answerAll();
    EXPECT_FALSE(ImportInitData(*db, source));
    ui.whileBoxOpen({});
    EXPECT_EQ(otherSaid, "enabled");
    EXPECT_EQ(QString(ui.lastBox().prompt).remove(QStringLiteral("\r\n")),
              QString::fromUtf8(opening::kSetEnabledMeanwhileText));
    EXPECT_EQ(count("SELECT count(*) FROM GLAcct"), accountsBefore);
    EXPECT_EQ(count("SELECT count(*) FROM GLAcct WHERE FAcctID = '100201'"), 0);
}

// A source with one asset entered as opening data.
class InitDataImportAssets : public InitDataImportTest {
protected:
    void beforeEnabling() override {
        addItem(2, "01", QStringLiteral("办公室"));
        ASSERT_TRUE(db::SetPref(22, QStringLiteral("1601")));
        ASSERT_TRUE(db::SetPref(23, QStringLiteral("1602")));
        auto alter = assets::SaveChangeMethod(*db, 0, 0, QStringLiteral("购入"), QString(), QStringLiteral("记"),
                                              QStringLiteral("购入固定资产"));
        ASSERT_TRUE(alter.ok() && alter->saved) << (alter ? alter->message.toStdString() : "");
        const assets::CardContext ctx = assets::ReadCardContext(*db, true);
        assets::OpeningCard c;
        c.id = QStringLiteral("A01");
        c.name = QStringLiteral("车床");
        c.assetAcct = QStringLiteral("1601");
        c.deprAcct = QStringLiteral("1602");
        c.group = 1;
        c.method = 1;
        c.alter = alter->id;
        c.entryDate = QDate(2023, 6, 10);
        c.life = 60;
        c.periods = 6;
        c.orgValService = Money::units(12000);
        c.orgVal = Money::units(12000);
        c.accumDepr = Money::units(1200);
        c.dept = QStringLiteral("01");
        c.expense = {QStringLiteral("6602"), 0, QString(), 100};
        auto saved = assets::SaveOpeningCard(*db, c, ctx);
        ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
        // The opening balances the card stands for, typed as the opening
        // data window stores them.
        opening::InitRow fixed, depr;
        fixed.v[opening::kBal] = fixed.v[opening::kBalFor] = Money::units(12000);
        depr.v[opening::kBal] = depr.v[opening::kBalFor] = Money::units(-1200);
        ASSERT_TRUE(opening::StoreInitRow(*db, "GLInitBal", {"1601", 0, "*", "RMB"}, fixed).ok());
        ASSERT_TRUE(opening::StoreInitRow(*db, "GLInitBal", {"1602", 0, "*", "RMB"}, depr).ok());
        opening::InitRow cash;
        cash.v[opening::kBal] = cash.v[opening::kBalFor] = Money::units(-10800);
        ASSERT_TRUE(opening::StoreInitRow(*db, "GLInitBal", {"4001", 0, "*", "RMB"}, cash).ok());
        ASSERT_TRUE(opening::RebuildInitBalances(*db));
    }
};

// The asset rows of the source's period are copied, their amounts read as
// the balances are: one that is no amount refuses the import.
TEST_F(InitDataImportAssets, AnAssetRowThatIsNoAmountRefusesTheImport) {
    const QString second = createStartingIn("second.AIS", 2);
    openSet(second);
    expectRefused("FABal", "FAssetID = 'A01' AND FPeriod = 2", {{"FOrgVal", "1e300"}},
                  QStringLiteral("固定资产“A01”第2期的FABal.FOrgVal“1e+300”"), 1);
    expectRefused("FABalDept", "FAssetID = 'A01' AND FPeriod = 2", {{"FDepr", "'abc'"}},
                  QStringLiteral("固定资产“A01”第2期的FABalDept.FDepr“abc”"), 1);
    expectRefused("FACard", "FAssetID = 'A01'", {{"FOrgVal", "'abc'"}},
                  QStringLiteral("固定资产“A01”卡片的FACard.FOrgVal“abc”"), 1);
    // The impairment amounts are kept in columns of the type DOUBLE: they
    // are amounts all the same.
    struct Case {
        const char* table;
        const char* column;
        const char* value;
        const char* named;
    } impairment[] = {
        {"FABal", "FAccumDevalue", "'abc'", "固定资产“A01”第2期的FABal.FAccumDevalue“abc”"},
        {"FABal", "FPreDevalue", "1e300", "固定资产“A01”第2期的FABal.FPreDevalue“1e+300”"},
        {"FABal", "FYtdDevalue2", "'abc'", "固定资产“A01”第2期的FABal.FYtdDevalue2“abc”"},
        {"FABalDept", "FDevalue", "'abc'", "固定资产“A01”第2期的FABalDept.FDevalue“abc”"},
        {"FACard", "FDevalueService", "'abc'", "固定资产“A01”卡片的FACard.FDevalueService“abc”"},
    };
    for (const Case& c : impairment) {
        const QString where = QString::fromLatin1(c.table) == QLatin1String("FACard")
                                  ? QStringLiteral("FAssetID = 'A01'")
                                  : QStringLiteral("FAssetID = 'A01' AND FPeriod = 2");
        expectRefused(c.table, where, {{c.column, c.value}}, QString::fromUtf8(c.named), 1);
    }
    // A target that starts in period 1 works out no year to date from them,
    // and still takes none that is no amount.
    openSet(target);
    expectRefused("FABal", "FAssetID = 'A01' AND FPeriod = 2", {{"FYtdDevalue", "'abc'"}},
                  QStringLiteral("固定资产“A01”第2期的FABal.FYtdDevalue“abc”"), 2);
    openSet(second);
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(ImportInitData(*db, source)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM FABal WHERE FAssetID = 'A01' AND FPeriod = 2"), 1);
}

TEST_F(InitDataImportAssets, AnAssetComesWithItsNewestRowOfThePeriod) {
    const QString second = createStartingIn("second.AIS", 2);
    openSet(second);
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(StartInitDataImport()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM FACard WHERE FAssetID = 'A01'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM FABal WHERE FAssetID = 'A01' AND FPeriod = 2"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM FABalDept WHERE FAssetID = 'A01' AND FPeriod = 2"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM FAInitBal WHERE FAssetID = 'A01'"), 1);
    auto rows = [&] {
        auto q = db->prepare("SELECT FPeriod, FOrgVal, FAccumDepr FROM FABal WHERE FAssetID = 'A01'");
        EXPECT_TRUE(q.ok());
        QStringList out;
        (void)q->forEach([&] {
            out << q->value(0).toText() + u' ' + q->getMoney(1).toString() + u' ' + q->getMoney(2).toString();
        });
        return out;
    };
    // The source's row of its current period: the figures as they stand.
    EXPECT_EQ(rows(), QStringList{QStringLiteral("2 12000.00 1200.00")});
    // A second import replaces the asset's rows instead of colliding with
    // them.
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(ImportInitData(*db, source)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("2 12000.00 1200.00")});
    EXPECT_EQ(count("SELECT count(*) FROM FAInitBal"), 1);
}

}  // namespace
}  // namespace qb::exchange
