// The files for the group's enterprise product: the chart as industry
// accounts and the contact statement with one organisation.
#include "tests/exchange/group_fixture.h"

#include "basedata/account_maintenance.h"
#include "basedata/currency_maintenance.h"
#include "exchange/group/dlgExpTq.h"
#include "exchange/group/tq_exports.h"
#include "platform/profile/settings_store.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QThread>
#include <functional>
#include <signal.h>
#include <gtest/gtest.h>

namespace qb::exchange::group {
namespace {

using xml_table::ValueRecord;
using xml_table::ValueTable;
using xml_table::XmlTableDocument;

// Checks the exports by their results: each export test fills an account set through the fixture,
// writes an XML file, loads it again with read and looks at its tables, using find to pick a
// record by one field. The dialog test instead drives the windows by their fields and ok() and
// compares the recorded prompts, which are cleared before each step so that the list shows that
// step alone. The last two tests concern the transfer program, with a small shell script standing
// in for it that notes its process id at each start.
class TqExports : public test::GroupFixture {
protected:
    XmlTableDocument read(const QString& file) {
        auto doc = XmlTableDocument::load(file);
        EXPECT_TRUE(doc) << doc.error().text.toStdString();
        return doc ? *doc : XmlTableDocument();
    }
    static ValueRecord find(const ValueTable& t, const QString& field, const QString& value) {
        for (const ValueRecord& r : t.records())
            if (r.item(field).toText() == value)
                return r;
        return {};
    }
};

TEST_F(TqExports, TheChartGoesOutAsIndustryAccountsWithLevelsAndParents) {
    // Adding 100201 and then 10020101 below it gives 1002 a chain of three levels, so the loop
    // further down meets a root, a middle account and a leaf.
    addAccount(QStringLiteral("100201"), QStringLiteral("工行"));
    addAccount(QStringLiteral("10020101"), QStringLiteral("工行一部"));
    // A set of the older class scheme keeps class 600 (no chart of this
    // program offers it any more).
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FGroup = 600 WHERE FAcctID = '6001'"));
    const QString file = path(QStringLiteral("hy.xml"));
    // Both texts carry blanks on purpose. The header must come back trimmed, while the account
    // records keep " 01 " in FTradeNumber, which is why the child table is asked for with the
    // blanks.
    ASSERT_TRUE(ExportIndustryAccounts(*db, file, QStringLiteral(" 01 "), QStringLiteral(" 工业 ")));
    const XmlTableDocument doc = read(file);
    const ValueRecord head = doc.table("T_REPPROFILE").item(0);
    EXPECT_EQ(head.item("FTradeNumber").toText(), QStringLiteral("01"));
    EXPECT_EQ(head.item("FtradeName").toText(), QStringLiteral("工业"));
    EXPECT_TRUE(head.item("FFwNumber").isNull());
    const ValueTable accounts = doc.childTable("HYAccount", QStringLiteral(" 01 "));  // the code as typed
    EXPECT_EQ(accounts.count(), count("SELECT count(*) FROM GLAcct"));

    struct Want {
        const char* code;
        const char* number;
        int level;
        const char* parent;
        int detail;
    };
    // Numbers are dotted by level but parents are not: 10020101 goes out as 1002.01.01, level 3,
    // with parent 100201. FDetail is -1 for an account without children and 0 for one that has
    // them.
    for (const Want& w : {Want{"1002", "1002", 1, "", 0}, Want{"1002.01", "1002.01", 2, "1002", 0},
                          Want{"1002.01.01", "1002.01.01", 3, "100201", -1}, Want{"1001", "1001", 1, "", -1}}) {
        const ValueRecord r = find(accounts, "FNumber", QString::fromLatin1(w.number));
        // find returns an empty record when nothing matches, so this stops the test before the
        // fields below are compared with defaults.
        ASSERT_TRUE(r.exists("FNumber")) << w.code;
        EXPECT_EQ(r.item("FLevel").toInt(), w.level) << w.code;
        EXPECT_EQ(r.item("FParentNumber").toText(), QString::fromLatin1(w.parent)) << w.code;
        EXPECT_EQ(r.item("FDetail").toInt(), w.detail) << w.code;
        // The root is the first four characters of the code: 1002.01.01 gives 1002, and 1001 is
        // its own root.
        EXPECT_EQ(r.item("FRootNumber").toText(), QStringLiteral("1002").left(4) == QString::fromLatin1(w.code).left(4)
                                                      ? QStringLiteral("1002")
                                                      : QStringLiteral("1001"));
    }
    const ValueRecord cash = find(accounts, "FNumber", "1001");
    EXPECT_EQ(cash.item("FDC").toText(), QStringLiteral("借"));
    EXPECT_EQ(cash.item("FTradeNumber").toText(), QStringLiteral(" 01 "));
    EXPECT_TRUE(cash.item("FNotAdd").isNull());
    // 6001 was set to class 600 above and must come out as 601, so the class is translated on the
    // way and not copied.
    EXPECT_EQ(find(accounts, "FNumber", "6001").item("FGroupID").toInt(), 601);
    EXPECT_EQ(find(accounts, "FNumber", "6401").item("FGroupID").toInt(), 502);
    EXPECT_EQ(find(accounts, "FNumber", "2001").item("FDC").toText(), QStringLiteral("贷"));
}

TEST_F(TqExports, TheContactStatementOfOneOrganisation) {
    ASSERT_TRUE(receive(test::SampleTemplate()));
    basedata::AccountRecord r = basedata::ProposeChildAccount(*db, QStringLiteral("1122"));
    r.code = QStringLiteral("112201");
    r.name = QStringLiteral("集团往来");
    r.trans = true;
    ASSERT_TRUE(basedata::AddAccount(*db, r));
    basedata::CurrencyRecord usd{QStringLiteral("USD"), QStringLiteral("美元"), 7, QStringLiteral("*")};
    ASSERT_TRUE(basedata::AddCurrency(*db, usd));
    // The match is by account alone; the item list is empty. Every entry on 112201 therefore
    // belongs to 0102.
    ASSERT_TRUE(SaveOrganisationMatches(*db, {QStringLiteral("0102"), QStringLiteral("华东公司")},
                                        {{0, QStringLiteral("112201"), true}}, {}));
    // Builds a dollar line on 112201. The foreign amount is positive for a debit and a credit
    // alike, so the side can only be told from the debit and credit amounts; at rate 7, 700 goes
    // with 100 dollars.
    auto dollars = [&](Money debit, Money credit, Money fcy) {
        auto e = entry("112201", debit, credit);
        e.FCyID = QStringLiteral("USD");
        e.FExchRate = 7;
        e.FFcyAmt = fcy;
        return e;
    };
    saveVoucher(QStringLiteral("记"), 1, QDate(2024, 1, 10),
                {dollars(Money::units(700), {}, Money::units(100)), entry("1001", {}, Money::units(700))});
    saveVoucher(QStringLiteral("记"), 2, QDate(2024, 1, 11),
                {dollars({}, Money::units(700), Money::units(100)), entry("1001", Money::units(700), {})});
    saveVoucher(QStringLiteral("记"), 3, QDate(2024, 1, 11),
                {dollars({}, Money::units(-70), Money::units(-10)), entry("1001", Money::units(-70), {})});
    // This entry is on the matched account too, so only its date, after the 11th, keeps it out of
    // the statement.
    saveVoucher(QStringLiteral("记"), 4, QDate(2024, 1, 20), {entry("112201", Money::units(5), {}),
                                                              entry("1001", {}, Money::units(5))});
    const QString file = path(QStringLiteral("st.xml"));
    // Vouchers 1 and 3 lie on the first and last day of the range, which shows that both ends are
    // included. The blanks around D-7 are expected to be trimmed.
    StatementRequest req{file, {QStringLiteral("0102"), QStringLiteral("华东公司")}, QDate(2024, 1, 10),
                         QDate(2024, 1, 11), QStringLiteral(" D-7 ")};
    ASSERT_EQ(ExportContactStatement(*db, req), StatementOutcome::Written);
    const XmlTableDocument doc = read(file);
    EXPECT_EQ(doc.table("T_REPPROFILE").item(0).item("FSerialNum").toText(), QStringLiteral("D-7"));
    EXPECT_EQ(doc.table("T_REPPROFILE").item(0).item("FCurrencyNumber").toText(), QStringLiteral("RMB"));
    // After the header comes one table per entry, numbered from 1. Exactly three means that
    // voucher 4 and the cash lines were left out.
    EXPECT_EQ(doc.tableNames(), (QList<QString>{"T_REPPROFILE", "T_CussentInfo1", "T_CussentInfo2", "T_CussentInfo3"}));
    const ValueRecord debit = doc.table("T_CussentInfo1").item(0);
    // The amount is in the entry's own currency: 100 dollars, not the 700 of the debit.
    EXPECT_EQ(debit.item("FAmount").toMoney(), Money::units(100));
    EXPECT_EQ(debit.item("FIsCome").toInt(), 1);
    EXPECT_EQ(debit.item("FcurrencyName").toText(), QStringLiteral("美元"));
    EXPECT_EQ(doc.table("T_CussentInfo2").item(0).item("FIsCome").toInt(), 0);
    EXPECT_EQ(doc.table("T_CussentInfo3").item(0).item("FIsCome").toInt(), 1);  // negative on the credit side

    // Another organisation has no statement: no file.
    QFile::remove(file);
    // The old file was removed first, so the check below shows that this call wrote nothing.
    req.organisation = {QStringLiteral("01"), QStringLiteral("集团总部")};
    EXPECT_EQ(ExportContactStatement(*db, req), StatementOutcome::NoRows);
    EXPECT_FALSE(QFile::exists(file));
}

// An organisation matched through a customer: the entries that name the
// customer on an account kept by customers and departments are in its
// statement, once each, as those that name it by their own class and item.
TEST_F(TqExports, TheStatementTakesTheEntriesOfAMatchedCustomerOnEveryAccount) {
    ASSERT_TRUE(receive(test::SampleTemplate()));
    basedata::AccountRecord r = basedata::ProposeChildAccount(*db, QStringLiteral("1122"));
    r.code = QStringLiteral("112201");
    r.name = QStringLiteral("客户往来");
    r.trans = true;
    r.classId = 1;
    ASSERT_TRUE(basedata::AddAccount(*db, r));
    r.code = QStringLiteral("112202");
    r.name = QStringLiteral("客户部门往来");
    // The record is reused from 112201, so its single class has to be reset to 0 before the
    // customer and department flags are set.
    r.classId = 0;
    r.multiClass = true;
    r.customer = true;
    r.department = true;
    ASSERT_TRUE(basedata::AddAccount(*db, r));
    addItem(1, QStringLiteral("C01"), QStringLiteral("华东客户"));
    addItem(2, QStringLiteral("D01"), QStringLiteral("销售部"));
    ASSERT_TRUE(SaveOrganisationMatches(*db, {QStringLiteral("0102"), QStringLiteral("华东公司")}, {},
                                        {{1, QStringLiteral("C01"), true}, {2, QStringLiteral("D01"), true}}));
    auto single = entry("112201", Money::units(10), {});
    single.FClsID = 1;
    single.FObjID = QStringLiteral("C01");
    // This line names both the matched customer and the matched department, so it qualifies twice
    // and could be listed twice.
    auto both = entry("112202", Money::units(20), {});
    both.FCustID = QStringLiteral("C01");
    both.FDeptID = QStringLiteral("D01");
    saveVoucher(QStringLiteral("记"), 1, QDate(2024, 1, 10), {single, entry("1001", {}, Money::units(10))});
    saveVoucher(QStringLiteral("记"), 2, QDate(2024, 1, 11), {both, entry("1001", {}, Money::units(20))});
    const QString file = path(QStringLiteral("cust.xml"));
    StatementRequest req{file, {QStringLiteral("0102"), QStringLiteral("华东公司")}, QDate(2024, 1, 1),
                         QDate(2024, 1, 31), QStringLiteral("D-8")};
    ASSERT_EQ(ExportContactStatement(*db, req), StatementOutcome::Written);
    const XmlTableDocument doc = read(file);
    // Two statement tables for two entries: a third would mean that the line of voucher 2 was
    // taken once for each match.
    EXPECT_EQ(doc.tableNames(), (QList<QString>{"T_REPPROFILE", "T_CussentInfo1", "T_CussentInfo2"}));
    EXPECT_EQ(doc.table("T_CussentInfo1").item(0).item("FAmount").toMoney(), Money::units(10));
    EXPECT_EQ(doc.table("T_CussentInfo2").item(0).item("FAmount").toMoney(), Money::units(20));
    EXPECT_EQ(doc.table("T_CussentInfo2").item(0).item("FVoucherNumber").toInt(), 2);
}

TEST_F(TqExports, TheDialogsRefuseWhatIsMissing) {
    // Called before the template is received, so the request ends with this one prompt.
    OpenContactStatementExport();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("无集团应用模板，不能上报往来对账单！")});
    ASSERT_TRUE(receive(test::SampleTemplate()));

    dlgExpTqAcct acct(*db);
    const struct {
        const char* code;
        const char* name;
        const char* want;
    } cases[] = {{" ", "工业", "请输入行业科目代码！"}, {"01", " ", "请输入行业科目名称！"}};
    // A single blank counts as missing, for the code as for the name.
    for (const auto& c : cases) {
        ui.clearRecords();
        acct.txtAcctID()->setText(QString::fromUtf8(c.code));
        acct.txtAcctName()->setText(QString::fromUtf8(c.name));
        acct.ok();
        EXPECT_EQ(ui.prompts(), QStringList{QString::fromUtf8(c.want)});
    }
    // The loop left the code at 01 and the name blank, so only the name has to be filled in.
    acct.txtAcctName()->setText(QStringLiteral("工业"));
    acct.Txtxml()->setText(path(QStringLiteral("a.xml")));
    ui.clearRecords();
    acct.ok();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("引出行业科目成功！")});
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("a.xml"))));

    dlgExpTqTrans trans(*db);
    ASSERT_EQ(trans.lstFW()->count(), 2);
    ui.clearRecords();
    // ok() checks the organisation, then the dates, then the serial number, and stops at the first
    // failure. Each correction below uncovers the next message.
    trans.ok();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("组织机构为空，不能引出往来对账单！")});
    trans.lstFW()->setCurrentIndex(1);
    trans.dateFrom()->setDate(QDate(2024, 2, 1));
    trans.dateTo()->setDate(QDate(2024, 1, 1));
    ui.clearRecords();
    trans.ok();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("对账单起始日期不能大于结束日期。")});
    // Equal dates are accepted: the refusal moves on to the serial number.
    trans.dateTo()->setDate(QDate(2024, 2, 1));
    ui.clearRecords();
    trans.ok();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("请输入对账单编号！")});
    trans.txtSerialNum()->setText(QStringLiteral("1"));
    trans.TxtXml()->setText(path(QStringLiteral("t.xml")));
    ui.clearRecords();
    trans.ok();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("该账套无组织机构:华东公司的往来对账单！")});
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("t.xml"))));
}

TEST_F(TqExports, WithoutTheTransferProgramNothingStarts) {
    EXPECT_TRUE(GetTransferTaskProgram().isEmpty());
    EXPECT_FALSE(StartTransferProgram());
}

// The copy started stays the only one while it runs; once it has ended the
// next request starts the program again.
TEST_F(TqExports, TheTransferProgramIsNotStartedAgainWhileItRuns) {
    const QString folder = path(QStringLiteral("transfer"));
    QDir().mkpath(folder);
    const QString started = QDir(folder).filePath(QStringLiteral("started"));
    const QString program = QDir(folder).filePath(QStringLiteral("send.sh"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // exec puts sleep in the place of the shell under the same process id, so the id noted is
        // the one to signal. The 60 seconds limit how long a copy can outlive a failed test.
        f.write("#!/bin/sh\necho $$ >> '" + QFile::encodeName(started) + "'\nexec sleep 60\n");
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The program is found from two values, Path for the folder and ExeName for the file in it.
    ASSERT_TRUE(WriteRegistryValue(QStringLiteral("SOFTWARE\\Corvane\\VXTRANTASK"), QStringLiteral("Path"), folder));
    ASSERT_TRUE(WriteRegistryValue(QStringLiteral("SOFTWARE\\Corvane\\VXTRANTASK"), QStringLiteral("ExeName"),
                                   QStringLiteral("send.sh")));
    // A file that does not exist yet gives an empty list, so this can be polled before the script
    // has written anything.
    auto pids = [&] {
        QFile f(started);
        QList<qint64> out;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.trimmed().isEmpty())
                    out << line.trimmed().toLongLong();
        return out;
    };
    // Polls every 10 ms up to 500 times, about five seconds, then gives the condition one last
    // try.
    auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i)
            QThread::msleep(10);
        return done();
    };
    ASSERT_TRUE(StartTransferProgram());
    // The start can return before the script has noted its id, so the count is waited for.
    ASSERT_TRUE(waitFor([&] { return pids().size() == 1; }));
    EXPECT_TRUE(StartTransferProgram());  // already running: no second copy
    EXPECT_TRUE(TransferProgramRunning());
    // Gives a wrongly started second copy time to note its id; without the pause the count could
    // still be 1 by luck.
    QThread::msleep(200);
    ASSERT_EQ(pids().size(), 1);

    ::kill(pid_t(pids()[0]), SIGTERM);
    // The signal returns before the process has ended, and a start made too early would find the
    // old copy still running.
    ASSERT_TRUE(waitFor([] { return !TransferProgramRunning(); }));
    ASSERT_TRUE(StartTransferProgram());
    ASSERT_TRUE(waitFor([&] { return pids().size() == 2; }));
    ::kill(pid_t(pids()[1]), SIGTERM);
    // Waiting for the second copy too leaves no script running after the test.
    EXPECT_TRUE(waitFor([] { return !TransferProgramRunning(); }));
}

}  // namespace
}  // namespace qb::exchange::group
