// The item general ledger: its pages (code ranges bound, a start code alone
// selecting that one code), the three rows per account with their direction
// in each currency mode, masked amounts, and the window offscreen: page
// moves, the launcher with an open window, the drill-down into the detail
// ledger.  Account sets are made by the program; items are posted through
// vouchers, the rows of other currencies written as posting leaves them.
#include "tests/books/ledger_fixture.h"
#include "tests/books/book_window_helpers.h"

#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "books/items/dlgAGLFilter.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/items/frmObjGenLdg.h"
#include "books/items/item_detail_report.h"
#include "books/subledger/frmSubLdg.h"
#include "books/items/object_general_ledger.h"
#include "common/export/export_protocol.h"
#include "admin/manager_db.h"
#include "admin/users_groups.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "db/calendar.h"
#include "db/oplog.h"
#include "db/scratch_db.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

using test::u;
using test::yuan;

// Gives the tests three level-1 items with no parent set: 01 and 0101 with debits on 1122, and 02
// with a credit on 2202. That 0101 begins with 01 does not make it a child; the roll-up tests set
// FParentID themselves.
class ItemLedger : public test::LedgerFixture {
protected:
    // The base class goes first because account(), voucher() and post() work on the open account
    // set. A failed ASSERT in here returns from this method only.
    void SetUp() override {
        LedgerFixture::SetUp();
        account("1122", "D", false, false, 1);
        account("2202", "C", false, false, 1);
        for (const char* code : {"01", "0101", "02"})
            ASSERT_TRUE(db->exec("INSERT INTO GLObj (FClsID, FObjID, FObjName, FDetail, FDeleted, FLevel) "
                                 "VALUES (1, ?, ?, 1, 0, 1)",
                                 {QString::fromLatin1(code), QString(u("客户") + QString::fromLatin1(code))})
                            .ok());
        // Posting period 1 leaves item 01 with 100 debit and 0101 with 50 debit on 1122, and item
        // 02 with 30 credit on 2202. The expected pages and amounts of most tests below start from
        // these three balances, so a changed figure here shows up in many places.
        voucher(1, 1, {{"1122", 100, 0, u("销售"), "01"}, {"6001", 0, 100, u("销售")}});
        voucher(1, 2, {{"1122", 50, 0, u("销售"), "0101"}, {"6001", 0, 50, u("销售")}});
        voucher(1, 3, {{"6602", 30, 0, u("费用")}, {"2202", 0, 30, u("费用"), "02"}});
        post(1);
        calendar = std::make_unique<db::AccountSetCalendar>(*db);
    }
    // The rights switch is a global, so a test that turned it on must not leave it on for the next
    // one. The calendar was built on *db and is let go before the base class tears down.
    void TearDown() override {
        admin::AcctRightsOn = false;
        calendar.reset();
        LedgerFixture::TearDown();
    }
    // Leaves the item and account bounds unset, so that a query takes in the whole class 1 in RMB;
    // the tests then narrow the copy they receive. The currencies list matters for the mode with
    // one column per currency, where a test replaces it.
    ItemLedgerSettings settings(int period = 1) const {
        ItemLedgerSettings s;
        s.period = period;
        s.cls = 1;
        s.cyCode = QStringLiteral("RMB");
        s.cyName = u("人民币");
        s.currencies = {{QStringLiteral("RMB"), u("人民币")}};
        return s;
    }
    // Reads the item codes from the page list alone, without loadPage(), so the book stays on the
    // page it was showing.
    static QStringList pages(const ItemGeneralLedger& book) {
        QStringList out;
        for (int i = 0; i < book.pageCount(); ++i)
            out << book.page(i).obj;
        return out;
    }
    // The rate of 7 is what the hand-written rows follow: 10 USD goes with 70 in base currency.
    void addUsd() {
        ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES ('USD', ?, '*', 7, 7)",
                             {u("美元")})
                        .ok());
    }
    // A balance row of either value (FBase 1: the base equivalent of a
    // foreign row), as posting writes it.
    void row(int period, const char* acct, const char* obj, const char* cy, bool base, double beg, double debit,
             double credit, double end) {
        // Debit and credit are written a second time as the year-to-date figures, so the third row
        // of an account repeats the period's amounts. REPLACE lets a test overwrite a balance that
        // is already there. Balances are signed: debit positive, credit negative, so a credit
        // balance of 15 is passed as -15.
        auto r = db->exec("INSERT OR REPLACE INTO GLBal (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBegBal, "
                          "FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          {period, QString::fromLatin1(acct), QString::fromLatin1(obj), QString::fromLatin1(cy), base,
                           yuan(beg), yuan(debit), yuan(credit), yuan(debit), yuan(credit), yuan(end)});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    std::unique_ptr<db::AccountSetCalendar> calendar;
};

// --- Pages -------------------------------------------------------------------

TEST_F(ItemLedger, PagesFollowTheRangesAndAStartCodeAloneSelectsThatCode) {
    // 1002 and its sub-account 100201 carry items too.
    row(1, "1002", "01", "RMB", false, 0, 5, 0, 5);
    // Item 02 has its 1002-side balance on the sub-account only, which lets the case ending at
    // 1002 show whether 100201 slipped in.
    row(1, "100201", "02", "RMB", false, 0, 5, 0, 5);
    // An empty string means that the bound is not set. Codes are compared as text: 0101 lies
    // between 01 and 02, so the range 01 to 02 holds all three, while 100201 sorts after 1002 and
    // falls outside a range ending there. A start with no end is no open range: 01 alone gives
    // neither 0101 nor 02.
    struct Case {
        const char* name;
        const char *fromObj, *toObj, *fromAcct, *toAcct;
        QStringList want;
    } cases[] = {
        {"start item alone", "01", "", "", "", {"01"}},
        {"start equals end", "01", "01", "", "", {"01"}},
        {"item range", "01", "02", "", "", {"01", "0101", "02"}},
        {"end item only", "", "0101", "", "", {"01", "0101"}},
        {"start account alone", "", "", "2202", "", {"02"}},
        {"end account 1002 leaves 100201 out", "", "", "1001", "1002", {"01"}},
        {"quote is a value, not SQL", "0'1", "", "", "", {}},
        {"no bounds", "", "", "", "", {"01", "0101", "02"}},
    };
    for (const Case& c : cases) {
        ItemLedgerSettings s = settings();
        s.fromObj = QString::fromLatin1(c.fromObj);
        s.toObj = QString::fromLatin1(c.toObj);
        s.fromAcct = QString::fromLatin1(c.fromAcct);
        s.toAcct = QString::fromLatin1(c.toAcct);
        ItemGeneralLedger book;
        // Finding no page still counts as Done, as the case with the quote shows: the code is
        // looked up literally, matches no item and leaves the page list empty.
        ASSERT_EQ(book.query(*db, *calendar, s), ItemLedgerOutcome::Done) << c.name;
        EXPECT_EQ(pages(book), c.want) << c.name;
    }
    // The account bound holds for the page's rows too.
    ItemLedgerSettings s = settings();
    // Item 01 has balances on 1002 and 1122. With no account bound its page lists both; the range
    // 1001 to 1002 set below must drop 1122 from the page as well as from the choice of pages.
    s.fromObj = QStringLiteral("01");
    ItemGeneralLedger book;
    ASSERT_EQ(book.query(*db, *calendar, s), ItemLedgerOutcome::Done);
    EXPECT_EQ(book.accountRows(), 2);  // 1002 and 1122
    s.toAcct = QStringLiteral("1002");
    s.fromAcct = QStringLiteral("1001");
    // Queries the same book again: the new result replaces the old one, so the count falls from 2
    // to 1 and does not add up.
    ASSERT_EQ(book.query(*db, *calendar, s), ItemLedgerOutcome::Done);
    ASSERT_EQ(book.accountRows(), 1);
    EXPECT_EQ(book.accountRow(0).acct, "1002");
}

TEST_F(ItemLedger, AnItemWithRowsOnlyInAnotherCurrencyHasNoPage) {
    addUsd();
    row(1, "1122", "02", "USD", false, 0, 10, 0, 10);
    ItemLedgerSettings s = settings();
    // Needed for the test to mean anything: item 02 also has an RMB balance on 2202 and would get
    // a page through it. Held to account 1122, it has the USD row alone.
    s.fromAcct = QStringLiteral("1122");
    ItemGeneralLedger book;
    ASSERT_EQ(book.query(*db, *calendar, s), ItemLedgerOutcome::Done);
    EXPECT_EQ(pages(book), (QStringList{"01", "0101"}));
    // The same data seen from the other side: in USD only item 02 has a balance, so the two items
    // with RMB rows lose their pages.
    s.mode = BookCyMode::Foreign;
    s.cyCode = QStringLiteral("USD");
    ASSERT_EQ(book.query(*db, *calendar, s), ItemLedgerOutcome::Done);
    EXPECT_EQ(pages(book), (QStringList{"02"}));
}

// --- Rows --------------------------------------------------------------------

TEST_F(ItemLedger, ThreeRowsPerAccountInBaseCurrency) {
    ItemGeneralLedger book;
    ASSERT_EQ(book.query(*db, *calendar, settings()), ItemLedgerOutcome::Done);
    // query() leaves the book on the first page, so the labels and rows below are those of item 01
    // without a loadPage() call.
    ASSERT_EQ(book.pageCount(), 3);
    EXPECT_EQ(book.fixedRows(), 1);
    EXPECT_EQ(book.columnCount(), 15);
    EXPECT_EQ(book.itemLabel(), u("(客户：01)客户01"));
    EXPECT_EQ(book.currencyLabel(), u("币别：人民币"));
    EXPECT_EQ(book.printLine4(), u("核算项目：(客户：01)客户01|币别：人民币"));
    ASSERT_EQ(book.bodyRows(), 3);
    // Body rows count from 1, but the cells in a list count from 0. Cells 0 to 3 are the keys
    // (account, class, item, currency), 4 to 7 the account code, name, currency and summary. Then
    // come debit and credit as foreign and base pairs in 8 to 11, the direction in 12 and the
    // balance pair in 13 and 14. In base currency mode the foreign cell of a pair stays empty.
    const QStringList opening = book.bodyCells(1), period = book.bodyCells(2), ytd = book.bodyCells(3);
    EXPECT_EQ(opening.mid(0, 5), (QStringList{"1122", "1", "01", "RMB", "1122"}));
    EXPECT_EQ(opening[7], u("期 初 余 额"));
    // An opening row shows no debit or credit at all, not even 0, and a zero balance reads 平 with
    // a 0 beside it.
    EXPECT_EQ(opening.mid(8), (QStringList{"", "", "", "", u("平"), "", "0"}));
    EXPECT_EQ(period.mid(4), (QStringList{"", "", "", u("本 期 合 计"), "", "100", "", "0", u("借"), "", "100"}));
    // The list ends after the credit pair: the year-to-date row has no direction or balance cells,
    // so it holds 12 entries where the other rows hold 15.
    EXPECT_EQ(ytd.mid(4), (QStringList{"", "", "", u("本 年 累 计"), "", "100", "", "0"}));

    // The credit account on the last page.
    ASSERT_TRUE(book.loadPage(2));
    EXPECT_EQ(book.itemLabel(), u("(客户：02)客户02"));
    // The posted balance is -30. On a credit account the sign is turned, so it shows as 贷 with a
    // positive 30.
    EXPECT_EQ(book.bodyCells(2).mid(12), (QStringList{u("贷"), "", "30"}));
    // Pages count from 0, so 3 is one past the end. A refused move must leave the current page in
    // place, which the window relies on when it beeps.
    EXPECT_FALSE(book.loadPage(3));
    EXPECT_EQ(book.pageIndex(), 2);
}

TEST_F(ItemLedger, DirectionOfTheBalance) {
    // With autoBalDC off, the account's own side gives the direction, and a balance on the other
    // side shows as negative: -20 on debit account 1122 is 借 -20. With it on, the sign decides and
    // the amount is shown positive: 贷 20. A balance of 0.004 counts as flat and keeps its sign,
    // even on a credit account where others are turned.
    struct Case {
        const char* name;
        bool autoBalDC;
        const char* acct;
        double end;
        const char* direction;
        const char* shown;
    } cases[] = {
        {"debit account, credit balance, by the account", false, "1122", -20, "借", "-20"},
        {"debit account, credit balance, by the sign", true, "1122", -20, "贷", "20"},
        {"credit account by the account", false, "2202", -30, "贷", "30"},
        {"credit account, debit balance, by the sign", true, "2202", 30, "借", "30"},
        {"under half a cent is flat", false, "2202", 0.004, "平", "0.004"},
    };
    for (const Case& c : cases) {
        setPref("FAutoBalDC", c.autoBalDC);
        // Period 2 has no posted vouchers, so the row written here is the only balance the query
        // can find for the account.
        row(2, c.acct, "02", "RMB", false, 0, 0, 0, c.end);
        ItemLedgerSettings s = settings(2);
        s.fromAcct = QString::fromLatin1(c.acct);
        ItemGeneralLedger book;
        ASSERT_EQ(book.query(*db, *calendar, s), ItemLedgerOutcome::Done) << c.name;
        ASSERT_EQ(book.bodyRows(), 3) << c.name;
        EXPECT_EQ(book.bodyCells(2).mid(12), (QStringList{u(c.direction), "", QString::fromLatin1(c.shown)})) << c.name;
        // Clears the row so that the next case, which may use another account, starts from an
        // empty period 2.
        ASSERT_TRUE(db->exec("DELETE FROM GLBal WHERE FPeriod = 2").ok());
    }
}

TEST_F(ItemLedger, ForeignCurrencyRowsCarryTheirBaseTwins) {
    addUsd();
    // The two rows differ only in FBase: the first holds the USD amounts, the second their base
    // equivalent at 7, so -5 goes with -35 and -15 with -105. The ledger puts both into one line.
    row(1, "2202", "02", "USD", false, -5, 0, 10, -15);
    row(1, "2202", "02", "USD", true, -35, 0, 70, -105);
    ItemLedgerSettings s = settings();
    s.mode = BookCyMode::Foreign;
    s.cyCode = QStringLiteral("USD");
    s.cyName = u("美元");
    ItemGeneralLedger book;
    ASSERT_EQ(book.query(*db, *calendar, s), ItemLedgerOutcome::Done);
    ASSERT_EQ(pages(book), (QStringList{"02"}));
    EXPECT_EQ(book.fixedRows(), 2);
    // The second header row exists only because amounts are split into foreign and base columns;
    // base currency mode has a single fixed row.
    EXPECT_EQ(book.headerText(2), u("||||||||原币|本位币|原币|本位币||原币|本位币|"));
    EXPECT_EQ(book.bodyCells(1)[6], u("美元"));
    // Credit balances shown positive, the twin with the same treatment.
    EXPECT_EQ(book.bodyCells(1).mid(8), (QStringList{"", "", "", "", u("贷"), "5", "35"}));
    EXPECT_EQ(book.bodyCells(2).mid(8), (QStringList{"0", "0", "10", "70", u("贷"), "15", "105"}));
    EXPECT_EQ(book.bodyCells(3).mid(8), (QStringList{"0", "0", "10", "70"}));
    // Captions count columns from 1, so column 10 is cell 9 of the lists above.
    EXPECT_EQ(book.columnCaption(10), u("本位币借方"));

    // Without a twin the base cells stay empty.
    ASSERT_TRUE(db->exec("DELETE FROM GLBal WHERE FCyID = 'USD' AND FBase").ok());
    ASSERT_EQ(book.query(*db, *calendar, s), ItemLedgerOutcome::Done);
    // A missing base row is shown as empty cells, not as 0, so the reader can tell an absent
    // equivalent from a zero one.
    EXPECT_EQ(book.bodyCells(2).mid(8), (QStringList{"0", "", "10", "", u("贷"), "15", ""}));
}

TEST_F(ItemLedger, AllCurrenciesInColumns) {
    addUsd();
    row(1, "1122", "01", "USD", false, 0, 10, 0, 10);
    // The row under currency * is the total in base currency: 100 RMB plus 10 USD at 7 makes 170.
    row(1, "1122", "01", "*", false, 0, 170, 0, 170);
    // The total is zero on purpose though the account has 30 RMB. It shows below that the base
    // column repeats the stored total row and does not add up the currencies.
    row(1, "2202", "02", "*", false, 0, 0, 0, 0);
    ItemLedgerSettings s = settings();
    s.mode = BookCyMode::AllColumns;
    s.currencies = {{QStringLiteral("RMB"), u("人民币")}, {QStringLiteral("USD"), u("美元")}};
    ItemGeneralLedger book;
    ASSERT_EQ(book.query(*db, *calendar, s), ItemLedgerOutcome::Done);
    ASSERT_EQ(pages(book), (QStringList{"01", "0101", "02"}));
    // Eight leading columns, three groups (debit, credit, balance) of two currencies plus the base
    // total, and one direction column: 8 + 3 * 3 + 1 = 18. A further currency would add three
    // more.
    EXPECT_EQ(book.columnCount(), 18);
    EXPECT_EQ(book.headerText(1), u("||||科目代码$|科目名称$|币别$|摘要$|借方+|+||贷方+|+||余额+|+|+||"));
    // Each column ends in a bar, so the number of bars must equal the column count even where a
    // heading spans several columns with +.
    EXPECT_EQ(book.headerText(1).count('|'), 18);
    EXPECT_EQ(book.headerText(2), u("||||||||人民币|美元|本位币|人民币|美元|本位币||人民币|美元|本位币|"));
    EXPECT_EQ(book.columnCaption(13), u("美元贷方"));
    EXPECT_EQ(book.columnCaption(14), u("本位币贷方"));
    EXPECT_EQ(book.columnCaption(18), u("本位币余额"));
    EXPECT_EQ(book.columnCaption(15), u("余额借贷"));
    EXPECT_EQ(book.currencyLabel(), u("币别：所有货币"));
    // Page 01: RMB 100 posted, USD 10, the total 170.
    EXPECT_EQ(book.bodyCells(2).mid(7), (QStringList{u("本 期 合 计"), "100", "10", "170", "0", "0", "0", u("借"),
                                                     "100", "10", "170"}));
    // Cells 0 to 7, then three debits and three credits: the year-to-date row again stops before
    // the direction.
    EXPECT_EQ(book.bodyCells(3).size(), 14);
    // Page 02: a credit account; the direction by the account, amounts negated.
    ASSERT_TRUE(book.loadPage(2));
    EXPECT_EQ(book.bodyCells(1).mid(7), (QStringList{u("期 初 余 额"), "", "", "", "", "", "", u("平"), "0", "0", "0"}));
    // The direction is 贷 although the stored total is 0, so a zero in the base column does not
    // make the row flat while a currency still has a balance.
    EXPECT_EQ(book.bodyCells(2)[14], u("贷"));
    // A currency without a row shows 0 here, unlike the missing base equivalent in foreign
    // currency mode, which stays empty.
    EXPECT_EQ(book.bodyCells(2).mid(15), (QStringList{"30", "0", "0"}));
}

TEST_F(ItemLedger, WithoutTheAccountRightAmountsAreMasked) {
    admin::AcctRightsOn = true;
    // No window of the program takes an account right away (the account
    // rights are granted with every new account): the row goes by hand.
    if (db->tableExists("GLAcctRight")) {
        ASSERT_TRUE(db->exec("DELETE FROM GLAcctRight WHERE FAcctID = '1122'").ok());
    }
    // Makes sure the right is really gone; otherwise the masks below would be missing for a reason
    // that has nothing to do with the ledger.
    ASSERT_FALSE(admin::HasAccountRight(QStringLiteral("1122")));
    ItemGeneralLedger book;
    ASSERT_EQ(book.query(*db, *calendar, settings()), ItemLedgerOutcome::Done);
    // Cells that would be empty anyway stay empty, so the opening row masks only direction and
    // balance. The year-to-date row, however, gets a masked direction and balance that it does not
    // have when the amounts may be seen.
    EXPECT_EQ(book.bodyCells(1).mid(7), (QStringList{u("期 初 余 额"), "", "", "", "", "**", "", "*****"}));
    EXPECT_EQ(book.bodyCells(3).mid(7),
              (QStringList{u("本 年 累 计"), "", "*****", "", "*****", "**", "", "*****"}));
}

TEST_F(ItemLedger, FilterOffersColumnsOnlyWithASecondCurrency) {
    {
        // The dialog lives in a block of its own, so it is gone before USD is added, and a new one
        // is made for the two-currency list.
        dlgAGLFilter one(*db);
        EXPECT_EQ(one.currencyList()->count(), 1);  // the base currency alone
        EXPECT_EQ(one.classList()->currentData().toInt(), 1);
        one.periodBox()->setText(QStringLiteral("0"));
        one.ok();
        EXPECT_EQ(one.tag(), "OK");
        EXPECT_EQ(one.settings().period, 1);  // 0 becomes the current period
        EXPECT_EQ(one.settings().mode, BookCyMode::Base);
    }
    addUsd();
    dlgAGLFilter two(*db);
    QComboBox* cy = two.currencyList();
    // Two currencies bring two further entries, the composite at index 2 and the columns at index
    // 3, hence 4 in all; with one currency neither is offered.
    ASSERT_EQ(cy->count(), 4);
    EXPECT_TRUE(cy->itemText(2).startsWith(u("(综合本位币)")));
    EXPECT_TRUE(cy->itemText(3).startsWith(u("(所有币别多栏式)")));
    cy->setCurrentIndex(3);
    const ItemLedgerSettings s = two.settings();
    EXPECT_EQ(s.mode, BookCyMode::AllColumns);
    // Only real currencies go into the list the columns are built from; the two extra entries of
    // the combo box must not turn up in it.
    ASSERT_EQ(s.currencies.size(), 2u);
    EXPECT_EQ(s.currencies[0].code, "RMB");
    EXPECT_EQ(s.currencies[1].code, "USD");
}

TEST_F(ItemLedger, RollUpSumsDescendantsIntoTheParentAndLeavesGLObjBalAlone) {
    // 0101 becomes the child of 01, which turns into a parent item.
    ASSERT_TRUE(db->exec("UPDATE GLObj SET FParentID = '01', FLevel = 2 WHERE FClsID = 1 AND FObjID = '0101'").ok());
    ASSERT_TRUE(db->exec("UPDATE GLObj SET FDetail = 0 WHERE FClsID = 1 AND FObjID = '01'").ok());
    addUsd();
    row(1, "1122", "0101", "USD", false, 0, 10, 0, 10);
    row(1, "1122", "0101", "USD", true, 0, 70, 0, 70);
    // Taken before the first query, so the comparison further down covers both roll-ups, in RMB
    // and in USD.
    const std::int64_t shared = count("SELECT count(*) FROM GLObjBal");
    ItemLedgerSettings s = settings();
    s.rollUp = true;
    s.fromObj = QStringLiteral("01");
    ItemGeneralLedger book;
    ASSERT_EQ(book.query(*db, *calendar, s), ItemLedgerOutcome::Done);
    ASSERT_EQ(pages(book), (QStringList{"01"}));
    // The parent's own posted 100 is zeroed; it carries its child's 50.
    EXPECT_EQ(book.bodyCells(2).mid(8), (QStringList{"", "50", "", "0", u("借"), "", "50"}));

    // The base twins come from the rolled-up rows too.
    s.mode = BookCyMode::Foreign;
    s.cyCode = QStringLiteral("USD");
    s.cyName = u("美元");
    ASSERT_EQ(book.query(*db, *calendar, s), ItemLedgerOutcome::Done);
    ASSERT_EQ(pages(book), (QStringList{"01"}));
    EXPECT_EQ(book.bodyCells(2).mid(8), (QStringList{"10", "70", "0", "0", u("借"), "10", "70"}));
    EXPECT_EQ(count("SELECT count(*) FROM GLObjBal"), shared);

    // A parent code that names no item: the roll-up's message, an empty book.
    ASSERT_TRUE(db->exec("UPDATE GLObj SET FParentID = '09' WHERE FClsID = 1 AND FObjID = '0101'").ok());
    // Empties the record of message boxes, so the box checked below must come from this query. Its
    // text names the child 0101, whose parent is wrong.
    ui.clearRecords();
    EXPECT_EQ(book.query(*db, *calendar, s), ItemLedgerOutcome::RollUpFailed);
    EXPECT_EQ(book.pageCount(), 0);
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_TRUE(ui.lastBox().prompt.contains("0101")) << ui.lastBox().prompt.toStdString();
}

// Every book rolls up into a table of its own: a detail report rolled up
// for another period in another window leaves the pages this ledger moves
// through as they were, and the other way round; the tables go with the
// books.
TEST_F(ItemLedger, RolledUpPagesStayWhenAnotherItemBookRollsUp) {
    ASSERT_TRUE(db->exec("UPDATE GLObj SET FParentID = '01', FLevel = 2 WHERE FClsID = 1 AND FObjID = '0101'").ok());
    ASSERT_TRUE(db->exec("UPDATE GLObj SET FDetail = 0 WHERE FClsID = 1 AND FObjID = '01'").ok());
    // Period 2 is given different content, item 02 with 7, so a table shared by the two books
    // would visibly change the ledger's period 1 pages.
    row(2, "1122", "02", "RMB", false, 0, 7, 0, 7);
    // Temporary tables are listed in SQLite's sqlite_temp_master, not in sqlite_master. The count
    // is compared with its value at the start, so tables that were there already do no harm.
    auto rollups = [&] { return count("SELECT count(*) FROM sqlite_temp_master WHERE name LIKE 'ObjBalRollup%'"); };
    const std::int64_t tablesBefore = rollups();
    {
        // The block ends the life of both books before the tables are counted again; moving the
        // last check inside would find their tables still there.
        ItemLedgerSettings s = settings(1);
        s.rollUp = true;
        ItemGeneralLedger book;
        ASSERT_EQ(book.query(*db, *calendar, s), ItemLedgerOutcome::Done);
        ASSERT_GE(book.pageCount(), 2);
        // Loads the pages one after another, because that is where a changed roll-up table would
        // show. It uses EXPECT since the ASSERT macros need a function returning void. Afterwards
        // the book stands on its last page.
        auto allPages = [&] {
            std::vector<QStringList> out;
            for (int p = 0; p < book.pageCount(); ++p) {
                EXPECT_TRUE(book.loadPage(p));
                QStringList cells;
                for (int r = 1; r <= book.bodyRows(); ++r)
                    cells << book.bodyCells(r);
                out.push_back(cells);
            }
            return out;
        };
        const std::vector<QStringList> shown = allPages();
        // Two empty books would also compare equal, so the first page must have cells for the
        // comparison to prove something.
        ASSERT_FALSE(shown.front().isEmpty());

        ItemDetailSettings d;
        d.startPeriod = d.endPeriod = 2;
        d.cls = 1;
        d.clsName = u("客户");
        d.cyCode = QStringLiteral("RMB");
        d.cyName = u("人民币");
        d.rollUp = true;
        ItemDetailReport report(*db);
        ASSERT_TRUE(report.queryPages(*calendar, d));
        ASSERT_EQ(report.pageCount(), 1);
        ASSERT_TRUE(report.buildPage(d, 0));
        ASSERT_EQ(report.rowCount(), 1);
        EXPECT_EQ(report.row(0).debit, yuan(7));

        // The ledger's next and previous pages, after the report's roll-up.
        EXPECT_EQ(allPages(), shown);
        // The report's page, after the ledger queried its period again.
        ASSERT_EQ(book.query(*db, *calendar, s), ItemLedgerOutcome::Done);
        // Builds the page again without queryPages(), so it reads the roll-up made earlier; 7
        // shows that the ledger's second query for period 1 did not overwrite it.
        ASSERT_TRUE(report.buildPage(d, 0));
        ASSERT_EQ(report.rowCount(), 1);
        EXPECT_EQ(report.row(0).debit, yuan(7));
    }
    EXPECT_EQ(rollups(), tablesBefore);
}

// --- Window ------------------------------------------------------------------

class ItemLedgerWindow : public ItemLedger {
protected:
    // The launcher in place before is kept for TearDown. The count of open detail ledgers is a
    // global and starts from 0, as the drill-down test checks its exact value.
    void SetUp() override {
        ItemLedger::SetUp();
        OpenSubLedgerCount = 0;
        // A stand-in of the frame's runner: right, an open window of the
        // name brought up, else log 1, create, filter, log 3 or 2.
        m_previous = common::InstallWindowLauncher(test::OwningLauncher(opened, true));
        RegisterItemGeneralLedgerCommands();
    }
    // The windows go first, while the database and the launcher are still there, then the shared
    // filter. Objects given to deleteLater() would linger with no event loop running, so their
    // deletion is forced here, before the base class tears down the account set.
    void TearDown() override {
        opened.clear();
        SubLedgerLauncher::unloadFilter();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        common::InstallWindowLauncher(m_previous);
        common::UnregisterNavigatorCommand(QStringLiteral("mnuWObjGenLdg"));
        OpenSubLedgerCount = 0;
        ItemLedger::TearDown();
    }
    std::vector<int> logStates(const char* id) { return test::LogStates(*db, id); }
    // The button press must be arranged before the command runs, because the filter dialog is
    // modal and the command does not return until it closes. prepare can fill in the dialog before
    // OK is pressed. The window returned belongs to opened; the cast is unchecked and takes the
    // last window launched to be an item ledger.
    frmObjGenLdg* open(std::function<void(QWidget*)> prepare = {}) {
        test::PressInNextModal("btnOK", std::move(prepare));
        common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWObjGenLdg"));
        return opened.empty() ? nullptr : static_cast<frmObjGenLdg*>(opened.back().get());
    }
    void press(frmObjGenLdg* w, const char* button) { w->hiddenButton(QString::fromLatin1(button))->click(); }
    std::vector<std::unique_ptr<QWidget>> opened;

private:
    common::WindowLauncher m_previous;
};

TEST_F(ItemLedgerWindow, PageMovesBeepPastTheEndAndKeepThePage) {
    frmObjGenLdg* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(logStates("F003011"), (std::vector<int>{1, 3}));
    LedgerGrid& g = w->screenGrid();
    EXPECT_EQ(w->book().pageCount(), 3);
    EXPECT_EQ(g.rows(), g.fixedRows() + 3);
    EXPECT_EQ(w->itemLabel()->text(), u("(客户：01)客户01"));
    // Grid rows and columns count from 1 and the fixed rows come first, so this is the first body
    // row and its visible account code, cell 4 of bodyCells().
    EXPECT_EQ(g.cellText(g.fixedRows() + 1, 5), "1122");
    EXPECT_FALSE(w->toolEnabled("First"));
    EXPECT_FALSE(w->toolEnabled("Prev"));
    EXPECT_TRUE(w->toolEnabled("Next"));
    EXPECT_TRUE(w->toolEnabled("Last"));

    EXPECT_TRUE(w->Bar_Click("Last"));
    EXPECT_EQ(w->book().pageIndex(), 2);
    EXPECT_EQ(w->itemLabel()->text(), u("(客户：02)客户02"));
    const int beeps = ui.beeps();
    // The hidden button still runs the move on the last page, where the toolbar's Next is
    // disabled, so this is the way to reach the beep.
    press(w, "btnMoveNext");
    EXPECT_EQ(ui.beeps(), beeps + 1);
    EXPECT_EQ(w->book().pageIndex(), 2);
    EXPECT_EQ(w->itemLabel()->text(), u("(客户：02)客户02"));
    EXPECT_TRUE(w->toolEnabled("First"));
    EXPECT_TRUE(w->toolEnabled("Prev"));
    EXPECT_FALSE(w->toolEnabled("Next"));
    EXPECT_FALSE(w->toolEnabled("Last"));

    press(w, "btnMovePrev");
    EXPECT_EQ(w->book().pageIndex(), 1);
    EXPECT_TRUE(w->toolEnabled("Next"));
    press(w, "btnMoveFirst");
    // Already on the first page, so this is the second beep; the two moves in between, back to
    // page 1 and then to page 0, made none.
    press(w, "btnMovePrev");
    EXPECT_EQ(ui.beeps(), beeps + 2);
    EXPECT_EQ(w->book().pageIndex(), 0);

    // A refresh that finds no page clears the item and leaves no rows.
    ASSERT_TRUE(db->exec("DELETE FROM GLBal WHERE FClsID = 1").ok());
    // Refresh reads the balances again, so the pages held from the first query do not survive the
    // deletion.
    EXPECT_TRUE(w->Bar_Click("Refresh"));
    EXPECT_EQ(w->book().pageCount(), 0);
    EXPECT_EQ(w->itemLabel()->text(), QString());
    EXPECT_EQ(g.rows(), g.fixedRows());
    EXPECT_FALSE(w->toolEnabled("Next"));
    EXPECT_FALSE(w->toolEnabled("SubLdg"));
}

// A filter run edited and cancelled leaves the dialog edited; 刷新 queries
// the conditions last confirmed.
TEST_F(ItemLedgerWindow, RefreshQueriesTheConditionsLastConfirmed) {
    frmObjGenLdg* w = open();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->book().pageCount(), 3);
    test::PressInNextModal("btnCancel", [](QWidget* d) { d->findChild<QLineEdit*>("txtStartObj")->setText("01"); });
    EXPECT_TRUE(w->Bar_Click("Filter"));
    EXPECT_EQ(w->filterDialog().findChild<QLineEdit*>("txtStartObj")->text(), "01");
    EXPECT_TRUE(w->Bar_Click("Refresh"));
    // With the edited start item 01 there would be a single page; 3 shows that the cancelled text
    // was not used, although the dialog still holds it.
    EXPECT_EQ(w->book().pageCount(), 3);
    EXPECT_TRUE(w->settings().fromObj.isEmpty());
}

TEST_F(ItemLedgerWindow, LauncherWithTheWindowOpenBringsItUpAndLogsNothing) {
    frmObjGenLdg* w = open([](QWidget* d) { d->findChild<QLineEdit*>("txtStartObj")->setText("01"); });
    ASSERT_TRUE(w);
    EXPECT_EQ(w->book().pageCount(), 1);
    const std::vector<int> before = logStates("F003011");
    ui.clearRecords();
    // A filter dialog shown now would be a fault: cancel it rather than hang.
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
    OpenItemGeneralLedger();
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(logStates("F003011"), before);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(ItemLedgerWindow, DrillDownFromACompositeRowOpensAllCurrenciesInColumns) {
    ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
    addUsd();
    row(1, "1122", "01", "*", false, 0, 100, 0, 100);
    frmObjGenLdg* w = open([](QWidget* d) {
        // The entry is found by how its text begins, not by index or full text, so the test does
        // not depend on its place in the list.
        auto* cy = d->findChild<QComboBox*>("lstCy");
        cy->setCurrentIndex(cy->findText(u("(综合本位币)"), Qt::MatchStartsWith));
    });
    ASSERT_TRUE(w);
    ASSERT_EQ(w->book().settings().mode, BookCyMode::Composite);
    LedgerGrid& g = w->screenGrid();
    ASSERT_EQ(g.rows(), g.fixedRows() + 3);
    // Column 4 holds the currency key, and the period row carries it too although its visible
    // account cells are blank.
    EXPECT_EQ(g.cellText(g.fixedRows() + 2, 4), "*");

    // Enter on the period row: one detail ledger, not one per signal.
    g.setCurrentRow(g.fixedRows() + 2);
    QTest::keyClick(&g, Qt::Key_Return);
    ASSERT_EQ(OpenSubLedgerCount, 1);
    const SubLedgerFilter f = SubLedgerLauncher::filter().filter();
    // The composite row stands for all currencies together, so the detail ledger opens with a
    // column for each. The single period and the account of the row become both ends of their
    // ranges.
    EXPECT_EQ(f.currencyMode, CurrencyMode::AllInColumns);
    EXPECT_EQ(f.startPeriod, 1);
    EXPECT_EQ(f.endPeriod, 1);
    EXPECT_EQ(f.acctFrom, "1122");
    EXPECT_EQ(f.acctTo, "1122");
    // The item ledger and the detail ledger share one launcher and one list; the count must hold
    // before the last entry is cast to the detail ledger's type.
    ASSERT_EQ(opened.size(), 2u);
    auto* ledger = static_cast<frmSubLdg*>(opened.back().get());
    EXPECT_EQ(ledger->currencyLabel()->text(), u("币别：(所有币别多栏式)"));
}

TEST_F(ItemLedgerWindow, ExportHandsOverTheShownColumnsWithExactAmounts) {
    frmObjGenLdg* w = open();
    ASSERT_TRUE(w);
    common::ExpData exp;
    w->describeExport(exp);
    // Code, name, caption, debit, credit, direction, balance: the hidden
    // keys, currency and foreign columns stay out.
    ASSERT_EQ(exp.ColumnCount(), 7);
    QStringList captions;
    for (int c = 1; c <= exp.ColumnCount(); ++c)
        captions << exp.ColumnCaption(c);
    EXPECT_EQ(captions, (QStringList{u("科目代码"), u("科目名称"), u("摘要"), u("借方"), u("贷方"), u("余额借贷"), u("余额")}));
    EXPECT_EQ(exp.ColumnType(4), common::ExportType::Double);
    EXPECT_EQ(exp.ColumnType(6), common::ExportType::Text);
    EXPECT_EQ(exp.RowCount(), 3);
    common::ColData period(7);
    w->ExpData_LoadData(2, period);
    EXPECT_EQ(std::get<QString>(period.value(3)), u("本 期 合 计"));
    // The value is the exact Money amount, not the text of the cell, even though the column is
    // declared as Double.
    EXPECT_EQ(std::get<Money>(period.value(4)), yuan(100));
    EXPECT_EQ(std::get<QString>(period.value(6)), u("借"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(period.value(1)));  // only the opening row names the account
}

TEST_F(ItemLedgerWindow, LauncherRefusesWithoutTheRight) {
    // The general ledger's right is not the item ledger's.
    logOnAsClerk({{1, 2}});
    ui.clearRecords();
    // Called directly and not through open(), since no filter dialog should appear and a button
    // press arranged for it would be left waiting. The refusal comes before any window is made or
    // log entry written.
    OpenItemGeneralLedger();
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("没有权限［"))) << ui.lastBox().prompt.toStdString();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(logStates("F003011").empty());
}

}  // namespace
}  // namespace qb::books
