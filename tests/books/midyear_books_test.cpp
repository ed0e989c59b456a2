// The line-writing books on a set that starts in period 4 of its year, the
// year's earlier movements entered as opening data (tests/support/
// midyear_set.h): the detail ledger's generator, the counter-account
// summary, the multi-column ledger and the quantity-amount detail ledger,
// each against the general ledger (and the quantity general ledger) of the
// same periods, from period 1 and from the first period of use, with and
// without the unposted voucher.
#include "tests/admin/admin_fixture.h"
#include "tests/support/midyear_set.h"

#include "admin/account_set.h"
#include "books/balances/general_ledger_book.h"
#include "books/counter/side_account_summary.h"
#include "books/items/item_detail_report.h"
#include "books/items/object_balance_book.h"
#include "books/multicol/mc_definitions.h"
#include "books/multicol/mc_ledger.h"
#include "books/quantity/qty_general_ledger.h"
#include "books/quantity/qty_subledger.h"
#include "books/shell/ledger_helpers.h"
#include "books/subledger/subledger_generator.h"
#include "books/subledger/subledger_pages.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/scratch_db.h"

#include <gtest/gtest.h>
#include <map>

namespace qb::books {
namespace {

using test::midyear::U;

std::string Text(Money m) {
    return m.toString(2).toStdString();
}

// A stated balance ("借", "贷" or "平" and the amount) debit-positive.
Money Stated(const QString& dc, Money amount) {
    if (dc == U("贷"))
        return -amount;
    if (dc == U("平"))
        return Money();
    return amount;
}

QString PageKey(const QString& acct, int cls, const QString& obj) {
    return QStringLiteral("%1/%2/%3").arg(acct).arg(cls).arg(obj);
}

// The general ledger of a range, page by page: its balance rows in period
// order.
struct GlPage {
    std::vector<BalanceRow> rows;
    Money opening() const { return rows.front().beg; }
};

class MidYearBooks : public test::AdminFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        test::MidYearOptions options;
        options.wholeUnits = GetParam();
        ASSERT_TRUE(test::MakeMidYearSet(path("midyear.AIS"), set, options));
        db = set.db;
        ASSERT_TRUE(db::BuildScratchCleanCopy(path("scratch.bak")).ok());
        auto opened = Db::open(path("scratch.bak"));
        ASSERT_TRUE(opened.ok());
        scratch = std::move(*opened);
        ui.clearRecords();
    }
    void TearDown() override {
        scratch.reset();
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }

    // The general ledger's pages of the range in base currency ("RMB") or
    // in all currencies ("*"), items included.
    std::map<QString, GlPage> generalLedger(const QString& cy, int from, int to) {
        GeneralLedgerSettings s;
        s.mode = cy == QLatin1String("*") ? BookCyMode::Composite : BookCyMode::Base;
        s.cyCode = cy;
        s.startPeriod = from;
        s.endPeriod = to;
        s.includeItems = true;
        db::AccountSetCalendar calendar(*db);
        GeneralLedgerBook book;
        EXPECT_EQ(book.query(*db, calendar, s), GeneralLedgerOutcome::Done);
        std::map<QString, GlPage> pages;
        for (int i = 0; i < book.balanceRows(); ++i) {
            const BalanceRow& r = book.balanceRow(i);
            pages[PageKey(r.acct, r.cls, r.obj)].rows.push_back(r);
        }
        return pages;
    }

    // The unposted voucher's amounts on a page (period P only).
    std::pair<Money, Money> unposted(const QString& acct, int cls, const QString& obj, const QString& cy) const {
        const test::MidYearFigure* f = set.figure(acct, cy, cls, obj);
        return f ? std::pair{f->base.unpostedDebit, f->base.unpostedCredit} : std::pair{Money(), Money()};
    }

    struct Line {
        QString acct;
        int cls = 0;
        QString obj;
        int period = 0;  // 0: none (a daily total)
        QString exp;
        Money debit, credit, balance;
    };
    // The lines of a detail-ledger or counter-account run, page by page.
    std::map<QString, std::vector<Line>> ledgerLines(std::int32_t key) {
        std::map<QString, std::vector<Line>> out;
        auto q = scratch->prepare("SELECT FAcctID, FClsID, FObjID, FPeriod, FExp, FDebit, FCredit, FDC, FBal FROM "
                                  "GLSubLdg WHERE FUID = ? ORDER BY FRID");
        EXPECT_TRUE(q.ok());
        q->bind(1, key);
        while (q->next().valueOr(false)) {
            Line l{q->getText(0), int(q->getInt(1)), q->getText(2), q->isNull(3) ? 0 : int(q->getInt(3)),
                   q->getText(4), q->getMoney(5), q->getMoney(6), Stated(q->getText(7), q->getMoney(8))};
            out[PageKey(l.acct, l.cls, l.obj)].push_back(l);
        }
        return out;
    }

    // A ledger page against the general ledger's page of the same range:
    // the opening line; every period that moves (and the first) with its
    // period and year totals and balance, the unposted voucher counted in
    // period P when asked; the closing.
    void checkPage(const std::vector<Line>& lines, const GlPage& gl, int from, std::pair<Money, Money> extra,
                   const char* yearOpeningText) {
        ASSERT_FALSE(lines.empty());
        const Line& opening = lines.front();
        EXPECT_EQ(opening.period, from);
        EXPECT_EQ(opening.exp, U(from == 1 ? yearOpeningText : kOpeningText));
        EXPECT_EQ(Text(opening.balance), Text(gl.opening())) << "opening";
        Money closing = gl.opening();
        for (const BalanceRow& r : gl.rows) {
            SCOPED_TRACE(QStringLiteral("period %1").arg(r.period).toStdString());
            const bool last = r.period == set.period;
            const Money ud = last ? extra.first : Money(), uc = last ? extra.second : Money();
            const bool moves = !r.debit.isZero() || !r.credit.isZero() || !ud.isZero() || !uc.isZero();
            const Line* period = nullptr;
            const Line* year = nullptr;
            for (const Line& l : lines) {
                if (l.period != r.period)
                    continue;
                if (l.exp.startsWith(U(kPeriodTotalText)))
                    period = &l;
                else if (l.exp == U(kYearTotalText))
                    year = &l;
            }
            closing = r.end + ud - uc;
            if (!moves && r.period != from) {
                EXPECT_FALSE(period) << "a period without movement";
                continue;
            }
            ASSERT_TRUE(period && year) << "the period's totals";
            EXPECT_EQ(Text(period->debit), Text(r.debit + ud)) << "period debit";
            EXPECT_EQ(Text(period->credit), Text(r.credit + uc)) << "period credit";
            EXPECT_EQ(Text(period->balance), Text(closing)) << "period balance";
            EXPECT_EQ(Text(year->debit), Text(r.ytdDebit + ud)) << "year-to-date debit";
            EXPECT_EQ(Text(year->credit), Text(r.ytdCredit + uc)) << "year-to-date credit";
            EXPECT_EQ(Text(year->balance), Text(closing)) << "year-to-date balance";
        }
        EXPECT_EQ(Text(lines.back().balance), Text(closing)) << "closing";
    }

    test::MidYearSet set;
    Db* db = nullptr;
    std::unique_ptr<Db> scratch;
};

struct RangeCase {
    int from, to;
    bool unposted;
    const char* cy;  // "RMB" or "*"
};

std::string Name(const RangeCase& c) {
    return QStringLiteral("%1 periods %2-%3%4")
        .arg(QString::fromUtf8(c.cy))
        .arg(c.from)
        .arg(c.to)
        .arg(c.unposted ? U(" 包括未过账凭证") : QString())
        .toStdString();
}

const std::vector<RangeCase>& Ranges() {
    static const std::vector<RangeCase> cases = {
        {1, 4, false, "RMB"}, {1, 4, true, "RMB"}, {4, 4, false, "RMB"}, {4, 4, true, "RMB"},
        {1, 3, false, "RMB"}, {2, 4, false, "RMB"}, {1, 4, false, "*"},  {1, 4, true, "*"},
        {4, 4, true, "*"},
    };
    return cases;
}

SubLedgerFilter LedgerFilter(const RangeCase& c) {
    SubLedgerFilter f;
    f.startPeriod = c.from;
    f.endPeriod = c.to;
    const bool all = QString::fromUtf8(c.cy) == QLatin1String("*");
    f.currencyMode = all ? CurrencyMode::All : CurrencyMode::Base;
    f.currency = all ? QStringLiteral("*") : QStringLiteral("RMB");
    f.currencies = {QStringLiteral("RMB"), QStringLiteral("USD")};
    f.includeUnposted = c.unposted;
    return f;
}

// The detail ledger's generator of every detail account and its items:
// each page states what the general ledger states for its account or
// item, the year's movements before the first period of use standing as
// period 1; and every page of the general ledger has one, also where the
// range has no entry (4103; 100201 in periods 1-3).
TEST_P(MidYearBooks, DetailLedgerAgreesWithTheGeneralLedger) {
    ASSERT_TRUE(RebuildAcctIDList(*db).ok());
    for (const RangeCase& c : Ranges()) {
        SCOPED_TRACE(Name(c));
        SubLedgerFilter f = LedgerFilter(c);
        f.includeItems = true;
        PageScope scope = PageScope::all(f);
        SubLedgerGenerator generator(*db, *scratch, 7);
        ASSERT_TRUE(generator.run(f, scope).ok()) << ui.prompts().join("|").toStdString();
        const auto lines = ledgerLines(7);
        const auto gl = generalLedger(QString::fromUtf8(c.cy), c.from, c.to);
        int pages = 0;
        for (const auto& [key, page] : gl) {
            const BalanceRow& r = page.rows.front();
            // Detail accounts and their items; class totals have no page.
            if (!db::IsDetailAccount(*db, r.acct) || (r.cls != 0 && r.obj == QLatin1String("*")))
                continue;
            SCOPED_TRACE(key.toStdString());
            ++pages;
            const auto it = lines.find(key);
            ASSERT_NE(it, lines.end()) << "no page";
            checkPage(it->second, page, c.from,
                      c.unposted ? unposted(r.acct, r.cls, r.obj, QString::fromUtf8(c.cy)) : std::pair<Money, Money>{},
                      kCarriedInText);
        }
        EXPECT_EQ(int(lines.size()), pages) << "pages the general ledger has not";
        EXPECT_TRUE(lines.count(PageKey("4103", 0, "*"))) << "the account without entries";
    }
}

// The counter-account summary of the bank accounts (100201 in RMB and
// USD-only 100202): the same figures, folded lines aside.
TEST_P(MidYearBooks, CounterAccountSummaryAgreesWithTheGeneralLedger) {
    for (const RangeCase& c : Ranges()) {
        SCOPED_TRACE(Name(c));
        SideAcctSumFilter f;
        f.base = LedgerFilter(c);
        f.sideCodeLength = 4;
        ASSERT_TRUE(RebuildAcctIDList(*db).ok());
        SideAcctSumGenerator generator(*db, *scratch, 9);
        ASSERT_TRUE(generator.run(f).ok()) << ui.prompts().join("|").toStdString();
        const auto lines = ledgerLines(9);
        const auto gl = generalLedger(QString::fromUtf8(c.cy), c.from, c.to);
        std::vector<QString> banks = {QStringLiteral("100201")};
        if (QString::fromUtf8(c.cy) == QLatin1String("*"))
            banks.push_back(QStringLiteral("100202"));
        for (const QString& acct : banks) {
            SCOPED_TRACE(acct.toStdString());
            const QString key = PageKey(acct, 0, "*");
            const auto page = gl.find(key);
            ASSERT_NE(page, gl.end());
            const auto it = lines.find(key);
            ASSERT_NE(it, lines.end()) << "no page";
            checkPage(it->second, page->second, c.from, {}, kYearOpeningText);
        }
        EXPECT_EQ(lines.size(), banks.size());
    }
}

// The multi-column ledgers of the bank account 1002 (its two sub-accounts)
// and of the receivables 1122 by customer: the opening, period 1 with the
// year's earlier movements, and the balances after period P, in total and
// in every column, as the general ledger has them.
TEST_P(MidYearBooks, MultiColumnLedgerAgreesWithTheGeneralLedger) {
    struct Ledger {
        const char* acct;
        std::int32_t cls;
    };
    for (const Ledger& l : {Ledger{"1002", 0}, Ledger{"1122", 1}}) {
        const McAutoFill fill = AutoFillMcColumns(*db, QString::fromLatin1(l.acct), l.cls);
        ASSERT_TRUE(fill.message.isEmpty()) << fill.message.toStdString();
        auto id = SaveMcDefinition(*db, 0, QString::fromLatin1(l.acct) + U("多栏账"), QString::fromLatin1(l.acct), l.cls,
                                   fill.rows, 0, 0);
        ASSERT_TRUE(id.ok());
        for (const RangeCase& c : Ranges()) {
            const QString cy = QString::fromUtf8(c.cy);
            SCOPED_TRACE(QString::fromLatin1(l.acct).toStdString() + " " + Name(c));
            McLedgerSettings s;
            s.ldgId = *id;
            s.startPeriod = c.from;
            s.endPeriod = c.to;
            s.cyMode = cy == QLatin1String("*") ? 3 : 0;
            s.cyCode = cy;
            s.includeUnposted = c.unposted;
            McLedgerGenerator generator(*db, *scratch, 11);
            const McLedgerRun run = generator.run(s);
            ASSERT_EQ(run.outcome, McOutcome::Built) << ui.prompts().join("|").toStdString();
            const int n = int(run.columns.size());
            QString cols;
            for (int k = 1; k <= n; ++k)
                cols += QStringLiteral(", FCol%1").arg(k);
            auto q = scratch->prepare(QStringLiteral("SELECT FPeriod, FExp, FDebit, FCredit, FDC, FBal%1 FROM GLMclData "
                                                     "WHERE FUID = 11 ORDER BY FRID")
                                          .arg(cols));
            ASSERT_TRUE(q.ok());
            struct Row {
                int period;
                QString exp;
                Money debit, credit, balance;
                std::vector<Money> cols;
            };
            std::vector<Row> rows;
            while (q->next().valueOr(false)) {
                Row r{int(q->getInt(0)), q->getText(1), q->getMoney(2), q->getMoney(3),
                      Stated(q->getText(4), q->getMoney(5)), {}};
                for (int k = 0; k < n; ++k)
                    r.cols.push_back(q->getMoney(6 + k));
                rows.push_back(r);
            }
            ASSERT_FALSE(rows.empty());
            // Each column's figures in the general ledger, in the column's
            // direction (a column of an account without rows in the
            // currency has none).
            const auto gl = generalLedger(cy, c.from, c.to);
            struct Figures {
                Money opening, earlierDebit, earlierCredit, closing;  // debit-positive
            };
            auto figures = [&](const McColumn& col) {
                Figures x;
                const auto it = gl.find(PageKey(col.acct, col.cls, col.obj));
                if (it != gl.end()) {
                    const GlPage& p = it->second;
                    x.opening = p.opening();
                    x.closing = p.rows.back().end;
                    if (c.from == 1)
                        x.earlierDebit = p.rows.front().debit, x.earlierCredit = p.rows.front().credit;
                }
                if (c.unposted && c.to == set.period) {
                    const auto [d, cr] = unposted(col.acct, col.cls, col.obj, cy);
                    x.closing += d - cr;
                }
                return x;
            };
            auto directed = [](const McColumn& col, Money m) { return col.dir == 0 ? m : -m; };
            // The ledger's own figures: its columns but its own summed.
            Money open, close, earlierDebit, earlierCredit;
            for (int k = 0; k < n; ++k) {
                if (k == run.ownColumn)
                    continue;
                const Figures x = figures(run.columns[std::size_t(k)]);
                open += x.opening;
                close += x.closing;
                earlierDebit += x.earlierDebit;
                earlierCredit += x.earlierCredit;
            }
            const Row& first = rows.front();
            EXPECT_EQ(first.exp, U(c.from == 1 ? kMcCarriedInText : kMcOpeningText));
            EXPECT_EQ(Text(first.balance), Text(open)) << "opening";
            for (int k = 0; k < n; ++k) {
                const McColumn& col = run.columns[std::size_t(k)];
                EXPECT_EQ(Text(first.cols[std::size_t(k)]), Text(directed(col, figures(col).opening)))
                    << "opening of " << col.caption.toStdString();
            }
            if (c.from == 1) {
                const Row* total = nullptr;
                for (const Row& r : rows)
                    if (r.period == 1 && r.exp.startsWith(U(kMcPeriodTotalText)))
                        total = &r;
                ASSERT_TRUE(total);
                EXPECT_EQ(Text(total->debit), Text(earlierDebit)) << "period 1 debit";
                EXPECT_EQ(Text(total->credit), Text(earlierCredit)) << "period 1 credit";
            }
            const Row* balance = nullptr;
            for (const Row& r : rows)
                if (r.period == c.to && r.exp == U(kMcBalanceText))
                    balance = &r;
            ASSERT_TRUE(balance);
            EXPECT_EQ(Text(balance->balance), Text(close)) << "closing";
            for (int k = 0; k < n; ++k) {
                if (k == run.ownColumn)
                    continue;
                const McColumn& col = run.columns[std::size_t(k)];
                EXPECT_EQ(Text(balance->cols[std::size_t(k)]), Text(directed(col, figures(col).closing)))
                    << "closing of " << col.caption.toStdString();
            }
        }
    }
}

// The quantity-amount detail ledger of the steel 140301 against the
// quantity general ledger and the hand figures: the opening, period 1 with
// the year's earlier movements (50 吨 in, 30 吨 out), the closing.
TEST_P(MidYearBooks, QuantityDetailLedgerAgreesWithTheQuantityGeneralLedger) {
    const test::MidYearFigure* steel = set.figure("140301");
    ASSERT_TRUE(steel && steel->keepsQty);
    const test::MidYearQuantities& hq = steel->qty;
    const test::MidYearAmounts& ha = steel->base;
    for (const RangeCase& c : Ranges()) {
        // Both quantity books start no earlier than the first period of use
        // or period 1, and end in a period with balance rows.
        if (QString::fromUtf8(c.cy) != QLatin1String("RMB") || c.to != set.period ||
            (c.from != 1 && c.from != set.period))
            continue;
        SCOPED_TRACE(Name(c));
        QtyGeneralLedgerSettings gs;
        gs.startPeriod = c.from;
        gs.endPeriod = c.to;
        gs.acctFrom = gs.acctTo = QStringLiteral("140301");
        QtyGeneralLedger general;
        ASSERT_TRUE(general.query(*db, gs));
        ASSERT_EQ(general.rowCount(), 1);
        const QStringList cells = general.cells(0);

        QtySubLedgerFilter f;
        f.startPeriod = c.from;
        f.endPeriod = c.to;
        f.acctFrom = f.acctTo = QStringLiteral("140301");
        f.includeUnposted = c.unposted;
        QtySubLedgerGenerator generator(*db, *scratch, 13);
        ASSERT_FALSE(generator.run(f).failed) << ui.prompts().join("|").toStdString();
        auto q = scratch->prepare("SELECT FPeriod, FExp, FDebit, FCredit, FDebitQty, FCreditQty, FBal, FBalQty FROM "
                                  "GLQtySubLdg WHERE FUID = 13 ORDER BY FRID");
        ASSERT_TRUE(q.ok());
        struct Row {
            int period;
            QString exp;
            Money debit, credit;
            double debitQty, creditQty;
            Money bal;
            double balQty;
        };
        std::vector<Row> rows;
        while (q->next().valueOr(false))
            rows.push_back({int(q->getInt(0)), q->getText(1), q->getMoney(2), q->getMoney(3), q->getDouble(4),
                            q->getDouble(5), q->getMoney(6), q->getDouble(7)});
        ASSERT_FALSE(rows.empty());

        // The opening: the quantity general ledger's (cells 6 and 8).
        const bool fromOne = c.from == 1;
        const Row& opening = rows.front();
        EXPECT_EQ(opening.exp, U(fromOne ? kQtyYearOpeningText : kQtyOpeningText));
        EXPECT_EQ(opening.balQty, cells[6].toDouble()) << "opening quantity";
        EXPECT_EQ(Text(opening.bal), Text(*Money::parse(cells[8]))) << "opening amount";
        EXPECT_EQ(opening.balQty, fromOne ? hq.yearOpening : hq.opening);
        EXPECT_EQ(Text(opening.bal), Text(fromOne ? ha.yearOpening : ha.opening));

        auto totals = [&](int period) {
            std::pair<const Row*, const Row*> t{nullptr, nullptr};
            for (const Row& r : rows) {
                if (r.period != period)
                    continue;
                if (r.exp.startsWith(U(kQtyPeriodTotalText)))
                    t.first = &r;
                else if (r.exp == U(kQtyYearTotalText))
                    t.second = &r;
            }
            return t;
        };
        if (fromOne) {
            const auto [period, year] = totals(1);
            ASSERT_TRUE(period && year) << "period 1";
            EXPECT_EQ(period->debitQty, hq.earlierDebit);
            EXPECT_EQ(period->creditQty, hq.earlierCredit);
            EXPECT_EQ(Text(period->debit), Text(ha.earlierDebit));
            EXPECT_EQ(Text(period->credit), Text(ha.earlierCredit));
            EXPECT_EQ(period->balQty, hq.opening);
            EXPECT_EQ(Text(period->bal), Text(ha.opening));
            EXPECT_EQ(year->debitQty, hq.earlierDebit);
            EXPECT_EQ(year->creditQty, hq.earlierCredit);
        }
        if (c.to == set.period) {
            const auto [period, year] = totals(set.period);
            ASSERT_TRUE(period && year) << "period P";
            EXPECT_EQ(period->debitQty, hq.debit);
            EXPECT_EQ(Text(period->debit), Text(ha.debit));
            EXPECT_EQ(year->debitQty, hq.ytdDebit);
            EXPECT_EQ(year->creditQty, hq.ytdCredit);
            EXPECT_EQ(Text(year->debit), Text(ha.ytdDebit));
            EXPECT_EQ(Text(year->credit), Text(ha.ytdCredit));
        }
        // The closing: the quantity general ledger's (cells 18 and 20).
        EXPECT_EQ(rows.back().balQty, cells[18].toDouble()) << "closing quantity";
        EXPECT_EQ(Text(rows.back().bal), Text(*Money::parse(cells[20]))) << "closing amount";
        EXPECT_EQ(rows.back().balQty, hq.closing);
        EXPECT_EQ(Text(rows.back().bal), Text(ha.closing));
    }
}

// The customers' item books over periods 1-4 and 4-4, in base currency and
// in all currencies (综合本位币), with and without the unposted voucher: the
// item detail report's page of each customer (its 1122 and 122101 rows and
// their 合计) and the item balance sheet's 合计 against the hand figures.
// A total over several periods opens at the first period's opening, closes
// at the last period's closing and year to date, and adds the movements.
TEST_P(MidYearBooks, ItemBooksTotalTheRangeAndCountUnpostedVouchersInAllCurrencies) {
    const QStringList customers = {QStringLiteral("C01"), QStringLiteral("C02")};
    const QStringList accounts = {QStringLiteral("1122"), QStringLiteral("122101")};
    // The hand figures of one customer (or, with an empty code, of both),
    // debit-positive: opening, debit, credit, year to date, closing.
    struct Expected {
        Money opening, debit, credit, ytdDebit, ytdCredit, closing;
    };
    auto expected = [&](const RangeCase& c, const QString& obj) {
        Expected e;
        for (const QString& item : obj.isEmpty() ? customers : QStringList{obj}) {
            for (const QString& acct : accounts) {
                const test::MidYearFigure* f = set.figure(acct, QString::fromUtf8(c.cy), 1, item);
                EXPECT_TRUE(f) << acct.toStdString() << " " << item.toStdString();
                if (!f)
                    continue;
                const test::MidYearAmounts& a = f->base;
                const Money ud = c.unposted ? a.unpostedDebit : Money(), uc = c.unposted ? a.unpostedCredit : Money();
                const bool year = c.from == 1;
                e.opening += year ? a.yearOpening : a.opening;
                e.debit += (year ? a.earlierDebit : Money()) + a.debit + ud;
                e.credit += (year ? a.earlierCredit : Money()) + a.credit + uc;
                e.ytdDebit += a.ytdDebit + ud;
                e.ytdCredit += a.ytdCredit + uc;
                e.closing += a.closing + ud - uc;
            }
        }
        return e;
    };
    db::AccountSetCalendar calendar(*db);
    for (const RangeCase& c : Ranges()) {
        if (c.to != set.period || (c.from != 1 && c.from != set.period))
            continue;
        SCOPED_TRACE(Name(c));
        const bool all = QString::fromUtf8(c.cy) == QLatin1String("*");

        ItemDetailSettings s;
        s.startPeriod = c.from;
        s.endPeriod = c.to;
        s.cls = 1;
        s.clsName = U("客户");
        s.mode = all ? BookCyMode::Composite : BookCyMode::Base;
        s.cyCode = all ? QString() : set.baseCy;
        s.cyName = all ? U("综合本位币") : U("人民币");
        s.unposted = c.unposted;
        ItemDetailReport report(*db);
        ASSERT_TRUE(report.queryPages(calendar, s));
        ASSERT_EQ(report.pageCount(), customers.size());
        for (int i = 0; i < report.pageCount(); ++i) {
            const QString obj = report.page(i).obj;
            SCOPED_TRACE("明细表 " + obj.toStdString());
            ASSERT_TRUE(report.buildPage(s, i));
            const Expected e = expected(c, obj);
            const ItemDetailTotals& t = report.totals();
            EXPECT_EQ(Text(t.begDebit - t.begCredit), Text(e.opening)) << "opening";
            EXPECT_EQ(Text(t.debit), Text(e.debit)) << "debit";
            EXPECT_EQ(Text(t.credit), Text(e.credit)) << "credit";
            EXPECT_EQ(Text(t.ytdDebit), Text(e.ytdDebit)) << "year-to-date debit";
            EXPECT_EQ(Text(t.ytdCredit), Text(e.ytdCredit)) << "year-to-date credit";
            EXPECT_EQ(Text(t.endDebit - t.endCredit), Text(e.closing)) << "closing";
        }

        ItemBalanceSettings b;
        b.firstPeriod = c.from;
        b.lastPeriod = c.to;
        b.itemLevel = 9;
        b.cls = 1;
        b.mode = all ? BookCyMode::Composite : BookCyMode::Base;
        b.cyCode = all ? QString() : set.baseCy;
        b.cyName = all ? U("综合本位币") : U("人民币");
        b.includeUnposted = c.unposted;
        ItemBalanceBook sheet;
        ASSERT_EQ(sheet.query(*db, calendar, b), ItemBalanceOutcome::Done);
        ASSERT_EQ(sheet.totalCount(), 1);
        SCOPED_TRACE("余额表");
        const ItemBalanceAmounts& t = sheet.total(0).amounts;
        const Expected e = expected(c, QString());
        EXPECT_EQ(Text(t[0] - t[1]), Text(e.opening)) << "opening";
        EXPECT_EQ(Text(t[2]), Text(e.debit)) << "debit";
        EXPECT_EQ(Text(t[3]), Text(e.credit)) << "credit";
        EXPECT_EQ(Text(t[4]), Text(e.ytdDebit)) << "year-to-date debit";
        EXPECT_EQ(Text(t[5]), Text(e.ytdCredit)) << "year-to-date credit";
        EXPECT_EQ(Text(t[6] - t[7]), Text(e.closing)) << "closing";
    }
}

// Every book above also on the set that keeps no decimals: its vouchers
// stored in whole units, halves away from zero (red ink too).
INSTANTIATE_TEST_SUITE_P(Units, MidYearBooks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WholeUnits" : "Decimals"; });

}  // namespace
}  // namespace qb::books
