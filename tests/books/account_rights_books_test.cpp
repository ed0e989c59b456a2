// Account rights in the balance books: a user who may not see an account
// sees "*****" for its amounts in the trial balance, the account balance
// sheet, the daily account report and the item detail report, as the
// general ledger shows it, and no total that holds its figures.
#include "tests/books/ledger_fixture.h"
#include "tests/support/midyear_set.h"

#include "books/items/item_detail_report.h"
#include "books/items/object_balance_book.h"

#include "admin/admin_globals.h"
#include "books/balances/account_balance_book.h"
#include "books/balances/balance_books.h"
#include "books/balances/general_ledger_book.h"
#include "books/balances/trial_balance_book.h"
#include "books/daily/daily_report.h"
#include "common/app_session.h"
#include "db/calendar.h"

#include <gtest/gtest.h>

namespace qb::books {
namespace {

using test::u;

class AccountRightsBooks : public test::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        voucher(1, 1, {{"100201", 100, 0, u("存入")}, {"6001", 0, 100, u("收入")}});
        voucher(1, 2, {{"6602", 30, 0, u("付费")}, {"1001", 0, 30, u("付费")}});
        post(1);
        // The user may not see 6602.  The program keeps account rights in
        // GLAcctRight (one row per user and account, granted for every new
        // account); the restriction is written as the set keeps it.
        const bool byIdentity = db->columnExists("GLAcctRight", "FBinUser");
        auto r = byIdentity ? db->exec("INSERT OR REPLACE INTO GLAcctRight (FID, FBinUser, FAcctID, FRight) "
                                       "VALUES (?, ?, '6602', 0)",
                                       {common::CurrentSession.userNumber, common::CurrentSession.FbinPID})
                            : db->exec("INSERT OR REPLACE INTO GLAcctRight (FID, FAcctID, FRight) VALUES (?, '6602', 0)",
                                       {common::CurrentSession.userNumber});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
        for (const char* a : {"1001", "1002", "100201", "6001"}) {
            auto g = byIdentity ? db->exec("INSERT OR REPLACE INTO GLAcctRight (FID, FBinUser, FAcctID, FRight) "
                                           "VALUES (?, ?, ?, 1)",
                                           {common::CurrentSession.userNumber, common::CurrentSession.FbinPID,
                                            QString::fromLatin1(a)})
                                : db->exec("INSERT OR REPLACE INTO GLAcctRight (FID, FAcctID, FRight) VALUES (?, ?, 1)",
                                           {common::CurrentSession.userNumber, QString::fromLatin1(a)});
            ASSERT_TRUE(g.ok());
        }
        admin::AcctRightsOn = true;  // the fixture puts the switch back
    }

    // The amount cells of a row: those that are not blank.
    static QStringList amounts(const QStringList& cells, int from, int to) {
        QStringList out;
        for (int c = from; c <= to && c <= cells.size(); ++c)
            if (!cells.value(c - 1).trimmed().isEmpty())
                out << cells.value(c - 1);
        return out;
    }
};

TEST_F(AccountRightsBooks, AnAccountTheUserMayNotSeeIsMaskedWithTheTotalsThatHoldIt) {
    db::AccountSetCalendar calendar(*db);
    const QString mask = kNoRightAmount;

    // The general ledger, the rule the others follow.
    {
        GeneralLedgerSettings s;
        s.cyCode = QStringLiteral("RMB");
        s.startPeriod = s.endPeriod = 1;
        GeneralLedgerBook book;
        ASSERT_EQ(book.query(*db, calendar, s), GeneralLedgerOutcome::Done);
        int masked = 0;
        for (int r = 1; r <= book.bodyRows(); ++r) {
            const QStringList c = book.bodyCells(r);
            if (c.value(0) == QLatin1String("6602") && c.value(12) == mask)
                ++masked;
        }
        EXPECT_GT(masked, 0);
    }

    // The trial balance: 6602's amounts and the total row, which counts it.
    {
        TrialBalanceSettings s;
        s.period = 1;
        s.acctLevel = 1;
        TrialBalanceBook book;
        ASSERT_TRUE(book.query(*db, calendar, s));
        bool seen = false;
        for (int r = 1; r < book.bodyRows(); ++r) {
            const QStringList c = book.bodyCells(r);
            SCOPED_TRACE(c.join("|").toStdString());
            const QStringList a = amounts(c, 3, 8);
            if (c.value(0) == QLatin1String("6602")) {
                seen = true;
                ASSERT_FALSE(a.isEmpty());
                for (const QString& t : a)
                    EXPECT_EQ(t, mask);
            } else {
                EXPECT_FALSE(a.contains(mask));
            }
        }
        EXPECT_TRUE(seen);
        for (const QString& t : amounts(book.bodyCells(book.bodyRows()), 3, 8))
            EXPECT_EQ(t, mask);
        // The export takes the masked text, not a figure.
        EXPECT_FALSE(book.exportFields(book.bodyRows()).contains(QStringLiteral("130.00")));
    }

    // The account balance sheet.
    {
        AccountBalanceSettings s;
        s.cyCode = QStringLiteral("RMB");
        s.firstPeriod = s.lastPeriod = 1;
        AccountBalanceBook book;
        ASSERT_EQ(book.query(*db, calendar, s), AccountBalanceOutcome::Done);
        bool seen = false;
        for (int r = 1; r < book.bodyRows(); ++r) {
            const QStringList c = book.bodyCells(r);
            SCOPED_TRACE(c.join("|").toStdString());
            const QStringList a = amounts(c, 5, 12);
            if (c.value(1) == QLatin1String("6602")) {
                seen = true;
                ASSERT_FALSE(a.isEmpty());
                for (const QString& t : a)
                    EXPECT_EQ(t, mask);
            } else {
                EXPECT_FALSE(a.contains(mask));
            }
        }
        EXPECT_TRUE(seen);
        for (const QString& t : amounts(book.bodyCells(book.bodyRows()), 5, 12))
            EXPECT_EQ(t, mask);
    }

    // The daily account report of the vouchers' day.
    {
        DailyReportFilter f;
        f.date = QDate(2024, 1, 15);
        f.lowLevel = f.highLevel = 1;
        f.cyCode = QStringLiteral("RMB");
        f.cyName = u("人民币");
        auto report = BuildDailyReport(*db, f);
        ASSERT_TRUE(report.ok());
        bool seen = false;
        for (int k = 0; k < int(report->rows().size()); ++k) {
            const QStringList c = report->rowCells(k);
            SCOPED_TRACE(c.join("|").toStdString());
            const QStringList a = amounts(c, 4, 8);
            if (c.value(0) == QLatin1String("6602")) {
                seen = true;
                EXPECT_EQ(c.value(4), mask);  // the day's debit
                EXPECT_EQ(c.value(7), mask);  // the day's balance
                EXPECT_EQ(c.value(2), kNoRightDirection);
            } else {
                EXPECT_FALSE(a.contains(mask));
            }
        }
        EXPECT_TRUE(seen);
        ASSERT_TRUE(report->hasTotalRow());
        const QStringList t = report->totalCells();
        EXPECT_EQ(t.value(4), mask);
        EXPECT_EQ(t.value(5), mask);
    }
}

// The item detail report of customer C01 on the set started in period 4:
// 1122 stays, 122101 (kept by customers and departments) is masked, and so
// is the page's total.
class AccountRightsItemBooks : public test::AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        ASSERT_TRUE(test::MakeMidYearSet(path("midyear.AIS"), set));
        db = set.db;
    }
    void TearDown() override {
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }
    // The user may not see 122101 (the set grants every account to every
    // user; the restriction is written as the set keeps it).
    void hide122101() {
        const bool byIdentity = db->columnExists("GLAcctRight", "FBinUser");
        auto r = byIdentity ? db->exec("UPDATE GLAcctRight SET FRight = 0 WHERE FAcctID = '122101' AND FBinUser = ?",
                                       {common::CurrentSession.FbinPID})
                            : db->exec("UPDATE GLAcctRight SET FRight = 0 WHERE FAcctID = '122101' AND FID = ?",
                                       {common::CurrentSession.userNumber});
        ASSERT_TRUE(r.ok());
        admin::AcctRightsOn = true;
    }
    test::MidYearSet set;
    Db* db = nullptr;
};

// The item balance sheet adds up an item's accounts on one line: an account
// the user may not see is left out of it, and of the totals.  C01 in
// period 4 is 1122 alone: 期初 6,000.00, 贷 250.00, 期末 5,750.00 (with
// 122101 it would be 6,500.00 and 6,250.00).
TEST_F(AccountRightsItemBooks, TheItemBalanceSheetLeavesOutAnAccountTheUserMayNotSee) {
    hide122101();
    ItemBalanceSettings s;
    s.firstPeriod = s.lastPeriod = 4;
    s.itemLevel = 9;
    s.cls = 1;
    s.cyCode = QStringLiteral("RMB");
    db::AccountSetCalendar calendar(*db);
    for (const bool unposted : {false, true}) {
        SCOPED_TRACE(unposted);
        s.includeUnposted = unposted;
        ItemBalanceBook book;
        ASSERT_EQ(book.query(*db, calendar, s), ItemBalanceOutcome::Done);
        bool seen = false;
        for (int i = 0; i < book.recordCount(); ++i) {
            const ItemBalanceRow& r = book.row(i);
            if (r.obj != QLatin1String("C01"))
                continue;
            seen = true;
            EXPECT_EQ(r.amounts[0], Money::units(6000));
            EXPECT_EQ(r.amounts[3], Money::units(250));
            EXPECT_EQ(r.amounts[6], Money::units(5750));
        }
        EXPECT_TRUE(seen);
        ASSERT_EQ(book.totalCount(), 1);
        // C01 6,000.00 and C02 3,000.00 on 1122; C02's unposted 450.00 adds to
        // its debits.
        EXPECT_EQ(book.total(0).amounts[0], Money::units(9000));
        EXPECT_EQ(book.total(0).amounts[2], unposted ? Money::units(450) : Money());
    }
}

TEST_F(AccountRightsItemBooks, TheItemDetailReportMasksAnAccountTheUserMayNotSee) {
    hide122101();
    ItemDetailSettings s;
    s.startPeriod = s.endPeriod = 4;
    s.cls = 1;
    s.startObj = s.endObj = QStringLiteral("C01");
    s.mode = BookCyMode::Base;
    s.cyCode = QStringLiteral("RMB");
    db::AccountSetCalendar calendar(*db);
    ItemDetailReport report(*db);
    ASSERT_TRUE(report.queryPages(calendar, s));
    ASSERT_GE(report.pageCount(), 1);
    ASSERT_TRUE(report.buildPage(s, 0));
    bool masked = false, shown = false;
    for (int i = 0; i < report.rowCount(); ++i) {
        const QStringList c = report.bodyCells(i);
        SCOPED_TRACE(c.join("|").toStdString());
        if (c.value(1) == QLatin1String("122101")) {
            masked = true;
            for (int k = 3; k < c.size(); ++k)
                EXPECT_EQ(c.value(k), kNoRightAmount);
        } else if (c.value(1) == QLatin1String("1122")) {
            shown = true;
            EXPECT_EQ(c.value(3), QStringLiteral("6000"));  // 期初 借 6,000.00
        }
    }
    EXPECT_TRUE(masked);
    EXPECT_TRUE(shown);
    EXPECT_EQ(report.totalCells().value(3), kNoRightAmount);
}

}  // namespace
}  // namespace qb::books
