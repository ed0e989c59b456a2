// The quantity-amount detail ledger's generator: the rows of a page, its
// openings and totals, sides, pages and items, on sets made by the program
// with vouchers saved and posted by it.
#include "tests/books/qty_ledger_fixture.h"

#include "admin/account_set.h"
#include "basedata/condition_builder.h"
#include "books/shell/ledger_rows.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "tests/admin/test_set.h"
#include "books/quantity/dlgQSLFilter.h"

#include <gtest/gtest.h>

namespace qb::books {
namespace {

using test::QtyLine;

using test::u;
using test::yuan;

// These tests check what the quantity ledger's generator writes for a filter. The usual path is to
// save vouchers, post them through a period, run buildQty on a filter, then read the stored result
// back through qtyLines, qtyTexts and navRows. Those readers use the same default key as buildQty,
// so they see the latest run, and a changed filter shows only after another build. Row positions
// carry meaning: a page starts with its opening, entries follow, and period and year totals close
// each period shown. That is why the size is usually asserted before rows are indexed.
class QtySubLedger : public test::QtyLedgerFixture {};

TEST_F(QtySubLedger, RowsOfAYearFromOpeningToCarry) {
    // A line lists account, debit, credit, quantity, price and summary, so 10 at 5 makes the debit
    // of 50. The cash line leaves out quantity and price, which then stay 0.
    qtyVoucher(1, 1, {{"1403", 50, 0, 10, 5, u("购入")}, {"1001", 0, 50}});
    qtyVoucher(12, 2, {{"6602", 20, 0}, {"1403", 0, 20, 4, 5, u("领用")}});
    postThrough(12);
    const auto run = buildQty(qtyFilter("1403", "1403", 1, 12));
    ASSERT_FALSE(run.failed) << ui.prompts().join("|").toStdString();
    // Periods 2 to 11 have no entries and add no rows. The eight rows are the year opening, three
    // rows for period 1, three for period 12 and the carry.
    EXPECT_EQ(qtyTexts(), (std::vector<QString>{u(kQtyYearOpeningText), u("购入"), u(kQtyPeriodTotalText),
                                                u(kQtyYearTotalText), u("领用"), u(kQtyPeriodTotalText),
                                                u(kQtyYearTotalText), u(kQtyCarryText)}));
    const auto l = qtyLines();
    ASSERT_EQ(l.size(), 8u) << test::Joined(qtyTexts());
    // The receipt: debit side, its price, the running balance in all three.
    EXPECT_EQ(l[1].debitQty.toDouble(), 10.0);
    EXPECT_TRUE(l[1].creditQty.isNull());
    EXPECT_DOUBLE_EQ(l[1].debitPrice.toDouble(), 5.0);
    EXPECT_EQ(l[1].debit, yuan(50));
    EXPECT_EQ(l[1].bal, Value(yuan(50)));
    EXPECT_DOUBLE_EQ(l[1].balPrice.toDouble(), 5.0);
    // The issue in period 12, then the year's totals.
    EXPECT_EQ(l[4].creditQty.toDouble(), 4.0);
    EXPECT_EQ(l[4].period, 12);
    EXPECT_EQ(l[6].debit, yuan(50));
    EXPECT_EQ(l[6].credit, yuan(20));
    // The year's totals in row 6 cover both periods: 10 received in period 1 and 4 issued in
    // period 12. The carry row below holds what is left, 10 - 4 = 6 and 50 - 20 = 30.
    EXPECT_EQ(l[6].debitQty.toDouble(), 10.0);
    EXPECT_EQ(l[6].creditQty.toDouble(), 4.0);
    EXPECT_EQ(l[7].bal, Value(yuan(30)));
    EXPECT_EQ(l[7].balQty.toDouble(), 6.0);
    // The carry row states a balance only; its movement columns are null rather than zero.
    EXPECT_TRUE(l[7].debitQty.isNull());
    // The index row reads start 0, length 8: the account has one page without items, and the carry
    // line counts as part of it.
    EXPECT_EQ(navRows(), (std::vector<QString>{"1403/0/* 0 8"}));
}

// In a set of thirteen periods the carry to the next year follows period
// 13, the year's last, and not period 12.
TEST_F(QtySubLedger, TheCarryLineFollowsTheYearsLastPeriod) {
    admin::NewAccountSetPlan plan = test::TestSetPlan(-1);
    // Thirteen periods of 28 days make a year of 364 days, so period 12 is no longer the last one.
    plan.periodMode = 0;
    plan.daysPerPeriod = 28;
    plan.periodsPerYear = 13;
    const QString thirteen = path("thirteen.AIS");
    admin::DetachAccountSet();
    ASSERT_TRUE(test::CreateSetAsManager(thirteen, plan)) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(logOnAndOpen(thirteen, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    // The fixture's db must follow the newly opened set before the statements below, which insert
    // the voucher group and read the periods through it.
    db = db::CurrentDb();
    // OR IGNORE lets the insert pass when the new set already has the group; the vouchers below
    // are saved under it.
    ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES (?, 9)", {u("记")}).ok());
    for (const char* pref : {"fCheckVch", "FAutoNum", "FSymmetry", "FCheckAcctInVoucher"})
        setPref(pref, false);
    setPref("fModifyVchNum", true);
    // The quantity accounts made in SetUp belong to the earlier set, so 1403 has to be given
    // quantities here again before an entry can carry them.
    changeAccount("1403", [](basedata::AccountRecord& a) {
        a.qtyAux = true;
        a.qtyUnit = QStringLiteral("吨");
    });
    int year = 0;
    // The call also fills in year, which is still 0 before it; the period dates below depend on
    // that value.
    ASSERT_EQ(db::PeriodsInYear(*db, year), 13);
    PeriodDates dates(*db, year);
    // Both periods get an entry. With period 13 alone, a carry line wrongly placed after period 12
    // could go unnoticed.
    for (int period : {12, 13}) {
        voucher::VoucherHeader h = header(u("记"), period);
        h.FPeriod = period;
        h.FDate = dates.date(period, false);
        auto in = entry("1403", Money::units(10), Money());
        in.FQty = 2.0;
        in.FPrice = Value(Money::units(5));
        std::vector<voucher::VoucherEntry> es = {in, entry("1001", Money(), Money::units(10))};
        ASSERT_EQ(save(voucher::VoucherMode::New, h, es), 0) << ui.prompts().join("|").toStdString();
    }
    QtySubLedgerFilter f = qtyFilter("1403", "1403", 1, 13);
    // The two vouchers are saved but never posted, so without this flag the run would leave them
    // out.
    f.includeUnposted = true;
    ASSERT_FALSE(buildQty(f).failed) << ui.prompts().join("|").toStdString();
    const auto l = qtyLines();
    int carries = 0;
    for (const QtyLine& line : l)
        carries += line.exp == u(kQtyCarryText);
    // The count catches a second carry line after period 12; the checks on the last row catch one
    // in the wrong place.
    EXPECT_EQ(carries, 1) << test::Joined(qtyTexts());
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back().exp, u(kQtyCarryText));
    EXPECT_EQ(l.back().period, 13);
}

TEST_F(QtySubLedger, CreditAccountShowsItsBalancePositiveAndNoPriceWithoutQuantity) {
    qtyVoucher(1, 1, {{"1001", 30, 0}, {"2241", 0, 30, 3, 10}});
    // The return debits the full 30 and 3 pieces of the first voucher, bringing both balances to
    // zero. The 2241 line before it has neither amount nor quantity.
    qtyVoucher(1, 2, {{"2241", 0, 0, 0, 0}, {"2241", 30, 0, 3, 10, u("退回")}, {"1001", 0, 30}});
    postThrough(1);
    ASSERT_FALSE(buildQty(qtyFilter("2241", "2241", 1, 1)).failed);
    const auto l = qtyLines();
    ASSERT_GE(l.size(), 3u);
    // For a credit account the balance is credit less debit, so a credit of 30 shows as 30 and not
    // -30, and the price is 30 / 3 = 10.
    EXPECT_EQ(l[1].bal, Value(yuan(30)));
    EXPECT_EQ(l[1].balQty.toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(l[1].balPrice.toDouble(), 10.0);
    // Back to nothing: no unit price.
    const QtyLine& last = l.back();
    EXPECT_EQ(last.balQty.toDouble(), 0.0);
    // With a quantity of zero there is nothing to divide the amount by, so the price is null and
    // not 0.
    EXPECT_TRUE(last.balPrice.isNull());
}

TEST_F(QtySubLedger, WithoutMovementOnlyThePeriodsWithEntriesAndTheOpeningInTheFirst) {
    qtyVoucher(1, 1, {{"1403", 50, 0, 10, 5}, {"1001", 0, 50}});
    qtyVoucher(3, 1, {{"1403", 25, 0, 5, 5, u("三月")}, {"1001", 0, 25}});
    postThrough(3);
    // The range starts in a period without entries and ends after the last posted one, so only
    // period 3 can supply rows.
    auto f = qtyFilter("1403", "1403", 2, 5);
    f.onlyWithMovement = true;
    ASSERT_FALSE(buildQty(f).failed);
    auto l = qtyLines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].exp, u(kQtyOpeningText));
    // The opening moves to period 3, the first with entries, and still holds the 10 and 50
    // received in period 1, before the range.
    EXPECT_EQ(l[0].period, 3);
    EXPECT_EQ(l[0].balQty.toDouble(), 10.0);
    EXPECT_EQ(l[0].bal, Value(yuan(50)));
    EXPECT_EQ(l[1].exp, u("三月"));
    EXPECT_EQ(l[3].exp, u(kQtyYearTotalText));
    // The year before the start counts in the year's totals.
    EXPECT_EQ(l[3].debitQty.toDouble(), 15.0);
    EXPECT_EQ(l[3].debit, yuan(75));

    // Shown with movement or without: the opening and the first period's
    // totals, nothing for the later periods without entries.
    f = qtyFilter("1403", "1403", 2, 2);
    ASSERT_FALSE(buildQty(f).failed);
    EXPECT_EQ(qtyTexts(), (std::vector<QString>{u(kQtyOpeningText), u(kQtyPeriodTotalText), u(kQtyYearTotalText)}));
    f.onlyWithMovement = true;
    ASSERT_FALSE(buildQty(f).failed);
    EXPECT_TRUE(qtyTexts().empty());
    EXPECT_TRUE(navRows().empty());
}

TEST_F(QtySubLedger, OnePostedPeriodTakesItsTotalsFromTheBalanceTables) {
    qtyVoucher(2, 1, {{"1403", 50, 0, 10, 5, u("甲")}, {"1001", 0, 50}});
    qtyVoucher(2, 2, {{"1403", 30, 0, 6, 5, u("乙")}, {"1001", 0, 30}});
    postThrough(2);
    auto f = qtyFilter("1403", "1403", 2, 2);
    // Only 甲 is listed, so the entries add up to 50; the totals say 80.
    f.condition = conditions::BoundConditionSql(QtySubLedgerQueryFields(),
                                                {{5, conditions::Equal, u("甲"), false}}, QStringLiteral("GLVch."));
    ASSERT_FALSE(buildQty(f).failed);
    auto l = qtyLines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[2].exp, u(kQtyPeriodTotalText));
    EXPECT_EQ(l[2].debit, yuan(80));
    // The quantities are 10 + 6 = 16, although the listed entry has only 10.
    EXPECT_EQ(l[2].debitQty.toDouble(), 16.0);
    EXPECT_EQ(l[2].bal, Value(yuan(80)));
    EXPECT_EQ(l[3].debit, yuan(80));

    // Two periods: the entries' own sums.
    f.startPeriod = 1;
    ASSERT_FALSE(buildQty(f).failed);
    l = qtyLines();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back().exp, u(kQtyYearTotalText));
    EXPECT_EQ(l.back().debit, yuan(50));
}

// Amount conditions compare in units, as the user types them, whatever the
// column's stored form.
TEST_F(QtySubLedger, AmountConditionsCompareTypedAmounts) {
    // 10 at 123.45 gives 1234.5, an amount with a fraction, so a comparison against a differently
    // scaled column would miss it.
    qtyVoucher(2, 1, {{"1403", 1234.5, 0, 10, 123.45, u("甲")}, {"1001", 0, 1234.5}});
    qtyVoucher(2, 2, {{"1403", 30, 0, 6, 5, u("乙")}, {"1001", 0, 30}});
    postThrough(2);
    const auto fields = QtySubLedgerQueryFields();
    // Fields are found by caption, so the cases don't depend on their order. An unknown caption
    // records a failure and falls back to field 0, which keeps the function returning a valid
    // index.
    auto field = [&](const char* caption) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].caption == u(caption))
                return int(i);
        ADD_FAILURE() << caption;
        return 0;
    };
    struct Case {
        const char* field;
        int op;
        const char* value;
        std::vector<QString> entries;
    };
    // The two debits are 1234.5 and 30, so each comparison has a known answer. Credit equal to 0
    // must match both, since a debit line has no credit amount.
    const Case cases[] = {
        {"借方金额", conditions::Equal, "1234.5", {u("甲")}},
        {"借方金额", conditions::Greater, "100", {u("甲")}},
        {"借方金额", conditions::LessOrEqual, "30", {u("乙")}},
        {"借方金额", conditions::NotEqual, "30", {u("甲")}},
        {"贷方金额", conditions::Equal, "0", {u("甲"), u("乙")}},
        {"原币金额", conditions::Equal, "30", {u("乙")}},
        {"单价", conditions::Equal, "123.45", {u("甲")}},
        {"数量", conditions::Equal, "6", {u("乙")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        auto f = qtyFilter("1403", "1403", 2, 2);
        f.condition = conditions::BoundConditionSql(fields, {{field(c.field), c.op, u(c.value), false}},
                                                    QStringLiteral("GLVch."));
        ASSERT_FALSE(buildQty(f).failed);
        std::vector<QString> entries;
        // Openings and totals are on the page too; keeping only the two summaries leaves the
        // entries the condition let through.
        for (const QString& t : qtyTexts())
            if (t == u("甲") || t == u("乙"))
                entries.push_back(t);
        EXPECT_EQ(entries, c.entries) << test::Joined(qtyTexts());
    }
}

TEST_F(QtySubLedger, BlankSummaryTakesTheNearestEarlierOneOfItsVoucher) {
    // The only summary stands on the cash line, which is not on the page of 1403. The third line
    // must look past the blank second one to reach it.
    qtyVoucher(1, 1, {{"1001", 0, 80, 0, 0, u("进货")}, {"1403", 50, 0, 10, 5, QString()}, {"1403", 30, 0, 6, 5, QString()}});
    postThrough(1);
    ASSERT_FALSE(buildQty(qtyFilter("1403", "1403", 1, 1)).failed);
    const auto t = qtyTexts();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[1], u("进货"));
    EXPECT_EQ(t[2], u("进货"));
}

TEST_F(QtySubLedger, ItemPagesAndALoneFromItemMeaningThatItem) {
    qtyVoucher(1, 1, {{"1405", 10, 0, 1, 10, u("一"), "01"}, {"1405", 20, 0, 2, 10, u("二"), "02"},
                      {"1405", 30, 0, 3, 10, u("三"), "03"}, {"1001", 0, 60}});
    postThrough(1);
    auto f = qtyFilter("1405", "1405", 1, 1);
    f.includeItems = true;
    ASSERT_FALSE(buildQty(f).failed);
    // Each customer has one entry, so each page has four rows: opening, entry, period total and
    // year total. The pages follow one another in the rows, starting at 0, 4 and 8.
    EXPECT_EQ(navRows(), (std::vector<QString>{"1405/1/01 0 4", "1405/1/02 4 4", "1405/1/03 8 4"}));

    f.clsId = 1;
    // objTo stays unset. The result must be the page of 02 alone, not 02 and everything after it.
    f.objFrom = QStringLiteral("02");
    ASSERT_FALSE(buildQty(f).failed);
    EXPECT_EQ(navRows(), (std::vector<QString>{"1405/1/02 0 4"}));
    EXPECT_EQ(qtyTexts()[1], u("二"));

    // The general ledger's drill-down to one item.
    f = qtyFilter("1405", "1405", 1, 1);
    f.includeItems = true;
    f.presetCls = 1;
    f.presetObj = QStringLiteral("03");
    ASSERT_FALSE(buildQty(f).failed);
    const auto nav = navRows();
    ASSERT_FALSE(nav.empty());
    EXPECT_TRUE(nav.back().startsWith("1405/1/03")) << nav.back().toStdString();
}

TEST_F(QtySubLedger, UnpostedVouchersCountWhenAskedAndANewRunReplacesTheRows) {
    qtyVoucher(1, 1, {{"1403", 50, 0, 10, 5}, {"1001", 0, 50}});
    postThrough(1);
    // Saved after the posting run, this voucher stays unposted while the first one is posted.
    qtyVoucher(1, 2, {{"1403", 25, 0, 5, 5, u("未过账")}, {"1001", 0, 25}});
    auto f = qtyFilter("1403", "1403", 1, 1);
    ASSERT_FALSE(buildQty(f).failed);
    EXPECT_EQ(qtyLines().size(), 4u);
    f.includeUnposted = true;
    ASSERT_FALSE(buildQty(f).failed);
    const auto l = qtyLines();
    // Five rows, not nine: the second run under the same key has replaced the four rows of the
    // first. The year total, now row 4, is 10 + 5 = 15 and 50 + 25 = 75.
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[2].exp, u("未过账"));
    EXPECT_EQ(l[4].balQty.toDouble(), 15.0);
    EXPECT_EQ(l[4].bal, Value(yuan(75)));
}


// The account bounds pick the pages of the quantity accounts within them,
// each with its own entries, whatever other quantity accounts hold.
TEST_F(QtySubLedger, AccountBoundsSelectTheQuantityAccountsWithinThem) {
    qtyVoucher(1, 1, {{"1403", 50, 0, 10, 5, u("材料")}, {"1001", 0, 50}});
    qtyVoucher(1, 2, {{"1405", 30, 0, 3, 10, u("商品"), "01"}, {"1001", 0, 30}});
    qtyVoucher(1, 3, {{"1001", 40, 0}, {"2241", 0, 40, 4, 10, u("其他")}});
    postThrough(1);
    struct Case {
        const char* from;
        const char* to;
        std::vector<QString> pages;
    };
    // An empty bound leaves its side open. As an upper bound, 14 takes in the codes that begin
    // with it, so 1403 and 1405 are kept and 2241 is not. The last case falls between 1405 and
    // 2241 and gives no pages.
    const std::vector<Case> cases = {
        {"1403", "1403", {"1403/0/* 0 4"}},
        {"1403", "1405", {"1403/0/* 0 4", "1405/0/* 4 4"}},
        {"14", "", {"1403/0/* 0 4", "1405/0/* 4 4", "2241/0/* 8 4"}},
        {"", "14", {"1403/0/* 0 4", "1405/0/* 4 4"}},
        {"1404", "2241", {"1405/0/* 0 4", "2241/0/* 4 4"}},
        {"", "", {"1403/0/* 0 4", "1405/0/* 4 4", "2241/0/* 8 4"}},
        {"1406", "2240", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + ".." + c.to);
        ASSERT_FALSE(buildQty(qtyFilter(QString::fromLatin1(c.from), QString::fromLatin1(c.to), 1, 1)).failed);
        EXPECT_EQ(navRows(), c.pages);
        std::vector<QString> entries;
        for (const QtyLine& l : qtyLines())
            if (l.exp == u("材料") || l.exp == u("商品") || l.exp == u("其他"))
                entries.push_back(l.acct + QLatin1Char(' ') + l.exp);
        std::vector<QString> want;
        // The expected entries come from the page list, one per page in the same order. The first
        // four characters of an index row are the account, as the codes here all have four digits.
        for (const QString& page : c.pages) {
            const QString acct = page.left(4);
            want.push_back(acct + QLatin1Char(' ') +
                           (acct == QLatin1String("1403") ? u("材料") : acct == QLatin1String("1405") ? u("商品") : u("其他")));
        }
        EXPECT_EQ(entries, want);
    }
}

}  // namespace
}  // namespace qb::books
