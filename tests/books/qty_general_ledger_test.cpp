// The quantity-amount general ledger: its rows, level sums, directions and
// prices, openings over several periods, the set left untouched, and the
// window's drill-down into the detail ledger.
#include "tests/books/qty_ledger_fixture.h"
#include "tests/books/book_window_helpers.h"

#include "books/quantity/dlgQGLFilter.h"
#include "books/quantity/dlgQSLFilter.h"
#include "books/quantity/frmQtyGenLdg.h"
#include "books/quantity/frmQtySubLdg.h"
#include "books/quantity/qty_general_ledger.h"
#include "common/commands/launch_plan.h"
#include "db/scratch_db.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

using test::u;

class QtyGeneral : public test::QtyLedgerFixture {
protected:
    // 1406 > 140601 > 14060101, 14060102 and 1406 > 140602, the detail
    // accounts kept with quantities.
    void chart() {
        const auto quantities = [](basedata::AccountRecord& a) {
            a.qtyAux = true;
            a.qtyUnit = QStringLiteral("t");
        };
        addAccount("1406", "D");
        addAccount("140601", "D");
        addAccount("14060101", "D", quantities);
        addAccount("14060102", "D", quantities);
        addAccount("140602", "D", quantities);
    }
    QString dump() {
        QStringList rows;
        auto q = db->prepare("SELECT * FROM GLQtyBal ORDER BY FPeriod, FAcctID, FClsID, FObjID");
        EXPECT_TRUE(q.ok());
        while (q->next().valueOr(false)) {
            QStringList cells;
            for (int c = 0; c < q->columnCount(); ++c)
                cells << q->value(c).toText();
            rows << cells.join(",");
        }
        return rows.join("\n");
    }
    QStringList keys(QtyGeneralLedger& book) {
        QStringList out;
        for (int i = 0; i < book.rowCount(); ++i)
            out << (book.row(i).sum ? QStringLiteral("S:") : QString()) + book.row(i).acct;
        return out;
    }
};

TEST_F(QtyGeneral, LevelSumsForTheLevelsFromTheFromCodesLength) {
    chart();
    qtyVoucher(1, 1, {{"14060101", 10, 0, 2, 5}, {"14060102", 30, 0, 3, 10}, {"140602", 8, 0, 4, 2}, {"1001", 0, 48}});
    postThrough(1);
    QtyGeneralLedgerSettings s;
    s.acctFrom = QStringLiteral("1406");
    s.showSums = true;
    QtyGeneralLedger book;
    ASSERT_TRUE(book.query(*db, s));
    EXPECT_EQ(keys(book), (QStringList{"S:1406", "S:140601", "14060101", "14060102", "140602"}));
    EXPECT_EQ(book.row(0).endQty, 9.0);
    EXPECT_EQ(book.row(0).endBal, *Money::fromDouble(48));
    EXPECT_EQ(book.row(1).endQty, 5.0);
    // A sum row has no price unless both price options are on; a detail
    // row has its own.
    EXPECT_EQ(book.cells(0).value(19), QString());
    EXPECT_EQ(book.cells(2).value(19).toDouble(), 5.0);
    s.showPrice = true;
    ASSERT_TRUE(book.query(*db, s));
    EXPECT_DOUBLE_EQ(book.cells(0).value(19).toDouble(), 48.0 / 9.0);

    // From a six-character code: no sum row for the four-character prefix.
    s.acctFrom = QStringLiteral("140601");
    ASSERT_TRUE(book.query(*db, s));
    EXPECT_EQ(keys(book), (QStringList{"S:140601", "14060101", "14060102", "140602"}));
}

TEST_F(QtyGeneral, DirectionsSignsAndTheSetLeftAsItWas) {
    qtyVoucher(1, 1, {{"1001", 30, 0}, {"2241", 0, 30, 5, 6}});
    qtyVoucher(1, 2, {{"1405", 10, 0, 1, 10, u("一"), "01"}, {"1405", 20, 0, 2, 10, u("二"), "02"}, {"1001", 0, 30}});
    postThrough(1);
    const QString before = dump();
    QtyGeneralLedgerSettings s;
    s.showItems = true;
    QtyGeneralLedger book;
    ASSERT_TRUE(book.query(*db, s));
    EXPECT_EQ(dump(), before);
    int credit = -1;
    for (int i = 0; i < book.rowCount(); ++i)
        if (book.row(i).acct == QLatin1String("2241"))
            credit = i;
    ASSERT_GE(credit, 0);
    QStringList c = book.cells(credit);
    EXPECT_EQ(c[17], u("贷"));
    EXPECT_EQ(c[18].toDouble(), 5.0);
    EXPECT_EQ(*Money::parse(c[20]), *Money::fromDouble(30));
    // The opening of period 1 is level: 平 and nothing to show.
    EXPECT_EQ(c[5], u("平"));
    // Item rows follow their account's total, by class then item.
    QStringList order;
    for (int i = 0; i < book.rowCount(); ++i)
        order << book.row(i).acct + "/" + book.row(i).obj;
    EXPECT_EQ(order, (QStringList{"1405/*", "1405/01", "1405/02", "2241/*"}));

    // The amount back to nothing while the quantity stays: 平.
    qtyVoucher(1, 3, {{"2241", 30, 0, 0, 0}, {"1001", 0, 30}});
    postThrough(1);
    ASSERT_TRUE(book.query(*db, s));
    c = book.cells(int(book.rowCount()) - 1);
    EXPECT_EQ(c[0], QStringLiteral("2241"));
    EXPECT_EQ(c[17], u("平"));
    EXPECT_EQ(c[18].toDouble(), 5.0);
}

// 余额方向按正负 (FAutoBalDC): a balance against the account's direction is
// shown on its own side with its amount and quantity positive, as every
// other book shows it; without it the account's direction with negative
// figures.  Openings and closings alike, one period and several.
TEST_F(QtyGeneral, BalanceSidesFollowTheSignWhenTheSetAsksForIt) {
    qtyVoucher(1, 1, {{"1403", 10, 0, 2, 5}, {"1001", 0, 10}});
    qtyVoucher(1, 2, {{"6602", 25, 0}, {"1403", 0, 25, 5, 5}});  // 3 t and 15.00 below nothing
    qtyVoucher(2, 1, {{"1403", 5, 0, 1, 5}, {"1001", 0, 5}});
    postThrough(2);
    struct Side {
        const char* dc;
        double qty;
        double amount;
    };
    struct Case {
        bool autoBalDC;
        int from, to;
        Side opening, closing;
    };
    const Case cases[] = {
        {true, 1, 1, {"平", 0, 0}, {"贷", 3, 15}},    {false, 1, 1, {"平", 0, 0}, {"借", -3, -15}},
        {true, 2, 2, {"贷", 3, 15}, {"贷", 2, 10}},   {false, 2, 2, {"借", -3, -15}, {"借", -2, -10}},
        {true, 1, 2, {"平", 0, 0}, {"贷", 2, 10}},    {false, 1, 2, {"平", 0, 0}, {"借", -2, -10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 periods %2-%3").arg(c.autoBalDC ? "by sign" : "by direction").arg(c.from).arg(c.to)
                         .toStdString());
        setPref("FAutoBalDC", c.autoBalDC);
        QtyGeneralLedgerSettings s;
        s.acctFrom = s.acctTo = QStringLiteral("1403");
        s.startPeriod = c.from;
        s.endPeriod = c.to;
        QtyGeneralLedger book;
        ASSERT_TRUE(book.query(*db, s));
        ASSERT_EQ(book.rowCount(), 1);
        const QStringList cells = book.cells(0);
        EXPECT_EQ(cells[5], u(c.opening.dc)) << "opening side";
        if (c.opening.qty != 0) {
            EXPECT_EQ(cells[6].toDouble(), c.opening.qty) << "opening quantity";
            EXPECT_EQ(*Money::parse(cells[8]), *Money::fromDouble(c.opening.amount)) << "opening amount";
        }
        EXPECT_EQ(cells[17], u(c.closing.dc)) << "closing side";
        EXPECT_EQ(cells[18].toDouble(), c.closing.qty) << "closing quantity";
        EXPECT_EQ(*Money::parse(cells[20]), *Money::fromDouble(c.closing.amount)) << "closing amount";
    }
}

TEST_F(QtyGeneral, SeveralPeriodsTakeTheOpeningOfTheStartAndSumTheMovements) {
    qtyVoucher(1, 1, {{"1403", 50, 0, 10, 5}, {"1001", 0, 50}});
    qtyVoucher(2, 1, {{"1403", 30, 0, 6, 5}, {"1001", 0, 30}});
    qtyVoucher(3, 1, {{"6602", 20, 0}, {"1403", 0, 20, 4, 5}});
    postThrough(3);
    QtyGeneralLedgerSettings s;
    s.acctFrom = s.acctTo = QStringLiteral("1403");
    s.startPeriod = 2;
    s.endPeriod = 3;
    QtyGeneralLedger book;
    ASSERT_TRUE(book.query(*db, s));
    ASSERT_EQ(book.rowCount(), 1);
    const QStringList c = book.cells(0);
    EXPECT_EQ(c[5], u("借"));
    EXPECT_EQ(c[6].toDouble(), 10.0);
    EXPECT_EQ(*Money::parse(c[8]), *Money::fromDouble(50));
    EXPECT_EQ(c[9].toDouble(), 6.0);   // received in 2 and 3
    EXPECT_EQ(*Money::parse(c[10]), *Money::fromDouble(30));
    EXPECT_EQ(c[11].toDouble(), 4.0);  // issued
    EXPECT_EQ(c[18].toDouble(), 12.0);
    EXPECT_EQ(*Money::parse(c[20]), *Money::fromDouble(60));
}

// A level sum adds up the quantity accounts under its prefix, amounts as
// quantities: an account of the prefix kept without quantities (140603)
// stays out of it over several periods as over one, so every sum row foots
// (opening + received - issued = closing) and its price is its own.
TEST_F(QtyGeneral, LevelSumsFootOverSeveralPeriods) {
    chart();
    addAccount("140603", "D");
    qtyVoucher(1, 1, {{"14060101", 10, 0, 2, 5}, {"140602", 8, 0, 4, 2}, {"140603", 70, 0}, {"1001", 0, 88}});
    qtyVoucher(2, 1, {{"14060102", 30, 0, 3, 10}, {"140603", 50, 0}, {"1001", 0, 80}});
    qtyVoucher(3, 1, {{"6602", 4, 0}, {"140602", 0, 4, 2, 2}, {"140603", 0, 20}, {"1001", 20, 0}});
    postThrough(3);
    struct Case {
        int start, end;
        double open, debit, credit, close;  // the sum row of 1406
    };
    const Case cases[] = {{1, 1, 0, 18, 0, 18}, {2, 3, 18, 30, 4, 44}, {1, 3, 0, 48, 4, 44}, {3, 3, 48, 0, 4, 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2").arg(c.start).arg(c.end).toStdString());
        QtyGeneralLedgerSettings s;
        s.acctFrom = QStringLiteral("1406");
        s.acctTo = QStringLiteral("1406");
        s.showSums = true;
        s.startPeriod = c.start;
        s.endPeriod = c.end;
        QtyGeneralLedger book;
        ASSERT_TRUE(book.query(*db, s));
        ASSERT_GE(book.rowCount(), 1);
        ASSERT_TRUE(book.row(0).sum);
        ASSERT_EQ(book.row(0).acct, QStringLiteral("1406"));
        const QStringList cells = book.cells(0);
        const auto amount = [&](int i) { return Money::parse(cells[i]).value_or(Money()); };
        EXPECT_EQ(amount(8), *Money::fromDouble(c.open)) << cells.join("|").toStdString();
        EXPECT_EQ(amount(10), *Money::fromDouble(c.debit)) << cells.join("|").toStdString();
        EXPECT_EQ(amount(12), *Money::fromDouble(c.credit)) << cells.join("|").toStdString();
        EXPECT_EQ(amount(20), *Money::fromDouble(c.close)) << cells.join("|").toStdString();
    }
}

TEST_F(QtyGeneral, WindowDrillsDownFromASumRowIntoTheDetailLedgerOfThePrefix) {
    chart();
    qtyVoucher(1, 1, {{"14060101", 10, 0, 2, 5}, {"140602", 8, 0, 4, 2}, {"1001", 0, 18}});
    postThrough(1);
    ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
    test::KeepingLauncher launcher;
    auto& opened = launcher.opened;
    dlgQGLFilter* filter = &QtyGeneralLedgerLauncher::filter();
    filter->findChild<QCheckBox*>("optShowSum")->click();
    {
        frmQtyGenLdg w(*db, filter);
        w.QueryQtyGeneralLedger();
        LedgerGrid& g = w.screenGrid();
        ASSERT_GT(g.rows(), g.fixedRows());
        EXPECT_EQ(g.cellText(g.fixedRows() + 1, 4), QStringLiteral("1406"));
        g.setCurrentRow(g.fixedRows() + 1);
        ASSERT_TRUE(w.Bar_Click(QStringLiteral("SubLedger")));
        ASSERT_EQ(opened.size(), 1u);
        auto* detail = static_cast<frmQtySubLdg*>(opened[0].get());
        const QtySubLedgerFilter f = detail->filterDialog().filter();
        EXPECT_EQ(f.acctFrom, QStringLiteral("1406"));
        EXPECT_EQ(f.acctTo, QStringLiteral("1406"));
        EXPECT_EQ(f.presetCls, 0);
        EXPECT_EQ(f.presetObj, QStringLiteral("*"));
        // The detail ledger lists the detail accounts under the prefix.
        EXPECT_EQ(detail->pageCount(), 2);
        opened.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QtySubLedgerLauncher::unloadFilter();
}

// A filter run edited and cancelled leaves the dialog edited; 刷新 queries
// the settings the user last confirmed.
TEST_F(QtyGeneral, WindowRefreshQueriesTheSettingsLastConfirmed) {
    chart();
    qtyVoucher(1, 1, {{"14060101", 10, 0, 2, 5}, {"140602", 8, 0, 4, 2}, {"1001", 0, 18}});
    postThrough(1);
    dlgQGLFilter* filter = &QtyGeneralLedgerLauncher::filter();
    {
        frmQtyGenLdg w(*db, filter);
        w.QueryQtyGeneralLedger();
        ASSERT_EQ(keys(w.book()), (QStringList{"14060101", "140602"}));
        test::PressInNextModal("btnCancel", [](QWidget* d) {
            for (const char* box : {"txtAcct0", "txtAcct1"})
                d->findChild<QLineEdit*>(box)->setText("140602");
        });
        EXPECT_TRUE(w.Bar_Click(QStringLiteral("Filter")));
        EXPECT_EQ(filter->settings().acctFrom, QStringLiteral("140602"));  // left edited
        EXPECT_TRUE(w.Bar_Click(QStringLiteral("Refresh")));
        EXPECT_EQ(keys(w.book()), (QStringList{"14060101", "140602"}));
        EXPECT_TRUE(w.settings().acctFrom.isEmpty());
    }
    QtyGeneralLedgerLauncher::unloadFilter();
}

}  // namespace
}  // namespace qb::books
