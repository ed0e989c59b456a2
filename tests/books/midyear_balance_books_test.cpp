// The account balance sheet's 合计 row on the set that starts in period 4
// (tests/support/midyear_set.h), in all currencies in base currency, where
// the leaf accounts' sides balance: over a range of periods it opens with
// the balances at the range's start, closes with those at its end and adds
// up the movements; the period's totals agree with the trial balance's.
#include "tests/admin/admin_fixture.h"
#include "tests/support/midyear_set.h"

#include "admin/account_set.h"
#include "books/balances/account_balance_book.h"
#include "books/balances/trial_balance_book.h"
#include "db/calendar.h"

#include <gtest/gtest.h>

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
    AccountBalanceBook sheet(int p0, int p1, bool unposted = false) {
        AccountBalanceSettings s;
        s.mode = BookCyMode::Composite;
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

}  // namespace
}  // namespace qb::books
