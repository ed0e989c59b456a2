// The quantity general ledger's drill-down into a detail ledger window that
// is open on a class and item range of the user's choice: the row's item is
// shown, whatever class or items the dialog stood on before.
#include "tests/books/qty_ledger_fixture.h"
#include "tests/books/book_window_helpers.h"

#include "books/quantity/dlgQSLFilter.h"
#include "books/quantity/frmQtySubLdg.h"
#include "db/scratch_db.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QApplication>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

using test::u;

class QtyDrillDownItem : public test::QtyLedgerFixture {
protected:
    void TearDown() override {
        window.reset();
        QtySubLedgerLauncher::unloadFilter();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QtyLedgerFixture::TearDown();
    }
    std::unique_ptr<frmQtySubLdg> window;
};

TEST_F(QtyDrillDownItem, TheRowsItemIsShownWhateverTheDialogStoodOn) {
    qtyVoucher(1, 1, {{"1405", 30, 0, 3, 10, u("入库一"), "01"}, {"1001", 0, 30}});
    qtyVoucher(1, 2, {{"1405", 20, 0, 2, 10, u("入库二"), "02"}, {"1001", 0, 20}});
    postThrough(1);

    // The user's own choice: customers 01 to 01 of account 1405.
    dlgQSLFilter& d = QtySubLedgerLauncher::filter();
    d.preset({1, 1, QStringLiteral("1405"), true, 0, QStringLiteral("*")});
    window = std::make_unique<frmQtySubLdg>(*db, *scratch, &d);
    d.findChild<QCheckBox*>("optUnObj")->setChecked(true);
    auto* cls = d.findChild<QComboBox*>("lstCls");
    cls->setCurrentIndex(cls->findData(1));
    d.findChild<QLineEdit*>("txtStartObj")->setText(QStringLiteral("01"));
    d.findChild<QLineEdit*>("txtEndObj")->setText(QStringLiteral("01"));
    test::PressInNextModal("btnOK");
    ASSERT_TRUE(window->Bar_Click(QStringLiteral("Filter")));
    ASSERT_EQ(window->pageCount(), 1);
    EXPECT_EQ(window->pageTitle(), u("(140501)库存商品 - (客户)客户01"));

    // The general ledger's drill-down on customer 02's row and on customer
    // 01's, with the dialog on customers 01 to 01 and on every class
    // ("(全部)"): each shows its own item alone.
    struct Case {
        const char* obj;
        const char* title;
        const char* exp;
        double qty;
    };
    for (bool allClasses : {false, true}) {
        if (allClasses)
            cls->setCurrentIndex(0);
        for (const Case& c : {Case{"02", "(140502)库存商品 - (客户)客户02", "入库二", 2},
                              Case{"01", "(140501)库存商品 - (客户)客户01", "入库一", 3}}) {
            SCOPED_TRACE(std::string(allClasses ? "(全部) " : "01-01 ") + c.obj);
            d.preset({1, 1, QStringLiteral("1405"), true, 1, QString::fromLatin1(c.obj)});
            window->BuildQtySubLedger();
            ASSERT_EQ(window->pageCount(), 1);
            EXPECT_EQ(window->pageTitle(), u(c.title));
            LedgerGrid& g = window->screenGrid();
            int row = -1;
            for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
                if (g.cellText(r, 6) == u(c.exp))
                    row = r;
            ASSERT_GT(row, 0);
            EXPECT_EQ(g.cellText(row, 10).toDouble(), c.qty);
        }
    }
}

// Not a test of its own: writes this fixture's set, with receipts of 1405
// for customers 01 and 02, to $QB_WALK_HOME/qty.AIS for a walk of the
// drill-down on a display.  Run by hand as
//   qb_books_tests --gtest_also_run_disabled_tests --gtest_filter=QtyDrillDownItem.DISABLED_WalkSet
TEST_F(QtyDrillDownItem, DISABLED_WalkSet) {
    const QString home = qEnvironmentVariable("QB_WALK_HOME");
    if (home.isEmpty())
        GTEST_SKIP() << "QB_WALK_HOME names the folder";
    qtyVoucher(1, 1, {{"1405", 30, 0, 3, 10, u("入库一"), "01"}, {"1001", 0, 30}});
    qtyVoucher(1, 2, {{"1405", 20, 0, 2, 10, u("入库二"), "02"}, {"1001", 0, 20}});
    postThrough(1);
    const QString file = home + QStringLiteral("/qty.AIS");
    QFile::remove(file);
    ASSERT_TRUE(db->exec(QStringLiteral("VACUUM INTO ?"), {file}).ok());
}

}  // namespace
}  // namespace qb::books
