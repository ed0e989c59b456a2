// The balance books on the set that starts in period 4
// (tests/support/midyear_set.h).  The account balance sheet's 合计 row, in
// all currencies in base currency where the leaf accounts' sides balance:
// over a range of periods it opens with the balances at the range's start,
// closes with those at its end and adds up the movements; the period's
// totals agree with the trial balance's.  The daily account report, day by
// day through the period, against the account balance sheet of the period.
#include "tests/admin/admin_fixture.h"
#include "tests/support/midyear_set.h"

#include "admin/account_set.h"
#include "books/balances/account_balance_book.h"
#include "books/balances/trial_balance_book.h"
#include "books/daily/daily_report.h"
#include "db/calendar.h"

#include <gtest/gtest.h>
#include <map>

namespace qb::books {
namespace {

using test::midyear::Amount;
using test::midyear::U;

class MidYearBalanceBooks : public test::AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        ASSERT_TRUE(test::MakeMidYearSet(path("midyear.AIS"), set));
        db = set.db;
        calendar = std::make_unique<db::AccountSetCalendar>(*db);
    }
    void TearDown() override {
        calendar.reset();
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }
    AccountBalanceBook sheet(int p0, int p1, bool unposted = false, BookCyMode mode = BookCyMode::Composite,
                             bool items = false) {
        AccountBalanceSettings s;
        s.mode = mode;
        if (mode == BookCyMode::Base) {
            s.cyCode = set.baseCy;
            s.cyName = U("人民币");
        }
        s.includeItems = items;
        s.includeZeroRows = items;
        s.firstPeriod = p0;
        s.lastPeriod = p1;
        s.includeUnposted = unposted;
        AccountBalanceBook book;
        EXPECT_EQ(book.query(*db, *calendar, s), AccountBalanceOutcome::Done);
        return book;
    }

    test::MidYearSet set;
    Db* db = nullptr;
    std::unique_ptr<db::AccountSetCalendar> calendar;
};

std::string Texts(const std::array<Money, 8>& totals) {
    QStringList out;
    for (const Money& m : totals)
        out << m.toString(2);
    return out.join(QLatin1Char(' ')).toStdString();
}

// The hand figures (see the fixture's header): 年初 25,700.00 on each side,
// the earlier movements 29,050.00 booked in period 1, period 4's opening
// 32,650.00, its movements 2,195.65 (转-6 adds 450.00 unposted) and its
// closing 34,370.75.
TEST_F(MidYearBalanceBooks, TotalsOpenAtTheRangesStartAndCloseAtItsEnd) {
    struct Case {
        const char* name;
        int p0, p1;
        bool unposted;
        const char* openDebit;
        const char* movement;
        const char* ytd;
        const char* closing;
    } cases[] = {
        {"periods 1-4", 1, 4, false, "25700", "31245.65", "31245.65", "34370.75"},
        {"period 1", 1, 1, false, "25700", "29050", "29050", "32650"},
        {"period 4", 4, 4, false, "32650", "2195.65", "31245.65", "34370.75"},
        {"periods 2-4", 2, 4, false, "32650", "2195.65", "31245.65", "34370.75"},
        {"period 4 with 转-6", 4, 4, true, "32650", "2645.65", "31695.65", "34820.75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AccountBalanceBook book = sheet(c.p0, c.p1, c.unposted);
        const QString open = Amount(c.openDebit).toString(2), move = Amount(c.movement).toString(2),
                      ytd = Amount(c.ytd).toString(2), close = Amount(c.closing).toString(2);
        EXPECT_EQ(Texts(book.totals()),
                  QStringList({open, open, move, move, ytd, ytd, close, close}).join(QLatin1Char(' ')).toStdString());
    }
    // The period's totals are the trial balance's.
    TrialBalanceSettings t;
    t.period = 4;
    t.acctLevel = 3;
    TrialBalanceBook trial;
    ASSERT_TRUE(trial.query(*db, *calendar, t));
    const QStringList cells = trial.bodyCells(trial.bodyRows());
    const std::array<Money, 8> totals = sheet(4, 4).totals();
    EXPECT_EQ(cells.mid(2).join(QLatin1Char(' ')).toStdString(),
              QStringList({AmountText(totals[0]), AmountText(totals[1]), AmountText(totals[2]), AmountText(totals[3]),
                           AmountText(totals[6]), AmountText(totals[7])})
                  .join(QLatin1Char(' '))
                  .toStdString());
}

std::string T(Money m) {
    return m.toString(2).toStdString();
}

// A stated balance ("借", "贷" or "平" and the amount) debit-positive.
Money Stated(const QString& dc, Money amount) {
    return dc == U("贷") ? -amount : dc == U("平") ? Money() : amount;
}

// Every row of the daily report (accounts, their items and, for the account
// kept by customers and departments, each class's 小计) opens on the first
// day of the period at the sheet's opening and closes on its last day at
// the sheet's closing, and its days' debits and credits add up to the
// period's, in base currency and in all currencies, with and without the
// unposted voucher.
TEST_F(MidYearBalanceBooks, DailyReportThroughThePeriodAgreesWithTheAccountBalanceSheet) {
    using Key = std::tuple<QString, int, QString>;
    for (const BookCyMode mode : {BookCyMode::Base, BookCyMode::Composite}) {
        for (const bool unposted : {false, true}) {
            SCOPED_TRACE(QStringLiteral("mode %1 unposted %2").arg(int(mode)).arg(unposted).toStdString());
            const AccountBalanceBook book = sheet(4, 4, unposted, mode, true);
            std::map<Key, BalanceRow> rows;
            for (int i = 0; i < book.recordCount(); ++i) {
                const BalanceRow& r = book.row(i);
                rows[{r.acct, r.cls, r.obj}] = r;
            }
            std::map<Key, std::pair<Money, Money>> moved;
            for (int day = 1; day <= 30; ++day) {
                DailyReportFilter f;
                f.date = QDate(2024, 4, day);
                f.lowLevel = 1;
                f.highLevel = 3;
                f.includeItems = true;
                f.includeUnposted = unposted;
                f.showNoMovement = true;
                f.totals = false;
                f.mode = mode;
                f.cyCode = mode == BookCyMode::Base ? set.baseCy : QStringLiteral("*");
                f.cyName = mode == BookCyMode::Base ? U("人民币") : U("综合本位币");
                auto report = BuildDailyReport(*db, f);
                ASSERT_TRUE(report.ok());
                for (const DailyReportRow& r : report->rows()) {
                    const Key key{r.account, r.cls, r.item};
                    SCOPED_TRACE(QStringLiteral("%1 day %2").arg(r.code).arg(day).toStdString());
                    const auto found = rows.find(key);
                    ASSERT_NE(found, rows.end()) << "a row the balance sheet does not have";
                    moved[key].first += r.debit;
                    moved[key].second += r.credit;
                    if (day == 1) {
                        EXPECT_EQ(T(Stated(r.yesterdayDir, r.yesterday)), T(found->second.beg));
                    }
                    if (day == 30) {
                        EXPECT_EQ(T(Stated(r.todayDir, r.today)), T(found->second.end));
                    }
                }
            }
            for (const auto& [key, r] : rows) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(r.acct).arg(r.cls).arg(r.obj).toStdString());
                if (r.beg.isZero() && r.end.isZero() && r.debit.isZero() && r.credit.isZero())
                    continue;
                ASSERT_TRUE(moved.count(key)) << "a row the daily report leaves out";
                EXPECT_EQ(T(moved[key].first), T(r.debit));
                EXPECT_EQ(T(moved[key].second), T(r.credit));
            }
        }
    }
}

}  // namespace
}  // namespace qb::books
