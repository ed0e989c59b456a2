// Opening quantities on sets made by CreateAccountSet, whose currency list
// holds no all-currency row: accounts kept in all currencies, with and
// without items, typed through the window's pages and the item-balance
// dialog's save; an open-item account kept with quantities, its opening open
// items saved as the editor saves them.  The quantities must survive every
// rebuild of the window and reach the quantity books when the set is
// enabled, at period 1 and in a set started later in its year.
#include "tests/opening/opening_set_fixture.h"

#include "books/quantity/qty_general_ledger.h"
#include "contacts/openitems/init_trans_store.h"
#include "opening/init_item_grid.h"
#include "opening/init_open_items.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using midyear::U;

class OpeningQuantities : public OpeningSetFixture {};

// 140501 opens with 12.5 件 (and 5 in, 2 out before a later start), typed on
// the quantity page beside its amounts in RMB and USD; 140502's departments
// open with 4.75 and 2 件 through the item-balance dialog's save.  The
// quantities are the same after the window's rebuilds, and enabling books
// them into the quantity balances: the general ledger of the first period of
// use and, for a later start, period 1 with the earlier movements; the
// detail ledger's opening of the account page.
TEST_F(OpeningQuantities, AllCurrencyAccountsKeepTheirQuantitiesIntoTheQuantityBooks) {
    for (int start : {1, 3}) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(make(start)) << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(midyear::RebuildOpening(*db));
        const bool l = later();
        // Base page: 4 累计借方, 6 累计贷方, 9 期初余额; the USD page's 3 and 8;
        // the quantity page's 3, 5 and 8.
        ASSERT_TRUE(midyear::TypeCells(*db, {K::Base},
                                       l ? std::initializer_list<midyear::Cell>{{"140501", 4, "300"},
                                                                                {"140501", 6, "100"},
                                                                                {"140501", 9, "1000"},
                                                                                {"4001", 6, "335"},
                                                                                {"4001", 9, "1670"}}
                                         : std::initializer_list<midyear::Cell>{{"140501", 9, "1000"},
                                                                                {"4001", 9, "1670"}}));
        ASSERT_TRUE(midyear::TypeCells(*db, {K::Foreign, QStringLiteral("USD")},
                                       l ? std::initializer_list<midyear::Cell>{{"140501", 3, "5"}, {"140501", 8, "10"}}
                                         : std::initializer_list<midyear::Cell>{{"140501", 8, "10"}}));
        ASSERT_TRUE(midyear::TypeCells(*db, {K::Quantity},
                                       l ? std::initializer_list<midyear::Cell>{{"140501", 3, "5"},
                                                                                {"140501", 5, "2"},
                                                                                {"140501", 8, "12.5"}}
                                         : std::initializer_list<midyear::Cell>{{"140501", 8, "12.5"}}));
        std::vector<opening::ItemBalLine> lines(2);
        lines[0].cls = lines[1].cls = 2;
        lines[0].obj = QStringLiteral("D01");
        lines[0].balFor = Money::units(400);
        lines[0].qtyBal = 4.75;
        if (l) {
            lines[0].debitFor = Money::units(100);
            lines[0].qtyDebit = 1;
        }
        lines[1].obj = QStringLiteral("D02");
        lines[1].balFor = Money::units(200);
        lines[1].qtyBal = 2;
        ASSERT_TRUE(opening::SaveItemBalances(*db, "140502", "RMB", lines).saved) << ui.prompts().join("|").toStdString();

        const std::string typed140501 = l ? "5/2/12.5" : "0/0/12.5";
        const std::string typed140502 = l ? "1/0/6.75" : "0/0/6.75";
        for (int rebuild = 0; rebuild < 2; ++rebuild) {
            SCOPED_TRACE(rebuild == 0 ? "as typed" : "after the window's rebuild");
            EXPECT_EQ(quantityPage("140501"), typed140501);
            EXPECT_EQ(quantityPage("140502"), typed140502);
            auto grid = opening::LoadItemBalanceGrid(*db, "140502", "RMB", false);
            ASSERT_TRUE(grid.ok());
            QStringList items;
            for (const opening::ItemGridLine& g : grid->lines)
                items << QStringLiteral("%1:%2").arg(g.obj).arg(g.value[11]);
            EXPECT_EQ(items.join(' ').toStdString(), "D01:4.75 D02:2");
            ASSERT_TRUE(midyear::RebuildOpening(*db));
        }
        const opening::InitPage trial = opening::RefreshInitPage(*db, {K::TrialBalance});
        ASSERT_TRUE(trial.totals.balanced) << trial.status.toStdString();
        ASSERT_TRUE(midyear::Enable(*db)) << ui.prompts().join("|").toStdString();

        EXPECT_EQ(quantityLedger(start, start),
                  "140501/* 12.5,0,0,12.5 | 140502/* 6.75,0,0,6.75 | 140502/D01 4.75,0,0,4.75 | 140502/D02 2,0,0,2");
        if (l) {
            EXPECT_EQ(quantityLedger(1, 1),
                      "140501/* 9.5,5,2,12.5 | 140502/* 5.75,1,0,6.75 | 140502/D01 3.75,1,0,4.75 | 140502/D02 2,0,0,2");
        }
        EXPECT_EQ(detailOpening("140501"), 12.5);
        EXPECT_EQ(detailOpening("140502"), 6.75);
    }
}

// An open-item account kept by customer with quantities: its opening comes
// from the opening open items, 10 件 in and 2 out (before the year for a set
// started in period 1, within it for one started in period 3), summed into
// the balances as the open-item editor's save does.  The window's rebuild,
// which sums every account's open items again, keeps the quantities, and
// enabling books them.
TEST_F(OpeningQuantities, OpenItemAccountsKeepTheirQuantitiesThroughTheOpenItemSum) {
    for (int start : {1, 3}) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(make(start)) << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(midyear::ChangeChartAccount(*db, "1123", [](basedata::AccountRecord& r) {
            r.classId = 1;
            r.trans = true;
            r.qtyAux = true;
            r.qtyUnit = U("件");
        }));
        ASSERT_TRUE(midyear::RebuildOpening(*db));
        const bool l = later();
        const QDate first = l ? QDate(2024, 1, 15) : QDate(2023, 12, 15);
        int serial = 0;
        for (const auto& [debit, credit, qty] : {std::tuple{500, 0, 10.0}, std::tuple{0, 100, 2.0}}) {
            // The record as the open-item editor fills it in base currency.
            contacts::InitTransRecord r;
            r.acct = QStringLiteral("1123");
            r.cls = 1;
            r.obj = r.cust = QStringLiteral("C01");
            r.cy = QStringLiteral("RMB");
            r.transId = QStringLiteral("B1");
            r.date = first.addDays(serial);
            r.serial = ++serial;
            r.exp = U("期初往来");
            r.debit = r.debitBase = Money::units(debit);
            r.credit = r.creditBase = Money::units(credit);
            r.bal = r.balBase = r.debit - r.credit;
            r.qty = qty;
            r.price = Money::units(50);
            ASSERT_EQ(contacts::SaveInitTrans(*db, r, nullptr), contacts::InitTransSaveOutcome::Saved);
        }
        ASSERT_TRUE(opening::SumInitTransToBalances(*db, "1123", "RMB")) << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(midyear::TypeCells(*db, {K::Base},
                                       l ? std::initializer_list<midyear::Cell>{{"4001", 6, "400"}, {"4001", 9, "400"}}
                                         : std::initializer_list<midyear::Cell>{{"4001", 9, "400"}}));
        const std::string summed = l ? "10/2/8" : "0/0/8";
        EXPECT_EQ(quantityPage("1123"), summed);
        for (int rebuild = 0; rebuild < 2; ++rebuild) {
            ASSERT_TRUE(midyear::RebuildOpening(*db));
            EXPECT_EQ(quantityPage("1123"), summed) << "rebuild " << rebuild;
        }
        ASSERT_TRUE(midyear::Enable(*db)) << ui.prompts().join("|").toStdString();
        books::QtyGeneralLedgerSettings s;
        s.startPeriod = s.endPeriod = 1;
        s.acctFrom = s.acctTo = QStringLiteral("1123");
        s.showItems = true;
        books::QtyGeneralLedger book;
        ASSERT_TRUE(book.query(*db, s));
        QStringList rows;
        for (int i = 0; i < book.rowCount(); ++i) {
            const QStringList c = book.cells(i);
            rows << QStringLiteral("%1/%2 %3,%4,%5,%6").arg(c[0], c[2], c[6], c[9], c[11], c[18]);
        }
        EXPECT_EQ(rows.join(" | ").toStdString(), l ? "1123/* 0,10,2,8 | 1123/C01 0,10,2,8" : "1123/* 8,0,0,8 | 1123/C01 8,0,0,8");
        EXPECT_EQ(detailOpening("1123"), 8);
    }
}

// An open-item account kept in all currencies, by customer and with
// quantities: C01 has business B1 in RMB (500.00, 10 件) and B2 in dollars
// (20.00 at 7 = 140.00, 4 件).  Summing one currency's open items after the
// editor leaves the other currency's share in the customer's all-currency
// row: its amount and its quantity.
TEST_F(OpeningQuantities, SummingOneCurrencysOpenItemsKeepsTheOtherCurrencysShare) {
    ASSERT_TRUE(make(1)) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(midyear::ChangeChartAccount(*db, "1122", [](basedata::AccountRecord& r) {
        r.forCy = QStringLiteral("*");
        r.trans = true;
        r.qtyAux = true;
        r.qtyUnit = U("件");
    }));
    ASSERT_TRUE(midyear::RebuildOpening(*db));
    struct Item {
        const char* cy;
        const char* business;
        int own, base;
        double qty;
    };
    for (const Item& i : {Item{"USD", "B2", 20, 140, 4}, Item{"RMB", "B1", 500, 500, 10}}) {
        contacts::InitTransRecord r;
        r.acct = QStringLiteral("1122");
        r.cls = 1;
        r.obj = r.cust = QStringLiteral("C01");
        r.cy = QString::fromLatin1(i.cy);
        r.transId = QString::fromLatin1(i.business);
        r.date = QDate(2023, 12, 20);
        r.serial = 1;
        r.exp = U("期初往来");
        r.debit = r.bal = Money::units(i.own);
        r.debitBase = r.balBase = Money::units(i.base);
        r.qty = i.qty;
        ASSERT_EQ(contacts::SaveInitTrans(*db, r, nullptr), contacts::InitTransSaveOutcome::Saved);
        ASSERT_TRUE(opening::SumInitTransToBalances(*db, "1122", r.cy)) << ui.prompts().join("|").toStdString();
    }
    auto all = [&](int cls, const char* obj) {
        const opening::InitRows rows =
            opening::LoadInitRows(*db, "GLInitBal", "FAcctID = '1122' AND FClsID = ? AND FObjID = ? AND FCyID = '*'",
                                  {cls, QString::fromLatin1(obj)})
                .valueOr({});
        if (rows.empty())
            return std::string("-");
        const opening::InitRow& r = rows.begin()->second;
        return QStringLiteral("%1/%2").arg(r.v[opening::kBal].toString(2)).arg(r.v[opening::kBalFor].toDouble()).toStdString();
    };
    EXPECT_EQ(all(1, "C01"), "640.00/14");
    EXPECT_EQ(all(0, "*"), "640.00/14");
    EXPECT_EQ(quantityPage("1122"), "0/0/14");
    ASSERT_TRUE(midyear::TypeCells(*db, {K::Base}, {{"4001", 9, "640"}}));
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        ASSERT_TRUE(midyear::RebuildOpening(*db));
        EXPECT_EQ(all(1, "C01"), "640.00/14") << "rebuild " << rebuild;
        EXPECT_EQ(quantityPage("1122"), "0/0/14") << "rebuild " << rebuild;
    }
    ASSERT_TRUE(midyear::Enable(*db)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(detailOpening("1122"), 14);
}

}  // namespace
}  // namespace qb::test
