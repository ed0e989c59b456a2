// The counter-account summary: page rows of cash and bank accounts, the
// folding of a day's rows per opposite account, the multi-column store and
// the account set left untouched, on account sets made by the program.
#include "tests/books/ledger_fixture.h"

#include "books/shell/ledger_helpers.h"
#include "books/counter/side_account_summary.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::books {
namespace {

using test::LedgerLine;

using test::u;
using test::yuan;

class SideSum : public test::LedgerFixture {
protected:
    SideAcctSumFilter sumFilter(const QString& from, const QString& to, int start, int end, int length = 6) const {
        SideAcctSumFilter f;
        f.base = filter(from, to, start, end);
        f.base.includeUnposted = true;
        f.sideCodeLength = length;
        return f;
    }
    Result<SideAcctSumRun> make(const SideAcctSumFilter& f, bool fold = true, std::int32_t key = 7) {
        if (auto r = RebuildAcctIDList(*db); !r)
            return r.error();
        SideAcctSumGenerator g(*db, *scratch, key);
        return fold ? g.run(f) : g.writePages(f);
    }
    // The rows of one page, in row order.
    std::vector<LedgerLine> pageRows(const QString& acct, std::int32_t key = 7) {
        std::vector<LedgerLine> out;
        for (const LedgerLine& l : lines(key))
            if (l.acct == acct)
                out.push_back(l);
        return out;
    }
    std::pair<int, int> nav(const QString& acct, std::int32_t key = 7) {
        auto q = scratch->prepare("SELECT FStart, FLen FROM GLSLNav WHERE FUID = ? AND FAcctID = ?");
        EXPECT_TRUE(q.ok());
        q->bindAll({key, acct});
        if (!q->next().valueOr(false))
            return {-1, -1};
        return {int(q->getInt(0)), int(q->getInt(1))};
    }
    QString dump(const QString& table) {
        QString out;
        auto q = db->prepare(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3, 4, 5, 6").arg(table));
        EXPECT_TRUE(q.ok());
        while (q->next().valueOr(false)) {
            for (int c = 0; c < q->columnCount(); ++c)
                out += q->value(c).toText() + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
        return out;
    }
};

// --- Rows of a page before folding ---------------------------------------

struct RowWant {
    const char* side;
    double debit, credit;
    const char* dc;
    double bal;
};

TEST_F(SideSum, EntryRowsListTheOppositeEntries) {
    struct PageCase {
        const char* name;
        std::vector<E> voucher;
        const char* page;
        std::vector<RowWant> rows;  // the entry rows between opening and totals
    };
    // Each case is a voucher of its own period; the cash account opens
    // every period at 500.
    const std::vector<PageCase> cases = {
        {"one counterpart", {{"1001", 100, 0}, {"6001", 0, 100}}, "1001", {{"6001", 100, 0, "借", 600}}},
        {"two credits split the cash debit",
         {{"1001", 100, 0}, {"2202", 0, 60}, {"6001", 0, 40}},
         "1001",
         {{"2202", 60, 0, "借", 560}, {"6001", 40, 0, "借", 600}}},
        {"cash and bank against one credit, cash page",
         {{"1001", 50, 0}, {"100201", 50, 0}, {"2202", 0, 100}},
         "1001",
         {{"100201", 0, 50, "借", 450}, {"2202", 100, 0, "借", 550}}},
        {"the same voucher on the bank page mirrors it",
         {{"1001", 50, 0}, {"100201", 50, 0}, {"2202", 0, 100}},
         "100201",
         {{"1001", 0, 50, "贷", 50}, {"2202", 100, 0, "借", 50}}},
        {"an equal counterpart stands alone",
         {{"1001", 0, 30}, {"6602", 30, 0}, {"6602", 20, 0}, {"2202", 0, 20}},
         "1001",
         {{"6602", 0, 30, "借", 470}}},
    };
    int period = 2;
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        balanceRow(period, "1001", yuan(500), {}, {}, {}, {}, yuan(500));
        voucher(period, 1, c.voucher);
        const QString page = QString::fromLatin1(c.page);
        ASSERT_TRUE(make(sumFilter(page, page, period, period), false).ok()) << ui.prompts().join("|").toStdString();
        const auto l = pageRows(page);
        ASSERT_EQ(l.size(), c.rows.size() + 3);
        EXPECT_EQ(l[0].exp, u(kOpeningText));
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const RowWant& w = c.rows[i];
            const LedgerLine& r = l[i + 1];
            EXPECT_EQ(r.side, QString::fromLatin1(w.side)) << i;
            EXPECT_EQ(r.debit, yuan(w.debit)) << i;
            EXPECT_EQ(r.credit, yuan(w.credit)) << i;
            EXPECT_EQ(r.dc, u(w.dc)) << i;
            EXPECT_EQ(r.bal, yuan(w.bal)) << i;
        }
        EXPECT_EQ(l[l.size() - 2].exp, u(kPeriodTotalText));
        EXPECT_EQ(l.back().exp, u(kYearTotalText));
        EXPECT_EQ(nav(page), std::make_pair(0, int(l.size())));
        ++period;
    }
}

TEST_F(SideSum, PeriodOneOpensTheYearAndDailyTotalsFollowTheOption) {
    voucher(1, 1, {{"1001", 100, 0}, {"6001", 0, 100}}, 10);
    voucher(1, 2, {{"6602", 30, 0}, {"1001", 0, 30}}, 20);
    voucher(3, 1, {{"1001", 5, 0}, {"6001", 0, 5}}, 20);
    const auto f = sumFilter("1001", "1001", 1, 3);
    ASSERT_TRUE(make(f, false).ok());
    auto texts = [&] {
        std::vector<QString> out;
        for (const LedgerLine& l : lines())
            out.push_back(l.exp);
        return out;
    };
    // Period 2 has no entries and writes nothing; no line carries the
    // year over.
    const QString e = u("摘要");
    EXPECT_EQ(texts(), (std::vector<QString>{u(kYearOpeningText), e, e, u(kPeriodTotalText), u(kYearTotalText), e,
                                             u(kPeriodTotalText), u(kYearTotalText)}));
    EXPECT_EQ(lines()[7].debit, yuan(105));
    EXPECT_EQ(lines()[7].bal, yuan(75));

    setPref("FPrintJnl", true);
    ASSERT_TRUE(make(f, false).ok());
    const auto l = lines();
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[2].exp, u(kDayTotalText));
    EXPECT_EQ(l[2].debit, yuan(100));
    EXPECT_TRUE(l[2].period.isNull());
    EXPECT_EQ(l[4].exp, u(kDayTotalText));
    EXPECT_EQ(l[4].credit, yuan(30));
    EXPECT_EQ(l[4].bal, yuan(70));
}

TEST_F(SideSum, OpeningIsWrittenInTheFirstPeriodWithEntries) {
    voucher(3, 1, {{"1001", 100, 0}, {"6001", 0, 100}});
    ASSERT_TRUE(make(sumFilter("1001", "1001", 2, 4), false).ok());
    const auto l = lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].exp, u(kOpeningText));
    EXPECT_EQ(l[0].period, Value(3));
    EXPECT_EQ(l[0].dc, u("平"));
}

TEST_F(SideSum, BalanceDirectionFollowsTheSignOnlyWithAutoDirection) {
    voucher(1, 1, {{"6602", 40, 0}, {"1001", 0, 40}});
    const auto f = sumFilter("1001", "1001", 1, 1);
    ASSERT_TRUE(make(f, false).ok());
    EXPECT_EQ(lines()[1].dc, u("借"));
    EXPECT_EQ(lines()[1].bal, yuan(-40));
    setPref("FAutoBalDC", true);
    ASSERT_TRUE(make(f, false).ok());
    EXPECT_EQ(lines()[1].dc, u("贷"));
    EXPECT_EQ(lines()[1].bal, yuan(40));
}

// An overdrawn cash account without FAutoBalDC: a row with its own amounts
// follows the account's direction (debit, negative); split rows turn a
// negative balance over whatever FAutoBalDC says.
TEST_F(SideSum, OverdrawnCashTurnsOverOnSplitRowsOnly) {
    voucher(1, 1, {{"1001", 0, 50}, {"6602", 50, 0}});
    voucher(1, 2, {{"1001", 0, 30}, {"6602", 10, 0}, {"2202", 20, 0}});
    ASSERT_TRUE(make(sumFilter("1001", "1001", 1, 1), false).ok());
    const auto l = pageRows("1001");
    ASSERT_EQ(l.size(), 6u);
    const RowWant want[] = {
        {"6602", 0, 50, "借", -50},
        {"6602", 0, 10, "贷", 60},
        {"2202", 0, 20, "贷", 80},
    };
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l[i + 1].side, QString::fromLatin1(want[i].side));
        EXPECT_EQ(l[i + 1].credit, yuan(want[i].credit));
        EXPECT_EQ(l[i + 1].dc, u(want[i].dc));
        EXPECT_EQ(l[i + 1].bal, yuan(want[i].bal));
    }
    EXPECT_EQ(l[4].dc, u("借"));
    EXPECT_EQ(l[4].bal, yuan(-80));
}

// --- Pages ----------------------------------------------------------------

TEST_F(SideSum, PagesAreTheCashAndBankAccountsAndTheSetIsLeftAsItWas) {
    // Only unposted vouchers on the bank account, no balance row of it; an
    // all-zero balance row of another period must survive the run.
    balanceRow(5, "6602", {}, {}, {}, {}, {}, {});
    voucher(2, 1, {{"100201", 70, 0}, {"6001", 0, 70}});
    voucher(2, 2, {{"6602", 10, 0}, {"2202", 0, 10}});
    const QString before = dump("GLBal");
    ASSERT_TRUE(make(sumFilter("", "", 2, 2)).ok());
    EXPECT_EQ(dump("GLBal"), before);
    EXPECT_EQ(nav("100201").first, 0);
    EXPECT_EQ(nav("6602").first, -1);
    EXPECT_EQ(nav("2202").first, -1);
    EXPECT_EQ(pageRows("100201").size(), 4u);

    // Posted only, an unposted voucher gives no page.
    auto f = sumFilter("", "", 2, 2);
    f.base.includeUnposted = false;
    auto run = make(f, true, 9);
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run->pagesWritten, 0);
    EXPECT_TRUE(lines(9).empty());
}

TEST_F(SideSum, EscapeAfterTheFirstPageFoldsAndKeepsThePagesWritten) {
    voucher(1, 1, {{"1001", 100, 0}, {"6001", 0, 100}});
    voucher(1, 2, {{"100201", 100, 0}, {"6001", 0, 100}});
    ui.escapeAfterPolls(2);
    auto run = make(sumFilter("", "", 1, 1));
    ASSERT_TRUE(run.ok());
    EXPECT_TRUE(run->cancelled);
    const auto l = lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[1].acct, "1001");
    EXPECT_EQ(l[1].exp, u(kGroupedExp));
    EXPECT_EQ(nav("100201").first, -1);
}

TEST_F(SideSum, AFailingStatementStopsTheRunWithAMessage) {
    voucher(1, 1, {{"1001", 100, 0}, {"6001", 0, 100}});
    ASSERT_TRUE(RebuildAcctIDList(*db).ok());
    SideAcctSumGenerator g(*db, *scratch, 7);
    scratch->injectFailure(SQLITE_FULL, 4);
    auto run = g.run(sumFilter("1001", "1001", 1, 1));
    scratch->injectFailure(0);
    EXPECT_FALSE(run.ok());
    EXPECT_TRUE(ui.prompts().join("|").contains(u("生成对应科目汇总表时发生错误。"))) << ui.prompts().join("|").toStdString();
}

TEST_F(SideSum, AllCurrenciesInBaseStateTheSumAndTheEntrysOwnCurrency) {
    bankInTwoCurrencies();
    voucher(1, 1, {{"100201", 30, 0}, {"6001", 0, 30}});
    auto f = sumFilter("100201", "100201", 1, 1);
    f.base.currencies = {"RMB", "USD"};
    f.base.currencyMode = CurrencyMode::All;
    ASSERT_TRUE(make(f, false).ok());
    auto l = lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].bal, yuan(170));
    EXPECT_EQ(l[1].bal, yuan(200));
    EXPECT_EQ(*scratch->scalar("SELECT FBalFor FROM GLSubLdg WHERE FUID = 7 AND FRID = 1"), Value(yuan(130)));

    // One foreign currency: the dollars' page has no entry; level only
    // when both amounts are.
    f.base.currencyMode = CurrencyMode::Foreign;
    f.base.currency = "USD";
    ASSERT_TRUE(make(f, false).ok());
    l = lines();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].dc, u("借"));
    EXPECT_EQ(l[0].bal, yuan(70));
}

TEST_F(SideSum, AVoucherConditionSelectsTheEntriesBeforeFolding) {
    voucher(1, 1, {{"1001", 100, 0}, {"6001", 0, 100}});
    voucher(1, 2, {{"1001", 7, 0}, {"6001", 0, 7}});
    auto f = sumFilter("1001", "1001", 1, 1);
    f.base.condition = {QStringLiteral(" AND GLVch.FNum = ? "), {Value(2)}};
    ASSERT_TRUE(make(f).ok());
    const auto l = lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[1].exp, u(kGroupedExp));
    EXPECT_EQ(l[1].debit, yuan(7));
}

// --- Folding ----------------------------------------------------------------

TEST_F(SideSum, ADaysRowsFoldPerOppositeAccountAtTheChosenLevel) {
    account("100202", "D", false, true);
    account("5101", "C");
    voucher(1, 1, {{"1001", 10, 0}, {"100201", 0, 10}}, 5);
    voucher(1, 2, {{"1001", 30, 0}, {"5101", 0, 30}}, 5);
    voucher(1, 3, {{"1001", 20, 0}, {"100202", 0, 20}}, 5);
    voucher(1, 4, {{"1001", 1, 0}, {"100201", 0, 1}}, 6);
    ASSERT_TRUE(make(sumFilter("1001", "1001", 1, 1, 4)).ok());
    const auto l = pageRows("1001");
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[0].exp, u(kYearOpeningText));
    // Day 5: 1002 at the place of its first row, then 5101; day 6 apart.
    // A folded row states the running balance after the rows above it and
    // its own amounts (30, then 60 at the day's end), never the sum of its
    // rows' balances nor the balance after its last row.
    EXPECT_EQ(l[1].side, "1002");
    EXPECT_EQ(l[1].debit, yuan(30));
    EXPECT_EQ(l[1].exp, u(kGroupedExp));
    EXPECT_EQ(l[1].dc, u("借"));
    EXPECT_EQ(l[1].bal, yuan(30));
    EXPECT_EQ(l[2].side, "5101");
    EXPECT_EQ(l[2].debit, yuan(30));
    EXPECT_EQ(l[2].bal, yuan(60));
    EXPECT_EQ(l[3].side, "1002");
    EXPECT_EQ(l[3].debit, yuan(1));
    EXPECT_EQ(l[3].bal, yuan(61));  // a single row keeps its balance
    EXPECT_EQ(l[4].exp, u(kPeriodTotalText));
    EXPECT_EQ(l[4].debit, yuan(61));
    EXPECT_EQ(l[4].bal, l[3].bal);  // the period closes on the last row's balance
    for (std::size_t i = 0; i < l.size(); ++i)
        EXPECT_EQ(l[i].rid, int(i));
    EXPECT_EQ(nav("1001"), std::make_pair(0, 6));

    // No entry row is left unfolded.
    auto q = scratch->scalar("SELECT COUNT(*) FROM GLSubLdg WHERE FUID = 7 AND FGroup IS NOT NULL");
    ASSERT_TRUE(q.ok());
    EXPECT_EQ(q->toInt(), 0);
}

// A day whose opposite accounts interleave (6001, 6602, 6001 again): read
// down the page, each folded row's balance is the one before plus its
// amounts, and the day's last row ends where the period total stands; in
// one currency, in all currencies (the sum over the currencies and the
// row's own) and in columns of their own.
TEST_F(SideSum, FoldedRowsOfADayReadAsARunningBalance) {
    bankInTwoCurrencies();  // 100201 opens at RMB 100 and USD 10 (70): 170
    voucher(1, 1, {{"100201", 250, 0}, {"6001", 0, 250}}, 3);
    voucher(1, 2, {{"6602", 100, 0}, {"100201", 0, 100}}, 3);
    voucher(1, 3, {{"100201", 50, 0}, {"6001", 0, 50}}, 3);
    const struct {
        const char* name;
        CurrencyMode mode;
        double revenue, expense;        // FBal of the two folded rows
        double revenueFor, expenseFor;  // FBalFor
    } cases[] = {
        {"RMB", CurrencyMode::Base, 400, 300, 400, 300},
        {"all currencies", CurrencyMode::All, 470, 370, 400, 300},
        {"all currencies in columns", CurrencyMode::AllInColumns, 400, 300, 400, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = sumFilter("100201", "100201", 1, 1, 4);
        f.base.currencies = {"RMB", "USD"};
        f.base.currencyMode = c.mode;
        f.base.currency = c.mode == CurrencyMode::Base ? QStringLiteral("RMB") : QStringLiteral("*");
        auto run = make(f);
        ASSERT_TRUE(run.ok());
        const auto l = pageRows("100201");
        ASSERT_EQ(l.size(), 5u);  // opening, 6001, 6602, period and year totals
        EXPECT_EQ(l[1].side, "6001");
        EXPECT_EQ(l[1].debit, yuan(300));
        EXPECT_EQ(l[1].dc, u("借"));
        EXPECT_EQ(l[1].bal, yuan(c.revenue));
        EXPECT_EQ(l[2].side, "6602");
        EXPECT_EQ(l[2].credit, yuan(100));
        EXPECT_EQ(l[2].bal, yuan(c.expense));
        EXPECT_EQ(l[3].exp, u(kPeriodTotalText));
        if (c.mode != CurrencyMode::AllInColumns) {  // there the columns show the balances
            EXPECT_EQ(l[3].bal, l[2].bal);
        }
        auto balFor = [&](int rid) {
            return scratch->scalar("SELECT FBalFor FROM GLSubLdg WHERE FUID = 7 AND FRID = ?", {rid})->toMoney();
        };
        EXPECT_EQ(balFor(1), yuan(c.revenueFor));
        EXPECT_EQ(balFor(2), yuan(c.expenseFor));
        if (c.mode == CurrencyMode::AllInColumns) {
            const MultiColumnState& mc = run->multiColumn;
            ASSERT_GE(mc.balanceByCy.size(), 3u);
            EXPECT_EQ(mc.balanceByCy[1], (std::vector<Money>{yuan(400), yuan(10), yuan(470)}));
            EXPECT_EQ(mc.balanceByCy[2], (std::vector<Money>{yuan(300), yuan(10), yuan(370)}));
            EXPECT_EQ(mc.balanceByCy[3], mc.balanceByCy[2]);  // the period total
        }
    }
}

TEST_F(SideSum, FoldingRenumbersManyRowsWithoutGaps) {
    // 40,000 written rows over two pages: pairs of one day and opposite
    // account fold into one.
    WriteTransaction tx(*scratch);
    auto ins = scratch->prepare("INSERT INTO GLSubLdg (FUID, FRID, FAcctID, FClsID, FObjID, FPeriod, fDate, FGroup, "
                                "FNum, FExp, FSideAc, FDebit, FCyID) VALUES (3, ?, ?, 0, '*', 1, ?, ?, ?, ?, ?, ?, "
                                "'RMB')");
    ASSERT_TRUE(ins.ok());
    const int total = 40000;
    for (int rid = 0; rid < total; ++rid) {
        const QString acct = rid < total / 2 ? QStringLiteral("1001") : QStringLiteral("100201");
        const bool summaryRow = rid % 10 == 9;
        const QDate day = QDate(2024, 1, 1).addDays(rid / 10);
        ins->bindAll({rid, acct, day, summaryRow ? Value::null() : Value(QStringLiteral("记")),
                      summaryRow ? Value::null() : Value(rid), summaryRow ? u(kDayTotalText) : u("摘要"),
                      QStringLiteral("60%1").arg((rid % 10) / 2, 2, 10, QLatin1Char('0')), yuan(1)});
        ASSERT_TRUE(ins->exec().ok());
        ins->reset();
    }
    for (const char* acct : {"1001", "100201"})
        ASSERT_TRUE(scratch
                        ->exec("INSERT INTO GLSLNav (FUID, FAcctID, FClsID, FObjID, FStart, FLen) VALUES (3, ?, 0, "
                               "'*', 0, 0)",
                               {QString::fromLatin1(acct)})
                        .ok());
    ASSERT_TRUE(tx.commit().ok());

    std::vector<std::int32_t> renumbered;
    auto left = CollectSideAcctSum(*scratch, 3, 4, &renumbered);
    ASSERT_TRUE(left.ok());
    // Per ten rows: nine entry rows in five groups (two, two, two, two,
    // one) and the day total.
    EXPECT_EQ(*left, total / 10 * 6);
    EXPECT_EQ(*scratch->scalar("SELECT COUNT(*) FROM GLSubLdg WHERE FUID = 3"), Value(*left));
    EXPECT_EQ(*scratch->scalar("SELECT MIN(FRID) || '-' || MAX(FRID) FROM GLSubLdg WHERE FUID = 3"),
              Value(QStringLiteral("0-%1").arg(*left - 1)));
    EXPECT_EQ(*scratch->scalar("SELECT FDebit FROM GLSubLdg WHERE FUID = 3 AND FRID = 6"), Value(yuan(2)));
    EXPECT_EQ(*scratch->scalar("SELECT FExp FROM GLSubLdg WHERE FUID = 3 AND FRID = 11"), Value(u(kDayTotalText)));
    // A folded row's lines all stand at the group's new number.
    EXPECT_EQ(renumbered[9], 5);
    EXPECT_EQ(renumbered[0], 0);
    EXPECT_EQ(renumbered[1], 0);
    EXPECT_EQ(renumbered[2], 1);
    EXPECT_EQ(nav("1001", 3), std::make_pair(0, *left / 2));
    EXPECT_EQ(nav("100201", 3), std::make_pair(*left / 2, *left / 2));
}

// --- Row text --------------------------------------------------------------

TEST_F(SideSum, RowCellsOfFoldedAndWrittenRows) {
    ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES ('USD', ?, '*', 7.1, 7)",
                         {u("美元")})
                    .ok());
    account("5101", "C");
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FAcctName = ? WHERE FAcctID = '5101'", {u("主营业务收入")}).ok());
    voucher(1, 1, {{"1001", 12.5, 0}, {"5101", 0, 12.5}}, 5);
    ASSERT_TRUE(make(sumFilter("1001", "1001", 1, 1, 4)).ok());
    SideAcctSumView view;
    view.currencies = {"RMB"};
    view.baseCy = "RMB";
    const QStringList grouped = SideAcctSumRowCells(*db, *scratch, 7, 1, view);
    ASSERT_EQ(grouped.size(), 21);
    EXPECT_EQ(grouped[3], "2024/01/05");
    EXPECT_EQ(grouped[4], "");  // a folded row has no voucher
    EXPECT_EQ(grouped[5], u(kGroupedExp));
    EXPECT_EQ(grouped[8], "5101");
    EXPECT_EQ(grouped[9], u("主营业务收入"));
    EXPECT_EQ(grouped[12], "");  // no rate for the base currency
    EXPECT_EQ(grouped[15], "12.50");
    EXPECT_EQ(grouped[18], u("借"));
    EXPECT_EQ(grouped[20], "12.50");

    // A written row of a foreign currency without a rate, in a blank group.
    ASSERT_TRUE(scratch
                    ->exec("INSERT INTO GLSubLdg (FUID, FRID, FAcctID, FClsID, FObjID, FPeriod, fDate, FGroup, FNum, "
                           "FExp, FSideAc, FCyID, FFcyAmt, FDebit) VALUES (7, 99, '1001', 0, '*', 1, '2024-01-06', ' ', "
                           "4, 'x', NULL, 'USD', ?, ?)",
                           {yuan(1), yuan(7.1)})
                    .ok());
    const QStringList own = SideAcctSumRowCells(*db, *scratch, 7, 99, view);
    ASSERT_EQ(own.size(), 21);
    EXPECT_EQ(own[4], "4");
    EXPECT_EQ(own[8], "");
    EXPECT_EQ(own[11], u("美元"));
    EXPECT_EQ(own[12], "7.1");
    EXPECT_TRUE(SideAcctSumRowCells(*db, *scratch, 7, 100, view).isEmpty());
}

// --- Several currencies in columns ------------------------------------------

TEST_F(SideSum, ColumnsKeepTheirAmountsWhenRowsAreFolded) {
    bankInTwoCurrencies();
    voucher(1, 1, {{"100201", 30, 0}, {"6001", 0, 30}}, 3);
    voucher(1, 2, {{"100201", 5, 0}, {"6001", 0, 5}}, 3);
    auto f = sumFilter("100201", "100201", 1, 1, 4);
    f.base.currencies = {"RMB", "USD"};
    f.base.currencyMode = CurrencyMode::AllInColumns;
    auto run = make(f);
    ASSERT_TRUE(run.ok());
    const auto l = lines();
    // Opening, one folded row, period and year totals.
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[1].debit, yuan(35));
    const MultiColumnState& mc = run->multiColumn;
    EXPECT_EQ(mc.summaryRowIds, (std::vector<std::int32_t>{0, 2, 3}));
    ASSERT_EQ(mc.summaryDebitByCy.size(), 3u);
    EXPECT_EQ(mc.summaryDebitByCy[1], (std::vector<Money>{yuan(35), Money(), yuan(35)}));
    EXPECT_EQ(mc.summaryDebitByCy[2], (std::vector<Money>{yuan(35), Money(), yuan(35)}));
    ASSERT_GE(mc.balanceByCy.size(), 4u);
    EXPECT_EQ(mc.balanceByCy[0], (std::vector<Money>{yuan(100), yuan(10), yuan(170)}));
    // The folded row states the balances after its last row.
    EXPECT_EQ(mc.balanceByCy[1], (std::vector<Money>{yuan(135), yuan(10), yuan(205)}));
    EXPECT_EQ(mc.balanceByCy[3], (std::vector<Money>{yuan(135), yuan(10), yuan(205)}));

    // The row text reads the store by the rows' present numbers.
    const SideAcctSumView view{CurrencyMode::AllInColumns, {"RMB", "USD"}, "RMB", &mc};
    const QStringList folded = SideAcctSumRowCells(*db, *scratch, 7, 1, view);
    ASSERT_EQ(folded.size(), 21);
    EXPECT_EQ(folded.mid(11, 3), (QStringList{"35.00", "", "35.00"}));
    EXPECT_EQ(folded.mid(17), (QStringList{u("借"), "135.00", "10.00", "205.00"}));
    const QString bank = QStringLiteral("100201");
    const QStringList total = SideAcctSumRowCells(*db, *scratch, 7, 2, view, &bank);
    ASSERT_EQ(total.size(), 21);
    EXPECT_EQ(total[8], "");  // the "*" of a total row is no account
    EXPECT_EQ(total.mid(11, 3), (QStringList{"35.00", "0.00", "35.00"}));
    EXPECT_EQ(total.mid(17), (QStringList{u("借"), "135.00", "10.00", "205.00"}));
}

}  // namespace
}  // namespace qb::books
