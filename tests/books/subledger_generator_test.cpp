// The detail-ledger generator: openings, lines and totals, opposite accounts,
// pages, scratch keys and Escape, on account sets made by the program.
#include "tests/books/ledger_fixture.h"

#include "books/shell/ledger_helpers.h"
#include "books/subledger/side_account.h"
#include "books/subledger/subledger_pages.h"
#include "books/subledger/subledger_tables.h"
#include "db/gloptions.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

namespace qb::books {
namespace {

using test::LedgerLine;

using test::u;
using test::yuan;

// The base fixture brings in an account set (db), a scratch database and a recording ui, plus the
// helpers the cases share: balanceRow, voucher, post, filter, build and lines. A case sets up
// balances and vouchers, calls build, then reads the written rows back through lines.
class SubLedger : public test::LedgerFixture {};

// --- Openings -----------------------------------------------------------

TEST_F(SubLedger, PostedOpeningComesFromTheStartRowLessItsPeriodAmounts) {
    // After the account the amounts read: opening, period debit and credit, year-to-date debit and
    // credit, closing. So this row opens at 100, has no movement in period 3 and already carries
    // 50 of debit for the year.
    balanceRow(3, "6602", yuan(100), {}, {}, yuan(50), {}, yuan(100));
    voucher(3, 1, {{"6602", 40, 0}, {"2202", 0, 40}});
    post(3);
    // Guards the setup: posting has to raise the year-to-date debit from 50 to 90. If it did not,
    // the totals checked below would say nothing about the generator.
    ASSERT_EQ(*db->scalar("SELECT FYtdDebit FROM GLBal WHERE FPeriod = 3 AND FAcctID = '6602' AND FCyID = 'RMB'"),
              Value(yuan(90)));
    ASSERT_TRUE(build(filter("6602", "6602", 3, 3)).ok()) << ui.prompts().join("|").toStdString();
    const auto l = lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].exp, u("    期 初 余 额"));
    EXPECT_EQ(l[0].dc, u("借"));
    // Posting has put the 40 into the row of period 3, so the opening is that row's balance with
    // the 40 taken off again: 140 - 40 = 100. Taking the closing balance as it stands would count
    // the entry twice, once here and once on its own line.
    EXPECT_EQ(l[0].bal, yuan(100));
    EXPECT_EQ(l[1].bal, yuan(140));
    EXPECT_EQ(l[1].side, "2202");
    EXPECT_EQ(l[2].exp, u("    本 期 合 计"));
    EXPECT_EQ(l[2].debit, yuan(40));
    EXPECT_EQ(l[3].exp, u("    本 年 累 计"));
    // The year total takes the 50 from before the range and the 40 inside it, while the period
    // total above holds the 40 alone.
    EXPECT_EQ(l[3].debit, yuan(90));
    EXPECT_EQ(l[3].bal, yuan(140));
}

TEST_F(SubLedger, WithUnpostedVouchersTheOpeningWalksBackOverEmptyRows) {
    // The nearest row with amounts: 120 debit less 50 credit closes at 70. Periods 4 and 5 offer
    // nothing to open from, so the search has to get back to here.
    balanceRow(3, "6602", {}, yuan(120), yuan(50), yuan(120), yuan(50), yuan(70));
    balanceRow(4, "6602", {}, {}, {}, {}, {}, {});  // all zero: counts as missing
    voucher(5, 1, {{"6602", 10, 0}, {"2202", 0, 10}});
    auto f = filter("6602", "6602", 5, 5);
    f.includeUnposted = true;
    ASSERT_TRUE(build(f).ok());
    const auto l = lines();
    ASSERT_EQ(l.size(), 4u);
    // Period 3 closes at 70. Had the zero row of period 4 been taken at its word, the opening
    // would be 0 and the entry's balance 10 instead of 80.
    EXPECT_EQ(l[0].bal, yuan(70));
    EXPECT_EQ(l[1].bal, yuan(80));
    EXPECT_EQ(l[3].debit, yuan(130));  // year to date 120 before the range, 10 in it
    EXPECT_EQ(l[3].credit, yuan(50));

    // Posted only, the empty start row gives no page at all.
    f.includeUnposted = false;
    // Written under key 9, apart from the default key that still holds the first build, so the
    // empty result below can't be mistaken for leftover or replaced rows.
    auto run = build(f, 9);
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run->linesWritten, 0);
    EXPECT_TRUE(lines(9).empty());
}

TEST_F(SubLedger, PeriodOneOfASetStartedMidYearShowsItsBalanceRowAmounts) {
    // The start year is set to the current year, which makes period 1 lie before the start period
    // 4 of the same year.
    setPref("FStartYear", *db->scalar("SELECT FCurrYear FROM GLPref"));
    setPref("FstartPeriod", 4);
    // What the opening data put into period 1 of a set enabled in April.
    balanceRow(1, "6602", yuan(100), yuan(50), yuan(20), yuan(50), yuan(20), yuan(130));
    // There is no voucher in period 1, so the page has no entry lines: opening, period total and
    // year total make up the three rows, and their amounts can come from the stored row alone.
    ASSERT_TRUE(build(filter("6602", "6602", 1, 1)).ok());
    const auto l = lines();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].exp, u("    上 年 结 转"));
    EXPECT_EQ(l[0].bal, yuan(100));
    EXPECT_EQ(l[1].debit, yuan(50));   // the period total of the stored row
    EXPECT_EQ(l[1].credit, yuan(20));
    // 100 opening + 50 debit - 20 credit = 130.
    EXPECT_EQ(l[1].bal, yuan(130));
    EXPECT_EQ(l[2].debit, yuan(50));   // year to date
    EXPECT_EQ(l[2].bal, yuan(130));
}

// --- Lines of a page ----------------------------------------------------

TEST_F(SubLedger, CashAccountWithDailyTotalsGivesOneTotalPerDay) {
    // Switches the daily totals on. The last argument of voucher below is the day, so two vouchers
    // fall on the 10th and one on the 20th.
    setPref("FPrintJnl", true);
    voucher(1, 1, {{"1001", 100, 0}, {"6001", 0, 100}}, 10);
    voucher(1, 2, {{"1001", 50, 0}, {"6001", 0, 50}}, 10);
    voucher(1, 3, {{"6602", 30, 0}, {"1001", 0, 30}}, 20);
    auto f = filter("1001", "1001", 1, 1);
    f.includeUnposted = true;
    ASSERT_TRUE(build(f).ok());
    // A daily total follows the last entry of its day, and the one for the last day still comes
    // before the period total. In period 1 the opening is labelled as brought forward from last
    // year.
    EXPECT_EQ(texts(), (std::vector<QString>{u("    上 年 结 转"), u("摘要"), u("摘要"), u("    本 日 合 计"),
                                             u("摘要"), u("    本 日 合 计"), u("    本 期 合 计"),
                                             u("    本 年 累 计")}));
    const auto l = lines();
    // The first daily total adds both vouchers of the 10th, 100 + 50. The second, two rows on,
    // holds just the 30 paid on the 20th, yet its balance runs on: 150 - 30 = 120.
    EXPECT_EQ(l[3].debit, yuan(150));
    EXPECT_TRUE(l[3].period.isNull());  // daily totals carry no period
    EXPECT_EQ(l[5].credit, yuan(30));
    EXPECT_EQ(l[5].bal, yuan(120));
    EXPECT_EQ(l[6].debit, yuan(150));
    EXPECT_EQ(l[6].credit, yuan(30));
}

TEST_F(SubLedger, BalanceStatementByDirectionAndSign) {
    // A level balance below half a cent.
    balanceRow(1, "6602", Money::fromRaw(40), {}, {}, {}, {}, Money::fromRaw(40));
    ASSERT_TRUE(build(filter("6602", "6602", 1, 1)).ok());
    auto l = lines();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0].dc, u("平"));
    // The direction and the amount have to agree: a row marked level states exactly zero, not the
    // tiny remainder.
    EXPECT_EQ(l[0].bal, Money());

    // A credit account whose balance turns debit.
    voucher(1, 1, {{"2202", 50, 0}, {"6602", 0, 50}});
    auto f = filter("2202", "2202", 1, 1);
    f.includeUnposted = true;
    ASSERT_TRUE(build(f).ok());
    l = lines();
    ASSERT_GE(l.size(), 2u);
    // Without FAutoBalDC a line keeps the account's own direction and lets the amount go negative:
    // a debit of 50 on a credit account reads credit -50.
    EXPECT_EQ(l[1].dc, u("贷"));
    EXPECT_EQ(l[1].bal, yuan(-50));
    // With the preference on, the same balance changes side and sign together, credit -50 becoming
    // debit 50. The entry is rebuilt under the same key, so lines returns the new rows.
    setPref("FAutoBalDC", true);
    ASSERT_TRUE(build(f).ok());
    l = lines();
    EXPECT_EQ(l[1].dc, u("借"));
    EXPECT_EQ(l[1].bal, yuan(50));
}

TEST_F(SubLedger, PeriodsWithoutEntriesWriteNothingAndTheLastPageCarriesOver) {
    voucher(2, 1, {{"6602", 10, 0}, {"2202", 0, 10}});
    voucher(5, 1, {{"6602", 20, 0}, {"2202", 0, 20}});
    // Asks for the whole year although just periods 2 and 5 have entries. The other ten must not
    // leave empty totals behind.
    auto f = filter("6602", "6602", 1, 12);
    f.includeUnposted = true;
    ASSERT_TRUE(build(f).ok());
    EXPECT_EQ(texts(), (std::vector<QString>{u("    期 初 余 额"), u("摘要"), u("    本 期 合 计"),
                                             u("    本 年 累 计"), u("摘要"), u("    本 期 合 计"),
                                             u("    本 年 累 计"), u("    结 转 下 年")}));
    const auto l = lines();
    // The opening belongs to period 2, the first with entries, not to period 1 where the range
    // starts. That is also why its label is the ordinary opening and not the one brought forward
    // from last year.
    EXPECT_EQ(l[0].period, Value(2));
    // The carry to next year closes the page with 10 + 20 = 30. It bears period 5, the last one
    // with entries, although the range runs to 12.
    EXPECT_EQ(l[7].bal, yuan(30));
    EXPECT_EQ(l[7].period, Value(5));
}

TEST_F(SubLedger, AnEntryWithoutExplanationTakesTheNearestEarlierOne) {
    // The text sits on the 1001 entry, which is not on the 6001 page. The search therefore has to
    // look through the whole voucher and not just the entries being listed.
    voucher(1, 1, {{"1001", 100, 0, u("收款")}, {"6001", 0, 60, QString()}, {"6001", 0, 40, QString()}});
    auto f = filter("6001", "6001", 1, 1);
    f.includeUnposted = true;
    ASSERT_TRUE(build(f).ok());
    const auto l = lines();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[1].exp, u("收款"));
    // The second entry's direct predecessor is blank too, so the search goes on past it to the
    // first entry.
    EXPECT_EQ(l[2].exp, u("收款"));
}

TEST_F(SubLedger, GeneralAccountPageHoldsItsSubAccountsEntries) {
    voucher(1, 1, {{"100201", 80, 0, u("存入")}, {"6001", 0, 80}});
    auto f = filter("", "", 1, 1);
    // Leaves the detail mode: the page is named by generalAcct, and the account range passed to
    // filter stays empty.
    f.detail = false;
    f.generalAcct = "1002";
    f.includeUnposted = true;
    ASSERT_TRUE(build(f).ok());
    const auto l = lines();
    ASSERT_EQ(l.size(), 4u);
    // The line carries the page's account 1002, not 100201 where the entry was made. Text,
    // opposite account and balance still come from the entry itself.
    EXPECT_EQ(l[1].acct, "1002");
    EXPECT_EQ(l[1].exp, u("存入"));
    EXPECT_EQ(l[1].side, "6001");
    EXPECT_EQ(l[1].bal, yuan(80));
}

TEST_F(SubLedger, SortOptionThreeOrdersByVoucherNotByDate) {
    // Voucher number and date run against each other: number 1 is dated the 20th, number 2 the
    // 10th. The first entry line shows which order was used.
    voucher(1, 1, {{"6602", 1, 0, u("二十日")}, {"2202", 0, 1}}, 20);
    voucher(1, 2, {{"6602", 2, 0, u("十日")}, {"2202", 0, 2}}, 10);
    auto f = filter("6602", "6602", 1, 1);
    f.includeUnposted = true;
    ASSERT_TRUE(build(f).ok());
    EXPECT_EQ(lines()[1].exp, u("十日"));
    // The option is changed in the account set between two builds, and the second build has to
    // pick it up. The UPDATE changes an existing row and would succeed without effect if there
    // were none.
    ASSERT_TRUE(db->exec("UPDATE GLOptions SET LongNumVal = 3 WHERE OptionName = 'GL_EntrySortOnSubLdg'").ok());
    ASSERT_TRUE(build(f).ok());
    EXPECT_EQ(lines()[1].exp, u("二十日"));
}

TEST_F(SubLedger, AllCurrenciesStateTheBaseBalanceOverEveryCurrency) {
    bankInTwoCurrencies();  // 100 RMB and 10 USD worth 70
    voucher(1, 1, {{"100201", 30, 0}, {"6001", 0, 30}});
    auto f = filter("100201", "100201", 1, 1);
    f.currencies = {"RMB", "USD"};
    f.includeUnposted = true;

    f.currencyMode = CurrencyMode::Foreign;
    f.currency = "USD";
    ASSERT_TRUE(build(f).ok());
    auto l = lines();
    ASSERT_EQ(l.size(), 3u);  // no USD entry: opening and totals
    // A single foreign currency is stated in base currency here: the opening is the 70 the dollars
    // are worth, not the 10 dollars. The RMB entry doesn't appear on this page.
    EXPECT_EQ(l[0].bal, yuan(70));

    f.currencyMode = CurrencyMode::All;
    ASSERT_TRUE(build(f).ok());
    l = lines();
    ASSERT_EQ(l.size(), 4u);
    // Both currencies in base currency: 100 RMB + 70 for the dollars.
    EXPECT_EQ(l[0].bal, yuan(170));
    // After the first entry the all-currency balance is the sum of the
    // currency columns: 100 + 30 in RMB and 70 for the dollars.
    EXPECT_EQ(l[1].bal, yuan(200));

    f.currencyMode = CurrencyMode::AllInColumns;
    auto run = build(f);
    ASSERT_TRUE(run.ok());
    const MultiColumnState& mc = run->multiColumn;
    // Row numbers of the opening and the two totals. Row 1 is missing from the list because it is
    // the entry.
    EXPECT_EQ(mc.summaryRowIds, (std::vector<std::int32_t>{0, 2, 3}));
    ASSERT_EQ(mc.balanceByCy.size(), 4u);
    // One amount for each currency in the filter's order, then the total in base currency. The
    // dollar column stays in dollars, so the columns don't add up to the total: 130 + 70 gives
    // 200, not 130 + 10.
    EXPECT_EQ(mc.balanceByCy[1], (std::vector<Money>{yuan(130), yuan(10), yuan(200)}));
    EXPECT_EQ(mc.summaryDebitByCy[1], (std::vector<Money>{yuan(30), Money(), yuan(30)}));
    EXPECT_EQ(lines()[2].side, "*");
}

// --- Opposite accounts --------------------------------------------------

struct SideCase {
    // Also becomes the test's name through the generator at the end of the list, so it has to be
    // unique and made of letters, digits and underscores.
    const char* name;
    std::vector<VoucherLine> voucher;
    // Position in voucher of the entry whose opposite account is sought.
    std::size_t self;
    bool cashLike;
    bool split;
    // The expected account; an empty string means that none is found.
    const char* want;
    // Ids, as given to line(), of the entries expected in the result's list. It may be empty
    // although an account is named, as in the profit transfer case.
    std::vector<int> listed;
    // Whether the entry is expected to break up into one line for each opposite entry. This
    // differs from split, which is merely the option being on.
    bool splits;
};

// Builds one RMB entry. The module tells entries made by the ledger itself, "GL", from others, and
// the two profit cases depend on it.
VoucherLine line(int id, const char* acct, double debit, double credit, const char* module = "") {
    return {id, QString::fromLatin1(acct), yuan(debit), yuan(credit), QStringLiteral("RMB"), {}, {},
            QString::fromLatin1(module)};
}

class SideAccounts : public testing::TestWithParam<SideCase> {};

// 4103 plays the profit account in each case. The split decision is checked on the result just
// found, since it depends on that as well as on the two flags.
TEST_P(SideAccounts, RulesInOrder) {
    const SideCase& c = GetParam();
    const SideAccount s = FindSideAccount(c.voucher, c.self, QStringLiteral("4103"), c.cashLike, c.split);
    EXPECT_EQ(s.acctId, QString::fromLatin1(c.want));
    EXPECT_EQ(s.listed, c.listed);
    EXPECT_EQ(SplitsIntoLines(s, c.cashLike, c.split), c.splits);
}

// Two opposite entries, A 100 and B 200, name the last one, B, and list both. They split with the
// option on, but an extra entry on the same side (F, 20 debit) prevents that although both are
// still listed. In the profit cases the account's own entries are passed over: from 4103 the
// answer is 6001. Where nothing stands opposite, the first entry in another debit state is named:
// X has a debit, Y has none, so Y wins over Z, with an empty list.
INSTANTIATE_TEST_SUITE_P(
    Vouchers, SideAccounts,
    testing::Values(
        SideCase{"exact_counterpart", {line(0, "100201", 300, 0), line(1, "6001", 0, 300)}, 0, true, false, "6001",
                 {1}, false},
        SideCase{"counterpart_seen_from_the_other_side",
                 {line(0, "100201", 300, 0), line(1, "6001", 0, 300)}, 1, false, false, "100201", {0}, false},
        SideCase{"last_opposite_entry",
                 {line(0, "1001", 300, 0), line(1, "A", 0, 100), line(2, "B", 0, 200)}, 0, true, false, "B", {1, 2},
                 false},
        SideCase{"split_into_opposite_entries",
                 {line(0, "1001", 300, 0), line(1, "A", 0, 100), line(2, "B", 0, 200)}, 0, true, true, "B", {1, 2},
                 true},
        SideCase{"same_side_entry_marks_mixed",
                 {line(0, "1001", 300, 0), line(1, "F", 20, 0), line(2, "A", 0, 120), line(3, "B", 0, 200)}, 0,
                 true, true, "B", {2, 3}, false},
        SideCase{"profit_transfer_names_the_profit_account",
                 {line(0, "6602", 0, 80, "GL"), line(1, "4103", 80, 0, "GL")}, 0, false, false, "4103", {}, false},
        SideCase{"profit_account_skips_its_own_entries",
                 {line(0, "4103", 0, 5, "GL"), line(1, "6001", 80, 0, "GL"), line(2, "4103", 0, 75, "GL")}, 0,
                 false, false, "6001", {1}, false},
        SideCase{"single_entry_has_none", {line(0, "1001", 10, 0)}, 0, true, true, "", {}, false},
        SideCase{"first_other_debit_state",
                 {line(0, "X", 10, 0), line(1, "Y", 0, 0), line(2, "Z", 5, 0)}, 0, false, false, "Y", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SubLedger, CashEntrySplitsIntoProgressiveLinesWithTheOption) {
    // An opening of 1000 makes the running balance visible: a line showing 300 instead of 1300
    // would have lost it.
    balanceRow(1, "1001", yuan(1000), {}, {}, {}, {}, yuan(1000));
    voucher(1, 1, {{"1001", 300, 0}, {"6001", 0, 100, u("甲")}, {"2202", 0, 200, u("乙")}});
    auto f = filter("1001", "1001", 1, 1);
    f.includeUnposted = true;
    ASSERT_TRUE(build(f).ok());
    auto l = lines();
    ASSERT_EQ(l.size(), 4u);
    // Unsplit, the entry names the last opposite account, 2202, and shows its full 300 in one
    // line: 1000 + 300 = 1300.
    EXPECT_EQ(l[1].side, "2202");
    EXPECT_EQ(l[1].bal, yuan(1300));

    f.splitSideAccounts = true;
    ASSERT_TRUE(build(f).ok());
    l = lines();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[1].side, "6001");
    EXPECT_EQ(l[1].debit, yuan(100));
    // The balance advances with each part: 1000 + 100 = 1100, then + 200 = 1300, which meets the
    // unsplit result. Each part also takes its amount and text from the opposite entry.
    EXPECT_EQ(l[1].bal, yuan(1100));
    EXPECT_EQ(l[1].exp, u("甲"));
    EXPECT_EQ(l[2].side, "2202");
    EXPECT_EQ(l[2].debit, yuan(200));
    EXPECT_EQ(l[2].bal, yuan(1300));
    EXPECT_EQ(l[3].debit, yuan(300));  // the period total counts the entry once
}

// An overdrawn cash account without FAutoBalDC: a line with one opposite
// entry states its balance as any line does (debit, negative); only the
// lines of an entry split over several opposite entries turn a negative
// balance to the credit side.
TEST_F(SubLedger, OverdrawnCashTurnsOverOnlyOnSplitLines) {
    voucher(1, 1, {{"1001", 0, 50, u("取现")}, {"6602", 50, 0}});
    // Two opposite entries, 10 and 20, so this one splits, while the voucher before it has a
    // single opposite entry and doesn't. Both run under the same option, which puts the two rules
    // side by side on one page.
    voucher(1, 2, {{"1001", 0, 30, u("付款")}, {"6602", 10, 0}, {"2202", 20, 0}});
    auto f = filter("1001", "1001", 1, 1);
    f.includeUnposted = true;
    f.splitSideAccounts = true;
    ASSERT_TRUE(build(f).ok());
    const auto l = lines();
    ASSERT_EQ(l.size(), 6u);
    const struct {
        const char* side;
        double credit;
        const char* dc;
        double bal;
    } want[] = {
        {"6602", 50, "借", -50},  // one opposite entry: the entry's own line
        {"6602", 10, "贷", 60},
        {"2202", 20, "贷", 80},
    };
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        // Row 0 is the opening, so the expected lines start at row 1.
        const LedgerLine& line = l[i + 1];
        EXPECT_EQ(line.side, QString::fromLatin1(want[i].side));
        EXPECT_EQ(line.credit, yuan(want[i].credit));
        EXPECT_EQ(line.dc, u(want[i].dc));
        EXPECT_EQ(line.bal, yuan(want[i].bal));
    }
    EXPECT_EQ(l[4].dc, u("借"));  // the period total as any line
    EXPECT_EQ(l[4].bal, yuan(-80));

    // In columns of their own the lines keep their balances debit positive,
    // as every other line of the grid: the grid states them by the
    // account's direction, so the split lines read -60 and -80, not 60 and 80.
    f.currencyMode = CurrencyMode::AllInColumns;
    f.currency = QStringLiteral("*");
    f.currencies = {"RMB", "USD"};
    auto run = build(f);
    ASSERT_TRUE(run.ok());
    const MultiColumnState& mc = run->multiColumn;
    ASSERT_GE(mc.balanceByCy.size(), 4u);
    // The dollar column is zero as there are no dollar entries, and the base total equals the RMB
    // column.
    EXPECT_EQ(mc.balanceByCy[1], (std::vector<Money>{yuan(-50), Money(), yuan(-50)}));
    EXPECT_EQ(mc.balanceByCy[2], (std::vector<Money>{yuan(-60), Money(), yuan(-60)}));
    EXPECT_EQ(mc.balanceByCy[3], (std::vector<Money>{yuan(-80), Money(), yuan(-80)}));
}

// --- Pages, keys, Escape --------------------------------------------------

TEST_F(SubLedger, PagesFollowEachOtherAndKeysStayApart) {
    // The range from 1001 to 6001 yields two pages, one for each account of this voucher.
    voucher(1, 1, {{"1001", 100, 0}, {"6001", 0, 100}});
    auto f = filter("1001", "6001", 1, 1);
    f.includeUnposted = true;
    ASSERT_TRUE(build(f, 7).ok());
    ASSERT_TRUE(build(filter("6602", "6602", 1, 1), 8).ok());  // nothing to list: key 7 untouched
    // GLSLNav holds where each page starts in the rows of its key and how many rows it has. The
    // window of one page depends on these two numbers being exact.
    auto q = scratch->prepare("SELECT FAcctID, FStart, FLen FROM GLSLNav WHERE FUID = 7 ORDER BY FStart");
    ASSERT_TRUE(q.ok());
    std::vector<std::tuple<QString, int, int>> nav;
    while (q->next().valueOr(false))
        nav.emplace_back(q->getText(0), int(q->getInt(1)), int(q->getInt(2)));
    ASSERT_EQ(nav.size(), 2u);
    EXPECT_EQ(std::get<0>(nav[0]), "1001");
    EXPECT_EQ(std::get<1>(nav[0]), 0);
    // No gap and no overlap: the second page starts at the row right after the first one ends, and
    // together they account for every row of key 7.
    EXPECT_EQ(std::get<1>(nav[1]), std::get<1>(nav[0]) + std::get<2>(nav[0]));
    const int total = std::get<1>(nav[1]) + std::get<2>(nav[1]);
    EXPECT_EQ(int(lines(7).size()), total);

    ASSERT_TRUE(build(filter("1001", "1001", 1, 1), 8).ok());  // posted only: empty
    // The same filter that gave the two pages, narrowed to cash and with unposted vouchers still
    // included, so key 8 now gets four rows of its own.
    f.acctFrom = f.acctTo = "1001";
    ASSERT_TRUE(build(f, 8).ok());
    EXPECT_EQ(int(lines(7).size()), total);
    EXPECT_EQ(lines(8).size(), 4u);
    ASSERT_TRUE(DeleteSubLedgerRows(*scratch, 8).ok());
    EXPECT_TRUE(lines(8).empty());
    // Filling and deleting key 8 must leave the other key's rows alone. Two open ledger windows
    // would otherwise clear each other's pages.
    EXPECT_EQ(int(lines(7).size()), total);
}

TEST_F(SubLedger, EscapeAfterTheFirstPageKeepsItsLinesAndCountsThem) {
    voucher(1, 1, {{"1001", 100, 0}, {"6001", 0, 100}});
    auto f = filter("1001", "6001", 1, 1);
    f.includeUnposted = true;
    // Two pages are due, 1001 and 6001. The second poll reports Escape, and by then the first page
    // is complete.
    ui.escapeAfterPolls(2);
    auto run = build(f);
    // Stopping is not an error: the run comes back ok with cancelled set, so a caller has to test
    // both.
    ASSERT_TRUE(run.ok());
    EXPECT_TRUE(run->cancelled);
    const auto l = lines();
    ASSERT_EQ(l.size(), 4u);
    for (const LedgerLine& x : l)
        EXPECT_EQ(x.acct, "1001");
    // The closing message counts the rows really written, 4, and not those the full run would have
    // given.
    EXPECT_EQ(ui.statusHistory().filter(u("查询完毕")).value(0), u("查询完毕，共4条记录"));
}

TEST_F(SubLedger, UnpostedOnlyAccountIsAPageAndTheSetIsNotWritten) {
    voucher(1, 1, {{"2202", 0, 10}, {"6602", 10, 0}});
    auto f = filter("", "", 1, 1);
    f.includeUnposted = true;
    // The page list is built from the account list, so this has to run first when
    // BuildSubLedgerPageList is called directly.
    ASSERT_TRUE(RebuildAcctIDList(*db).ok());
    QFile file(this->file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A hash of the whole file catches a write to any table, not just to the ones a query would
    // look at.
    const QByteArray before = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    file.close();
    auto pages = BuildSubLedgerPageList(*db, f, PageScope::all(f));
    ASSERT_TRUE(pages.ok());
    std::vector<QString> accts;
    for (const LedgerPage& p : *pages)
        accts.push_back(p.acctId);
    // Neither account has a balance row. The unposted voucher alone makes them pages, and accounts
    // without entries stay out.
    EXPECT_EQ(accts, (std::vector<QString>{"2202", "6602"}));
    ASSERT_TRUE(build(f).ok());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256), before);
    // Listing unposted vouchers must not create balance rows as posting would.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal"), 0);
}

TEST_F(SubLedger, ItemPagesFollowTheirAccountAndZeroItemsNeedAVoucher) {
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES "
                         "(1, 'C01', 'a', 1), (1, 'C02', 'b', 1), (1, 'C03', 'c', 1)")
                    .ok());
    // C02 comes before C01 in the voucher, so the expected order shows that pages follow the item
    // and not the order of entry.
    voucher(1, 1, {{"1122", 100, 0, u("x"), "C02"}, {"1122", 50, 0, u("y"), "C01"}, {"6001", 0, 150}});
    post(1);
    // C03 gets a balance row with nothing but zeros. Such a row alone must not open a page.
    balanceRow(1, "1122", {}, {}, {}, {}, {}, {}, "RMB", 1, "C03");
    auto f = filter("1122", "6001", 1, 1);
    f.includeItems = true;
    ASSERT_TRUE(RebuildAcctIDList(*db).ok());
    auto names = [&] {
        std::vector<QString> out;
        auto pages = BuildSubLedgerPageList(*db, f, PageScope::all(f));
        EXPECT_TRUE(pages.ok());
        if (pages)
            for (const LedgerPage& p : *pages)
                out.push_back(p.acctId + "/" + QString::number(p.clsId) + "/" + p.objId);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<QString>{"1122/0/*", "1122/1/C01", "1122/1/C02", "6001/0/*"}));
    // A voucher of the all-zero item lists it.
    voucher(1, 2, {{"1122", 5, 0, u("z"), "C03"}, {"6001", 0, 5}});
    EXPECT_EQ(names(), (std::vector<QString>{"1122/0/*", "1122/1/C01", "1122/1/C02", "1122/1/C03", "6001/0/*"}));

    // The item page holds the item's entries only.
    ASSERT_TRUE(build(f).ok());
    // Four rows for C02: the entry x between its opening and totals. A y or z here would mean
    // another item's entry had slipped onto the page.
    std::vector<QString> c02;
    for (const LedgerLine& l : lines())
        if (l.obj == "C02")
            c02.push_back(l.exp);
    EXPECT_EQ(c02, (std::vector<QString>{u("    上 年 结 转"), u("x"), u("    本 期 合 计"), u("    本 年 累 计")}));
}

TEST_F(SubLedger, DetailFlagsOfTheChartArePerConnection) {
    auto mem = Db::openMemory();
    ASSERT_TRUE(mem.ok());
    Db& m = **mem;
    // GLAcctIDList exists as an ordinary table before the rebuild. Account 2 has 21 and 22 below
    // it, and 1 has none.
    ASSERT_TRUE(m.execScript("CREATE TABLE GLAcct (FAcctID TEXT COLLATE NOCASE PRIMARY KEY);"
                             "CREATE TABLE GLAcctIDList (FAcctID TEXT, FDetail INTEGER);"
                             "INSERT INTO GLAcct VALUES ('1'), ('2'), ('21'), ('22');")
                    .ok());
    // An unqualified name in SQLite finds a temporary table before one in main, so the query below
    // reads the connection's own list. The last check has to say main. to reach the ordinary one.
    ASSERT_TRUE(RebuildAcctIDList(m).ok());
    auto q = m.prepare("SELECT FAcctID, FDetail FROM GLAcctIDList ORDER BY FAcctID");
    ASSERT_TRUE(q.ok());
    QStringList got;
    while (q->next().valueOr(false))
        got << q->getText(0) + "=" + QString::number(q->getInt(1));
    // Account 2 is no detail account as longer numbers begin with it. 1 is one in spite of its
    // short number, because nothing lies below it.
    EXPECT_EQ(got.join(","), "1=1,2=0,21=1,22=1");
    // The shared table of that name stays as it was.
    EXPECT_EQ(*m.scalar("SELECT COUNT(*) FROM main.GLAcctIDList"), Value(0));
}

TEST(SubLedgerItemClause, LowerBoundAloneIsEqualityForTheEntryButARangeForDetailRows) {
    // With an empty upper bound the voucher entry must match C01 exactly, while the detail rows
    // are taken from C01 upwards without a limit.
    const auto c = SubLedgerItemClause(1, "C01", "");
    EXPECT_TRUE(c.sql.contains("GLVch.FCustID = ?"));
    EXPECT_TRUE(c.sql.contains("FObjID >= ?"));
    EXPECT_FALSE(c.sql.contains("FObjID <= ?"));
    const auto range = SubLedgerItemClause(1, "C01", "C09");
    EXPECT_TRUE(range.sql.contains("GLVch.FCustID >= ?"));
    EXPECT_TRUE(range.sql.contains("GLVch.FCustID <= ?"));
    for (const Value& v : c.params)
        EXPECT_FALSE(c.sql.contains(v.toText()) && v.toText() == "C01");  // bound, never pasted
}

}  // namespace
}  // namespace qb::books
