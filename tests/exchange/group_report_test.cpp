// The group report of a period: refused while detail accounts are not
// matched; vouchers and entries in the group's terms; balances of the
// current year; scratch tables private to the connection.
#include "tests/exchange/group_fixture.h"
#include "tests/admin/test_set.h"
#include "tests/support/midyear_set.h"

#include "admin/key_lock.h"
#include "basedata/account_maintenance.h"
#include "basedata/currency_maintenance.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "exchange/group/group_matching.h"
#include "exchange/group/group_report.h"
#include "exchange/group/group_scratch.h"
#include "period/posting_run.h"
#include "platform/sql/db.h"
#include "voucher/store/module_voucher.h"
#include "voucher/store/voucher_store.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qb::exchange::group {
namespace {

using xml_table::ValueRecord;
using xml_table::ValueTable;
using xml_table::XmlTableDocument;

// Exports the report to a file and reads it back, so that tests compare what the group would
// receive. The usual order is to add accounts, receive the template, save vouchers, post where
// balances matter, then report and read.
class GroupReport : public test::GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        addAccount(QStringLiteral("112201"), QStringLiteral("客户往来"), 1);
        addItem(1, QStringLiteral("C01"), QStringLiteral("客户甲"));
        addItem(1, QStringLiteral("C02"), QStringLiteral("客户乙"));
        file = path(QStringLiteral("report.xml"));
    }
    // A template whose industry chart is the set's first-level chart, every
    // account a detail one: the receipt matches the whole chart by rule.
    void receiveWholeChart() {
        XmlTableDocument doc = test::SampleTemplate();
        ValueTable accounts;
        // Four-digit codes are the first level of the chart. Each becomes a group account numbered
        // with a T in front, while F2000AcctNumber carries the set's own code: 1001 becomes T1001.
        // The prefix shows in the report whether a number is the group's or the set's.
        auto q = db->prepare("SELECT FAcctID, FAcctName, FGroup, FDC FROM GLAcct WHERE length(FAcctID) = 4");
        ASSERT_TRUE(q);
        ASSERT_TRUE(q->forEach([&] {
            accounts.add(test::Rec({{"FNumber", QString("T" + q->getText(0))}, {"F2000AcctNumber", q->getText(0)},
                                    {"FName", q->getText(1)}, {"FGroupID", q->getInt(2)},
                                    {"FDC", q->getText(3).trimmed() == "C" ? "贷" : "借"}, {"FDetail", "是"}}));
        }));
        // Stored under the same table and industry as the sample's accounts, because the receipt
        // is made for an organisation of industry 01.
        doc.addChildTable(QStringLiteral("HYAccount"), QStringLiteral("01"), accounts);
        ASSERT_TRUE(receive(doc)) << ui.prompts().join("|").toStdString();
        ui.clearRecords();
    }
    // Runs one export with a clean list of log lines and counts how often the export calls back
    // with its offer. The file is not removed here: a test that reports twice must delete it first
    // or answer the question about overwriting.
    ReportOutcome report(int period = 1, int year = 2024) {
        log.lines.clear();
        return ExportGroupReport(*db, {file, year, period}, log, [this] { ++offered; });
    }
    XmlTableDocument read() {
        auto doc = XmlTableDocument::load(file);
        EXPECT_TRUE(doc) << doc.error().text.toStdString();
        return doc ? *doc : XmlTableDocument();
    }
    QString file;
    int offered = 0;
};

TEST_F(GroupReport, AnUnmatchedDetailAccountIsNamedAndNoFileIsWritten) {
    ASSERT_TRUE(receive(test::SampleTemplate()));  // matches 1001, 1002... only
    ui.clearRecords();
    // One answer is queued for two reports. The first uses it up and so reaches the offer; the
    // second finds none, which counts as Cancel, and the counter stays at 1.
    ui.answer(common::MsgResult::Ok);
    EXPECT_EQ(report(), ReportOutcome::Failed);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(QStringLiteral("集团模板与该账套的会计科目:1003;1011;")));
    EXPECT_TRUE(ui.lastBox().prompt.contains(QStringLiteral(";112201;")));
    // 1001 was matched by the receipt, so it must not be among the accounts named.
    EXPECT_FALSE(ui.lastBox().prompt.contains(QStringLiteral("1001;")));
    EXPECT_TRUE(ui.lastBox().prompt.endsWith(QStringLiteral("不匹配，请先上报本账套科目给集团匹配或删除这些科目!")));
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("导出数据出错！")});
    EXPECT_FALSE(QFile::exists(file));
    // Cancel: no industry export either.
    EXPECT_EQ(report(), ReportOutcome::Failed);
    EXPECT_EQ(offered, 1);
}

// No template has been received, so the export stops with a single log line before it creates the
// file.
TEST_F(GroupReport, WithoutATemplateNothingIsWritten) {
    EXPECT_EQ(report(), ReportOutcome::Failed);
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("账套没有集团应用系统模板,导出失败.....")});
    EXPECT_FALSE(QFile::exists(file));
}

// One voucher of four entries covers a plain account, a customer account matched to an
// organisation, a foreign currency and a credit. It is not posted, so vouchers are reported
// without posting.
TEST_F(GroupReport, VouchersAndEntriesInTheGroupsTerms) {
    receiveWholeChart();
    basedata::CurrencyRecord usd{QStringLiteral("USD"), QStringLiteral("美元"), 8, QStringLiteral("/")};
    ASSERT_TRUE(basedata::AddCurrency(*db, usd));
    // The customer account is matched to an organisation as a whole.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET TqFwNumber = '0102', TqAcctName = '华东公司' WHERE FAcctID = '112201'"));
    // 112201 carries customers, so the entry needs the class and item as well as the customer
    // field; all of them name C01.
    auto customer = entry("112201", Money::units(30), {});
    customer.FClsID = 1;
    customer.FObjID = QStringLiteral("C01");
    customer.FCustID = QStringLiteral("C01");
    // The currency divides by its rate: 40 dollars at 8 make 5 in base currency. The currency
    // amount is set by hand because entry copies the base amount into it.
    auto dollars = entry("1002", Money::units(5), {});
    dollars.FCyID = QStringLiteral("USD");
    dollars.FExchRate = 8;
    dollars.FFcyAmt = Money::units(40);
    // The debits 100, 30 and 5 add up to the credit of 135, as the voucher must balance.
    saveVoucher(QStringLiteral("记"), 1, QDate(2024, 1, 15),
                {entry("1001", Money::units(100), {}, QStringLiteral("提现")), customer, dollars,
                 entry("1121", {}, Money::units(135))});
    // A second voucher with the same group and number lies in February; it must not appear in the
    // report of period 1.
    saveVoucher(QStringLiteral("记"), 1, QDate(2024, 2, 1), {entry("1001", Money::units(1), {}), entry("1121", {}, Money::units(1))});

    ASSERT_EQ(report(), ReportOutcome::Written) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(log.lines.size(), 5);
    const XmlTableDocument doc = read();
    const ValueRecord head = doc.table("T_REPPROFILE").item(0);
    EXPECT_EQ(head.item("FFwNumber").toText(), QStringLiteral("01"));
    EXPECT_EQ(head.item("FCurrencyNumber").toText(), QStringLiteral("RMB"));
    EXPECT_EQ(head.item("Fuser").toText(), QStringLiteral("Manager"));

    const ValueTable vouchers = doc.table("T_VOUCHER");
    ASSERT_EQ(vouchers.count(), 1);  // period 1 only
    // The id is taken from the voucher and compared with the entries below, which ties the two
    // tables together; its exact form is checked just at both ends.
    const QString id = vouchers.item(0).item("FVoucherID").toText();
    EXPECT_TRUE(id.startsWith('1') && id.endsWith('1')) << id.toStdString();
    EXPECT_EQ(vouchers.item(0).item("FEntryCount").toInt(), 4);
    EXPECT_EQ(vouchers.item(0).item("FDebitTotal").toMoney(), Money::units(135));
    EXPECT_TRUE(vouchers.item(0).item("FInternalInd").isNull());

    const ValueTable entries = doc.table("T_VOUCHERENTRY");
    ASSERT_EQ(entries.count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(entries.item(i).item("FVoucherID").toText(), id);
    EXPECT_EQ(entries.item(0).item("FTradeNum").toText(), QStringLiteral("T1001"));
    // The explanation carries what the group's columns do not: the entry's own summary, then the
    // account in the set's terms, the quantity, the amount by currency and the settlement,
    // separated by slashes.
    EXPECT_EQ(entries.item(0).item("FExplanation").toText(),
              QStringLiteral("提现/1001-库存现金/数量:0/人民币:100/结算方式:无/结算号:无/"));
    // The account's organisation before the customer it carries.
    EXPECT_EQ(entries.item(1).item("FItemNumber").toText(), QStringLiteral("0102"));
    EXPECT_EQ(entries.item(1).item("FItemName").toText(), QStringLiteral("华东公司"));
    EXPECT_TRUE(entries.item(1).item("FExplanation").toText().endsWith(QStringLiteral("C01-客户甲;")));
    // A sub-account reports under the group number of its first-level account, so 112201 appears
    // as T1122.
    EXPECT_EQ(entries.item(1).item("FTradeNum").toText(), QStringLiteral("T1122"));
    // A "/" currency reports its base amount.
    EXPECT_EQ(entries.item(2).item("FAmount").toMoney(), Money::units(5));
    // The 40 dollars survive in the explanation, while the amount column holds the 5 in base
    // currency.
    EXPECT_TRUE(entries.item(2).item("FExplanation").toText().contains(QStringLiteral("美元:40/")));
    // A credit is marked by 0 in FDC, and its amount stays positive.
    EXPECT_EQ(entries.item(3).item("FDC").toInt(), 0);
    EXPECT_EQ(entries.item(3).item("FAmount").toMoney(), Money::units(135));
}

TEST_F(GroupReport, BalancesOfTheReportedPeriodInTheGroupsTerms) {
    receiveWholeChart();
    // 1121 is matched as a whole account, which must put the organisation into its balance row.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET TqFwNumber = '0102', TqAcctName = '华东公司' WHERE FAcctID = '1121'"));
    auto c1 = entry("112201", Money::units(30), {});
    c1.FClsID = 1;
    c1.FObjID = QStringLiteral("C01");
    auto c2 = entry("112201", Money::units(20), {});
    c2.FClsID = 1;
    c2.FObjID = QStringLiteral("C02");
    saveVoucher(QStringLiteral("记"), 1, QDate(2024, 1, 15), {c1, c2, entry("1121", {}, Money::units(50))});
    period::PostingRequest post;
    // The vouchers have not been checked by a second step, so posting is told not to insist on
    // that rule.
    post.ignoreCheckRule = true;
    ASSERT_EQ(period::RunPosting(*db, post).outcome, period::PostingOutcome::Posted) << ui.prompts().join("|").toStdString();

    ASSERT_EQ(report(), ReportOutcome::Written) << ui.prompts().join("|").toStdString();
    const ValueTable balances = read().table("T_BALANCE");
    QStringList rows;
    // Each record becomes one line of text, so a single comparison fixes the amounts, the order
    // and the number of rows; an extra total row of 50 for T1122 would fail it.
    for (const ValueRecord& r : balances.records())
        rows << r.item("FTradeNum").toText() + "|" + r.item("FItemNumber").toText() + "|" + r.item("FItemName").toText() +
                    "|" + r.item("FDebit").toMoney().toString() + "|" + r.item("FCredit").toMoney().toString();
    // The customer account reports per customer (its total dropped); the
    // account matched to an organisation reports under it.
    EXPECT_EQ(rows, (QStringList{"T1121|0102|华东公司|0.00|50.00", "T1122|C01|客户甲|30.00|0.00",
                                 "T1122|C02|客户乙|20.00|0.00"}));
    // Another year has no balances to report.
    ASSERT_TRUE(QFile::remove(file));
    // The year 2023 has no figures in this set, yet the report is written with an empty balance
    // table and does not fail.
    ASSERT_EQ(report(1, 2023), ReportOutcome::Written);
    EXPECT_EQ(read().table("T_BALANCE").count(), 0);
}

// An account of several item classes is posted with a class total beside
// the items of each class: it reports its amount once, by the items of its
// first class (customers before departments), in the balances and in the
// profit and loss.
TEST_F(GroupReport, AnAccountOfSeveralClassesReportsEachAmountOnce) {
    addItem(2, QStringLiteral("D1"), QStringLiteral("部门一"));
    // Makes a sub-account with several item classes under its four-digit parent. Department is set
    // for both accounts and customer just for the first, so that one reports by customer and the
    // other has no customers to report by.
    auto multi = [&](const QString& code, const QString& name, bool customers) {
        basedata::AccountRecord r = basedata::ProposeChildAccount(*db, code.left(4));
        r.code = code;
        r.name = name;
        r.multiClass = true;
        r.customer = customers;
        r.department = true;
        auto added = basedata::AddAccount(*db, r);
        ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
    };
    multi(QStringLiteral("122101"), QStringLiteral("内部往来"), true);
    multi(QStringLiteral("660201"), QStringLiteral("部门费用"), false);
    // The template is received after the accounts have been added, so they are part of the chart
    // when it is matched.
    receiveWholeChart();
    auto receivable = entry("122101", Money::units(300), {});
    receivable.FCustID = QStringLiteral("C01");
    receivable.FDeptID = QStringLiteral("D1");
    auto expense = entry("660201", Money::units(100), {});
    expense.FDeptID = QStringLiteral("D1");
    // The debits of 300 and 100 are balanced by 400 on 1001.
    saveVoucher(QStringLiteral("记"), 1, QDate(2024, 1, 15), {receivable, expense, entry("1001", {}, Money::units(400))});
    period::PostingRequest post;
    post.ignoreCheckRule = true;
    ASSERT_EQ(period::RunPosting(*db, post).outcome, period::PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    // What posting keeps for the account: its total, and per class a total
    // beside the items.
    EXPECT_EQ(count("SELECT count(*) FROM GLBal WHERE FPeriod = 1 AND FAcctID = '122101' AND FCyID = '*'"), 5);

    // The five rows counted above are the account's total, a customer total with C01, and a
    // department total with D1. Each holds the same 300, so adding them up would report 1500.
    ASSERT_EQ(report(), ReportOutcome::Written) << ui.prompts().join("|").toStdString();
    const XmlTableDocument doc = read();
    auto records = [&](const char* table, const char* amount) {
        QStringList out;
        const ValueTable t = doc.table(QString::fromLatin1(table));
        for (const ValueRecord& r : t.records()) {
            const QString number = r.item("FTradeNum").toText();
            // The other accounts of the chart, such as the cash credited here, would only clutter
            // the comparison.
            if (number == "T1221" || number == "T6602")
                out << number + "|" + r.item("FItemNumber").toText() + "|" + r.item("FItemName").toText() + "|" +
                           r.item(QString::fromLatin1(amount)).toMoney().toString();
        }
        return out;
    };
    // 122101 is reported by its customer C01. 660201 has departments but no customers, so its 100
    // appears once with * in place of an item, and D1 is not named.
    EXPECT_EQ(records("T_BALANCE", "FEndBalance"), (QStringList{"T1221|C01|客户甲|300.00", "T6602|*||100.00"}));
    EXPECT_EQ(records("T_PROFITANDLOSS", "FAmount"), QStringList{"T6602|*||100.00"});
    // The entries name the customer the balance is reported under.
    EXPECT_EQ(records("T_VOUCHERENTRY", "FAmount"), (QStringList{"T1221|C01|客户甲|300.00", "T6602|||100.00"}));

    // A customer matched to an organisation: the entry and the balance
    // report the organisation.
    ASSERT_TRUE(SaveOrganisationMatches(*db, {QStringLiteral("0102"), QStringLiteral("华东公司")}, {},
                                        {{1, QStringLiteral("C01"), true}}));
    // Without this the second report would stop at the question about overwriting the file.
    QFile::remove(file);
    ASSERT_EQ(report(), ReportOutcome::Written) << ui.prompts().join("|").toStdString();
    const XmlTableDocument matched = read();
    for (const char* table : {"T_VOUCHERENTRY", "T_BALANCE"}) {
        const ValueTable t = matched.table(QString::fromLatin1(table));
        QStringList out;
        for (const ValueRecord& r : t.records())
            if (r.item("FTradeNum").toText() == "T1221")
                out << r.item("FItemNumber").toText() + "|" + r.item("FItemName").toText();
        // One row is expected in each table: the organisation replaces the customer and does not
        // stand beside it.
        EXPECT_EQ(out, QStringList{QStringLiteral("0102|华东公司")}) << table;
    }
}

// A module's entry skips the item check of a several-class account, so an
// amount of it may carry no item of the account's first class (here a
// depreciation voucher with no item at all): the account reports it
// without an item beside its customers, in the balances and in the profit
// and loss, so that the account's amounts add up to its total.
TEST_F(GroupReport, AnAmountWithoutAnItemOfTheFirstClassIsReportedWithoutItem) {
    // Both classes get an item, so the typed voucher can name one of each while the module's
    // voucher names none.
    addItem(2, QStringLiteral("D1"), QStringLiteral("部门一"));
    basedata::AccountRecord r = basedata::ProposeChildAccount(*db, QStringLiteral("6602"));
    r.code = QStringLiteral("660201");
    r.name = QStringLiteral("折旧费");
    r.multiClass = true;
    r.customer = true;
    r.department = true;
    auto added = basedata::AddAccount(*db, r);
    ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
    receiveWholeChart();
    // The typed voucher names a customer and a department, giving the account 100 that belongs to
    // C01.
    auto typed = entry("660201", Money::units(100), {});
    typed.FCustID = QStringLiteral("C01");
    typed.FDeptID = QStringLiteral("D1");
    saveVoucher(QStringLiteral("记"), 1, QDate(2024, 1, 15), {typed, entry("1001", {}, Money::units(100))});
    {
        // The second voucher is made through the module's own route with 80 debited to the same
        // account and no item. The block limits the lifetime of the lock and the transaction, so
        // both are gone before posting starts.
        voucher::ModuleVoucherLines lines(QStringLiteral("FD"));
        lines.add(QStringLiteral("660201"), QStringLiteral("RMB"), 0, QStringLiteral("*"), Money::units(80), {});
        lines.add(QStringLiteral("1602"), QStringLiteral("RMB"), 0, QStringLiteral("*"), {}, Money::units(80));
        auto entries = lines.entries(QStringLiteral("计提折旧"));
        voucher::VoucherHeader h;
        h.FPeriod = 1;
        h.FGroup = QStringLiteral("记");
        h.FDate = QDate(2024, 1, 31);
        // The key lock is taken before the transaction begins and, being declared first, is
        // released after the transaction object has been destroyed.
        admin::KeyLockGuard lock(true);
        ASSERT_TRUE(lock);
        WriteTransaction tx(*db);
        auto saved = voucher::SaveModuleVoucher(*db, h, entries);
        // The call can fail outright or return a result that was not saved, so both are checked,
        // and the message comes from whichever applies.
        ASSERT_TRUE(saved && saved->saved()) << (saved ? saved->message.toStdString() : saved.error().text.toStdString());
        ASSERT_TRUE(tx.commit());
    }
    period::PostingRequest post;
    post.ignoreCheckRule = true;
    ASSERT_EQ(period::RunPosting(*db, post).outcome, period::PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    // The account's own total is 100 with a customer plus 80 without, which is the 180 that the
    // reported rows must add up to.
    ASSERT_EQ(count("SELECT FEndBal FROM GLBal WHERE FPeriod = 1 AND FAcctID = '660201' AND FClsID = 0 AND FCyID = '*'"),
              180);

    ASSERT_EQ(report(), ReportOutcome::Written) << ui.prompts().join("|").toStdString();
    const XmlTableDocument doc = read();
    auto records = [&](const char* table, const char* amount) {
        QStringList out;
        const ValueTable t = doc.table(QString::fromLatin1(table));
        for (const ValueRecord& rec : t.records())
            if (rec.item("FTradeNum").toText() == "T6602")
                out << rec.item("FItemNumber").toText() + "|" + rec.item("FItemName").toText() + "|" +
                           rec.item(QString::fromLatin1(amount)).toMoney().toString();
        return out;
    };
    // The 80 without a customer gets a row of its own marked *, beside 100 for C01. Leaving it out
    // would report 100 for an account that stands at 180.
    EXPECT_EQ(records("T_BALANCE", "FEndBalance"), (QStringList{"*||80.00", "C01|客户甲|100.00"}));
    // Period 1 holds the year's only movements here, so the year to date shows the same split.
    EXPECT_EQ(records("T_BALANCE", "FYtdDebit"), (QStringList{"*||80.00", "C01|客户甲|100.00"}));
    EXPECT_EQ(records("T_PROFITANDLOSS", "FAmount"), (QStringList{"*||80.00", "C01|客户甲|100.00"}));
}

// A set started in period 4: periods 2 and 3 have no balance rows, and
// period 1's rows hold the year's earlier movements.  Their report states
// period 1's closing as opening and closing, no movements, and period 1's
// year to date, as the books read those periods; period 4 reports its own.
TEST_F(GroupReport, ThePeriodsBeforeTheFirstPeriodOfUseReportPeriodOnesClosing) {
    test::MidYearSet set;
    ASSERT_TRUE(test::MakeMidYearSet(path("midyear.AIS"), set, {4, false, test::MidYearStage::Enabled}));
    // Another set is open now, so the fixture's pointer has to be renewed before the template is
    // received into it.
    db = db::CurrentDb();
    ASSERT_TRUE(db);
    receiveWholeChart();
    // The expected figures are looked up in the description of the set, so the test repeats no
    // amounts. A lookup can come back null, hence the check before they are used.
    const test::MidYearFigure* c01 = set.figure("1122", "*", 1, "C01");
    const test::MidYearFigure* sales = set.figure("6001");
    ASSERT_TRUE(c01 && sales);
    // Finds the row of one account and item and joins the chosen amounts with bars. If there is no
    // such row the result is empty, which cannot equal the expected figures.
    auto line = [](const ValueTable& t, const char* number, const char* item, std::initializer_list<const char*> fields) {
        for (const ValueRecord& r : t.records())
            if (r.item("FTradeNum").toText() == QLatin1String(number) && r.item("FItemNumber").toText() == QLatin1String(item)) {
                QStringList out;
                for (const char* f : fields)
                    out << r.item(QString::fromLatin1(f)).toMoney().toString();
                return out.join('|');
            }
        return QString();
    };
    const auto& b = c01->base;
    const auto& p = sales->base;
    // Both periods lie between the opening period and the first period of use and must give the
    // same report. Opening and closing are the same amount, the movements are 0.00, and the
    // earlier debits and credits show up in the year to date.
    for (int period : {2, 3}) {
        QFile::remove(file);
        ASSERT_EQ(report(period), ReportOutcome::Written)
            << ui.prompts().join("|").toStdString() << log.lines.join("|").toStdString();
        const XmlTableDocument doc = read();
        EXPECT_EQ(line(doc.table("T_BALANCE"), "T1122", "C01",
                       {"FBeginBalance", "FDebit", "FCredit", "FYtdDebit", "FYtdCredit", "FEndBalance"}),
                  QStringList({b.opening.toString(), "0.00", "0.00", b.earlierDebit.toString(),
                               b.earlierCredit.toString(), b.opening.toString()})
                      .join('|'))
            << "period " << period;
        EXPECT_EQ(line(doc.table("T_PROFITANDLOSS"), "T6001", "*", {"FAmount", "FYtdAmount"}),
                  // an income account: its credits, negative as stored
                  QStringList({"0.00", (Money() - p.earlierCredit).toString()})
                      .join('|'))
            << "period " << period;
    }
    QFile::remove(file);
    // Period 4 is the first period of use, so its opening and closing come from its own rows.
    ASSERT_EQ(report(4), ReportOutcome::Written) << ui.prompts().join("|").toStdString();
    const XmlTableDocument own = read();
    EXPECT_EQ(line(own.table("T_BALANCE"), "T1122", "C01", {"FBeginBalance", "FEndBalance"}),
              QStringList({b.opening.toString(), b.closing.toString()}).join('|'));
    // Sales are credits and therefore negative here; the expected year to date is the movement
    // before period 4 alone.
    EXPECT_EQ(line(own.table("T_PROFITANDLOSS"), "T6001", "*", {"FYtdAmount"}), (Money() - p.earlierCredit).toString());
}

// A year of calendar months beginning in April runs to March: its tenth
// period is January of the next calendar year, and its vouchers are
// reported with that period.
TEST_F(GroupReport, APeriodOfAYearBeginningInAprilReportsItsVouchers) {
    const QString april = path("april.AIS");
    admin::NewAccountSetPlan plan = test::TestSetPlan(-1);
    // With April as period 1, December is period 9 and January of the next year is period 10.
    plan.beginMonth = 4;
    ASSERT_TRUE(test::CreateSetAsManager(april, plan));
    openSet(april);
    receiveWholeChart();
    // The header is filled by hand because saveVoucher takes the month as the period, which would
    // give 1 for January and not 10.
    voucher::VoucherHeader h;
    h.FDate = QDate(2025, 1, 15);
    h.FPeriod = db::PeriodOfDate(*db, QDate(2025, 1, 15));
    ASSERT_EQ(h.FPeriod, 10);
    h.FGroup = QStringLiteral("记");
    h.FNum = 1;
    voucher::VoucherKey key;
    key.mode = voucher::VoucherMode::New;
    std::vector<voucher::VoucherEntry> e{entry("6602", Money::units(30), {}), entry("1001", {}, Money::units(30))};
    ASSERT_EQ(voucher::SaveVoucher(*db, key, h, e), 0) << ui.prompts().join("|").toStdString();
    // The year asked for is 2024, the year the books began, although the voucher is dated 2025.
    ASSERT_EQ(report(10, 2024), ReportOutcome::Written) << ui.prompts().join("|").toStdString();
    const XmlTableDocument doc = read();
    EXPECT_EQ(doc.table("T_VOUCHER").count(), 1);
    EXPECT_EQ(doc.table("T_VOUCHERENTRY").count(), 2);
}

TEST_F(GroupReport, AnExistingFileIsKeptUnlessTheUserAgrees) {
    receiveWholeChart();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The content is not XML, so the successful read at the end also proves that the old file was
    // replaced.
    f.write("old");
    f.close();
    // No answer is waiting, which counts as a refusal: the export gives up and leaves the file in
    // place.
    EXPECT_EQ(report(), ReportOutcome::PathRefused);
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("文件已存在,覆盖原文件吗?"));
    EXPECT_TRUE(QFile::exists(file));
    ui.answer(common::MsgResult::Ok);
    EXPECT_EQ(report(), ReportOutcome::Written);
    EXPECT_EQ(read().table("T_VOUCHER").count(), 0);
}

TEST_F(GroupReport, TwoConnectionsReportingAtOnceKeepTheirOwnScratchRows) {
    receiveWholeChart();
    saveVoucher(QStringLiteral("记"), 1, QDate(2024, 1, 15), {entry("1001", Money::units(1), {}), entry("1121", {}, Money::units(1))});
    // The other workstation is in the middle of its own report.
    auto other = open(db->path());
    ASSERT_TRUE(other);
    ASSERT_TRUE(BuildGlAcct1(*other));
    // The other connection's scratch chart is cut to one row with a number of its own, so any
    // mixing with this connection's rows would show on either side.
    ASSERT_TRUE(other->exec("DELETE FROM temp.GLACCT1 WHERE FAcctID <> '1001'"));
    ASSERT_TRUE(other->exec("UPDATE temp.GLACCT1 SET FNumber = 'OTHER'"));
    ASSERT_EQ(report(), ReportOutcome::Written);
    // The report must use the number from its own scratch chart, T1001, and not OTHER.
    EXPECT_EQ(read().table("T_VOUCHERENTRY").item(0).item("FTradeNum").toText(), QStringLiteral("T1001"));
    // The count and the number are joined into one text: a single row that still reads OTHER gives
    // 1OTHER.
    EXPECT_EQ(other->scalar("SELECT count(*) || FNumber FROM temp.GLACCT1")->toText(), QStringLiteral("1OTHER"));
    // A table created in the shared file would be visible to the other connection; a temporary one
    // is not.
    EXPECT_FALSE(other->tableExists("GLVchKTemp"));
}

}  // namespace
}  // namespace qb::exchange::group
