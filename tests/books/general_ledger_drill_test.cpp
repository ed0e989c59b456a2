// The general ledger's drill-down into the detail ledger on a set whose
// fiscal year does not begin in January: 2024 runs from October 2023 to
// September 2024 and the set starts in period 4 (January 2024).  The rows of
// the first period of use and of every later period open the detail ledger
// on their own period, whatever month the period falls in.
#include "tests/admin/admin_fixture.h"
#include "tests/admin/test_set.h"
#include "tests/books/book_window_helpers.h"
#include "tests/support/midyear_set.h"

#include "admin/create_account_set.h"
#include "admin/period_definition.h"
#include "books/balances/balance_filters.h"
#include "books/balances/frmGenLdg.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/subledger/frmSubLdg.h"
#include "common/commands/launch_plan.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/scratch_db.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

class GeneralLedgerDrill : public test::AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        OpenSubLedgerCount = 0;
        m_previousLauncher = common::InstallWindowLauncher(test::OwningLauncher(opened));
    }
    void TearDown() override {
        opened.clear();
        SubLedgerLauncher::unloadFilter();
        GeneralLedgerLauncher::unloadFilter();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        common::InstallWindowLauncher(m_previousLauncher);
        OpenSubLedgerCount = 0;
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }

    // The set, enabled in period 4 of 2024 (January), with one voucher of
    // the period posted: Dr 100201 100.00, Cr 6001 100.00.
    void makeSet() {
        modules::RegisterModules();
        admin::NewAccountSetPlan plan = test::TestSetPlan(-1);
        plan.startPeriod = 4;
        plan.periodMode = 1;
        std::vector<admin::PeriodDef> periods;
        for (int i = 1; i <= 12; ++i) {
            const QDate start = QDate(2023, 10, 1).addMonths(i - 1);
            periods.push_back({2024, 12, i, start, start.addMonths(1).addDays(-1)});
        }
        const QString file = path("october.AIS");
        ASSERT_TRUE(test::CreateSetAsManager(file, plan, periods));
        ASSERT_TRUE(test::midyear::LogOnAndOpen(file));
        db = db::CurrentDb();
        ASSERT_TRUE(test::midyear::BuildChart(*db));
        // The opening data of tests/support/midyear_set.h: 100201 took in
        // 1,000.00 in periods 1 to 3 (October to December).
        test::MidYearSet figures;
        figures.period = 4;
        test::midyear::WorkOutFigures(figures);
        ASSERT_TRUE(test::midyear::EnterOpeningData(*db, figures));
        ASSERT_TRUE(test::midyear::Enable(*db));
        ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());

        voucher::VoucherHeader h;
        h.FPeriod = 4;
        h.FGroup = QString::fromUtf8("收");
        h.FDate = QDate(2024, 1, 15);
        h.FAttachment = 1;
        h.FNum = voucher::ProposeVoucherNumber(*db, h.FPeriod, h.FGroup).valueOr(1);
        std::vector<voucher::VoucherEntry> entries;
        for (const auto& [acct, debit, credit] :
             {std::tuple{"100201", 100.0, 0.0}, std::tuple{"6001", 0.0, 100.0}}) {
            voucher::VoucherEntry e = voucher::BlankVoucherEntry;
            e.FExp = QString::fromUtf8("收入");
            e.FAcctID = QString::fromLatin1(acct);
            e.FCyID = QStringLiteral("RMB");
            e.FExchRate = 1;
            e.FDebit = *Money::fromDouble(debit);
            e.FCredit = *Money::fromDouble(credit);
            e.FFcyAmt = e.FDebit + e.FCredit;
            entries.push_back(e);
        }
        voucher::VoucherKey key;
        key.mode = voucher::VoucherMode::New;
        ASSERT_EQ(voucher::SaveVoucher(*db, key, h, entries), 0);
        ASSERT_EQ(period::RunPosting(*db, {}).outcome, period::PostingOutcome::Posted);
    }

    Db* db = nullptr;
    std::vector<std::unique_ptr<QWidget>> opened;

private:
    common::WindowLauncher m_previousLauncher;
};

// Period 1 of the first year stands for the periods before the first
// period of use: its totals are dated October to December, the last day of
// the period before period 4.
TEST_F(GeneralLedgerDrill, PeriodOneStandsForOctoberToDecember) {
    makeSet();
    GeneralLedgerSettings s;
    s.mode = BookCyMode::Base;
    s.cyCode = QStringLiteral("RMB");
    s.startPeriod = 1;
    s.endPeriod = 4;
    db::AccountSetCalendar calendar(*db);
    GeneralLedgerBook book;
    ASSERT_EQ(book.query(*db, calendar, s), GeneralLedgerOutcome::Done);
    int seen = 0;
    for (int r = 1; r <= book.bodyRows(); ++r) {
        const GeneralLedgerRowRef& ref = book.rowRef(r);
        const BalanceRow& b = book.balanceRow(ref.pos);
        if (b.acct != QLatin1String("100201") || b.period != 1)
            continue;
        const QStringList cells = book.bodyCells(r);
        SCOPED_TRACE(ref.kind);
        if (ref.kind == 0) {
            EXPECT_EQ(cells.value(7), QStringLiteral("10"));  // the year's first day, 1 October
            EXPECT_EQ(cells.value(8), QStringLiteral("1"));
        } else {
            EXPECT_EQ(cells.value(7), QStringLiteral("10-12"));
            EXPECT_EQ(cells.value(8), QStringLiteral("31"));
            EXPECT_EQ(b.debit, *Money::fromDouble(1000));
        }
        ++seen;
    }
    EXPECT_EQ(seen, 3);  // the opening, the total and the year to date of period 1
}

// Every row of 100201 in periods 4 to 4 and 1 to 4: the opening of period
// 4 and its totals open the detail ledger on period 4; period 1's rows (the
// year before the first period of use) open nothing, as before.
TEST_F(GeneralLedgerDrill, RowsOfAYearBeginningInOctoberOpenTheirOwnPeriod) {
    makeSet();
    for (const int from : {4, 1}) {
        SCOPED_TRACE(from);
        opened.clear();
        GeneralLedgerLauncher::unloadFilter();
        test::PressInNextModal("btnOK", [from](QWidget* d) {
            auto* f = static_cast<dlgGLFilter*>(d);
            f->startPeriodBox()->setValue(from);
            f->endPeriodBox()->setValue(4);
        });
        OpenGeneralLedger();
        ASSERT_EQ(opened.size(), 1u);
        auto* w = static_cast<frmGenLdg*>(opened[0].get());
        LedgerGrid& g = w->screenGrid();
        int checked = 0;
        for (int row = g.fixedRows() + 1; row <= g.rows(); ++row) {
            const QStringList cells = g.rowCells(row);
            if (cells.value(0) != QLatin1String("100201"))
                continue;
            const std::size_t before = opened.size();
            g.setCurrentRow(row);
            w->drillDown();
            const int period = w->book().balanceRow(w->book().rowRef(row - g.fixedRows()).pos).period;
            SCOPED_TRACE(QStringLiteral("row %1, period %2, month %3").arg(row).arg(period).arg(cells.value(7)).toStdString());
            if (period == 1) {
                EXPECT_EQ(opened.size(), before);
                continue;
            }
            ASSERT_EQ(opened.size(), before + 1);
            const SubLedgerFilter f = SubLedgerLauncher::filter().filter();
            EXPECT_EQ(f.startPeriod, 4);
            EXPECT_EQ(f.endPeriod, 4);
            EXPECT_EQ(f.generalAcct, QStringLiteral("100201"));
            opened.pop_back();
            OpenSubLedgerCount = 0;
            ++checked;
        }
        // Period 4's totals, and its opening where the range starts there.
        EXPECT_EQ(checked, from == 4 ? 3 : 2);
        EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    }
}

}  // namespace
}  // namespace qb::books
