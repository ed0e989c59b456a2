// The open-item list builder: which lines each mode lists, the running
// balance, the business subtotals, opening rows carrying only a balance,
// foreign lines, summaries from earlier entries, the item filter and the
// cells of a row.
#include "tests/contacts/contacts_fixture.h"

#include "contacts/openitems/open_item_list.h"
#include "platform/sql/db.h"

#include <gtest/gtest.h>

namespace qb::contacts {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Each test enters vouchers or opening rows, posts where needed, then calls refresh() and reads
// the result through count(), cells() and record(). Nothing is listed until refresh() has run, and
// each refresh() replaces the rows of the one before.
class ListBuilder : public test::ContactsFixture {
protected:
    void SetUp() override {
        ContactsFixture::SetUp();
        receivableCustomers();
        // The 9 is the FUID under which this list keeps its rows in GLShowTrans; the queries on
        // the scratch table below select by it.
        list = std::make_unique<OpenItemList>(*db, *temp, 9);
    }
    void TearDown() override {
        // The list was built on db and temp, so it is released before the base fixture takes them
        // down.
        list.reset();
        ContactsFixture::TearDown();
    }
    OpenItemListFilter filter() const {
        OpenItemListFilter f;
        f.acct = QStringLiteral("1122");
        f.cy = QStringLiteral("RMB");
        return f;
    }
    // Per record: business number (cell 6), summary (13), debit, credit and
    // balance (14-16) as shown texts.
    std::vector<QString> shown() {
        std::vector<QString> out;
        for (int i = 0; i < list->count(); ++i) {
            // cells() counts from 0, so c[5] is the cell called 6 above and c[15] the one called
            // 16.
            const QStringList c = list->cells(i);
            out.push_back(QStringList{c[5], c[12], c[13], c[14], c[15]}.join(QLatin1Char('/')));
        }
        return out;
    }
    std::unique_ptr<OpenItemList> list;
};

TEST_F(ListBuilder, RunningBalanceRunsOverTheListAndRestartsPerBusinessWithSubtotals) {
    voucher(1, 1, 1, {L("1122", 100, 0, "B2", "001").summary("b")});
    voucher(1, 2, 2, {L("1122", 0, 30, "A1", "001").summary("a")});
    voucher(1, 3, 3, {L("1122", 0, 20, "B2", "001").summary("b2")});
    post(1);
    ASSERT_TRUE(list->refresh(filter()).ok());
    // A1 comes before B2 although it was entered later. The balance runs through both: 0 - 30 =
    // -30, then + 100 = 70, then - 20 = 50.
    EXPECT_EQ(shown(), (std::vector<QString>{"A1/a/0.0000/30.0000/-30.0000", "B2/b/100.0000/0.0000/70.0000",
                                             "B2/b2/0.0000/20.0000/50.0000"}));
    OpenItemListFilter f = filter();
    f.sumByTransNo = true;
    ASSERT_TRUE(list->refresh(f).ok());
    // With subtotals, B2 starts again from zero: 100, then 80. The last row adds up both
    // businesses: debit 100, credit 30 + 20 = 50, balance 50.
    EXPECT_EQ(shown(), (std::vector<QString>{"A1/a/0.0000/30.0000/-30.0000", u("/小计/0.0000/30.0000/-30.0000"),
                                             "B2/b/100.0000/0.0000/100.0000", "B2/b2/0.0000/20.0000/80.0000",
                                             u("/小计/100.0000/20.0000/80.0000"), u("/总计/100.0000/50.0000/50.0000")}));
    EXPECT_TRUE(list->record(1)->sumRow);
    EXPECT_TRUE(list->record(5)->sumRow);
    EXPECT_FALSE(list->record(2)->sumRow);
    // The sum rows have an empty customer and the FRow of the next line.
    EXPECT_EQ(temp->scalar("SELECT group_concat(FRow || ':' || FCustID, ',') FROM (SELECT FRow, FCustID FROM "
                           "GLShowTrans WHERE FUID = 9 AND FTransID IS NULL ORDER BY FRow)")
                  ->toText(),
              "1:,3:,4:");
    // Nothing to list: no scratch row, not even a total.
    f.cust = QStringLiteral("002");
    // Class 1 makes the customer code count as a filter. Subtotals are still switched on in f, so
    // the empty result also covers the total row.
    f.classId = 1;
    ASSERT_TRUE(list->refresh(f).ok());
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(temp->scalar("SELECT COUNT(*) FROM GLShowTrans WHERE FUID = 9")->toInt(), 0);
}

TEST_F(ListBuilder, OpeningBalancesShowOnTheirSideAndTheBalanceRunsOn) {
    // The opening row has neither debit nor credit, only a balance of -300. It is shown as a
    // credit of 300, and business B continues from it: -300 + 100 = -200, then - 40 = -240.
    opening("1122", "001", "A", QDate(2023, 12, 31), 1, 0, 0, -300, u("余额"));
    voucher(1, 1, 1, {L("1122", 100, 0, "B", "001").summary("x")});
    voucher(1, 2, 2, {L("1122", 0, 40, "B", "001").summary("y")});
    post(1);
    ASSERT_TRUE(list->refresh(filter()).ok());
    EXPECT_EQ(shown(), (std::vector<QString>{u("A/余额/0.0000/300.0000/-300.0000"), "B/x/100.0000/0.0000/-200.0000",
                                             "B/y/0.0000/40.0000/-240.0000"}));
}

TEST_F(ListBuilder, WhatEachModeLists) {
    voucher(1, 1, 1, {L("1122", 100, 0, "A", "001")});
    voucher(1, 2, 2, {L("1122", 0, 100, "A", "001")});
    post(1);
    // Entered after post(1), so vouchers 3 and 4 both stay unposted.
    voucher(1, 3, 3, {L("1122", 5, 0, "U", "001")});  // unposted
    voucher(1, 4, 4, {L("1122", 6, 0, "D", "001")});
    // The deleted voucher D must appear in no mode.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDeleted = 1 WHERE FNum = 4").ok());
    // Only the debit line of A is written off; its credit line stays open. That is why A appears
    // once without includeDue and twice with it.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDue = 1 WHERE FNum = 1 AND FAcctID = '1122'").ok());
    opening("1122", "001", "O", QDate(2023, 12, 31), 1, 7, 0, 7);
    struct Case {
        const char* name;
        bool writeOff, includeDue, opening;
        QStringList numbers;
    };
    // The unposted U is offered in both pick modes but not for writing off. Opening mode lists the
    // opening row O alone.
    const Case cases[] = {
        {"pick", false, false, false, {"A", "O", "U"}},
        {"pick with written-off", false, true, false, {"A", "A", "O", "U"}},
        {"write-off", true, true, false, {"A", "A", "O"}},
        {"opening", false, false, true, {"O"}},
    };
    for (const Case& c : cases) {
        OpenItemListFilter f = filter();
        f.writeOff = c.writeOff;
        f.includeDue = c.includeDue;
        f.opening = c.opening;
        ASSERT_TRUE(list->refresh(f).ok()) << c.name;
        QStringList got;
        for (int i = 0; i < list->count(); ++i)
            got << list->cells(i)[5];
        EXPECT_EQ(got, c.numbers) << c.name;
    }
    // The mark of a written-off line, and none on an open one.
    OpenItemListFilter f = filter();
    f.includeDue = true;
    ASSERT_TRUE(list->refresh(f).ok());
    // The two A lines stand in voucher order, so the written-off debit of voucher 1 comes first
    // and the open credit of voucher 2 second.
    EXPECT_EQ(list->cells(0)[4], "*");
    EXPECT_EQ(list->cells(1)[4], "");
}

TEST_F(ListBuilder, ForeignLinesShowTheirForeignAmountAndQuantitiesAPrice) {
    dollar();
    openItemAccount("1123", u("外币应收"), "D", 1, "*");
    voucher(1, 1, 1, {L("1123", 700, 0, "F", "001").foreign("USD", 100).quantity(4)});
    // This line has no foreign amount set, so it is listed under RMB and not under USD, though the
    // account is the same.
    voucher(1, 2, 2, {L("1123", 0, 28, "R", "001")});
    post(1);
    OpenItemListFilter f = filter();
    f.acct = QStringLiteral("1123");
    f.cy = QStringLiteral("USD");
    ASSERT_TRUE(list->refresh(f).ok());
    ASSERT_EQ(list->count(), 1);
    const QStringList c = list->cells(0);
    EXPECT_EQ(c[13], "100.0000");
    EXPECT_EQ(c[16], "4");
    // The price comes from the foreign amount: 100 / 4 = 25. The base amount would have given 700
    // / 4 = 175.
    EXPECT_EQ(c[17], "25");
    f.cy = QStringLiteral("RMB");
    ASSERT_TRUE(list->refresh(f).ok());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->cells(0)[14], "28.0000");
    EXPECT_EQ(list->cells(0)[16], "0");  // a quantity of 0 shows 0 and 0
}

TEST_F(ListBuilder, ABlankSummaryTakesTheNearestEarlierEntry) {
    // Entries 2 and 4 are blank. Entry 4 must take the text of entry 3, not that of entry 1, which
    // tells the nearest earlier summary from the first one.
    voucher(1, 1, 1,
            {L("1122", 10, 0, "A", "001").summary(u("首行")), L("1122", 20, 0, "A", "001").summary(""),
             L("1122", 30, 0, "A", "001").summary(u("第三")), L("1122", 0, 60, "A", "001").summary("")});
    post(1);
    ASSERT_TRUE(list->refresh(filter()).ok());
    QStringList got;
    for (int i = 0; i < list->count(); ++i)
        got << list->cells(i)[12];
    EXPECT_EQ(got, (QStringList{u("首行"), u("首行"), u("第三"), u("第三")}));
}

TEST_F(ListBuilder, TheItemFilterFollowsTheClass) {
    voucher(1, 1, 1, {L("1122", 10, 0, "A", "001")});
    voucher(1, 2, 2, {L("1122", 20, 0, "B", "002")});
    post(1);
    struct Case {
        const char* name;
        int cls;
        QString obj, cust;
        int rows;
    };
    // One line belongs to customer 001 and one to 002. For class 1 only cust narrows the list, so
    // obj "001" still gives both rows, and "*" counts as no code at all.
    const Case cases[] = {
        {"customer", 1, {}, "002", 1},
        {"item code alone does not filter customers", 1, "001", {}, 2},
        {"no real code", 1, "*", "*", 2},
    };
    for (const Case& c : cases) {
        // Starting from a new filter keeps one case's codes out of the next.
        OpenItemListFilter f = filter();
        f.classId = c.cls;
        f.obj = c.obj;
        f.cust = c.cust;
        ASSERT_TRUE(list->refresh(f).ok()) << c.name;
        EXPECT_EQ(list->count(), c.rows) << c.name;
    }
}

}  // namespace
}  // namespace qb::contacts
