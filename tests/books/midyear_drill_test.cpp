// Drill-downs into the detail ledger on a set started in period 4 of its
// year (tests/support/midyear_set.h): period 1 of the first year holds the
// year's movements before the first period of use, and a book row of that
// period opens the ledger on it.
#include "tests/admin/admin_fixture.h"
#include "tests/books/book_window_helpers.h"
#include "tests/support/midyear_set.h"

#include "books/balances/balance_filters.h"
#include "books/balances/frmAcctBal.h"
#include "books/balances/trial_balance_book.h"
#include "books/items/item_detail_report.h"
#include "books/items/object_balance_book.h"
#include "books/items/object_general_ledger.h"
#include "db/calendar.h"
#include <map>
#include "books/subledger/dlgSLFilter.h"
#include "books/subledger/frmSubLdg.h"
#include "common/commands/launch_plan.h"
#include "db/current_db.h"
#include "db/scratch_db.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QCheckBox>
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
namespace qb::books {
namespace {

// The periods between period 1 and the first period of use (2 and 3) keep
// no balance rows of their own; period 1's rows hold the year's movements
// before the start.  The trial balance and the item general ledger of such
// a period stand at period 1's closing, without movement, as the account
// balance sheet opens a range from period 2 there:
//   trial balance 合计: 32,650.00 both sides opening and closing, 0 movement;
//   100201 借 1,000.00; 2202 贷 2,950.00;
//   item general ledger, customers, C01 on 1122: 期初 借 6,000.00, 本期 0,
//   本年累计 3,000.00 / 2,000.00, closing 借 6,000.00.
TEST_F(MidYearDrill, APeriodBeforeTheFirstPeriodOfUseStandsAtPeriodOnesClosing) {
    db::AccountSetCalendar calendar(*db);
    const Money zero;
    for (int p : {2, 3}) {
        SCOPED_TRACE(p);
        TrialBalanceSettings t;
        t.period = p;
        t.acctLevel = 3;
        TrialBalanceBook trial;
        ASSERT_TRUE(trial.query(*db, calendar, t));
        const std::array<Money, 6> expected{*Money::fromDouble(32650), *Money::fromDouble(32650), zero, zero,
                                            *Money::fromDouble(32650), *Money::fromDouble(32650)};
        EXPECT_EQ(trial.totals(), expected);
        std::map<QString, const BalanceRow*> rows;
        for (int i = 0; i < trial.recordCount(); ++i)
            rows[trial.row(i).acct] = &trial.row(i);
        ASSERT_TRUE(rows.count("100201") && rows.count("2202"));
        EXPECT_EQ(rows["100201"]->beg, *Money::fromDouble(1000));
        EXPECT_EQ(rows["100201"]->end, *Money::fromDouble(1000));
        EXPECT_EQ(rows["100201"]->debit, zero);
        EXPECT_EQ(rows["2202"]->beg, *Money::fromDouble(-2950));
        EXPECT_EQ(rows["2202"]->credit, zero);

        ItemLedgerSettings s;
        s.period = p;
        s.cls = 1;
        s.mode = BookCyMode::Base;
        s.cyCode = set.baseCy;
        ItemGeneralLedger gl;
        ASSERT_EQ(gl.query(*db, calendar, s), ItemLedgerOutcome::Done);
        EXPECT_EQ(gl.period(), p);
        ASSERT_EQ(gl.pageCount(), 2);  // C01 and C02
        ASSERT_EQ(gl.page(0).obj, "C01");
        const BalanceRow* receivable = nullptr;
        for (int i = 0; i < gl.accountRows(); ++i)
            if (gl.accountRow(i).acct == "1122")
                receivable = &gl.accountRow(i);
        ASSERT_TRUE(receivable);
        EXPECT_EQ(receivable->beg, *Money::fromDouble(6000));
        EXPECT_EQ(receivable->debit, zero);
        EXPECT_EQ(receivable->credit, zero);
        EXPECT_EQ(receivable->ytdDebit, *Money::fromDouble(3000));
        EXPECT_EQ(receivable->ytdCredit, *Money::fromDouble(2000));
        EXPECT_EQ(receivable->end, *Money::fromDouble(6000));
    }
}

}  // namespace
}  // namespace qb::books
namespace qb::books {
namespace {

// The item balance sheet and the item detail report over such periods
// (3 to 3, 2 to 3): customers in RMB, each item at period 1's closing with
// no movement.  C01: 1122 6,000.00 and 122101 500.00, the year to date
// 3,300.00 / 2,200.00; C02: 3,300.00.
TEST_F(MidYearDrill, ItemBooksOfPeriodsBeforeTheFirstPeriodOfUseStandAtPeriodOnesClosing) {
    db::AccountSetCalendar calendar(*db);
    const Money zero;
    const auto m = [](double v) { return *Money::fromDouble(v); };
    for (auto [a, b] : {std::pair{3, 3}, std::pair{2, 3}}) {
        SCOPED_TRACE(testing::Message() << a << "-" << b);
        ItemBalanceSettings s;
        s.firstPeriod = a;
        s.lastPeriod = b;
        s.cls = 1;
        s.mode = BookCyMode::Base;
        s.cyCode = set.baseCy;
        ItemBalanceBook sheet;
        ASSERT_EQ(sheet.query(*db, calendar, s), ItemBalanceOutcome::Done);
        ASSERT_EQ(sheet.recordCount(), 2);
        EXPECT_EQ(sheet.row(0).obj, "C01");
        EXPECT_EQ(sheet.row(0).amounts, (ItemBalanceAmounts{m(6500), zero, zero, zero, m(3300), m(2200), m(6500), zero}));
        EXPECT_EQ(sheet.row(1).amounts, (ItemBalanceAmounts{m(3300), zero, zero, zero, m(1800), m(600), m(3300), zero}));
        ASSERT_EQ(sheet.totalCount(), 1);
        EXPECT_EQ(sheet.total(0).amounts,
                  (ItemBalanceAmounts{m(9800), zero, zero, zero, m(5100), m(2800), m(9800), zero}));
        s.hideZeroMovement = true;
        ASSERT_EQ(sheet.query(*db, calendar, s), ItemBalanceOutcome::Done);
        EXPECT_EQ(sheet.recordCount(), 0) << "no line moves in those periods";

        ItemDetailSettings d;
        d.startPeriod = a;
        d.endPeriod = b;
        d.cls = 1;
        d.mode = BookCyMode::Base;
        d.cyCode = set.baseCy;
        ItemDetailReport report(*db);
        ASSERT_TRUE(report.queryPages(calendar, d));
        ASSERT_EQ(report.pageCount(), 2);
        ASSERT_TRUE(report.buildPage(d, 0));
        ASSERT_EQ(report.rowCount(), 2);
        for (int i = 0; i < 2; ++i) {
            const BalanceRow& r = report.row(i);
            SCOPED_TRACE(r.acct.toStdString());
            EXPECT_EQ(r.beg, r.acct == "1122" ? m(6000) : m(500));
            EXPECT_EQ(r.end, r.beg);
            EXPECT_EQ(r.debit, zero);
            EXPECT_EQ(r.credit, zero);
        }
        EXPECT_EQ(report.totals().begDebit, m(6500));
        EXPECT_EQ(report.totals().debit, zero);
        EXPECT_EQ(report.totals().endDebit, m(6500));
        // Summed to the first level (1122 and 1221), through the work table.
        d.sumAccounts = true;
        d.acctLevel = 1;
        ASSERT_TRUE(report.queryPages(calendar, d));
        ASSERT_TRUE(report.buildPage(d, 0));
        ASSERT_EQ(report.rowCount(), 2);
        for (int i = 0; i < 2; ++i) {
            const BalanceRow& r = report.row(i);
            SCOPED_TRACE(r.acct.toStdString());
            EXPECT_EQ(r.beg, r.acct == "1122" ? m(6000) : m(500));
            EXPECT_EQ(r.end, r.beg);
            EXPECT_EQ(r.debit, zero);
            EXPECT_EQ(r.period, b);
        }
    }
}

}  // namespace
}  // namespace qb::books

namespace qb::books {
namespace {

// 科目余额表 of period 4 in RMB, with and without 包括未过账凭证: the
// unposted 转-6 debits 1122 with 450.00.  A double click on 1122 opens the
// detail ledger with the sheet's own choice, so the ledger shows the row's
// figures: debit 0 posted only, 450.00 with the unposted voucher.
TEST_F(MidYearDrill, TheLedgerOpenedFromTheAccountBalanceSheetTakesItsChoiceOfUnpostedVouchers) {
    for (const bool unposted : {false, true}) {
        SCOPED_TRACE(unposted);
        opened.clear();
        AccountBalanceLauncher::unloadFilter();
        SubLedgerLauncher::unloadFilter();
        OpenSubLedgerCount = 0;
        test::PressInNextModal("btnOK", [unposted](QWidget* d) {
            d->findChild<QComboBox*>("lstCy")->setCurrentIndex(0);
            if (unposted)
                d->findChild<QCheckBox*>("chkIncludeUnPostVoucher")->setChecked(true);
        });
        OpenAccountBalanceSheet();
        ASSERT_EQ(opened.size(), 1u);
        auto* w = static_cast<frmAcctBal*>(opened[0].get());
        int pos = -1;
        for (int i = 0; i < w->book().recordCount() && pos < 0; ++i)
            if (w->book().row(i).acct == "1122" && w->book().row(i).period == 4)
                pos = i;
        ASSERT_GE(pos, 0);
        EXPECT_EQ(w->book().row(pos).debit, unposted ? *Money::fromDouble(450) : Money());
        LedgerGrid& g = w->screenGrid();
        g.setCurrentRow(g.fixedRows() + 1 + pos);
        Q_EMIT g.rowDoubleClicked(g.fixedRows() + 1 + pos);
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(SubLedgerLauncher::filter().filter().includeUnposted, unposted);
        const QString text = gridText(static_cast<frmSubLdg*>(opened[1].get())->screenGrid());
        EXPECT_EQ(text.contains(QStringLiteral("|450.0000|")), unposted) << text.toStdString();
    }
}

}  // namespace
}  // namespace qb::books
