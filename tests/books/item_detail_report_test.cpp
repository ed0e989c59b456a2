// The item detail report: its pages, rows and totals, its filter, and its
// window's navigation and work table.
#include "admin/rights.h"
#include "basedata/currency_maintenance.h"
#include "books/items/dlgObjFLT.h"
#include "books/items/frmObjSubRpt.h"
#include "books/items/item_detail_report.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/subledger/frmSubLdg.h"
#include "common/export/export_protocol.h"
#include "db/calendar.h"
#include "db/scratch_db.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "tests/books/book_window_helpers.h"
#include "tests/books/ledger_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

// Amounts in these tests are whole units of money, which keeps the expected figures easy to add up
// by hand.
Money Y(int yuan) {
    return Money::units(yuan);
}

// Balances and items are written straight into the tables, so each test states exactly the figures
// its report is to read. Vouchers are entered through the fixture and stay unposted, so they reach
// a report only when its unposted setting is on.
class ItemDetail : public test::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        setPref("FClosed", true);
        // Period 2 is the current one: the vouchers below are all entered in it, while period 1
        // only ever gets balance rows.
        setPref("FCurrPeriod", 2);
        ui.clearRecords();
    }
    // Adds an item of class 1. The name is 客户 followed by the code, so item 01 is captioned "01 -
    // 客户01". A parent that is to be rolled up is added with detail false, and its children name it
    // in the parent argument.
    void item(const char* code, const char* parent = "*", bool detail = true) {
        ASSERT_TRUE(db->exec("INSERT INTO GLObj (FClsID, FObjID, FObjName, FParentID, FDetail) VALUES (1, ?, ?, ?, ?)",
                             {QString::fromLatin1(code), QString(QStringLiteral("客户") + QString::fromLatin1(code)),
                              QString::fromLatin1(parent), detail})
                        .ok());
    }
    // One period's row of a customer: opening, movements, and what follows.
    void itemBal(int period, const QString& acct, const char* obj, int beg, int debit = 0, int credit = 0,
                 int ytdDebit = 0, int ytdCredit = 0) {
        // The closing is worked out here, debit-positive, as opening plus debit less credit: 100,
        // 10, 0 gives 110. The year-to-date figures are not derived, and nothing carries one
        // period into the next, so a caller with rows in two periods must pass a second opening
        // that equals the first closing.
        balanceRow(period, acct, Y(beg), Y(debit), Y(credit), Y(ytdDebit), Y(ytdCredit), Y(beg + debit - credit),
                   QStringLiteral("RMB"), 1, QString::fromLatin1(obj));
    }
    // The plain query the tests start from: class 1, RMB, no item or account limits, no unposted
    // vouchers and no summing. Each test then changes only the fields it is about.
    ItemDetailSettings settings(int start, int end) const {
        ItemDetailSettings s;
        s.startPeriod = start;
        s.endPeriod = end;
        s.cls = 1;
        s.clsName = QStringLiteral("客户");
        s.cyCode = QStringLiteral("RMB");
        s.cyName = QStringLiteral("人民币");
        return s;
    }
    // Gives the page list as "period:item", in page order. It needs queryPages() only, no built
    // page.
    static QStringList pageItems(const ItemDetailReport& r) {
        QStringList out;
        for (int i = 0; i < r.pageCount(); ++i)
            out << QStringLiteral("%1:%2").arg(r.page(i).period).arg(r.page(i).obj);
        return out;
    }
    // Reads the rows of the page built last, so buildPage() has to come first. An account appears
    // once for each of its rows, which is how a test tells one row per period from a summed row.
    static QStringList rowAccounts(const ItemDetailReport& r) {
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.row(i).acct;
        return out;
    }
    // Counts tables whose names begin with "Tmp_" in both the temp schema and the main one, so a
    // work table is found wherever it was made. The underscore is escaped because LIKE would
    // otherwise take it for any character.
    std::int64_t tempTables() {
        return db->scalar("SELECT count(*) FROM temp.sqlite_master WHERE name LIKE 'Tmp\\_%' ESCAPE '\\'")->toInt() +
               db->scalar("SELECT count(*) FROM sqlite_master WHERE name LIKE 'Tmp\\_%' ESCAPE '\\'")->toInt();
    }
};

TEST_F(ItemDetail, StartItemAloneSelectsEveryCodeFromItOnAndTheEndAccountTakesItsSubAccounts) {
    for (const char* code : {"00", "01", "0101", "02"}) {
        item(code);
        itemBal(1, "1122", code, 10);
    }
    // Item 01 now has rows on 1122, 100201 and 1003. An end account of 1002 must keep 100201,
    // whose code begins with it, and drop 1003 and 1122, which sort after it.
    itemBal(1, "100201", "01", 5);
    itemBal(1, "1003", "01", 7);
    db::AccountSetCalendar calendar(*db);
    ItemDetailReport r(*db);

    ItemDetailSettings s = settings(1, 1);
    s.startObj = QStringLiteral("01");
    ASSERT_TRUE(r.queryPages(calendar, s));
    // Codes compare as text, so the order is 00, 01, 0101, 02, and a start of 01 leaves out only
    // 00.
    EXPECT_EQ(pageItems(r).join(',').toStdString(), "1:01,1:0101,1:02");

    s.endObj = QStringLiteral("01");  // no "Z" for items: 0101 lies after 01
    s.endAcct = QStringLiteral("1002");
    ASSERT_TRUE(r.queryPages(calendar, s));
    EXPECT_EQ(pageItems(r).join(',').toStdString(), "1:01");
    ASSERT_TRUE(r.buildPage(s, 0));
    EXPECT_EQ(rowAccounts(r).join(',').toStdString(), "100201");
    EXPECT_EQ(r.itemCaption().toStdString(), "01 - 客户01");

    // A typed quote is a value like any other: it matches nothing.
    s.startObj.clear();
    // With the start item cleared, this text is the upper limit alone. Its second character, the
    // quote, sorts before any digit, so even 00 lies above the limit and no page is left.
    s.endObj = QStringLiteral("0' OR '1'='1");
    ASSERT_TRUE(r.queryPages(calendar, s));
    EXPECT_EQ(r.pageCount(), 0);
}

// Both balances lie against the usual side of their account, the only case in which the two ways
// of choosing a column give different results.
TEST_F(ItemDetail, BalancesGoToTheirSideByAccountOrBySign) {
    item("01");
    itemBal(1, "2202", "01", 100);  // a credit account with a debit-signed balance
    itemBal(1, "1122", "01", -50);  // a debit account with a credit-signed balance
    struct Case {
        bool autoBalDC;
        const char* cells2202;  // opening debit|opening credit
        const char* cells1122;
        int begDebit, begCredit;
    };
    // With the setting off, the account decides the column and the sign is kept: 2202 shows -100
    // under credit and 1122 shows -50 under debit. With it on, the sign decides and the amounts
    // turn positive: 100 under debit for 2202 and 50 under credit for 1122.
    for (const Case& c : {Case{false, "|-100", "-50|", -50, -100}, Case{true, "100|", "|50", 100, 50}}) {
        SCOPED_TRACE(c.autoBalDC);
        setPref("FAutoBalDC", c.autoBalDC);
        // Calendar and report are made anew in each round, after the setting is changed, so
        // nothing read under the other value can carry over.
        db::AccountSetCalendar calendar(*db);
        ItemDetailReport r(*db);
        const ItemDetailSettings s = settings(1, 1);
        ASSERT_TRUE(r.queryPages(calendar, s));
        ASSERT_TRUE(r.buildPage(s, 0));
        // The rows come in account order, although 2202 was inserted first.
        ASSERT_EQ(rowAccounts(r).join(',').toStdString(), "1122,2202");
        // Cells 3 and 4 are the opening debit and credit, 9 and 10 the closing pair. The side that
        // has no amount is an empty cell, not a zero.
        const QStringList a = r.bodyCells(0), b = r.bodyCells(1);
        EXPECT_EQ(QString(a[3] + "|" + a[4]).toStdString(), c.cells1122);
        EXPECT_EQ(QString(b[3] + "|" + b[4]).toStdString(), c.cells2202);
        EXPECT_EQ(QString(b[9] + "|" + b[10]).toStdString(), c.cells2202);  // the closing goes the same way
        EXPECT_EQ(r.totals().begDebit, Y(c.begDebit));
        EXPECT_EQ(r.totals().begCredit, Y(c.begCredit));
        // The rows have no movements, so the closing total must equal the opening one and the same
        // expected figure serves for both.
        EXPECT_EQ(r.totals().endCredit, Y(c.begCredit));
        const QStringList t = r.totalCells();
        EXPECT_EQ(t[0], " ");
        EXPECT_EQ(t[2], QStringLiteral("   合  计"));
    }
}

TEST_F(ItemDetail, UnpostedVouchersJoinTheRangeAsOneRowPerAccountAndDeletedOnesCountNothing) {
    item("01", "*", false);
    item("0101", "01");
    itemBal(1, "1122", "0101", 100, 10, 0, 10, 0);
    itemBal(2, "1122", "0101", 110, 5, 2, 15, 2);
    voucher(2, 1, {{"1122", 7, 0, "赊销", "0101"}, {"6001", 0, 7}});
    voucher(2, 2, {{"1122", 1000, 0, "作废", "0101"}, {"6001", 0, 1000}});
    voucher(2, 3, {{"1122", 0, 3, "收款", "0101"}, {"1001", 3, 0}});
    // Voucher 2 must drop out with its 1000. Voucher 3 gets NULL instead of 0, and its credit of 3
    // must still be counted: an empty mark means not deleted.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDeleted = 1 WHERE FNum = 2").ok());
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDeleted = NULL WHERE FNum = 3").ok());
    db::AccountSetCalendar calendar(*db);
    ItemDetailReport r(*db);

    ItemDetailSettings s = settings(1, 2);
    s.startObj = s.endObj = QStringLiteral("0101");
    // Posted rows in two periods: one page that lists both.
    ASSERT_TRUE(r.queryPages(calendar, s));
    // The page bears the first period in which the item has a row, here 1.
    EXPECT_EQ(pageItems(r).join(',').toStdString(), "1:0101");
    ASSERT_TRUE(r.buildPage(s, 0));
    EXPECT_EQ(rowAccounts(r).join(',').toStdString(), "1122,1122");
    s.unposted = true;
    ASSERT_TRUE(r.queryPages(calendar, s));
    // One page per item, however many periods it has rows in.
    EXPECT_EQ(pageItems(r).join(',').toStdString(), "1:0101");
    // Opening of the first period, movements summed with the unposted lines,
    // year to date and closing of the last period moved by them.
    const char* expected = "1|1122|100|22|5|22|5|117";
    // The fields are period, account, opening, debit, credit, year-to-date debit and credit,
    // closing. Debit is 10 + 5 posted + 7 unposted = 22 and credit 0 + 2 + 3 = 5. The year to date
    // of period 2, 15 and 2, moves to 22 and 5, and its closing of 113 becomes 113 + 7 - 3 = 117.
    // The lambda reads row 0 at each call, so a page with at least one row must have been built
    // before it.
    auto summary = [&] {
        const BalanceRow& x = r.row(0);
        return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
            .arg(x.period)
            .arg(x.acct, AmountText(x.beg), AmountText(x.debit), AmountText(x.credit), AmountText(x.ytdDebit),
                 AmountText(x.ytdCredit), AmountText(x.end))
            .toStdString();
    };
    ASSERT_TRUE(r.buildPage(s, 0));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(summary(), expected);
    EXPECT_EQ(tempTables(), 1);

    // Summed lower items: the parent's page reads the connection's roll-up
    // and takes the unposted lines of its descendants; GLObjBal stays empty.
    s.startObj = s.endObj = QStringLiteral("01");
    // Item 01 has no balance or voucher line of its own. Its one child supplies everything, which
    // is why the same expected string fits the parent's page.
    s.rollUp = true;
    ASSERT_TRUE(r.queryPages(calendar, s));
    EXPECT_EQ(pageItems(r).join(',').toStdString(), "1:01");
    ASSERT_TRUE(r.buildPage(s, 0));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(summary(), expected);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLObjBal")->toInt(), 0);

    // Accounts summed to level 1 without unposted lines: labelled with the end period.
    s.unposted = false;
    s.sumAccounts = true;
    s.acctLevel = 1;
    ASSERT_TRUE(r.queryPages(calendar, s));
    ASSERT_TRUE(r.buildPage(s, 0));
    ASSERT_EQ(r.rowCount(), 1);
    // Only the posted rows count now: debit 10 + 5 = 15, credit 0 + 2 = 2, and year to date and
    // closing are those of period 2, with 113 = 110 + 5 - 2.
    EXPECT_EQ(summary(), "2|1122|100|15|2|15|2|113");

    // Called while the report still exists, so the count of zero shows the effect of this call and
    // not that of the destructor.
    r.dropWorkTable();
    EXPECT_EQ(tempTables(), 0);
}

// One work table serves every page of a query: each page must pick its own
// item's balances and lines, a rolled-up parent those of items outside the
// typed range, and a new query must see vouchers entered since the last one.
TEST_F(ItemDetail, EveryPageOfAQueryReadsItsOwnItemFromTheSharedWorkTable) {
    item("01", "*", false);
    item("0101", "01");
    item("0102", "01");
    item("02");
    itemBal(1, "1122", "0101", 100);
    itemBal(1, "1122", "02", 50);
    // The three lines fall on different items with different amounts, so a line that strayed to
    // another page would change that page's figures.
    voucher(2, 1, {{"1122", 7, 0, "赊销", "0101"}, {"6001", 0, 7}});
    voucher(2, 2, {{"1122", 0, 3, "收款", "0102"}, {"1001", 3, 0}});
    voucher(2, 3, {{"1122", 20, 0, "赊销", "02"}, {"6001", 0, 20}});
    db::AccountSetCalendar calendar(*db);
    ItemDetailReport r(*db);
    // Builds the pages one after another and joins their rows as
    // period:item|account|opening|debit|credit|closing. A page that fails to build is reported in
    // the returned text, since an ASSERT cannot be used in a lambda that returns a value.
    auto pages = [&](const ItemDetailSettings& s) {
        QStringList out;
        for (int i = 0; i < r.pageCount(); ++i) {
            if (!r.buildPage(s, i))
                return QStringLiteral("page %1 failed").arg(i).toStdString();
            for (int k = 0; k < r.rowCount(); ++k) {
                const BalanceRow& x = r.row(k);
                out << QStringLiteral("%1:%2|%3|%4|%5|%6|%7")
                           .arg(x.period)
                           .arg(r.page(i).obj, x.acct, AmountText(x.beg), AmountText(x.debit), AmountText(x.credit),
                                AmountText(x.end));
            }
        }
        return out.join(',').toStdString();
    };

    // A short range follows the voucher table's period index, a long one reads it through.
    ItemDetailSettings s;
    for (int end : {2, 12}) {
        s = settings(1, end);
        s.unposted = true;
        ASSERT_TRUE(r.queryPages(calendar, s));
        // Item 0101 opens at 100 and takes 7, giving 107. Item 0102 has no balance row at all: its
        // page exists only through the unposted credit of 3, so it is labelled with the voucher's
        // period and closes at -3. Item 02 goes from 50 to 70. Nothing is dated after period 2, so
        // both ranges must give the same text.
        EXPECT_EQ(pages(s), "1:0101|1122|100|7|0|107,2:0102|1122|0|0|3|-3,1:02|1122|50|20|0|70") << end;
    }
    s = settings(1, 2);
    s.unposted = true;

    // The typed range covers 01 alone, yet the page must gather 0101 and 0102: 100 + 7 - 3 = 104.
    // The 20 of item 02 stays out.
    s.startObj = s.endObj = QStringLiteral("01");
    s.rollUp = true;
    ASSERT_TRUE(r.queryPages(calendar, s));
    EXPECT_EQ(pages(s), "1:01|1122|100|7|3|104");  // no balance or line of 01 itself in period 2

    // Entered after the report has already run queries over period 2. The next query must include
    // it: 20 + 5 = 25, closing 75.
    voucher(2, 4, {{"1122", 5, 0, "赊销", "02"}, {"6001", 0, 5}});
    s.startObj = s.endObj = QStringLiteral("02");
    s.rollUp = false;
    ASSERT_TRUE(r.queryPages(calendar, s));
    EXPECT_EQ(pages(s), "1:02|1122|50|25|0|75");
}

TEST_F(ItemDetail, AForeignCurrencyReportTakesTheForeignAmountOfConvertedUnpostedLines) {
    ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES ('USD', ?, '*', 7, 7)",
                         {QStringLiteral("美元")})
                    .ok());
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = '*' WHERE FAcctID IN ('1122', '6001')").ok());
    item("01");
    voucher::VoucherHeader h = header(QStringLiteral("记"), 1);
    h.FPeriod = 2;
    h.FDate = QDate(2024, 2, 15);
    auto debit = entry("1122", Y(70), Money());
    // The line is worth 70 in RMB and 10 in USD at a rate of 7. The two differ so that the report
    // cannot pass by showing the RMB amount.
    debit.FCyID = QStringLiteral("USD");
    debit.FExchRate = 7;
    debit.FFcyAmt = Y(10);
    debit.FClsID = 1;
    // The customer is given both as the item of class 1 and in the customer field.
    debit.FObjID = debit.FCustID = QStringLiteral("01");
    auto credit = entry("6001", Money(), Y(70));
    credit.FCyID = QStringLiteral("USD");
    credit.FExchRate = 7;
    credit.FFcyAmt = Y(10);
    std::vector<voucher::VoucherEntry> es{debit, credit};
    ASSERT_EQ(save(voucher::VoucherMode::New, h, es), 0) << ui.prompts().join("|").toStdString();

    db::AccountSetCalendar calendar(*db);
    ItemDetailReport r(*db);
    ItemDetailSettings s = settings(2, 2);
    s.mode = BookCyMode::Foreign;
    s.cyCode = QStringLiteral("USD");
    s.cyName = QStringLiteral("美元");
    s.unposted = true;
    ASSERT_TRUE(r.queryPages(calendar, s));
    // No balance row exists for this item, so the page and its one row come from the unposted
    // voucher alone.
    ASSERT_EQ(pageItems(r).join(',').toStdString(), "2:01");
    ASSERT_TRUE(r.buildPage(s, 0));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.row(0).debit, Y(10));
    EXPECT_EQ(r.row(0).end, Y(10));
    EXPECT_EQ(r.currencyCaption(), QStringLiteral("币别：美元"));
}

TEST_F(ItemDetail, FilterRefusesQuotesAndReversedPeriods) {
    dlgObjFLT dlg(*db);
    EXPECT_EQ(dlg.classList()->currentData().toInt(), 2);  // departments first
    // Typing a start period moves the end period with it.
    dlg.periodBox(0)->selectAll();
    // The text is selected first so that the typed 1 replaces it. Real key presses are needed
    // here, because it is typing that carries the end period along.
    QTest::keyClicks(dlg.periodBox(0), "1");
    EXPECT_EQ(dlg.periodBox(1)->text(), "1");
    // Setting the text from code leaves the end period at 1, which gives the reversed range 2 to 1
    // that 确定 has to refuse.
    dlg.periodBox(0)->setText("2");
    dlg.ok();
    EXPECT_EQ(ui.prompts().join('|'), QStringLiteral("请重新设置会计期间上下限！"));
    EXPECT_NE(dlg.tag(), "OK");
    ui.clearRecords();
    dlg.periodBox(1)->setText("2");
    // The periods are now in order, so the quote in the item code is the only thing left to
    // refuse. The tag stays other than "OK" until a run passes every check.
    dlg.startItemBox()->setText("0'1");
    dlg.ok();
    EXPECT_EQ(ui.prompts().join('|'), kBadQueryText);
    EXPECT_NE(dlg.tag(), "OK");
    dlg.startItemBox()->clear();
    dlg.ok();
    EXPECT_EQ(dlg.tag(), "OK");
    const ItemDetailSettings s = dlg.settings();
    EXPECT_EQ(s.startPeriod, 2);
    EXPECT_EQ(s.endPeriod, 2);

    // The level box follows its tick box.
    EXPECT_FALSE(dlg.levelBox()->isEnabled());
    dlg.sumAccountsBox()->setChecked(true);
    EXPECT_TRUE(dlg.levelBox()->isEnabled());
}

TEST_F(ItemDetail, ExportCarriesEachRowsOwnPeriodAndZerosForEmptyAmounts) {
    item("01");
    itemBal(1, "1122", "01", 100, 10, 0, 10, 0);
    itemBal(2, "1122", "01", 110, 0, 30, 10, 30);
    auto* filter = new dlgObjFLT(*db);
    // The class is looked up by its number, because the list begins with departments (class 2) and
    // not with customers.
    filter->classList()->setCurrentIndex(filter->classList()->findData(1));
    filter->setStartPeriod(1);
    filter->periodBox(1)->setText("2");
    frmObjSubRpt w(*db, filter);
    w.QueryItemDetailPages();
    common::ExpData exp;
    w.describeExport(exp);
    // The export fetches its rows through this callback, which holds the window by reference, so
    // the window must outlive the export run.
    exp.LoadData = [&w](std::int32_t nRow, common::ColData& colData) { w.ExpData_LoadData(nRow, colData); };
    const QString file = path("detail.csv");
    ASSERT_TRUE(exp.RunExportTo(file, common::ExportFormat::CsvUtf8, QStringLiteral("核算项目明细表")).ok());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Accepts either kind of line ending and drops empty pieces, so a line break at the end of the
    // file does not count as a fifth line.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QRegularExpression("\\r?\\n"), Qt::SkipEmptyParts);
    // Heading, two periods of 1122, the total row (no period of its own).
    ASSERT_EQ(lines.size(), 4);
    // After period, currency, account and name come four debit and credit pairs: opening,
    // movement, year to date, closing. The side without an amount is written as 0.00, where the
    // screen's cell is empty.
    EXPECT_EQ(lines[1], QStringLiteral("1,人民币,1122,应收账款,100.00,0.00,10.00,0.00,10.00,0.00,110.00,0.00"));
    EXPECT_EQ(lines[2], QStringLiteral("2,人民币,1122,应收账款,110.00,0.00,0.00,30.00,10.00,30.00,80.00,0.00"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral(",人民币, ,   合  计,"))) << lines[3].toStdString();
}

// 明细账 follows the detail ledger's right, whatever row is current; a user
// without it is made through the rights window's code.
TEST_F(ItemDetail, TheDetailLedgerItemFollowsTheDetailLedgerRight) {
    item("01");
    itemBal(1, "1122", "01", 100);
    // The round with the right comes first, since logging on as the clerk lasts for the rest of
    // the test.
    for (bool granted : {true, false}) {
        SCOPED_TRACE(granted);
        if (!granted) {
            logOnAsClerk({{12, 2}});
            // Makes sure the clerk really lacks the right; otherwise the second round would prove
            // nothing.
            ASSERT_FALSE(admin::HasAccess(110, 4, 2, false));
        }
        auto* filter = new dlgObjFLT(*db);
        filter->classList()->setCurrentIndex(filter->classList()->findData(1));
        filter->setStartPeriod(1);
        frmObjSubRpt w(*db, filter);
        w.QueryItemDetailPages();
        ASSERT_EQ(w.report().pageCount(), 1);
        // Row 1 belongs to the headings and the other is the first account row, so the tool's
        // state must not depend on a row that can be drilled into.
        for (int row : {1, w.screenGrid().fixedRows() + 1}) {
            w.screenGrid().setCurrentRow(row);
            // The state is checked after the band has opened, both as the window reports it and on
            // the bar's own tool.
            w.BarBandOpen(QLatin1String(kViewBand));
            EXPECT_EQ(w.toolEnabled(QStringLiteral("SubLdg")), granted) << row;
            EXPECT_EQ(w.bar()->tool(QLatin1String(kViewBand), QStringLiteral("SubLdg"))->isEnabled(), granted) << row;
        }
    }
}

// A report in "(综合本位币)" opens the detail ledger on "(所有币别)", the
// entry whose code is as empty as its own, not in columns.
TEST_F(ItemDetail, ACompositeReportOpensTheDetailLedgerOnAllCurrencies) {
    ASSERT_TRUE(basedata::AddCurrency(*db, {QStringLiteral("USD"), test::u("美元"), 7}).ok());
    // Tests that drill down open the scratch database beforehand; the others in this group do
    // without it.
    ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
    item("01");
    // The only balance row stands under the currency code "*", and the report in this mode must
    // find it to have its one page.
    balanceRow(1, "1122", Y(100), {}, {}, {}, {}, Y(100), QStringLiteral("*"), 1, QStringLiteral("01"));
    std::vector<std::unique_ptr<QWidget>> opened;
    // The launcher puts windows into the list above instead of leaving them to the application, so
    // the test can count them and destroy them. The one it replaces is kept and put back at the
    // end.
    const common::WindowLauncher previous = common::InstallWindowLauncher(test::OwningLauncher(opened));
    OpenSubLedgerCount = 0;
    {
        auto* filter = new dlgObjFLT(*db);
        filter->classList()->setCurrentIndex(filter->classList()->findData(1));
        filter->currencyList()->setCurrentIndex(filter->currencyList()->findData(2));
        filter->setStartPeriod(1);
        frmObjSubRpt w(*db, filter);
        w.QueryItemDetailPages();
        ASSERT_EQ(w.report().pageCount(), 1);
        w.screenGrid().setCurrentRow(w.screenGrid().fixedRows() + 1);
        w.drillDown();
        // Checked first, because the filter read next is the launcher's shared one and means
        // something only once the drill-down has opened a ledger.
        ASSERT_EQ(opened.size(), 1u);
        const SubLedgerFilter f = SubLedgerLauncher::filter().filter();
        EXPECT_EQ(f.currencyMode, CurrencyMode::All);
        EXPECT_TRUE(f.includeItems);
        EXPECT_EQ(f.clsId, 1);
        EXPECT_EQ(f.objFrom, "01");
        EXPECT_EQ(f.acctFrom, "1122");
    }
    // The ledger window is destroyed before the launcher's filter is unloaded. Launcher, filter
    // and counter are shared by the whole process and must be back as they were for the next test.
    opened.clear();
    SubLedgerLauncher::unloadFilter();
    common::InstallWindowLauncher(previous);
    OpenSubLedgerCount = 0;
}

// A filter run left with 取消 changes nothing the window shows, prints or
// drills into: the next page is built with the values last confirmed,
// under the captions of that query.
TEST_F(ItemDetail, ACancelledFilterLeavesThePagesWithTheConfirmedValues) {
    ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
    for (const char* code : {"01", "02"}) {
        item(code);
        // Both items get the same figures, so the checks below hold for whichever page a move
        // leads to.
        itemBal(1, "1122", code, 100, 10, 0, 10, 0);
        itemBal(2, "1122", code, 110, 0, 30, 10, 30);
    }
    auto* filter = new dlgObjFLT(*db);
    filter->classList()->setCurrentIndex(filter->classList()->findData(1));
    filter->setStartPeriod(1);
    filter->periodBox(1)->setText("1");
    frmObjSubRpt w(*db, filter);
    w.QueryItemDetailPages();
    ASSERT_EQ(w.report().pageCount(), 2);
    // 期间, 科目代码 and 科目名称 stay while the amounts scroll.
    EXPECT_EQ(w.screenGrid().frozenCols(), 3);
    const QString caption = w.report().periodCaption();

    // Set up before the click, since the filter runs as a modal dialog and the click does not
    // return until it is closed. The edits are made first, then 取消 is pressed.
    test::PressInNextModal("btnCancel", [](QWidget* d) {
        auto* dialog = static_cast<dlgObjFLT*>(d);
        dialog->periodBox(1)->setText("2");
        dialog->sumAccountsBox()->setChecked(true);
        dialog->unpostedBox()->setChecked(true);
    });
    EXPECT_TRUE(w.Bar_Click("Filter"));
    // The dialog keeps what was typed into it even when cancelled, so the window must work from
    // its own copy of the confirmed settings and not ask the dialog again.
    EXPECT_EQ(filter->settings().endPeriod, 2);  // the dialog was left edited

    // Next builds the page of item 02 and Refresh builds the current page again. Had the edited
    // values been used, period 2 and the unposted choice would have come in; with the confirmed
    // ones the row is period 1, closing 100 + 10 = 110.
    for (const char* move : {"Next", "Refresh"}) {
        SCOPED_TRACE(move);
        EXPECT_TRUE(w.Bar_Click(move));
        EXPECT_EQ(w.settings().endPeriod, 1);
        EXPECT_EQ(w.report().periodCaption(), caption);
        ASSERT_EQ(w.report().rowCount(), 1);  // period 1 of 1122 only
        EXPECT_EQ(w.report().row(0).period, 1);
        EXPECT_EQ(w.report().row(0).end, Y(110));
    }

    // The drill-down takes the confirmed unposted choice.
    std::vector<std::unique_ptr<QWidget>> opened;
    const common::WindowLauncher previous = common::InstallWindowLauncher(test::OwningLauncher(opened));
    OpenSubLedgerCount = 0;
    w.screenGrid().setCurrentRow(w.screenGrid().fixedRows() + 1);
    w.drillDown();
    ASSERT_EQ(opened.size(), 1u);
    // The box in the dialog is still ticked at this point, so false can only come from the
    // confirmed settings.
    EXPECT_FALSE(SubLedgerLauncher::filter().filter().includeUnposted);
    opened.clear();
    SubLedgerLauncher::unloadFilter();
    common::InstallWindowLauncher(previous);
    OpenSubLedgerCount = 0;
}

TEST_F(ItemDetail, WindowBeepsPastTheLastPageAndLeavesNoWorkTable) {
    item("01");
    itemBal(2, "1122", "01", 100);
    voucher(2, 1, {{"1122", 7, 0, "赊销", "01"}, {"6001", 0, 7}});  // the current period: 1 is closed
    auto* filter = new dlgObjFLT(*db);
    filter->classList()->setCurrentIndex(filter->classList()->findData(1));
    filter->setStartPeriod(2);
    filter->unpostedBox()->setChecked(true);
    {
        frmObjSubRpt w(*db, filter);
        w.QueryItemDetailPages();
        ASSERT_EQ(w.report().pageCount(), 1);
        EXPECT_EQ(w.screenGrid().rows(), 2 + 1 + 1);  // headers, one account, the total row
        // There is one page, yet Next is still enabled: the tools follow the moves made so far,
        // not the number of pages.
        EXPECT_TRUE(w.toolEnabled("Next"));
        EXPECT_FALSE(w.toolEnabled("Prev"));
        EXPECT_EQ(tempTables(), 1);
        const int beeps = ui.beeps();
        // The click counts as handled even though there is no page to go to. It beeps, stays on
        // page 0, and from then on the forward tools are off and the backward ones on.
        EXPECT_TRUE(w.Bar_Click("Next"));
        EXPECT_EQ(ui.beeps(), beeps + 1);
        EXPECT_EQ(w.report().currentPage(), 0);
        EXPECT_TRUE(w.toolEnabled("First"));
        EXPECT_TRUE(w.toolEnabled("Prev"));
        EXPECT_FALSE(w.toolEnabled("Next"));
        EXPECT_FALSE(w.toolEnabled("Last"));
        // Printed and previewed under the report's name.
        test::RecordingPrintHost host;
        // The recording host is a local object, so the previous host is put back right after the
        // one click that needs it.
        LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
        EXPECT_TRUE(w.Bar_Click("PrintPre"));
        InstallLedgerPrintHost(previous);
        ASSERT_EQ(host.actions.size(), 1u);
        // The name is made from the class name and 明细表, so a report on another class prints under
        // another title.
        EXPECT_EQ(host.actions[0].first->ledgerName(), QStringLiteral("客户明细表"));
        EXPECT_EQ(w.classLabel()->text(), QStringLiteral("客户:"));
        EXPECT_EQ(w.itemLabel()->text(), QStringLiteral("01 - 客户01"));
        // The page moves are named by the class.
        const common::PageMoveTexts moves = w.pageMoveTexts();
        // The texts are indexed in the order of the moves: 0 is the first page, 1 the previous one
        // and 3 the last.
        EXPECT_EQ(moves.captions[0], QStringLiteral("第一客户(&D)"));
        EXPECT_EQ(moves.captions[3], QStringLiteral("最末客户(&L)"));
        EXPECT_EQ(moves.tips[1], QStringLiteral("上一客户"));
        EXPECT_EQ(moves.status[3], QStringLiteral("显示最后一个客户的明细表"));
        w.close();
        EXPECT_EQ(tempTables(), 0);
    }
    EXPECT_EQ(tempTables(), 0);
}

}  // namespace
}  // namespace qb::books
