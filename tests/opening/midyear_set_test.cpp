// The set started in a later period of its year (tests/support/midyear_set.h)
// against the figures worked out by hand: the opening-data window's pages
// and trial balance before enabling, then the books that read such a set
// (general ledger, account balance sheet, trial balance, the quantity
// general ledger and detail ledger) after enabling, with and without the
// vouchers of the first period, in a set with decimals and in one of whole
// units.
#include "tests/admin/admin_fixture.h"
#include "tests/support/midyear_set.h"

#include "books/balances/account_balance_book.h"
#include "books/balances/general_ledger_book.h"
#include "books/balances/trial_balance_book.h"
#include "books/quantity/qty_general_ledger.h"
#include "books/quantity/qty_subledger.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "db/scratch_db.h"
#include "opening/init_rows.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using books::BookCyMode;
using midyear::U;

std::string Text(Money m) {
    return m.toString(2).toStdString();
}

Money CellAmount(const QString& text) {
    return text.trimmed().isEmpty() ? Money() : Money::parse(text.trimmed()).value_or(Money::fromRaw(1));
}

// A balance shown as a direction and an amount, debit-positive.
Money Directed(const QString& direction, const QString& amount) {
    return direction == U("贷") ? -CellAmount(amount) : CellAmount(amount);
}

// A balance shown in a debit and a credit cell (the credit cell holds its
// negation), debit-positive.
Money Sides(const QString& debit, const QString& credit) {
    return CellAmount(debit) - CellAmount(credit);
}

QString KeyOf(const MidYearFigure& f) {
    return QStringLiteral("%1/%2/%3/%4").arg(f.acct).arg(f.cls).arg(f.obj, f.cy);
}

bool SameKey(const books::BalanceRow& r, const MidYearFigure& f) {
    return r.acct == f.acct && r.cls == f.cls && r.obj == f.obj;
}

class MidYearSetTest : public AdminFixture {
protected:
    // The three sets the books are read on.
    struct Case {
        const char* name;
        MidYearOptions options;
    };
    static std::vector<Case> cases() {
        MidYearOptions whole;
        whole.wholeUnits = true;
        MidYearOptions enabled;
        enabled.stage = MidYearStage::Enabled;
        MidYearOptions july;
        july.startPeriod = 7;
        return {{"vouchers", {}}, {"whole units", whole}, {"enabled only", enabled}, {"from July", july}};
    }

    // The general ledger of periods `from` to P in the currency mode:
    // every figure row of the mode's currency is a page with its opening,
    // the period totals and years to date, and the closing.
    void checkGeneralLedger(const MidYearSet& set, BookCyMode mode, int from) {
        const QString cy = mode == BookCyMode::Base ? set.baseCy : mode == BookCyMode::Foreign ? set.foreignCy : "*";
        SCOPED_TRACE(QStringLiteral("总账 %1 periods %2-%3").arg(cy).arg(from).arg(set.period).toStdString());
        books::GeneralLedgerSettings s;
        s.mode = mode;
        s.cyCode = cy;
        s.startPeriod = from;
        s.endPeriod = set.period;
        s.includeItems = true;
        db::AccountSetCalendar calendar(*set.db);
        books::GeneralLedgerBook book;
        ASSERT_EQ(book.query(*set.db, calendar, s), books::GeneralLedgerOutcome::Done);
        const bool foreign = mode == BookCyMode::Foreign;
        int pages = 0;
        for (const MidYearFigure& f : set.figures) {
            if (f.cy != cy)
                continue;
            SCOPED_TRACE(KeyOf(f).toStdString());
            ++pages;
            int first = 0;
            for (int r = 1; r <= book.bodyRows() && first == 0; ++r)
                if (book.rowRef(r).kind == 0 && SameKey(book.balanceRow(book.rowRef(r).pos), f))
                    first = r;
            ASSERT_GT(first, 0) << "no page";
            const int rows = book.rowRef(first).pageRows;
            ASSERT_EQ(rows, from == 1 ? 2 : 1) << "the periods of the page";
            // Base amounts in cells 12, 14 and 17; a foreign page's own in 11, 13 and 16.
            auto check = [&](int row, Money debit, Money credit, Money ownDebit, Money ownCredit, Money balance,
                             Money ownBalance, const char* what) {
                const QStringList c = book.bodyCells(row);
                ASSERT_EQ(c.size(), 19);
                EXPECT_EQ(Text(CellAmount(c[12])), Text(debit)) << what << " debit";
                EXPECT_EQ(Text(CellAmount(c[14])), Text(credit)) << what << " credit";
                EXPECT_EQ(Text(Directed(c[15], c[17])), Text(balance)) << what << " balance";
                if (foreign) {
                    EXPECT_EQ(Text(CellAmount(c[11])), Text(ownDebit)) << what << " foreign debit";
                    EXPECT_EQ(Text(CellAmount(c[13])), Text(ownCredit)) << what << " foreign credit";
                    EXPECT_EQ(Text(Directed(c[15], c[16])), Text(ownBalance)) << what << " foreign balance";
                }
            };
            const MidYearAmounts& b = f.base;
            const MidYearAmounts& o = f.own;
            const bool year = from == 1;
            check(first, {}, {}, {}, {}, year ? b.yearOpening : b.opening, year ? o.yearOpening : o.opening, "opening");
            EXPECT_EQ(book.bodyCells(first)[10], year ? U("上 年 结 转") : U("期 初 余 额"));
            int row = first + 1;
            if (year) {
                // Periods 1 to P-1 are booked as period 1.
                check(row, b.earlierDebit, b.earlierCredit, o.earlierDebit, o.earlierCredit, b.opening, o.opening,
                      "earlier periods");
                check(row + 1, b.earlierDebit, b.earlierCredit, o.earlierDebit, o.earlierCredit, b.opening, o.opening,
                      "earlier periods' year to date");
                row += 2;
            }
            EXPECT_EQ(book.balanceRow(book.rowRef(row).pos).period, set.period);
            check(row, b.debit, b.credit, o.debit, o.credit, b.closing, o.closing, "period");
            check(row + 1, b.ytdDebit, b.ytdCredit, o.ytdDebit, o.ytdCredit, b.closing, o.closing, "year to date");
        }
        EXPECT_EQ(book.pageCount(), pages) << "pages without figures";
    }

    // The account balance sheet of period P in the currency mode, items
    // included, with or without the unposted vouchers.
    void checkBalanceSheet(const MidYearSet& set, BookCyMode mode, bool unposted) {
        const QString cy = mode == BookCyMode::Base ? set.baseCy : mode == BookCyMode::Foreign ? set.foreignCy : "*";
        SCOPED_TRACE(QStringLiteral("科目余额表 %1%2").arg(cy, unposted ? U(" 包括未过账凭证") : QString()).toStdString());
        books::AccountBalanceSettings s;
        s.mode = mode;
        s.cyCode = cy;
        s.firstPeriod = s.lastPeriod = set.period;
        s.includeItems = true;
        s.includeZeroRows = true;
        s.includeUnposted = unposted;
        db::AccountSetCalendar calendar(*set.db);
        books::AccountBalanceBook book;
        ASSERT_EQ(book.query(*set.db, calendar, s), books::AccountBalanceOutcome::Done);
        int rows = 0;
        for (const MidYearFigure& f : set.figures) {
            if (f.cy != cy)
                continue;
            SCOPED_TRACE(KeyOf(f).toStdString());
            ++rows;
            int pos = -1;
            for (int i = 0; i < book.recordCount() && pos < 0; ++i)
                if (SameKey(book.row(i), f))
                    pos = i;
            ASSERT_GE(pos, 0) << "no row";
            const QStringList c = book.bodyCells(pos + 1);
            ASSERT_EQ(c.size(), 12);
            const MidYearAmounts& a = mode == BookCyMode::Foreign ? f.own : f.base;
            const Money ud = unposted ? a.unpostedDebit : Money(), uc = unposted ? a.unpostedCredit : Money();
            EXPECT_EQ(c[0], QString::number(set.period));
            EXPECT_EQ(Text(Sides(c[4], c[5])), Text(a.opening)) << "opening";
            EXPECT_EQ(Text(CellAmount(c[6])), Text(a.debit + ud)) << "debit";
            EXPECT_EQ(Text(CellAmount(c[7])), Text(a.credit + uc)) << "credit";
            EXPECT_EQ(Text(CellAmount(c[8])), Text(a.ytdDebit + ud)) << "year-to-date debit";
            EXPECT_EQ(Text(CellAmount(c[9])), Text(a.ytdCredit + uc)) << "year-to-date credit";
            EXPECT_EQ(Text(Sides(c[10], c[11])), Text(a.closing + ud - uc)) << "closing";
        }
        EXPECT_EQ(book.recordCount(), rows) << "rows without figures";
    }

    // The trial balance of period P in all currencies, every level and the
    // items: its rows and its totals over the first-level accounts.
    void checkTrialBalance(const MidYearSet& set) {
        SCOPED_TRACE("试算平衡表");
        books::TrialBalanceSettings s;
        s.period = set.period;
        s.acctLevel = 3;
        s.composite = true;
        s.includeItems = true;
        db::AccountSetCalendar calendar(*set.db);
        books::TrialBalanceBook book;
        ASSERT_TRUE(book.query(*set.db, calendar, s));
        std::array<Money, 6> totals{};
        int rows = 0;
        for (const MidYearFigure& f : set.figures) {
            if (f.cy != QLatin1String("*"))
                continue;
            SCOPED_TRACE(KeyOf(f).toStdString());
            ++rows;
            int pos = -1;
            for (int i = 0; i < book.recordCount() && pos < 0; ++i)
                if (SameKey(book.row(i), f))
                    pos = i;
            ASSERT_GE(pos, 0) << "no row";
            const QStringList c = book.bodyCells(pos + 1);
            ASSERT_EQ(c.size(), 8);
            EXPECT_EQ(Text(Sides(c[2], c[3])), Text(f.base.opening)) << "opening";
            EXPECT_EQ(Text(CellAmount(c[4])), Text(f.base.debit)) << "debit";
            EXPECT_EQ(Text(CellAmount(c[5])), Text(f.base.credit)) << "credit";
            EXPECT_EQ(Text(Sides(c[6], c[7])), Text(f.base.closing)) << "closing";
            if (f.cls == 0 && db::AccountLevelOfCode(f.acct) == 1) {
                (f.debitSide ? totals[0] : totals[1]) += f.debitSide ? f.base.opening : -f.base.opening;
                totals[2] += f.base.debit;
                totals[3] += f.base.credit;
                (f.debitSide ? totals[4] : totals[5]) += f.debitSide ? f.base.closing : -f.base.closing;
            }
        }
        EXPECT_EQ(book.recordCount(), rows) << "rows without figures";
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Text(book.totals()[std::size_t(i)]), Text(totals[std::size_t(i)])) << "total " << i;
        EXPECT_EQ(book.totals()[0], book.totals()[1]);
        EXPECT_EQ(book.totals()[2], book.totals()[3]);
    }
};

// Before enabling: the pages of the opening-data window show what was typed
// and what follows from it (year openings, the dollar page's base amounts,
// the sums of the items and parents), and the trial balance foots on every
// column as worked out by hand.
TEST_F(MidYearSetTest, OpeningDataPagesAndTrialBalanceAgreeWithTheHandFigures) {
    MidYearOptions options;
    options.stage = MidYearStage::OpeningEntered;
    MidYearSet set;
    ASSERT_TRUE(MakeMidYearSet(path("opening.AIS"), set, options)) << ui.prompts().join("|").toStdString();
    Db& db = *set.db;
    using K = opening::InitPageKind;
    using opening::InitColumn;

    struct Page {
        opening::InitPageRequest request;
        QString cy;  // the figures' currency
    };
    for (const Page& p : {Page{{K::Base}, set.baseCy}, Page{{K::Foreign, set.foreignCy}, set.foreignCy},
                          Page{{K::TrialBalance}, QStringLiteral("*")}}) {
        const opening::InitPage page = opening::RefreshInitPage(db, p.request);
        SCOPED_TRACE(QString(QStringLiteral("page ") + p.cy).toStdString());
        int rows = 0;
        for (const MidYearFigure& f : set.figures) {
            if (f.cls != 0 || f.cy != p.cy || (p.request.kind == K::TrialBalance && db::AccountLevelOfCode(f.acct) != 1))
                continue;
            SCOPED_TRACE(KeyOf(f).toStdString());
            ++rows;
            const opening::InitRow* row = nullptr;
            for (const opening::InitPageRow& r : page.rows)
                if (r.key.acct == f.acct)
                    row = &r.row;
            ASSERT_TRUE(row) << "no row";
            EXPECT_EQ(Text(row->v[opening::kDebit]), Text(f.base.earlierDebit));
            EXPECT_EQ(Text(row->v[opening::kCredit]), Text(f.base.earlierCredit));
            EXPECT_EQ(Text(row->v[opening::kBal]), Text(f.base.opening));
            if (f.profitAndLoss) {
                EXPECT_EQ(Text(row->v[opening::kYTD]), Text(f.pnlYtd));
            }
            if (p.request.kind == K::Foreign) {
                EXPECT_EQ(Text(row->v[opening::kDebitFor]), Text(f.own.earlierDebit));
                EXPECT_EQ(Text(row->v[opening::kCreditFor]), Text(f.own.earlierCredit));
                EXPECT_EQ(Text(row->v[opening::kBalFor]), Text(f.own.opening));
            }
        }
        // Accounts without opening data may show as zero rows; none has figures the hand sums lack.
        for (const opening::InitPageRow& r : page.rows) {
            if (!set.figure(r.key.acct, p.cy)) {
                EXPECT_TRUE(r.row.isZero()) << r.key.acct.toStdString();
            }
        }
        EXPECT_GT(rows, 0);
        if (p.request.kind == K::TrialBalance) {
            const MidYearTrialTotals& t = set.openingTrial;
            EXPECT_TRUE(page.totals.balanced);
            EXPECT_EQ(Text(page.totals.yearDebit), Text(t.yearDebit));
            EXPECT_EQ(Text(page.totals.yearCredit), Text(t.yearCredit));
            EXPECT_EQ(Text(page.totals.debit), Text(t.debit));
            EXPECT_EQ(Text(page.totals.credit), Text(t.credit));
            EXPECT_EQ(Text(page.totals.openDebit), Text(t.openDebit));
            EXPECT_EQ(Text(page.totals.openCredit), Text(t.openCredit));
            EXPECT_EQ(Text(t.yearDebit), "25700.00");
            EXPECT_EQ(Text(t.debit), "29050.00");
            EXPECT_EQ(Text(t.openCredit), "32650.00");
        }
    }

    // The quantity page: the steel's quantities as typed, the year opening following.
    const opening::InitPage qty = opening::RefreshInitPage(db, {K::Quantity});
    const MidYearFigure* steel = set.figure("140301", "*");
    ASSERT_TRUE(steel && steel->keepsQty);
    EXPECT_EQ(steel->qty.yearOpening, 100);
    bool found = false;
    for (const opening::InitPageRow& r : qty.rows) {
        if (r.key.acct != QLatin1String("140301"))
            continue;
        found = true;
        EXPECT_EQ(r.row.v[opening::kDebitFor].toDouble(), steel->qty.earlierDebit);
        EXPECT_EQ(r.row.v[opening::kCreditFor].toDouble(), steel->qty.earlierCredit);
        EXPECT_EQ(r.row.v[opening::kBalFor].toDouble(), steel->qty.opening);
        EXPECT_EQ(Text(r.row.v[opening::kBal]), Text(steel->base.opening));
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
}

// After enabling, the balance books of the first period show the hand
// figures: the general ledger from period 1 (the year opening and the
// earlier periods) and of the period alone, in base currency, in dollars and
// in all currencies; the account balance sheet with and without the
// unposted voucher; the trial balance.  A set with decimals, one of whole
// units, one enabled without vouchers, and one started in period 7.
TEST_F(MidYearSetTest, BalanceBooksOfTheFirstPeriodAgreeWithTheHandFigures) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        MidYearSet set;
        ASSERT_TRUE(MakeMidYearSet(path(QString::fromUtf8(c.name).remove(' ') + ".AIS"), set, c.options))
            << ui.prompts().join("|").toStdString();
        for (BookCyMode mode : {BookCyMode::Base, BookCyMode::Foreign, BookCyMode::Composite}) {
            checkGeneralLedger(set, mode, 1);
            checkGeneralLedger(set, mode, set.period);
            checkBalanceSheet(set, mode, false);
            checkBalanceSheet(set, mode, true);
        }
        checkTrialBalance(set);
    }
}

// What the stages leave: the vouchers and their states, the figures that
// tell a wrong fold (the earlier periods' 1,000.00 against the period's
// 250.00), the whole-unit rounding, and an enabled set without vouchers.
TEST_F(MidYearSetTest, StagesVouchersAndFigures) {
    MidYearSet set;
    ASSERT_TRUE(MakeMidYearSet(path("full.AIS"), set)) << ui.prompts().join("|").toStdString();
    Db& db = *set.db;
    EXPECT_TRUE(db::GetPrefOfDatabase(db, 37).toBool());
    EXPECT_EQ(db::GetPrefOfDatabase(db, 6).toInt(), 4);
    ASSERT_EQ(set.vouchers.size(), 7u);
    for (const MidYearVoucher& v : set.vouchers) {
        SCOPED_TRACE(v.name.toStdString());
        auto posted = db.scalar("SELECT MIN(COALESCE(FPosted, 0)) FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ?",
                                {set.period, v.group, v.number});
        ASSERT_TRUE(posted && !posted->isNull());
        EXPECT_EQ(voucher::IsVoucherVoided(db, set.period, v.group, v.number), v.state == MidYearVoucher::Voided);
        EXPECT_EQ(posted->toBool(), v.state != MidYearVoucher::Unposted);
    }
    EXPECT_EQ(set.voucher("bank")->group, U("收"));
    EXPECT_EQ(set.voucher("unposted")->number, 6);

    struct Expected {
        const char* acct;
        const char* cy;
        int cls;
        const char* obj;
        const char* yearOpening;
        const char* earlierDebit;
        const char* opening;
        const char* debit;
        const char* credit;
        const char* closing;
        const char* ytdDebit;
    };
    const Expected table[] = {
        {"100201", "RMB", 0, "*", "0.00", "1000.00", "1000.00", "250.00", "224.90", "1025.10", "1250.00"},
        {"100202", "USD", 0, "*", "3500.00", "2100.00", "4900.00", "1420.00", "0.00", "6320.00", "3520.00"},
        {"1002", "*", 0, "*", "3500.00", "3100.00", "5900.00", "1670.00", "224.90", "7345.10", "4770.00"},
        {"1012", "*", 0, "*", "2700.00", "350.00", "2550.00", "0.00", "0.00", "2550.00", "350.00"},
        {"1122", "RMB", 1, "C01", "5000.00", "3000.00", "6000.00", "0.00", "250.00", "5750.00", "3000.00"},
        {"122101", "RMB", 2, "D02", "100.00", "200.00", "200.00", "75.00", "0.00", "275.00", "275.00"},
        {"122101", "RMB", 1, "*", "500.00", "600.00", "800.00", "75.00", "0.00", "875.00", "675.00"},
        {"660201", "RMB", 2, "D02", "0.00", "1200.00", "0.00", "-30.50", "0.00", "-30.50", "1169.50"},
        {"6001", "RMB", 0, "*", "0.00", "8000.00", "0.00", "0.00", "1420.00", "-1420.00", "8000.00"},
        {"2202", "RMB", 0, "*", "-1000.00", "500.00", "-2950.00", "0.00", "300.75", "-3250.75", "500.00"},
    };
    for (const Expected& e : table) {
        const MidYearFigure* f = set.figure(e.acct, e.cy, e.cls, e.obj);
        ASSERT_TRUE(f) << e.acct << " " << e.obj;
        SCOPED_TRACE(KeyOf(*f).toStdString());
        EXPECT_EQ(Text(f->base.yearOpening), e.yearOpening);
        EXPECT_EQ(Text(f->base.earlierDebit), e.earlierDebit);
        EXPECT_EQ(Text(f->base.opening), e.opening);
        EXPECT_EQ(Text(f->base.debit), e.debit);
        EXPECT_EQ(Text(f->base.credit), e.credit);
        EXPECT_EQ(Text(f->base.closing), e.closing);
        EXPECT_EQ(Text(f->base.ytdDebit), e.ytdDebit);
    }
    const MidYearFigure* dollars = set.figure("100202", "USD");
    EXPECT_EQ(Text(dollars->own.opening), "700.00");
    EXPECT_EQ(Text(dollars->own.closing), "900.00");
    const MidYearFigure* sales = set.figure("6001");
    EXPECT_EQ(Text(sales->base.unpostedCredit), "450.00");
    EXPECT_EQ(Text(sales->pnlYtd), "-9420.00");
    EXPECT_EQ(Text(set.figure("660201")->pnlYtd), "3149.90");
    const MidYearFigure* steel = set.figure("140301");
    EXPECT_EQ(steel->qty.opening, 120);
    EXPECT_EQ(steel->qty.closing, 122.5);
    EXPECT_EQ(steel->qty.ytdDebit, 52.5);

    // Whole units: the vouchers are stored so, and the figures follow.
    MidYearOptions whole;
    whole.wholeUnits = true;
    ASSERT_TRUE(MakeMidYearSet(path("whole.AIS"), set, whole)) << ui.prompts().join("|").toStdString();
    EXPECT_FALSE(db::VchNeedDecimalOf(*set.db));
    auto q = set.db->prepare("SELECT FCredit FROM GLVch WHERE FAcctID = '100201' AND NOT COALESCE(FDeleted, 0)");
    ASSERT_TRUE(q);
    Money credit;
    ASSERT_TRUE(q->forEach([&] { credit += q->getMoney(0); }));
    EXPECT_EQ(Text(credit), "224.00");  // 255 - 31
    EXPECT_EQ(Text(set.figure("100201")->base.credit), "224.00");
    EXPECT_EQ(Text(set.figure("660201", "RMB", 2, "D02")->base.debit), "-31.00");
    EXPECT_EQ(Text(set.figure("140301")->base.closing), "14701.00");

    // Enabled without vouchers: the period holds its opening and nothing else.
    MidYearOptions enabled;
    enabled.stage = MidYearStage::Enabled;
    ASSERT_TRUE(MakeMidYearSet(path("enabled.AIS"), set, enabled)) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(set.vouchers.empty());
    EXPECT_EQ(set.db->scalar("SELECT COUNT(*) FROM GLVch")->toInt(), 0);
    EXPECT_EQ(Text(set.figure("100201")->base.closing), "1000.00");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
}

// The quantity books after enabling: the steel's opening quantities (100 吨
// at the year start, 50 in and 30 out before the first period of use) reach
// the quantity general ledger, booked as period 1 like the amounts, and the
// detail ledger opens the first period with them; the period's receipt of
// 2.5 吨 adds to them.
TEST_F(MidYearSetTest, QuantityBooksCarryTheOpeningQuantities) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        MidYearSet set;
        ASSERT_TRUE(MakeMidYearSet(path(QString::fromUtf8(c.name).remove(' ') + "-qty.AIS"), set, c.options))
            << ui.prompts().join("|").toStdString();
        Db& db = *set.db;
        const MidYearFigure* steel = set.figure("140301", "*");
        ASSERT_TRUE(steel && steel->keepsQty);
        const MidYearQuantities& q = steel->qty;
        const MidYearAmounts& a = steel->base;
        EXPECT_EQ(q.yearOpening, 100);
        EXPECT_EQ(q.opening, 120);

        // 数量金额总账: the cells of the steel's row (6 期初数量, 8 期初金额,
        // 9/10 本期借方, 11/12 本期贷方, 13-16 本年累计, 18 期末数量, 20 期末金额).
        struct Range {
            int from, to;
            double begQty, debitQty, creditQty, endQty;
            Money begBal, debit, credit, endBal;
        };
        const Range ranges[] = {
            {1, 1, q.yearOpening, q.earlierDebit, q.earlierCredit, q.opening, a.yearOpening, a.earlierDebit,
             a.earlierCredit, a.opening},
            {set.period, set.period, q.opening, q.debit, q.credit, q.closing, a.opening, a.debit, a.credit, a.closing},
            {1, set.period, q.yearOpening, q.ytdDebit, q.ytdCredit, q.closing, a.yearOpening, a.ytdDebit, a.ytdCredit,
             a.closing},
        };
        for (const Range& r : ranges) {
            SCOPED_TRACE(QStringLiteral("数量金额总账 %1-%2").arg(r.from).arg(r.to).toStdString());
            books::QtyGeneralLedgerSettings s;
            s.startPeriod = r.from;
            s.endPeriod = r.to;
            s.acctFrom = s.acctTo = QStringLiteral("140301");
            books::QtyGeneralLedger book;
            ASSERT_TRUE(book.query(db, s));
            ASSERT_EQ(book.rowCount(), 1);
            const QStringList cells = book.cells(0);
            ASSERT_EQ(cells.size(), books::QtyGeneralLedger::kColumns);
            const bool toPeriodEnd = r.to == set.period;
            EXPECT_EQ(cells[6].toDouble(), r.begQty) << "opening quantity";
            EXPECT_EQ(Text(CellAmount(cells[8])), Text(r.begBal)) << "opening amount";
            EXPECT_EQ(cells[9].toDouble(), r.debitQty) << "debit quantity";
            EXPECT_EQ(Text(CellAmount(cells[10])), Text(r.debit)) << "debit";
            EXPECT_EQ(cells[11].toDouble(), r.creditQty) << "credit quantity";
            EXPECT_EQ(Text(CellAmount(cells[12])), Text(r.credit)) << "credit";
            EXPECT_EQ(cells[13].toDouble(), toPeriodEnd ? q.ytdDebit : q.earlierDebit) << "year-to-date debit quantity";
            EXPECT_EQ(cells[15].toDouble(), toPeriodEnd ? q.ytdCredit : q.earlierCredit)
                << "year-to-date credit quantity";
            EXPECT_EQ(cells[18].toDouble(), r.endQty) << "closing quantity";
            EXPECT_EQ(Text(CellAmount(cells[20])), Text(r.endBal)) << "closing amount";
        }

        // 数量金额明细账 of the first period of use, and from period 1: the
        // opening, period 1's movements (the earlier periods'), the first
        // period of use's totals and the year to date.
        const QString clean = path(QString::fromUtf8(c.name).remove(' ') + "-scratch.bak");
        ASSERT_TRUE(db::BuildScratchCleanCopy(clean).ok());
        auto scratch = Db::open(clean);
        ASSERT_TRUE(scratch.ok());
        for (int from : {set.period, 1}) {
            SCOPED_TRACE(QStringLiteral("数量金额明细账 %1-%2").arg(from).arg(set.period).toStdString());
            books::QtySubLedgerFilter f;
            f.startPeriod = from;
            f.endPeriod = set.period;
            f.acctFrom = f.acctTo = QStringLiteral("140301");
            books::QtySubLedgerGenerator generator(db, **scratch, 7);
            ASSERT_FALSE(generator.run(f).failed) << ui.prompts().join("|").toStdString();
            auto lines = (*scratch)->prepare("SELECT FExp, FPeriod, FDebitQty, FCreditQty, FBalQty, FBal FROM "
                                             "GLQtySubLdg WHERE FUID = 7 ORDER BY FRID");
            ASSERT_TRUE(lines.ok());
            struct Line {
                QString exp;
                int period;
                double debitQty, creditQty, balQty;
                Money bal;
            };
            std::vector<Line> read;
            ASSERT_TRUE(lines->forEach([&] {
                read.push_back({lines->getText(0), int(lines->getInt(1)), lines->getDouble(2), lines->getDouble(3),
                                lines->getDouble(4), lines->getMoney(5)});
            }));
            ASSERT_FALSE(read.empty());
            const Line& open = read.front();
            EXPECT_EQ(open.exp, U(from == 1 ? books::kQtyYearOpeningText : books::kQtyOpeningText));
            EXPECT_EQ(open.balQty, from == 1 ? q.yearOpening : q.opening);
            EXPECT_EQ(Text(open.bal), Text(from == 1 ? a.yearOpening : a.opening));
            auto total = [&](int period, const char* text) -> const Line* {
                for (const Line& l : read)
                    if (l.period == period && l.exp.startsWith(U(text)))
                        return &l;
                return nullptr;
            };
            if (from == 1) {
                // The year's movements before the first period of use are period 1's.
                const Line* first = total(1, books::kQtyPeriodTotalText);
                ASSERT_TRUE(first);
                EXPECT_EQ(first->debitQty, q.earlierDebit);
                EXPECT_EQ(first->creditQty, q.earlierCredit);
                EXPECT_EQ(first->balQty, q.opening);
            }
            EXPECT_EQ(read.back().balQty, q.closing) << "the last line's balance";
            // A period without entries after the page's first is not listed.
            if (from != set.period && q.debit == 0 && q.credit == 0)
                continue;
            const Line* periodTotal = total(set.period, books::kQtyPeriodTotalText);
            const Line* yearTotal = total(set.period, books::kQtyYearTotalText);
            ASSERT_TRUE(periodTotal && yearTotal);
            EXPECT_EQ(periodTotal->debitQty, q.debit);
            EXPECT_EQ(periodTotal->creditQty, q.credit);
            EXPECT_EQ(yearTotal->debitQty, q.ytdDebit);
            EXPECT_EQ(yearTotal->creditQty, q.ytdCredit);
            EXPECT_EQ(yearTotal->balQty, q.closing);
            EXPECT_EQ(Text(yearTotal->bal), Text(a.closing));
        }
    }
}

}  // namespace
}  // namespace qb::test
