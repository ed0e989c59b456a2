// Drill-downs into the detail ledger on a set started in period 4 of its
// year (tests/support/midyear_set.h): period 1 of the first year holds the
// year's movements before the first period of use, and a book row of that
// period opens the ledger on it.
#include "tests/admin/admin_fixture.h"
#include "tests/books/book_window_helpers.h"
#include "tests/support/midyear_set.h"

#include "books/balances/balance_filters.h"
#include "books/balances/frmAcctBal.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/subledger/frmSubLdg.h"
#include "common/commands/launch_plan.h"
#include "db/current_db.h"
#include "db/scratch_db.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QComboBox>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

class MidYearDrill : public test::AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        ASSERT_TRUE(test::MakeMidYearSet(path("midyear.AIS"), set));
        db = set.db;
        ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
        OpenSubLedgerCount = 0;
        m_previousLauncher = common::InstallWindowLauncher(test::OwningLauncher(opened));
    }
    void TearDown() override {
        opened.clear();
        SubLedgerLauncher::unloadFilter();
        AccountBalanceLauncher::unloadFilter();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        common::InstallWindowLauncher(m_previousLauncher);
        OpenSubLedgerCount = 0;
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }

    // Every cell text of the window's grid, row by row.
    static QString gridText(LedgerGrid& g) {
        QStringList rows;
        for (int r = 1; r <= g.rows(); ++r) {
            QStringList cells;
            for (int c = 1; c <= g.cols(); ++c)
                cells << g.cellText(r, c);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char('\n'));
    }

    test::MidYearSet set;
    Db* db = nullptr;
    std::vector<std::unique_ptr<QWidget>> opened;

private:
    common::WindowLauncher m_previousLauncher;
};

// 科目余额表 over periods 1 to 3 in RMB lists 100201's period-1 row: the
// 1,000.00 taken in before the set's start.  A double click on it opens the
// detail ledger on period 1, showing that 1,000.00, not on period 4.
TEST_F(MidYearDrill, APeriodOneRowOfTheAccountBalanceSheetOpensTheLedgerOnPeriodOne) {
    test::PressInNextModal("btnOK", [](QWidget* d) {
        d->findChild<QComboBox*>("lstCy")->setCurrentIndex(0);
        d->findChild<IntegerBox*>("txtPeriod0")->setText("1");
        d->findChild<IntegerBox*>("txtPeriod1")->setText("3");
    });
    OpenAccountBalanceSheet();
    ASSERT_EQ(opened.size(), 1u);
    auto* w = static_cast<frmAcctBal*>(opened[0].get());
    int pos = -1;
    for (int i = 0; i < w->book().recordCount() && pos < 0; ++i) {
        const BalanceRow& r = w->book().row(i);
        if (r.acct == "100201" && r.period == 1)
            pos = i;
    }
    ASSERT_GE(pos, 0);
    EXPECT_EQ(w->book().row(pos).debit, *Money::fromDouble(1000));
    LedgerGrid& g = w->screenGrid();
    g.setCurrentRow(g.fixedRows() + 1 + pos);
    Q_EMIT g.rowDoubleClicked(g.fixedRows() + 1 + pos);
    ASSERT_EQ(opened.size(), 2u);
    const SubLedgerFilter f = SubLedgerLauncher::filter().filter();
    EXPECT_EQ(f.startPeriod, 1);
    EXPECT_EQ(f.endPeriod, 1);
    EXPECT_EQ(f.acctFrom, "100201");
    auto* ledger = static_cast<frmSubLdg*>(opened[1].get());
    const QString text = gridText(ledger->screenGrid());
    // The period's total row carries the 1,000.00; period 4's 224.90 credit
    // is not there.
    const QString total = text.section(QStringLiteral("本 期 合 计"), 1).section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(total.contains(QStringLiteral("|1000.0000|"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("224.9"))) << text.toStdString();
}

}  // namespace
}  // namespace qb::books
